// The Modbus TCP client against a libmodbus server and a raw socket peer.

#include "ModbusTcpPeer.h"
#include "PlcTestSupport.h"
#include "plc/ModbusTCPClient.h"
#include "plc/ModbusTexts.h"

#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <arpa/inet.h>
#include <memory>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tv;
using namespace tvtest;

namespace {

class ModbusTcpClient : public TClientTest<TkvModBusTCPClient> {
protected:
    void ConnectTo(quint16 port)
    {
        Client.Addr = QStringLiteral("127.0.0.1");
        Client.Port = QString::number(port);
        ASSERT_TRUE(Client.Connect());
        ASSERT_TRUE(WaitFor([&] { return Client.Connected(); }));
    }
};

// A peer that answers with exactly the bytes a case needs.
class RawPeer {
public:
    RawPeer() { Server.listen(QHostAddress::LocalHost, 0); }
    quint16 Port() const { return Server.serverPort(); }
    bool Accept()
    {
        if (!WaitFor([&] { return Server.hasPendingConnections(); }))
            return false;
        Sock = Server.nextPendingConnection();
        return Sock != nullptr;
    }
    // The next request the client sent.
    QByteArray Request(int size = 12)
    {
        WaitFor([&] { return Pending.size() + Sock->bytesAvailable() >= size; });
        Pending += Sock->readAll();
        const QByteArray r = Pending.left(size);
        Pending.remove(0, size);
        return r;
    }
    void Send(const QByteArray &b)
    {
        Sock->write(b);
        Sock->flush();
    }
    QTcpServer Server;
    QTcpSocket *Sock = nullptr;
    QByteArray Pending;
};

} // namespace

TEST_F(ModbusTcpClient, ReadsAndWritesLibmodbusServer)
{
    TModbusTestServer server;
    ASSERT_TRUE(server.StartTcp());
    server.With([](modbus_mapping_t &m) {
        m.tab_registers[1000] = 0x4242;
        return 0;
    });
    Client.UnitID = 1;
    ConnectTo(quint16(server.Port()));

    int nodelay = 0;
    socklen_t len = sizeof nodelay;
    ASSERT_EQ(getsockopt(int(Client.SocketDescriptor()), IPPROTO_TCP, TCP_NODELAY, &nodelay, &len), 0);
    EXPECT_NE(nodelay, 0);

    ReadAndWriteServer(Client, Log, server);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Log.Size(), 8u);
    ASSERT_TRUE(Client.WriteDWord(40, 0x12345678));
    ASSERT_TRUE(Log.WaitCount(9));
    ASSERT_TRUE(Client.WriteString(50, "ABC"));
    ASSERT_TRUE(Log.WaitCount(10));
    EXPECT_FALSE(Client.WriteString(50, ""));
    EXPECT_EQ(Log.Events[8].Kind, "write");
    EXPECT_EQ(Log.Events[9].Kind, "write");
    server.With([](modbus_mapping_t &m) {
        EXPECT_EQ(m.tab_registers[40], 0x1234);
        EXPECT_EQ(m.tab_registers[41], 0x5678);
        EXPECT_EQ(m.tab_registers[50], 0x4142);
        EXPECT_EQ(m.tab_registers[51], 0x4300);
        return 0;
    });

    // The base register moves every request.
    Client.BaseRegister = 1000;
    ASSERT_TRUE(Client.ReadHoldingRegister(0));
    ASSERT_TRUE(Log.WaitCount(11));
    EXPECT_EQ(Log.Last().Words[0], 0x4242);
    Client.BaseRegister = 0;

    // Beyond the server's registers: an exception reply.
    ASSERT_TRUE(Client.ReadHoldingRegisters(9999, 10));
    ASSERT_TRUE(Log.WaitCount(12));
    EXPECT_EQ(Log.Last().Kind, "error");
    EXPECT_EQ(Log.Last().Code1, mbReadHoldingRegisters);
    EXPECT_EQ(Log.Last().Code2, 2);
    EXPECT_TRUE(TcpResponseErrorText(Log.Last().Code2, Log.Last().Raw).startsWith(QStringLiteral("Válasz hiba: Illegal register. ")));
    EXPECT_EQ(Client.LastTransactionID(), 12);

    Spin(50);
    EXPECT_EQ(Log.Size(), 12u);   // one event per request
}

