// SPDX-License-Identifier: GPL-3.0-or-later
// Notifications and task-bar progress on a private session bus (ctest runs this under
// dbus-run-session), answered by a stub notification daemon on a connection of its own.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QtTest>

#include "desktop_notifier.h"
#include "job_announcer.h"
#include "taskbar_progress.h"

namespace {

// One Notify call as the stub daemon received it, without the replaces id and the timeout.
struct SentNotification {
    QString app, icon, summary, body;
    QStringList actions;
    QVariantMap hints;
};

}  // namespace

// What a notification daemon does with Notify: records it and gives it an id.
class StubNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Kept in arrival order; the third test reads it too, so it is never cleared.
    QList<SentNotification> sent;

public slots:
    // Exported with ExportAllSlots, so Notify calls on the stub's connection arrive here. Ids are
    // 100 plus the count: 101, 102 and 103 for the first three notifications, which are the ids
    // the first test sends back in its signals.
    uint Notify(const QString& app, uint /*replaces*/, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int /*timeout*/) {
        sent.append({app, icon, summary, body, actions, hints});
        return uint(100 + sent.size());
    }
};

// Records the launcher entry's Update signals.
class LauncherListener : public QObject {
    Q_OBJECT
public:
    // Each Update signal as received: the application URI and its property map.
    QList<QPair<QString, QVariantMap>> updates;

public slots:
    void Update(const QString& appUri, const QVariantMap& properties) { updates.append({appUri, properties}); }
};

class DesktopBusTest : public QObject {
    Q_OBJECT
private:
    // Starts unconnected and is replaced by a connection named "stub" in the first test; as a
    // member it stays registered, so the third test's notification still reaches m_daemon.
    QDBusConnection m_stubBus{QString()};
    StubNotifications m_daemon;

    // Lets the bus carry calls and signals between the two connections.
    static void Spin(int ms = 200) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Sends a signal from the stub's connection at the notifier's path and interface, as a daemon
    // emits ActionInvoked or NotificationClosed; a failed QVERIFY here returns only from this
    // helper.
    void EmitFromDaemon(const char* name, const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(CDesktopNotifier::kPath, CDesktopNotifier::kInterface,
                                                         QString::fromLatin1(name));
        signal.setArguments(arguments);
        QVERIFY(m_stubBus.send(signal));
    }

private slots:

    void notificationCarriesTheOutcomeAndOpensTheFolder() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        // A separate named connection gives the daemon its own bus name, distinct from the session
        // connection the notifier uses; registerService then claims the service name the notifier
        // calls.
        m_stubBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stub"));
        QVERIFY(m_stubBus.isConnected());
        QVERIFY(m_stubBus.registerObject(CDesktopNotifier::kPath, &m_daemon, QDBusConnection::ExportAllSlots));
        QVERIFY(m_stubBus.registerService(CDesktopNotifier::kService));

