#include "status_line.h"

#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "ui_translations.h"

QString TimeLeftText(double seconds) {
    const long long s = std::llround(std::max(seconds, 1.0));
    if (s < 60) return Tr(RC_TRANSLATE_NOOP("Reelcrate", "剩余约 %1 秒")).arg(s);
    if (s < 3600) return Tr(RC_TRANSLATE_NOOP("Reelcrate", "剩余约 %1 分 %2 秒")).arg(s / 60).arg(s % 60);
    return Tr(RC_TRANSLATE_NOOP("Reelcrate", "剩余约 %1 小时 %2 分")).arg(s / 3600).arg(s / 60 % 60);
}

QString StatusText(const JobProgress& progress, double elapsedSeconds) {
    QString head = Tr(progress.step.c_str());  // a step name is a marked text
    if (!progress.file.empty()) {
        const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(progress.file))).fileName();
        head += (head.isEmpty() ? QString() : Tr(RC_TRANSLATE_NOOP("Reelcrate", "："))) + name;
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
