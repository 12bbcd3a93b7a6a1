// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>

// A usage error of a command: what was wrong, then the command's usage, on standard
// error; returns the exit status of usage errors (2).
inline int UsageError(const std::string& what, const std::string& usage) {
    std::fprintf(stderr, "reelcrate: %s\n%s", what.c_str(), usage.c_str());
    return 2;
}
