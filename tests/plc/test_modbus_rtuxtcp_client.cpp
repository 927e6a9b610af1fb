// The Modbus RTU-over-TCP client: a libmodbus RTU server on a pty joined to
// a TCP port by socat, and a raw socket peer. Reply decoding (CRC, noise) is
// shared with the serial client and tested there; here the TCP link.

#include "PlcTestSupport.h"
#include "plc/ModbusRTUxTCPClient.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tv;
using namespace tvtest;

namespace {

class ModbusRtuOverTcpClient : public TClientTest<TkvModBusRTUxTCPClient> {
protected:
    void SetUp() override
    {
        TClientTest::SetUp();
        Client.Addr = QStringLiteral("127.0.0.1");
    }
};

} // namespace

TEST_F(ModbusRtuOverTcpClient, ReadsAndWritesLibmodbusServerThroughSocat)
{
    QTemporaryDir dir;
    const QString pty = dir.filePath(QStringLiteral("rtu"));
    const quint16 port = FreeTcpPort();
    TSocat socat;
    ASSERT_TRUE(socat.Start({QStringLiteral("PTY,raw,echo=0,link=") + pty,
                             QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port)},
                            {pty}));
    TModbusTestServer server;
    ASSERT_TRUE(server.StartRtu(pty.toStdString(), 17));
    Client.Port = QString::number(port);
    Client.SlaveAddress = 17;
    // socat may still be getting its listener up.
    ASSERT_TRUE(WaitFor([&] {
        if (Client.Connected())
            return true;
        if (Client.State() == wsClosed) {
            Client.Connect();
            Spin(20);
        }
        return false;
    }, 5000));

    ReadAndWriteServer(Client, Log, server);
    EXPECT_EQ(Log.Size(), 8u);
}

TEST_F(ModbusRtuOverTcpClient, ChecksCrcAssemblesRepliesAndDropsLateOnes)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    Client.Port = QString::number(listener.serverPort());
    Client.SlaveAddress = 9;
    Client.AutoConnect = false;   // a request on a closed socket opens it anyway
    EXPECT_FALSE(Client.ReadHoldingRegisters(0, 1));
    ASSERT_TRUE(WaitFor([&] { return listener.hasPendingConnections(); }));
    QTcpSocket *peer = listener.nextPendingConnection();
    ASSERT_TRUE(WaitFor([&] { return Client.Connected(); }));
    QByteArray pending;
    auto request = [&](int size) {
        WaitFor([&] { return pending.size() + peer->bytesAvailable() >= size; });
        pending += peer->readAll();
        const QByteArray r = pending.left(size);
        pending.remove(0, size);
        return r;
    };
    auto send = [&](const QByteArray &b) {
        peer->write(b);
        peer->flush();
    };

    ASSERT_TRUE(Client.ReadCoils(2, 3));
    EXPECT_EQ(request(8).left(6).toHex(' '), "09 01 00 20 00 30");

    // Split over three chunks, with a trailing byte in the last one.
    const QByteArray reply = WithCrc("090106010203040506");
    send(reply.left(2));
    Spin(20);
    send(reply.mid(2, 5));
    Spin(20);
    EXPECT_EQ(Log.Size(), 0u);
    send(reply.mid(7) + QByteArray(1, '\0'));
    ASSERT_TRUE(Log.WaitCount(1));
    EXPECT_EQ(Log.Last().Kind, "coils");
    EXPECT_EQ(Log.Last().Count, 48);
    EXPECT_EQ(Log.Last().Words[2], 0x0605);

    // Over TCP too, a reply with a broken CRC is an error, never data.
    ASSERT_TRUE(Client.ReadHoldingRegisters(0, 1));
    request(8);
    QByteArray bad = WithCrc("0903021234");
    bad[4] = 0x35;
    send(bad);
    ASSERT_TRUE(Log.WaitCount(2));
    EXPECT_EQ(Log.Last().Kind, "error");
    EXPECT_EQ(Log.Last().Code2, kvCrcError);

    // A late reply to a request given up does not land in the next one.
    ASSERT_TRUE(Client.ReadHoldingRegisters(0, 1));
    request(8);
    Client.AbandonRequest();
    ASSERT_TRUE(Client.ReadHoldingRegisters(100, 2));
    request(8);
    send(WithCrc("0903020bad"));
    Spin(30);
    EXPECT_EQ(Log.Size(), 2u);
    send(WithCrc("09030400640065"));
    ASSERT_TRUE(Log.WaitCount(3));
    EXPECT_EQ(Log.Last().Words[0], 100);
    EXPECT_EQ(Log.Last().Words[1], 101);

    // The write echo.
    ASSERT_TRUE(Client.WriteCoil(3, true));
    const QByteArray wr = request(8);
    EXPECT_EQ(wr.toHex(' '), WithCrc("09050003ff00").toHex(' '));
    send(wr);
    ASSERT_TRUE(Log.WaitCount(4));
    EXPECT_EQ(Log.Last().Kind, "write");
}
