// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "result.h"

// The private folder of one build job, made inside the working folder (same file
// system, so the finished bundle is renamed into place atomically). Every intermediate
// file lives here and nowhere else; the folder goes with the job.
class CJobFolder {
public:
    static constexpr const char* kPrefix = ".reelcrate-job-";

    CJobFolder() = default;
    ~CJobFolder() { static_cast<void>(Remove()); }
    CJobFolder(const CJobFolder&) = delete;
    CJobFolder& operator=(const CJobFolder&) = delete;

    // Makes a new folder in workDir (which ends in '/'); fails with workDir and errno.
    Result<void> Create(const std::string& workDir);
    bool Exists() const { return !m_path.empty(); }
    // The folder, ending in '/'.
    const std::string& Path() const { return m_path; }
    std::string PathOf(const std::string& name) const { return m_path + name; }
    // Deletes the folder with what it holds, also when it was moved away with the
    // working folder (it is found where it went). Fails, naming where it is, when
    // something stayed.
    Result<void> Remove();

    // Removes the folders that jobs which died left in workDir: only folders this
    // user made under the job folders' name and mode. Call only while holding the
    // working folder's lock (then no other job is running there).
    static void RemoveLeftovers(const std::string& workDir);

private:
    std::string m_path;
    int m_fd = -1;  // the folder itself, wherever it goes
};
