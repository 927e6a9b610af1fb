// The FINS/TCP client: its frames, its end-code texts, and the client
// against a FINS/TCP server of our own (FinsTestServer.h).

#include "FinsTestServer.h"
#include "PlcTestSupport.h"
#include "plc/FinsTCPClient.h"
#include "plc/FinsTexts.h"

#include <gtest/gtest.h>

using namespace tv;
using namespace tvtest;

namespace {

// Takes the length from Size, so the size and right() checks in the frame tests measure the
// finished frame.
QByteArray Bytes(const TFinsRequest &r)
{
    return QByteArray(reinterpret_cast<const char *>(r.Bytes.data()), r.Size);
}

// A FINS/TCP reply frame: FINS header "c0 00 02 00 22 00 00 0a 00" + sid,
// then command, end code and data (hex).
QByteArray Reply(uint8_t sid, const char *commandEndData, uint32_t tcpError = 0)
{
    // Nine fixed bytes and the SID make the ten-byte FINS header. QByteArray::fromHex skips the
    // blank, so the grouping in the string has no effect on the bytes.
    QByteArray body = Hex("c0000200220000 0a00") + QByteArray(1, char(sid)) + Hex(commandEndData);
    QByteArray f = "FINS";
    // The length field counts what follows it: command and error code (8 bytes) plus the body. For
    // "0101 0000 1234 5678" the body is 10 + 8 = 18, so the field holds 26 and the whole frame is
    // 34 bytes.
    const uint32_t len = uint32_t(8 + body.size());
    // Each value goes out high byte first, by shifts of 24, 16, 8 and 0, so the result doesn't
    // depend on the byte order of the machine running the test.
    for (uint32_t v : {len, 2u, tcpError})
        for (int s = 24; s >= 0; s -= 8)
            f.append(char((v >> s) & 0xFF));
    return f + body;
}

TFinsReply Decode(const TFinsRequest &req, const QByteArray &f)
{
    return DecodeFinsReply(req, reinterpret_cast<const uint8_t *>(f.constData()), size_t(f.size()));
}

} // namespace

TEST(FinsFrames, Requests)
{
    // The node request has no FINS header: its length 0x0c covers command, error code and a zero
    // node number, 12 bytes, and the frame ends after 20.
    EXPECT_EQ(Bytes(MakeFinsNodeRequest()).toHex(' '), "46 49 4e 53 00 00 00 0c 00 00 00 00 00 00 00 00 00 00 00 00");

    TFinsAddress a;
    a.DA1 = 10;
    a.SA1 = 34;
    // The arguments after the address are SID, first word and word count. They show up below as
    // 07, 00 64 and 00 0a, and the nodes 10 and 34 as 0a and 22. The frame is 16 + 10 + 8 = 34
    // bytes, and its length field 0x1a is 34 less the 8 bytes up to and including that field.
    const QByteArray read = Bytes(MakeFinsRead(a, 7, 100, 10));
    ASSERT_EQ(read.size(), 34);
    EXPECT_EQ(read.left(16).toHex(' '), "46 49 4e 53 00 00 00 1a 00 00 00 02 00 00 00 00");
    EXPECT_EQ(read.mid(16, 10).toHex(' '), "80 00 00 00 0a 00 00 22 00 07");
    EXPECT_EQ(read.right(8).toHex(' '), "01 01 82 00 64 00 00 0a");

    // A count above 999 is cut, and Count has to agree with the number in the frame (0x03e7 =
    // 999), because the reply's length is judged by what was really asked.
    const TFinsRequest big = MakeFinsRead(a, 1, 0, 1500);
    EXPECT_EQ(big.Count, 999);
    EXPECT_EQ(Bytes(big).right(2).toHex(), "03e7");

    const uint16_t values[] = {0x1234, 0xBEEF};
    // Two words add four bytes to the 34 of a read, so the length field becomes 0x1e = 30. Data
    // words travel high byte first: 0x1234 as 12 34.
    const QByteArray write = Bytes(MakeFinsWrite(a, 2, 0x0102, values, 2));
    ASSERT_EQ(write.size(), 38);
    EXPECT_EQ(write.mid(4, 4).toHex(), "0000001e");
    EXPECT_EQ(write.mid(26).toHex(' '), "01 02 82 01 02 00 00 02 12 34 be ef");
}