TEST_F(ModbusTcpClient, RefusedConnectionIsReportedAndRetried)
{
    const quint16 port = FreeTcpPort();
    QStringList errors;
    std::vector<TSocketState> states;
    Client.OnError = [&](QObject *, const QString &t) { errors << t; };
    Client.OnChangeState = [&](QObject *, TSocketState, TSocketState s) { states.push_back(s); };
    Client.Addr = QStringLiteral("127.0.0.1");
    Client.Port = QString::number(port);
    Client.Connect();
    ASSERT_TRUE(WaitFor([&] { return !errors.isEmpty() && Client.State() == wsClosed; }));
    EXPECT_FALSE(Client.Connected());
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), wsClosed);

    // A request on the closed socket sends nothing and starts a new attempt.
    errors.clear();
    EXPECT_FALSE(Client.ReadHoldingRegisters(0, 1));
    ASSERT_TRUE(WaitFor([&] { return !errors.isEmpty(); }));

    // The server comes up: the next attempt connects.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
    Client.Connect();
    ASSERT_TRUE(WaitFor([&] { return Client.Connected(); }));
    EXPECT_EQ(states.back(), wsConnected);

    // A bad address is refused at once.
    Client.Port = QStringLiteral("x");
    errors.clear();
    EXPECT_FALSE(Client.Connect());
    EXPECT_FALSE(errors.isEmpty());
}

