/*
 * Builds Modbus requests as PDUs, wraps them in TCP or RTU frames and sorts the replies by kind.
 * The Make functions fill a TModbusPdu, and PutTcpFrame or PutRtuFrame then adds the transport's
 * own bytes around it. On TCP a header gives the length, so TcpFrameLength cuts out a frame and
 * DecodeTcpReply judges it without keeping state. RTU has no such header: TRtuReplyParser collects
 * bytes over several Feed calls and lets Scan look for a frame with a good CRC. Start must come
 * before Feed, and requests left unanswered are remembered so that their late replies can be told
 * apart.
 */
#include "plc/ModbusFrames.h"
#include "plc/ModbusUtils.h"

#include <algorithm>
#include <cstring>

namespace tv {
namespace {

void Put16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v & 0xFF);
}

uint16_t Get16(const uint8_t *p) { return uint16_t((p[0] << 8) | p[1]); }

TModbusPdu Pdu4(uint8_t fc, uint16_t address, uint16_t quantity)
{
    TModbusPdu pdu;
    pdu.FunctionCode = fc;
    pdu.Address = address;
    pdu.Quantity = quantity;
    pdu.Bytes[0] = fc;
    Put16(&pdu.Bytes[1], address);
    Put16(&pdu.Bytes[3], quantity);
    // The function code plus two big-endian 16-bit fields: function 3, address 0x0010, quantity 2
    // gives 03 00 10 00 02.
    pdu.Size = 5;
    return pdu;
}

// The data of a read reply: byteCount bytes at data. Fewer bytes than the
// request asked for is an error; more are cut to the buffer's size.
void DecodeReadData(const TModbusPdu &request, uint8_t fc, const uint8_t *data, int byteCount,
                    TModbusReply &r)
{
    // Both callers have already checked that byteCount bytes really lie at data; this only
    // compares them with what was asked.
    if (byteCount < request.ExpectedBytes) {
        r.Kind = TReplyKind::LengthError;
        r.ErrorCode = kvLengthError;
        return;
    }
    r.Kind = TReplyKind::Data;
    if (fc == mbReadCoils || fc == mbReadInputBits) {
        // A byte count of 255 would give 2040 bits; the cap of 2000 fills 125 words, within the
        // 131 of Data.
        r.Count = std::min(byteCount * 8, kvMaxReadBits);
        BytesToBits(data, r.Count, r.Data.data(), kvBitBufferWords);
    } else {
        // An odd last byte is ignored, and 255 / 2 = 127 is cut to 125 registers.
        r.Count = std::min(byteCount / 2, kvMaxReadRegisters);
        GetSwappedWords(data, r.Count, r.Data.data(), kvBitBufferWords);
    }
}

} // namespace

bool IsWriteFunction(uint8_t fc)
{
    return fc == mbWriteCoil || fc == mbWriteRegister || fc == mbWriteCoils || fc == mbWriteRegisters;
}

bool IsReadFunction(uint8_t fc) { return fc >= mbReadCoils && fc <= mbReadInputRegisters; }

TModbusPdu MakeReadPdu(uint8_t fc, uint16_t address, uint16_t blocks)
{
    if (fc == mbReadCoils || fc == mbReadInputBits) {
        // Blocks are words of 16 bits here. Address 3 with 200 blocks becomes start bit 48, 125
        // words, quantity 2000 and 250 expected bytes.
        const int words = std::min<int>(blocks, kvMaxReadBits / 16);
        TModbusPdu pdu = Pdu4(fc, uint16_t(address * 16), uint16_t(words * 16));
        pdu.ExpectedBytes = words * 2;
        return pdu;
    }
    const int n = std::min<int>(blocks, kvMaxReadRegisters);
    TModbusPdu pdu = Pdu4(fc, address, uint16_t(n));
    pdu.ExpectedBytes = n * 2;
    return pdu;
}

TModbusPdu MakeWriteCoilPdu(uint16_t address, bool value)
{
    // The quantity field carries the coil's value: the protocol knows only 0xFF00 for on and
    // 0x0000 for off.
    return Pdu4(mbWriteCoil, address, value ? 0xFF00 : 0x0000);
}

TModbusPdu MakeWriteRegisterPdu(uint16_t address, uint16_t value)
{
    return Pdu4(mbWriteRegister, address, value);
}

