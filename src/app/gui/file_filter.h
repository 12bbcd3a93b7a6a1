#pragma once

#include <string>
#include <vector>

#include <QString>

// One entry of a panel's filter text: "description|*.a;*.b;" (entries end with "||").
struct FilterEntry {
    std::string description;
    std::vector<std::string> patterns;
};

std::vector<FilterEntry> ParseFilter(const std::string& filter);

// The same entries in QFileDialog's syntax: "description (*.a *.b)", joined by ";;".
// The description is kept whole; the patterns follow in the parentheses Qt reads.
QString ToQtFilter(const std::string& filter);

// Whether a file name (no folder) matches any pattern of the filter, ignoring case as
// the file dialog does.
bool MatchesFilter(const QString& fileName, const std::string& filter);
