// The PCOM clients: frames and reply judgement, then the serial client on a
// socat pty pair and the TCP client on a socket, both against a PCOM peer
// of our own (PcomTestPeer.h).

#include "PcomTestPeer.h"
#include "PlcTestSupport.h"
#include "plc/ModbusTexts.h"
#include "plc/PcomClient.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tv;
using namespace tvtest;

namespace {

std::string Frames(const TModbusPdu &pdu)
{
    std::string s;
    for (const TPcomRequest &r : PcomRequests(pdu))
        s += r.Frame + "|" + std::to_string(r.WaitLength) + " ";
    return s;
}

// A reply "/A00" + command + data with its checksum and CR.
std::string Reply(const std::string &commandData)
{
    const std::string body = "00" + commandData;
    return "/A" + body + PcomChecksum("A" + body) + "\r";
}

} // namespace

TEST(PcomFrames, Requests)
{
    const bool coils[] = {true, false, true};
    const uint16_t words[] = {0x1234, 0xABCD};
    struct Case {
        const char *Name;
        TModbusPdu Pdu;
        std::string Expected;
    };
    const Case cases[] = {
        {"registers", MakeReadPdu(mbReadHoldingRegisters, 10, 2), "/00RW000A023C\r|17 "},
        {"system integers", MakeReadPdu(mbReadInputRegisters, 1, 1), "/00GF000101" + PcomChecksum("/00GF000101") + "\r|13 "},
        // Bit reads name the first bit of the block's word.
        {"bits at word 3", MakeReadPdu(mbReadCoils, 3, 1), "/00RB003010" + PcomChecksum("/00RB003010") + "\r|25 "},
        {"system bits", MakeReadPdu(mbReadInputBits, 0, 1), "/00GS000010" + PcomChecksum("/00GS000010") + "\r|25 "},
        // 16 words of bits do not fit the count field: 240 bits, then 16.
        {"16-word bit block", MakeReadPdu(mbReadCoils, 0, 16),
         "/00RB0000F0" + PcomChecksum("/00RB0000F0") + "\r|249 /00RB00F010" + PcomChecksum("/00RB00F010") + "\r|25 "},
        {"coil", MakeWriteCoilPdu(5, true), "/00SB0005011" "4C\r|9 "},
        {"coils", MakeWriteCoilsPdu(8, coils, 3), "/00SB000803101" + PcomChecksum("/00SB000803101") + "\r|9 "},
        {"register", MakeWriteRegisterPdu(2, 0xBEEF), "/00SW000201BEEF" + PcomChecksum("/00SW000201BEEF") + "\r|9 "},
        {"registers write", MakeWriteRegistersPdu(16, words, 2), "/00SW0010021234ABCD" + PcomChecksum("/00SW0010021234ABCD") + "\r|9 "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Frames(c.Pdu), c.Expected) << c.Name;
    EXPECT_EQ(PcomChecksum("/00RW000A02"), "3C");
    EXPECT_EQ(PcomChecksum("/00SB0005011"), "4C");
    EXPECT_EQ(PcomChecksum("/"), "00");
    EXPECT_EQ(PcomChecksum(std::string(1, '/') + std::string(500, '\xFF')), "0C");    // 500 * 255 mod 256
    EXPECT_EQ(PcomChecksum(std::string(1, '/') + std::string(2000, '\xFF')), "30");   // past 128 steps of 8

    // Word digits in either case; any other character anywhere in a word
    // spoils the reply.
    struct WordsCase {
        const char *data;
        int count;
        uint16_t first;
    };
    const WordsCase wordCases[] = {{"12abFFff", 2, 0x12AB}, {"G234", -1, 0}, {"1G34", -1, 0}, {"12G4", -1, 0},
                           {"123G", -1, 0}, {"1234 567", -1, 0}, {"123", 0, 0}};
    for (const WordsCase &w : wordCases) {
        uint16_t out[4] = {};
        const std::string reply = std::string("/A00RW") + w.data + "00\r";
        EXPECT_EQ(HexReplyToWords(reply, out, 4), w.count) << w.data;
        if (w.count > 0)
            EXPECT_EQ(out[0], w.first) << w.data;
    }

    // A 125-word block is nine requests whose bit numbers follow each other.
    const std::vector<TPcomRequest> pieces = PcomRequests(MakeReadPdu(mbReadCoils, 10, 125));
    ASSERT_EQ(pieces.size(), 9u);
    EXPECT_EQ(pieces[1].Frame.substr(0, 11), "/00RB0190F0");   // 160 + 240
    EXPECT_EQ(pieces[8].Frame.substr(0, 11), "/00RB082050");   // 160 + 1920, 80 bits

    uint8_t h[6];
    PutPcomTcpHeader(h, 1, 14);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(h), 6).toHex(' '), "01 00 65 30 0e 00");
}

