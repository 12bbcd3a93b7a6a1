// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include "desktop_notifier.h"
#include "taskbar_progress.h"

// Tells the desktop about a long job of the window: its progress on the task bar while
// it runs, and, when it ends while the window is not the active one, a notification
// with its outcome (and the folder to open). Without a session bus it does nothing.
class CJobAnnouncer : public QObject {
    Q_OBJECT
public:
    explicit CJobAnnouncer(QObject* parent = nullptr);

    // Progress in percent; shown on the task bar, hidden again by 0.
    void Progress(int percent);
    // The job ended: the task-bar bar goes; unless windowActive, a notification tells
    // summary (the outcome) and body and offers to open folder (none when empty).
    // Whether a notification was sent.
    bool Finished(bool windowActive, const QString& summary, const QString& body, const QString& folder);

    CDesktopNotifier& Notifier() { return m_notifier; }

private:
    CDesktopNotifier m_notifier;
    CTaskbarProgress m_taskbar;
};
