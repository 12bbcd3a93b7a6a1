#include "open_files.h"

#include <QFile>
#include <QFileInfo>

#include "dialog/media_type.h"

bool IsSavedList(const QString& /*path*/) { return false; }

OpenRequest SortFilesToOpen(const QStringList& files) {
    OpenRequest request;
    if (files.size() == 1 && QFileInfo(files.front()).fileName() == QString::fromUtf8(kBundleFileName) &&
        QFileInfo(files.front()).isFile()) {
        request.bundle = QFileInfo(files.front()).absoluteFilePath();
        return request;
    }
    for (const QString& file : files) {
        const QFileInfo info(file);
        const QString path = info.absoluteFilePath();
        if (!info.isFile()) {
            request.refused << file;
            continue;
        }
        if (IsSavedList(path)) {
            request.lists << path;
            continue;
        }
        switch (PanelFor(QFile::encodeName(path).toStdString())) {
        case MediaPanel::Videos: request.videos << path; break;
        case MediaPanel::Pictures: request.pictures << path; break;
        case MediaPanel::None: request.refused << file; break;
        }
    }
    return request;
}