TEST_F(ModbusTcpClient, RepliesInPiecesAndLateReplies)
{
    RawPeer peer;
    ConnectTo(peer.Port());
    ASSERT_TRUE(peer.Accept());

    // First request after connect: id 1, low byte first.
    ASSERT_TRUE(Client.ReadHoldingRegisters(0, 2));
    EXPECT_EQ(peer.Request().toHex(' '), "01 00 00 00 00 06 ff 03 00 00 00 02");
    const QByteArray reply = Hex("010000000007ff030412345678");
    peer.Send(reply.left(5));
    Spin(30);
    peer.Send(reply.mid(5, 4));
    Spin(30);
    EXPECT_EQ(Log.Size(), 0u);   // not decided on a part
    peer.Send(reply.mid(9));
    ASSERT_TRUE(Log.WaitCount(1));
    EXPECT_EQ(Log.Last().Kind, "holding");
    EXPECT_EQ(Log.Last().Words[1], 0x5678);

    // Request 2 goes unanswered; request 3 asks other registers. The late
    // reply to 2 arrives first, in the same chunk as the reply to 3.
    ASSERT_TRUE(Client.ReadHoldingRegisters(0, 2));
    peer.Request();
    ASSERT_TRUE(Client.ReadHoldingRegisters(10, 1));
    EXPECT_EQ(peer.Request().left(2).toHex(), "0300");
    peer.Send(Hex("020000000007ff03040bad0bad") + Hex("030000000005ff03020042"));
    ASSERT_TRUE(Log.WaitCount(2));
    Spin(30);
    ASSERT_EQ(Log.Size(), 2u);
    EXPECT_EQ(Log.Last().Count, 1);
    EXPECT_EQ(Log.Last().Words[0], 0x42);

    // A request given up after its time-out: its reply fires nothing.
    ASSERT_TRUE(Client.ReadHoldingRegisters(0, 1));
    peer.Request();
    Client.AbandonRequest();
    EXPECT_FALSE(Client.RequestPending());
    peer.Send(Hex("040000000005ff03020001"));
    Spin(50);
    EXPECT_EQ(Log.Size(), 2u);

    // A reply with an id never sent, with another function code, an exception.
    struct Case {
        const char *Reply;
        const char *Kind;
        uint8_t Code1, Code2;
        TMismatchKind Mismatch;
    };
    const Case cases[] = {
        {"770000000005ff03020001", "mismatch", 5, 0x77, TMismatchKind::TransactionID},
        {"060000000005ff04020001", "mismatch", 3, 4, TMismatchKind::FunctionCode},
        {"070000000003ff8306", "error", 3, 6, TMismatchKind::FunctionCode},
    };
    for (const Case &c : cases) {
        const size_t before = Log.Size();
        ASSERT_TRUE(Client.ReadHoldingRegisters(0, 1));
        peer.Request();
        peer.Send(Hex(c.Reply));
        ASSERT_TRUE(Log.WaitCount(before + 1)) << c.Reply;
        EXPECT_EQ(Log.Last().Kind, c.Kind) << c.Reply;
        EXPECT_EQ(Log.Last().Code1, c.Code1) << c.Reply;
        EXPECT_EQ(Log.Last().Code2, c.Code2) << c.Reply;
        EXPECT_EQ(Log.Last().Raw, Hex(c.Reply)) << c.Reply;
        if (Log.Last().Kind == "mismatch") {
            EXPECT_EQ(Log.Last().Mismatch, c.Mismatch) << c.Reply;
            EXPECT_EQ(TcpMismatchText(c.Mismatch == TMismatchKind::TransactionID),
                      c.Mismatch == TMismatchKind::TransactionID ? kvWrongTransactionText : kvWrongFunctionText);
        }
    }

    // Garbage is dropped; the stream goes on with the next whole reply.
    const size_t before = Log.Size();
    ASSERT_TRUE(Client.ReadHoldingRegisters(0, 1));
    peer.Request();
    peer.Send(Hex("deadbeefdeadbeef"));
    Spin(30);
    EXPECT_EQ(Log.Size(), before);
    peer.Send(Hex("080000000005ff03020063"));
    ASSERT_TRUE(Log.WaitCount(before + 1));
    EXPECT_EQ(Log.Last().Words[0], 0x63);

    // The peer closes: the state says so.
    std::vector<TSocketState> states;
    Client.OnChangeState = [&](QObject *, TSocketState, TSocketState s) { states.push_back(s); };
    peer.Sock->close();
    ASSERT_TRUE(WaitFor([&] { return !Client.Connected(); }));
    ASSERT_TRUE(WaitFor([&] { return !states.empty() && states.back() == wsClosed; }));
}

