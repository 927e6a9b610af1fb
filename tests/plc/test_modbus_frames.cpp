// Modbus framing, reply decoding and texts, without sockets.

#include "plc/ModbusFrames.h"
#include "plc/ModbusTexts.h"
#include "plc/ModbusUtils.h"
#include "plc/PlcConnection.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace tv;

namespace {

// Checks the frame code as pure functions and parsers on byte arrays: requests are built and
// compared as hex, and replies are written as hex and decoded. TCP replies are matched by
// transaction id, function code and a list of ids given up. RTU replies carry no id, so the parser
// needs Start with the request before Feed, and keeps its bytes and the unanswered requests
// between calls. Error and mismatch texts and the mapping of serial port names are checked on
// their own. Most tests run a table of cases whose name or hex is printed on failure.
QByteArray PduHex(const TModbusPdu &p)
{
    // Size ends the dump, so bytes stored past the PDU's end never enter the comparison.
    return QByteArray(reinterpret_cast<const char *>(p.Bytes.data()), p.Size).toHex(' ');
}

// The vector owns the bytes. A data() pointer taken from an unnamed result is valid only until the
// end of that full expression, so results used later are kept in a variable.
std::vector<uint8_t> Bytes(const char *hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    return std::vector<uint8_t>(b.begin(), b.end());
}

// An RTU reply with its CRC.
std::vector<uint8_t> Rtu(const char *hexWithoutCrc)
{
    std::vector<uint8_t> f = Bytes(hexWithoutCrc);
    const uint16_t crc = CalcCrc16(f.data(), f.size());
    // RTU sends the CRC low byte first, unlike the register values in the same frame: 0xCDC5 goes
    // out as c5 cd.
    f.push_back(uint8_t(crc & 0xFF));
    f.push_back(uint8_t(crc >> 8));
    return f;
}

} // namespace

TEST(ModbusUtils, CrcAndPacking)
{
    const auto req = Bytes("01030000000a");
    EXPECT_EQ(CalcCrc16(req.data(), req.size()), 0xCDC5);
    const auto framed = Bytes("01030000000ac5cd");
    // The length counts only the bytes the CRC covers; the two CRC bytes are read right after
    // them, so the buffer must hold length + 2.
    EXPECT_TRUE(CheckCrc16(framed.data(), 6));
    EXPECT_FALSE(CheckCrc16(Bytes("01030000000acdc5").data(), 6));

    uint16_t w[131] = {};
    const uint8_t two[] = {0x01, 0x80};
    // Bits fill a word from its lowest bit, and the first byte supplies the low half: 01 80
    // becomes 0x8001, not 0x0180.
    BytesToBits(two, 16, w, 131);
    EXPECT_EQ(w[0], 0x8001);

    std::vector<uint8_t> ones(250, 0xFF);
    uint16_t all[131] = {};
    // 2000 bits fill exactly 125 words, 0 to 124. Word 125 must stay zero although the array has
    // room for it.
    BytesToBits(ones.data(), 2000, all, 131);
    EXPECT_EQ(all[124], 0xFFFF);
    EXPECT_EQ(all[125], 0);

    const uint16_t vals[] = {1, 0, 1};
    // Starting from all ones shows that the unused bits of the last byte are cleared: coils 1, 0,
    // 1 give 0x05, not 0xFD.
    uint8_t packed = 0xFF;
    BitsToBytes(&packed, 3, vals, 3);
    EXPECT_EQ(packed, 0x05);

    // The id is 16 bits wide and wraps to 0 after 0xFFFF.
    EXPECT_EQ(NextTransactionID(0xFFFF), 0);
    EXPECT_EQ(Swap16(0x1234), 0x3412);
}