TModbusPdu MakeWriteCoilsPdu(uint16_t address, const bool *values, int count)
{
    const int n = std::clamp(count, 0, kvMaxWriteCoils);
    TModbusPdu pdu = Pdu4(mbWriteCoils, address, uint16_t(n));
    // Rounded up to whole bytes: 10 coils take 2 bytes, so Size becomes 8. The first coil is the
    // lowest bit of the first byte, and coil index 9 is bit 1 of the second.
    const int bytes = (n + 7) / 8;
    pdu.Bytes[5] = uint8_t(bytes);
    std::memset(&pdu.Bytes[6], 0, size_t(bytes));
    for (int i = 0; i < n; ++i)
        if (values[i])
            pdu.Bytes[6 + i / 8] |= uint8_t(1u << (i % 8));
    pdu.Size = uint16_t(6 + bytes);
    return pdu;
}

TModbusPdu MakeWriteRegistersPdu(uint16_t address, const uint16_t *values, int count)
{
    // A negative count becomes 0. The upper limit keeps the byte count at 250, which fits its
    // single byte, and the PDU at 256 of the 260 bytes in Bytes.
    const int n = std::clamp(count, 0, kvMaxWriteRegisters);
    TModbusPdu pdu = Pdu4(mbWriteRegisters, address, uint16_t(n));
    pdu.Bytes[5] = uint8_t(2 * n);
    PutSwappedWords(&pdu.Bytes[6], n, values, n);
    pdu.Size = uint16_t(6 + 2 * n);
    return pdu;
}

size_t PutTcpFrame(uint8_t *out, uint16_t transactionID, uint8_t unitID, const TModbusPdu &pdu)
{
    out[0] = uint8_t(transactionID & 0xFF);   // host order: echoed back as is
    out[1] = uint8_t(transactionID >> 8);
    out[2] = 0;
    out[3] = 0;
    // The length field counts the unit id and the PDU, not the six bytes up to and including
    // itself: a 5-byte PDU gives 6 and a 12-byte frame.
    Put16(&out[4], uint16_t(pdu.Size + 1));
    out[6] = unitID;
    std::memcpy(&out[7], pdu.Bytes.data(), pdu.Size);
    return size_t(7 + pdu.Size);
}

size_t PutRtuFrame(uint8_t *out, uint8_t slave, const TModbusPdu &pdu)
{
    out[0] = slave;
    std::memcpy(&out[1], pdu.Bytes.data(), pdu.Size);
    const size_t n = size_t(1 + pdu.Size);
    // The CRC covers the slave address and the PDU. It goes out low byte first, unlike the other
    // 16-bit fields, and CheckCrc16 expects it that way.
    const uint16_t crc = CalcCrc16(out, n);
    out[n] = uint8_t(crc & 0xFF);
    out[n + 1] = uint8_t(crc >> 8);
    return n + 2;
}

// --- TCP ----------------------------------------------------------------------

int TcpFrameLength(const uint8_t *bytes, size_t size)
{
    // The length field ends at byte 6, so nothing can be judged before that.
    if (size < 6)
        return 0;
    const uint16_t protocol = Get16(&bytes[2]);
    const uint16_t len = Get16(&bytes[4]);
    // The length must cover at least a unit id and a function code, which makes the shortest
    // accepted frame 8 bytes.
    if (protocol != 0 || len < 2 || len > 254)
        return -1;
    if (size < size_t(6 + len))
        return 0;
    return 6 + len;
}

// The order of the checks decides the result: late replies go first, then exceptions, then the
// function code, then the transaction id. A reply that differs in both of the last two is
// therefore reported as a function code mismatch.
TModbusReply DecodeTcpReply(const TModbusPdu &request, uint16_t requestID, const uint16_t *staleIDs,
                            int staleCount, const uint8_t *frame, size_t size)
{
    TModbusReply r;
    r.Length = size;
    if (size < 8) {
        r.Kind = TReplyKind::LengthError;
        r.ErrorCode = kvLengthError;
        return r;
    }
    // Low byte first, undoing PutTcpFrame: the bytes 34 12 give 0x1234.
    r.TransactionID = uint16_t(frame[0] | (frame[1] << 8));
    r.FunctionCode = frame[7];
    // The current id is compared first, so an old stale entry with the same number cannot hide the
    // awaited reply.
    if (r.TransactionID != requestID && std::find(staleIDs, staleIDs + staleCount, r.TransactionID) != staleIDs + staleCount) {
        r.Kind = TReplyKind::Stale;
        return r;
    }
    if (r.FunctionCode & 0x80) {
        if (size < 9) {
            r.Kind = TReplyKind::LengthError;
            r.ErrorCode = kvLengthError;
        } else {
            r.Kind = TReplyKind::Exception;
            r.ErrorCode = frame[8];
        }
        return r;
    }
    if (r.FunctionCode != request.FunctionCode) {
        r.Kind = TReplyKind::Mismatch;
        r.Mismatch = TMismatchKind::FunctionCode;
        return r;
    }
    if (r.TransactionID != requestID) {
        r.Kind = TReplyKind::Mismatch;
        r.Mismatch = TMismatchKind::TransactionID;
        return r;
    }
    const uint8_t fc = r.FunctionCode;
    if (IsReadFunction(fc)) {
        // -1 marks a missing byte count. With a count of 4 the frame needs 13 bytes; a shorter one
        // is a length error.
        const int byteCount = size >= 9 ? frame[8] : -1;
        if (byteCount < 0 || size < size_t(9 + byteCount)) {
            r.Kind = TReplyKind::LengthError;
            r.ErrorCode = kvLengthError;
            return r;
        }
        DecodeReadData(request, fc, &frame[9], byteCount, r);
        return r;
    }
    if (IsWriteFunction(fc) || fc == 21 || fc == 22) {
        r.Kind = TReplyKind::WriteOk;
        return r;
    }
    r.Kind = TReplyKind::Ignored;
    return r;
}

