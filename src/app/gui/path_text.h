// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include <QByteArray>
#include <QFile>
#include <QString>

// Paths travel as the file system's bytes; Qt holds them as decoded text.
inline std::string ToBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }
inline QString FromBytes(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// The working folder as the dialog keeps it, without its closing '/'.
inline QString FolderOf(const std::string& workDir) {
    QString folder = FromBytes(workDir);
    if (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    return folder;
}
