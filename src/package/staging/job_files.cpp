#include "staging/job_files.h"

#include <sys/stat.h>
#include <unistd.h>

bool CJobFiles::IdOfPath(const std::string& path, FileId& id) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

bool CJobFiles::IdOfFd(int fd, FileId& id) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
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

bool CJobFiles::AddOpen(int fd) {
    FileId id;
    if (!IdOfFd(fd, id)) return false;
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
    return !IsProtected(id) && !Contains(id);
}

int CJobFiles::Remove(const std::string& path) {
    FileId id;
    if (!IdOfPath(path, id)) {
        // A dangling link or an unreadable entry: not a source, so it may go.
        return ::unlink(path.c_str()) == 0 ? 1 : 0;
    }
    if (IsProtected(id)) return 0;
    if (::unlink(path.c_str()) != 0) return 0;
    std::lock_guard lock(m_mutex);
    m_written.erase(id);
    return 1;
}