TEST(ModbusFrames, Requests)
{
    struct Case {
        TModbusPdu Pdu;
        const char *Hex;
        // Data bytes a full reply carries, counted after the quantity is limited; 0 for writes,
        // whose reply is an echo.
        int Expected;
    };
    std::vector<bool> coils300(300, true);
    bool coilsArr[300];
    std::fill(std::begin(coilsArr), std::end(coilsArr), true);
    std::vector<uint16_t> regs300(300, 0x1234);
    const bool tft[] = {true, false, true};
    const uint16_t two[] = {0x0102, 0xA0B0};
    // Reads are cut to what one reply may hold: 200 registers become 125 (0x7d, 250 bytes), and
    // 300 words of coils become 2000 bits (0x07d0, also 250 bytes). For bit reads both arguments
    // are in words: start 10, count 4 asks for bit 160 (0xa0) and 64 bits (0x40), which is 8
    // bytes.
    const Case cases[] = {
        {MakeReadPdu(mbReadHoldingRegisters, 0, 10), "03 00 00 00 0a", 20},
        {MakeReadPdu(mbReadHoldingRegisters, 0, 200), "03 00 00 00 7d", 250},
        {MakeReadPdu(mbReadInputRegisters, 0xFFFF, 1), "04 ff ff 00 01", 2},
        // Bit blocks: 16 bits per word of the image, from the word's first bit.
        {MakeReadPdu(mbReadCoils, 10, 4), "01 00 a0 00 40", 8},
        {MakeReadPdu(mbReadCoils, 2, 3), "01 00 20 00 30", 6},
        {MakeReadPdu(mbReadCoils, 0, 300), "01 00 00 07 d0", 250},
        {MakeReadPdu(mbReadInputBits, 0, 1), "02 00 00 00 10", 2},
        {MakeWriteCoilPdu(5, true), "05 00 05 ff 00", 0},
        {MakeWriteCoilPdu(5, false), "05 00 05 00 00", 0},
        {MakeWriteRegisterPdu(7, 0xBEEF), "06 00 07 be ef", 0},
        {MakeWriteCoilsPdu(0, tft, 3), "0f 00 00 00 03 01 05", 0},
        {MakeWriteRegistersPdu(1, two, 2), "10 00 01 00 02 04 01 02 a0 b0", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PduHex(c.Pdu), QByteArray(c.Hex)) << c.Hex;
        EXPECT_EQ(c.Pdu.ExpectedBytes, c.Expected) << c.Hex;
    }
    const TModbusPdu manyRegs = MakeWriteRegistersPdu(0, regs300.data(), 300);
    EXPECT_EQ(manyRegs.Quantity, 125);
    // Six bytes come before the data: function code, two of address, two of quantity and the byte
    // count. The 125 registers follow at two bytes each.
    EXPECT_EQ(manyRegs.Size, 6 + 250);
    const TModbusPdu manyCoils = MakeWriteCoilsPdu(0, coilsArr, 300);
    EXPECT_EQ(manyCoils.Quantity, 250);
    // Byte 5 is the byte count. 250 coils need 31.25 bytes, rounded up to 32.
    EXPECT_EQ(manyCoils.Bytes[5], 32);

    uint8_t out[300];
    size_t n = PutRtuFrame(out, 1, MakeReadPdu(mbReadHoldingRegisters, 0, 10));
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(out), qsizetype(n)).toHex(' '), "01 03 00 00 00 0a c5 cd");
    // The length field, high byte first, counts the unit byte and the PDU: 1 + 5 = 6. The
    // transaction id before it goes low byte first, so 1 is sent as 01 00.
    n = PutTcpFrame(out, 1, 255, MakeReadPdu(mbReadHoldingRegisters, 0, 10));
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(out), qsizetype(n)).toHex(' '), "01 00 00 00 00 06 ff 03 00 00 00 0a");
    // The PDU is 10 bytes here, so the length is 0x0b. Only the seven header bytes are compared,
    // as the PDU itself is checked in the table above.
    n = PutTcpFrame(out, 0x1234, 1, MakeWriteRegistersPdu(1, two, 2));
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(out), 7).toHex(' '), "34 12 00 00 00 0b 01");
}

