// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include <QString>

// The same entries in QFileDialog's syntax: "description (*.a *.b)", joined by ";;".
// The description is kept whole; the patterns follow in the parentheses Qt reads.
QString ToQtFilter(const std::string& filter);

// Whether a file name (no folder) matches any pattern of the filter, ignoring case as
// the file dialog does.
bool MatchesFilter(const QString& fileName, const std::string& filter);