// A read armed ahead goes out when the reply in flight arrives; the next
// read takes it over only when it is the same read to the same unit, and a
// read ahead given up never lands in a later request's place.
TEST_F(ModbusTcpClient, ReadAheadIsTakenOverOnlyWhenItIsTheNextRead)
{
    RawPeer peer;
    ConnectTo(peer.Port());
    ASSERT_TRUE(peer.Accept());
    const auto noMoreRequests = [&] {
        Spin(30);
        return peer.Pending.isEmpty() && peer.Sock->bytesAvailable() == 0;
    };

    // Taken over: the read ahead (id 2) goes out on the reply to 1 without
    // being asked; asking for it sends nothing more, and its reply, in
    // before it was asked for, comes once it is.
    ASSERT_TRUE(Client.ReadHoldingRegisters(0, 1));
    EXPECT_EQ(peer.Request().toHex(' '), "01 00 00 00 00 06 ff 03 00 00 00 01");
    Client.ReadAhead(255, 0, mbReadHoldingRegisters, 10, 1);
    Spin(30);
    peer.Send(Hex("010000000005ff03020011"));
    EXPECT_EQ(peer.Request().toHex(' '), "02 00 00 00 00 06 ff 03 00 0a 00 01");
    peer.Send(Hex("020000000005ff03020022"));
    ASSERT_TRUE(Log.WaitCount(1));
    Spin(30);
    ASSERT_EQ(Log.Size(), 1u);
    EXPECT_EQ(Log.Last().Words[0], 0x11);
    ASSERT_TRUE(Client.ReadHoldingRegisters(10, 1));
    ASSERT_TRUE(Log.WaitCount(2));
    EXPECT_EQ(Log.Last().Words[0], 0x22);
    EXPECT_TRUE(noMoreRequests());

    // Not the next read: another register, another unit, another base. The
    // read ahead went out, its reply comes first and is dropped; the read
    // asked for gets its own id and its own reply.
    struct Case {
        uint8_t Unit;
        uint16_t Base;
    };
    Client.BaseRegister = 100;
    const Case cases[] = {{255, 100}, {7, 100}, {255, 0}};
    uint8_t id = 3;
    for (const Case &c : cases) {
        const size_t before = Log.Size();
        ASSERT_TRUE(Client.ReadHoldingRegisters(0, 1));
        EXPECT_EQ(uint8_t(peer.Request()[0]), id);
        Client.ReadAhead(c.Unit, c.Base, mbReadHoldingRegisters, c.Unit == 255 && c.Base == 100 ? 5 : 6, 1);
        Spin(30);
        peer.Send(Hex("000000000005ff03020001").replace(0, 1, QByteArray(1, char(id))));
        const QByteArray ahead = peer.Request();
        EXPECT_EQ(uint8_t(ahead[0]), uint8_t(id + 1)) << int(c.Unit);
        ASSERT_TRUE(Log.WaitCount(before + 1));
        ASSERT_TRUE(Client.ReadHoldingRegisters(6, 1));
        const QByteArray asked = peer.Request();
        EXPECT_EQ(uint8_t(asked[0]), uint8_t(id + 2)) << int(c.Unit);
        EXPECT_EQ(asked.mid(6).toHex(' '), "ff 03 00 6a 00 01");
        peer.Send(ahead.left(4) + Hex("0005") + ahead.mid(6, 2) + Hex("020bad"));
        peer.Send(asked.left(4) + Hex("0005ff03020042"));
        ASSERT_TRUE(Log.WaitCount(before + 2));
        Spin(30);
        ASSERT_EQ(Log.Size(), before + 2) << int(c.Unit);
        EXPECT_EQ(Log.Last().Kind, "holding");
        EXPECT_EQ(Log.Last().Words[0], 0x42);
        id = uint8_t(id + 3);
    }
    Client.BaseRegister = 0;

    // Given up with the request in flight (its time-out): the late reply
    // fires nothing, whatever went ahead on it is dropped, the next read
    // gets its own reply.
    const size_t before = Log.Size();
    ASSERT_TRUE(Client.ReadHoldingRegisters(0, 1));
    EXPECT_EQ(uint8_t(peer.Request()[0]), id);
    Client.ReadAhead(255, 0, mbReadHoldingRegisters, 1, 1);
    Spin(30);
    Client.AbandonRequest();
    peer.Send(Hex("000000000005ff03020001").replace(0, 1, QByteArray(1, char(id))));
    Spin(30);
    ASSERT_TRUE(Client.ReadHoldingRegisters(1, 1));
    QByteArray next = peer.Request();
    if (uint8_t(next[0]) == uint8_t(id + 1)) {   // the read ahead went out first: answered, dropped
        peer.Send(next.left(4) + Hex("0005ff03020bad"));
        next = peer.Request();
    }
    EXPECT_EQ(uint8_t(next[0]), uint8_t(id + 2));
    peer.Send(next.left(4) + Hex("0005ff03020077"));
    ASSERT_TRUE(Log.WaitCount(before + 1));
    Spin(30);
    ASSERT_EQ(Log.Size(), before + 1);
    EXPECT_EQ(Log.Last().Words[0], 0x77);
}

