// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/package_check.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "crc32.h"
#include "md5.h"
#include "policy/policy_kind.h"
#include "verify/bundle_reader.h"
#include "verify/document_check.h"
#include "verify/entry_decoder.h"

namespace {

// Beyond the directory: the end records and a comment of up to 64 KiB.
constexpr std::uint64_t kTail = kMaxPackageDirectory + kZipEndSearch;

// Formats the low byte of value as "0x" and two upper-case hexadecimal digits; higher bits are
// dropped, so 0x5A gives "0x5A" and 0x12C gives "0x2C". It is used for the password check bytes in
// End.
std::string Hex2(unsigned value) {
    static const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[(value >> 4) & 15] + digits[value & 15];
}


// The running MD5 and CRC-32 of one package's bytes as DigestEach reads them; crc starts at 0 and
// is carried from piece to piece through Crc32.
struct PackageDigests {
    CMD5 md5;
    std::uint32_t crc = 0;
};

// Reads one package front to back: its size and the bytes its directory lies in
// (the rest is passed over).
// False when the data is not whole.
bool ReadWhole(CEntryReader& reader, const ZipCentralEntry& entry, const std::string& where, unsigned char* buffer,
               std::string& tail, CFaultLog& log) {
    const std::uint64_t declared = entry.size;
    // Only the last kTail bytes of the declared size are kept, since the directory and end records
    // must lie there. A package no bigger than kTail has tailStart 0 and is kept whole.
    const std::uint64_t tailStart = declared > kTail ? declared - kTail : 0;
    tail.reserve(static_cast<std::size_t>(declared - tailStart));
    // What lies before the tail is passed over, up to a whole number of reads, so that
    // the reads after it end where reading it all would have ended them. A fault on
    // the way leaves the reader failed, and the loop below reports it.
    const std::uint64_t skipped = tailStart - tailStart % kPackagePiece;
    reader.Skip(skipped);
    // Counting starts at the reader's position after the skip, not at skipped, so the size check
    // below rests on what the reader really passed.
    std::uint64_t total = reader.Position();
    for (;;) {
        const std::size_t got = reader.Read(buffer, kPackagePiece);
        if (got == 0) break;
        // total never exceeds declared after a step, so declared - total cannot wrap; a piece that
        // would go past the declared size ends the read at once.
        if (got > declared - total) {
            log.Fault(where, "size", std::to_string(declared) + " bytes", "more");
            return false;
        }
        if (total + got > tailStart) {
            // from is the offset inside this piece where the tail begins; it is 0 for each piece
            // after the first one that reaches the tail.
            const std::size_t from = total >= tailStart ? 0 : static_cast<std::size_t>(tailStart - total);
            tail.append(reinterpret_cast<const char*>(buffer) + from, got - from);
        }
        total += got;
    }
    // A zero read ends the loop both at the end of the data and on a fault, so the reader's state
    // tells them apart.
    if (reader.Failed()) {
        log.Fault(where, "data", "a whole deflate stream", reader.FaultText());
        return false;
    }
    if (total != declared) {
        log.Fault(where, "size", std::to_string(declared) + " bytes", std::to_string(total) + " bytes");
        return false;
    }
    return true;
}

// A placeholder that has the name and nothing else. decoded stays false, so the checks treat the
// entry as present but unread.
EntryFacts NamedFacts(const std::string& name) {
    EntryFacts facts;
    facts.name = name;
    return facts;
}

// A linear search that returns the first entry with that name, so later duplicates are never found
// here. It returns null when no entry has the name.
const EntryFacts* FirstNamed(const std::vector<EntryFacts>& entries, const std::string& name) {
    for (const auto& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

// The text of a document entry, or null (with a fault when it was read but is too big).
const std::string* DocumentText(const EntryFacts& entry, const std::string& where, CFaultLog& log) {
    // An entry that was not decoded gives no text, and no further fault is logged for it here.
    if (!entry.decoded) return nullptr;
    // A decoded document that has no kept content is reported as over the kMaxDocument limit.
    if (!entry.content) {
        log.Fault(where, "size", "at most " + std::to_string(kMaxDocument) + " bytes to check",
                  std::to_string(entry.size) + " bytes");
        return nullptr;
    }
    return &*entry.content;
}

// The package's own layout: the policy documents first, its manifest last.
void CheckLayout(const std::vector<EntryFacts>& entries, const DeviceModel& model, const std::string& package,
                 CFaultLog& log) {
    const std::string videoDoc = VideoPolicyFileFor(model.name), pictureDoc = PicturePolicyFileFor(model.name);
    // The views point into the names held by entries, which stay unchanged for the whole call. A
    // name seen a second time is reported with its 1-based position.
    std::unordered_set<std::string_view> seen;
    seen.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        if (!seen.insert(name).second)
            log.Fault(package + "/" + name, "name", "once in the package", "again as entry " + std::to_string(i + 1));
        // Any name that PolicyKindNamed recognises but that is neither of this model's two
        // documents is reported.
        if (PolicyKindNamed(name) && name != videoDoc && name != pictureDoc)
            log.Fault(package + "/" + name, "policy document",
                      Quoted(videoDoc) + " or " + Quoted(pictureDoc) + " for this model", Quoted(name));
    }
    const std::string manifestWhere = package + "/" + kManifestName;
    // back() is reached only after FirstNamed has found the manifest, so entries is not empty at
    // that point.
    if (!FirstNamed(entries, kManifestName))
        log.Fault(manifestWhere, "entry", "the last entry", "missing");
    else if (entries.back().name != kManifestName)
        log.Fault(manifestWhere, "position", "the last entry", "not last");

    const bool hasVideo = FirstNamed(entries, videoDoc) != nullptr;
    const bool hasPicture = FirstNamed(entries, pictureDoc) != nullptr;
    if (!hasVideo && !hasPicture)
        log.Fault(package, "policy documents", Quoted(videoDoc) + " and/or " + Quoted(pictureDoc), "neither");
    if (hasVideo && entries.front().name != videoDoc)
        log.Fault(package + "/" + videoDoc, "position", "entry 1", "elsewhere");
    // The picture document belongs at entry 2 when a video document exists and at entry 1
    // otherwise. The size test guards the index when the package is short.
    const std::size_t picturePosition = hasVideo ? 1 : 0;
    if (hasPicture && (entries.size() <= picturePosition || entries[picturePosition].name != pictureDoc))
        log.Fault(package + "/" + pictureDoc, "position", "entry " + std::to_string(picturePosition + 1), "elsewhere");
}

// The policy documents list the media entries, videos then pictures, in order.
void CheckPolicies(const std::vector<EntryFacts>& entries, const std::vector<std::size_t>& media,
                   const DeviceModel& model, const std::string& package, CFaultLog& log) {
    // Each record is kept with the document it came from, so faults name that document.
    struct Listed {
        std::string doc;
        PolicyRecord record;
    };
    std::vector<Listed> listed;
    // When a document that is present cannot be read, the check for unlisted media is skipped at
    // the end, because the missing records could be in it.
    bool allRead = true;
    // The video document is read first, so listed holds the video records before the picture
    // records, the same order the media entries must follow.
    for (const char* docName : {VideoPolicyFileFor(model.name), PicturePolicyFileFor(model.name)}) {
        const EntryFacts* doc = FirstNamed(entries, docName);
        if (!doc) continue;
        const std::string where = package + "/" + docName;
        const std::string* text = DocumentText(*doc, where, log);
        std::vector<PolicyRecord> records;
        if (!text || !ReadPolicyDocument(*PolicyKindNamed(docName), *text, entries.size(), where, log, records)) {
            allRead = false;
            continue;
        }
        for (auto& r : records) listed.push_back({docName, std::move(r)});
    }

    std::vector<std::string> listedNames, mediaNames;
    for (const auto& l : listed) listedNames.push_back(l.record.file);
    for (std::size_t i : media) mediaNames.push_back(entries[i].name);
    // Each record takes the first media entry of its name that no earlier record took, so
    // duplicate names pair off in order.
    const NamePairing pairing = PairByName(listedNames, mediaNames);
    for (std::size_t r = 0; r < listed.size(); ++r) {
        const std::string where = package + "/" + listed[r].doc;
        const std::string label = "file " + Quoted(listed[r].record.file);
        if (pairing.entryOfRecord[r] < 0) {
            // A record with an empty file name that matches no entry is not reported here.
            if (!listed[r].record.file.empty())
                log.Fault(where, label, "a media entry of the package", "no such entry");
            continue;
        }
        // entryOfRecord indexes mediaNames, so it is mapped through media to reach entries. For
        // example, with media {2,3,5}, a pairing of 1 means entries[3].
        const EntryFacts& entry = entries[media[static_cast<std::size_t>(pairing.entryOfRecord[r])]];
        // The MD5s are compared only when the entry was decoded and the record gives an MD5. The
        // comparison is exact, and entry.md5 is upper case.
        if (entry.decoded && listed[r].record.md5 && *listed[r].record.md5 != entry.md5)
            log.Fault(where, label + " md5", Quoted(entry.md5), Quoted(*listed[r].record.md5));
    }
    // Only the first record found out of order is reported, once for the package.
    if (pairing.firstOutOfOrder >= 0) {
        const auto& l = listed[static_cast<std::size_t>(pairing.firstOutOfOrder)];
        log.Fault(package + "/" + l.doc, "order", "the order of the entries (videos, then pictures)",
                  Quoted(l.record.file) + " listed after an entry that follows it");
    }
    if (!allRead) return;
    for (std::size_t m = 0; m < media.size(); ++m)
        if (!pairing.entryListed[m])
            log.Fault(package + "/" + entries[media[m]].name, "policy record",
                      "listed in " + Quoted(VideoPolicyFileFor(model.name)) + " or " +
                          Quoted(PicturePolicyFileFor(model.name)),
                      "not listed");
}

// "Package.xml" has one record per other entry, in order.
void CheckManifest(const std::vector<EntryFacts>& entries, const std::string& package, CFaultLog& log) {
    const EntryFacts* manifest = FirstNamed(entries, kManifestName);
    if (!manifest) return;
    const std::string where = package + "/" + kManifestName;
    const std::string* text = DocumentText(*manifest, where, log);
    CManifestReader records;
    if (!text || !records.Read(*text, entries.size(), where, log)) return;

    // Every entry named as the manifest is left out, duplicates included. others and otherNames
    // run in parallel, so an index into one is valid in the other.
    std::vector<std::size_t> others;
    std::vector<std::string> otherNames, recordPaths;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name == kManifestName) continue;
        others.push_back(i);
        otherNames.push_back(entries[i].name);
    }
    for (std::size_t r = 0; r < records.Count(); ++r) recordPaths.push_back(records.Record(r).Path());
    const NamePairing pairing = PairByName(recordPaths, otherNames);
    for (std::size_t r = 0; r < records.Count(); ++r) {
        if (pairing.entryOfRecord[r] < 0) {
            log.Fault(where, "record " + Quoted(recordPaths[r]), "an entry of the package", "no such entry");
            continue;
        }
        CheckManifestRecord(records.Record(r), entries[others[static_cast<std::size_t>(pairing.entryOfRecord[r])]], where, log);
    }
    if (pairing.firstOutOfOrder >= 0)
        log.Fault(where, "record order", "the order of the entries",
                  Quoted(recordPaths[static_cast<std::size_t>(pairing.firstOutOfOrder)]) +
                      " listed after an entry that follows it");
    // Entries that no record took are each reported as missing from the manifest.
    for (std::size_t o = 0; o < others.size(); ++o)
        if (!pairing.entryListed[o]) log.Fault(where, "record of " + Quoted(otherNames[o]), "present", "missing");
}

}  // namespace

