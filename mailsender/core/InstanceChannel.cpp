/*
 * Lets a second start of the program wake the one that is already running. Listen opens a local
 * socket whose path derives from the instance's lock file, and AskActivate, called in the other
 * process, connects to that same path and writes one request. The serving side calls OnActivate
 * for it and closes the connection.
 */
#include "mailsender/core/InstanceChannel.h"
#include "common/InstanceLock.h"
#include <QLocalServer>
#include <QLocalSocket>

namespace tv::korvendel {

TInstanceChannel::TInstanceChannel(QObject *parent) : QObject(parent), server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                const QByteArray req = s->readAll();
                if (req.contains("activate") && OnActivate)
                    OnActivate();
                s->disconnectFromServer();
            });
        }
    });
}

QString TInstanceChannel::SocketPath(const QString &name)
{
    QString p = TInstanceLock::LockPath(name);
    // A path of /x/app.lock loses five characters here and becomes /x/app.sock below.
    p.chop(5);   // ".lock"
    return p + QStringLiteral(".sock");
}

bool TInstanceChannel::Listen(const QString &name)
{
    const QString path = SocketPath(name);
    // On Unix a leftover socket file would make listen fail.
    QLocalServer::removeServer(path);
    return server_->listen(path);
}

bool TInstanceChannel::AskActivate(const QString &name, int timeoutMs)
{
    QLocalSocket s;
    s.connectToServer(SocketPath(name));
    if (!s.waitForConnected(timeoutMs))
        return false;
    s.write("activate\n");
    return s.waitForBytesWritten(timeoutMs);
}

} // namespace tv::korvendel
