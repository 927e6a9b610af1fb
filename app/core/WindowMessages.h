#pragma once
// Messages other programs may send to the running program: a local socket
// beside the instance lock, reachable by the same user only. A line holding
// a message number is handled and answered "0": 1031 hides the main window,
// 1034 starts the weather download. Any other line is dropped unanswered.
// At most MaxClients peers are served at once (a new one ends the oldest),
// and a server closed by an error (no file descriptor left for a flood's
// accept) listens again as soon as it can.

#include <QList>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace tv {

class TMainForm;

class TWindowMessages : public QObject {
public:
    static constexpr int WM_HIDEFORM = 1024 + 7;
    static constexpr int WM_WEATHER = 1024 + 10;
    static constexpr int MaxClients = 8;
    static constexpr int RelistenMs = 1000;

    explicit TWindowMessages(TMainForm &mf, QObject *parent = nullptr);
    // The socket beside the instance lock file of that path.
    static QString SocketPath(const QString &lockPath);
    bool Listen(const QString &lockPath);
    // True when the line names a message this program handles (it is then handled).
    bool Dispatch(const QByteArray &line);

    bool Listening() const;

private:
    void Accept();
    void Relisten();

    TMainForm &mf_;
    QLocalServer *server_;
    QTimer *relisten_;
    QString path_;
    QList<QLocalSocket *> clients_;   // oldest first
};

} // namespace tv
