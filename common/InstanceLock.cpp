/*
 * Lets one process at a time hold a lock file whose path is derived from a name. The acquiring
 * methods all go through TryAcquire, which records success in held_, and Release, also run by the
 * destructor, unlocks only what is held. StartupCheck builds the start-up decision on top: give
 * up, or keep trying after a restart.
 */
#include "common/InstanceLock.h"
#include "common/Log.h"
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

namespace tv {

TInstanceLock::TInstanceLock(const QString &name) : path_(LockPath(name)), lock_(new QLockFile(path_))
{
    lock_->setStaleLockTime(0);   // only a dead holder makes it stale
}

TInstanceLock::~TInstanceLock() { Release(); }

QString TInstanceLock::LockPath(const QString &name)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    // The name holds blanks and accented letters: keep a readable part and a
    // hash so different titles never share a file.
    QString readable;
    // Only ASCII letters and digits stay, so "Ab é1" becomes "Ab__1".
    for (QChar c : name)
        readable += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QChar('_');
    // The hash covers the full name, so titles that look alike after the replacement or the cut to
    // 80 characters still get different files.
    const QByteArray h = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return dir + '/' + readable.left(80) + '-' + QString::fromLatin1(h) + QStringLiteral(".lock");
}

bool TInstanceLock::TryAcquire()
{
    if (held_)
        return true;
    held_ = lock_->tryLock(0);
    return held_;
}

bool TInstanceLock::WaitAcquire(int timeoutMs, int pollMs)
{
    QElapsedTimer t;
    t.start();
    while (!TryAcquire()) {
        // Checked after a failed attempt, so a timeout of 0 still tries once. The wait can overrun
        // by about one poll interval.
        if (t.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(uint(pollMs));
    }
    return true;
}

void TInstanceLock::Release()
{
    if (held_) {
        lock_->unlock();
        held_ = false;
    }
}

bool TInstanceLock::StartupCheck(bool restart, int retryMs, const std::function<void()> &onReboot)
{
    const bool got = TryAcquire();
    // Logs the own process id when the lock was obtained and 0 when it was not.
    WriteLog(QStringLiteral("Start AM:") + QString::number(got ? qint64(getpid()) : 0));
    if (got)
        return true;
    if (!restart) {
        // A running instance holds the lock: this start never runs beside it.
        QThread::msleep(200);
        WriteLog(QStringLiteral("A program előző példánya még fut. Kilépés."));
        return false;
    }
    int failed = 0;
    for (;;) {
        QThread::msleep(uint(retryMs));
        if (TryAcquire())
            return true;
        // The first attempt above is not counted. With the default 2000 ms, the 21st failure comes
        // after about 42 seconds. The loop goes on after onReboot returns, so only getting the
        // lock ends it normally.
        if (++failed >= 21) {
            WriteLog(QStringLiteral("A program előző példánya még mindig fut a háttérben, és valószínűleg nem fog tudni kilépni. Újraindítás."));
            if (onReboot)
                onReboot();
        }
    }
}

} // namespace tv
