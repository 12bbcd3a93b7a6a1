// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QHash>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

// Desktop notifications through org.freedesktop.Notifications on the session bus.
// A notification may carry a folder: its "open folder" action opens that folder in
// the file manager. Without a session bus nothing is sent and nothing changes.
class CDesktopNotifier : public QObject {
    Q_OBJECT
public:
    // Opens a folder when the operator picks the action; the default asks the desktop.
    using FolderOpener = std::function<void(const QString& folder)>;

    explicit CDesktopNotifier(QObject* parent = nullptr);

    // Sends one notification (summary, body, the folder its action opens, or none when
    // folder is empty). False when there is no session bus to send it on. The reply is
    // awaited on the event loop, never here.
    bool Notify(const QString& summary, const QString& body, const QString& folder);

    void SetFolderOpener(FolderOpener opener) { m_opener = std::move(opener); }

    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";
    static constexpr const char* kOpenFolderAction = "open-folder";

private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnClosed(uint id, uint reason);

private:
    void OnReply(QDBusPendingCallWatcher* watcher, const QString& folder);

    bool m_listening = false;       // the action and close signals are connected
    QHash<uint, QString> m_folders; // open notifications with an action: id to folder
    FolderOpener m_opener;
};
