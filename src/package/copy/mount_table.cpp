// SPDX-License-Identifier: GPL-3.0-or-later
#include "mount_table.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "copy/copy_texts.h"
#include "copy/copy_format.h"

namespace {

// mountinfo writes space, tab, newline and backslash as \ooo.
std::string Unescape(const std::string& field) {
    // Decodes each backslash followed by three octal digits into one byte, so "a\040b" becomes "a
    // b"; a backslash without three octal digits after it is copied as it stands.
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // i + 3 < size makes sure all three digits lie inside the field before substr reads them.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// Compares whole comma-separated items, so "ro" matches in "ro,nosuid" but not as part of a longer
// item such as "errors=remount-ro".
bool HasOption(const std::string& options, const std::string& option) {
    std::stringstream in(options);
    std::string item;
    while (std::getline(in, item, ','))
        if (item == option) return true;
    return false;
}

// Whether folder is path or lies above it.
bool Contains(const std::string& folder, const std::string& path) {
    // The root mount point holds every path; any other must be a prefix that ends at a '/' or at
    // the path's end, so "/media/usb" holds "/media/usb/a" but not "/media/usb2".
    if (folder == "/") return true;
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(const std::string& text) {
    std::vector<MountEntry> entries;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::stringstream in(line);
        std::vector<std::string> fields;
        for (std::string field; in >> field;) fields.push_back(field);
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        // A line needs its six fixed fields and, after the "-" separator, both the file system
        // type and the source; the separator is searched for from the seventh field on, past the
        // optional fields.
        if (fields.size() < 6 || dash + 2 >= fields.size()) continue;
        MountEntry entry;
        // A device field not of the form major:minor drops the whole line.
        if (std::sscanf(fields[2].c_str(), "%u:%u", &entry.major, &entry.minor) != 2) continue;
        entry.mountPoint = Unescape(fields[4]);
        // Field 5 holds the mount's own options; the super options after the separator are not
        // looked at.
        entry.readOnly = HasOption(fields[5], "ro");
        entry.fileSystem = Unescape(fields[dash + 1]);
        entry.source = Unescape(fields[dash + 2]);
        entries.push_back(std::move(entry));
    }
    return entries;
}

Result<std::vector<MountEntry>> ReadMountTable() {
    std::ifstream in("/proc/self/mountinfo");
    if (!in) return FailureFromErrno(kStepCheckTarget, "/proc/self/mountinfo", AtPath(UiText(kMountTableUnreadable), "/proc/self/mountinfo"));
    std::stringstream text;
    // The whole file is read into memory first and then parsed line by line.
    text << in.rdbuf();
    return ParseMountInfo(text.str());
}

Result<MountEntry> MountOf(const std::string& path) {
    struct stat st {};
    char real[PATH_MAX];
    // stat gives the device number to match, and realpath resolves links and "..", so mount points
    // are compared with the real path.
    if (::stat(path.c_str(), &st) != 0 || !::realpath(path.c_str(), real))
        return FailureFromErrno(kStepCheckTarget, path, AtPath(UiText(kTargetUnusable), path));
    auto table = ReadMountTable();
    if (!table) return std::move(table).error();
    const MountEntry* best = nullptr;
    for (const auto& entry : *table) {
        // Only entries of the path's own device count, which leaves out other file systems whose
        // mount points merely lie above the path.
        if (entry.major != ::major(st.st_dev) || entry.minor != ::minor(st.st_dev)) continue;
        if (!Contains(entry.mountPoint, real)) continue;
        // With >= a later table entry of equal length replaces an earlier one, so when mounts are
        // stacked on one point the last one listed wins.
        if (!best || entry.mountPoint.size() >= best->mountPoint.size()) best = &entry;
    }
    // Error number 0: the path exists, but no table entry of its device contains it.
    if (!best) return Failure{kStepCheckTarget, path, AtPath(UiText(kMountNotFound), path), 0};
    return *best;
}

bool IsFatFileSystem(const std::string& fileSystem) {
    return fileSystem == "vfat" || fileSystem == "msdos" || fileSystem == "umsdos" || fileSystem == "fat" ||
           fileSystem == "fuse.fusefat" || fileSystem == "fusefat";
}