void CompareLocalHeader(const ZipLocalHeader& local, const ZipCentralEntry& central, const std::string& where,
                        CFaultLog& log) {
    if (local.name != central.name) log.Fault(where, "local header name", Quoted(central.name), Quoted(local.name));
    if (local.method != central.method)
        log.Fault(where, "local header method", std::to_string(central.method), std::to_string(local.method));
    // Only bit 0, the zip encryption bit, of the flags is compared.
    if ((local.flags & 1) != (central.flags & 1))
        log.Fault(where, "local header encryption flag", std::to_string(central.flags & 1), std::to_string(local.flags & 1));
    // When the local header's sizes are not known, only its name, method and encryption bit are
    // compared.
    if (!local.sizesKnown) return;
    if (local.crc != central.crc) log.Fault(where, "local header CRC", CrcText(central.crc), CrcText(local.crc));
    if (local.compressedSize != central.compressedSize)
        log.Fault(where, "local header compressed size", std::to_string(central.compressedSize),
                  std::to_string(local.compressedSize));
    if (local.size != central.size)
        log.Fault(where, "local header size", std::to_string(central.size), std::to_string(local.size));
}

// m_reader reads this entry's stored bytes from dataOffset on. m_digestLog takes the same model
// name, so its faults look the same once they are moved into m_log.
CPackageScan::CPackageScan(CBundleFile& file, const ZipCentralEntry& entry, std::uint64_t dataOffset,
                           const DeviceModel& model, CFaultLog& log)
    : m_file(file),
      m_entry(entry),
      m_dataOffset(dataOffset),
      m_model(model),
      m_log(log),
      m_digestLog(log.Model()),
      m_package(entry.name),
      m_reader(std::make_unique<CEntryReader>(file, dataOffset, entry.compressedSize, entry.method)),
      m_buffer(new unsigned char[kPackagePiece]) {}

