/*
 * Listens on a local socket for numbered messages and passes the known ones to the main form.
 * Accept takes in each peer and hooks up its socket, readyRead cuts the input into lines, and
 * Dispatch decides which of them get an answer. A timer started by Listen calls Relisten each
 * second, which listens again on the stored path if the server has closed.
 */
#include "app/core/WindowMessages.h"
#include "app/core/MainForm.h"
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace tv {

namespace {
// A peer that sends this much without a line end is not one of ours.
constexpr qsizetype MaxLine = 64;
}

TWindowMessages::TWindowMessages(TMainForm &mf, QObject *parent)
    : QObject(parent), mf_(mf), server_(new QLocalServer(this)), relisten_(new QTimer(this))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &TWindowMessages::Accept);
    relisten_->setInterval(RelistenMs);
    connect(relisten_, &QTimer::timeout, this, &TWindowMessages::Relisten);
}

void TWindowMessages::Accept()
{
    while (QLocalSocket *s = server_->nextPendingConnection()) {
        // Each peer holds a file descriptor: a flood must not take them all.
        if (clients_.size() >= MaxClients) {
            QLocalSocket *oldest = clients_.takeFirst();
            oldest->abort();
            oldest->deleteLater();
        }
        clients_.append(s);
        connect(s, &QObject::destroyed, this, [this, s] { clients_.removeOne(s); });
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            while (s->canReadLine()) {
                if (Dispatch(s->readLine().trimmed()))
                    s->write("0\n");
            }
            // Whole lines are already consumed here, so only an unfinished tail is measured
            // against the limit.
            if (s->bytesAvailable() > MaxLine)
                s->abort();
        });
    }
}

void TWindowMessages::Relisten()
{
    // A failed accept closes the server and removes its socket file.
    if (!server_->isListening() && !path_.isEmpty())
        Listen(path_);
}

bool TWindowMessages::Listening() const { return server_->isListening(); }

QString TWindowMessages::SocketPath(const QString &lockPath)
{
    // For example /run/a.lock gives /run/a.msg; a path without that ending just gets .msg
    // appended.
    QString p = lockPath;
    if (p.endsWith(QLatin1String(".lock")))
        p.chop(5);
    return p + QStringLiteral(".msg");
}

bool TWindowMessages::Listen(const QString &lockPath)
{
    // Stored before the first attempt, so the timer retries even when that attempt fails.
    path_ = lockPath;
    relisten_->start();
    const QString path = SocketPath(lockPath);
    // On Unix a socket file left by a crashed run would make listen fail.
    QLocalServer::removeServer(path);
    return server_->listen(path);
}

bool TWindowMessages::Dispatch(const QByteArray &line)
{
    bool ok = false;
    const int msg = line.toInt(&ok);
    if (!ok)
        return false;
    switch (msg) {
    case WM_HIDEFORM:
        mf_.WMHideForm();
        return true;
    case WM_WEATHER:
        mf_.WMWeather();
        return true;
    default:
        return false;
    }
}

} // namespace tv