// A client goes with its socket thread, whatever is under way: connecting,
// a request in flight, a read armed ahead, a reply on its way.
TEST(ModbusTcpClientLife, GoesWithItsSocketThreadWhateverIsUnderWay)
{
    EnsureApp();
    TModbusTestServer server;
    ASSERT_TRUE(server.StartTcp());
    const auto threads = [] {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    // The socket threads of the tests before may still be on their way out:
    // counted once the number holds still.
    auto before = threads();
    for (int still = 0, tries = 0; still < 5 && tries < 100; ++tries) {
        Spin(20);
        const auto now = threads();
        still = now == before ? still + 1 : 0;
        before = now;
    }
    for (int stage = 0; stage < 4; ++stage) {
        auto client = std::make_unique<TkvModBusTCPClient>();
        client->Addr = QStringLiteral("127.0.0.1");
        client->Port = QString::number(server.Port());
        ASSERT_TRUE(client->Connect());
        if (stage > 0) {
            ASSERT_TRUE(WaitFor([&] { return client->Connected(); }));
            ASSERT_TRUE(client->ReadHoldingRegisters(0, 10));
            if (stage > 1)
                client->ReadAhead(255, 0, mbReadHoldingRegisters, 10, 10);
            if (stage > 2)
                Spin(20);   // the reply (and the read ahead) under way or in
        }
        client.reset();
        Spin(20);
    }
    // A joined QThread's system thread may still be on its way out.
    WaitFor([&] { return threads() == before; }, 2000);
    EXPECT_EQ(threads(), before);
}

TEST(ModbusTcpClientLife, ClientsOnOneThreadShareWakesAndMayGoInEachOthersHandlers)
{
    // Replies of several clients that came while their thread was busy are
    // handed on in one turn; a client that goes in another one's handler
    // while its own reply waits must never be handed it.
    EnsureApp();
    TModbusTestServer server;
    ASSERT_TRUE(server.StartTcp());
    server.With([](modbus_mapping_t &m) { return m.tab_registers[0] = 7; });
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<TkvModBusTCPClient>> clients;
        std::vector<int> replies(4, 0);
        for (int i = 0; i < 4; ++i) {
            clients.push_back(std::make_unique<TkvModBusTCPClient>());
            TkvModBusTCPClient &c = *clients.back();
            c.Addr = QStringLiteral("127.0.0.1");
            c.Port = QString::number(server.Port());
            // Round 0: every reply is handed on; later rounds: the first
            // handler takes every other client (all replies are in by then).
            c.OnReadHoldingRegisters = [&, i, round](QObject *, const uint16_t *b, int n) {
                EXPECT_EQ(n, 1);
                EXPECT_EQ(b[0], 7);
                ++replies[size_t(i)];
                if (round > 0)
                    for (int j = 0; j < 4; ++j)
                        if (j != i)
                            clients[size_t(j)].reset();
            };
            ASSERT_TRUE(c.Connect());
        }
        ASSERT_TRUE(WaitFor([&] {
            return std::all_of(clients.begin(), clients.end(), [](const auto &c) { return c->Connected(); });
        }));
        for (auto &c : clients)
            ASSERT_TRUE(c->ReadHoldingRegisters(0, 1));
        // The replies reach the socket threads while this thread is busy.
        QThread::msleep(100);
        Spin(50);
        const int handled = int(std::count(replies.begin(), replies.end(), 1));
        EXPECT_EQ(handled, round == 0 ? 4 : 1) << "round " << round;
        EXPECT_EQ(std::count_if(replies.begin(), replies.end(), [](int n) { return n > 1; }), 0);
    }
}

