// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/pack_job.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <pthread.h>
#include <set>
#include <stdexcept>
#include <sys/random.h>
#include <sys/stat.h>
#include <thread>
#include <tinyxml.h>
#include <unistd.h>

#include "archive/deflated_entry.h"
#include "archive/dos_time.h"
#include "archive/manifest_record.h"
#include "archive/xml_save.h"
#include "archive/zip_check.h"
#include "archive/zip_output.h"
#include "descriptor/package_descriptor.h"
#include "job/fat_warning.h"
#include "texts/archive_texts.h"
#include "texts/texts.h"
#include "crc32.h"
#include "file.h"
#include "md5.h"
#include "unique_fd.h"
#include "model_package/package_set.h"
#include "policy/policy_document.h"
#include "texts/ui_text.h"
#include "verify/verify_bundle.h"
#include "zip_crypto.h"

namespace {

// 1 << 20 = 1,048,576 bytes, the buffer each DigestFile read fills.
constexpr std::size_t kBlock = 1 << 20;
// The thread that digests the packages while they are copied into the bundle.
constexpr const char* kDigesterThreadName = "rc-pkg-digest";

// The sum of the digested sources' sizes; it sizes the media part of the package step's progress.
std::uint64_t TotalSize(const std::vector<SourceDigest>& digests) {
    std::uint64_t total = 0;
    for (const auto& d : digests) total += d.size;
    return total;
}

// False when the file does not open or a read reports an error. After a read error, bytes holds
// what was read up to that point.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bytes.clear();
    char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// MD5 of a file, computed beside the thread that copies it into the bundle.
std::string DigestFile(const std::string& path, const std::atomic<bool>& stop) {
    // Reads in kBlock pieces until a read returns 0, then returns the uppercase MD5. Once stop is
    // set, it throws a CFileException with ECANCELED, which the digester thread passes on through
    // that package's promise.
    CFile file(path, CFile::modeRead);
    std::vector<unsigned char> buffer(kBlock);
    CMD5 md5;
    while (!stop) {
        std::size_t n = file.Read(buffer.data(), buffer.size());
        if (n == 0) return MD5ToUpper(md5.Final());
        // n is at most kBlock, so it fits the 32-bit length that Update takes.
        md5.Update(buffer.data(), static_cast<std::uint32_t>(n));
    }
    throw CFileException(path, ECANCELED);
}

// Opens path with flags and fsyncs it. False on failure, with errno still holding the cause for
// the caller.
bool SyncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    // close may change errno, so the fsync error is saved here and restored after it.
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

// CRC-32 of an in-memory document, starting from 0. It is kept as the expected checksum for that
// entry's read-back check.
std::uint32_t Crc32(const std::string& bytes) {
    return ::Crc32(0, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace

// Runs one whole job against a caller's cancel flag and progress callback, and returns how it
// ended.
JobResult PackBundle(JobSnapshot snapshot, const std::atomic<bool>& cancel,
                     std::function<void(const JobProgress&)> progress) {
    return CPackJob(std::move(snapshot), std::move(progress), &cancel).Run();
}

CPackJob::CPackJob(JobSnapshot snapshot, ProgressSink progress, const std::atomic<bool>* cancel)
    : m_snapshot(std::move(snapshot)), m_progress(std::move(progress)), m_cancel(cancel ? *cancel : m_ownCancel) {
    // A missing clock falls back to wall time, so Now and the media entry times can always be
    // computed.
    if (!m_snapshot.clock) m_snapshot.clock = [] { return std::time(nullptr); };
}

CPackJob::~CPackJob() = default;

// Each Fail form marks the result Failed and returns the failure for the caller to pass up. Run's
// end stores it in the result.
Failure CPackJob::Fail(const char* step, const std::string& path, const std::string& message, int errorNumber) {
    m_result.outcome = JobOutcome::Failed;
    return Failure{step, path, message, errorNumber};
}

Failure CPackJob::Fail(const char* step, Failure failure) {
    failure.step = step;
    m_result.outcome = JobOutcome::Failed;
    return failure;
}

// A refusal is filed under the media-reading step with no errno: nothing was read or written yet.
Failure CPackJob::Refuse(const std::string& path, const std::string& message) {
    m_result.outcome = JobOutcome::Refused;
    return Failure{kStepReadMedia, path, message, 0};
}

// A cancel carries only its step and ECANCELED. Run's end does not store it, so nothing more is
// told.
Failure CPackJob::Cancelled(const char* step) {
    m_result.outcome = JobOutcome::Cancelled;
    return Failure{step, {}, {}, ECANCELED};
}

// Reads the written archive back against the expected entries. Any mismatch fails the step with
// the archive path, followed by the check's own message.
Result<void> CPackJob::CheckArchive(const char* step, const std::string& path,
                                    const std::vector<ZipCheckEntry>& entries) {
    const auto check = CheckZipArchive(path, &entries);
    if (check) return {};
    return Fail(step, path, FormatText(kZipCheckArchiveFormat, path) + ": " + check.error().message,
                check.error().errorNumber);
}

// Later times are pulled back to the epoch; earlier ones pass unchanged. With epoch 1000, a clock
// of 1500 gives 1000, and 900 stays 900.
std::time_t CPackJob::Clamp(std::time_t when) const {
    return m_snapshot.epoch && when > *m_snapshot.epoch ? *m_snapshot.epoch : when;
}

std::time_t CPackJob::Now() const { return Clamp(m_snapshot.clock()); }

// DosDateTime is told whether an epoch is set; the snapshot's rule is that such times are shown in
// UTC.
unsigned long CPackJob::EntryTime(std::time_t when) const {
    return DosDateTime(Clamp(when), m_snapshot.epoch.has_value());
}

// Ten bytes for a zip encryption header. Without an epoch, they are taken in turn from a pool that
// getrandom fills. With an epoch, they are the first ten bytes of an MD5 over model, entry name,
// CRC and size.
std::array<unsigned char, 10> CPackJob::HeaderBytes(const std::string& model, const std::string& name,
                                                    std::uint32_t crc, std::uint64_t size) {
    std::array<unsigned char, 10> head{};
    if (!m_snapshot.epoch) {
        // The pool is refilled only when fewer than ten unused bytes remain. A short read loops
        // on, EINTR retries, and any other error throws.
        if (m_randomUsed + head.size() > m_random.size()) {
            for (std::size_t got = 0; got < m_random.size();) {
                const ssize_t n = ::getrandom(m_random.data() + got, m_random.size() - got, 0);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    throw std::runtime_error("no random source for the zip encryption header");
                }
                got += static_cast<std::size_t>(n);
            }
            m_randomUsed = 0;
        }
        std::copy_n(m_random.begin() + static_cast<std::ptrdiff_t>(m_randomUsed), head.size(), head.begin());
        m_randomUsed += head.size();
        return head;
    }
    // Reproducible: the same model, entry and content always give the same bytes.
    const std::string seed = model + '\0' + name + '\0' + std::to_string(crc) +
                             '\0' + std::to_string(size);
    const std::string digest = MD5Buffer(seed.data(), seed.size());
    // The digest is hex text, so byte i is parsed from characters 2i and 2i+1; ten bytes use the
    // first twenty of its 32 characters.
    for (std::size_t i = 0; i < head.size(); ++i)
        head[i] = static_cast<unsigned char>(std::stoi(digest.substr(2 * i, 2), nullptr, 16));
    return head;
}

// Starts a progress segment: percent moves from from to to as this step's bytes are advanced.
// Percent is raised to from if it is below, and the change is reported at once, bypassing the 100
// ms throttle.
void CPackJob::BeginSegment(const char* step, int from, int to, std::uint64_t bytes) {
    {
        std::lock_guard lock(m_progressMutex);
        m_report.step = step;
        m_segmentFrom = from;
        m_segmentTo = to;
        m_segmentBytes = bytes;
        m_segmentDone = 0;
        if (m_report.percent < from) m_report.percent = from;
    }
    Report(true);
}

// Adds bytes to the job's count and to the segment's, then maps the segment's share into its
// range. For segment 20..40 over 1000 bytes with 250 done: 20 + 20*250/1000 = 25. An empty segment
// jumps to its end, and the result is capped at the segment's end.
void CPackJob::Advance(std::uint64_t bytes, const std::string& file) {
    {
        std::lock_guard lock(m_progressMutex);
        m_report.done += bytes;
        m_segmentDone += bytes;
        // When the estimate was short, total grows to match done, so done never exceeds total in a
        // report.
        if (m_report.total < m_report.done) m_report.total = m_report.done;
        if (m_report.file != file) m_report.file = file;
        const int width = m_segmentTo - m_segmentFrom;
        const int pos = m_segmentBytes == 0
                            ? m_segmentTo
                            : m_segmentFrom + static_cast<int>(static_cast<double>(width) *
                                                               static_cast<double>(m_segmentDone) /
                                                               static_cast<double>(m_segmentBytes));
        // One measure that never goes back.
        if (pos > m_report.percent) m_report.percent = std::min(pos, m_segmentTo);
    }
    Report(false);
}

// Copies the report under the lock and calls the sink after releasing it, so the sink runs without
// holding m_progressMutex. Unforced reports within 100 ms of the last one are dropped.
void CPackJob::Report(bool force) {
    JobProgress copy;
    {
        std::lock_guard lock(m_progressMutex);
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - m_lastReport < std::chrono::milliseconds(100)) return;
        m_lastReport = now;
        copy = m_report;
    }
    if (m_progress) m_progress(copy);
}

// The first step. It refuses an empty job or a missing working folder, fails on a duplicate name
// within one list, takes the working folder's lock, makes the job folder, then digests every
// source into the video and picture digests.
Result<void> CPackJob::Stage() {
    const auto& videos = m_snapshot.videos;
    const auto& pictures = m_snapshot.pictures;
    if (videos.size() + pictures.size() < 1) return Refuse({}, UiText(kNoMediaMessage));
    if (m_snapshot.workDir.empty()) return Refuse({}, UiText(kNoWorkDirMessage));
    // Two rows under one generated name would become two entries of one name.
    for (const auto* rows : {&videos, &pictures}) {
        // Names need to be unique within one list only; a video and a picture may share a name.
        std::set<std::string> names;
        for (const auto& row : *rows) {
            if (names.insert(row.name).second) continue;
            // A duplicate is told as an open failure with EEXIST, and then the job fails as a copy
            // failure of that row's source.
            m_result.messages.push_back(WithReason(FormatText(kOpenFailFormat, row.name), EEXIST));
            return Fail(kStepReadMedia, row.source, FormatText(kCopyFailFormat, row.source));
        }
    }
    // If the folder already exists, an earlier Stage on this job took the lock and made it, and
    // both are kept.
    if (!m_folder.Exists()) {
        // Before anything is written: one job per working folder. Holding the lock, the
        // folders of jobs that died here can go.
        std::string shown = m_snapshot.workDir;
        // The message shows the folder without its trailing slash, so "/data/" shows as "/data"; a
        // bare "/" stays as it is.
        if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
        const auto lock = m_lock.Take(m_snapshot.workDir);
        // Never built unguarded in silence: another job could replace this one's bundle.
        if (!lock)
            return Fail(kStepReadMedia, m_snapshot.workDir, FormatText(kWorkDirLockFailedFormat, shown),
                        lock.error().errorNumber);
        // Busy refuses the job. NoLocks goes on with a warning. Taken also clears the folders of
        // dead jobs, which RemoveLeftovers allows only under the lock.
        switch (lock->state) {
            case CWorkDirLock::State::Busy:
                return Refuse(m_snapshot.workDir, FormatText(kWorkDirBusyFormat, shown));
            case CWorkDirLock::State::NoLocks:
                m_result.warnings.push_back(WithReason(FormatText(kWorkDirNoLocksFormat, shown), lock->errorNumber));
                break;
            case CWorkDirLock::State::Taken:
                CJobFolder::RemoveLeftovers(m_snapshot.workDir);
                break;
        }
        if (auto created = m_folder.Create(m_snapshot.workDir); !created)
            return Fail(kStepReadMedia, std::move(created).error());
    }

    std::vector<std::string> sources;
    for (const auto* rows : {&videos, &pictures})
        for (const auto& row : *rows) sources.push_back(row.source);
    // A source that cannot be stat'ed adds nothing to the estimate; the digest step reports it.
    std::uint64_t total = 0;
    for (const auto& source : sources) {
        struct stat st {};
        if (::stat(source.c_str(), &st) == 0) total += static_cast<std::uint64_t>(st.st_size);
    }
    {
        std::lock_guard lock(m_progressMutex);
        // The sources are read twice, then the packages (about three times the media)
        // once more: 20% of the work, 20% more, then 60% with the bundle. The packages'
        // true size replaces the estimate when they are written.
        m_report.total = 5 * total;
    }
    // Digesting fills 1 to 20 percent, measured over the sources' bytes.
    BeginSegment(kStepReadMedia, 1, 20, total);

    // The digests come back in the order of sources (all videos, then all pictures); the split
    // below relies on that order.
    auto digested = DigestSources(sources, [this](std::uint64_t n) { Advance(n, {}); }, &m_cancel);
    if (!digested) {
        const Failure& failure = digested.error();
        // A cancel inside digesting becomes this job's cancel of the media step.
        if (failure.step == kDigestCancelledStep) return Cancelled(kStepReadMedia);
        // A source that does not open is told twice: the open with the reason, then the copy.
        const bool opened = failure.step != kDigestOpenStep;
        if (!opened) m_result.messages.push_back(WithReason(FormatText(kOpenFailFormat, failure.path), failure.errorNumber));
        return Fail(kStepReadMedia, failure.path, FormatText(kCopyFailFormat, failure.path),
                    opened ? failure.errorNumber : 0);
    }
    const std::vector<SourceDigest>& digests = *digested;
    // The first videos.size() digests belong to the videos, and the rest to the pictures.
    m_videoDigests.assign(digests.begin(), digests.begin() + static_cast<long>(videos.size()));
    m_pictureDigests.assign(digests.begin() + static_cast<long>(videos.size()), digests.end());
    return {};
}

// Writes one policy document into the job folder from the matching list's names and MD5s. An empty
// list writes nothing and succeeds.
Result<void> CPackJob::WritePolicyDocument(int kind) {
    const bool videos = PolicyListsVideos(kind);
    const auto& rows = videos ? m_snapshot.videos : m_snapshot.pictures;
    const auto& digests = videos ? m_videoDigests : m_pictureDigests;
    if (rows.empty()) return {};
    // The documents carry the digests: the sources are read first.
    if (!m_folder.Exists() || digests.size() != rows.size())
        return Fail(kStepPackages, PolicyFileName(kind), FormatText(kWriteFailFormat, PolicyFileName(kind)));
    const std::string path = m_folder.PathOf(PolicyFileName(kind));
    std::vector<PolicyFile> files;
    for (std::size_t i = 0; i < rows.size(); ++i) files.push_back({rows[i].name, digests[i].md5});
    if (auto saved = SavePolicyDocument(kind, files, path); !saved) return Fail(kStepPackages, std::move(saved).error());
    return {};
}

// For each model, builds a package holding its policy documents, then every medium, then a
// manifest. All packages are written together through one CPackageSet, and each is then read back
// and checked against what went in.
Result<void> CPackJob::BuildPackages(const std::vector<DeviceModel>& models) {
    const auto& videos = m_snapshot.videos;
    const auto& pictures = m_snapshot.pictures;
    if (videos.size() + pictures.size() < 1) return Refuse({}, UiText(kNoMediaMessage));
    if (!m_folder.Exists() || m_videoDigests.size() != videos.size() ||
        m_pictureDigests.size() != pictures.size())
        return Fail(kStepPackages, {}, UiText(kPackFailedMessage));

    // One time serves the policy entries, the manifests and every record. Media entries take the
    // clock at the moment each is written.
    const std::time_t now = Now();
    std::vector<std::string> paths;
    for (const auto& model : models) paths.push_back(m_folder.PathOf(PackageNameFor(model.name)));
    // The set numbers its packages as models does.
    auto head = [this, &models](std::size_t i, const std::string& name, std::uint32_t crc, std::uint64_t size) {
        return HeaderBytes(models[i].name, name, crc, size);
    };
    CPackageSet set(paths, kPackagePassword, head, &m_cancel);
    if (auto opened = set.Open(); !opened) return Fail(kStepPackages, std::move(opened).error());
    // What each package should hold, to check it against when it is read back: its own
    // policy documents, then the media, the same in every package.
    std::vector<std::vector<ZipCheckEntry>> written(models.size());
    std::vector<ZipCheckEntry> mediaWritten;
    mediaWritten.reserve(videos.size() + pictures.size());

    // Every package: its policy documents, the media, then the manifest of them all.
    // The manifests are kept as their bytes, a line per record, and the media's lines
    // once for all packages: a tree of a long list would take a kilobyte and more per
    // file. Each package's whole manifest exists only while it is added.
    const std::string manifestHead = ManifestHeadBytes();
    std::vector<std::string> policyRecords(models.size());
    std::string mediaRecords;
    // Turns false if the head or any record serializes to nothing; this is checked before any
    // manifest is added.
    bool manifestsWhole = !manifestHead.empty();
    auto recordLine = [&](const std::string& name, const std::string& md5, std::uint64_t size) {
        std::string line = ManifestRecordBytes(
            {name, kDeviceMediaFolder, md5, kPackageVersion, now, size, m_snapshot.epoch.has_value()});
        manifestsWhole = manifestsWhole && !line.empty();
        return line;
    };
    // A media file's record is the same in every package.
    auto recordMedia = [&](const std::string& name, const std::string& md5, std::uint64_t size, std::uint32_t crc) {
        const std::string line = recordLine(name, md5, size);
        if (mediaRecords.empty()) {
            // Room for every line at about this one's length: no doubling of a long list.
            mediaRecords.reserve((line.size() + 8) * (videos.size() + pictures.size()));
        }
        mediaRecords += line;
        mediaWritten.push_back({name, crc, size});
    };
    auto writeFailed = [&](const Failure& failure) {
        return Fail(kStepPackages, failure.path, failure.message.empty() ? UiText(kPackFailedMessage) : failure.message,
                    failure.errorNumber);
    };

    // Policy documents go in first: list 0 is the videos, list 1 the pictures. A list with no rows
    // is skipped, because no document was written for it.
    for (int list = 0; list < 2; ++list) {
        if ((list == 0 ? videos : pictures).empty()) continue;
        // One document in memory at a time. The third model's documents carry names of their own.
        for (std::size_t i = 0; i < models.size(); ++i) {
            const char* name = list == 0 ? models[i].videoPolicyFile : models[i].picturePolicyFile;
            const std::string path = m_folder.PathOf(name);
            std::string bytes;
            // errno is taken right after the failed read, before later calls can change it.
            if (!ReadWholeFile(path, bytes)) {
                const int error = errno;
                return Fail(kStepPackages, path, FormatText(kZipOpenSourceFormat, path), error);
            }
            const std::uint32_t crc = Crc32(bytes);
            policyRecords[i] += recordLine(name, MD5Buffer(bytes.data(), bytes.size()), bytes.size());
            written[i].push_back({name, crc, bytes.size()});
            // Goes into package i only; its CRC and size were kept above for that package's
            // read-back check.
            if (auto added = set.AddBytesTo(i, name, {bytes}, EntryTime(now)); !added) return writeFailed(added.error());
        }
    }

    // The media fill 20 to 40 percent, measured over their digested sizes.
    BeginSegment(kStepPackages, 20, 40, TotalSize(m_videoDigests) + TotalSize(m_pictureDigests));
    for (int list = 0; list < 2; ++list) {
        const auto& rows = list == 0 ? videos : pictures;
        const auto& digests = list == 0 ? m_videoDigests : m_pictureDigests;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const JobRow& row = rows[r];
            const SourceDigest& d = digests[r];
            const int fd = OpenSource(row.source);
            if (fd < 0) {
                const int error = errno;
                return Fail(kStepPackages, row.source, FormatText(kOpenFailFormat, row.source), error);
            }
            // Closes the reopened source on every return below.
            const CUniqueFd closer(fd);
            // Like every other entry, a medium bears the time the job writes it; the
            // source's own file time never reaches the device.
            auto added = set.AddSource(row.name, fd, d.crc, d.size, EntryTime(m_snapshot.clock()),
                                       [&](std::uint64_t n) { Advance(n, row.source); });
            // AddSource's failures are sorted by step: a cancel, a source read error, a source
            // that changed since it was digested, or otherwise a fault writing the packages.
            if (!added) {
                const Failure& failure = added.error();
                if (failure.step == kEntryCancelledStep) return Cancelled(kStepPackages);
                if (failure.step == kEntryReadStep)
                    return Fail(kStepPackages, row.source, FormatText(kReadFailFormat, row.source), failure.errorNumber);
                if (failure.step == kEntryChangedStep)
                    return Fail(kStepPackages, row.source, FormatText(kSourceChangedFormat, row.source));
                return writeFailed(failure);
            }
            // The record and the expected entry are added only after AddSource has succeeded.
            recordMedia(row.name, d.md5, d.size, d.crc);
        }
    }

