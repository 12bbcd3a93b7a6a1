#include "status_line.h"

#include "window_texts.h"

#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

QString TimeLeftText(double seconds) {
    const long long s = std::llround(std::max(seconds, 1.0));
    if (s < 60) return QString::fromUtf8(kSecondsLeftFormat).arg(s);
    if (s < 3600) return QString::fromUtf8(kMinutesLeftFormat).arg(s / 60).arg(s % 60);
    return QString::fromUtf8(kHoursLeftFormat).arg(s / 3600).arg(s / 60 % 60);
}

QString StatusText(const JobProgress& progress, double elapsedSeconds) {
    QString head = QString::fromStdString(progress.step);
    if (!progress.file.empty()) {
        const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(progress.file))).fileName();
        head += (head.isEmpty() ? QString() : QString::fromUtf8(kStepFileSeparator)) + name;
    }
    QStringList parts;
    if (!head.isEmpty()) parts << head;
    parts << QStringLiteral("%1%").arg(progress.percent);
    // The average rate so far; too early a guess only makes the line jump.
    if (elapsedSeconds >= 1.0 && progress.done > 0 && progress.total > progress.done) {
        const double rate = static_cast<double>(progress.done) / elapsedSeconds;
        parts << TimeLeftText(static_cast<double>(progress.total - progress.done) / rate);
    }
    return parts.join(QStringLiteral("  ·  "));
}
