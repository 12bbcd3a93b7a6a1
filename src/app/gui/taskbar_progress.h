// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Progress on the task bar or dock: the com.canonical.Unity.LauncherEntry signal, which
// KDE Plasma, Dash to Dock and Plank read, tied to the application's desktop entry.
// Without a session bus nothing is sent.
class CTaskbarProgress {
public:
    explicit CTaskbarProgress(QString desktopId = QStringLiteral("reelcrate.desktop"));
    ~CTaskbarProgress();
    CTaskbarProgress(const CTaskbarProgress&) = delete;
    CTaskbarProgress& operator=(const CTaskbarProgress&) = delete;

    // Shows the bar at percent (clamped to 0..100); a percent already shown is not sent
    // again. False when nothing could be sent.
    bool SetPercent(int percent);
    // Hides the bar (nothing is sent while it is hidden). False when nothing could be sent.
    bool Clear();

    static constexpr const char* kPath = "/io/github/reelcrate/LauncherEntry";
    static constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";

private:
    bool Send(double progress, bool visible);

    QString m_appUri;
    int m_shown = -1;  // the percent last sent, -1 while the bar is hidden
};
