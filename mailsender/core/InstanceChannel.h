#pragma once
// The single-instance rule's second half: the running instance listens on a
// local socket beside its lock; a second start asks it to come to the front
// (and look at the queue) instead of running itself.

#include <QObject>
#include <functional>

class QLocalServer;

namespace tv::korvendel {

class TInstanceChannel : public QObject {
    Q_OBJECT
public:
    explicit TInstanceChannel(QObject *parent = nullptr);
    // The socket path of an instance name (beside its lock file).
    static QString SocketPath(const QString &name);
    // Only the lock holder listens; a socket left by a dead holder is replaced.
    bool Listen(const QString &name);
    // Asks the running instance to activate; false when none answered.
    static bool AskActivate(const QString &name, int timeoutMs);
    std::function<void()> OnActivate;

private:
    QLocalServer *server_;
};

} // namespace tv::korvendel
