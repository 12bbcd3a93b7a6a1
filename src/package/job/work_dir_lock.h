// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// One job per working folder: an advisory lock (flock) on the folder itself, held
// while the job runs. Nothing is written for it, and the kernel lets it go when the
// process dies, so a folder whose lock is free has no job running in it.
class CWorkDirLock {
public:
    enum class Result {
        Taken,        // this job holds the folder
        Busy,         // another job holds it
        Unsupported,  // the folder's file system takes no locks (no lock held)
        Failed,       // the folder cannot be opened or locked (Error() says why)
    };

    CWorkDirLock() = default;
    ~CWorkDirLock() { Release(); }
    CWorkDirLock(const CWorkDirLock&) = delete;
    CWorkDirLock& operator=(const CWorkDirLock&) = delete;

    Result Take(const std::string& dir);
    bool Held() const { return m_fd >= 0; }
    // errno of the last Take that did not end in Taken.
    int Error() const { return m_error; }
    void Release();

private:
    int m_fd = -1;
    int m_error = 0;
};