CPackageScan::~CPackageScan() = default;

bool CPackageScan::Open() {
    std::string tail;
    // On failure m_done is set, so Begin returns false at once, and m_whole stays false, so
    // DigestEach passes over this package.
    if (!ReadWhole(*m_reader, m_entry, m_package, m_buffer.get(), tail, m_log))
        return m_done = true, false;
    m_whole = true;
    m_result.facts.size = m_entry.size;
    // Faults from DigestEach are later put in at this position, ahead of the directory and entry
    // faults, as a single pass would have found them.
    m_digestsAt = m_log.Position();
    std::uint64_t needed = 0;
    std::string error;
    // This is the tail's offset within the package. It equals the tailStart computed by ReadWhole,
    // because the read reached the declared size.
    const std::uint64_t tailStart = m_result.facts.size - tail.size();
    if (!ParseZipDirectory(reinterpret_cast<const unsigned char*>(tail.data()), tail.size(), tailStart,
                           m_result.facts.size, m_directory, needed, error)) {
        // A failure with no error text means the directory starts before the kept tail; needed
        // counts the bytes from the end, and the fault gives where the directory starts.
        if (error.empty())
            m_log.Fault(m_package, "central directory", "at most " + std::to_string(kMaxPackageDirectory) + " bytes",
                        "starts " + std::to_string(m_result.facts.size - needed) + " bytes before the end");
        else
            m_log.Fault(m_package, "zip structure", "a zip archive", error);
        return m_done = true, false;
    }
    m_result.opened = true;
    m_end = m_directory.entries.size();
    m_entries.reserve(m_end);
    // The reader is rewound so that Begin can walk the entries from the start of the package.
    m_reader->Restart();
    return true;
}

