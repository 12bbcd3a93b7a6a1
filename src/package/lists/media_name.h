#pragma once

#include <string>

// The extension of the file-name part of path, as the lists take it: split at '.',
// empty pieces dropped, the last piece when there are at least two, else empty.
// Letter case is kept. A dot in a folder name never counts, so a generated name can
// never point into another folder.
std::string ExtensionOf(const std::string& path);
