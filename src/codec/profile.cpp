// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "unique_fd.h"
#include "write_fully.h"

namespace {

enum class Load { kLoaded, kMissing, kFailed };

// Reads the whole file. A file that does not exist is kMissing; one that exists but
// cannot be read is kFailed, so a writer never mistakes it for an empty file.
Load LoadWhole(const char* path, std::string& content) {
    content.clear();
    int fd;
    do fd = ::open(path, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == ENOENT ? Load::kMissing : Load::kFailed;
    Load result = Load::kLoaded;
    char chunk[16384];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            content.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            content.clear();
            result = Load::kFailed;
            break;
        }
    }
    ::close(fd);
    return result;
}

inline bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }
inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The name in the file (n bytes) is a leading part of the wanted name.
inline bool LeadsWith(const char* wanted, const char* name, long n) {
    return static_cast<std::size_t>(n) <= std::strlen(wanted) && std::memcmp(wanted, name, static_cast<std::size_t>(n)) == 0;
}

// Replaces the file at path by content: a temporary file beside it is written whole,
// then renamed over it, so a failure at any point leaves the old file as it was.
int ReplaceFile(const char* path, const std::string& content) {
    // Write through a symbolic link to the file it names, as an in-place rewrite would.
    std::string target = path;
    struct stat st {};
    if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path, nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return 0;

    static std::atomic<unsigned> counter{0};
    CUniqueFd tmp;
    std::string tmpPath;
    for (int attempt = 0; attempt < 100 && !tmp.Valid(); ++attempt) {
        tmpPath = target + ".~" + std::to_string(::getpid()) + "." + std::to_string(counter++);
        tmp.Reset(::open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!tmp.Valid() && errno != EEXIST) return 0;
    }
    if (!tmp.Valid()) return 0;
    // A replaced file keeps its permissions; a new one gets the usual 0666 less umask.
    if (exists) ::fchmod(tmp.Get(), st.st_mode & 07777);

    bool written = WriteFully(tmp.Get(), content.data(), content.size()).ok();
    if (::close(tmp.Release()) != 0) written = false;
    if (!written) {
        std::fputs("Fwrite error\n", stderr);
        ::unlink(tmpPath.c_str());
        return 0;
    }
    if (::rename(tmpPath.c_str(), target.c_str()) != 0) {
        ::unlink(tmpPath.c_str());
        return 0;
    }
    return 1;
}

// Names that the file's syntax can hold: a section name without ']' or a line end; a
// key that is not empty, holds no '=' or line end and does not start a comment or a
// section header. Others would be written where no later search finds them.
bool NamesFit(const char* section, const char* key) {
    if (std::strpbrk(section, "]\n\r") || !*key || std::strpbrk(key, "=\n\r")) return false;
    // A body starts after the blanks that follow its header: a key starting with one
    // would lose it there.
    return key[0] != ';' && key[0] != '[' && !IsSpace(key[0]);
}

}  // namespace

namespace {

bool ReadsBack(const char* section, const char* key, const std::string& content, std::size_t valueAt,
               std::string_view value) {
    long at[6];
    if (!ProfileFindKey(section, key, content.data(), static_cast<long>(content.size()), at)) return false;
    if (at[4] != static_cast<long>(valueAt) || content.compare(valueAt, value.size(), value) != 0) return false;
    const bool oneLine = value.find_first_of("\n\r") == std::string_view::npos;
    return !oneLine || at[5] == static_cast<long>(valueAt + value.size());
}

}  // namespace

