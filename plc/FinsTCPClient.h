#pragma once
// FINS/TCP client of Omron PLCs: the node-address exchange, then reads and
// writes of data-memory (DM) words. The common client interface is mapped
// onto DM words: every read reads DM and answers through the event of its
// own area, so a coil block's reply lands in the coil image.

#include "plc/FinsFrames.h"
#include "plc/ProtocolClient.h"

namespace tv {

// CommandCode of the request; ResponseCode the FINS end code, or
// kvFinsTcpError / kvFinsLengthError; ResponseBuffer the reply as received.
using TFinsClientErrorEvent =
    std::function<void(uint16_t CommandCode, uint16_t ResponseCode, const QByteArray &ResponseBuffer)>;
using TFinsClientResponseMismatchEvent =
    std::function<void(uint16_t RequestCommandCode, uint16_t ResponseCommandCode, const QByteArray &ResponseBuffer)>;
// ADNA the server's node number, ASA1 the node number given to the client.
using TGetNodeEvent = std::function<void(QObject *Sender, uint8_t ADNA, uint8_t ASA1)>;

class TkvFinsTCPClient : public TkvTcpProtocolClient {
    Q_OBJECT
public:
    explicit TkvFinsTCPClient(QObject *parent = nullptr);

    // FINS header addresses; DA1 and SA1 come from the node-address reply.
    uint8_t GCT = 0, DNA = 0, DA1 = 0, DA2 = 0, SNA = 0, SA1 = 0, SA2 = 0;

    // These take the place of the Modbus-typed error and mismatch events of
    // the base: FINS codes are words. The base's two are never fired.
    TFinsClientErrorEvent OnResponseError;
    TFinsClientResponseMismatchEvent OnResponseMismatch;
    TGetNodeEvent OnGetNode;

    // The node-address request; OnGetNode brings the reply.
    bool SendNode();

    bool ReadCoils(uint16_t RegNo, uint16_t Blocks) override;
    bool ReadInputBits(uint16_t RegNo, uint16_t Blocks) override;
    bool ReadHoldingRegisters(uint16_t RegNo, uint16_t Blocks) override;
    bool ReadInputRegisters(uint16_t RegNo, uint16_t Blocks) override;
    bool WriteCoil(uint16_t RegNo, bool Value) override;
    bool WriteRegister(uint16_t RegNo, uint16_t Value) override;
    bool WriteCoils(uint16_t RegNo, uint16_t Blocks, std::span<const bool> RegisterData) override;
    bool WriteRegisters(uint16_t RegNo, std::span<const uint16_t> RegisterData) override;

    void AbandonRequest() override { FWaiting = false; }
    bool RequestPending() const override { return FWaiting; }
    uint16_t LastTransactionID() const { return FLastTransactionID; }

protected:
    // Every request method of the base is overridden: no Modbus PDU is sent.
    bool SendRequest(const TModbusPdu &) override { return false; }
    void DataAvailable() override;
    void ConnectStarted() override;

private:
    TFinsAddress Address() const;
    // Sends a read of DM words answered through the event of area (a
    // Modbus read function code).
    bool Read(uint8_t area, uint16_t RegNo, uint16_t Blocks);
    bool Write(uint16_t RegNo, const uint16_t *values, int count);
    bool Send(uint8_t area);
    void Fire(const TFinsReply &r, const uint8_t *raw, size_t size);

    uint16_t FLastTransactionID = 0;
    TFinsRequest FRequest;
    uint8_t FArea = 0;   // the read's Modbus function code; 0 for writes and the node request
    bool FWaiting = false;
};

} // namespace tv
