#pragma once
// PCOM clients of Unitronics PLCs: ASCII frames on a serial line (TkvPCom)
// or behind the six-byte PCOM/TCP header on a socket (TkvPComTCP). The
// Modbus function codes of the common interface select the PCOM commands:
// memory bits (RB), system bits (GS), memory integers (RW), system
// integers (GF), bit writes (SB) and integer writes (SW).

#include "plc/PcomFrames.h"
#include "plc/ProtocolClient.h"

namespace tv {

class TkvPCom : public TkvSerialProtocolClient {
    Q_OBJECT
public:
    explicit TkvPCom(QObject *parent = nullptr);

    bool Ascii = true;   // only the ASCII framing exists

    // Opens the port and raises DTR and RTS.
    bool Connect() override;
    void AbandonRequest() override { FParser.Abandon(); }
    bool RequestPending() const override { return FParser.Waiting(); }
    uint8_t FunctionCode() const { return FParser.Current().FunctionCode; }
    int WaitLength() const { return FParser.Current().WaitLength; }

protected:
    bool SendRequest(const TModbusPdu &pdu) override;
    void ComRxChar() override;

private:
    bool SendCurrent();
    TPcomReplyParser FParser;
};

class TkvPComTCP : public TkvTcpProtocolClient {
    Q_OBJECT
public:
    explicit TkvPComTCP(QObject *parent = nullptr);

    bool Ascii = true;   // only the ASCII framing exists

    void AbandonRequest() override { FParser.Abandon(); }
    bool RequestPending() const override { return FParser.Waiting(); }
    uint8_t FunctionCode() const { return FParser.Current().FunctionCode; }
    int WaitLength() const { return FParser.Current().WaitLength; }
    uint16_t LastTransactionID() const { return FLastTransactionID; }

protected:
    bool SendRequest(const TModbusPdu &pdu) override;
    void DataAvailable() override;
    void ConnectStarted() override;

private:
    bool SendCurrent();
    void Decide(const TModbusReply &r, const std::string &failed);

    TPcomReplyParser FParser;
    uint16_t FLastTransactionID = 0;
    uint16_t FRequestID = 0;
};

} // namespace tv
