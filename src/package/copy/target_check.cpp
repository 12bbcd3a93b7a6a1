// SPDX-License-Identifier: GPL-3.0-or-later
#include "target_check.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "copy/copy_texts.h"
#include "copy/copy_format.h"
#include "models/device_model.h"

std::uint64_t RoomFor(std::uint64_t size, std::uint64_t blockSize) {
    // A block size of 0 is treated as 4096.
    if (blockSize == 0) blockSize = 4096;
    // Rounds up to whole blocks and adds one more: 10000 bytes on 4096-byte blocks gives 3 blocks,
    // 12288, plus 4096 = 16384; a size of 0 still needs 4096.
    return (size + blockSize - 1) / blockSize * blockSize + blockSize;
}

// The checks run in this order and the first that fails is returned: exists, is a folder,
// resolves, file system writable, write and search access, FAT limit, free space.
Result<TargetFacts> CheckTarget(const std::string& folder, std::uint64_t bundleSize) {
    TargetFacts facts;
    struct stat st {};
    char real[PATH_MAX];
    if (::stat(folder.c_str(), &st) != 0) return FailureFromErrno(kStepCheckTarget, folder, AtPath(UiText(kTargetUnusable), folder));
    if (!S_ISDIR(st.st_mode)) return Failure{kStepCheckTarget, folder, AtPath(UiText(kTargetUnusable), folder), ENOTDIR};
    // From here on the resolved path is used for every further check and message.
    if (!::realpath(folder.c_str(), real)) return FailureFromErrno(kStepCheckTarget, folder, AtPath(UiText(kTargetUnusable), folder));
    facts.folder = real;

    struct statvfs vfs {};
    if (::statvfs(facts.folder.c_str(), &vfs) != 0) return FailureFromErrno(kStepCheckTarget, folder, AtPath(UiText(kTargetUnusable), folder));
    // A read-only mount is reported with EROFS before access is asked.
    if (vfs.f_flag & ST_RDONLY) return Failure{kStepCheckTarget, facts.folder, AtPath(UiText(kTargetReadOnly), facts.folder), EROFS};
    // access checks with the process's real user and group IDs, and both writing and entering the
    // folder are needed.
    if (::access(facts.folder.c_str(), W_OK | X_OK) != 0)
        return FailureFromErrno(kStepCheckTarget, facts.folder, AtPath(UiText(kTargetReadOnly), facts.folder));

    // Without a mount table entry the file system is unknown and nothing is refused for it.
    if (auto mount = MountOf(facts.folder)) facts.mount = *mount;
    // An empty file system name, left when MountOf fails, is not FAT, so that case passes this
    // check.
    if (IsFatFileSystem(facts.mount.fileSystem) && bundleSize >= kFatFileLimit)
        return Failure{kStepCheckTarget, facts.folder,
                       AtPath(Format(UiText(kFatTooLargeFormat).c_str(), HumanSize(bundleSize), facts.mount.fileSystem), facts.folder),
                       EFBIG};

    facts.blockSize = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    facts.freeBytes = static_cast<std::uint64_t>(vfs.f_bavail) * facts.blockSize;
    const std::string earlier = facts.folder + "/" + kBundleName;
    // Only a regular file counts as an earlier bundle; its size goes into the message only and is
    // not added to the free space.
    if (::stat(earlier.c_str(), &st) == 0 && S_ISREG(st.st_mode)) facts.earlierBundle = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t needed = RoomFor(bundleSize, facts.blockSize);
    if (facts.freeBytes < needed) {
        std::string text = Format(UiText(kNoRoomFormat).c_str(), HumanSize(needed), HumanSize(facts.freeBytes));
        if (facts.earlierBundle) text += Format(UiText(kNoRoomEarlierFormat).c_str(), HumanSize(facts.earlierBundle));
        return Failure{kStepCheckTarget, facts.folder, AtPath(text, facts.folder), ENOSPC};
    }
    return facts;
}
