// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/room_check.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "playlist/playlist_texts.h"
#include "playlist/totals.h"
#include "texts/ui_text.h"

namespace fs = std::filesystem;

namespace {

// Its size in the working folder is added to the need, because the old bundle stays there until
// the new one replaces it.
constexpr const char* kBundleFile = "TavroUpdate.zip";

// A marked text in the operator's language, its first "%s" filled in.
std::string Fill(const char* format, const std::string& value) {
    std::string text = UiText(format);
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// dir, or its nearest parent that exists.
std::string ExistingFolder(const std::string& dir) {
    // Walks up the parents while stat reports ENOENT, e.g. "/data/new/sub" with only "/data"
    // present gives "/data". Any other stat error stops the walk, and CheckWritable then rejects
    // that path. A relative name with no existing parent ends as an empty path, which becomes ".".
    fs::path path = fs::path(dir).lexically_normal();
    struct stat info {};
    while (!path.empty() && ::stat(path.c_str(), &info) != 0 && errno == ENOENT) {
        if (path == path.parent_path()) break;
        path = path.parent_path();
    }
    return path.empty() ? std::string(".") : path.string();
}

}  // namespace

std::uint64_t RoomNeeded(std::uint64_t mediaBytes, std::uint64_t oldBundleBytes) {
    // This is ceil(mediaBytes × 4.4) plus the old bundle, split into whole tens and remainder so
    // mediaBytes × 44 cannot overflow. Example: 13 bytes gives 1×44 + (3×44+9)/10 = 44 + 14 = 58,
    // which is 57.2 rounded up.
    return mediaBytes / 10 * kRoomFactorTenths + (mediaBytes % 10 * kRoomFactorTenths + 9) / 10 + oldBundleBytes;
}

std::uint64_t SourceBytes(const std::vector<std::string>& paths) {
    std::uint64_t total = 0;
    for (const auto& path : paths) {
        struct stat info {};
        // Missing, unreadable or non-regular paths add nothing.
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) total += static_cast<std::uint64_t>(info.st_size);
    }
    return total;
}

Result<void> CheckWritable(const std::string& dir) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0) return FailureFromErrno("room", dir, Fill(kWorkDirNotWritableFormat, dir));
    if (!S_ISDIR(info.st_mode)) return Failure{"room", dir, Fill(kWorkDirNotWritableFormat, dir), ENOTDIR};
    // The effective ids decide, as they do when the build creates its files.
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return FailureFromErrno("room", dir, Fill(kWorkDirNotWritableFormat, dir));
    return {};
}

Result<RoomNeed> CheckRoom(const std::string& workDir, std::uint64_t mediaBytes) {
    const std::string folder = ExistingFolder(workDir);
    // The check ran on the nearest existing folder, but the failure names the folder the operator
    // chose; the errno is kept.
    if (auto writable = CheckWritable(folder); !writable) {
        Failure failure = std::move(writable).error();
        failure.path = workDir;
        failure.message = Fill(kWorkDirNotWritableFormat, workDir);
        return failure;
    }
    struct statvfs fsInfo {};
    if (::statvfs(folder.c_str(), &fsInfo) != 0)
        return FailureFromErrno("room", workDir, Fill(kWorkDirNotWritableFormat, workDir));
    std::uint64_t oldBundle = 0;
    struct stat info {};
    // Looked up in workDir itself, so a folder that does not exist yet counts no old bundle.
    if (::stat((fs::path(workDir) / kBundleFile).c_str(), &info) == 0 && S_ISREG(info.st_mode))
        oldBundle = static_cast<std::uint64_t>(info.st_size);

    RoomNeed need;
    need.needed = RoomNeeded(mediaBytes, oldBundle);
    // f_bavail counts the blocks free to unprivileged users, in units of f_frsize bytes.
    need.available = static_cast<std::uint64_t>(fsInfo.f_bavail) * fsInfo.f_frsize;
    if (need.Missing() == 0) return need;

    // The first "%s" takes the need; the loop fills the next two with the free and the missing
    // amounts, in that order.
    std::string amounts = Fill(kRoomAmountsFormat, FormatBytes(need.needed));
    for (const std::uint64_t bytes : {need.available, need.Missing()}) {
        const auto at = amounts.find("%s");
        if (at != std::string::npos) amounts.replace(at, 2, FormatBytes(bytes));
    }
    // Two lines: the folder, then the amounts.
    return Failure{"room", workDir, Fill(kWorkDirNoRoomFormat, workDir) + "\n" + amounts, ENOSPC};
}
