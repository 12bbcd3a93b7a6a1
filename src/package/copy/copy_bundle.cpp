// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy_bundle.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "copy/copy_texts.h"
#include "copy/copy_format.h"
#include "copy/target_check.h"
#include "models/device_model.h"
#include "read_fully.h"
#include "sha256.h"
#include "verify/verify_bundle.h"
#include "write_fully.h"

namespace {

// Size of the one buffer that both the write loop and the read-back loop use, so cancel is checked
// once per 1 MiB read.
constexpr std::size_t kChunk = 1u << 20;
// Written data is pushed to the medium window by window, so progress follows the
// medium rather than the page cache and a cancel does not wait for a full cache.
constexpr std::uint64_t kWindow = 4u << 20;

// Owns one descriptor and closes it on destruction unless it is -1; copying is deleted so only one
// owner ever closes it.
class CFd {
public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    ~CFd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }
    // Closes now and tells whether the close went well.
    bool Close() {
        // m_fd is cleared before closing, so the destructor never closes the same number again;
        // calling Close on an empty holder reports success.
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

// The copy's temporary file in the target folder; removed unless it was renamed into place.
class CTemporaryCopy {
public:
    // The folder descriptor is borrowed, not owned; it must still be open when the destructor runs
    // unlinkat.
    CTemporaryCopy(int folder, std::string name) : m_folder(folder), m_name(std::move(name)) {}
    ~CTemporaryCopy() {
        if (!m_kept) ::unlinkat(m_folder, m_name.c_str(), 0);
    }
    CTemporaryCopy(const CTemporaryCopy&) = delete;
    CTemporaryCopy& operator=(const CTemporaryCopy&) = delete;
    const std::string& Name() const { return m_name; }
    void Keep() { m_kept = true; }

private:
    int m_folder;
    std::string m_name;
    bool m_kept = false;
};

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Failure Cancelled(const std::string& path) { return Failure{kStepWriteCopy, path, UiText(kCopyCancelled), ECANCELED}; }

// Some file systems (FUSE among them) do not take range syncs; the final fsync covers them.
bool RangeSyncUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// A failure about the copy: it names the bundle's place in the folder, which the operator
// knows, not the hidden temporary name it is written under (gone by the time they look).
Failure CopyFailure(const char* step, const std::string& finalPath, const char* text, int error) {
    return Failure{step, finalPath, AtPath(UiText(text), finalPath), error};
}

// A fresh temporary name in the folder, created exclusively.
Result<int> CreateTemporary(int folder, const std::string& finalPath, std::string& name) {
    // Names look like ".<kBundleName>.<pid>-<attempt>". O_EXCL never reuses an existing file:
    // EEXIST moves on to the next attempt, any other error fails at once, and after attempt 100
    // (101 tries in all) EEXIST fails too.
    for (unsigned attempt = 0;; ++attempt) {
        name = std::string(".") + kBundleName + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) return fd;
        if (errno != EEXIST || attempt >= 100) return CopyFailure(kStepWriteCopy, finalPath, kWriteFailed, errno);
    }
}

}  // namespace

