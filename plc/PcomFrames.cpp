/*
 * Builds ASCII PCOM request frames from a Modbus PDU, checks the replies and turns their text into
 * words. PcomRequests yields one frame, or several for a long bit read, each with the exact reply
 * length it expects. The parser keeps these pieces and an index: Start loads them, then Feed (a
 * character stream) or Judge (a whole text) checks a reply against the current piece. Both end in
 * Decided, which fails the call, moves to the next piece or closes the call with the merged
 * result. The last functions write and measure the header used over TCP.
 */
#include "plc/PcomFrames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tv {
namespace {

const char kHex[] = "0123456789ABCDEF";

// Writes the lowest digits of v, high digit first; higher ones are cut off, so 0x1A2 with 2 digits
// gives "A2".
void AppendHex(std::string &s, unsigned v, int digits)
{
    for (int i = digits - 1; i >= 0; --i)
        s += kHex[(v >> (4 * i)) & 0xF];
}

// The value of each hexadecimal digit character (either case), -1 for any
// other character: a reply of 125 words is 500 digits.
struct THexValues {
    int8_t Value[256];
    constexpr THexValues() : Value{}
    {
        for (int c = 0; c < 256; ++c)
            Value[c] = c >= '0' && c <= '9' ? int8_t(c - '0')
                     : c >= 'A' && c <= 'F' ? int8_t(c - 'A' + 10)
                     : c >= 'a' && c <= 'f' ? int8_t(c - 'a' + 10)
                                            : int8_t(-1);
    }
};
constexpr THexValues HexValues;

// Single and multiple writes share a command, since the count field tells them apart. A null
// result makes MakePcomRequest return an empty frame.
const char *Command(uint8_t fc)
{
    switch (fc) {
    case mbReadCoils: return "RB";              // memory bits
    case mbReadInputBits: return "GS";          // system bits
    case mbReadHoldingRegisters: return "RW";   // memory integers
    case mbReadInputRegisters: return "GF";     // system integers
    case mbWriteCoil:
    case mbWriteCoils: return "SB";
    case mbWriteRegister:
    case mbWriteRegisters: return "SW";
    default: return nullptr;
    }
}

// The data part of a reply: after "/A", unit and command, before checksum and CR.
std::string_view ReplyData(std::string_view reply)
{
    // Six characters stand before the data and three after it, so a 10-character reply has one
    // data character. The size test keeps the subtraction from wrapping on short text.
    return reply.size() >= 9 ? reply.substr(6, reply.size() - 9) : std::string_view{};
}

TModbusReply ReplyError(size_t length)
{
    TModbusReply r;
    r.Kind = TReplyKind::Exception;
    r.ErrorCode = kvPcomReplyError;
    r.Length = length;
    return r;
}

} // namespace

std::string PcomChecksum(std::string_view text)
{
    // Eight bytes a step, added in four 16-bit lanes (a reply of 125 words
    // is 500 characters); the lanes are emptied before they could overflow.
    const auto *b = reinterpret_cast<const uint8_t *>(text.data());
    const size_t n = text.size();
    constexpr uint64_t kLow = 0x00FF00FF00FF00FFull;
    const auto lanes = [](uint64_t a) {
        return unsigned((a & 0xFFFF) + ((a >> 16) & 0xFFFF) + ((a >> 32) & 0xFFFF) + (a >> 48));
    };
    unsigned sum = 0;
    uint64_t acc = 0;
    int steps = 0;
    // The start character is not part of the sum: "/00" gives 0x30 + 0x30, so "60".
    size_t i = 1;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, b + i, 8);
        // Even and odd bytes are added in separate lanes. Only the total matters, so the byte
        // order of the machine does not.
        acc += (x & kLow) + ((x >> 8) & kLow);   // at most 510 a lane
        // 128 steps reach at most 128 * 510 = 65280, which fits 16 bits; one more could carry into
        // the next lane.
        if (++steps == 128) {
            sum += lanes(acc);
            acc = 0;
            steps = 0;
        }
    }
    sum += lanes(acc);
    for (; i < n; ++i)
        sum += b[i];
    std::string s;
    AppendHex(s, sum & 0xFF, 2);
    return s;
}