TEST(PcomFrames, RepliesAreCollectedAndJudged)
{
    TPcomReplyParser p;
    ASSERT_TRUE(p.Start(MakeReadPdu(mbReadHoldingRegisters, 10, 2)));
    const std::string good = Reply("RW12340A0B");
    ASSERT_EQ(good.size(), 17u);

    struct Case {
        const char *Name;
        std::vector<std::string> Chunks;
        TReplyKind Kind;
    };
    const Case cases[] = {
        {"whole", {good}, TReplyKind::Data},
        {"noise before, in pieces", {"\x01zz", good.substr(0, 5), good.substr(5)}, TReplyKind::Data},
        {"chunk without /", {"abc", good}, TReplyKind::Data},
        {"bad checksum", {good.substr(0, 14) + "00\r"}, TReplyKind::Exception},
        {"other command", {Reply("RB12340A0B")}, TReplyKind::Exception},
        {"short, ended by CR", {Reply("RW1234")}, TReplyKind::Exception},
        {"not hex", {Reply("RW12340A0G")}, TReplyKind::Exception},
        {"too few characters yet", {good.substr(0, 16)}, TReplyKind::Incomplete},
    };
    for (const Case &c : cases) {
        p.Start(MakeReadPdu(mbReadHoldingRegisters, 10, 2));
        TModbusReply r;
        for (const std::string &chunk : c.Chunks)
            r = p.Feed(chunk.data(), chunk.size());
        EXPECT_EQ(int(r.Kind), int(c.Kind)) << c.Name;
        if (r.Kind == TReplyKind::Data) {
            EXPECT_EQ(r.Count, 2) << c.Name;
            EXPECT_EQ(r.Data[0], 0x1234) << c.Name;
            EXPECT_EQ(r.Data[1], 0x0A0B) << c.Name;
        }
        if (r.Kind == TReplyKind::Exception)
            EXPECT_EQ(r.ErrorCode, 7) << c.Name;
    }

    // Bits: character i is bit i mod 16 of word i div 16; a split read merges.
    uint16_t w[2] = {0xFFFF, 0xFFFF};
    EXPECT_EQ(BitStringToWords(Reply("RB10000000000000011"), w, 2), 17);
    EXPECT_EQ(w[0], 0x8001);
    EXPECT_EQ(w[1], 0x0001);
    ASSERT_TRUE(p.Start(MakeReadPdu(mbReadCoils, 0, 16)));
    const std::string first = Reply("RB" + std::string(239, '0') + "1");
    TModbusReply r = p.Feed(first.data(), first.size());
    EXPECT_EQ(r.Kind, TReplyKind::Incomplete);
    ASSERT_TRUE(p.NextPiece());
    EXPECT_EQ(p.Current().Frame.substr(0, 11), "/00RB00F010");
    const std::string second = Reply("RB1" + std::string(15, '0'));
    r = p.Feed(second.data(), second.size());
    ASSERT_EQ(r.Kind, TReplyKind::Data);
    EXPECT_EQ(r.Count, 256);
    EXPECT_EQ(r.Data[14], 0x8000);   // bit 239
    EXPECT_EQ(r.Data[15], 0x0001);   // bit 240
    EXPECT_EQ(p.Current().FunctionCode, mbReadCoils);
}

