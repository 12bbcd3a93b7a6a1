// SPDX-License-Identifier: GPL-3.0-or-later
#include "open_files.h"

#include <QFile>
#include <QFileInfo>

#include "lists/media_type.h"
#include "playlist/list_file.h"

bool IsSavedList(const QString& path) {
    // The extension alone decides first, without opening the file; a file without it that cannot
    // be opened is not a list.
    if (path.endsWith(QString::fromUtf8(kListFileExtension), Qt::CaseInsensitive)) return true;
    // Any version's first line, so that a newer list is opened and refused as such.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The format word and a space: the version after them is not read, so any version matches.
    const QByteArray magic = QByteArray(kListFileMagic) + ' ';
    return file.read(magic.size()) == magic;
}

OpenRequest SortFilesToOpen(const QStringList& files) {
    OpenRequest request;
    // A bundle is recognised only when it is the single file given, is named exactly
    // (case-sensitive) as the bundle, and is a regular file. In a longer list, the same name is
    // sorted like any other file.
    if (files.size() == 1 && QFileInfo(files.front()).fileName() == QString::fromUtf8(kBundleFileName) &&
        QFileInfo(files.front()).isFile()) {
        request.bundle = QFileInfo(files.front()).absoluteFilePath();
        return request;
    }
    for (const QString& file : files) {
        const QFileInfo info(file);
        const QString path = info.absoluteFilePath();
        // Folders, missing paths and other non-files are refused under the name as given, not the
        // absolute path.
        if (!info.isFile()) {
            request.refused << file;
            continue;
        }
        if (IsSavedList(path)) {
            request.lists << path;
            continue;
        }
        // KindOf gets the path in the file system's encoding.
        const std::optional<MediaKind> kind = KindOf(QFile::encodeName(path).toStdString());
        if (!kind) {
            request.refused << file;
        } else if (*kind == MediaKind::Video) {
            request.videos << path;
        } else {
            request.pictures << path;
        }
    }
    return request;
}
