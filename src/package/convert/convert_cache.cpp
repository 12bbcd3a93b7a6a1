// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert_cache.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "convert/convert_texts.h"
#include "convert/output_file.h"
#include "md5.h"

namespace {

struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Only lowercase hex is accepted, so a name with uppercase digits is never taken for a cache file.
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// ".reelcrate-part-<pid>-XXXXXX": the process that writes it, or 0 when not such a name.
pid_t PartOwner(const std::string& name) {
    const std::string prefix = kPartPrefix;
    // rfind at position 0 is a prefix test.
    if (name.rfind(prefix, 0) != 0) return 0;
    const char* digits = name.c_str() + prefix.size();
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    // Digits must follow the prefix directly, then a '-', and the pid must be positive, so 0 can
    // mean "not a part file": "<prefix>123-Ab12Cd" gives 123, "<prefix>x-Ab12Cd" gives 0.
    if (end == digits || *end != '-' || pid <= 0) return 0;
    return static_cast<pid_t>(pid);
}

}  // namespace

std::string UserConvertCacheDir() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // Only an absolute path counts, as the XDG rules say.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/reelcrate/converted";
    const char* home = std::getenv("HOME");
    // Without an absolute XDG_CACHE_HOME or HOME the result is empty, and callers must treat that
    // as no cache folder.
    if (home && home[0] == '/') return std::string(home) + "/.cache/reelcrate/converted";
    return {};
}

Result<std::string> CacheName(const std::string& source, const std::string& settings, const std::string& extension) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) return FailureFromErrno(kConvertStep, source, UiText(kSourceUnreadable));
    // NUL separates the fields: no path or settings text holds one.
    std::string identity = source;
    // Device and inode make a file replaced at the same path get another name; the nanoseconds of
    // the modification time catch quick rewrites.
    identity += '\0' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino);
    identity += '\0' + std::to_string(st.st_size);
    identity += '\0' + std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
    identity += '\0' + settings;
    // The 32 hex digits, a dot and a three-letter extension give the 36-character names
    // IsCacheFileName accepts.
    return MD5Buffer(identity.data(), identity.size()) + "." + extension;
}

// Null times set both access and modification time to now; TrimCache orders by modification time,
// so the file moves to the end of eviction. Errors are ignored.
void TouchCacheFile(const std::string& path) { ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0); }

bool IsCacheFileName(const std::string& name) {
    // 32 hex digits, the dot at index 32, then a three-letter extension: 36 characters.
    if (name.size() != 36 || name[32] != '.') return false;
    if (!std::all_of(name.begin(), name.begin() + 32, IsHex)) return false;
    const std::string extension = name.substr(33);
    return extension == "mp4" || extension == "jpg" || extension == "png";
}

void TrimCache(const std::string& dir, std::uint64_t limit, const std::string& keep) {
    std::unique_ptr<DIR, DirClose> listing(::opendir(dir.c_str()));
    if (!listing) return;
    struct Entry {
        std::string path;
        std::uint64_t size;
        timespec used;
    };
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    while (const dirent* item = ::readdir(listing.get())) {
        const std::string name = item->d_name;
        const std::string path = dir + "/" + name;
        struct stat st {};
        // lstat rather than stat: symbolic links are not regular files here, so they are neither
        // followed nor removed.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (const pid_t owner = PartOwner(name)) {
            // Left by a conversion that was killed.
            if (::kill(owner, 0) != 0 && errno == ESRCH) ::unlink(path.c_str());
            continue;
        }
        if (!IsCacheFileName(name)) continue;
        total += static_cast<std::uint64_t>(st.st_size);
        // total includes keep's size, so it counts toward the limit even though it is never
        // removed.
        if (path != keep) entries.push_back({path, static_cast<std::uint64_t>(st.st_size), st.st_mtim});
    }
    // Oldest modification time first, so the least recently used go first.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec < b.used.tv_sec : a.used.tv_nsec < b.used.tv_nsec;
    });
    for (const Entry& entry : entries) {
        if (total <= limit) break;
        // A file that fails to unlink leaves total as it was, and the loop goes on to the next; if
        // keep alone exceeds the limit, every other cache file goes.
        if (::unlink(entry.path.c_str()) == 0) total -= entry.size;
    }
}

Result<int> ClearCache(const std::string& dir) {
    std::unique_ptr<DIR, DirClose> listing(::opendir(dir.c_str()));
    if (!listing) {
        // A folder that does not exist counts as empty: 0 removed.
        if (errno == ENOENT) return 0;
        return FailureFromErrno(kStepClearCache, dir, UiText(kCacheOpenFailed));
    }
    int removed = 0;
    while (const dirent* item = ::readdir(listing.get())) {
        const std::string name = item->d_name;
        // Part files, "." and ".." fail this test and stay.
        if (!IsCacheFileName(name)) continue;
        const std::string path = dir + "/" + name;
        if (::unlink(path.c_str()) == 0) {
            ++removed;
        } else if (errno != ENOENT) {
            return FailureFromErrno(kStepClearCache, path, UiText(kCacheRemoveFailed));
        }
    }
    return removed;
}
