/*
 * Keeps two sets of file identities, device and inode, for one job under a single mutex: the files
 * the job wrote and the protected media sources. The path overloads stat the path and then defer
 * to the identity overloads. OpenForWriting instead checks the descriptor it opened, so what it
 * records and refuses is the file actually reached.
 */
#include "staging/job_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool CJobFiles::IdOfPath(const std::string& path, FileId& id) {
    struct stat st {};
    // stat follows symbolic links, so a link and its target give the same id; a missing or
    // unreadable path gives false and leaves id untouched.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

void CJobFiles::Clear() {
    std::lock_guard lock(m_mutex);
    m_written.clear();
    m_sources.clear();
}

bool CJobFiles::IsProtected(const FileId& id) const {
    std::lock_guard lock(m_mutex);
    return m_sources.count(id) != 0;
}

bool CJobFiles::IsProtected(const std::string& path) const {
    FileId id;
    return IdOfPath(path, id) && IsProtected(id);
}

bool CJobFiles::Add(const std::string& path) {
    FileId id;
    if (!IdOfPath(path, id)) return false;
    std::lock_guard lock(m_mutex);
    m_written.insert(id);
    return true;
}

bool CJobFiles::Contains(const FileId& id) const {
    std::lock_guard lock(m_mutex);
    return m_written.count(id) != 0;
}

bool CJobFiles::Contains(const std::string& path) const {
    FileId id;
    return IdOfPath(path, id) && Contains(id);
}

bool CJobFiles::MayWrite(const std::string& path) const {
    FileId id;
    if (!IdOfPath(path, id)) return true;  // nothing there yet
    // Takes the lock once per set and separately from any later open; OpenForWriting checks both
    // sets again under one lock.
    return !IsProtected(id) && !Contains(id);
}

int CJobFiles::Remove(const std::string& path) {
    FileId id;
    if (!IdOfPath(path, id)) {
        // A dangling link or an unreadable entry: not a source, so it may go.
        return ::unlink(path.c_str()) == 0 ? 1 : 0;
    }
    if (IsProtected(id)) return 0;
    // The written record is dropped only after a successful unlink, so a failed delete still
    // counts as the job's file.
    if (::unlink(path.c_str()) != 0) return 0;
    std::lock_guard lock(m_mutex);
    m_written.erase(id);
    return 1;
}

int CJobFiles::OpenForWriting(const std::string& path, bool mayReplaceOwn) {
    // Non-blocking, so a FIFO without a reader fails instead of hanging; no O_TRUNC
    // until the file is known not to be a source.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    int refusal = 0;
    if (::fstat(fd, &st) != 0) {
        refusal = errno;
    } else if (!S_ISREG(st.st_mode)) {
        refusal = EINVAL;
    } else {
        FileId id{st.st_dev, st.st_ino};
        std::lock_guard lock(m_mutex);
        // With mayReplaceOwn an own file passes and is inserted again, which the set ignores as a
        // duplicate.
        if (m_sources.count(id) != 0 || (!mayReplaceOwn && m_written.count(id) != 0))
            refusal = EEXIST;
        else
            m_written.insert(id);
    }
    // Truncation waits for the identity check, so a source reached under another name keeps its
    // content.
    if (refusal == 0 && ::ftruncate(fd, 0) != 0) refusal = errno;
    if (refusal != 0) {
        ::close(fd);
        // close may change errno, so the saved reason is restored after it.
        errno = refusal;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
