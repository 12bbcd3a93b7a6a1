// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/list_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "playlist/playlist_texts.h"
#include "read_fully.h"
#include "texts/ui_text.h"
#include "write_fully.h"

namespace fs = std::filesystem;

namespace {

// Names and sources may hold up to this many bytes; the working-folder check counts one more byte
// for its closing '/'.
constexpr std::size_t kMaxPathBytes = 511;
constexpr const char* kVideoPrefix = "TavroVideo";
constexpr const char* kPicturePrefix = "TavroPicture";

// The backslash itself is escaped, so Unescape reverses exactly what is written here. Tab and
// newline separate fields and lines, so a name holding a tab is written as a backslash followed by
// 't'.
std::string Escape(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (char c : field) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// False on a backslash not followed by one of the four letters.
bool Unescape(std::string_view field, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        // A lone backslash at the end of a field fails.
        if (++i == field.size()) return false;
        switch (field[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return false;
        }
    }
    return true;
}

// The folder a list file's relative paths are taken against.
std::string FolderOf(const std::string& listPath) {
    // When absolute() fails the path is used as given, so a relative list path gives a relative
    // folder. lexically_normal drops "." and ".." without touching the disk; for "/data/./a.list"
    // the folder is "/data".
    std::error_code error;
    fs::path full = fs::absolute(listPath, error);
    if (error) full = listPath;
    return full.lexically_normal().parent_path().string();
}

// path relative to folder when it lies below it, else as it is.
std::string Relative(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.empty() || path[0] != '/') return path;
    // Matching on the folder plus '/' keeps "/database/x" from counting as below "/data". For
    // folder "/data", "/data/clips/a.mp4" becomes "clips/a.mp4"; a path equal to the prefix itself
    // stays whole.
    const std::string prefix = folder == "/" ? folder : folder + "/";
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
        return path.substr(prefix.size());
    return path;
}

std::string Absolute(const std::string& path, const std::string& folder) {
    // path must not be empty. Callers pass only fields that were checked to be non-empty. For
    // folder "/data", "../x.mp4" becomes "/x.mp4".
    if (path[0] == '/') return path;
    return (fs::path(folder) / path).lexically_normal().string();
}

// "TavroVideo12.mp4": the prefix, a number, a dot and an extension without '/'.
bool NameFits(const std::string& name, const char* prefix) {
    const std::string_view view(name);
    const std::string_view head(prefix);
    if (view.substr(0, head.size()) != head) return false;
    const char* first = name.data() + head.size();
    const char* last = name.data() + name.size();
    unsigned long number = 0;
    // from_chars takes unsigned decimal digits only. A missing number, a number that overflows, a
    // missing dot or an empty extension fails: the prefix with ".mp4", or with "12.", is rejected.
    // The extension may hold further dots.
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end == first || end == last || *end != '.' || end + 1 == last) return false;
    for (const char* c = end + 1; c != last; ++c)
        if (*c == '/' || static_cast<unsigned char>(*c) < 0x20) return false;
    return name.size() <= kMaxPathBytes;
}

// At least one field always comes back. Adjacent tabs give an empty field, so "a", tab, tab, "b"
// gives three fields. The views point into line.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

// Replaces the first mark at or after from with value; returns where the rest starts,
// so a value holding "%s" or "%d" is never filled in itself.
std::size_t FillFrom(std::string& text, std::size_t from, const char* mark, const std::string& value) {
    const std::size_t at = text.find(mark, from);
    if (at == std::string::npos) return from;
    // Both marks are two characters long.
    text.replace(at, 2, value);
    return at + value.size();
}

// The format's marks are filled in order: path, line number, reason. The errno is 0.
Failure LineFault(const std::string& listPath, int line, const char* what) {
    std::string message = UiText(kListLineFaultFormat);
    std::size_t at = FillFrom(message, 0, "%s", listPath);
    at = FillFrom(message, at, "%d", std::to_string(line));
    FillFrom(message, at, "%s", UiText(what));
    return Failure{"list", listPath, message, 0};
}

std::string WithPath(const char* format, const std::string& path) {
    std::string text = UiText(format);
    // Only the first "%s" is filled.
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
    return text;
}

}  // namespace

// Paths are written relative to the list's own folder, so a folder moved together with its list
// still resolves. The working folder comes first and only when it is set, then the videos and then
// the pictures, each in list order. Every field is escaped so ParseListFile reads it back
// unchanged.
std::string FormatListFile(const ListFile& list, const std::string& listPath) {
    const std::string folder = FolderOf(listPath);
    std::string text = kListFileFirstLine;
    text += "\n# Reelcrate media list: the rows in play order (see man reelcrate)\n";
    if (!list.workDir.empty()) text += "workdir\t" + Escape(Relative(list.workDir, folder)) + "\n";
    for (const auto& row : list.videos)
        text += "video\t" + Escape(row.name) + "\t" + Escape(Relative(row.source, folder)) + "\n";
    for (const auto& row : list.pictures)
        text += "picture\t" + Escape(row.name) + "\t" + Escape(Relative(row.source, folder)) + "\n";
    return text;
}