// The packages whole, in step: a piece of each per round, their MD5s side by side.
void CPackageScan::DigestEach(const std::vector<CPackageScan*>& scans, const std::atomic<bool>* stop) {
    // Each run has a reader and buffer of its own, apart from the scan's m_reader. Besides
    // m_result.facts, it writes only to m_digestLog.
    struct Run {
        CPackageScan* scan;
        std::unique_ptr<CEntryReader> reader;
        std::unique_ptr<unsigned char[]> buffer;
        PackageDigests digests;
        std::uint64_t total = 0;
        std::size_t got = 0;
    };
    std::vector<Run> runs;
    for (CPackageScan* scan : scans)
        if (scan && scan->m_whole)
            runs.push_back({scan,
                            std::make_unique<CEntryReader>(scan->m_file, scan->m_dataOffset, scan->m_entry.compressedSize,
                                                           scan->m_entry.method),
                            std::unique_ptr<unsigned char[]>(new unsigned char[kPackagePiece]), {}, 0, 0});
    while (!runs.empty()) {
        // Stop is checked once per round. Runs still open when it is set keep no MD5.
        if (stop && stop->load(std::memory_order_relaxed)) return;
        std::vector<Run*> fed;
        for (auto it = runs.begin(); it != runs.end();) {
            Run& run = *it;
            const std::uint64_t declared = run.scan->m_entry.size;
            CFaultLog& log = run.scan->m_digestLog;
            const std::string& where = run.scan->m_package;
            run.got = run.reader->Fill(run.buffer.get(), kPackagePiece);
            bool ended = run.got == 0;
            // This is the same overrun guard as in ReadWhole. It comes before the end test, since
            // a zero read can never trip it.
            if (run.got > declared - run.total) {
                log.Fault(where, "size", std::to_string(declared) + " bytes", "more");
                it = runs.erase(it);
                continue;
            }
            if (ended) {
                if (run.reader->Failed())
                    log.Fault(where, "data", "a whole deflate stream", run.reader->FaultText());
                else if (run.total != declared)
                    log.Fault(where, "size", std::to_string(declared) + " bytes", std::to_string(run.total) + " bytes");
                else {
                    const std::uint32_t crc = run.digests.crc;
                    if (crc != run.scan->m_entry.crc) log.Fault(where, "CRC", CrcText(run.scan->m_entry.crc), CrcText(crc));
                    // read is set and the MD5 recorded even when the CRC differs; the mismatch is
                    // logged as its own fault.
                    run.scan->m_result.facts.read = true;
                    run.scan->m_result.facts.md5 = MD5ToUpper(run.digests.md5.Final());
                }
                it = runs.erase(it);
                continue;
            }
            fed.push_back(&run);
            ++it;
        }
        // The joint MD5 update is used only when exactly three runs got equal pieces this round.
        // For example, three full 128 KiB pieces go through UpdateEach, but once one run returns a
        // shorter piece each run is updated alone.
        const bool together = fed.size() == 3 && fed[0]->got == fed[1]->got && fed[0]->got == fed[2]->got;
        if (together) {
            CMD5* md5s[3] = {&fed[0]->digests.md5, &fed[1]->digests.md5, &fed[2]->digests.md5};
            const unsigned char* data[3] = {fed[0]->buffer.get(), fed[1]->buffer.get(), fed[2]->buffer.get()};
            CMD5::UpdateEach(md5s, data, 3, static_cast<std::uint32_t>(fed[0]->got));
        }
        for (Run* run : fed) {
            if (!together) run->digests.md5.Update(run->buffer.get(), static_cast<std::uint32_t>(run->got));
            // The CRC is always updated per run, and total grows only after the piece is digested,
            // so the overrun test in the next round sees the bytes read so far.
            run->digests.crc = Crc32(run->digests.crc, run->buffer.get(), run->got);
            run->total += run->got;
        }
    }
}

