#pragma once
// The ASCII PCOM frames of Unitronics PLCs and the PCOM/TCP header, as pure
// functions over text (no Qt): the serial and TCP clients put their links
// around them, tests and fuzzers call them directly.

#include "plc/ModbusFrames.h"

#include <string>
#include <string_view>
#include <vector>

namespace tv {

constexpr char kvPcomStart = '/';
constexpr char kvPcomEnd = '\r';
constexpr uint8_t kvPcomReplyError = 7;     // ErrorCode of a reply that fails a check
constexpr int kvPcomMaxBitsPerRequest = 240; // 15 words: the count field has two hex digits
constexpr int kvPcomMaxCount = 255;
constexpr size_t kvPcomTcpHeaderSize = 6;
constexpr size_t kvPcomMaxTcpFrame = 0x1000; // a longer length field is not a PCOM/TCP stream

// Sum of the character codes after the first, modulo 256, as two
// upper-case hex digits.
std::string PcomChecksum(std::string_view text);
// "1" for a non-zero value, "0" for zero, first value first.
std::string WordsToBitString(const uint16_t *values, int count);
// The data of a reply (from its seventh character up to the checksum):
// character i "1" sets, anything else clears, bit i mod 16 of word i div 16.
// At most capacity words are filled; the result is the number of bits.
int BitStringToWords(std::string_view reply, uint16_t *words, int capacity);
// The same part as words of four hex digits, first group first; -1 when a
// group is not hexadecimal.
int HexReplyToWords(std::string_view reply, uint16_t *words, int capacity);

// One request frame and the reply it waits for.
struct TPcomRequest {
    uint8_t FunctionCode = 0;
    std::string Frame;     // "/00" + command + address + count + data + checksum + CR
    int WaitLength = 0;    // characters of the expected reply
    int Bits = 0;          // bits a bit read asks for
};

// "/" + "00" + command + 4 hex digits of address + 2 of count + data +
// checksum + CR.
TPcomRequest MakePcomRequest(uint8_t functionCode, uint16_t address, int count, std::string_view data);
// The requests of one client call, from the Modbus PDU that names it (bit
// reads address the first bit). A bit read of more than 240 bits is split
// into requests of at most 240 bits at consecutive bit numbers. Empty when
// the call cannot be framed (a count above 255).
std::vector<TPcomRequest> PcomRequests(const TModbusPdu &pdu);

// Judges one reply frame of request.WaitLength characters (starting at
// "/"): its header, checksum and CR, then its data. Data, WriteOk, or
// Exception with ErrorCode 7.
TModbusReply JudgePcomReply(const TPcomRequest &request, std::string_view frame);

// Collects the characters of one client call's replies on a serial line
// and decides them. Characters before "/" are dropped; a reply is judged
// when WaitLength characters are there, or earlier when its CR comes first.
// The pieces of a split bit read are answered one by one and merged.
class TPcomReplyParser {
public:
    // A new call; false (and nothing waits) when it cannot be framed.
    bool Start(const TModbusPdu &pdu);
    void Abandon();
    bool Waiting() const { return FWaiting; }
    // The request to send now: the first piece after Start, the next after
    // a Feed that returned Incomplete with NextPiece().
    const TPcomRequest &Current() const { return FPieces[FIndex]; }
    bool NextPiece() const { return FNextPiece; }
    // Serial: characters as they come.
    TModbusReply Feed(const char *bytes, size_t size);
    // TCP: the whole text of one reply; never Incomplete unless a piece
    // follows.
    TModbusReply Judge(const char *bytes, size_t size);
    // The text a failed judgement looked at.
    const std::string &Failed() const { return FFailed; }

private:
    TModbusReply Decided(TModbusReply r, std::string_view text);

    std::vector<TPcomRequest> FPieces{TPcomRequest{}};
    size_t FIndex = 0;
    bool FWaiting = false;
    bool FNextPiece = false;
    std::string FBuf;
    std::string FFailed;
    TModbusReply FMerged;   // bits of the pieces answered so far
};

// --- PCOM/TCP ---------------------------------------------------------------
// The six-byte header: transaction id low and high byte, "e", "0", length of
// the ASCII frame low and high byte.
void PutPcomTcpHeader(uint8_t *out, uint16_t transactionID, size_t frameLength);
// Length of the PCOM/TCP frame at the start of bytes (header included): 0
// while more bytes are needed, -1 when the bytes are not a PCOM/TCP frame.
int PcomTcpFrameLength(const uint8_t *bytes, size_t size);

} // namespace tv
