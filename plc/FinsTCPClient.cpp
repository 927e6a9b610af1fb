/*
 * Keeps the latest FINS request and turns its reply into the matching event. A request method
 * checks ReadyToSend, advances the transaction id, fills FRequest and calls Send; DataAvailable
 * later decodes incoming frames against that same FRequest and passes the outcome to Fire.
 * FWaiting tells whether a reply is still wanted. FArea remembers which kind of read was asked
 * for, because all reads look alike on the wire.
 */
#include "plc/FinsTCPClient.h"
#include "plc/ModbusUtils.h"

#include <array>

namespace tv {

TkvFinsTCPClient::TkvFinsTCPClient(QObject *parent) : TkvTcpProtocolClient(parent)
{
    Port = QStringLiteral("9600");
    AutoConnect = true;
    TimeOut = 500;
}

void TkvFinsTCPClient::ConnectStarted()
{
    // Forgets whatever was pending on the previous connection, as its reply cannot arrive on the
    // new one.
    FLastTransactionID = 0;
    FWaiting = false;
}

TFinsAddress TkvFinsTCPClient::Address() const
{
    return {GCT, DNA, DA1, DA2, SNA, SA1, SA2};
}

bool TkvFinsTCPClient::Send(uint8_t area)
{
    // FRequest must be filled before this call: it supplies the bytes to send and is what the
    // reply is decoded against. A failed send takes the mark back, so RequestPending does not
    // report a request that did not go out.
    FWaiting = true;
    FArea = area;
    if (!SendBytes(FRequest.Bytes.data(), FRequest.Size)) {
        FWaiting = false;
        return false;
    }
    return true;
}

bool TkvFinsTCPClient::SendNode()
{
    if (!ReadyToSend())
        return false;
    // The number advances here too, although the node request's frame has no service id to carry
    // it.
    FLastTransactionID = NextTransactionID(FLastTransactionID);
    FRequest = MakeFinsNodeRequest();
    return Send(0);
}

bool TkvFinsTCPClient::Read(uint8_t area, uint16_t RegNo, uint16_t Blocks)
{
    if (!ReadyToSend())
        return false;
    FLastTransactionID = NextTransactionID(FLastTransactionID);
    // Only the low byte travels as service id: transaction 0x0105 goes out as 5, and ids 256 apart
    // share one. The area is not part of the frame; Send just stores it for choosing the event.
    FRequest = MakeFinsRead(Address(), uint8_t(FLastTransactionID & 0xFF), Framed(RegNo), Blocks);
    return Send(area);
}

bool TkvFinsTCPClient::Write(uint16_t RegNo, const uint16_t *values, int count)
{
    if (!ReadyToSend())
        return false;
    FLastTransactionID = NextTransactionID(FLastTransactionID);
    FRequest = MakeFinsWrite(Address(), uint8_t(FLastTransactionID & 0xFF), Framed(RegNo), values, count);
    return Send(0);
}

bool TkvFinsTCPClient::ReadCoils(uint16_t RegNo, uint16_t Blocks) { return Read(mbReadCoils, RegNo, Blocks); }
bool TkvFinsTCPClient::ReadInputBits(uint16_t RegNo, uint16_t Blocks) { return Read(mbReadInputBits, RegNo, Blocks); }
bool TkvFinsTCPClient::ReadHoldingRegisters(uint16_t RegNo, uint16_t Blocks)
{
    return Read(mbReadHoldingRegisters, RegNo, Blocks);
}
bool TkvFinsTCPClient::ReadInputRegisters(uint16_t RegNo, uint16_t Blocks)
{
    return Read(mbReadInputRegisters, RegNo, Blocks);
}

bool TkvFinsTCPClient::WriteRegister(uint16_t RegNo, uint16_t Value) { return Write(RegNo, &Value, 1); }

bool TkvFinsTCPClient::WriteRegisters(uint16_t RegNo, std::span<const uint16_t> RegisterData)
{
    return Write(RegNo, RegisterData.data(), int(std::min<size_t>(RegisterData.size(), kvFinsMaxWords)));
}

// A coil on FINS is a DM word holding 1 or 0.
bool TkvFinsTCPClient::WriteCoil(uint16_t RegNo, bool Value)
{
    const uint16_t w = Value ? 1 : 0;
    return Write(RegNo, &w, 1);
}

// The length of the span decides how much is written, not the unnamed block count. Each coil takes
// a whole word, so true, false, true writes 1, 0, 1 to three successive words.
bool TkvFinsTCPClient::WriteCoils(uint16_t RegNo, uint16_t, std::span<const bool> RegisterData)
{
    const size_t n = std::min<size_t>(RegisterData.size(), kvFinsMaxWords);
    std::array<uint16_t, kvFinsMaxWords> w{};
    for (size_t i = 0; i < n; ++i)
        w[i] = RegisterData[i] ? 1 : 0;
    return Write(RegNo, w.data(), int(n));
}

void TkvFinsTCPClient::DataAvailable()
{
    ReadFrames(FinsFrameLength, [this](const uint8_t *bytes, size_t len) {
        const TFinsReply r = DecodeFinsReply(FRequest, bytes, len);
        if (r.Kind == TFinsReplyKind::Node) {
            // The node numbers are delivered even when a data request has
            // superseded the node request; that request goes on waiting.
            if (FRequest.CommandCode == kvFinsNodeCommand)
                FWaiting = false;
            Fire(r, bytes, len);
            return;
        }
        if (!FWaiting || r.Kind == TFinsReplyKind::Dropped)
            return;   // nothing asked, a reply to a request given up, or another SID
        // Cleared before Fire so that a handler sending the next request from its event keeps the
        // new waiting mark; clearing afterwards would wipe it. The decoded reply is a local, so
        // replacing FRequest in the handler does not disturb it.
        FWaiting = false;
        Fire(r, bytes, len);
    });
}

void TkvFinsTCPClient::Fire(const TFinsReply &r, const uint8_t *rawBytes, size_t rawSize)
{
    // Copies the frame only when an error or mismatch handler is set. FinsResponseText needs these
    // bytes to find the FINS/TCP error code.
    const auto raw = [&] { return QByteArray(reinterpret_cast<const char *>(rawBytes), qsizetype(rawSize)); };
    switch (r.Kind) {
    case TFinsReplyKind::Node:
        if (OnGetNode)
            OnGetNode(this, r.ServerNode, r.ClientNode);
        break;
    case TFinsReplyKind::Data:
        // The DM words are the bits of a coil or input block as they are:
        // bit i of the block is bit i mod 16 of word i div 16.
        switch (FArea) {
        // A read counts words even for coils, so a read of 2 blocks reports 32 bits.
        case mbReadCoils:
            if (OnReadCoils)
                OnReadCoils(this, r.Data.data(), r.Count * 16);
            break;
        case mbReadInputBits:
            if (OnReadInputBits)
                OnReadInputBits(this, r.Data.data(), r.Count * 16);
            break;
        case mbReadInputRegisters:
            if (OnReadInputRegisters)
                OnReadInputRegisters(this, r.Data.data(), r.Count);
            break;
        // Holding registers. The area 0 of writes and node requests does not get here, since the
        // decoder gives Data only for a read command.
        default:
            if (OnReadHoldingRegisters)
                OnReadHoldingRegisters(this, r.Data.data(), r.Count);
            break;
        }
        break;
    case TFinsReplyKind::WriteOk:
        if (OnWriteResult) {
            // A write reply brings no words, so the count is 0; the static array still gives
            // handlers a valid pointer that outlives the call.
            static const std::array<uint16_t, kvFinsMaxWords> zeros{};
            OnWriteResult(this, zeros.data(), 0);
        }
        break;
    case TFinsReplyKind::EndCode:
    case TFinsReplyKind::TcpError:
    case TFinsReplyKind::LengthError:
        if (OnResponseError)
            OnResponseError(FRequest.CommandCode, r.ErrorCode, raw());
        break;
    case TFinsReplyKind::Mismatch:
        if (OnResponseMismatch)
            OnResponseMismatch(FRequest.CommandCode, r.CommandCode, raw());
        break;
    case TFinsReplyKind::Dropped:
        break;
    }
}

} // namespace tv