namespace {

// Checks a connected client against the peer: every read and write.
void ReadAndWritePeer(TkvProtocolClient &c, TEventLog &log, TPcomTestPeer &peer)
{
    peer.With([](TPcomTestPeer::TMemory &m) {
        for (int i = 0; i < 10; ++i) {
            m.MI[size_t(i)] = uint16_t(i * 100 + 1);
            m.SI[size_t(i)] = uint16_t(0xA000 + i);
        }
        for (int b = 48; b < 64; ++b)   // MB word 3, every third bit
            m.MB[size_t(b)] = (b % 3) == 0;
        for (int b = 8; b < 16; ++b)
            m.SB[size_t(b)] = 1;
        for (int b = 0; b < 256; ++b)   // MB words 10 to 25: bits 160 to 415
            m.MB[size_t(160 + b)] = (b % 5) == 0;
        return 0;
    });

    const auto *e = log.Reply(c.ReadHoldingRegisters(0, 10));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "holding");
    ASSERT_EQ(e->Count, 10);
    EXPECT_EQ(e->Words[9], 901);
    e = log.Reply(c.ReadInputRegisters(5, 3));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "input");
    EXPECT_EQ(e->Words[2], 0xA007);

    // The coil block at word 3 reads bits 48 to 63.
    e = log.Reply(c.ReadCoils(3, 1));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "coils");
    ASSERT_EQ(e->Count, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(e->Bit(i), ((48 + i) % 3) == 0 ? 1 : 0) << i;
    e = log.Reply(c.ReadInputBits(0, 1));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "inputs");
    EXPECT_EQ(e->Words[0], 0xFF00);

    // 16 words of bits: two requests, one event with all 256 bits.
    e = log.Reply(c.ReadCoils(10, 16), 5000);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "coils");
    ASSERT_EQ(e->Count, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(e->Bit(i), (i % 5) == 0 ? 1 : 0) << i;

    WriteEachWay(c, log);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    peer.With([](TPcomTestPeer::TMemory &m) {
        EXPECT_EQ(m.MI[20], 0xBEEF);
        EXPECT_EQ(m.MI[30], 1);
        EXPECT_EQ(m.MI[32], 3);
        EXPECT_EQ(m.MB[100], 1);
        EXPECT_EQ(m.MB[200], 1);
        EXPECT_EQ(m.MB[201], 0);
        EXPECT_EQ(m.MB[203], 1);
        return 0;
    });
}

// Spoilt replies of the peer: pieces (and on the serial line noise before
// the "/") are survived, a wrong checksum is error 7.
void SpoiltReplies(TkvProtocolClient &c, TEventLog &log, TPcomTestPeer &peer)
{
    using F = TPcomTestPeer::TFault;
    peer.With([](TPcomTestPeer::TMemory &m) {
        m.MI[0] = 0x4242;
        return 0;
    });
    F noisy;
    if (!peer.Tcp())
        noisy.Noise = "\x07junk";
    noisy.Chunked = true;
    peer.Fault(noisy);
    const auto *e = log.Reply(c.ReadHoldingRegisters(0, 1));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "holding");
    EXPECT_EQ(e->Words[0], 0x4242);

    F bad;
    bad.BadChecksum = true;
    peer.Fault(bad);
    e = log.Reply(c.ReadHoldingRegisters(0, 1));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "error");
    EXPECT_EQ(e->Code1, mbReadHoldingRegisters);
    EXPECT_EQ(e->Code2, kvPcomReplyError);

    // The next request is served again.
    e = log.Reply(c.ReadHoldingRegisters(0, 1));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Words[0], 0x4242);
}