TEST(FinsFrames, RepliesAreJudgedAgainstTheRequest)
{
    TFinsAddress a;
    const TFinsRequest read = MakeFinsRead(a, 5, 0, 2);
    // No data is needed here: the write request only serves as the thing its acknowledgement is
    // compared with.
    const TFinsRequest write = MakeFinsWrite(a, 5, 0, nullptr, 0);
    const TFinsRequest node = MakeFinsNodeRequest();
    struct Case {
        const char *Name;
        // A reference, so the three requests above must outlive the table.
        const TFinsRequest &Request;
        QByteArray Frame;
        TFinsReplyKind Kind;
        uint16_t Code;
    };
    // The rows also fix which check wins. A foreign SID drops a reply that is otherwise perfect,
    // and a FINS/TCP error code beats complete data. "short data" brings one word where two were
    // asked. A node reply is known by its own frame, even when a read is the current request.
    // "short node" announces 16 bytes after the length field but carries only 12.
    const Case cases[] = {
        {"data", read, Reply(5, "0101 0000 1234 5678"), TFinsReplyKind::Data, 0},
        {"write", write, Reply(5, "0102 0000"), TFinsReplyKind::WriteOk, 0},
        {"other sid", read, Reply(6, "0101 0000 1234 5678"), TFinsReplyKind::Dropped, 0},
        {"short data", read, Reply(5, "0101 0000 1234"), TFinsReplyKind::LengthError, kvFinsLengthError},
        {"no end code", read, Reply(5, "0101"), TFinsReplyKind::LengthError, kvFinsLengthError},
        {"end code", read, Reply(5, "0101 1103"), TFinsReplyKind::EndCode, 0x1103},
        {"tcp error", read, Reply(5, "0101 0000 1234 5678", 3), TFinsReplyKind::TcpError, kvFinsTcpError},
        {"other command", read, Reply(5, "0102 0000"), TFinsReplyKind::Mismatch, 0},
        {"node", node, Hex("46494e53000000100000000100000000 00000022 0000000a"), TFinsReplyKind::Node, 0},
        {"node when reading", read, Hex("46494e53000000100000000100000000 00000022 0000000a"), TFinsReplyKind::Node, 0},
        {"short node", node, Hex("46494e53000000100000000100000000 00000022"), TFinsReplyKind::LengthError, kvFinsLengthError},
    };
    for (const Case &c : cases) {
        const TFinsReply r = Decode(c.Request, c.Frame);
        EXPECT_EQ(int(r.Kind), int(c.Kind)) << c.Name;
        EXPECT_EQ(r.ErrorCode, c.Code) << c.Name;
    }
    // Count is in words, not bytes, and the words are already in host order: 56 78 on the wire
    // reads as 0x5678.
    const TFinsReply data = Decode(read, Reply(5, "0101 0000 1234 5678"));
    EXPECT_EQ(data.Count, 2);
    EXPECT_EQ(data.Data[1], 0x5678);
    // In the node reply the client's number comes first (0x22 = 34), then the server's (0x0a =
    // 10).
    const TFinsReply n = Decode(node, Hex("46494e53000000100000000100000000 00000022 0000000a"));
    EXPECT_EQ(n.ClientNode, 34);
    EXPECT_EQ(n.ServerNode, 10);

    // Frame lengths of a stream: a part, a whole frame, something else.
    const QByteArray f = Reply(5, "0101 0000 1234 5678");
    const auto len = [](const QByteArray &b) {
        return FinsFrameLength(reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size()));
    };
    // Zero means "wait for more bytes". Seven bytes end inside the length field; twenty hold the
    // full length, but the frame needs 34.
    EXPECT_EQ(len(f.left(7)), 0);
    EXPECT_EQ(len(f.left(20)), 0);
    // With two frames in the buffer only the first one's length comes back, so the second stays
    // for the next round.
    EXPECT_EQ(len(f + f), f.size());
    EXPECT_EQ(len(Hex("0001000000060103")), -1);
    // The start is right but the length is absurd. It has to be refused with -1, since a zero
    // would keep the reader waiting for bytes that never come.
    EXPECT_EQ(len(Hex("46494e53 7fffffff 00000002")), -1);
}