int ProfileFindKey(const char* section, const char* key, const char* content, long length, long offsets[6]) {
    for (int i = 0; i < 6; ++i) offsets[i] = -1;
    if (!section || !key || !content || length <= 0) return 0;
    const char* c = content;
    const long n = length;
    long p = 0;
    while (p < n) {
        if (c[p] != '[' || (p > 0 && !IsLineEnd(c[p - 1]))) {
            ++p;
            continue;
        }
        long close = p + 1;
        while (close < n && c[close] != ']') ++close;
        if (!LeadsWith(section, c + p + 1, close - p - 1)) {
            p = close;
            continue;
        }
        long body = close < n ? close + 1 : n;
        while (body < n && IsSpace(c[body])) ++body;
        offsets[0] = p + 1;
        offsets[1] = body;
        offsets[2] = offsets[3] = offsets[4] = offsets[5] = -1;

        long line = body;
        while (line < n && !(line > 0 && IsLineEnd(c[line - 1]) && c[line] == '[')) {
            long end = line;
            while (end < n && !IsLineEnd(c[end])) ++end;
            if (c[line] != ';') {
                const void* eq = std::memchr(c + line, '=', static_cast<std::size_t>(end - line));
                long at = eq ? static_cast<const char*>(eq) - c : -1;
                if (at > line && LeadsWith(key, c + line, at - line)) {
                    offsets[2] = line;
                    offsets[3] = at - 1;
                    offsets[4] = at + 1;
                    offsets[5] = end;
                    return 1;
                }
            }
            line = end + 1;
        }
        p = line;
    }
    return 0;
}

int ProfileWriteValue(const char* section, const char* key, const void* value, int length, const char* path) {
    if (!section || !key || !path || length < 0 || (!value && length)) return 0;
    if (!NamesFit(section, key)) return 0;
    std::string old;
    if (LoadWhole(path, old) == Load::kFailed) return 0;
    if (old.size() > static_cast<std::size_t>(LONG_MAX)) return 0;

    const std::string_view bytes(static_cast<const char*>(value), static_cast<std::size_t>(length));
    long at[6];
    const int found = ProfileFindKey(section, key, old.data(), static_cast<long>(old.size()), at);
    std::string next;
    next.reserve(old.size() + std::strlen(section) + std::strlen(key) + bytes.size() + 4);
    std::size_t valueAt;
    if (found) {
        // Replace the value in place; the old line end stays.
        next.append(old, 0, static_cast<std::size_t>(at[4]));
        valueAt = next.size();
        next.append(bytes);
        next.append(old, static_cast<std::size_t>(at[5]));
    } else if (at[1] >= 0) {
        // The new key becomes the first line of the section's body.
        next.append(old, 0, static_cast<std::size_t>(at[1]));
        next.append(key).append("=");
        valueAt = next.size();
        next.append(bytes).append("\n");
        next.append(old, static_cast<std::size_t>(at[1]));
    } else {
        next = old;
        // A header after an unfinished last line would not start a line of its own.
        if (!next.empty() && !IsLineEnd(next.back())) next.append("\n");
        next.append("[").append(section).append("]\n");
        next.append(key).append("=");
        valueAt = next.size();
        next.append(bytes).append("\n");
    }
    // Written is what a reader finds again: the key at this place with these bytes,
    // and nothing more when the value holds no line end. What the file around it
    // does not let a reader find (a header left open, say) is refused.
    if (!ReadsBack(section, key, next, valueAt, bytes)) return 0;
    return ReplaceFile(path, next);
}

int ProfileWriteInt(const char* section, const char* key, int value, const char* path) {
    char text[16];
    int n = std::snprintf(text, sizeof text, "%d", value);
    return ProfileWriteValue(section, key, text, n, path);
}

int ProfileReadString(const char* section, const char* key, char* output, int capacity, const char* def,
                      const char* path) {
    if (!output || capacity <= 0) return 0;
    std::memset(output, 0, static_cast<std::size_t>(capacity));
    const std::size_t room = static_cast<std::size_t>(capacity) - 1;
    std::string content;
    long at[6];
    if (section && key && path && LoadWhole(path, content) == Load::kLoaded && content.size() <= LONG_MAX &&
        ProfileFindKey(section, key, content.data(), static_cast<long>(content.size()), at)) {
        std::size_t n = std::min(room, static_cast<std::size_t>(at[5] - at[4]));
        std::memcpy(output, content.data() + at[4], n);
        return 1;
    }
    if (def && *def) std::memcpy(output, def, std::min(room, std::strlen(def)));
    return 0;
}

int ProfileReadInt(const char* section, const char* key, int def, const char* path) {
    char text[32];
    if (!ProfileReadString(section, key, text, sizeof text, nullptr, path)) return def;
    // atoi's reading, with out-of-range values held at the int limits.
    long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}
