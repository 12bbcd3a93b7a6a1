/*
 * Computes upper-case MD5 texts of files and memoizes them. The key is device, inode, size and
 * modification and change times, so an unchanged file is read once. A path that cannot be stat'ed
 * as a regular file is hashed on every call and never stored.
 */
#include "policy/digest_memo.h"

#include <sys/stat.h>

#include "md5.h"

bool CDigestMemo::KeyOf(const std::string& path, Key& key) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    key = Key(st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
              st.st_ctim.tv_nsec);
    return true;
}

std::string CDigestMemo::Digest(const std::string& path) {
    Key before;
    bool known = KeyOf(path, before);
    if (known) {
        auto it = m_digests.find(before);
        if (it != m_digests.end()) return it->second;
    }
    std::string digest = MD5ToUpper(MD5File(path));
    // Kept only when the file did not change while it was read.
    Key after;
    if (known && KeyOf(path, after) && after == before) m_digests.emplace(before, digest);
    return digest;
}
