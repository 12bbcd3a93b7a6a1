#pragma once

#include <map>
#include <string>
#include <tuple>

// Upper-case MD5 texts of the media sources, kept for the length of one job: each
// list is described by two documents, and a source is read once instead of twice.
// An entry counts only while the file keeps its identity, size and change times.
class CDigestMemo {
public:
    // The digest of the file at path; throws CFileException when it cannot be read.
    std::string Digest(const std::string& path);
    void Clear() { m_digests.clear(); }

private:
    using Key = std::tuple<unsigned long long, unsigned long long, long long, long long, long long,
                           long long, long long>;
    static bool KeyOf(const std::string& path, Key& key);

    std::map<Key, std::string> m_digests;
};