    if (!manifestsWhole) return Fail(kStepPackages, kManifestName, FormatText(kZipSaveManifestFormat, kManifestName));
    // Each package's manifest in its pieces, never put together in memory.
    std::vector<ZipCheckEntry> manifests;
    for (std::size_t i = 0; i < models.size(); ++i) {
        std::uint32_t crc = 0;
        // The three pieces are written in order as one entry, and the CRC over all of them comes
        // back in crc.
        if (auto added =
                set.AddBytesTo(i, kManifestName, {manifestHead, policyRecords[i], mediaRecords}, EntryTime(now), &crc);
            !added)
            return writeFailed(added.error());
        // The entry's size is the sum of its pieces; for example, 200 + 300 + 5000 = 5500 bytes.
        manifests.push_back({kManifestName, crc, manifestHead.size() + policyRecords[i].size() + mediaRecords.size()});
    }
    // The shared media records are freed here, since they are no longer needed.
    mediaRecords = std::string();
    if (auto closed = set.Close(); !closed) return writeFailed(closed.error());
    // Each package's expected entries, in the order they were written: its policy documents, the
    // shared media, then its manifest.
    for (std::size_t i = 0; i < models.size(); ++i) {
        std::vector<ZipCheckEntry>& entries = written[i];
        entries.reserve(entries.size() + mediaWritten.size() + 1);
        entries.insert(entries.end(), mediaWritten.begin(), mediaWritten.end());
        entries.push_back(manifests[i]);
        if (auto checked = CheckArchive(kStepPackages, paths[i], entries); !checked) return checked;
        // Released once checked, so only one package's list is held at a time.
        entries = std::vector<ZipCheckEntry>();
    }
    return {};
}