TEST(FinsTexts, EndCodes)
{
    const uint16_t codes[] = {
        0x0000, 0x0001, 0x0101, 0x0102, 0x0103, 0x0104, 0x0105, 0x0106, 0x0201, 0x0202, 0x0203, 0x0204, 0x0205,
        0x0301, 0x0302, 0x0303, 0x0304, 0x0401, 0x0402, 0x0501, 0x0502, 0x0503, 0x0504, 0x1001, 0x1002, 0x1003,
        0x1004, 0x1005, 0x1101, 0x1102, 0x1103, 0x1104, 0x1106, 0x1109, 0x110A, 0x110B, 0x110C, 0x2002, 0x2003,
        0x2004, 0x2005, 0x2006, 0x2007, 0x2101, 0x2102, 0x2103, 0x2105, 0x2106, 0x2107, 0x2108, 0x2201, 0x2202,
        0x2203, 0x2204, 0x2205, 0x2206, 0x2207, 0x2208, 0x2301, 0x2302, 0x2303, 0x2401, 0x2502, 0x2503, 0x2504,
        0x2505, 0x2506, 0x2507, 0x2509, 0x250A, 0x250D, 0x250F, 0x2510, 0x2601, 0x2602, 0x2604, 0x2605, 0x2606,
        0x2607, 0x2608, 0x2609, 0x260A, 0x260B, 0x3001, 0x4001};
    // Equal sizes keep the index below valid for both tables. The loop then compares by position,
    // so a new row in kvFinsResponses needs its code at the same place in this list.
    static_assert(std::size(codes) == std::size(kvFinsResponses));
    for (size_t i = 0; i < std::size(codes); ++i) {
        EXPECT_EQ(kvFinsResponses[i].ResponseCode, codes[i]) << i;
        EXPECT_FALSE(FinsResponseText(codes[i]).isEmpty()) << i;
    }

    const std::pair<uint16_t, const char *> texts[] = {
        {0x0000, "Normal completion"},
        {0x0101, "Local node error. Local node not part of Network Add to Network."},
        {0x0201, "Destination node error. Destination node not part of Network Add to Network."},
        {0x0401, "Not executable. An undefined command has been used. Check the command code and be sure that the Unit supports it."},
        {0x1103, "Parameter error. The first address is in an inaccessible area. Set a first address that is in an accessible area."},
        {0x2201, "Not executable in current mode: Not possible during execution."},
        {0x2206, "Not executable in current mode: Wrong PLC mode (Run)."},
        {0x2302, "No such device: Missing memory."},
        {0x2502, "Unit Error: Memory Error."},
        {0x250F, "Unit Error: Memory Error."},
        {0x2509, "Unit Error: SYSMAC BUS/2 error."},
        {0x3001, "Access Right Error: No access right."},
        {0x4001, "Abort: Service aborted."},
        // Rows without a published text here: category and code.
        {0x0001, "Service was interrupted. End code $0001"},
        {0x110A, "Parameter error. End code $110A"},
        {0x2608, "Command Error: End code $2608"},
        // Not in the table.
        {0x0107, ""},
        {0x1105, ""},
    };
    // The expected string is the fixed prefix plus the text, so a code outside the table must give
    // the prefix alone, as 0x0107 does.
    for (const auto &[code, text] : texts)
        EXPECT_EQ(FinsResponseErrorText(code), QStringLiteral("Válasz hiba: ") + QString::fromUtf8(text)) << code;
    EXPECT_EQ(FinsResponseText(kvFinsLengthError), "Reply length error");
    // The error number isn't in the code passed but in the raw frame, from which it is read and
    // shown as eight hex digits: 0x21 becomes $00000021.
    EXPECT_EQ(FinsResponseText(kvFinsTcpError, Reply(1, "0101", 0x21)), "FINS/TCP error code $00000021");
}

