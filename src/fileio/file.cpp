// SPDX-License-Identifier: GPL-3.0-or-later
#include "file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "write_fully.h"

namespace {

// The failure of path with the current errno, which is kept for callers that read it.
Failure Failed(const std::string& path) {
    // Saved before the Failure is built, since making its strings may overwrite errno, and put
    // back afterwards.
    const int error = errno;
    Failure failure{{}, path, {}, error};
    errno = error;
    return failure;
}

}  // namespace

// The message joins the path and the system's text, e.g. "a.txt: No such file or directory" for
// ENOENT.
CFileException::CFileException(std::string path, int errorNumber)
    : std::runtime_error(path + ": " + std::strerror(errorNumber)),
      m_path(std::move(path)),
      m_errno(errorNumber) {}

std::string CFileException::ErrorText() const { return std::strerror(m_errno); }

CFile::CFile(const std::string& path, unsigned flags) {
    if (auto opened = Open(path, flags); !opened) throw CFileException(path, opened.error().errorNumber);
}

// Abort rather than Close, so a failed close is ignored and no exception leaves the destructor.
CFile::~CFile() { Abort(); }

// The source is left at -1, so its destructor closes nothing.
CFile::CFile(CFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)) {}

CFile& CFile::operator=(CFile&& other) noexcept {
    if (this != &other) {
        Abort();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

Result<void> CFile::Open(const std::string& path, unsigned flags) {
    // Any held descriptor is closed first, so a failed Open leaves this object closed.
    Abort();
    int oflags = O_CLOEXEC;
    // modeReadWrite wins when both write bits are set; modeRead is 0, so no mode bits mean
    // read-only.
    if (flags & modeReadWrite)
        oflags |= O_RDWR;
    else if (flags & modeWrite)
        oflags |= O_WRONLY;
    else
        oflags |= O_RDONLY;
    if (flags & modeCreate) oflags |= O_CREAT | O_TRUNC;
    int fd;
    do {
        fd = ::open(path.c_str(), oflags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Failed(path);
    // A folder opens for reading on Linux; it is not a file.
    struct stat st {};
    // If fstat itself fails, the descriptor is kept as a file.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return Failed(path);
    }
    // Members are set only after every check has passed.
    m_fd = fd;
    m_path = path;
    return {};
}

void CFile::Attach(int fd, const std::string& path) noexcept {
    Abort();
    m_fd = fd;
    m_path = path;
}

std::size_t CFile::Read(void* buffer, std::size_t count) {
    for (;;) {
        // One read only: a short count is returned as is, and EINTR retries.
        ssize_t n = ::read(m_fd, buffer, count);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw CFileException(m_path, errno);
    }
}

void CFile::Write(const void* buffer, std::size_t count) {
    if (!WriteFully(m_fd, buffer, count)) throw CFileException(m_path, errno);
}

std::uint64_t CFile::GetLength() const {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) throw CFileException(m_path, errno);
    return static_cast<std::uint64_t>(st.st_size);
}

void CFile::Close() {
    if (m_fd < 0) return;
    // Cleared before closing, so a thrown failure still leaves the object closed and never closes
    // twice.
    int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0 && errno != EINTR) throw CFileException(m_path, errno);
}

void CFile::Abort() noexcept {
    // Errors of this close are ignored.
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
}
