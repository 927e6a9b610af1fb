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
    void ReadAhead(uint8_t UnitId, uint16_t Base, uint8_t FunctionCode, uint16_t RegNo, uint16_t Blocks) override;
    uint16_t LastTransactionID() const { return FLastTransactionID; }

protected:
    bool SendRequest(const TModbusPdu &pdu) override;
    void DataAvailable() override;
    void ConnectStarted() override;
    int (*LinkFraming() const)(const uint8_t *, size_t) override;
    void SentAhead(uint16_t id) override;

private:
    void MarkStale(uint16_t id);
    // Withdraws the read armed ahead: its reply, should it come, is dropped.
    void WithdrawAhead();
    // Takes over the read armed ahead as the request in flight when it is
    // this one and went out.
    bool AdoptAhead(const TModbusPdu &pdu);

    uint16_t FLastTransactionID = 0;
    TModbusPdu FRequest;
    uint16_t FRequestID = 0;
    bool FWaiting = false;
    // Ids of requests that were left unanswered: their late replies are dropped.
    std::array<uint16_t, 16> FStale{};
    int FStaleCount = 0;
    struct TAhead {
        bool Armed = false;
        bool Sent = false;
        uint8_t Unit = 0;
        uint16_t ID = 0;
        TModbusPdu Pdu;
    } FAhead;
};

} // namespace tv