        CDesktopNotifier notifier;
        QStringList opened;
        notifier.SetFolderOpener([&](const QString& folder) { opened << folder; });
        // A folder as third argument makes the notification offer the open-folder action.
        QVERIFY(notifier.Notify(QStringLiteral("生成媒体包成功!"), QStringLiteral("/home/op/out/TavroUpdate.zip"),
                                QStringLiteral("/home/op/out")));
        QTRY_COMPARE(m_daemon.sent.size(), 1);
        const SentNotification& first = m_daemon.sent.at(0);
        QCOMPARE(first.app, QStringLiteral("Reelcrate"));
        QCOMPARE(first.icon, QStringLiteral("reelcrate"));
        QCOMPARE(first.summary, QStringLiteral("生成媒体包成功!"));
        QCOMPARE(first.body, QStringLiteral("/home/op/out/TavroUpdate.zip"));
        // Actions go as key, label pairs: the key open-folder with the label 打开文件夹.
        QCOMPARE(first.actions, (QStringList{QStringLiteral("open-folder"), QStringLiteral("打开文件夹")}));
        QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("reelcrate"));
        Spin();  // the reply with the id reaches the notifier

        // Actions for other notifications, or other actions of ours, open nothing.
        EmitFromDaemon("ActionInvoked", {uint(999), QStringLiteral("open-folder")});
        EmitFromDaemon("ActionInvoked", {uint(101), QStringLiteral("default")});
        Spin();
        QVERIFY(opened.isEmpty());
        EmitFromDaemon("ActionInvoked", {uint(101), QStringLiteral("open-folder")});
        QTRY_COMPARE(opened, QStringList{QStringLiteral("/home/op/out")});

        // A notification without a folder offers no action; a closed one opens nothing.
        QVERIFY(notifier.Notify(QStringLiteral("生成媒体包失败!"), QStringLiteral("磁盘已满"), QString()));
        QVERIFY(notifier.Notify(QStringLiteral("生成媒体包成功!"), QStringLiteral("b"), QStringLiteral("/b")));
        QTRY_COMPARE(m_daemon.sent.size(), 3);
        QVERIFY(m_daemon.sent.at(1).actions.isEmpty());
        Spin();
        // After NotificationClosed for 103 (reason 2), its action must open nothing, so opened
        // keeps only the earlier folder.
        EmitFromDaemon("NotificationClosed", {uint(103), uint(2)});
        Spin();
        EmitFromDaemon("ActionInvoked", {uint(103), QStringLiteral("open-folder")});
        Spin();
        QCOMPARE(opened.size(), 1);
    }

    // The percents 0, 50, 50, 140, 100 should give three updates: the repeated 50 sends nothing,
    // 140 is clamped to 1.0, and 100 is then 1.0 again. Clear, SetPercent(20) and the destructor
    // add the other three.
    void taskbarProgressIsSentOncePerPercentAndHiddenAtTheEnd() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        // A connection of its own stands in for the dock; an empty service name in connect accepts
        // the signal from any sender.
        QDBusConnection listenerBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("dock"));
        LauncherListener dock;
        QVERIFY(listenerBus.connect(QString(), CTaskbarProgress::kPath, CTaskbarProgress::kInterface,
                                    QStringLiteral("Update"), &dock, SLOT(Update(QString, QVariantMap))));
        {
            CTaskbarProgress progress;
            for (int percent : {0, 50, 50, 140, 100}) QVERIFY(progress.SetPercent(percent));
            QVERIFY(progress.Clear());
            QVERIFY(progress.SetPercent(20));
            // Going away with the bar shown hides it.
        }
        QTRY_COMPARE(dock.updates.size(), 6);
        const QList<QPair<double, bool>> expected{{0.0, true}, {0.5, true}, {1.0, true},
                                                  {0.0, false}, {0.2, true}, {0.0, false}};
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(dock.updates.at(i).first, QStringLiteral("application://reelcrate.desktop"));
            const QVariantMap& properties = dock.updates.at(i).second;
            QCOMPARE(properties.value(QStringLiteral("progress-visible")).toBool(), expected.at(i).second);
            // The progress value is only compared where the bar is shown.
            if (expected.at(i).second)
                QCOMPARE(properties.value(QStringLiteral("progress")).toDouble(), expected.at(i).first);
        }
        // Dropping the named connection keeps it out of the tests that follow.
        QDBusConnection::disconnectFromBus(QStringLiteral("dock"));
    }

    void aJobEndingBehindOtherWindowsIsAnnounced() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        QDBusConnection listenerBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("dock2"));
        LauncherListener dock;
        QVERIFY(listenerBus.connect(QString(), CTaskbarProgress::kPath, CTaskbarProgress::kInterface,
                                    QStringLiteral("Update"), &dock, SLOT(Update(QString, QVariantMap))));
        // The stub daemon keeps notifications from the earlier test, so only growth beyond this
        // count is checked.
        const qsizetype before = m_daemon.sent.size();
        CJobAnnouncer announcer;
        // Progress(40) shows the bar, each Finished hides it and Progress(70) shows it again: the
        // four updates checked below.
        announcer.Progress(40);
        // Watched: the window's own box is enough.
        QVERIFY(!announcer.Finished(true, QStringLiteral("生成媒体包成功!"), QStringLiteral("a"), QStringLiteral("/a")));
        announcer.Progress(70);
        // Finished with false sends a notification and returns true; only this one reaches the
        // daemon.
        QVERIFY(announcer.Finished(false, QStringLiteral("生成媒体包失败!"), QStringLiteral("b"), QString()));
        QTRY_COMPARE(m_daemon.sent.size(), before + 1);
        QCOMPARE(m_daemon.sent.back().summary, QStringLiteral("生成媒体包失败!"));
        // Shown, hidden at each end.
        QTRY_COMPARE(dock.updates.size(), 4);
        QCOMPARE(dock.updates.at(1).second.value(QStringLiteral("progress-visible")).toBool(), false);
        QCOMPARE(dock.updates.at(3).second.value(QStringLiteral("progress-visible")).toBool(), false);
        QDBusConnection::disconnectFromBus(QStringLiteral("dock2"));
    }

    // Run on its own with a bus address that leads nowhere.
    void withoutASessionBusNothingIsSent() {
        // With a session bus present this test is skipped; it only checks something in the run
        // whose bus address leads nowhere.
        if (QDBusConnection::sessionBus().isConnected()) QSKIP("a session bus is there; the no-bus run checks this");
        CDesktopNotifier notifier;
        // Without a bus Notify and SetPercent report false, since nothing could be sent.
        QVERIFY(!notifier.Notify(QStringLiteral("生成媒体包成功!"), QStringLiteral("x"), QStringLiteral("/x")));
        CTaskbarProgress progress;
        QVERIFY(!progress.SetPercent(10));
        QVERIFY(progress.Clear());  // nothing is shown, so nothing needs sending
    }
};

// QTEST_GUILESS_MAIN gives a QCoreApplication; nothing here needs widgets.
QTEST_GUILESS_MAIN(DesktopBusTest)
#include "desktop_bus_test.moc"
