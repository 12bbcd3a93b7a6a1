// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One window per user session: the first start listens on a local socket in the
// user's runtime folder; a later start hands its files to it and ends.
class CSingleInstance : public QObject {
    Q_OBJECT
public:
    // socketPath: where the first start listens; DefaultSocketPath() for the program.
    explicit CSingleInstance(QString socketPath, QObject* parent = nullptr);
    ~CSingleInstance() override;

    // Gives files (made absolute against this process's current folder) to a window
    // that is already running and waits up to timeoutMs for it to take them. True when
    // it took them; false when none is listening or it did not answer.
    bool HandOver(const QStringList& files, int timeoutMs = 5000);

    // Listens for later starts; a socket left behind by a start that died is replaced.
    // False, with the reason in error, when it cannot: the window then runs alone.
    bool Listen(QString* error = nullptr);

    // $XDG_RUNTIME_DIR/reelcrate.socket, or a name of this user's in the temporary
    // folder when there is no runtime folder.
    static QString DefaultSocketPath();

    // Bytes a hand-over may take; a longer one is dropped.
    static constexpr qint64 kMaxMessage = 16 * 1024 * 1024;

signals:
    // A later start's files, absolute, in its order; empty when it named none.
    void FilesReceived(const QStringList& files);

private:
    void OnConnection();
    void OnReadable(QLocalSocket* socket);

    QString m_path;
    QLocalServer* m_server = nullptr;            // child of this
    QHash<QLocalSocket*, QByteArray> m_pending;  // bytes read so far per connection
};