TEST(ModbusFrames, TcpFrameLength)
{
    // 0 means wait for more bytes, -1 that no valid frame starts here, and a positive value is the
    // size of the whole frame. Five bytes do not yet hold the length field.
    EXPECT_EQ(TcpFrameLength(Bytes("0100000000").data(), 5), 0);
    // A length of 5 makes a frame of 6 + 5 = 11 bytes, and only 9 are in.
    EXPECT_EQ(TcpFrameLength(Bytes("010000000005ff0302").data(), 9), 0);
    EXPECT_EQ(TcpFrameLength(Bytes("010000000003ff8302").data(), 9), 9);
    EXPECT_EQ(TcpFrameLength(Bytes("010001000003ff8302").data(), 9), -1);   // protocol id
    EXPECT_EQ(TcpFrameLength(Bytes("010000000001ff").data(), 7), -1);       // too short to hold a PDU
    EXPECT_EQ(TcpFrameLength(Bytes("0100000001ffff").data(), 7), -1);       // longer than any ADU
}

TEST(ModbusFrames, TcpReplies)
{
    const TModbusPdu regs = MakeReadPdu(mbReadHoldingRegisters, 0, 2);     // id 5
    const TModbusPdu coils = MakeReadPdu(mbReadCoils, 0, 1);
    // Ids of earlier requests that went unanswered. A reply with one of them is stale, whereas an
    // id found neither here nor in the request is foreign.
    const uint16_t stale[] = {3, 4};
    struct Case {
        const char *Name;
        const TModbusPdu *Req;
        const char *Frame;
        TReplyKind Kind;
        int Count;
        uint8_t Error;
    };
    // The stale list is decisive even for exceptions: id 4 is dropped, while an exception with the
    // unknown id 9 is still reported for the current request. Data with id 9 is a mismatch. A
    // reply longer than asked is accepted with its own count, 3 instead of 2; a shorter one, or a
    // byte count running past the frame, is a length error.
    const Case cases[] = {
        {"registers", &regs, "050000000007ff030412345678", TReplyKind::Data, 2, 0},
        {"more than asked", &regs, "050000000009ff0306123456789abc", TReplyKind::Data, 3, 0},
        {"fewer than asked", &regs, "050000000005ff03021234", TReplyKind::LengthError, 0, kvLengthError},
        {"byte count beyond frame", &regs, "050000000005ff03041234", TReplyKind::LengthError, 0, kvLengthError},
        {"exception", &regs, "050000000003ff8302", TReplyKind::Exception, 0, 2},
        {"exception, foreign id", &regs, "090000000003ff8302", TReplyKind::Exception, 0, 2},
        {"exception, late", &regs, "040000000003ff8302", TReplyKind::Stale, 0, 0},
        {"late data", &regs, "030000000007ff030412345678", TReplyKind::Stale, 0, 0},
        {"other function", &regs, "050000000004ff040100", TReplyKind::Mismatch, 0, 0},
        {"foreign id", &regs, "090000000007ff030412345678", TReplyKind::Mismatch, 0, 0},
        {"coils", &coils, "050000000005ff01020180", TReplyKind::Data, 16, 0},
        {"write", &regs, "050000000006ff06000100ff", TReplyKind::Mismatch, 0, 0},
    };
    for (const Case &c : cases) {
        const auto f = Bytes(c.Frame);
        const TModbusReply r = DecodeTcpReply(*c.Req, 5, stale, 2, f.data(), f.size());
        EXPECT_EQ(int(r.Kind), int(c.Kind)) << c.Name;
        // Count is in registers for register reads but in bits for coils, so one word of coils
        // gives 16.
        EXPECT_EQ(r.Count, c.Count) << c.Name;
        EXPECT_EQ(r.ErrorCode, c.Error) << c.Name;
    }
    auto f = Bytes("050000000007ff030412345678");
    TModbusReply r = DecodeTcpReply(regs, 5, stale, 2, f.data(), f.size());
    EXPECT_EQ(r.Data[0], 0x1234);
    EXPECT_EQ(r.Data[1], 0x5678);
    f = Bytes("050000000005ff01020180");
    r = DecodeTcpReply(coils, 5, stale, 2, f.data(), f.size());
    // The data bytes 01 80 are packed as bits, low byte first, whereas registers take the high
    // byte first.
    EXPECT_EQ(r.Data[0], 0x8001);
    f = Bytes("090000000007ff030412345678");
    r = DecodeTcpReply(regs, 5, stale, 2, f.data(), f.size());
    EXPECT_EQ(r.Mismatch, TMismatchKind::TransactionID);
    EXPECT_EQ(r.TransactionID, 9);

    // A byte count of 255 gives at most 2000 bits or 125 words.
    std::vector<uint8_t> big = Bytes("050000000102ff03ff");
    // The length field 0x0102 is 258: unit, function code, byte count and 255 data bytes. The
    // resize makes the frame agree with it.
    big.resize(big.size() + 255, 0xAB);
    const TModbusPdu full = MakeReadPdu(mbReadHoldingRegisters, 0, 125);
    r = DecodeTcpReply(full, 5, nullptr, 0, big.data(), big.size());
    EXPECT_EQ(r.Kind, TReplyKind::Data);
    // 255 bytes would hold 127 whole registers; the limit keeps the count within 125.
    EXPECT_EQ(r.Count, 125);
    // Byte 7 is the function code, so the same frame now reads as a coil reply. Its 255 bytes
    // would be 2040 bits.
    big[7] = 1;
    const TModbusPdu fullBits = MakeReadPdu(mbReadCoils, 0, 125);
    r = DecodeTcpReply(fullBits, 5, nullptr, 0, big.data(), big.size());
    EXPECT_EQ(r.Count, 2000);
}

