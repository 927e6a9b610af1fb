#include "plc/ModbusRTUxTCPClient.h"

#include <QTcpSocket>

namespace tv {

TkvModBusRTUxTCPClient::TkvModBusRTUxTCPClient(QObject *parent) : TkvTcpProtocolClient(parent)
{
    Port = QStringLiteral("502");
    AutoConnect = true;   // a request on a closed socket always opens it
    TimeOut = 500;
}

bool TkvModBusRTUxTCPClient::SendRequest(const TModbusPdu &pdu)
{
    AutoConnect = true;
    if (!ReadyToSend())
        return false;
    // Bytes already here answer an earlier request.
    Socket()->readAll();
    const uint8_t slave = uint8_t(SlaveAddress & 0xFF);
    uint8_t frame[1 + 260 + 2];
    const size_t n = PutRtuFrame(frame, slave, pdu);
    FRequestFunction = pdu.FunctionCode;
    FParser.Start(slave, pdu);
    if (!SendBytes(frame, n)) {
        FParser.Abandon();
        return false;
    }
    return true;
}

void TkvModBusRTUxTCPClient::DataAvailable()
{
    const QByteArray chunk = Socket()->readAll();
    if (chunk.isEmpty())
        return;
    const TModbusReply r = FParser.Feed(reinterpret_cast<const uint8_t *>(chunk.constData()), size_t(chunk.size()));
    if (r.Kind == TReplyKind::Incomplete)
        return;
    const auto &f = FParser.LastFrame();
    FireReply(FRequestFunction, r, QByteArray(reinterpret_cast<const char *>(f.data()), qsizetype(f.size())));
}

} // namespace tv