// Copies each model's package and its descriptor into a temporary bundle in the job folder while a
// second thread digests the packages. It then checks the bundle, verifies it when asked, and
// renames it over the working folder's bundle.
Result<void> CPackJob::WriteBundle() {
    const std::string bundlePath = m_snapshot.workDir + kBundleName;
    const std::string tempPath = m_folder.PathOf(kBundleName);
    // The bundle replaces only an earlier bundle, never a media source of this job.
    struct stat target {};
    // If any media source is the existing bundle file (same device and inode), replacing it is
    // refused.
    if (::stat(bundlePath.c_str(), &target) == 0) {
        for (const auto* digests : {&m_videoDigests, &m_pictureDigests})
            for (const auto& d : *digests)
                if (d.dev == target.st_dev && d.ino == target.st_ino)
                    return Fail(kStepBundle, bundlePath, FormatText(kZipOpenArchiveFormat, bundlePath));
    }

    const auto& models = m_snapshot.models;
    std::vector<std::string> packages;
    std::uint64_t total = 0;
    for (const auto& model : models) {
        packages.push_back(m_folder.PathOf(PackageNameFor(model.name)));
        struct stat st {};
        // A package that cannot be stat'ed adds nothing here; the copy loop below fails on it.
        if (::stat(packages.back().c_str(), &st) == 0) total += static_cast<std::uint64_t>(st.st_size);
    }
    {
        std::lock_guard lock(m_progressMutex);
        // The total becomes the bytes done so far plus the packages' real size, replacing the 5x
        // estimate from Stage.
        m_report.total = m_report.done + total;
    }
    // The bundle takes 40 to 85 percent when verification follows, and 40 to 100 otherwise.
    BeginSegment(kStepBundle, 40, m_snapshot.verify ? 85 : 100, total);

    CZipOutput output;
    if (auto created = output.Create(tempPath); !created)
        return Fail(kStepBundle, tempPath, FormatText(kZipOpenArchiveFormat, tempPath), created.error().errorNumber);
    // On the disk before it takes the old bundle's place.
    output.SetSyncOnClose(true);
    zipFile zf = output.Handle();

    // The packages' digests are computed on the other core while they are copied.
    std::atomic<bool> stopDigests{false};
    // One promise per package, filled in package order. The copy loop waits on each future only
    // after copying that package.
    std::vector<std::promise<std::string>> promises(packages.size());
    std::vector<std::future<std::string>> digests;
    for (auto& p : promises) digests.push_back(p.get_future());
    std::thread digester([&] {
        // Named, so that a fault can be aimed at it.
        ::pthread_setname_np(::pthread_self(), kDigesterThreadName);
        for (std::size_t i = 0; i < packages.size(); ++i) {
            try {
                promises[i].set_value(DigestFile(packages[i], stopDigests));
            } catch (...) {
                promises[i].set_exception(std::current_exception());
            }
        }
    });
    // On every return, this guard sets stop and joins the digester, so the thread cannot outlive
    // the packages, promises and flag it uses.
    struct Joiner {
        std::thread& t;
        std::atomic<bool>& stop;
        ~Joiner() {
            stop = true;
            t.join();
        }
    } joiner{digester, stopDigests};

    // One time serves every bundle entry and every descriptor.
    const std::time_t now = Now();
    std::vector<ZipCheckEntry> written;
    // Copies one file, deflated, into the bundle under name. Its CRC and size are kept for the
    // bundle's read-back check.
    auto addFile = [&](const std::string& path, const std::string& name) -> Result<void> {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            return Fail(kStepBundle, path, FormatText(kZipOpenSourceFormat, path), error);
        }
        const CUniqueFd fdCloser(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            const int error = errno;
            return Fail(kStepBundle, path, FormatText(kZipOpenSourceFormat, path), error);
        }
        const auto size = static_cast<std::uint64_t>(st.st_size);
        auto added =
            AddDeflatedEntry(zf, name, fd, size, EntryTime(now), [&](std::uint64_t n) { Advance(n, name); }, &m_cancel);
        if (added) {
            written.push_back({name, *added, size});
            return {};
        }
        const Failure& failure = added.error();
        if (failure.step == kEntryCancelledStep) return Cancelled(kStepBundle);
        if (failure.step == kEntryReadStep)
            return Fail(kStepBundle, path, FormatText(kZipReadSourceFormat, path), failure.errorNumber);
        if (failure.step == kEntryChangedStep) return Fail(kStepBundle, path, FormatText(kZipReadSourceFormat, path));
        // Any other fault is a write to the bundle, reported with the zip writer's own error
        // number.
        return Fail(kStepBundle, tempPath, FormatText(kZipWriteBlockFormat, name), output.Error());
    };

    for (std::size_t i = 0; i < models.size(); ++i) {
        const std::string model = models[i].name;
        const std::string descriptor = m_folder.PathOf(DescriptorNameFor(model));
        struct stat st {};
        // The package's size is taken before the copy; its descriptor records it.
        if (::stat(packages[i].c_str(), &st) != 0) {
            const int error = errno;
            return Fail(kStepBundle, packages[i], FormatText(kZipOpenSourceFormat, packages[i]), error);
        }
        if (auto added = addFile(packages[i], PackageNameFor(model)); !added) return added;
        std::string md5;
        try {
            // Blocks until the digester has finished this package; the digest may still be running
            // during the copy above.
            md5 = digests[i].get();
        } catch (const CFileException& e) {
            return Fail(kStepBundle, packages[i], FormatText(kReadFailFormat, packages[i]), e.ErrorNumber());
        }
        if (auto described = WriteDescriptorFile(model, descriptor, md5, static_cast<std::uint64_t>(st.st_size),
                                                       now, m_snapshot.epoch.has_value());
            !described)
            return Fail(kStepBundle, std::move(described).error());
        if (auto added = addFile(descriptor, DescriptorNameFor(model)); !added) return added;
        // In the bundle now: the package's disk space is given back at once.
        ::unlink(packages[i].c_str());
        ::unlink(descriptor.c_str());
    }
    // A cancel does not wait for the bundle to reach the disk.
    if (m_cancel) return Cancelled(kStepBundle);
    if (auto closed = output.Close(); !closed)
        return Fail(kStepBundle, tempPath, FormatText(kZipCloseArchiveFormat, tempPath), closed.error().errorNumber);
    // The closed bundle is read back against every entry written into it.
    if (auto checked = CheckArchive(kStepBundle, tempPath, written); !checked) return checked;
    if (m_snapshot.verify)
        if (auto verified = VerifyBundleInPlace(tempPath, bundlePath); !verified) return verified;
    // A cancel during the checks still stops before the old bundle is replaced.
    if (m_cancel) return Cancelled(kStepBundle);

    // Renamed into place whole; the folder's entry is put on the disk after it.
    if (std::rename(tempPath.c_str(), bundlePath.c_str()) != 0) {
        const int error = errno;
        return Fail(kStepBundle, bundlePath, FormatText(kWriteFailFormat, bundlePath), error);
    }
    if (!SyncPath(m_snapshot.workDir, O_RDONLY | O_DIRECTORY)) {
        // The bundle is in place; only its survival of a power cut is in doubt.
        const int error = errno;
        m_result.warnings.push_back(
            FormatText(kWarningFormat, WithReason(FormatText(kWriteFailFormat, m_snapshot.workDir), error)));
    }
    struct stat st {};
    m_result.outputPath = bundlePath;
    // If stat fails, the size is 0, and FatWarning then gives no warning.
    m_result.outputSize = ::stat(bundlePath.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // Built all the same; the operator learns now, not at the stick.
    const std::string fatWarning = FatWarning(m_result.outputSize);
    if (!fatWarning.empty()) m_result.warnings.push_back(fatWarning);
    return {};
}

