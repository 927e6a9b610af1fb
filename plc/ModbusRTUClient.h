/*
 * Declares a serial client whose pending state lives in its parser: a request is pending while the
 * parser waits, and abandoning it keeps it known as stale.
 */
#pragma once
// Modbus RTU master on a serial line.

#include "plc/ProtocolClient.h"

namespace tv {

class TkvModBusRTUClient : public TkvSerialProtocolClient {
    Q_OBJECT
public:
    explicit TkvModBusRTUClient(QObject *parent = nullptr);

    void AbandonRequest() override { FParser.Abandon(); }
    bool RequestPending() const override { return FParser.Waiting(); }

protected:
    bool SendRequest(const TModbusPdu &pdu) override;
    void ComRxChar() override;

private:
    TRtuReplyParser FParser;
};

} // namespace tv
