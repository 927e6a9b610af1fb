#include "plc/ModbusRTUxTCPClient.h"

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
    return SendRtuRequest(FParser, pdu);
}

void TkvModBusRTUxTCPClient::DataAvailable()
{
    RtuBytesArrived(FParser, TakeInput());
}

} // namespace tv
