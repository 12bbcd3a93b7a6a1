// SPDX-License-Identifier: GPL-3.0-or-later
// One window per user session: a later start's files reach the first one.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <thread>

#include <QDir>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "single_instance.h"

namespace {

// Runs a later start's hand-over on a thread of its own while this thread's event loop
// lets the listener answer.
bool HandOverFromAnotherStart(const QString& path, const QStringList& files) {
    auto done = std::async(std::launch::async, [&] { return CSingleInstance(path).HandOver(files, 3000); });
    while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done.get();
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); m_path = m_dir.filePath(QStringLiteral("s.socket")); }

    void laterStartsHandTheirFilesToTheFirst() {
        CSingleInstance first(m_path);
        QVERIFY(first.Listen());
        QSignalSpy received(&first, &CSingleInstance::FilesReceived);

        // Relative names are the later start's: they arrive absolute, in their order.
        const QString cwd = QDir::currentPath();
        QVERIFY(HandOverFromAnotherStart(m_path, {QStringLiteral("b.png"), QStringLiteral("/media/a clip.mp4"),
                                                  QStringLiteral("片头.avi")}));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(),
                 (QStringList{cwd + "/b.png", QStringLiteral("/media/a clip.mp4"), cwd + QStringLiteral("/片头.avi")}));

        // A start without files still reaches the window (which comes to the front).
        QVERIFY(HandOverFromAnotherStart(m_path, {}));
        QCOMPARE(received.size(), 2);
        QVERIFY(received.at(1).at(0).toStringList().isEmpty());
    }

    void withoutAWindowNothingTakesTheFiles() {
        QVERIFY(!CSingleInstance(m_path).HandOver({QStringLiteral("a.mp4")}, 1000));
    }

    void aSecondListenerIsRefusedWhileTheFirstLives() {
        CSingleInstance first(m_path);
        QVERIFY(first.Listen());
        QString error;
        QVERIFY(!CSingleInstance(m_path).Listen(&error));
        QVERIFY(!error.isEmpty());
        // The first still takes hand-overs.
        QSignalSpy received(&first, &CSingleInstance::FilesReceived);
        QVERIFY(HandOverFromAnotherStart(m_path, {QStringLiteral("/x.png")}));
        QCOMPARE(received.size(), 1);
    }

    void aSocketLeftByADeadStartIsReplaced() {
        // A bound socket closed without unlinking it is what a killed window leaves.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(m_path);
        std::memcpy(address.sun_path, path.constData(), path.size());
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(m_path));

        CSingleInstance first(m_path);
        QVERIFY(first.Listen());
        QSignalSpy received(&first, &CSingleInstance::FilesReceived);
        QVERIFY(HandOverFromAnotherStart(m_path, {QStringLiteral("/y.mp4")}));
        QCOMPARE(received.size(), 1);
    }

    void brokenHandOversAreDroppedAndTheListenerGoesOn() {
        CSingleInstance first(m_path);
        QVERIFY(first.Listen());
        QSignalSpy received(&first, &CSingleInstance::FilesReceived);
        const QByteArray cases[] = {
            QByteArray("\xff\xff\xff\xff", 4),               // longer than any hand-over may be
            QByteArray("\x00\x00\x00\x04\x00\x00\x00\x09", 8),  // a list of 9 strings that are not there
            QByteArray("\x00\x00", 2),                       // cut short inside the length
        };
        for (const QByteArray& bytes : cases) {
            auto sent = std::async(std::launch::async, [&] {
                QLocalSocket socket;
                socket.connectToServer(m_path);
                if (!socket.waitForConnected(2000)) return false;
                socket.write(bytes);
                socket.waitForBytesWritten(2000);
                socket.waitForReadyRead(300);  // no answer comes
                return socket.bytesAvailable() == 0;
            });
            while (sent.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QVERIFY2(sent.get(), bytes.toHex().constData());
        }
        QCOMPARE(received.size(), 0);
        QVERIFY(HandOverFromAnotherStart(m_path, {QStringLiteral("/z.png")}));
        QCOMPARE(received.size(), 1);
    }

    void theSocketGoesWithTheWindow() {
        {
            CSingleInstance first(m_path);
            QVERIFY(first.Listen());
            QVERIFY(QFileInfo::exists(m_path));
        }
        QVERIFY(!QFileInfo::exists(m_path));
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
