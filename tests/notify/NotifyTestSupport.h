#pragma once
// Real peers of the notification tests: the python modem on a socat pty
// pair, a raw pty end for the reset switch, and bounded waits.

#include "../plc/PlcTestSupport.h"
#include "support/TestEnv.h"
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace tvtest {

inline QString NotifyTestDir()
{
    return qEnvironmentVariable("TARVOLIN_TEST_SRC") + QStringLiteral("/tests/notify/");
}

// The modem peer: `Device` is the end the program opens.
class TModemPeer {
public:
    explicit TModemPeer(const QString &dir) : Device(dir + "/gsm"), peerEnd_(dir + "/gsm.peer"), log_(dir + "/gsm.log")
    {
        // Generous limits: a loaded machine starts processes slowly.
        ok_ = socat_.Start(PtyPairArgs(Device, peerEnd_), {Device, peerEnd_}, 20000);
        if (!ok_) {
            ADD_FAILURE() << "socat pty pair did not start";
            return;
        }
        proc_.setProgram(QStringLiteral("python3"));
        proc_.setArguments({NotifyTestDir() + "modem_peer.py", peerEnd_, log_, "120"});
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        proc_.start();
        ok_ = proc_.waitForStarted(20000) && WaitFor([&] { return proc_.canReadLine(); }, 20000);
        if (ok_)
            proc_.readLine();
        else
            ADD_FAILURE() << "modem peer did not start";
    }
    ~TModemPeer()
    {
        proc_.closeWriteChannel();
        if (!proc_.waitForFinished(2000))
            proc_.kill();
        proc_.waitForFinished(1000);
    }
    bool Ok() const { return ok_; }
    // One control line; returns once the peer has taken it.
    void Say(const QString &line)
    {
        proc_.write((line + "\n").toUtf8());
        WaitFor([&] { return proc_.canReadLine(); }, 3000);
        proc_.readLine();
    }
    QByteArray Received() const
    {
        QFile f(log_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Commands written before the answer of an earlier one ("<command> before <earlier>").
    QStringList Overlaps() const { return Lines(".overlaps"); }
    // "> command" received and "< result" answered, in the order they happened.
    QStringList Transcript() const { return Lines(".transcript"); }
    bool WaitReceived(const QByteArray &part, int ms = 5000)
    {
        return WaitFor([&] { return Received().contains(part); }, ms);
    }
    void Kill() { socat_.Stop(); }
    const QString Device;

private:
    QStringList Lines(const char *suffix) const
    {
        QFile f(log_ + suffix);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString peerEnd_, log_;
    TSocat socat_;
    QProcess proc_;
    bool ok_ = false;
};

} // namespace tvtest
