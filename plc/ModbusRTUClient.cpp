#include "plc/ModbusRTUClient.h"

#include <QSerialPort>

namespace tv {

TkvModBusRTUClient::TkvModBusRTUClient(QObject *parent) : TkvSerialProtocolClient(parent) {}

bool TkvModBusRTUClient::SendRequest(const TModbusPdu &pdu)
{
    if (!ReadyToSend())
        return false;
    // Whatever came before this request belongs to an earlier one.
    DrainInput();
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

void TkvModBusRTUClient::ComRxChar()
{
    const QByteArray chunk = SerialPort()->readAll();
    if (chunk.isEmpty())
        return;
    const TModbusReply r = FParser.Feed(reinterpret_cast<const uint8_t *>(chunk.constData()), size_t(chunk.size()));
    if (r.Kind == TReplyKind::Incomplete)
        return;
    const auto &f = FParser.LastFrame();
    FireReply(FRequestFunction, r, QByteArray(reinterpret_cast<const char *>(f.data()), qsizetype(f.size())));
}

} // namespace tv
