// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "result.h"

// One job per working folder: an advisory lock (flock) on the folder itself, held
// while the job runs. Nothing is written for it, and the kernel lets it go when the
// process dies, so a folder whose lock is free has no job running in it.
class CWorkDirLock {
public:
    enum class State {
        Taken,    // this job holds the folder
        Busy,     // another job holds it
        NoLocks,  // the folder's file system takes no locks (no lock held)
    };
    struct Outcome {
        State state = State::Taken;
        int errorNumber = 0;  // NoLocks: what the file system answered
    };

    CWorkDirLock() = default;
    ~CWorkDirLock() { Release(); }
    CWorkDirLock(const CWorkDirLock&) = delete;
    CWorkDirLock& operator=(const CWorkDirLock&) = delete;

    // Fails (dir and errno; no text) when the folder cannot be opened or locked.
    Result<Outcome> Take(const std::string& dir);
    bool Held() const { return m_fd >= 0; }
    void Release();

private:
    int m_fd = -1;
};
