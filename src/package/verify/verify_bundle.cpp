// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/verify_bundle.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "models/device_model.h"
#include "verify/bundle_reader.h"
#include "verify/descriptor_check.h"
#include "verify/entry_decoder.h"
#include "verify/fault_log.h"
#include "verify/package_check.h"
#include "archive/zip_layout.h"
#include "verify/stop_on_leave.h"

namespace {

// How far before the end-search area a central directory may begin: 1 MiB.
constexpr std::uint64_t kMaxBundleDirectory = 1u << 20;
// The largest descriptor read whole into memory: 64 KiB.
constexpr std::uint64_t kMaxDescriptor = 64u << 10;

// A bundle entry that may be read: where its data starts.
struct Placed {
    // Null when the slot's entry is missing, a duplicate, or failed PlaceEntry; the package or
    // descriptor of that slot is then not read.
    const ZipCentralEntry* entry = nullptr;
    std::uint64_t dataOffset = 0;
};

bool ReadDirectory(CBundleFile& file, ZipDirectory& directory, std::string& error) {
    const std::uint64_t size = file.Size();
    // The first try reads the last kZipEndSearch bytes, or the whole file when it is smaller.
    std::uint64_t start = size > kZipEndSearch ? size - kZipEndSearch : 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string tail(static_cast<std::size_t>(size - start), '\0');
        // The size was taken when reading began, so a short read means the file shrank since.
        if (file.ReadAt(start, tail.data(), tail.size()) != tail.size()) {
            error = "the file changed while it was read";
            return false;
        }
        std::uint64_t needed = start;
        if (ParseZipDirectory(reinterpret_cast<const unsigned char*>(tail.data()), tail.size(), start, size, directory,
                              needed, error))
            return true;
        // A non-empty error is a real fault; an empty one with a false result means the parser
        // wants data from `needed` on.
        if (!error.empty()) return false;
        // A request to start reading further back than the directory limit beyond the search area
        // is refused. With kZipEndSearch bytes searched, `needed` may lie at most
        // kMaxBundleDirectory + kZipEndSearch bytes before the end.
        if (size - needed > kMaxBundleDirectory + kZipEndSearch) {
            error = "its central directory takes more than " + std::to_string(kMaxBundleDirectory) + " bytes";
            return false;
        }
        // The next try rereads from `needed` to the end of the file; three tries that all still
        // ask for more give up.
        start = needed;
    }
    error = "its end records point at each other";
    return false;
}

// Reads and compares an entry's local header; where its data starts, or nothing.
std::optional<std::uint64_t> PlaceEntry(CBundleFile& file, const ZipCentralEntry& entry,
                                        std::uint64_t directoryOffset, CFaultLog& log) {
    // The fixed part of the local header is read first, since it gives the lengths of the name and
    // extra field that follow.
    unsigned char head[kZipLocalHeaderSize];
    ZipLocalHeader local;
    std::string error;
    if (file.ReadAt(entry.localOffset, head, sizeof head) != sizeof head ||
        !ParseLocalHeaderStart(head, local, error)) {
        log.Fault(entry.name, "local header", "at offset " + std::to_string(entry.localOffset),
                  error.empty() ? "the file ends first" : error);
        return std::nullopt;
    }
    std::vector<unsigned char> rest(static_cast<std::size_t>(local.nameLength) + local.extraLength);
    if (file.ReadAt(entry.localOffset + kZipLocalHeaderSize, rest.data(), rest.size()) != rest.size()) {
        log.Fault(entry.name, "local header", "whole", "the file ends first");
        return std::nullopt;
    }
    ParseLocalHeaderRest(rest.data(), local);
    // Mismatches against the central entry are logged but do not stop the entry from being placed.
    CompareLocalHeader(local, entry, entry.name, log);
    const std::uint64_t data = entry.localOffset + local.HeaderSize();
    // Checked in this order so the subtraction cannot wrap: with data at 100, the directory at 150
    // and 60 compressed bytes, 50 < 60 and the data would run into the directory.
    if (data > directoryOffset || directoryOffset - data < entry.compressedSize) {
        log.Fault(entry.name, "data", std::to_string(entry.compressedSize) + " bytes before the central directory",
                  "runs into it");
        return std::nullopt;
    }
    if (entry.Encrypted()) {
        log.Fault(entry.name, "encryption", "none (the bundle has no password)", "encrypted");
        return std::nullopt;
    }
    if (!CEntryDecoder::MethodSupported(entry.method)) {
        log.Fault(entry.name, "method", "8 (deflate) or 0 (stored)", std::to_string(entry.method));
        return std::nullopt;
    }
    return data;
}

