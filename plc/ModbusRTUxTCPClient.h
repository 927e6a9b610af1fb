#pragma once
// Modbus RTU frames (slave address and CRC included) over a TCP socket, for
// serial gateways and PLCs that speak RTU over TCP.

#include "plc/ProtocolClient.h"

namespace tv {

class TkvModBusRTUxTCPClient : public TkvTcpProtocolClient {
    Q_OBJECT
public:
    explicit TkvModBusRTUxTCPClient(QObject *parent = nullptr);

    void AbandonRequest() override { FParser.Abandon(); }
    bool RequestPending() const override { return FParser.Waiting(); }

protected:
    bool SendRequest(const TModbusPdu &pdu) override;
    void DataAvailable() override;
    void ConnectStarted() override { FParser.Abandon(); }

private:
    TRtuReplyParser FParser;
};

} // namespace tv
