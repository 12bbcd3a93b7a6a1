// SPDX-License-Identifier: GPL-3.0-or-later
#include "single_instance.h"

#include <unistd.h>

#include <memory>

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

// A hand-over is the length of its body (quint32) and the body, the files as a
// QStringList; the window answers with one byte once it has taken them.
constexpr char kTaken = 'k';

QByteArray Frame(const QStringList& files) {
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out << files;
    }
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << quint32(body.size());
    frame.append(body);
    return frame;
}

}  // namespace

CSingleInstance::CSingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_path(std::move(socketPath)) {}

CSingleInstance::~CSingleInstance() {
    if (m_server != nullptr) m_server->close();  // removes the socket file
}

QString CSingleInstance::DefaultSocketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return runtime + QStringLiteral("/reelcrate.socket");
    return QDir::tempPath() + QStringLiteral("/reelcrate-%1.socket").arg(::getuid());
}

bool CSingleInstance::HandOver(const QStringList& files, int timeoutMs) {
    QStringList absolute;
    absolute.reserve(files.size());
    for (const QString& file : files) absolute << QFileInfo(file).absoluteFilePath();

    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(Frame(absolute));
    if (!socket.waitForBytesWritten(timeoutMs) && socket.bytesToWrite() > 0) return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == kTaken;
}

bool CSingleInstance::Listen(QString* error) {
    // A socket that answers belongs to a live window. Qt puts a socket with access
    // options into place by renaming it, over whatever is there, so this is asked first.
    {
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (probe.waitForConnected(1000)) {
            if (error != nullptr) *error = QStringLiteral("another window listens on ") + m_path;
            return false;
        }
    }
    auto server = std::make_unique<QLocalServer>(this);
    // Only this user may hand files over, also where the socket lies in /tmp.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file nobody answers on is what a start that died leaves behind.
    if (!server->listen(m_path) && !(QLocalServer::removeServer(m_path) && server->listen(m_path))) {
        if (error != nullptr) *error = server->errorString();
        return false;
    }
    connect(server.get(), &QLocalServer::newConnection, this, &CSingleInstance::OnConnection);
    m_server = server.release();  // owned by this as its child
    return true;
}

void CSingleInstance::OnConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        m_pending.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
        // Bytes may have come with the connection.
        if (socket->bytesAvailable() > 0) OnReadable(socket);
    }
}

void CSingleInstance::OnReadable(QLocalSocket* socket) {
    auto it = m_pending.find(socket);
    if (it == m_pending.end()) return;
    QByteArray& bytes = *it;
    bytes.append(socket->readAll());
    if (bytes.size() < qsizetype(sizeof(quint32))) return;
    quint32 length = 0;
    QDataStream(bytes) >> length;
    if (length > kMaxMessage) {
        socket->abort();
        return;
    }
    if (bytes.size() < qsizetype(sizeof(quint32) + length)) return;
    QStringList files;
    QDataStream in(bytes.mid(sizeof(quint32), length));
    in >> files;
    m_pending.erase(it);
    if (in.status() != QDataStream::Ok) {
        socket->abort();
        return;
    }
    socket->putChar(kTaken);
    socket->flush();
    emit FilesReceived(files);
}
