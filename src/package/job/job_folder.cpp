#include "job/job_folder.h"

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

Result<void> CJobFolder::Create(const std::string& workDir) {
    (void)Remove();
    std::string pattern = workDir + kPrefix + "XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (!::mkdtemp(text.data())) return FailureFromErrno({}, workDir, FormatText(kWriteFailFormat, workDir));
    m_path = std::string(text.data()) + '/';
    return {};
}

Result<void> CJobFolder::Remove() {
    if (m_path.empty()) return {};
    std::error_code error;
    // Links inside are removed, never followed: only what the job made goes.
    std::filesystem::remove_all(m_path, error);
    if (error) return Failure{{}, m_path, FormatText(kJobFolderLeftFormat, m_path), error.value()};
    m_path.clear();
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
        if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) continue;
        dead.push_back(workDir + name);
    }
    dir.reset();
    for (const auto& path : dead) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}