TEST_F(ModbusTcpClient, ConnectAttemptEndsByItself)
{
    // A listener that never accepts, its queue filled: further connects hang.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(std::make_unique<QTcpSocket>());
        fillers.back()->connectToHost(QHostAddress::LocalHost, ntohs(a.sin_port));
    }
    Spin(100);

    QStringList errors;
    Client.OnError = [&](QObject *, const QString &t) { errors << t; };
    Client.Addr = QStringLiteral("127.0.0.1");
    Client.Port = QString::number(ntohs(a.sin_port));
    Client.ConnectTimeOut = 200;
    Client.Connect();
    ASSERT_TRUE(WaitFor([&] { return !errors.isEmpty() && Client.State() == wsClosed; }, 5000));
    EXPECT_EQ(errors.last(), QStringLiteral("Connect time out"));
    EXPECT_FALSE(Client.Connected());
    fillers.clear();
    ::close(listener);
}

// The thread peer the client benchmarks compare against: libmodbus's own
// client finds it answering as a Modbus server does, and so does ours.
TEST(ModbusTcpPeer, AnswersLibmodbusAndOurClient)
{
    EnsureApp();
    TModbusTcpPeer peer;
    ASSERT_TRUE(peer.StartTcp());
    peer.With([](TModbusTcpPeer::TMemory &m, const std::string &) {
        m.Input[7] = 0x0707;
        return 0;
    });
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", peer.Port());
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(modbus_connect(ctx), 0);
    modbus_set_slave(ctx, 5);
    const uint16_t words[3] = {0x1111, 0x2222, 0x3333};
    EXPECT_EQ(modbus_write_registers(ctx, 100, 3, words), 3);
    EXPECT_EQ(modbus_write_register(ctx, 101, 0xABCD), 1);
    uint16_t got[125] = {};
    ASSERT_EQ(modbus_read_registers(ctx, 100, 3, got), 3);
    EXPECT_EQ(got[0], 0x1111);
    EXPECT_EQ(got[1], 0xABCD);
    EXPECT_EQ(got[2], 0x3333);
    ASSERT_EQ(modbus_read_input_registers(ctx, 7, 1, got), 1);
    EXPECT_EQ(got[0], 0x0707);
    EXPECT_EQ(modbus_read_registers(ctx, 65535 - 124, 125, got), 125);
    EXPECT_EQ(peer.With([](TModbusTcpPeer::TMemory &, const std::string &last) { return uint8_t(last[6]); }), 5);

    // Refusals come back as exception replies on a connection that stays usable.
    struct Refusal {
        const char *what;
        std::function<int()> call;
        int errnoValue;
    };
    uint8_t bits[8];
    const Refusal refusals[] = {
        {"coils: no such function", [&] { return modbus_read_bits(ctx, 0, 8, bits); }, EMBXILFUN},
        {"past the last register", [&] { return modbus_read_registers(ctx, 65530, 10, got); }, EMBXILADD},
        {"past the last input", [&] { return modbus_read_input_registers(ctx, 65535, 2, got); }, EMBXILADD},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.what);
        errno = 0;
        EXPECT_EQ(r.call(), -1);
        EXPECT_EQ(errno, r.errnoValue);
    }
    EXPECT_EQ(modbus_read_registers(ctx, 102, 1, got), 1);
    EXPECT_EQ(got[0], 0x3333);
    modbus_close(ctx);
    modbus_free(ctx);

    TkvModBusTCPClient client;
    client.UnitID = 1;
    client.Addr = QStringLiteral("127.0.0.1");
    client.Port = QString::number(peer.Port());
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(WaitFor([&] { return client.Connected(); }));
    std::vector<uint16_t> read;
    client.OnReadHoldingRegisters = [&](QObject *, const uint16_t *b, int n) { read.assign(b, b + n); };
    ASSERT_TRUE(client.ReadHoldingRegisters(100, 3));
    ASSERT_TRUE(WaitFor([&] { return !read.empty(); }));
    EXPECT_EQ(read, (std::vector<uint16_t>{0x1111, 0xABCD, 0x3333}));
}

