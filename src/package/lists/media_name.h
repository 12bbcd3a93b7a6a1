// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <set>
#include <string>

// The extension of the file-name part of path, as the lists take it: split at '.',
// empty pieces dropped, the last piece when there are at least two, else empty.
// Letter case is kept. A dot in a folder name never counts, so a generated name can
// never point into another folder.
std::string ExtensionOf(const std::string& path);

// A generated name as it is compared with others: ASCII letters in lower case, since
// a name that differs from another only in case is the same file on many devices.
std::string NameKey(const std::string& name);

// The name of a row added to a list of count rows: prefix, count and extension
// ("TavroVideo2.mp4"), unless a row already carries that name (taken holds the NameKey
// of every row's name); only then the next number above count whose name is free.
std::string GeneratedName(const std::string& prefix, std::size_t count, const std::string& extension,
                          const std::set<std::string>& taken);