Result<CopyOutcome> CopyBundle(const CopyRequest& request, const std::atomic<bool>& cancel,
                               std::function<void(const JobProgress&)> progress) {
    CFd source(::open(request.bundle.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat sourceStat {};
    if (source.Get() < 0 || ::fstat(source.Get(), &sourceStat) != 0)
        return FailureFromErrno(kStepCheckTarget, request.bundle, AtPath(UiText(kSourceUnusable), request.bundle));
    // Only a regular file is taken, since st_size is used as the exact byte count to copy and to
    // compare against.
    if (!S_ISREG(sourceStat.st_mode)) return Failure{kStepCheckTarget, request.bundle, AtPath(UiText(kSourceNotFile), request.bundle), EINVAL};
    const std::uint64_t size = static_cast<std::uint64_t>(sourceStat.st_size);

    // CheckTarget is given the source size before anything is created in the folder.
    auto target = CheckTarget(request.folder, size);
    if (!target) return std::move(target).error();
    const std::string finalPath = target->folder + "/" + kBundleName;
    struct stat existing {};
    // Same device and inode means the folder's bundle is the source itself; this is refused before
    // any writing.
    if (::stat(finalPath.c_str(), &existing) == 0 && existing.st_dev == sourceStat.st_dev &&
        existing.st_ino == sourceStat.st_ino)
        return Failure{kStepCheckTarget, finalPath, AtPath(UiText(kTargetIsSource), finalPath), 0};
    if (cancel) return Cancelled(finalPath);

    // Creating, reopening, renaming and syncing all go through this one directory descriptor, so
    // they act on the same folder even if its path changes meanwhile.
    CFd folder(::open(target->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) return FailureFromErrno(kStepCheckTarget, target->folder, AtPath(UiText(kTargetUnusable), target->folder));
    std::string tempName;
    auto created = CreateTemporary(folder.Get(), finalPath, tempName);
    if (!created) return std::move(created).error();
    CFd copy(*created);
    // Declared after folder and copy, so it is destroyed first: the temporary file is unlinked on
    // every early return while the folder descriptor is still open.
    CTemporaryCopy temporary(folder.Get(), tempName);
    const std::string tempPath = target->folder + "/" + tempName;

    JobProgress shown;
    shown.file = finalPath;
    // Progress has three bands of size bytes each: writing covers 0..size, reading back
    // size..2·size, and checking 2·size..3·size. For size 100 MiB, halfway through the read-back
    // reports 150 MiB of 300, so 50%.
    shown.total = 3 * size;
    auto tell = [&](const char* step, std::uint64_t done) {
        if (!progress) return;
        shown.step = step;
        shown.done = done;
        // Once anything is reported, the percent is at least 1. An empty bundle (total 0) reports
        // 100.
        shown.percent = shown.total ? static_cast<int>(std::max<std::uint64_t>(1, done * 100 / shown.total)) : 100;
        progress(shown);
    };

    // Write, hashing the source as it goes by.
    const auto writeStart = Clock::now();
    ::posix_fadvise(source.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    auto buffer = std::make_unique<unsigned char[]>(kChunk);
    CSha256 sourceSha;
    std::uint64_t written = 0, pushed = 0;
    bool rangeSync = true;
    tell(kStepWriteCopy, 0);
    for (;;) {
        if (cancel) return Cancelled(finalPath);
        const auto got = ReadFully(source.Get(), buffer.get(), kChunk);
        if (!got)
            return Failure{kStepWriteCopy, request.bundle, AtPath(UiText(kSourceUnusable), request.bundle),
                           got.error().errorNumber};
        // ReadFully returning 0 marks the end of the source.
        if (*got == 0) break;
        sourceSha.Update(buffer.get(), *got);
        if (auto copied = WriteFully(copy.Get(), buffer.get(), *got); !copied)
            return CopyFailure(kStepWriteCopy, finalPath, kWriteFailed, copied.error().errorNumber);
        written += *got;
        // Start writing back the window just filled; wait for the one before it.
        if (rangeSync && written - pushed >= 2 * kWindow) {
            const std::uint64_t start = pushed, length = kWindow;
            if (::sync_file_range(copy.Get(), static_cast<off_t>(start + kWindow), static_cast<off_t>(written - start - kWindow),
                                  SYNC_FILE_RANGE_WRITE) != 0 ||
                ::sync_file_range(copy.Get(), static_cast<off_t>(start), static_cast<off_t>(length),
                                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0) {
                // Any other error fails the copy. The unsupported ones turn range syncing off for
                // the rest of the loop, and progress then counts bytes written instead of bytes
                // pushed.
                if (!RangeSyncUnsupported(errno)) return CopyFailure(kStepWriteCopy, finalPath, kWriteFailed, errno);
                rangeSync = false;
            } else {
                ::posix_fadvise(copy.Get(), static_cast<off_t>(start), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
                pushed += length;
            }
        }
        tell(kStepWriteCopy, rangeSync ? pushed : written);
    }
    // A count other than the fstat size means the source changed length while it was read.
    if (written != size) return Failure{kStepWriteCopy, request.bundle, AtPath(UiText(kSourceUnusable), request.bundle), EIO};
    // The fsync must complete before the read-back, because the read-back is only meaningful if
    // the data is on the medium.
    if (::fsync(copy.Get()) != 0) return CopyFailure(kStepWriteCopy, finalPath, kWriteFailed, errno);
    // The next read must come from the medium, not from the pages just written.
    ::posix_fadvise(copy.Get(), 0, 0, POSIX_FADV_DONTNEED);
    // Close is checked because some file systems report write errors only at close.
    if (!copy.Close()) return CopyFailure(kStepWriteCopy, finalPath, kWriteFailed, errno);
    const std::string sourceDigest = sourceSha.FinalHex();
    CopyOutcome outcome;
    outcome.writeSeconds = SecondsSince(writeStart);
    tell(kStepWriteCopy, size);
    // The hook sees the synced temporary file before it is reopened, so any change it makes is
    // caught by the length or digest checks.
    if (request.afterWrite) request.afterWrite(tempPath);

    // Read back from the medium: same length, same SHA-256.
    const auto readStart = Clock::now();
    CFd back(::openat(folder.Get(), tempName.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat backStat {};
    if (back.Get() < 0 || ::fstat(back.Get(), &backStat) != 0)
        return CopyFailure(kStepReadBack, finalPath, kReadBackFailed, errno);
    // The length is compared before reading, so a short or long file fails without hashing.
    if (static_cast<std::uint64_t>(backStat.st_size) != size) return CopyFailure(kStepReadBack, finalPath, kReadBackLength, 0);
    ::posix_fadvise(back.Get(), 0, 0, POSIX_FADV_DONTNEED);
    ::posix_fadvise(back.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    CSha256 copySha;
    std::uint64_t readBack = 0;
    for (;;) {
        if (cancel) return Cancelled(finalPath);
        const auto got = ReadFully(back.Get(), buffer.get(), kChunk);
        if (!got) return CopyFailure(kStepReadBack, finalPath, kReadBackFailed, got.error().errorNumber);
        if (*got == 0) break;
        copySha.Update(buffer.get(), *got);
        readBack += *got;
        // The min keeps the value inside the read-back band even if the file turns out longer than
        // size.
        tell(kStepReadBack, size + std::min(readBack, size));
    }
    outcome.readSeconds = SecondsSince(readStart);
    if (readBack != size) return CopyFailure(kStepReadBack, finalPath, kReadBackLength, 0);
    // The copy's digest is compared with the one taken from the source bytes as they were written.
    if (copySha.FinalHex() != sourceDigest) return CopyFailure(kStepReadBack, finalPath, kReadBackDigest, 0);

    // The copy as the devices will read it.
    VerifyOptions options;
    options.cancel = &cancel;
    options.name = finalPath;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        // Maps the check's own done/total onto the third band; a total of 0 counts as the whole
        // band. With size 100, done 1 and total 4, it reports 225.
        tell(kStepVerifyCopy, 2 * size + (total ? done * size / total : size));
    };
    // The check runs on the temporary path, so a copy that fails it never takes the bundle's name.
    const VerifyReport report = VerifyBundle(tempPath, options);
    // cancel is also tested on its own, so a cancel that arrives during a passing check still ends
    // as cancelled.
    if (report.status == VerifyStatus::Cancelled || cancel) return Cancelled(finalPath);
    if (report.status != VerifyStatus::Good)
        return Failure{kStepVerifyCopy, finalPath, Format(UiText(kCopyVerifyFailedFormat).c_str(), report.Summary()), 0};

    // Into place, and the folder's new entry onto the medium.
    if (::renameat(folder.Get(), tempName.c_str(), folder.Get(), kBundleName) != 0)
        return FailureFromErrno(kStepReplace, finalPath, AtPath(UiText(kReplaceFailed), finalPath));
    // After the rename the temporary name no longer exists; this stops the destructor from
    // unlinking it.
    temporary.Keep();
    // The folder's fsync makes the rename durable. The same errors that mark range syncs as
    // unsupported are tolerated here.
    if (::fsync(folder.Get()) != 0 && !RangeSyncUnsupported(errno))
        return FailureFromErrno(kStepReplace, target->folder, AtPath(UiText(kSyncFolderFailed), target->folder));
    ::syncfs(folder.Get());
    tell(kStepVerifyCopy, 3 * size);

    outcome.path = finalPath;
    outcome.size = size;
    // The source digest, which equals the copy's digest once the read-back has matched.
    outcome.sha256 = sourceDigest;
    outcome.fileSystem = target->mount.fileSystem;
    outcome.mountPoint = target->mount.mountPoint;
    return outcome;
}

std::string VerifiedText(const CopyOutcome& outcome) {
    // Only the first 16 hexadecimal digits go into the line; the caller shows the full digest
    // elsewhere.
    return Format(UiText(kCopyVerifiedFormat).c_str(), outcome.path, HumanSize(outcome.size), outcome.sha256.substr(0, 16));
}
