// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// One entry of a panel's file-dialog filter text: "description|*.a;*.b;" (the text
// ends with "||").
struct FilterEntry {
    std::string description;
    std::vector<std::string> patterns;
};

std::vector<FilterEntry> ParseFilter(const std::string& filter);

// Whether the filter names extension (no dot) as a "*.ext" pattern, any letter case.
bool FilterNamesExtension(const std::string& filter, const std::string& extension);
