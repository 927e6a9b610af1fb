#pragma once
// Modbus TCP master: requests framed with the MBAP header.

#include "plc/ProtocolClient.h"

#include <array>

namespace tv {

class TkvModBusTCPClient : public TkvTcpProtocolClient {
    Q_OBJECT
public:
    explicit TkvModBusTCPClient(QObject *parent = nullptr);

    void AbandonRequest() override;
    bool RequestPending() const override { return FWaiting; }
    uint16_t LastTransactionID() const { return FLastTransactionID; }

protected:
    bool SendRequest(const TModbusPdu &pdu) override;
    void DataAvailable() override;
    void ConnectStarted() override;

private:
    void MarkStale(uint16_t id);

    uint16_t FLastTransactionID = 0;
    TModbusPdu FRequest;
    uint16_t FRequestID = 0;
    bool FWaiting = false;
    // Ids of requests that were left unanswered: their late replies are dropped.
    std::array<uint16_t, 16> FStale{};
    int FStaleCount = 0;
};

} // namespace tv
