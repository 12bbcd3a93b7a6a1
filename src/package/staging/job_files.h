#pragma once

#include <mutex>
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>

// The files one build job deals with, known by identity (device and inode) so that
// every spelling of a path counts: the files the job has written itself (Linux has no
// hidden mark, so this record stands in for it) and the media sources, which no step
// may truncate or delete. Cleared when a job starts staging.
class CJobFiles {
public:
    using FileId = std::pair<dev_t, ino_t>;

    // Forgets both records.
    void Clear();

    // Replaces the protected set with these sources (paths that do not exist are skipped).
    template <typename Paths>
    void ProtectSources(const Paths& paths) {
        std::set<FileId> ids;
        for (const auto& path : paths) {
            FileId id;
            if (IdOfPath(path, id)) ids.insert(id);
        }
        std::lock_guard lock(m_mutex);
        m_sources = std::move(ids);
    }
    // Whether path names (in any spelling) a media source of the job.
    bool IsProtected(const std::string& path) const;

    // Records a file the job has just written. False when path does not exist.
    bool Add(const std::string& path);
    // Whether path names a file this job wrote.
    bool Contains(const std::string& path) const;
    bool Contains(const FileId& id) const;
    bool IsProtected(const FileId& id) const;

    // Whether the job may create or replace path: it is neither a media source nor a
    // file the job already wrote (a second writer of one name would destroy the first's
    // copy). A leftover of an earlier job is not recorded and may be replaced.
    bool MayWrite(const std::string& path) const;

    // Opens path for writing, creating it or truncating it, and records it: a file
    // descriptor the caller closes, or -1 (errno set) when path is a media source, not a
    // regular file, cannot be opened, or (unless mayReplaceOwn) was written by this job
    // already. Checks the file it opened, so no other spelling or link slips through.
    int OpenForWriting(const std::string& path, bool mayReplaceOwn);

    // Deletes path unless it is a media source; forgets it. 1 when a file was deleted,
    // 0 when it was missing, protected or could not be removed.
    int Remove(const std::string& path);

    static bool IdOfPath(const std::string& path, FileId& id);

private:
    mutable std::mutex m_mutex;
    std::set<FileId> m_written;
    std::set<FileId> m_sources;
};
