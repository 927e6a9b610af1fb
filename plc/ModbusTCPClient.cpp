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
}

bool TkvModBusTCPClient::SendRequest(const TModbusPdu &pdu)
{
    if (!ReadyToSend())
        return false;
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
    ReadFrames(TcpFrameLength, [this](const uint8_t *bytes, size_t len) {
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