std::string WordsToBitString(const uint16_t *values, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += values[i] ? '1' : '0';
    return s;
}

int BitStringToWords(std::string_view reply, uint16_t *words, int capacity)
{
    const std::string_view data = ReplyData(reply);
    const int bits = int(std::min<size_t>(data.size(), size_t(capacity) * 16));
    // The loop only sets bits, so the words it touches are cleared first: 17 bits clear two words.
    // Words after those keep their content.
    std::fill(words, words + (bits + 15) / 16, uint16_t(0));
    for (int i = 0; i < bits; ++i)
        if (data[size_t(i)] == '1')
            words[i / 16] |= uint16_t(1u << (i % 16));
    return bits;
}

int HexReplyToWords(std::string_view reply, uint16_t *words, int capacity)
{
    const std::string_view data = ReplyData(reply);
    // Digits left over after the last full group of four are ignored.
    const int n = int(std::min<size_t>(data.size() / 4, size_t(capacity)));
    const auto *c = reinterpret_cast<const uint8_t *>(data.data());
    for (int i = 0; i < n; ++i, c += 4) {
        const int d0 = HexValues.Value[c[0]], d1 = HexValues.Value[c[1]];
        const int d2 = HexValues.Value[c[2]], d3 = HexValues.Value[c[3]];
        // A single -1 makes the combined value negative, so one test covers four digits. Words
        // before the bad group have already been written.
        if ((d0 | d1 | d2 | d3) < 0)
            return -1;
        words[i] = uint16_t(d0 << 12 | d1 << 8 | d2 << 4 | d3);
    }
    return n;
}

// Reading one coil at address 0 gives "/00RB00000115" and CR: the characters after "/" add up to
// 0x215, of which "15" is kept. An unknown function code leaves Frame empty and WaitLength 0,
// which JudgePcomReply rejects.
TPcomRequest MakePcomRequest(uint8_t functionCode, uint16_t address, int count, std::string_view data)
{
    TPcomRequest r;
    r.FunctionCode = functionCode;
    const char *command = Command(functionCode);
    if (!command)
        return r;
    std::string &f = r.Frame;
    f.reserve(16 + data.size());
    f += kvPcomStart;
    f += "00";   // the unit: the PLC on the other end of the line or socket
    f += command;
    AppendHex(f, address, 4);
    AppendHex(f, unsigned(count) & 0xFF, 2);
    f += data;
    // Must follow the data and precede the CR, because it covers all that is in the frame at this
    // point except "/".
    f += PcomChecksum(f);
    f += kvPcomEnd;
    // Nine characters frame every reply. A bit adds one and a word four, so two words wait for 17;
    // a write is answered by the nine alone.
    switch (functionCode) {
    case mbReadCoils:
    case mbReadInputBits:
        r.Bits = count;
        r.WaitLength = 9 + count;
        break;
    case mbReadHoldingRegisters:
    case mbReadInputRegisters: r.WaitLength = 9 + 4 * count; break;
    default: r.WaitLength = 9; break;
    }
    return r;
}