namespace {

// FINS command and end codes have 16 bits, while TEventLog keeps 8-bit codes, so errors,
// mismatches and node replies go into Fins. Each also leaves a "fins" entry in Log, which lets
// Log.Reply and Log.WaitCount see them like any other event.
class FinsClient : public TClientTest<TkvFinsTCPClient> {
protected:
    struct FinsEvent {
        std::string Kind;   // error, mismatch, node
        uint16_t Code1 = 0, Code2 = 0;
        QByteArray Raw;
    };

    void SetUp() override
    {
        // Runs first so that the Qt application exists and Log is bound before the FINS handlers
        // are set.
        TClientTest::SetUp();
        Client.OnResponseError = [this](uint16_t cmd, uint16_t code, const QByteArray &raw) {
            Fins.push_back({"error", cmd, code, raw});
            // This entry carries a Kind and nothing else; its Words are empty, and the codes are
            // in Fins.back().
            Log.Events.emplace_back().Kind = "fins";
        };
        Client.OnResponseMismatch = [this](uint16_t req, uint16_t resp, const QByteArray &raw) {
            Fins.push_back({"mismatch", req, resp, raw});
            Log.Events.emplace_back().Kind = "fins";
        };
        Client.OnGetNode = [this](QObject *, uint8_t dna, uint8_t sa1) {
            Fins.push_back({"node", dna, sa1, {}});
            Log.Events.emplace_back().Kind = "fins";
        };
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // listening server.
        ASSERT_TRUE(Server.StartTcp());
    }

    // Connects and makes the node-address exchange the way the channel does.
    void ConnectAndGetNode()
    {
        Client.Addr = QStringLiteral("127.0.0.1");
        // The port is known only once the server has started.
        Client.Port = QString::number(Server.Port());
        ASSERT_TRUE(Client.Connect());
        // Connect returning true is not yet a connection; the event loop has to run until
        // Connected holds.
        ASSERT_TRUE(WaitFor([&] { return Client.Connected(); }));
        // SendNode is evaluated before Reply notes the event count, so this relies on the answer
        // arriving later, through the event loop.
        const auto *e = Log.Reply(Client.SendNode());
        ASSERT_TRUE(e);
        ASSERT_EQ(Fins.back().Kind, "node");
        // Server node to DA1, own node to SA1: later requests carry them in their headers. The
        // casts lose nothing, as the handler received both as bytes.
        Client.DA1 = uint8_t(Fins.back().Code1);
        Client.SA1 = uint8_t(Fins.back().Code2);
    }

    TFinsTestServer Server;
    std::vector<FinsEvent> Fins;
};

} // namespace