void CPackageScan::Stop() {
    // A reader fault is logged before the scan is marked stopped; m_stopped records that the data
    // could not be read further.
    if (m_reader->Failed()) m_log.Fault(m_package, "data", "a whole deflate stream", m_reader->FaultText());
    m_done = true;
    m_stopped = true;
}

bool CPackageScan::Begin(Pending& pending) {
    if (m_done) return false;
    if (m_next >= m_end) {
        m_done = true;
        return false;
    }
    const ZipCentralEntry& e = (*m_list)[m_next++];
    // The facts slot is pushed before any check, so every begun entry has one, and End relies on
    // m_entries.back() being the entry that Begin began.
    m_entries.push_back(NamedFacts(e.name));
    const std::string where = m_package + "/" + e.name;
    CEntryReader& reader = *m_reader;
    // The reader only moves forward, so an entry that starts before the current position is
    // reported and left undecoded while reading goes on.
    if (e.localOffset < reader.Position()) {
        m_log.Fault(where, "offset", "after the previous entry's data",
                    std::to_string(e.localOffset) + ", before " + std::to_string(reader.Position()));
        return false;
    }
    unsigned char head[kZipLocalHeaderSize];
    // A later part's reader passes over the parts before it uncounted: a single pass
    // reads those bytes once.
    reader.SetCounted(!m_quietSkip);
    m_quietSkip = false;
    const bool skipped = reader.Skip(e.localOffset - reader.Position());
    reader.SetCounted(true);
    if (!skipped) return Stop(), false;
    if (!reader.ReadExact(head, sizeof head)) {
        m_log.Fault(where, "local header", "at offset " + std::to_string(e.localOffset), "the package ends first");
        return Stop(), false;
    }
    ZipLocalHeader local;
    std::string error;
    if (!ParseLocalHeaderStart(head, local, error)) {
        m_log.Fault(where, "local header", "at offset " + std::to_string(e.localOffset), error);
        return false;
    }
    // The rest of the local header is the name followed by the extra field, with lengths taken
    // from its fixed part.
    std::vector<unsigned char> rest(static_cast<std::size_t>(local.nameLength) + local.extraLength);
    if (!reader.ReadExact(rest.data(), rest.size())) {
        m_log.Fault(where, "local header", "whole", "the package ends first");
        return Stop(), false;
    }
    ParseLocalHeaderRest(rest.data(), local);
    CompareLocalHeader(local, e, where, m_log);

    // An unencrypted entry is reported but still decoded below, with no password given.
    if (!e.Encrypted()) m_log.Fault(where, "encryption", "encrypted with the package password", "not encrypted");
    // Flag 0x40 and any unsupported method are reported together. The entry's data is skipped so
    // the reader stands at the next entry.
    if ((e.flags & 0x40) != 0 || !CEntryDecoder::MethodSupported(e.method)) {
        m_log.Fault(where, "method", "8 (deflate) or 0 (stored), traditional encryption",
                    std::to_string(e.method) + ((e.flags & 0x40) ? ", strong encryption" : ""));
        if (!reader.Skip(e.compressedSize)) Stop();
        return false;
    }
    // Only the manifest and the policy documents keep their decoded content, up to kMaxDocument;
    // other entries keep nothing.
    const bool document = e.name == kManifestName || PolicyKindNamed(e.name) != nullptr;
    pending.entry = &e;
    pending.where = where;
    pending.decoder = std::make_unique<CEntryDecoder>(e.method, e.Encrypted() ? kPackagePassword : nullptr,
                                                      e.CheckByte(), e.size, document ? kMaxDocument : 0);
    pending.left = e.compressedSize;
    return true;
}