class PcomSerial : public TClientTest<TkvPCom> {
protected:
    void SetUp() override
    {
        TClientTest::SetUp();
        ASSERT_TRUE(Dir.isValid());
        A = Dir.filePath(QStringLiteral("a"));
        B = Dir.filePath(QStringLiteral("b"));
        ASSERT_TRUE(Socat.Start(PtyPairArgs(A, B), {A, B}));
        ASSERT_TRUE(Peer.StartSerial(B.toStdString()));
        Client.Port = A;
        Client.BaudRate = 115200;
        Client.Parity = 0;
    }

    QTemporaryDir Dir;
    QString A, B;
    TSocat Socat;
    TPcomTestPeer Peer;
};

class PcomTcp : public TClientTest<TkvPComTCP> {
protected:
    void SetUp() override
    {
        TClientTest::SetUp();
        ASSERT_TRUE(Peer.StartTcp());
        Client.Addr = QStringLiteral("127.0.0.1");
        Client.Port = QString::number(Peer.Port());
        ASSERT_TRUE(Client.Connect());
        ASSERT_TRUE(WaitFor([&] { return Client.Connected(); }));
    }
    TPcomTestPeer Peer;
};

} // namespace

TEST_F(PcomSerial, ReadsWritesAndSpoiltReplies)
{
    int opened = 0;
    Client.OnAfterOpen = [&](QObject *) { ++opened; };
    // The first request opens the port.
    ReadAndWritePeer(Client, Log, Peer);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Peer.With([](TPcomTestPeer::TMemory &m) { return m.Requests.front(); }), "/00RW00000A" + PcomChecksum("/00RW00000A") + "\r");
    SpoiltReplies(Client, Log, Peer);
    ASSERT_FALSE(HasFatalFailure());
    const auto &err = Log.Events[Log.Size() - 2];
    EXPECT_EQ(RtuResponseErrorText(err.Code2), QStringLiteral("Válasz hiba: Command message length is out of range"));
    // The error buffer: slave, function, received length, the text.
    EXPECT_EQ(err.Raw.mid(1, 2).toHex(), "030d");
    EXPECT_TRUE(err.Raw.mid(3).startsWith("/A00RW4242"));
}

TEST_F(PcomTcp, ReadsWritesAndSpoiltReplies)
{
    ReadAndWritePeer(Client, Log, Peer);
    ASSERT_FALSE(HasFatalFailure());
    SpoiltReplies(Client, Log, Peer);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(TcpResponseErrorText(Log.Events[Log.Size() - 2].Code2, Log.Events[Log.Size() - 2].Raw)
                    .startsWith(QStringLiteral("Válasz hiba: Error code not found. ")));

    // The reply's header is checked: another transaction id, or a length
    // that is not the expected reply's, is error 7; an id of one of the last
    // requests is a late reply and is dropped.
    using F = TPcomTestPeer::TFault;
    F otherId, shorter, late;
    otherId.TcpIdDelta = 100;
    shorter.CutMessage = 1;
    for (const F &f : {otherId, shorter}) {
        Peer.Fault(f);
        const auto *e = Log.Reply(Client.ReadHoldingRegisters(0, 1));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Kind, "error");
        EXPECT_EQ(e->Code2, kvPcomReplyError);
    }
    late.TcpIdDelta = -1;
    Peer.Fault(late);
    const size_t before = Log.Size();
    ASSERT_TRUE(Client.ReadHoldingRegisters(0, 1));
    Spin(50);
    EXPECT_EQ(Log.Size(), before);
    EXPECT_TRUE(Client.RequestPending());
    const auto *e = Log.Reply(Client.ReadHoldingRegisters(0, 1));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Kind, "holding");
    EXPECT_EQ(Client.LastTransactionID(), uint16_t(Log.Size() + 2));   // the split read took two
}
