// SPDX-License-Identifier: GPL-3.0-or-later
#include "status_line.h"

#include <algorithm>
#include <cmath>

#include "ui_translations.h"
#include "window_texts.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

QString TimeLeftText(double seconds) {
    const long long s = std::llround(std::max(seconds, 1.0));
    if (s < 60) return Tr(kSecondsLeftFormat).arg(s);
    if (s < 3600) return Tr(kMinutesLeftFormat).arg(s / 60).arg(s % 60);
    return Tr(kHoursLeftFormat).arg(s / 3600).arg(s / 60 % 60);
}

double CTimeLeft::Update(double estimate, double elapsedSeconds) {
    if (!m_started) {
        m_started = true;
        m_shown = estimate;
        m_at = elapsedSeconds;
        return m_shown;
    }
    const double step = std::max(0.0, elapsedSeconds - m_at);
    const double countdown = std::max(0.0, m_shown - step);
    // Down in a few reports; up by a small share per second of work.
    const double weight = estimate < countdown ? 0.3 : std::min(1.0, 0.1 * step);
    m_shown = countdown + weight * (estimate - countdown);
    m_at = elapsedSeconds;
    return m_shown;
}

QString StatusText(const JobProgress& progress, double elapsedSeconds, CTimeLeft* timeLeft) {
    // A step name is a marked text; its detail comes translated.
    QString head = Tr(progress.step.c_str()) + QString::fromStdString(progress.detail);
    if (!progress.file.empty()) {
        const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(progress.file))).fileName();
        head += (head.isEmpty() ? QString() : Tr(kStepFileSeparator)) + name;
    }
    QStringList parts;
    if (!head.isEmpty()) parts << head;
    parts << QStringLiteral("%1%").arg(progress.percent);
    // The runner's estimate; too early a guess only makes the line jump.
    if (elapsedSeconds >= 1.0 && progress.secondsLeft >= 0) {
        double left = progress.secondsLeft;
        if (timeLeft != nullptr) left = timeLeft->Update(left, elapsedSeconds);
        parts << TimeLeftText(left);
    }
    return parts.join(QStringLiteral("  ·  "));
}
