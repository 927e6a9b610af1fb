// The Modbus RTU client on a pty pair made by socat: a libmodbus RTU server
// or a raw peer on the other end.

#include "PlcTestSupport.h"
#include "plc/ModbusRTUClient.h"
#include "plc/ModbusTexts.h"

#include <QSerialPort>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tv;
using namespace tvtest;

namespace {

class ModbusRtuClient : public TClientTest<TkvModBusRTUClient> {
protected:
    void SetUp() override
    {
        TClientTest::SetUp();
        ASSERT_TRUE(Dir.isValid());
        A = Dir.filePath(QStringLiteral("a"));
        B = Dir.filePath(QStringLiteral("b"));
        Client.Port = A;   // a path is used as it is
        Client.BaudRate = 19200;
        Client.Parity = 2;
        Client.DataBits = 8;
        Client.StopBits = 1;
    }

    QTemporaryDir Dir;
    QString A, B;
    TSocat Socat;
};

} // namespace

TEST_F(ModbusRtuClient, ReadsAndWritesLibmodbusServer)
{
    ASSERT_TRUE(Socat.Start(PtyPairArgs(A, B), {A, B}));
    TModbusTestServer server;
    ASSERT_TRUE(server.StartRtu(B.toStdString(), 5));
    int opened = 0;
    Client.OnAfterOpen = [&](QObject *) { ++opened; };
    Client.SlaveAddress = 5;
    ASSERT_TRUE(Client.Connect());
    EXPECT_EQ(opened, 1);
    Client.SetDTR(true);

    ReadAndWriteServer(Client, Log, server);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Log.Size(), 8u);

    // Beyond the registers: an exception.
    ASSERT_TRUE(Client.ReadHoldingRegisters(9995, 10));
    ASSERT_TRUE(Log.WaitCount(9));
    EXPECT_EQ(Log.Last().Kind, "error");
    EXPECT_EQ(Log.Last().Code2, 2);

    // Another slave on the line: this server does not answer for it.
    Client.SlaveAddress = 6;
    ASSERT_TRUE(Client.ReadHoldingRegisters(0, 1));
    Spin(100);
    EXPECT_EQ(Log.Size(), 9u);
    EXPECT_TRUE(Client.RequestPending());
}

TEST_F(ModbusRtuClient, FailedOpenIsReportedAndRetried)
{
    QStringList errors;
    Client.OnError = [&](QObject *, const QString &t) { errors << t; };
    EXPECT_FALSE(Client.Connect());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(A));
    EXPECT_FALSE(Client.Connected());
    EXPECT_FALSE(Client.ReadHoldingRegisters(0, 1));   // tries to open, fails again
    EXPECT_EQ(errors.size(), 2);

    ASSERT_TRUE(Socat.Start(PtyPairArgs(A, B), {A, B}));
    EXPECT_TRUE(Client.ReadHoldingRegisters(0, 1));   // opens it now
    EXPECT_TRUE(Client.Connected());
    int closed = 0;
    Client.OnAfterClose = [&](QObject *) { ++closed; };
    Client.Close();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(Client.Connect());
}

TEST_F(ModbusRtuClient, NoisySplitGarbledAndLateReplies)
{
    ASSERT_TRUE(Socat.Start(PtyPairArgs(A, B), {A, B}));
    QSerialPort peer(B);
    ASSERT_TRUE(peer.open(QIODevice::ReadWrite));
    auto request = [&](int size) {
        WaitFor([&] { return peer.bytesAvailable() >= size; });
        return peer.read(size);
    };
    auto send = [&](const QByteArray &b) {
        peer.write(b);
        peer.flush();
    };
    Client.SlaveAddress = 1;
    ASSERT_TRUE(Client.Connect());

    ASSERT_TRUE(Client.ReadHoldingRegisters(0, 10));
    EXPECT_EQ(request(8).toHex(' '), "01 03 00 00 00 0a c5 cd");
    // Noise, then the reply a byte at a time.
    QByteArray reply = WithCrc("011404") + WithCrc("0103140001000200030004000500060007000800090010");
    reply.prepend(QByteArray::fromHex("00ff"));
    for (char c : reply) {
        send(QByteArray(1, c));
        Spin(2);
    }
    ASSERT_TRUE(Log.WaitCount(1));
    Spin(20);
    ASSERT_EQ(Log.Size(), 1u);
    EXPECT_EQ(Log.Last().Kind, "holding");
    EXPECT_EQ(Log.Last().Words[9], 0x10);
    // The same bytes again: nothing is waiting for them.
    send(reply);
    Spin(50);
    EXPECT_EQ(Log.Size(), 1u);

    // A wrong CRC is an error, never data.
    ASSERT_TRUE(Client.ReadHoldingRegisters(0, 1));
    request(8);
    QByteArray bad = WithCrc("0103020102");
    bad[3] = 0x7F;
    send(bad);
    ASSERT_TRUE(Log.WaitCount(2));
    EXPECT_EQ(Log.Last().Kind, "error");
    EXPECT_EQ(Log.Last().Code2, kvCrcError);
    EXPECT_EQ(Log.Last().Raw, bad);
    EXPECT_EQ(RtuResponseErrorText(Log.Last().Code2), QStringLiteral("Válasz hiba: CRC error"));

    // The coil request goes unanswered; its reply comes during the next one.
    ASSERT_TRUE(Client.ReadCoils(0, 1));
    request(8);
    ASSERT_TRUE(Client.ReadHoldingRegisters(5, 2));
    request(8);
    send(WithCrc("01010201ff") + WithCrc("010304aaaabbbb"));
    ASSERT_TRUE(Log.WaitCount(3));
    Spin(30);
    ASSERT_EQ(Log.Size(), 3u);
    EXPECT_EQ(Log.Last().Kind, "holding");
    EXPECT_EQ(Log.Last().Words[1], 0xBBBB);

    // Write echo and a reply to another function.
    ASSERT_TRUE(Client.WriteCoil(9, true));
    EXPECT_EQ(request(8).left(6).toHex(' '), "01 05 00 09 ff 00");
    send(WithCrc("01050009ff00"));
    ASSERT_TRUE(Log.WaitCount(4));
    EXPECT_EQ(Log.Last().Kind, "write");
    ASSERT_TRUE(Client.ReadInputRegisters(0, 1));
    request(8);
    send(WithCrc("0103020001"));
    ASSERT_TRUE(Log.WaitCount(5));
    EXPECT_EQ(Log.Last().Kind, "mismatch");
    EXPECT_EQ(Log.Last().Code1, mbReadInputRegisters);
    EXPECT_EQ(Log.Last().Code2, mbReadHoldingRegisters);
}
