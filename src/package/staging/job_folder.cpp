/*
 * Owns one uniquely named temporary folder for a job. Create removes any earlier folder first, and
 * the stored path ends in a slash so that file names can be appended directly.
 */
#include "staging/job_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

bool CJobFolder::Create(const std::string& workDir) {
    Remove();
    std::string pattern = workDir + kPrefix + "XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (!::mkdtemp(text.data())) return false;
    m_path = std::string(text.data()) + '/';
    return true;
}

bool CJobFolder::Remove() {
    if (m_path.empty()) return true;
    std::error_code error;
    // Links inside are removed, never followed: only what the job made goes.
    std::filesystem::remove_all(m_path, error);
    // On failure the path is kept, so a later Remove can try again.
    if (error) return false;
    m_path.clear();
    return true;
}