TEST(ModbusFrames, RtuParser)
{
    const TModbusPdu regs = MakeReadPdu(mbReadHoldingRegisters, 0, 2);
    const auto reply = Rtu("0103041234abcd");

    // One byte at a time: decided with the last byte, not before.
    {
        TRtuReplyParser p;
        p.Start(1, regs);
        // Stops before the last byte, which is fed separately below. Deciding earlier would mean
        // accepting a frame whose CRC is not yet complete.
        for (size_t i = 0; i + 1 < reply.size(); ++i)
            ASSERT_EQ(p.Feed(&reply[i], 1).Kind, TReplyKind::Incomplete) << i;
        const TModbusReply r = p.Feed(&reply.back(), 1);
        ASSERT_EQ(r.Kind, TReplyKind::Data);
        EXPECT_EQ(r.Count, 2);
        EXPECT_EQ(r.Data[1], 0xABCD);
        EXPECT_FALSE(p.Waiting());
        // The finished frame stays readable after the decision, slave address and CRC included.
        EXPECT_EQ(p.LastFrame(), reply);
    }

    struct Case {
        const char *Name;
        std::vector<uint8_t> Bytes;
        TReplyKind Kind;
        uint8_t Error;
    };
    auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all;
        for (const auto &p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    std::vector<uint8_t> badCrc = reply;
    // Changes a data byte, 0x34 to 0x74, and leaves the CRC as it was, so the two no longer agree.
    badCrc[4] ^= 0x40;
    // The noise 01 03 ff looks like the start of a reply with 255 data bytes; the parser must
    // still find the real frame behind it. A byte count of 2 with only one data byte is 6 of 7
    // bytes, so it waits; the whole 7-byte frame is a length error, since 4 data bytes were asked.
    // Another slave's frame leaves the request waiting.
    const Case cases[] = {
        {"noise before", cat({Bytes("ff00fe"), reply}), TReplyKind::Data, 0},
        {"noise holding the slave byte", cat({Bytes("0103ff"), reply}), TReplyKind::Data, 0},
        {"trailing byte", cat({reply, Bytes("00")}), TReplyKind::Data, 0},
        {"wrong crc", badCrc, TReplyKind::CrcError, kvCrcError},
        {"exception", Rtu("018302"), TReplyKind::Exception, 2},
        {"exception, wrong crc", Bytes("0183020000"), TReplyKind::CrcError, kvCrcError},
        {"other function", Rtu("0104020001"), TReplyKind::Mismatch, 0},
        {"fewer than asked", Rtu("01030212"), TReplyKind::Incomplete, 0},
        {"fewer than asked, whole", Rtu("0103021234"), TReplyKind::LengthError, kvLengthError},
        {"no data", Rtu("010300"), TReplyKind::LengthError, kvLengthError},
        {"other slave", Rtu("0203041234abcd"), TReplyKind::Incomplete, 0},
    };
    for (const Case &c : cases) {
        TRtuReplyParser p;
        // A new parser for each case keeps leftover bytes and unanswered requests out of the next
        // one.
        p.Start(1, regs);
        const TModbusReply r = p.Feed(c.Bytes.data(), c.Bytes.size());
        EXPECT_EQ(int(r.Kind), int(c.Kind)) << c.Name;
        EXPECT_EQ(r.ErrorCode, c.Error) << c.Name;
    }

    // A chunk without the slave address is dropped.
    {
        TRtuReplyParser p;
        p.Start(1, regs);
        p.Feed(Bytes("ff0203").data(), 3);
        EXPECT_TRUE(p.Buffer().empty());
    }

    // Write echoes.
    {
        const TModbusPdu wr = MakeWriteRegisterPdu(1, 0x00FF);
        TRtuReplyParser p;
        p.Start(7, wr);
        const auto echo = Rtu("0706000100ff");
        EXPECT_EQ(p.Feed(echo.data(), echo.size()).Kind, TReplyKind::WriteOk);
        // Bytes after the decision fire nothing more.
        EXPECT_EQ(p.Feed(echo.data(), echo.size()).Kind, TReplyKind::Incomplete);
    }
}

TEST(ModbusFrames, RtuLateReplyIsDropped)
{
    // Coils of word 0 and then two registers were asked and went unanswered;
    // three registers from 10 are asked now.
    const TModbusPdu coils = MakeReadPdu(mbReadCoils, 0, 1);
    const TModbusPdu regs = MakeReadPdu(mbReadHoldingRegisters, 0, 2);
    const TModbusPdu regs3 = MakeReadPdu(mbReadHoldingRegisters, 10, 3);
    const auto lateCoils = Rtu("01010201ff");
    const auto lateRegs2 = Rtu("01030411112222");
    const auto mine = Rtu("010306000100020003");

    TRtuReplyParser p;
    // Each Start while a request is still open turns that request into an unanswered one,
    // remembered by the parser.
    p.Start(1, coils);
    p.Start(1, regs);
    p.Start(1, regs3);
    EXPECT_EQ(p.Feed(lateCoils.data(), lateCoils.size()).Kind, TReplyKind::Incomplete);
    // With no id in the frame, a late reply is known by its shape: function 3 with 4 data bytes
    // fits the two-register request, not the 6 bytes asked now. Incomplete means that it was
    // dropped and the current request still waits.
    EXPECT_EQ(p.Feed(lateRegs2.data(), lateRegs2.size()).Kind, TReplyKind::Incomplete);
    const TModbusReply r = p.Feed(mine.data(), mine.size());
    ASSERT_EQ(r.Kind, TReplyKind::Data);
    EXPECT_EQ(r.Count, 3);
    EXPECT_EQ(r.Data[2], 3);

    // Without an unanswered request the same foreign frame is a mismatch.
    TRtuReplyParser q;
    q.Start(1, regs3);
    EXPECT_EQ(q.Feed(lateCoils.data(), lateCoils.size()).Kind, TReplyKind::Mismatch);

    // A request given up explicitly leaves its reply stale too.
    TRtuReplyParser a;
    a.Start(1, regs);
    a.Abandon();
    a.Start(1, regs3);
    // Were the abandoned request forgotten, these 4 bytes would be judged against the 6 now
    // expected and end the new request with a length error.
    EXPECT_EQ(a.Feed(lateRegs2.data(), lateRegs2.size()).Kind, TReplyKind::Incomplete);
}

TEST(ModbusTexts, ReplyTexts)
{
    // Texts are compared character for character, trailing blanks included. RTU and TCP have
    // separate tables: code 7 has its own text for RTU but is not found for TCP.
    EXPECT_EQ(RtuResponseErrorText(2), QStringLiteral("Válasz hiba: Illegal register"));
    EXPECT_EQ(RtuResponseErrorText(7), QStringLiteral("Válasz hiba: Command message length is out of range"));
    EXPECT_EQ(RtuResponseErrorText(kvCrcError), QStringLiteral("Válasz hiba: CRC error"));
    EXPECT_EQ(RtuResponseErrorText(9), QStringLiteral("Válasz hiba: Error code not found"));
    EXPECT_EQ(TcpExceptionText(5), QStringLiteral("Acknoledge. "));
    EXPECT_EQ(TcpExceptionText(7), QStringLiteral("Error code not found. "));
    const QString t = TcpResponseErrorText(2, QByteArray::fromHex("010000000003ff8302"));
    // The dump is not the plain frame: of the four zero bytes before 03 only one appears, and a 00
    // follows the frame's last byte, 02. Only the beginning is compared.
    EXPECT_TRUE(t.startsWith(QStringLiteral("Válasz hiba: Illegal register. 01,00,03,FF,83,02,00,"))) << t.toStdString();
    EXPECT_EQ(TcpMismatchText(false), QStringLiteral("Hibás funkció kód!"));
    EXPECT_EQ(TcpMismatchText(true), QStringLiteral("Hibás tranzakció kód!"));
    EXPECT_EQ(RtuMismatchText(), QStringLiteral("Hibás funkció kód!"));
    EXPECT_EQ(kvTimeOutText, QStringLiteral("Time out"));
    EXPECT_EQ(SocketStateText(5), QStringLiteral("Connected"));
    EXPECT_EQ(SocketStateText(3), QStringLiteral("Connecting..."));
}

TEST(PlcConnection, SerialPortDevice)
{
    // A variable set in the environment would override the default mapping, so those for the ports
    // concerned are removed first.
    qunsetenv("TARVOLIN_COM1");
    qunsetenv("TARVOLIN_COM4");
    // COM numbers start at 1 and ttyS numbers at 0, so COM10 becomes ttyS9. Case and surrounding
    // blanks do not matter. A name with a leading slash is kept as it is, and any other bare name
    // gets /dev/ in front.
    EXPECT_EQ(SerialPortDevice("COM1"), "/dev/ttyS0");
    EXPECT_EQ(SerialPortDevice("com10"), "/dev/ttyS9");
    EXPECT_EQ(SerialPortDevice(" COM2 "), "/dev/ttyS1");
    EXPECT_EQ(SerialPortDevice("/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(SerialPortDevice("/tmp/a/b"), "/tmp/a/b");
    EXPECT_EQ(SerialPortDevice("ttyUSB1"), "/dev/ttyUSB1");
    qputenv("TARVOLIN_COM4", "/dev/ttyACM0");
    // Without the variable COM4 would give /dev/ttyS3.
    EXPECT_EQ(SerialPortDevice("COM4"), "/dev/ttyACM0");
    // The environment belongs to the whole process, so the override must not reach tests that run
    // later.
    qunsetenv("TARVOLIN_COM4");
}