Result<ListFile> ParseListFile(const std::string& text, const std::string& listPath) {
    const std::string folder = FolderOf(listPath);
    ListFile list;
    std::set<std::string> videoNames, pictureNames;
    bool haveWorkDir = false;
    int number = 0;
    std::size_t start = 0;
    // A final '\n' does not count an empty extra line, because the loop ends once start reaches
    // the end of the text.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A NUL byte fails its line before any other check.
        if (line.find('\0') != std::string_view::npos) return LineFault(listPath, number, kListNulByte);

        if (number == 1) {
            const std::string_view magic(kListFileMagic);
            if (line.substr(0, magic.size()) != magic || line.size() <= magic.size() + 1 ||
                line[magic.size()] != ' ')
                return LineFault(listPath, number, kListNotAList);
            int version = 0;
            const char* first = line.data() + magic.size() + 1;
            const char* last = line.data() + line.size();
            const auto [at, error] = std::from_chars(first, last, version);
            if (error == std::errc::result_out_of_range) return LineFault(listPath, number, kListTooNew);
            if (error != std::errc() || at != last || version < 1) return LineFault(listPath, number, kListNotAList);
            if (version > kListFileVersion) return LineFault(listPath, number, kListTooNew);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;

        const auto fields = SplitTabs(line);
        // values[0] stays empty: the record kind is compared as written, without unescaping.
        std::vector<std::string> values(fields.size());
        for (std::size_t i = 1; i < fields.size(); ++i)
            if (!Unescape(fields[i], values[i])) return LineFault(listPath, number, kListBadEscape);
        // Every field after the kind must be non-empty once unescaped, which Absolute relies on.
        for (std::size_t i = 1; i < fields.size(); ++i) {
            if (values[i].empty()) return LineFault(listPath, number, kListEmptyPath);
        }

        if (fields[0] == "workdir") {
            if (fields.size() != 2) return LineFault(listPath, number, kListFieldCount);
            if (haveWorkDir) return LineFault(listPath, number, kListTwoWorkDirs);
            std::string dir = Absolute(values[1], folder);
            while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
            if (dir.size() + 1 > kMaxPathBytes) return LineFault(listPath, number, kListPathTooLong);
            list.workDir = dir;
            haveWorkDir = true;
        } else if (fields[0] == "video" || fields[0] == "picture") {
            if (fields.size() != 3) return LineFault(listPath, number, kListFieldCount);
            const bool video = fields[0] == "video";
            if (!NameFits(values[1], video ? kVideoPrefix : kPicturePrefix))
                return LineFault(listPath, number, kListBadName);
            if (!(video ? videoNames : pictureNames).insert(values[1]).second)
                return LineFault(listPath, number, kListDuplicateName);
            std::string source = Absolute(values[2], folder);
            // The limit applies after the path is made absolute, so a short relative source under
            // a deep folder can still fail.
            if (source.size() > kMaxPathBytes) return LineFault(listPath, number, kListPathTooLong);
            (video ? list.videos : list.pictures).push_back({values[1], std::move(source)});
        } else {
            return LineFault(listPath, number, kListUnknownRecord);
        }
    }
    // An empty file has no first line and is rejected as not a list.
    if (number == 0) return LineFault(listPath, 1, kListNotAList);
    return list;
}

Result<ListFile> ReadListFile(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before fstat could reject the
    // file as not regular.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return FailureFromErrno("list", path, WithPath(kListReadFailFormat, path));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return FailureFromErrno("list", path, WithPath(kListReadFailFormat, path));
    if (S_ISDIR(info.st_mode)) return Failure{"list", path, WithPath(kListReadFailFormat, path), EISDIR};
    if (!S_ISREG(info.st_mode)) return Failure{"list", path, WithPath(kListReadFailFormat, path), EINVAL};
    // The size is checked before anything is allocated.
    if (static_cast<std::uint64_t>(info.st_size) > kListFileMaxBytes) return LineFault(path, 1, kListTooLarge);
    // One byte beyond the stated size is asked for, so a file that grew after fstat is caught by
    // the second size check. A file that shrank is parsed as read.
    std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
    const auto got = ReadFully(fd, text.data(), text.size());
    if (!got) return Failure{"list", path, WithPath(kListReadFailFormat, path), got.error().errorNumber};
    if (*got > kListFileMaxBytes) return LineFault(path, 1, kListTooLarge);
    text.resize(*got);
    return ParseListFile(text, path);
}

// The text goes to a temporary file beside the target with the target's permission bits (0644 for
// a new file), is synced and then renamed over the target, so a reader sees either the old list or
// the new one whole. If the link cannot be resolved, the path itself is replaced. Relative paths
// are written against the folder of path as given, which ReadListFile also uses when the list is
// opened by that path.
Result<void> WriteListFile(const ListFile& list, const std::string& path) {
    // A link is followed: the file it names is replaced, the link stays.
    std::string target = path;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        std::error_code error;
        const fs::path resolved = fs::weakly_canonical(path, error);
        if (!error) target = resolved.string();
    }
    mode_t mode = 0644;
    if (::stat(target.c_str(), &info) == 0) mode = info.st_mode & 07777;

    const std::string text = FormatListFile(list, path);
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return FailureFromErrno("list", path, WithPath(kListWriteFailFormat, path));
    bool written = ::fchmod(fd, mode) == 0 && WriteFully(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    // errno is kept before close can change it.
    const int writeError = errno;
    if (::close(fd) != 0 && written) written = false;
    if (written && ::rename(temp.c_str(), target.c_str()) == 0) {
        // The rename itself reaches the disk with the folder.
        const int dir = ::open(fs::path(target).parent_path().empty() ? "." : fs::path(target).parent_path().c_str(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A folder that cannot be opened is skipped, and the write still succeeds.
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return {};
    }
    // After a successful write the failure is the rename's; otherwise it is the failing write
    // step's. The temporary file is removed either way.
    const int error = written ? errno : writeError;
    ::unlink(temp.c_str());
    return Failure{"list", path, WithPath(kListWriteFailFormat, path), error};
}