// --- RTU ----------------------------------------------------------------------

TRtuReplyParser::TPending TRtuReplyParser::PendingOf(uint8_t slave, const TModbusPdu &pdu)
{
    TPending p;
    p.Slave = slave;
    p.FunctionCode = pdu.FunctionCode;
    p.ExpectedBytes = pdu.ExpectedBytes;
    // Address and quantity (or value), the four bytes that a write reply repeats. IsStale and
    // Classify use them to tell writes with the same function code apart.
    std::copy_n(&pdu.Bytes[1], 4, p.Echo.begin());
    return p;
}

void TRtuReplyParser::PushStale(const TPending &p)
{
    // When full, the oldest entry makes room, so the latest four unanswered requests are kept in
    // order.
    if (FStaleCount == int(FStale.size())) {
        std::move(FStale.begin() + 1, FStale.end(), FStale.begin());
        --FStaleCount;
    }
    FStale[size_t(FStaleCount++)] = p;
}

void TRtuReplyParser::Start(uint8_t slave, const TModbusPdu &request)
{
    // This has to run before FCurrent is overwritten, or the unanswered request would be
    // forgotten.
    if (FWaiting)
        PushStale(FCurrent);
    FCurrent = PendingOf(slave, request);
    FWaiting = true;
    FBuf.clear();
}

void TRtuReplyParser::Abandon()
{
    if (FWaiting)
        PushStale(FCurrent);
    FWaiting = false;
    FBuf.clear();
}

TModbusReply TRtuReplyParser::Feed(const uint8_t *bytes, size_t size)
{
    if (!FWaiting)
        return {};
    // The cut comes before the new bytes are added. The longest reply is 255 + 5 = 260 bytes, so
    // an unfinished frame fits in the 280 bytes that stay.
    if (FBuf.size() >= kTrimAt)
        FBuf.erase(FBuf.begin(), FBuf.end() - kKeep);
    FBuf.insert(FBuf.end(), bytes, bytes + size);
    TModbusReply r = Scan();
    if (r.Kind != TReplyKind::Incomplete) {
        FWaiting = false;
        // Scan has removed everything before the frame, so it starts at the front of the buffer.
        FLastFrame.assign(FBuf.begin(), FBuf.begin() + std::ptrdiff_t(std::min(r.Length, FBuf.size())));
        FBuf.clear();
    }
    return r;
}

// Frame length of a reply starting at p: 0 while unknown, -1 for a byte
// that cannot start a reply.
int TRtuReplyParser::FrameLength(size_t p) const
{
    if (p + 1 >= FBuf.size())
        return 0;
    const uint8_t fc = FBuf[p + 1];
    // An exception is slave, function, code and two CRC bytes. A write reply has four echoed bytes
    // in place of the code, hence 8; a read reply with byte count 4 takes 9.
    if (fc & 0x80)
        return 5;
    if (IsWriteFunction(fc))
        return 8;
    if (IsReadFunction(fc))
        return p + 2 < FBuf.size() ? FBuf[p + 2] + 5 : 0;
    return -1;
}

bool TRtuReplyParser::IsStale(const uint8_t *f, size_t len) const
{
    for (int i = 0; i < FStaleCount; ++i) {
        const TPending &s = FStale[size_t(i)];
        if (s.Slave != f[0])
            continue;
        // An exception carries no address or count, so slave and function code are all there is to
        // compare.
        if (f[1] == (s.FunctionCode | 0x80))
            return true;
        if (f[1] != s.FunctionCode)
            continue;
        // Write replies are matched by their echo. Read replies do not name their address, so only
        // the byte count can tell them apart.
        if (IsWriteFunction(f[1]) ? std::equal(s.Echo.begin(), s.Echo.end(), &f[2])
                                  : int(f[2]) == s.ExpectedBytes)
            return true;
    }
    return false;
}