// Reads at most pending.left bytes, one piece at a time. A zero read stops early and leaves left
// above zero, which End then reports.
void CPackageScan::FeedRest(Pending& pending) {
    while (pending.left > 0) {
        const std::size_t got =
            m_reader->Read(m_buffer.get(), static_cast<std::size_t>(std::min<std::uint64_t>(pending.left, kPackagePiece)));
        if (got == 0) break;
        pending.decoder->Feed(m_buffer.get(), got);
        pending.left -= got;
    }
}

void CPackageScan::End(Pending& pending) {
    const ZipCentralEntry& entry = *pending.entry;
    const std::string& where = pending.where;
    CEntryDecoder& decoder = *pending.decoder;
    // Data that ends before the compressed size means the package cannot be read on, so the scan
    // stops.
    if (pending.left > 0) {
        m_log.Fault(where, "data", std::to_string(entry.compressedSize) + " bytes",
                    "the package ends after " + std::to_string(entry.compressedSize - pending.left));
        return Stop();
    }
    decoder.Finish();
    switch (decoder.GetFault()) {
        case CEntryDecoder::Fault::None:
            break;
        // The first decrypted byte did not match the entry's check byte; both values are shown in
        // the 0xNN form that Hex2 gives.
        case CEntryDecoder::Fault::CheckByte:
            m_log.Fault(where, "password",
                        "opens with the package password (check byte " + Hex2(entry.CheckByte()) + ")",
                        "check byte " + Hex2(decoder.FoundCheckByte()));
            return;
        case CEntryDecoder::Fault::TooLong:
            m_log.Fault(where, "size", std::to_string(entry.size) + " bytes", decoder.FaultText());
            return;
        default:
            m_log.Fault(where, "data", "decrypts and inflates whole", decoder.FaultText());
            return;
    }
    bool good = true;
    // Size and CRC are both checked, so both faults are logged when both differ.
    if (decoder.Size() != entry.size) {
        m_log.Fault(where, "size", std::to_string(entry.size) + " bytes", std::to_string(decoder.Size()) + " bytes");
        good = false;
    }
    if (decoder.Crc() != entry.crc) {
        m_log.Fault(where, "CRC", CrcText(entry.crc), CrcText(decoder.Crc()));
        good = false;
    }
    if (!good) return;
    // This relies on no other entry of this scan being begun between this entry's Begin and its
    // End.
    EntryFacts& facts = m_entries.back();
    facts.decoded = true;
    facts.size = decoder.Size();
    facts.md5 = decoder.Md5();
    facts.content = decoder.TakeKept();
}

