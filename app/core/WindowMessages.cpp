#include "app/core/WindowMessages.h"
#include "app/core/MainForm.h"
#include <QLocalServer>
#include <QLocalSocket>

namespace tv {

namespace {
// A peer that sends this much without a line end is not one of ours.
constexpr qsizetype MaxLine = 64;
}

TWindowMessages::TWindowMessages(TMainForm &mf, QObject *parent)
    : QObject(parent), mf_(mf), server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                while (s->canReadLine()) {
                    if (Dispatch(s->readLine().trimmed()))
                        s->write("0\n");
                }
                if (s->bytesAvailable() > MaxLine)
                    s->abort();
            });
        }
    });
}

QString TWindowMessages::SocketPath(const QString &lockPath)
{
    QString p = lockPath;
    if (p.endsWith(QLatin1String(".lock")))
        p.chop(5);
    return p + QStringLiteral(".msg");
}

bool TWindowMessages::Listen(const QString &lockPath)
{
    const QString path = SocketPath(lockPath);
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