TEST_F(FinsClient, NodeExchangeThenReadsAndWritesDM)
{
    ConnectAndGetNode();
    // An ASSERT in a helper only leaves the helper, so the test has to stop itself here.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Fins.back().Code1, 10);   // server node
    EXPECT_EQ(Fins.back().Code2, 34);   // our node
    EXPECT_EQ(Server.With([](auto &, const std::string &r) { return QByteArray::fromStdString(r).toHex(); }),
              "46494e530000000c000000000000000000000000");

    Server.With([](std::vector<uint16_t> &dm, auto &) {
        for (int i = 0; i < 20; ++i)
            dm[size_t(100 + i)] = uint16_t(0x1000 + i);
        dm[300] = 0x8001;
        dm[301] = 0x00FF;
        return 0;
    });
    // BaseRegister is added to the address of the request: 100 + 0 reads DM 100 to 109, filled
    // above with 0x1000 to 0x1009.
    Client.BaseRegister = 100;
    const auto *e = Log.Reply(Client.ReadHoldingRegisters(0, 10));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "holding");
    ASSERT_EQ(e->Count, 10);
    EXPECT_EQ(e->Words[0], 0x1000);
    EXPECT_EQ(e->Words[9], 0x1009);
    // The header carries the node numbers of the exchange and the SID.
    Server.With([](auto &, const std::string &r) {
        // The SID is 02 because the node exchange used up number 1, although its frame has no SID
        // field.
        EXPECT_EQ(QByteArray::fromStdString(r.substr(16, 10)).toHex(' '), "80 00 00 00 0a 00 00 22 00 02");
        return 0;
    });

    // Coil, input and input-register blocks read DM but answer through
    // their own events: the coil block's reply never lands in the holding image.
    Client.BaseRegister = 0;
    // The address and count are in words, so two words give 32 bits. 0x8001 sets bits 0 and 15;
    // 0x00FF in the second word sets bits 16 to 23, so bit 23 is 1 and bit 24 is 0.
    e = Log.Reply(Client.ReadCoils(300, 2));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "coils");
    ASSERT_EQ(e->Count, 32);
    EXPECT_EQ(e->Bit(0), 1);
    EXPECT_EQ(e->Bit(15), 1);
    EXPECT_EQ(e->Bit(1), 0);
    EXPECT_EQ(e->Bit(16 + 7), 1);
    EXPECT_EQ(e->Bit(16 + 8), 0);
    e = Log.Reply(Client.ReadInputBits(300, 1));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "inputs");
    EXPECT_EQ(e->Count, 16);
    EXPECT_EQ(e->Words[0], 0x8001);
    e = Log.Reply(Client.ReadInputRegisters(101, 2));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "input");
    EXPECT_EQ(e->Words[1], 0x1002);

    // Writes: registers, and coils as DM words of 1 or 0.
    const uint16_t values[] = {7, 8, 9};
    const bool coils[] = {true, false, true};
    e = Log.Reply(Client.WriteRegister(500, 0xBEEF));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "write");
    e = Log.Reply(Client.WriteRegisters(510, values));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "write");
    e = Log.Reply(Client.WriteCoil(520, true));
    ASSERT_TRUE(e);
    // Writing takes one DM word per coil, 530 to 532 here, whereas a coil read takes 16 bits from
    // each word.
    e = Log.Reply(Client.WriteCoils(530, 0, coils));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "write");
    Server.With([](std::vector<uint16_t> &dm, auto &) {
        EXPECT_EQ(dm[500], 0xBEEF);
        EXPECT_EQ(dm[510], 7);
        EXPECT_EQ(dm[512], 9);
        EXPECT_EQ(dm[520], 1);
        EXPECT_EQ(dm[530], 1);
        EXPECT_EQ(dm[531], 0);
        EXPECT_EQ(dm[532], 1);
        return 0;
    });

    // 1500 words are asked as 999 and all of them arrive.
    std::vector<uint16_t> got;
    // Replaces the handler that Log had bound, so this reply fills got and adds no event to Log;
    // hence the wait on got itself.
    Client.OnReadHoldingRegisters = [&](QObject *, const uint16_t *buf, int count) { got.assign(buf, buf + count); };
    ASSERT_TRUE(Client.ReadHoldingRegisters(100, 1500));
    ASSERT_TRUE(WaitFor([&] { return !got.empty(); }));
    ASSERT_EQ(got.size(), 999u);
    // Element 19 is DM 119, the last word filled above: 0x1000 + 19 = 0x1013.
    EXPECT_EQ(got[19], 0x1013);
    // The one entry is the node exchange, so no error or mismatch came up in the whole test.
    EXPECT_EQ(Fins.size(), 1u);
}