PackageCheck CPackageScan::Finish() {
    // The digest faults go in at the position Open recorded, and m_digestLog is emptied.
    m_log.MoveInAt(m_digestsAt, m_digestLog);
    // Entries never begun, because the scan stopped early, get placeholders, so m_entries matches
    // the directory index for index.
    while (m_entries.size() < m_directory.entries.size())
        m_entries.push_back(NamedFacts(m_directory.entries[m_entries.size()].name));
    // When the directory could not be read there are no entries to check, and the result goes back
    // with opened false.
    if (!m_result.opened) return std::move(m_result);
    const std::vector<EntryFacts>& entries = m_entries;
    CheckLayout(entries, m_model, m_package, m_log);
    std::vector<std::size_t> media;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name != kManifestName && !PolicyKindNamed(entries[i].name)) media.push_back(i);
    CheckPolicies(entries, media, m_model, m_package, m_log);
    CheckManifest(entries, m_package, m_log);

    for (std::size_t i : media) {
        // Moving the facts out leaves the vector's size unchanged, so entries.size() in the note
        // below still gives the full count.
        EntryFacts facts = std::move(m_entries[i]);
        facts.content.reset();
        m_result.media.push_back(std::move(facts));
    }
    // The MD5 in the note is empty when DigestEach did not finish this package.
    m_log.Note(m_model.name + std::string(": ") + m_package + ": " + std::to_string(entries.size()) + " entries, " +
               std::to_string(media.size()) + " media files, " + std::to_string(m_result.facts.size) + " bytes, MD5 " +
               m_result.facts.md5);
    m_entries.clear();
    return std::move(m_result);
}
