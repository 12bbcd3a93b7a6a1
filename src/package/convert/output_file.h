// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "result.h"

// Unfinished outputs are named ".reelcrate-part-<pid>-XXXXXX" in the folder of their
// final name, so a later run can tell those of ended processes.
inline constexpr const char* kPartPrefix = ".reelcrate-part-";

// A new, empty file beside the final name, removed when the object goes unless it has
// been put in place. The converter writes it by path.
class COutputFile {
public:
    COutputFile() = default;
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // Creates the unfinished file in dir.
    Result<void> Create(const std::string& dir);
    const std::string& Path() const { return m_path; }

    // Syncs the file and gives it its final name. replace: an earlier file of that name
    // goes (the cache's own files); otherwise an existing file is kept and this fails.
    Result<void> Commit(const std::string& finalPath, bool replace);

private:
    std::string m_path;
    bool m_committed = false;
};