TEST_F(FinsClient, SpoiltRepliesAndEndCodes)
{
    ConnectAndGetNode();
    ASSERT_FALSE(HasFatalFailure());
    Server.With([](std::vector<uint16_t> &dm, auto &) {
        dm[0] = 0x1111;
        dm[1] = 0x2222;
        return 0;
    });
    using F = TFinsTestServer::TFault;

    // A reply with another SID comes first: it is dropped, the right one is delivered.
    F foreign;
    foreign.ForeignSidFirst = true;
    Server.Fault(foreign);
    const auto *e = Log.Reply(Client.ReadHoldingRegisters(0, 2));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "holding");
    EXPECT_EQ(e->Words[0], 0x1111);
    EXPECT_EQ(e->Words[1], 0x2222);

    // A reply in two parts is assembled before it is judged.
    F split;
    split.Split = true;
    Server.Fault(split);
    e = Log.Reply(Client.ReadHoldingRegisters(0, 2));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "holding");
    EXPECT_EQ(e->Words[1], 0x2222);

    // Errors: a short reply, the PLC's end code, a FINS/TCP error code.
    struct Case {
        F Fault;
        uint16_t Code;
        const char *Text;
    };
    F shortReply, endCode, tcpError;
    shortReply.DropBytes = 2;
    endCode.EndCode = 0x1103;
    tcpError.TcpError = 3;
    const Case cases[] = {
        {shortReply, kvFinsLengthError, "Válasz hiba: Reply length error"},
        {endCode, 0x1103, "Válasz hiba: Parameter error. The first address is in an inaccessible area. Set a first address that is in an accessible area."},
        {tcpError, kvFinsTcpError, "Válasz hiba: FINS/TCP error code $00000003"},
    };
    for (const Case &c : cases) {
        Server.Fault(c.Fault);
        // Taken before the request, so an event left from an earlier round can't pass for this
        // one's.
        const size_t before = Log.Size();
        ASSERT_TRUE(Client.ReadHoldingRegisters(0, 2));
        ASSERT_TRUE(Log.WaitCount(before + 1)) << c.Text;
        EXPECT_EQ(Log.Last().Kind, "fins");
        EXPECT_EQ(Fins.back().Kind, "error");
        // Whatever the error, the first code is the command of the request.
        EXPECT_EQ(Fins.back().Code1, kvFinsMemoryRead);
        EXPECT_EQ(Fins.back().Code2, c.Code);
        EXPECT_EQ(FinsResponseErrorText(Fins.back().Code2, Fins.back().Raw), QString::fromUtf8(c.Text));
    }
    // The server's own refusal: beyond its DM.
    e = Log.Reply(Client.ReadHoldingRegisters(32760, 10));
    ASSERT_TRUE(e);
    EXPECT_EQ(Fins.back().Code2, 0x1103);

    // A request left unanswered and given up: the next one is answered.
    F silent;
    silent.NoReply = true;
    Server.Fault(silent);
    ASSERT_TRUE(Client.ReadHoldingRegisters(0, 1));
    Client.AbandonRequest();
    // Word 1 holds 0x2222 and word 0 holds 0x1111, so the value proves that the answer belongs to
    // this request and not to the abandoned one.
    e = Log.Reply(Client.ReadHoldingRegisters(1, 1));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Words[0], 0x2222);
    Spin(30);
    // One for the node exchange, two for the foreign-SID and split reads, three errors, one
    // refusal and the last read. The dropped reply and the silent request add none; the wait
    // before gives a stray event time to show.
    EXPECT_EQ(Log.Size(), 8u);   // one event per answered request
}

TEST_F(FinsClient, NoRequestWhileNotConnected)
{
    Client.Addr = QStringLiteral("127.0.0.1");
    Client.Port = QString::number(Server.Port());
    // A request on a closed socket sends nothing and starts connecting.
    EXPECT_FALSE(Client.SendNode());
    ASSERT_TRUE(WaitFor([&] { return Client.Connected(); }));
    EXPECT_TRUE(Client.SendNode());
    ASSERT_TRUE(Log.WaitCount(1));
    // Still 1, so the refused request used up no number.
    EXPECT_EQ(Client.LastTransactionID(), 1);
}

TEST_F(FinsClient, NodeReplyWhileAReadIsInFlight)
{
    Client.Addr = QStringLiteral("127.0.0.1");
    Client.Port = QString::number(Server.Port());
    ASSERT_TRUE(Client.Connect());
    ASSERT_TRUE(WaitFor([&] { return Client.Connected(); }));
    Server.With([](std::vector<uint16_t> &dm, auto &) { return dm[0] = 0x4242; });
    // The read supersedes the node request before its reply is in: both
    // replies are delivered.
    ASSERT_TRUE(Client.SendNode());
    // Sent with no event loop in between, so the node reply can't be handled before the read has
    // become the current request.
    ASSERT_TRUE(Client.ReadHoldingRegisters(0, 1));
    ASSERT_TRUE(Log.WaitCount(2));
    // WaitCount returns at the second event; the extra time would reveal a third.
    Spin(20);
    ASSERT_EQ(Log.Size(), 2u);
    EXPECT_EQ(Fins.size(), 1u);
    EXPECT_EQ(Fins[0].Kind, "node");
    // Replies come in the order of the requests, the node's first.
    EXPECT_EQ(Log.Events[1].Kind, "holding");
    EXPECT_EQ(Log.Events[1].Words[0], 0x4242);
}
