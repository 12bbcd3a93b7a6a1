// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/work_dir_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

Result<CWorkDirLock::Outcome> CWorkDirLock::Take(const std::string& dir) {
    Release();
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return FailureFromErrno({}, dir, {});
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return Outcome{State::Busy, error};
        // Only a file system without locks lets the job go on (with a warning).
        if (error == ENOLCK || error == EOPNOTSUPP) return Outcome{State::NoLocks, error};
        return Failure{{}, dir, {}, error};
    }
    m_fd = fd;
    return Outcome{State::Taken, 0};
}

void CWorkDirLock::Release() {
    if (m_fd < 0) return;
    ::close(m_fd);  // closing the only descriptor lets the lock go
    m_fd = -1;
}
