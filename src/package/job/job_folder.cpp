// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/job_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <system_error>
#include <vector>

#include "texts/texts.h"

namespace {

// Same file means the same device and inode, whatever path reached it.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Where the folder open as fd is now, when it is still reachable and is the same folder.
std::string CurrentPath(int fd, const struct stat& folder) {
    char link[64];
    // The descriptor's link under /proc/self/fd gives the folder's present path; it counts only if
    // it is absolute and lstat there still finds the same folder.
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(link, error);
    struct stat st {};
    if (error || !target.is_absolute() || ::lstat(target.c_str(), &st) != 0 || !SameFile(st, folder)) return {};
    return target.string();
}

}  // namespace

Result<void> CJobFolder::Create(const std::string& workDir) {
    // A folder this object already holds is removed first; a failure there is dropped.
    static_cast<void>(Remove());
    // mkdtemp rewrites the six X's in place, so it needs a writable NUL-terminated copy of the
    // pattern.
    std::string pattern = workDir + kPrefix + "XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (!::mkdtemp(text.data())) return FailureFromErrno({}, workDir, FormatText(kWriteFailFormat, workDir));
    m_path = std::string(text.data()) + '/';
    // If this open fails, m_fd stays -1 and Remove works by the path alone.
    m_fd = ::open(text.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    return {};
}

Result<void> CJobFolder::Remove() {
    if (m_path.empty()) return {};
    std::string path = m_path;
    struct stat folder {}, there {};
    // Moved means the path is gone, or it names a file other than the one the descriptor holds.
    if (m_fd >= 0 && ::fstat(m_fd, &folder) == 0 &&
        (::lstat(m_path.c_str(), &there) != 0 || !SameFile(there, folder))) {
        // Moved away (the working folder renamed): remove it where it went, if it can be found.
        path = CurrentPath(m_fd, folder);
        if (path.empty()) path = m_path;
    }
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    std::error_code error;
    // Links inside are removed, never followed: only what the job made goes.
    std::filesystem::remove_all(path, error);
    // The path is forgotten even on failure, so a later Remove, such as the destructor's, does
    // nothing.
    m_path.clear();
    if (error || std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found)
        return Failure{{}, path, FormatText(kJobFolderLeftFormat, path), error.value()};
    return {};
}

void CJobFolder::RemoveLeftovers(const std::string& workDir) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(workDir.c_str()), &::closedir);
    if (!dir) return;
    const std::size_t prefix = std::strlen(kPrefix);
    std::vector<std::string> dead;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        // mkdtemp's six characters after the prefix.
        if (name.size() != prefix + 6 || name.compare(0, prefix, kPrefix) != 0) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir.get()), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Only real folders of the effective user with mode exactly 0700, as mkdtemp makes them.
        if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) continue;
        dead.push_back(workDir + name);
    }
    // Names are gathered first, and the stream is closed before anything is removed.
    dir.reset();
    for (const auto& path : dead) {
        std::error_code ignored;
        // A leftover that cannot be removed is skipped without a word.
        std::filesystem::remove_all(path, ignored);
    }
}
