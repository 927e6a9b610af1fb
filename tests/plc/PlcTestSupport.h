#pragma once
// Shared pieces of the PLC client tests: the Qt application, bounded waits,
// socat peers and an event recorder.

#include "plc/ProtocolClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <csignal>
#include <functional>
#include <string>
#include <sys/prctl.h>
#include <vector>

namespace tvtest {

inline void EnsureApp()
{
    static int argc = 1;
    static char name[] = "plc_tests";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Runs the event loop until pred holds or ms pass.
inline bool WaitFor(const std::function<bool()> &pred, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    QTimer tick;   // wakes the loop so the deadline is seen
    tick.start(5);
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline void Spin(int ms)
{
    WaitFor([] { return false; }, ms);
}

inline quint16 FreeTcpPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// socat as a child that dies with the test process.
class TSocat {
public:
    ~TSocat() { Stop(); }
    bool Start(const QStringList &args, const QStringList &waitPaths, int ms = 5000)
    {
        FProc.setProgram(QStringLiteral("socat"));
        FProc.setArguments(args);
        FProc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProc.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        FProc.start();
        if (!FProc.waitForStarted(ms))
            return false;
        return WaitFor([&] {
            for (const QString &p : waitPaths)
                if (!QFileInfo::exists(p))
                    return false;
            return true;
        }, ms);
    }
    void Stop()
    {
        if (FProc.state() == QProcess::NotRunning)
            return;
        FProc.terminate();
        if (!FProc.waitForFinished(2000)) {
            FProc.kill();
            FProc.waitForFinished(2000);
        }
    }

private:
    QProcess FProc;
};

inline QStringList PtyPairArgs(const QString &a, const QString &b)
{
    return {QStringLiteral("PTY,raw,echo=0,link=") + a,
            QStringLiteral("PTY,raw,echo=0,link=") + b};
}

// Records every event of a client in order.
struct TEventLog {
    struct Entry {
        std::string Kind;   // coils, inputs, holding, input, write, error, mismatch
        int Count = 0;
        uint8_t Code1 = 0, Code2 = 0;
        tv::TMismatchKind Mismatch = tv::TMismatchKind::FunctionCode;
        std::vector<uint16_t> Words;
        QByteArray Raw;
    };
    std::vector<Entry> Events;

    void Bind(tv::TkvProtocolClient &c)
    {
        auto data = [this](const char *kind) {
            return [this, kind](QObject *, const uint16_t *buf, int count) {
                Entry e;
                e.Kind = kind;
                e.Count = count;
                e.Words.assign(buf, buf + tv::kvBitBufferWords);
                Events.push_back(e);
            };
        };
        c.OnReadCoils = data("coils");
        c.OnReadInputBits = data("inputs");
        c.OnReadHoldingRegisters = data("holding");
        c.OnReadInputRegisters = data("input");
        c.OnWriteResult = data("write");
        c.OnResponseError = [this](uint8_t fc, uint8_t code, const QByteArray &raw) {
            Entry e;
            e.Kind = "error";
            e.Code1 = fc;
            e.Code2 = code;
            e.Raw = raw;
            Events.push_back(e);
        };
        c.OnResponseMismatch = [this](uint8_t req, uint8_t resp, const QByteArray &raw, tv::TMismatchKind k) {
            Entry e;
            e.Kind = "mismatch";
            e.Code1 = req;
            e.Code2 = resp;
            e.Mismatch = k;
            e.Raw = raw;
            Events.push_back(e);
        };
    }
    size_t Size() const { return Events.size(); }
    const Entry &Last() const { return Events.back(); }
    bool WaitCount(size_t n, int ms = 3000)
    {
        return WaitFor([&] { return Events.size() >= n; }, ms);
    }
};

inline QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

} // namespace tvtest