// Runs the device-style check on the temporary bundle over 85 to 100 percent. A bad result fails
// the step, telling at most ten fault lines and then the summary.
Result<void> CPackJob::VerifyBundleInPlace(const std::string& tempPath, const std::string& bundlePath) {
    if (m_snapshot.beforeVerify) m_snapshot.beforeVerify(tempPath);
    struct stat st {};
    const std::uint64_t size = ::stat(tempPath.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    {
        std::lock_guard lock(m_progressMutex);
        m_report.total = m_report.done + size;
    }
    BeginSegment(kStepVerify, 85, 100, size);
    std::uint64_t reported = 0;
    VerifyOptions options;
    options.cancel = &m_cancel;
    options.name = bundlePath;
    // The checker reports a running total, and only the increase goes to Advance. Calls with 400
    // and then 1000 advance 400 and then 600; a repeated or smaller value adds nothing.
    options.progress = [&](std::uint64_t done, std::uint64_t) {
        if (done > reported) Advance(done - reported, bundlePath);
        reported = std::max(reported, done);
    };
    const VerifyReport report = VerifyBundle(tempPath, options);
    if (report.status == VerifyStatus::Cancelled) return Cancelled(kStepVerify);
    if (report.status == VerifyStatus::Good) return {};
    // The faults one by one (the first few), then what the check found in all.
    constexpr std::size_t kShown = 10;
    for (std::size_t i = 0; i < report.faults.size() && i < kShown; ++i) m_result.messages.push_back(report.faults[i].Line());
    return Fail(kStepVerify, bundlePath, FormatText(kVerifyFailedFormat, report.Summary()));
}

// Removes the job folder first and then drops the working folder's lock, so the folder is gone
// before another job can take the lock.
void CPackJob::RemoveFolder() {
    auto removed = m_folder.Remove();
    m_lock.Release();
    // What is left is only the job's own; the bundle (if any) still counts.
    if (!removed) m_result.warnings.push_back(removed.error().message);
}

// Runs stage, the four policy documents, the packages for all models, then the bundle; the first
// failure ends the job. Every ending removes the job folder and releases the lock.
JobResult CPackJob::Run() {
    // Cleared at the start, so nothing from an earlier run of this object stays in the result.
    m_result = {};
    // The step that failed has set the outcome; a cancel has nothing more to tell.
    auto end = [this](Failure failure) {
        if (m_result.outcome != JobOutcome::Cancelled) m_result.failure = std::move(failure);
        RemoveFolder();
        return m_result;
    };
    if (auto staged = Stage(); !staged) return end(std::move(staged).error());
    // Kinds 1 to 4 are the policy documents; PolicyListsVideos decides which list feeds each one.
    for (int kind = 1; kind <= 4; ++kind)
        if (auto written = WritePolicyDocument(kind); !written) return end(std::move(written).error());
    if (auto built = BuildPackages(m_snapshot.models); !built) return end(std::move(built).error());
    if (auto bundled = WriteBundle(); !bundled) return end(std::move(bundled).error());
    {
        std::lock_guard lock(m_progressMutex);
        // Pinned to 100 percent, with done equal to total whatever rounding left, and reported
        // without the throttle.
        m_report.percent = 100;
        m_report.done = m_report.total;
    }
    Report(true);
    // Succeeded is set before RemoveFolder, whose failure only adds a warning.
    m_result.outcome = JobOutcome::Succeeded;
    RemoveFolder();
    return m_result;
}
