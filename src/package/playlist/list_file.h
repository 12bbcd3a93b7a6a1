// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "result.h"

// A saved media list: both lists in play order, each row's generated name and source,
// and the working folder. A small UTF-8 text file, one record a line:
//
//   reelcrate-list 1
//   # comment
//   workdir<TAB>FOLDER
//   video<TAB>NAME<TAB>SOURCE
//   picture<TAB>NAME<TAB>SOURCE
//
// The first line names the format and its version. Paths that lie below the list
// file's folder are written relative to it; a relative path is read against that
// folder. In every field a backslash escapes a backslash, tab, line feed or carriage
// return (\\ \t \n \r); other bytes are written as they are.

inline constexpr const char* kListFileExtension = ".rclist";
inline constexpr const char* kListFileMagic = "reelcrate-list";
inline constexpr int kListFileVersion = 1;
// The whole first line of a file this version writes.
inline constexpr const char* kListFileFirstLine = "reelcrate-list 1";
// Files larger than this are not read (a list of many thousand rows is far smaller).
inline constexpr std::size_t kListFileMaxBytes = 64u << 20;

struct ListRow {
    std::string name;    // generated name, e.g. TavroVideo3.mp4
    std::string source;  // full path of the source file

    bool operator==(const ListRow&) const = default;
};

struct ListFile {
    std::string workDir;  // without a trailing '/' (except "/"); empty: none saved
    std::vector<ListRow> videos;
    std::vector<ListRow> pictures;
};

// The text of list as saved at listPath (which sets what "below its folder" means).
std::string FormatListFile(const ListFile& list, const std::string& listPath);
// Reads text saved at listPath. A fault names its line; nothing is half-read.
Result<ListFile> ParseListFile(const std::string& text, const std::string& listPath);

// Reads the file at path.
Result<ListFile> ReadListFile(const std::string& path);
// Writes list to path through a temporary file in the same folder that is synced and
// renamed over it: the old file stays whole until the new one is complete.
Result<void> WriteListFile(const ListFile& list, const std::string& path);