// Expects a whole frame with a good CRC. The stale list is asked only when the reply does not fit
// the current request, so a reply that fits both is taken as the current one.
TModbusReply TRtuReplyParser::Classify(const uint8_t *f, size_t len) const
{
    TModbusReply r;
    r.Length = len;
    r.FunctionCode = f[1];
    const uint8_t fc = f[1];
    if (fc & 0x80) {
        // With function 3 in flight and an unanswered function 1 for the same slave, 0x81 is stale
        // while 0x83 is our exception.
        if ((fc & 0x7F) != FCurrent.FunctionCode && IsStale(f, len)) {
            r.Kind = TReplyKind::Stale;
            return r;
        }
        r.Kind = TReplyKind::Exception;
        r.ErrorCode = f[2];
        return r;
    }
    if (fc != FCurrent.FunctionCode) {
        if (IsStale(f, len)) {
            r.Kind = TReplyKind::Stale;
            return r;
        }
        r.Kind = TReplyKind::Mismatch;
        return r;
    }
    if (IsWriteFunction(fc)) {
        const bool mine = std::equal(FCurrent.Echo.begin(), FCurrent.Echo.end(), &f[2]);
        r.Kind = !mine && IsStale(f, len) ? TReplyKind::Stale : TReplyKind::WriteOk;
        return r;
    }
    const int byteCount = f[2];
    if (byteCount != FCurrent.ExpectedBytes && IsStale(f, len)) {
        r.Kind = TReplyKind::Stale;
        return r;
    }
    // DecodeReadData looks only at ExpectedBytes of the request, so this partly filled PDU is
    // enough.
    TModbusPdu req;
    req.FunctionCode = FCurrent.FunctionCode;
    req.ExpectedBytes = FCurrent.ExpectedBytes;
    DecodeReadData(req, fc, &f[3], byteCount, r);
    return r;
}

// Each pass either returns or removes at least one byte, so the loop ends.
TModbusReply TRtuReplyParser::Scan()
{
    const uint8_t slave = FCurrent.Slave;
    for (;;) {
        auto first = std::find(FBuf.begin(), FBuf.end(), slave);
        FBuf.erase(FBuf.begin(), first);
        if (FBuf.size() < 2)
            return {};

        // The first complete frame with a good CRC, wherever it starts.
        bool dropped = false;
        for (size_t p = 0; p < FBuf.size(); ++p) {
            if (FBuf[p] != slave)
                continue;
            const int len = FrameLength(p);
            // The slave's value may also occur inside data; length and CRC weed out such false
            // starts. CheckCrc16 takes the length without the two CRC bytes.
            if (len <= 0 || p + size_t(len) > FBuf.size() || !CheckCrc16(&FBuf[p], size_t(len) - 2))
                continue;
            TModbusReply r = Classify(&FBuf[p], size_t(len));
            if (r.Kind == TReplyKind::Stale) {
                FBuf.erase(FBuf.begin(), FBuf.begin() + std::ptrdiff_t(p) + len);
                dropped = true;
                break;
            }
            // Feed copies the frame from the front of the buffer, so what lies before it must go.
            FBuf.erase(FBuf.begin(), FBuf.begin() + std::ptrdiff_t(p));
            return r;
        }
        if (dropped)
            continue;   // look at what followed the late reply

        const int len = FrameLength(0);
        if (len < 0) {
            FBuf.erase(FBuf.begin());
            continue;
        }
        if (len == 0 || size_t(len) > FBuf.size())
            return {};
        // A whole frame at the start, but its CRC is wrong.
        if ((FBuf[1] & 0x7F) != FCurrent.FunctionCode) {
            // Taken for noise, but only one byte is dropped, since the real reply may begin inside
            // the supposed frame.
            FBuf.erase(FBuf.begin());
            continue;
        }
        // Our reply could still start later in the bytes: wait for it.
        for (size_t q = 1; q < FBuf.size(); ++q) {
            if (FBuf[q] != slave)
                continue;
            // The slave byte is the last one received; its function code has yet to arrive.
            if (q + 1 >= FBuf.size())
                return {};
            if ((FBuf[q + 1] & 0x7F) != FCurrent.FunctionCode)
                continue;
            const int lq = FrameLength(q);
            // This candidate is unfinished. A complete one with a good CRC would have been
            // returned by the search above.
            if (lq == 0 || q + size_t(lq) > FBuf.size())
                return {};
        }
        TModbusReply r;
        r.Kind = TReplyKind::CrcError;
        r.FunctionCode = FBuf[1];
        r.ErrorCode = kvCrcError;
        r.Length = size_t(len);
        return r;
    }
}

} // namespace tv
