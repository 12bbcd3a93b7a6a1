// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Files given to the program to open (`reelcrate FILE...`, a file manager's "open
// with", a later start's hand-over), sorted by what the window does with each.
struct OpenRequest {
    QString bundle;        // a bundle given alone: its check runs
    QStringList lists;     // saved media lists: the first opens as the lists
    QStringList videos;    // added to the video list, in their order
    QStringList pictures;  // added to the picture list, in their order
    QStringList refused;   // none of these (or not a file): named in one notice
};

// Sorts files by the one file-type rule; paths are used as given (absolute ones from
// a hand-over or a desktop; relative ones against the current folder).
OpenRequest SortFilesToOpen(const QStringList& files);

// The bundle's name; given alone, such a file is checked rather than listed.
inline constexpr const char* kBundleFileName = "TavroUpdate.zip";
// The MIME type of a saved media list (the desktop entry and the shared-mime-info
// file name it too).
inline constexpr const char* kListMimeType = "application/x-reelcrate-list";
// A saved media list: its extension (any case, as the desktop's glob), or a first line
// that starts with the list format's word, whatever its version.
bool IsSavedList(const QString& path);
