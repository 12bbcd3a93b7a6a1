#include "job/work_dir_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CWorkDirLock::Result CWorkDirLock::Take(const std::string& dir) {
    Release();
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Result::Absent;
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Result::Busy : Result::Absent;
    }
    m_fd = fd;
    return Result::Taken;
}

void CWorkDirLock::Release() {
    if (m_fd < 0) return;
    ::close(m_fd);  // closing the only descriptor lets the lock go
    m_fd = -1;
}