std::vector<TPcomRequest> PcomRequests(const TModbusPdu &pdu)
{
    const uint8_t fc = pdu.FunctionCode;
    std::vector<TPcomRequest> out;
    switch (fc) {
    case mbReadCoils:
    case mbReadInputBits: {
        // The address is the first bit; at most 240 bits a request.
        int done = 0;
        // 500 bits from address 100 become 240 at 100, 240 at 340 and 20 at 580. A quantity of 0
        // still makes one request.
        do {
            const int n = std::min<int>(pdu.Quantity - done, kvPcomMaxBitsPerRequest);
            out.push_back(MakePcomRequest(fc, uint16_t(pdu.Address + done), n, {}));
            done += n;
        } while (done < pdu.Quantity);
        break;
    }
    case mbReadHoldingRegisters:
    case mbReadInputRegisters:
        if (pdu.Quantity <= kvPcomMaxCount)
            out.push_back(MakePcomRequest(fc, pdu.Address, pdu.Quantity, {}));
        break;
    case mbWriteCoil:
        // For the single writes Quantity holds the value to write, not a count.
        out.push_back(MakePcomRequest(fc, pdu.Address, 1, pdu.Quantity ? "1" : "0"));
        break;
    case mbWriteRegister: {
        std::string data;
        AppendHex(data, pdu.Quantity, 4);
        out.push_back(MakePcomRequest(fc, pdu.Address, 1, data));
        break;
    }
    case mbWriteCoils: {
        if (pdu.Quantity > kvPcomMaxCount)
            break;
        std::string data;
        // In a Modbus multiple write the values start at byte 6, after function code, address,
        // quantity and byte count. Bits come lowest first, so bit 9 is bit 1 of byte 7.
        for (int i = 0; i < pdu.Quantity; ++i)
            data += (pdu.Bytes[size_t(6 + i / 8)] >> (i % 8)) & 1 ? '1' : '0';
        out.push_back(MakePcomRequest(fc, pdu.Address, pdu.Quantity, data));
        break;
    }
    case mbWriteRegisters: {
        if (pdu.Quantity > kvPcomMaxCount)
            break;
        std::string data;
        // Registers are high byte first in the PDU: 0x01 and 0xF4 become "01F4".
        for (int i = 0; i < pdu.Quantity; ++i)
            AppendHex(data, unsigned(pdu.Bytes[size_t(6 + 2 * i)] << 8) | pdu.Bytes[size_t(7 + 2 * i)], 4);
        out.push_back(MakePcomRequest(fc, pdu.Address, pdu.Quantity, data));
        break;
    }
    default: break;
    }
    return out;
}

// For one coil that is set, the reply is "/A00RB125" and CR: "00RB1" adds up to 0x125. The slice
// given to PcomChecksum starts at "A" because that function skips its first character.
TModbusReply JudgePcomReply(const TPcomRequest &request, std::string_view frame)
{
    const size_t w = size_t(request.WaitLength);
    // The exact size makes the fixed positions counted back from the end valid, so this test has
    // to come first.
    if (w < 9 || frame.size() != w || request.Frame.size() < 5)
        return ReplyError(frame.size());
    // "/A" + the request's unit and command, then the checksum over what
    // follows "/A", then CR.
    if (frame[0] != kvPcomStart || frame[1] != 'A' || frame.substr(2, 4) != std::string_view(request.Frame).substr(1, 4)
        || frame[w - 1] != kvPcomEnd || frame.substr(w - 3, 2) != PcomChecksum(frame.substr(1, w - 4)))
        return ReplyError(frame.size());

    TModbusReply r;
    r.Length = w;
    r.FunctionCode = request.FunctionCode;
    switch (request.FunctionCode) {
    case mbReadCoils:
    case mbReadInputBits:
        r.Count = std::min(BitStringToWords(frame, r.Data.data(), kvBitBufferWords), kvMaxReadBits);
        r.Kind = TReplyKind::Data;
        break;
    case mbReadHoldingRegisters:
    case mbReadInputRegisters: {
        const int n = HexReplyToWords(frame, r.Data.data(), kvBitBufferWords);
        // A matching checksum does not prove that the data is hexadecimal.
        if (n < 0)
            return ReplyError(frame.size());
        r.Count = n;
        r.Kind = TReplyKind::Data;
        break;
    }
    default: r.Kind = TReplyKind::WriteOk; break;
    }
    return r;
}

// --- TPcomReplyParser -----------------------------------------------------------

bool TPcomReplyParser::Start(const TModbusPdu &pdu)
{
    FPieces = PcomRequests(pdu);
    FIndex = 0;
    FBuf.clear();
    FNextPiece = false;
    FMerged = {};
    FWaiting = !FPieces.empty();
    // Current() indexes FPieces without a check, so one empty request stands in when nothing could
    // be framed.
    if (FPieces.empty())
        FPieces.emplace_back();
    return FWaiting;
}

void TPcomReplyParser::Abandon()
{
    // The pieces and the index stay, so Current() still names the abandoned request.
    FWaiting = false;
    FNextPiece = false;
    FBuf.clear();
}

