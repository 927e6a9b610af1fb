/*
 * Ties the serial port to one RTU reply parser, which both the sending and the receiving side use.
 */
#include "plc/ModbusRTUClient.h"

#include <QSerialPort>

namespace tv {

TkvModBusRTUClient::TkvModBusRTUClient(QObject *parent) : TkvSerialProtocolClient(parent) {}

bool TkvModBusRTUClient::SendRequest(const TModbusPdu &pdu)
{
    return SendRtuRequest(FParser, pdu);
}

void TkvModBusRTUClient::ComRxChar()
{
    RtuBytesArrived(FParser, SerialPort()->readAll());
}

} // namespace tv
