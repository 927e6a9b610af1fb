#pragma once
// Wire layouts of the Modbus frames (packed). Multi-byte fields hold the
// bytes as they travel: big-endian except the TCP transaction identifier,
// which goes out low byte first.

#include <cstdint>

namespace tv {

#pragma pack(push, 1)

using TModBusDataBuffer = uint8_t[261];

struct TModBusTCPHeader {
    uint16_t TransactionID;
    uint16_t ProtocolID;
    uint16_t RecLength;
    uint8_t UnitID;
};

struct TModBusTCPRequestBuffer {
    TModBusTCPHeader Header;
    uint8_t FunctionCode;
    TModBusDataBuffer MBPData;
};
using TModBusTCPResponseBuffer = TModBusTCPRequestBuffer;

struct TModBusRTURequestHeader {
    uint8_t SlaveAddress;
    uint8_t FunctionCode;
    uint16_t StartAddr;
    uint16_t RecLength;
};

struct TModBusRTUResponseHeader {
    uint8_t SlaveAddress;
    uint8_t FunctionCode;
    uint8_t RecLength;   // byte count of a read reply, or the exception code
};

struct TModBusRTURequestBuffer {
    TModBusRTURequestHeader Header;
    TModBusDataBuffer MBPData;
};

struct TModBusRTUResponseBuffer {
    TModBusRTUResponseHeader Header;
    TModBusDataBuffer MBPData;
};

#pragma pack(pop)

static_assert(sizeof(TModBusTCPHeader) == 7);
static_assert(sizeof(TModBusTCPRequestBuffer) == 269);
static_assert(sizeof(TModBusRTURequestBuffer) == 267);
static_assert(sizeof(TModBusRTUResponseBuffer) == 264);

} // namespace tv