// The whole of a small entry (a descriptor), CRC checked; nothing when it cannot be read.
std::optional<std::string> ReadSmallEntry(CBundleFile& file, const Placed& placed, CFaultLog& log) {
    const ZipCentralEntry& entry = *placed.entry;
    // Limited before the buffer of entry.size bytes is made, so a huge declared size allocates
    // nothing.
    if (entry.size > kMaxDescriptor) {
        log.Fault(entry.name, "size", "at most " + std::to_string(kMaxDescriptor) + " bytes",
                  std::to_string(entry.size) + " bytes");
        return std::nullopt;
    }
    CEntryReader reader(file, placed.dataOffset, entry.compressedSize, entry.method);
    std::string text(static_cast<std::size_t>(entry.size), '\0');
    const bool whole = reader.ReadExact(reinterpret_cast<unsigned char*>(text.data()), text.size());
    unsigned char extra;
    // The stream must give exactly the declared size: a further read that yields a byte means
    // "more", a short ReadExact means "fewer".
    if (!whole || reader.Read(&extra, 1) != 0 || reader.Failed()) {
        log.Fault(entry.name, "data", std::to_string(entry.size) + " bytes, a whole deflate stream",
                  reader.Failed() ? reader.FaultText() : whole ? "more" : "fewer");
        return std::nullopt;
    }
    // The CRC is taken over the decoded text and compared with the central directory's.
    const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()),
                                                      static_cast<uInt>(text.size())));
    if (crc != entry.crc) {
        log.Fault(entry.name, "CRC", CrcText(entry.crc), CrcText(crc));
        return std::nullopt;
    }
    return text;
}

// Per model: its fault log, named after the model, and the package's result once its scan has
// finished.
struct ModelResult {
    explicit ModelResult(const char* model) : log(model) {}
    CFaultLog log;
    std::optional<PackageCheck> package;
};

// The descriptor against what its package showed.
void CheckModelDescriptor(CBundleFile& file, const DeviceModel& model, const Placed& descriptor,
                          ModelResult& result) {
    if (!descriptor.entry) return;
    const std::optional<std::string> text = ReadSmallEntry(file, descriptor, result.log);
    if (!text) return;
    // A package that was not read leaves default facts to check the descriptor against.
    const PackageFacts facts = result.package ? result.package->facts : PackageFacts{};
    // The note is added only when CheckDescriptor logged no fault, found by comparing the count
    // before and after.
    const std::size_t faults = result.log.FaultCount();
    CheckDescriptor(*text, model, facts, descriptor.entry->name, result.log);
    if (result.log.FaultCount() == faults)
        result.log.Note(std::string(model.name) + ": " + descriptor.entry->name + ": describes its package");
}

// Runs work(0) ... work(count - 1) on up to `threads` threads (this one among them);
// the first exception is passed on once all have stopped.
void SideBySide(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work) {
    // Never more threads than items; with count 0 none are started and run returns at once.
    threads = std::min<unsigned>(threads, static_cast<unsigned>(count));
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto run = [&] {
        // fetch_add hands each index to exactly one thread.
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            try {
                work(i);
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
                // Once a work item fails, every thread stops taking indexes; items already running
                // still finish.
                next = count;
            }
        }
    };
    std::vector<std::thread> pool;
    try {
        // A thread that cannot be started leaves the pool smaller; the threads that did start, and
        // this one, take the remaining indexes.
        for (unsigned t = 1; t < threads; ++t) pool.emplace_back(run);
    } catch (const std::system_error&) {
        // Fewer threads only make the check slower.
    }
    run();
    // All threads are joined before the failure is rethrown, so none outlives the references work
    // holds.
    for (auto& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

bool SameMedia(const std::vector<EntryFacts>& a, const std::vector<EntryFacts>& b) {
    // The four-iterator std::equal also requires equal lengths; files are compared by position on
    // name, whether decoded, and MD5.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const EntryFacts& x, const EntryFacts& y) {
        return x.name == y.name && x.decoded == y.decoded && x.md5 == y.md5;
    });
}

