#include "plc/ModbusTCPClient.h"
#include "plc/ModbusUtils.h"

#include <algorithm>

namespace tv {

TkvModBusTCPClient::TkvModBusTCPClient(QObject *parent) : TkvTcpProtocolClient(parent)
{
    Port = QStringLiteral("502");
    AutoConnect = true;
    UnitID = 255;
    TimeOut = 500;
}

void TkvModBusTCPClient::ConnectStarted()
{
    FLastTransactionID = 0;
    FWaiting = false;
    FStaleCount = 0;
    FAhead = TAhead{};
}

int (*TkvModBusTCPClient::LinkFraming() const)(const uint8_t *, size_t) { return TcpFrameLength; }

void TkvModBusTCPClient::ReadAhead(uint8_t UnitId, uint16_t Base, uint8_t FunctionCode, uint16_t RegNo,
                                   uint16_t Blocks)
{
    // One read ahead of the request in flight, no more.
    if (!FWaiting || FAhead.Armed || !Connected() || !IsReadFunction(FRequest.FunctionCode))
        return;
    FAhead.Armed = true;
    FAhead.Sent = false;
    FAhead.Unit = UnitId;
    FAhead.Pdu = MakeReadPdu(FunctionCode, uint16_t(RegNo + Base), Blocks);
    FLastTransactionID = NextTransactionID(FLastTransactionID);
    FAhead.ID = FLastTransactionID;
    uint8_t frame[7 + 260];
    const size_t n = PutTcpFrame(frame, FAhead.ID, UnitId, FAhead.Pdu);
    ArmLink(FRequestID, FAhead.ID, frame, n);
}

void TkvModBusTCPClient::SentAhead(uint16_t id)
{
    if (FAhead.Armed && FAhead.ID == id)
        FAhead.Sent = true;
}

void TkvModBusTCPClient::WithdrawAhead()
{
    if (!FAhead.Armed)
        return;
    FAhead.Armed = false;
    // It may have gone out, or go out before the link hears of this.
    MarkStale(FAhead.ID);
    if (!FAhead.Sent)
        DisarmLink();
}

bool TkvModBusTCPClient::AdoptAhead(const TModbusPdu &pdu)
{
    const TModbusPdu &a = FAhead.Pdu;
    if (!FAhead.Armed || !FAhead.Sent || FWaiting || FAhead.Unit != UnitID || a.Size != pdu.Size ||
        !std::equal(a.Bytes.begin(), a.Bytes.begin() + a.Size, pdu.Bytes.begin()))
        return false;
    FAhead.Armed = false;
    FRequest = pdu;
    FRequestID = FAhead.ID;
    FWaiting = true;
    // Its reply may be in already, kept back until now.
    HandleKeptBytesLater();
    return true;
}

void TkvModBusTCPClient::MarkStale(uint16_t id)
{
    if (FStaleCount == int(FStale.size())) {
        std::move(FStale.begin() + 1, FStale.end(), FStale.begin());
        --FStaleCount;
    }
    FStale[size_t(FStaleCount++)] = id;
}

void TkvModBusTCPClient::AbandonRequest()
{
    if (FWaiting)
        MarkStale(FRequestID);
    FWaiting = false;
    WithdrawAhead();
}

bool TkvModBusTCPClient::SendRequest(const TModbusPdu &pdu)
{
    if (!ReadyToSend())
        return false;
    if (AdoptAhead(pdu))
        return true;
    AbandonRequest();
    FLastTransactionID = NextTransactionID(FLastTransactionID);
    FRequest = pdu;
    FRequestID = FLastTransactionID;
    uint8_t frame[7 + 260];
    const size_t n = PutTcpFrame(frame, FRequestID, UnitID, pdu);
    FWaiting = true;
    if (!SendBytes(frame, n)) {
        AbandonRequest();
        return false;
    }
    return true;
}

void TkvModBusTCPClient::DataAvailable()
{
    // A reply to the read sent ahead stays collected until that read is
    // taken over (or withdrawn, when it is dropped as stale).
    const auto frameLength = [this](const uint8_t *bytes, size_t size) {
        const int len = TcpFrameLength(bytes, size);
        if (len > 0 && !FWaiting && FAhead.Armed && FAhead.Sent && uint16_t(bytes[0] | bytes[1] << 8) == FAhead.ID)
            return 0;
        return len;
    };
    ReadFrames(frameLength, [this](const uint8_t *bytes, size_t len) {
        if (!FWaiting)
            return;   // nothing asked: a duplicate or a reply to a request given up
        const TModbusReply r = DecodeTcpReply(FRequest, FRequestID, FStale.data(), FStaleCount, bytes, len);
        if (r.Kind == TReplyKind::Stale || r.Kind == TReplyKind::Ignored)
            return;
        FWaiting = false;
        // The handler may send the next request (FRequest changes) or
        // reconnect (the collected bytes are dropped): FireReply copies what
        // it passes on before the handler runs.
        FireReply(FRequest.FunctionCode, r, bytes, len, FRequestID);
    });
}

} // namespace tv
