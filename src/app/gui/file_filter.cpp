// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_filter.h"

#include <QRegularExpression>
#include <QStringList>

#include "lists/filter_text.h"

QString ToQtFilter(const std::string& filter) {
    QStringList parts;
    // Each parsed entry becomes one Qt entry; e.g. "Videos" with *.mp4 and *.mov gives "Videos
    // (*.mp4 *.mov)", and entries are joined with ";;".
    for (const auto& entry : ParseFilter(filter)) {
        QStringList patterns;
        for (const auto& pattern : entry.patterns) patterns << QString::fromStdString(pattern);
        parts << QString::fromStdString(entry.description) + " (" + patterns.join(' ') + ')';
    }
    return parts.join(";;");
}

bool MatchesFilter(const QString& fileName, const std::string& filter) {
    for (const auto& entry : ParseFilter(filter)) {
        for (const auto& pattern : entry.patterns) {
            // Each wildcard pattern becomes a regular expression that must match the whole name,
            // ignoring case; it is built anew on each call.
            const QRegularExpression re(
                QRegularExpression::wildcardToRegularExpression(QString::fromStdString(pattern)),
                QRegularExpression::CaseInsensitiveOption);
            // The first pattern that matches decides; a filter with no entries matches nothing.
            if (re.match(fileName).hasMatch()) return true;
        }
    }
    return false;
}
