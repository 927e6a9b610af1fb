#include "plc/ModbusTCPClient.h"
#include "plc/ModbusUtils.h"

#include <QPointer>
#include <QTcpSocket>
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
    FRx.clear();
    ++FRxGeneration;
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
    QTcpSocket *s = Socket();
    const qint64 avail = s->bytesAvailable();
    if (avail <= 0)
        return;
    const qsizetype old = FRx.size();
    FRx.resize(old + avail);
    const qint64 got = s->read(FRx.data() + old, avail);
    FRx.resize(old + std::max<qint64>(got, 0));

    QPointer<TkvModBusTCPClient> self(this);
    const unsigned generation = FRxGeneration;
    qsizetype pos = 0;
    while (self && generation == FRxGeneration) {
        const auto *bytes = reinterpret_cast<const uint8_t *>(FRx.constData()) + pos;
        const size_t left = size_t(FRx.size() - pos);
        const int len = TcpFrameLength(bytes, left);
        if (len == 0)
            break;
        if (len < 0) {
            // Not a Modbus TCP stream any more: nothing in it can be trusted.
            pos = FRx.size();
            break;
        }
        pos += len;
        if (!FWaiting)
            continue;   // nothing asked: a duplicate or a reply to a request given up
        const TModbusReply r = DecodeTcpReply(FRequest, FRequestID, FStale.data(), FStaleCount, bytes, size_t(len));
        if (r.Kind == TReplyKind::Stale || r.Kind == TReplyKind::Ignored)
            continue;
        FWaiting = false;
        // The handler may send the next request (FRequest changes) or
        // reconnect (FRx is dropped): FireReply copies what it passes on
        // before the handler runs.
        FireReply(FRequest.FunctionCode, r, bytes, size_t(len), FRequestID);
    }
    if (self && generation == FRxGeneration)
        FRx.remove(0, pos);
}

} // namespace tv
