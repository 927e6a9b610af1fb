#pragma once
// FINS/TCP request frames and reply decoding as pure functions over bytes
// (no Qt): the client puts a socket around them, tests and fuzzers call them
// directly. Every FINS field is big-endian.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tv {

constexpr int kvFinsMaxWords = 999;            // words of one read or write
constexpr size_t kvFinsTcpHeaderSize = 16;     // "FINS", length, command, error code
constexpr size_t kvFinsNodeRequestSize = 20;
constexpr size_t kvFinsNodeReplySize = 24;
constexpr size_t kvFinsReplyHeaderSize = 30;   // TCP header, FINS header, command, end code
constexpr size_t kvFinsMaxFrame = 0x2000;      // a longer length field is not a FINS/TCP stream

constexpr uint16_t kvFinsNodeCommand = 0;      // the node-address exchange
constexpr uint16_t kvFinsMemoryRead = 0x0101;
constexpr uint16_t kvFinsMemoryWrite = 0x0102;
constexpr uint8_t kvFinsAreaDM = 0x82;

// Codes of replies that fail our own checks. They travel as the end code
// of OnResponseError; no FINS end code has $FF as its main code.
constexpr uint16_t kvFinsTcpError = 0xFF01;     // the FINS/TCP header carries an error code
constexpr uint16_t kvFinsLengthError = 0xFF02;  // shorter than its request needs

// The addresses of the FINS header, as the PLC row gives them.
struct TFinsAddress {
    uint8_t GCT = 0, DNA = 0, DA1 = 0, DA2 = 0, SNA = 0, SA1 = 0, SA2 = 0;
};

struct TFinsRequest {
    uint16_t CommandCode = kvFinsNodeCommand;
    uint8_t SID = 0;
    uint16_t Count = 0;   // words read or written
    uint16_t Size = 0;    // bytes used in Bytes
    std::array<uint8_t, 34 + 2 * kvFinsMaxWords> Bytes{};
};

// The node-address request: client node 0, the server assigns one.
TFinsRequest MakeFinsNodeRequest();
// Memory-area read or write of DM words; counts above 999 are cut to 999.
TFinsRequest MakeFinsRead(const TFinsAddress &a, uint8_t sid, uint16_t address, int count);
TFinsRequest MakeFinsWrite(const TFinsAddress &a, uint8_t sid, uint16_t address, const uint16_t *values, int count);

// Length of the FINS/TCP frame at the start of bytes: 0 while more bytes
// are needed, -1 when the bytes are not a FINS/TCP frame.
int FinsFrameLength(const uint8_t *bytes, size_t size);

enum class TFinsReplyKind : uint8_t {
    Node,        // node numbers in ServerNode / ClientNode
    Data,        // read words in Data/Count
    WriteOk,
    EndCode,     // the PLC's end code (ErrorCode)
    TcpError,    // FINS/TCP error code (TcpErrorCode); ErrorCode kvFinsTcpError
    LengthError, // ErrorCode kvFinsLengthError
    Mismatch,    // a reply to another command (CommandCode)
    Dropped,     // another service id, or nothing a request waits for
};

struct TFinsReply {
    TFinsReplyKind Kind = TFinsReplyKind::Dropped;
    uint16_t CommandCode = 0;   // of the reply (0 for a node-address reply)
    uint16_t ErrorCode = 0;
    uint32_t TcpErrorCode = 0;
    uint8_t ServerNode = 0, ClientNode = 0;
    int Count = 0;
    std::array<uint16_t, kvFinsMaxWords> Data{};
};

// Decodes one whole frame (FinsFrameLength bytes) against the request in
// flight. A read reply must carry every word asked for. A node-address
// reply is Node whatever the request.
TFinsReply DecodeFinsReply(const TFinsRequest &request, const uint8_t *frame, size_t size);

} // namespace tv