// Every package carries the same media: same names, same bytes. The reference is the
// package most others agree with, so one odd package is the one named.
void CompareMedia(std::vector<ModelResult>& results) {
    const ModelResult* first = nullptr;
    int agreeing = -1;
    // Each opened package counts the opened packages, itself included, with the same media; the
    // first with the highest count wins. With A and B alike and C different, A and B count 2 and C
    // counts 1, so A is the reference and only C is reported.
    for (const auto& r : results) {
        if (!r.package || !r.package->opened) continue;
        int count = 0;
        for (const auto& other : results)
            if (other.package && other.package->opened && SameMedia(r.package->media, other.package->media)) ++count;
        if (count > agreeing) {
            first = &r;
            agreeing = count;
        }
    }
    if (!first) return;
    const auto& reference = first->package->media;
    const std::string against = "the media of " + first->log.Model();
    for (auto& r : results) {
        if (&r == first || !r.package || !r.package->opened) continue;
        const auto& media = r.package->media;
        const std::string package = PackageNameFor(r.log.Model());
        // Runs to the longer list, so a file present on one side only is reported; MD5s are
        // compared only where both files were decoded.
        for (std::size_t i = 0; i < std::max(media.size(), reference.size()); ++i) {
            if (i >= media.size()) {
                r.log.Fault(package, "media file " + std::to_string(i + 1), against + ": " + Quoted(reference[i].name), "none");
                continue;
            }
            if (i >= reference.size()) {
                r.log.Fault(package + "/" + media[i].name, "media file " + std::to_string(i + 1), against + ": none",
                            Quoted(media[i].name));
                continue;
            }
            const EntryFacts& mine = media[i];
            const EntryFacts& theirs = reference[i];
            if (mine.name != theirs.name) {
                r.log.Fault(package + "/" + mine.name, "media file " + std::to_string(i + 1),
                            against + ": " + Quoted(theirs.name), Quoted(mine.name));
            } else if (mine.decoded && theirs.decoded && mine.md5 != theirs.md5) {
                r.log.Fault(package + "/" + mine.name, "content MD5", against + ": " + theirs.md5, mine.md5);
            }
        }
    }
}

}  // namespace

