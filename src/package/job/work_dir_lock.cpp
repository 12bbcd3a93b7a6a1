// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/work_dir_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CWorkDirLock::Result CWorkDirLock::Take(const std::string& dir) {
    Release();
    m_error = 0;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_error = errno;
        return Result::Failed;
    }
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        m_error = errno;
        ::close(fd);
        if (m_error == EWOULDBLOCK) return Result::Busy;
        // Only a file system without locks lets the job go on (with a warning).
        if (m_error == ENOLCK || m_error == EOPNOTSUPP) return Result::Unsupported;
        return Result::Failed;
    }
    m_fd = fd;
    return Result::Taken;
}

void CWorkDirLock::Release() {
    if (m_fd < 0) return;
    ::close(m_fd);  // closing the only descriptor lets the lock go
    m_fd = -1;
}
