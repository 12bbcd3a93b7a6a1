// SPDX-License-Identifier: GPL-3.0-or-later
#include "taskbar_progress.h"

#include <algorithm>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

CTaskbarProgress::CTaskbarProgress(QString desktopId)
    : m_appUri(QStringLiteral("application://") + desktopId) {}

CTaskbarProgress::~CTaskbarProgress() {
    // A bar left visible would stay on the dock after the window has gone.
    if (m_shown >= 0) Clear();
}

bool CTaskbarProgress::SetPercent(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (percent == m_shown) return true;
    // m_shown changes only after the signal went out, so a percent that failed to send is tried
    // again on the next call rather than skipped as already shown; 37 goes out as 0.37.
    if (!Send(percent / 100.0, true)) return false;
    m_shown = percent;
    return true;
}

bool CTaskbarProgress::Clear() {
    if (m_shown < 0) return true;
    // The bar is hidden by sending progress 0 with visibility off; on failure m_shown keeps its
    // percent, so a later Clear or the destructor sends again.
    if (!Send(0.0, false)) return false;
    m_shown = -1;
    return true;
}

bool CTaskbarProgress::Send(double progress, bool visible) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("Update"));
    signal << m_appUri
           << QVariantMap{{QStringLiteral("progress"), progress},
                          {QStringLiteral("progress-visible"), visible}};
    return bus.send(signal);
}