// Takes the verdict on the current piece. A failure ends the whole call, and the pieces not yet
// sent are given up.
TModbusReply TPcomReplyParser::Decided(TModbusReply r, std::string_view text)
{
    if (r.Kind == TReplyKind::Exception) {
        FWaiting = false;
        FFailed.assign(text);
        return r;
    }
    // Bit 5 of the second piece lands at 240 + 5 = 245, which is bit 5 of word 15. This relies on
    // all pieces but the last having the full 240 bits.
    if (FPieces.size() > 1) {
        // Bits of a split read go after those of the pieces before.
        const int at = int(FIndex) * kvPcomMaxBitsPerRequest;
        for (int i = 0; i < r.Count && at + i < kvMaxReadBits; ++i)
            if ((r.Data[size_t(i / 16)] >> (i % 16)) & 1)
                FMerged.Data[size_t((at + i) / 16)] |= uint16_t(1u << ((at + i) % 16));
        FMerged.Count = std::min(at + r.Count, kvMaxReadBits);
        if (FIndex + 1 < FPieces.size()) {
            ++FIndex;
            FNextPiece = true;
            FBuf.clear();
            // The call stays open here; the empty result together with NextPiece() tells the
            // client to send again.
            return {};
        }
        FMerged.Kind = TReplyKind::Data;
        FMerged.FunctionCode = r.FunctionCode;
        FMerged.Length = r.Length;
        r = FMerged;
    }
    FWaiting = false;
    return r;
}

TModbusReply TPcomReplyParser::Feed(const char *bytes, size_t size)
{
    // The flag speaks only for the latest call; left set, it would make the client send the same
    // piece twice.
    FNextPiece = false;
    if (!FWaiting)
        return {};
    FBuf.append(bytes, size);
    const size_t start = FBuf.find(kvPcomStart);
    if (start == std::string::npos) {
        FBuf.clear();
        return {};
    }
    FBuf.erase(0, start);
    const size_t w = size_t(Current().WaitLength);
    // No CR can be inside a reply: one before WaitLength ends a short reply.
    const size_t cr = FBuf.find(kvPcomEnd);
    // With WaitLength 17, a CR at index 8 ends a nine-character reply, which fails at once instead
    // of waiting for characters that may not come.
    if (cr != std::string::npos && cr + 1 < w) {
        const std::string text = FBuf.substr(0, cr + 1);
        FBuf.clear();
        return Decided(ReplyError(text.size()), text);
    }
    if (FBuf.size() < w)
        return {};
    const TModbusReply r = JudgePcomReply(Current(), std::string_view(FBuf).substr(0, w));
    if (r.Kind == TReplyKind::Exception) {
        // Copied before the clear because Decided only gets a view of the text.
        const std::string text = FBuf;
        FBuf.clear();
        return Decided(r, text);
    }
    FBuf.erase(0, w);
    return Decided(r, {});
}

TModbusReply TPcomReplyParser::Judge(const char *bytes, size_t size)
{
    FNextPiece = false;
    if (!FWaiting)
        return {};
    const std::string_view text(bytes, size);
    return Decided(JudgePcomReply(Current(), text), text);
}

// --- PCOM/TCP -------------------------------------------------------------------

void PutPcomTcpHeader(uint8_t *out, uint16_t transactionID, size_t frameLength)
{
    // The numbers go low byte first: a frame of 14 characters has 14 and 0 in the length field.
    out[0] = uint8_t(transactionID & 0xFF);
    out[1] = uint8_t(transactionID >> 8);
    out[2] = 'e';   // ASCII PCOM
    out[3] = '0';
    out[4] = uint8_t(frameLength & 0xFF);
    out[5] = uint8_t((frameLength >> 8) & 0xFF);
}

int PcomTcpFrameLength(const uint8_t *bytes, size_t size)
{
    if (size < kvPcomTcpHeaderSize)
        return 0;
    const size_t len = size_t(bytes[4] | (bytes[5] << 8));
    // Tested before the wait for more bytes, so that an impossible length is rejected at once and
    // not waited for.
    if (len > kvPcomMaxTcpFrame)
        return -1;
    if (size < kvPcomTcpHeaderSize + len)
        return 0;
    return int(kvPcomTcpHeaderSize + len);
}

} // namespace tv
