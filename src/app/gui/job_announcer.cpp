// SPDX-License-Identifier: GPL-3.0-or-later
#include "job_announcer.h"

CJobAnnouncer::CJobAnnouncer(QObject* parent) : QObject(parent) {}

void CJobAnnouncer::Progress(int percent) {
    if (percent > 0) {
        m_taskbar.SetPercent(percent);
    } else {
        m_taskbar.Clear();
    }
}

bool CJobAnnouncer::Finished(bool windowActive, const QString& summary, const QString& body, const QString& folder) {
    m_taskbar.Clear();
    // The operator who watches the window sees its box; one who does not gets told.
    if (windowActive) return false;
    return m_notifier.Notify(summary, body, folder);
}