VerifyReport VerifyBundle(const std::string& path, const VerifyOptions& options) {
    VerifyReport report;
    report.path = options.name.empty() ? path : options.name;
    CBundleFile file;
    if (!file.Open(path, report.reason)) {
        report.status = VerifyStatus::Unreadable;
        return report;
    }
    file.SetCancel(options.cancel);
    std::mutex progressMutex;
    std::uint64_t done = 0, total = 0;
    // Called from every thread that reads the file, hence the mutex; max(done, total) keeps the
    // shown total from falling below what has been read when the estimate falls short.
    file.SetProgress([&](std::uint64_t bytes) {
        std::lock_guard lock(progressMutex);
        done += bytes;
        // Nothing to show until the directory has told how much there is to read.
        if (options.progress && total > 0) options.progress(done, std::max(done, total));
    });

    try {
        CFaultLog bundle("bundle");
        // When the path holds no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path
        // is used.
        const std::string bundleName = report.path.substr(report.path.rfind('/') + 1);
        ZipDirectory directory;
        std::string error;
        if (!ReadDirectory(file, directory, error)) {
            bundle.Fault(bundleName, "zip structure", "a zip archive", error);
            bundle.MoveInto(report);
            return report;
        }

        // Exactly the six entries, in the order of the model table.
        std::vector<std::string> expected, found;
        // Package then descriptor per model: slot 2m is model m's package and slot 2m + 1 its
        // descriptor.
        for (const auto& model : kDeviceModels) {
            expected.push_back(PackageNameFor(model.name));
            expected.push_back(DescriptorNameFor(model.name));
        }
        for (const auto& e : directory.entries) found.push_back(e.name);
        // The same names in another order also count as a fault, but checking goes on.
        if (found != expected) {
            auto join = [](const std::vector<std::string>& names) {
                std::string text = std::to_string(names.size()) + ":";
                for (const auto& n : names) text += " " + n;
                return text;
            };
            bundle.Fault(bundleName, "entries", join(expected), join(found));
        }
        std::vector<ModelResult> results;
        for (const auto& model : kDeviceModels) results.emplace_back(model.name);
        {
            // A package is read three times: whole for its directory, whole for its
            // digests, then entry by entry.
            std::lock_guard lock(progressMutex);
            for (const auto& e : directory.entries) {
                const auto at = std::find(expected.begin(), expected.end(), e.name);
                // A package slot (even) counts its compressed size three times, a descriptor once:
                // a 10 MB package adds 30 MB.
                if (at != expected.end()) total += e.compressedSize * ((at - expected.begin()) % 2 == 0 ? 3 : 1);
            }
        }
        std::vector<Placed> placed(expected.size());
        for (const auto& e : directory.entries) {
            const auto at = std::find(expected.begin(), expected.end(), e.name);
            if (at == expected.end()) {
                bundle.Fault(e.name, "entry", "none (not one of the six)", "present");
                continue;
            }
            const auto slot = static_cast<std::size_t>(at - expected.begin());
            CFaultLog& log = results[slot / 2].log;
            // Only the first entry of a name is placed; a later one is a fault for that model.
            if (placed[slot].entry) {
                log.Fault(e.name, "entry", "once in the bundle", "again");
                continue;
            }
            if (auto data = PlaceEntry(file, e, directory.directoryOffset, log)) placed[slot] = {&e, *data};
        }
        bundle.MoveInto(report);
        // Each expected name absent from the directory is reported in its model's log, not the
        // bundle's.
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (std::find(found.begin(), found.end(), expected[i]) == found.end())
                results[i / 2].log.Fault(expected[i], "entry", "present in the bundle", "missing");

        // Each package is read whole side by side for its directory (each thread reads
        // its own parts of the file), then the entries of all three in step (their media
        // are decrypted together; four parts of them on two threads) beside the
        // packages' digests, then the documents and descriptors one package after
        // another (a long list's documents take memory, little time).
        const unsigned threads =
            options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
        // A scan exists only for a package whose entry was placed.
        std::vector<std::unique_ptr<CPackageScan>> scans(results.size());
        for (std::size_t m = 0; m < results.size(); ++m)
            if (placed[2 * m].entry)
                scans[m] = std::make_unique<CPackageScan>(file, *placed[2 * m].entry, placed[2 * m].dataOffset,
                                                          kDeviceModels[m], results[m].log);
        std::vector<CPackageScan*> opened(results.size(), nullptr);
        SideBySide(results.size(), threads, [&](std::size_t m) {
            // Packages are opened concurrently; `opened` keeps model order by index, and the null
            // slots are removed afterwards.
            if (scans[m] && scans[m]->Open()) opened[m] = scans[m].get();
        });
        opened.erase(std::remove(opened.begin(), opened.end(), nullptr), opened.end());
        // The packages' CRCs and MD5s are read on a thread of their own while this one
        // decrypts the entries and another decodes them.
        std::atomic<bool> stopDigests{false};
        std::exception_ptr digestFailure;
        // Receives the scans of all models in model order; any exception is kept to be rethrown on
        // this thread.
        auto digestAll = [&] {
            try {
                std::vector<CPackageScan*> all;
                for (auto& scan : scans) all.push_back(scan.get());
                CPackageScan::DigestEach(all, &stopDigests);
            } catch (...) {
                digestFailure = std::current_exception();
            }
        };
        std::thread digester;
        // With a single thread, or when no thread can be started, the digests are read after the
        // entries.
        if (threads > 1) {
            try {
                digester = std::thread(digestAll);
            } catch (const std::system_error&) {
                // Read after the entries on this thread.
            }
        }
        // Declared after `digester`, so it is destroyed first: an exception from the entry reading
        // stops and joins the digest thread before the std::thread, the scans and the file go
        // away.
        const CStopOnLeave stopOnLeave(digester, stopDigests);
        ReadEntriesInStep(opened, threads);
        if (digester.joinable())
            digester.join();
        else
            digestAll();
        // Rethrown here, so the catch clauses below turn a digest failure into the report's status
        // like any other.
        if (digestFailure) std::rethrow_exception(digestFailure);
        // One thread, so models are finished in order on this one; each scan is freed right after
        // its Finish.
        SideBySide(results.size(), 1, [&](std::size_t m) {
            if (scans[m]) {
                results[m].package = scans[m]->Finish();
                scans[m].reset();
            }
            // Checked after Finish so the descriptor is compared against the package's facts.
            CheckModelDescriptor(file, kDeviceModels[m], placed[2 * m + 1], results[m]);
        });

        CompareMedia(results);
        for (auto& r : results) {
            if (r.package && r.package->opened) {
                // mediaFiles comes from the first opened package in model order.
                if (report.packagesRead == 0) report.mediaFiles = r.package->media.size();
                ++report.packagesRead;
            }
            // Each model's log follows the bundle's in the report, in model order.
            r.log.MoveInto(report);
        }
    } catch (const CBundleReadError& e) {
        // A read error and running out of memory both make the bundle Unreadable with a reason; a
        // cancel leaves none.
        report.status = VerifyStatus::Unreadable;
        report.reason = e.what();
    } catch (const CVerifyCancelled&) {
        report.status = VerifyStatus::Cancelled;
    } catch (const std::bad_alloc&) {
        report.status = VerifyStatus::Unreadable;
        report.reason = "out of memory";
    }
    // Set in every case, including after an exception: the bytes the progress callback has
    // counted.
    report.bytesRead = done;
    return report;
}
