// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>
#include <QVariantMap>

#include "ui_translations.h"
#include "window_texts.h"

CDesktopNotifier::CDesktopNotifier(QObject* parent)
    : QObject(parent),
      m_opener([](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }) {}

bool CDesktopNotifier::Notify(const QString& summary, const QString& body, const QString& folder) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    if (!m_listening && !folder.isEmpty()) {
        // The daemon sends these from its own unique name; any sender is taken, the
        // ids tell ours apart.
        bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(OnActionInvoked(uint, QString)));
        bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(OnClosed(uint, uint)));
        m_listening = true;
    }
    QStringList actions;
    if (!folder.isEmpty())
        actions << QString::fromUtf8(kOpenFolderAction) << Tr(kNotifyOpenFolderText);
    // The desktop entry ties the notification to the application's name and icon.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("reelcrate")}};
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << QStringLiteral("Reelcrate") << uint(0) << QStringLiteral("reelcrate") << summary << body
         << actions << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, folder](QDBusPendingCallWatcher* w) { OnReply(w, folder); });
    return true;
}

void CDesktopNotifier::OnReply(QDBusPendingCallWatcher* watcher, const QString& folder) {
    const QDBusPendingReply<uint> reply = *watcher;
    watcher->deleteLater();
    // No notification daemon, or it refused: the outcome box in the window stays the
    // operator's one report, so nothing more is done.
    if (reply.isError() || folder.isEmpty()) return;
    m_folders.insert(reply.value(), folder);
}

void CDesktopNotifier::OnActionInvoked(uint id, const QString& action) {
    const auto it = m_folders.constFind(id);
    if (it == m_folders.cend() || action != QString::fromUtf8(kOpenFolderAction)) return;
    const QString folder = *it;
    m_folders.erase(it);
    m_opener(folder);
}

void CDesktopNotifier::OnClosed(uint id, uint /*reason*/) { m_folders.remove(id); }
