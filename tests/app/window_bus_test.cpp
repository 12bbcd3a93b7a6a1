// SPDX-License-Identifier: GPL-3.0-or-later
// The window tells the desktop how a build or a check ended when the operator is not
// looking at it: a notification on a private session bus (ctest runs this under
// dbus-run-session), answered by a stub notification daemon.
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "desktop_notifier.h"
#include "texts/texts.h"
#include "packager_window.h"
#include "ui_translations.h"

class StubNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Sent {
        QString summary, body;
        QStringList actions;
    };
    QList<Sent> sent;

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int) {
        sent.append({summary, body, actions});
        return uint(sent.size());
    }
};

class WindowBusTest : public QObject {
    Q_OBJECT
private:
    StubNotifications m_daemon;

private slots:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        QDBusConnection stub = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stub"));
        QVERIFY(stub.registerObject(CDesktopNotifier::kPath, &m_daemon, QDBusConnection::ExportAllSlots));
        QVERIFY(stub.registerService(CDesktopNotifier::kService));
    }

    void aBuildOrCheckEndingBehindOtherWindowsIsNotified() {
        QTemporaryDir media, work;
        QFile picture(QDir(media.path()).filePath("logo.png"));
        QVERIFY(picture.open(QIODevice::WriteOnly) && picture.write(QByteArray(4000, 'x')) == 4000);
        picture.close();

        CPackagerWindow window;
        QStringList boxes;
        window.SetBoxPresenter([&](QMessageBox& box) {
            // The flagged file is packed all the same.
            for (QAbstractButton* button : box.buttons())
                if (button->text() == Tr(CPackagerWindow::kFlaggedGoOn)) return button->click();
            boxes << box.text();
        });
        QVERIFY(window.SetWorkDir(QFile::encodeName(work.path()).toStdString()));
        window.OpenFiles({picture.fileName()});
        QVERIFY(!window.isActiveWindow());  // never shown: the operator is elsewhere

        window.findChild<QPushButton*>("pack")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.JobRunning() && !boxes.isEmpty(), 60000);
        QCOMPARE(boxes, QStringList{Tr(kPackSucceededMessage)});
        QTRY_COMPARE(m_daemon.sent.size(), 1);
        QCOMPARE(m_daemon.sent[0].summary, Tr(kPackSucceededMessage));
        const QString bundle = QDir(work.path()).filePath("TavroUpdate.zip");
        QVERIFY2(m_daemon.sent[0].body.contains(bundle), qPrintable(m_daemon.sent[0].body));
        QCOMPARE(m_daemon.sent[0].actions.value(0), QStringLiteral("open-folder"));

        // The check of that bundle, from "open with".
        window.OpenFiles({bundle});
        QTRY_VERIFY_WITH_TIMEOUT(!window.Verifying(), 60000);
        QTRY_COMPARE(m_daemon.sent.size(), 2);
        QCOMPARE(m_daemon.sent[1].summary, boxes.back());
        QCOMPARE(m_daemon.sent[1].body, bundle);

        // Watched, the window's own box is the one report.
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.OpenFiles({bundle});
        QTRY_VERIFY_WITH_TIMEOUT(!window.Verifying(), 60000);
        QTRY_COMPARE(boxes.size(), 3);
        QTest::qWait(300);
        QCOMPARE(m_daemon.sent.size(), 2);
    }
};

QTEST_MAIN(WindowBusTest)
#include "window_bus_test.moc"
