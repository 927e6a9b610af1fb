#pragma once
// Modbus request frames and reply decoding, as pure functions over bytes:
// the clients put sockets and serial ports around them, the tests and the
// fuzzers call them directly.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tv {

enum TModbusFunction : uint8_t {
    mbReadCoils = 1,
    mbReadInputBits = 2,
    mbReadHoldingRegisters = 3,
    mbReadInputRegisters = 4,
    mbWriteCoil = 5,
    mbWriteRegister = 6,
    mbWriteCoils = 15,
    mbWriteRegisters = 16,
};

constexpr int kvMaxReadBits = 2000;        // 125 words of bits
constexpr int kvMaxReadRegisters = 125;
constexpr int kvMaxWriteCoils = 250;
constexpr int kvMaxWriteRegisters = 125;
constexpr int kvBitBufferWords = 131;      // bit replies are unpacked into this many words

// Error codes for replies that fail our own checks. They travel in the
// ErrorCode of OnResponseError next to the Modbus exception codes (1-11).
constexpr uint8_t kvCrcError = 0xF1;       // RTU reply with a wrong CRC
constexpr uint8_t kvLengthError = 0xF2;    // reply with fewer data than asked, or cut short

bool IsWriteFunction(uint8_t fc);
bool IsReadFunction(uint8_t fc);

// One request PDU: the function code and its data, as framed.
struct TModbusPdu {
    uint8_t FunctionCode = 0;
    uint16_t Address = 0;       // first coil or register on the wire
    uint16_t Quantity = 0;      // coils or registers asked or written; the value for 5 and 6
    int ExpectedBytes = 0;      // data bytes a read reply must carry
    uint16_t Size = 0;          // bytes used in Bytes
    std::array<uint8_t, 260> Bytes{};   // function code first
};

// address = RegNo + BaseRegister (16 bits). Bit areas are addressed by the
// word that holds them: start = word × 16, 16 bits per word, at most 2000.
TModbusPdu MakeReadPdu(uint8_t fc, uint16_t address, uint16_t blocks);
TModbusPdu MakeWriteCoilPdu(uint16_t address, bool value);
TModbusPdu MakeWriteRegisterPdu(uint16_t address, uint16_t value);
TModbusPdu MakeWriteCoilsPdu(uint16_t address, const bool *values, int count);        // first 250
TModbusPdu MakeWriteRegistersPdu(uint16_t address, const uint16_t *values, int count); // first 125

// Frames into out (room for 7 + 260 bytes); the result is the frame length.
size_t PutTcpFrame(uint8_t *out, uint16_t transactionID, uint8_t unitID, const TModbusPdu &pdu);
size_t PutRtuFrame(uint8_t *out, uint8_t slave, const TModbusPdu &pdu);

enum class TReplyKind : uint8_t {
    Incomplete,   // not decided yet: more bytes needed
    Data,         // read data in Data/Count
    WriteOk,      // write acknowledged
    Exception,    // Modbus exception (ErrorCode)
    Mismatch,     // a reply to another function or transaction
    CrcError,     // ErrorCode kvCrcError
    LengthError,  // ErrorCode kvLengthError
    Stale,        // a late reply to an earlier request: dropped
    Ignored,      // a reply that needs no event
};

enum class TMismatchKind : uint8_t { FunctionCode, TransactionID };

struct TModbusReply {
    TReplyKind Kind = TReplyKind::Incomplete;
    uint8_t FunctionCode = 0;     // of the reply
    uint8_t ErrorCode = 0;
    TMismatchKind Mismatch = TMismatchKind::FunctionCode;
    uint16_t TransactionID = 0;   // TCP: as the two bytes lie in memory
    int Count = 0;                // bits or words in Data
    size_t Length = 0;            // frame bytes
    std::array<uint16_t, kvBitBufferWords> Data{};
};

// --- Modbus TCP -------------------------------------------------------------
// Length of the MBAP frame at the start of bytes: 0 while more bytes are
// needed, -1 when the bytes are not a Modbus TCP frame.
int TcpFrameLength(const uint8_t *bytes, size_t size);
// Decodes one whole frame (TcpFrameLength bytes) against the request in
// flight; a transaction id among staleIDs marks a late reply.
TModbusReply DecodeTcpReply(const TModbusPdu &request, uint16_t requestID,
                            const uint16_t *staleIDs, int staleCount,
                            const uint8_t *frame, size_t size);

// --- Modbus RTU (serial and over TCP) -----------------------------------------
// Collects the bytes of one reply and decides it: frames are found by the
// slave address, sized by function code and byte count and checked by CRC;
// noise before or between frames is skipped. Replies that fit an earlier
// request that was left without an answer are dropped as late.
class TRtuReplyParser {
public:
    static constexpr size_t kTrimAt = 512;   // collected bytes are cut ...
    static constexpr size_t kKeep = 280;     // ... to their last 280

    // A new request: earlier bytes are dropped; an unanswered request
    // before it may still be answered late.
    void Start(uint8_t slave, const TModbusPdu &request);
    // The request in flight is given up; its reply may still come.
    void Abandon();
    // Appends bytes and tries to decide. After a decision, or with no
    // request in flight, bytes are dropped.
    TModbusReply Feed(const uint8_t *bytes, size_t size);
    bool Waiting() const { return FWaiting; }
    // Function code of the last request started.
    uint8_t RequestFunction() const { return FCurrent.FunctionCode; }
    const std::vector<uint8_t> &Buffer() const { return FBuf; }
    // The bytes of the last decided reply.
    const std::vector<uint8_t> &LastFrame() const { return FLastFrame; }

private:
    struct TPending {
        uint8_t Slave = 0;
        uint8_t FunctionCode = 0;
        int ExpectedBytes = 0;
        std::array<uint8_t, 4> Echo{};
    };
    static TPending PendingOf(uint8_t slave, const TModbusPdu &pdu);
    void PushStale(const TPending &p);
    bool IsStale(const uint8_t *frame, size_t len) const;
    int FrameLength(size_t p) const;
    TModbusReply Scan();
    TModbusReply Classify(const uint8_t *frame, size_t len) const;

    std::vector<uint8_t> FBuf;
    std::vector<uint8_t> FLastFrame;
    TPending FCurrent;
    bool FWaiting = false;
    std::array<TPending, 4> FStale{};
    int FStaleCount = 0;
};

} // namespace tv
