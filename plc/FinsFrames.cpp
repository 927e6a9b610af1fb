/*
 * Builds FINS/TCP requests in a fixed buffer and checks received frames against the request that
 * was sent. A request keeps the command, service id and word count it was built with; the decoder
 * uses these to tell whether a frame belongs to it and how many words it must carry. Nothing is
 * remembered between calls, so the caller first cuts the stream with FinsFrameLength and then
 * hands one whole frame to DecodeFinsReply.
 */
#include "plc/FinsFrames.h"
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

void Put32(uint8_t *p, uint32_t v)
{
    Put16(p, uint16_t(v >> 16));
    Put16(p + 2, uint16_t(v & 0xFFFF));
}

uint16_t Get16(const uint8_t *p) { return uint16_t((p[0] << 8) | p[1]); }
// The cast precedes the shift because a promoted 16-bit value is an int, where a set top bit would
// be shifted into the sign.
uint32_t Get32(const uint8_t *p) { return (uint32_t(Get16(p)) << 16) | Get16(p + 2); }

constexpr uint32_t kTcpNodeRequest = 0;
constexpr uint32_t kTcpNodeReply = 1;
constexpr uint32_t kTcpFrame = 2;

// FINS/TCP header, FINS header and the memory-area fields of a DM request.
TFinsRequest MemoryRequest(uint16_t command, const TFinsAddress &a, uint8_t sid, uint16_t address, int count)
{
    TFinsRequest r;
    r.CommandCode = command;
    r.SID = sid;
    // Clamped before narrowing: 70000 cast straight to 16 bits would become 4464, here it becomes
    // 999. A negative count becomes 0.
    r.Count = uint16_t(std::clamp(count, 0, kvFinsMaxWords));
    uint8_t *b = r.Bytes.data();
    std::memcpy(b, "FINS", 4);
    // Bytes 4 to 7 wait for SetLength because a write still grows the frame; the error field at 12
    // to 15 keeps the zeros of the array's initialiser.
    Put32(b + 8, kTcpFrame);
    const uint8_t fins[10] = {0x80, 0, a.GCT, a.DNA, a.DA1, a.DA2, a.SNA, a.SA1, a.SA2, sid};
    std::memcpy(b + 16, fins, sizeof fins);
    Put16(b + 26, command);
    b[28] = kvFinsAreaDM;
    Put16(b + 29, address);
    b[31] = 0;   // bit address
    Put16(b + 32, r.Count);
    r.Size = 34;
    return r;
}

// Must run once Size is final. The length counts only the bytes after its own field: a 34-byte
// read gives 26, a one-word write of 36 bytes gives 28.
void SetLength(TFinsRequest &r) { Put32(r.Bytes.data() + 4, uint32_t(r.Size - 8)); }

} // namespace

TFinsRequest MakeFinsNodeRequest()
{
    TFinsRequest r;
    std::memcpy(r.Bytes.data(), "FINS", 4);
    Put32(r.Bytes.data() + 8, kTcpNodeRequest);
    r.Size = uint16_t(kvFinsNodeRequestSize);
    SetLength(r);
    return r;
}

TFinsRequest MakeFinsRead(const TFinsAddress &a, uint8_t sid, uint16_t address, int count)
{
    TFinsRequest r = MemoryRequest(kvFinsMemoryRead, a, sid, address, count);
    SetLength(r);
    return r;
}

TFinsRequest MakeFinsWrite(const TFinsAddress &a, uint8_t sid, uint16_t address, const uint16_t *values, int count)
{
    TFinsRequest r = MemoryRequest(kvFinsMemoryWrite, a, sid, address, count);
    PutSwappedWords(r.Bytes.data() + 34, r.Count, values, r.Count);
    r.Size = uint16_t(34 + 2 * r.Count);
    SetLength(r);
    return r;
}

int FinsFrameLength(const uint8_t *bytes, size_t size)
{
    if (size < 8)
        return 0;
    if (std::memcmp(bytes, "FINS", 4) != 0)
        return -1;
    const uint32_t len = Get32(bytes + 4);
    // Below 8 the command and error code would not fit. The upper bound keeps a corrupt length
    // from holding the stream up for bytes that may never come.
    if (len < 8 || len > kvFinsMaxFrame - 8)
        return -1;
    if (size < 8 + len)
        return 0;
    return int(8 + len);
}

TFinsReply DecodeFinsReply(const TFinsRequest &request, const uint8_t *frame, size_t size)
{
    TFinsReply r;
    const auto fail = [&r](TFinsReplyKind kind, uint16_t code) {
        r.Kind = kind;
        r.ErrorCode = code;
        return r;
    };
    if (size < kvFinsTcpHeaderSize)
        return fail(TFinsReplyKind::LengthError, kvFinsLengthError);
    r.TcpErrorCode = Get32(frame + 12);
    if (r.TcpErrorCode != 0)
        return fail(TFinsReplyKind::TcpError, kvFinsTcpError);

    const uint32_t tcpCommand = Get32(frame + 8);
    if (tcpCommand == kTcpNodeReply || tcpCommand == kTcpNodeRequest) {
        // Node numbers are node numbers whatever request is in flight.
        if (size < kvFinsNodeReplySize)
            return fail(TFinsReplyKind::LengthError, kvFinsLengthError);
        r.Kind = TFinsReplyKind::Node;
        r.ClientNode = frame[19];
        r.ServerNode = frame[23];
        return r;
    }
    if (tcpCommand != kTcpFrame)
        return r;   // connection confirmation and the like: no reply to a request

    // A frame with another service id answers some other request.
    if (size < 26 || frame[25] != request.SID)
        return r;
    if (size < kvFinsReplyHeaderSize)
        return fail(TFinsReplyKind::LengthError, kvFinsLengthError);
    r.CommandCode = Get16(frame + 26);
    // Judged before the command, so a nonzero end code under the awaited service id gives EndCode
    // even when the command differs.
    const uint16_t endCode = Get16(frame + 28);
    if (endCode != 0)
        return fail(TFinsReplyKind::EndCode, endCode);
    if (r.CommandCode != request.CommandCode) {
        r.Kind = TFinsReplyKind::Mismatch;
        return r;
    }
    if (r.CommandCode == kvFinsMemoryWrite) {
        r.Kind = TFinsReplyKind::WriteOk;
        return r;
    }
    if (r.CommandCode != kvFinsMemoryRead)
        return r;
    // Ten words need at least 50 bytes; bytes beyond the requested words are ignored.
    if (size < kvFinsReplyHeaderSize + 2u * request.Count)
        return fail(TFinsReplyKind::LengthError, kvFinsLengthError);
    r.Kind = TFinsReplyKind::Data;
    r.Count = request.Count;
    GetSwappedWords(frame + kvFinsReplyHeaderSize, r.Count, r.Data.data(), kvFinsMaxWords);
    return r;
}

} // namespace tv
