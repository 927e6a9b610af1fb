#pragma once
// Shared pieces of the PLC client tests: the Qt application, bounded waits,
// socat peers, an event recorder, the client fixture and the round trip
// every client makes against a libmodbus server.

#include "ModbusTestServer.h"
#include "plc/ModbusUtils.h"
#include "plc/ProtocolClient.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/prctl.h>
#include <vector>

namespace tvtest {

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
        // Bit i of a bit read: bit i mod 16 of word i div 16.
        int Bit(int i) const { return (Words[size_t(i / 16)] >> (i % 16)) & 1; }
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
    // The event a request brought: null when it was not sent or nothing came.
    const Entry *Reply(bool sent, int ms = 3000)
    {
        const size_t n = Events.size();
        if (!sent || !WaitCount(n + 1, ms))
            return nullptr;
        return &Events[n];
    }
};

inline QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

// An RTU frame from hex, its CRC appended.
inline QByteArray WithCrc(const char *hex)
{
    QByteArray f = QByteArray::fromHex(hex);
    const uint16_t crc = tv::CalcCrc16(reinterpret_cast<const uint8_t *>(f.constData()), size_t(f.size()));
    f.append(char(crc & 0xFF));
    f.append(char(crc >> 8));
    return f;
}

// A client of type C with every event recorded in Log.
template <class C>
class TClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        Log.Bind(Client);
    }
    C Client;
    TEventLog Log;
};

// Writes each way, one acknowledged request each: register 20 := $BEEF,
// registers 30-32 := 1, 2, 3, coil 100 := 1, coils 200-203 := 1, 0, 1, 1.
inline void WriteEachWay(tv::TkvProtocolClient &c, TEventLog &log)
{
    const uint16_t values[] = {1, 2, 3};
    const bool coils[] = {true, false, true, true};
    for (const auto &send : std::initializer_list<std::function<bool()>>{
             [&] { return c.WriteRegister(20, 0xBEEF); }, [&] { return c.WriteRegisters(30, values); },
             [&] { return c.WriteCoil(100, true); }, [&] { return c.WriteCoils(200, 0, coils); }}) {
        const auto *e = log.Reply(send());
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Kind, "write");
    }
}

// Reads every area of a libmodbus server through a connected client and
// writes each way: 4 reads, then 4 writes, one event each (8 in all).
inline void ReadAndWriteServer(tv::TkvProtocolClient &c, TEventLog &log, TModbusTestServer &server)
{
    server.With([](modbus_mapping_t &m) {
        for (int i = 0; i < 10; ++i) {
            m.tab_registers[i] = uint16_t(i * 100 + 1);
            m.tab_input_registers[i] = uint16_t(0xA000 + i);
        }
        for (int b = 32; b < 64; ++b)   // coil word 2, every third bit
            m.tab_bits[b] = (b % 3) == 0;
        for (int b = 0; b < 16; ++b)
            m.tab_input_bits[b] = b >= 8;   // the upper half of input word 0
        return 0;
    });

    const auto *e = log.Reply(c.ReadHoldingRegisters(0, 10));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "holding");
    ASSERT_EQ(e->Count, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(e->Words[size_t(i)], i * 100 + 1);

    e = log.Reply(c.ReadInputRegisters(5, 3));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "input");
    EXPECT_EQ(e->Words[0], 0xA005);
    EXPECT_EQ(e->Words[2], 0xA007);

    // Both words of the block, all 16 bits of each.
    e = log.Reply(c.ReadCoils(2, 2));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "coils");
    ASSERT_EQ(e->Count, 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(e->Bit(i), ((32 + i) % 3) == 0 ? 1 : 0) << i;

    e = log.Reply(c.ReadInputBits(0, 1));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "inputs");
    EXPECT_EQ(e->Count, 16);
    EXPECT_EQ(e->Words[0], 0xFF00);

    WriteEachWay(c, log);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    server.With([](modbus_mapping_t &m) {
        EXPECT_EQ(m.tab_registers[20], 0xBEEF);
        EXPECT_EQ(m.tab_registers[30], 1);
        EXPECT_EQ(m.tab_registers[32], 3);
        EXPECT_EQ(m.tab_bits[100], 1);
        EXPECT_EQ(m.tab_bits[200], 1);
        EXPECT_EQ(m.tab_bits[201], 0);
        EXPECT_EQ(m.tab_bits[203], 1);
        return 0;
    });
}

} // namespace tvtest
