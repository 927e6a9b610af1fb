#pragma once
// The common interface of the PLC protocol clients. The channel window
// drives every client the same way: it sets the target (slave address or
// unit id, base register), calls one read or write method and waits for one
// of the client's events. A request method only sends; the reply arrives
// later as exactly one event, on the thread that owns the client (the GUI
// thread). One request is in flight per client: a new request supersedes the
// previous one, whose late reply is then dropped.

#include "plc/ModbusFrames.h"
#include "plc/TcpLink.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>

class QSerialPort;
class QThread;
class QTimer;

namespace tv {


// Socket states in the order the channel window knows them.
enum TSocketState {
    wsInvalid,
    wsOpened,
    wsBound,
    wsConnecting,
    wsSocksConnected,
    wsConnected,
    wsAccepting,
    wsListening,
    wsClosed,
};

// Read events: Buffer holds Count bits (bit i in bit i mod 16 of word
// i div 16) or Count host-order words. The write event passes a zeroed
// buffer and 0.
using TResponseEvent = std::function<void(QObject *Sender, const uint16_t *Buffer, int Count)>;
// FunctionCode of the request; ErrorCode the Modbus exception code, or
// kvCrcError / kvLengthError; ResponseBuffer the reply as received.
using TModBusClientErrorEvent =
    std::function<void(uint8_t FunctionCode, uint8_t ErrorCode, const QByteArray &ResponseBuffer)>;
// Function codes of request and reply; for a foreign transaction id the low
// bytes of the two ids instead, with Kind telling which.
using TModBusClientResponseMismatchEvent =
    std::function<void(uint8_t RequestFunctionCode, uint8_t ResponseFunctionCode,
                       const QByteArray &ResponseBuffer, TMismatchKind Kind)>;
using TNotifyEvent = std::function<void(QObject *Sender)>;
using TStateChangeEvent = std::function<void(QObject *Sender, TSocketState OldState, TSocketState NewState)>;
using TErrorTextEvent = std::function<void(QObject *Sender, const QString &Text)>;

class TkvProtocolClient : public QObject {
    Q_OBJECT
public:
    ~TkvProtocolClient() override;

    uint16_t BaseRegister = 0;   // added to every register or bit word number (wraps at 16 bits)
    int SlaveAddress = 0;        // low byte: slave address of RTU frames
    uint8_t UnitID = 255;        // unit id of Modbus TCP frames
    bool AutoConnect = true;     // a request on a closed connection starts opening it
    uint32_t TimeOut = 500;
    int ReadTimeout = 0;         // kept for the settings; not used

    TResponseEvent OnReadCoils;
    TResponseEvent OnReadInputBits;
    TResponseEvent OnReadHoldingRegisters;
    TResponseEvent OnReadInputRegisters;
    TResponseEvent OnWriteResult;
    TModBusClientErrorEvent OnResponseError;
    TModBusClientResponseMismatchEvent OnResponseMismatch;

    virtual bool Connect() = 0;
    virtual void Close() = 0;
    virtual bool Connected() const = 0;

    // RegNo is a register number; for bit areas the number of the 16-bit
    // word that holds the bits. True when the whole frame was handed over.
    virtual bool ReadCoils(uint16_t RegNo, uint16_t Blocks);
    virtual bool ReadInputBits(uint16_t RegNo, uint16_t Blocks);
    virtual bool ReadHoldingRegisters(uint16_t RegNo, uint16_t Blocks);
    virtual bool ReadInputRegisters(uint16_t RegNo, uint16_t Blocks);
    virtual bool WriteCoil(uint16_t RegNo, bool Value);
    virtual bool WriteRegister(uint16_t RegNo, uint16_t Value);
    // One value per coil; Blocks is not used.
    virtual bool WriteCoils(uint16_t RegNo, uint16_t Blocks, std::span<const bool> RegisterData);
    virtual bool WriteRegisters(uint16_t RegNo, std::span<const uint16_t> RegisterData);

    bool ReadCoil(uint16_t RegNo) { return ReadCoils(RegNo, 1); }
    bool ReadHoldingRegister(uint16_t RegNo) { return ReadHoldingRegisters(RegNo, 1); }
    bool ReadInputRegister(uint16_t RegNo) { return ReadInputRegisters(RegNo, 1); }
    bool ReadDWord(uint16_t RegNo) { return ReadHoldingRegisters(RegNo, 2); }
    bool ReadSingle(uint16_t RegNo) { return ReadHoldingRegisters(RegNo, 2); }
    bool ReadDouble(uint16_t RegNo) { return ReadHoldingRegisters(RegNo, 4); }
    bool ReadString(uint16_t RegNo, uint16_t ALength) { return ReadHoldingRegisters(RegNo, uint16_t((ALength + 1) / 2)); }
    bool WriteDWord(uint16_t RegNo, uint32_t Value);      // high word first
    bool WriteSingle(uint16_t RegNo, float Value);        // low word first
    bool WriteDouble(uint16_t RegNo, double Value);       // lowest word first
    bool WriteString(uint16_t RegNo, const QByteArray &Text);   // two characters a word, first in the high byte

    // The subscriber stopped waiting for the reply in flight (its reply
    // time-out passed): that reply fires no event if it still comes.
    virtual void AbandonRequest() = 0;
    // A request was sent and its reply has not been decided yet.
    virtual bool RequestPending() const = 0;
    // The read the subscriber will most likely ask for once the reply in
    // flight is handled (its target and base register given). A client
    // that can sends it the moment that reply arrives, off this thread; the
    // subscriber's next read, when equal, then waits no round trip through
    // this thread. Any other request withdraws it (its reply is dropped).
    virtual void ReadAhead(uint8_t UnitId, uint16_t Base, uint8_t FunctionCode, uint16_t RegNo, uint16_t Blocks)
    {
        (void)UnitId, (void)Base, (void)FunctionCode, (void)RegNo, (void)Blocks;
    }

    // Fired once the bytes that arrived together have been handed to the
    // events, all of them: a subscriber that sends its next request from
    // here saves a loop iteration per request, and bytes that came before
    // that request are never judged against it.
    TNotifyEvent OnRepliesHandled;
    // True while received bytes are being handed to the events.
    bool HandlingReplies() const { return FHandlingReplies; }

protected:
    explicit TkvProtocolClient(QObject *parent);
    // Runs read() (which reads and fires the events of what arrived), then
    // OnRepliesHandled. read may destroy the client.
    template <class Read>
    void HandleReplies(Read read);
    // Frames and sends one request.
    virtual bool SendRequest(const TModbusPdu &pdu) = 0;
    uint16_t Framed(uint16_t RegNo) const { return uint16_t(RegNo + BaseRegister); }
    // Turns a decided reply into its one event. raw/rawSize is the reply
    // frame (copied only for the events that pass it on); requestID the
    // transaction id where the protocol has one.
    void FireReply(uint8_t requestFunction, const TModbusReply &r, const uint8_t *raw, size_t rawSize,
                   uint16_t requestID = 0);

    // The transport under the framing.
    // For a request: true when the link is up (or was brought up).
    virtual bool ReadyToSend() = 0;
    // True when the whole frame was handed over.
    virtual bool SendBytes(const uint8_t *data, size_t size) = 0;
    // Drops received bytes nobody reads yet.
    virtual void DropInput() = 0;

    // Modbus RTU framing over either transport: the serial client and the
    // RTU-over-TCP client differ only in the link.
    bool SendRtuRequest(TRtuReplyParser &parser, const TModbusPdu &pdu);
    void RtuBytesArrived(TRtuReplyParser &parser, const QByteArray &chunk);

    // Called from OnRepliesHandled: the bytes collected are read again
    // once it returns. False elsewhere (nothing is done).
    bool HandleAgain();

private:
    bool FHandlingReplies = false;
    bool FInRepliesHandled = false;   // OnRepliesHandled runs
    bool FHandleAgain = false;
};

template <class Read>
void TkvProtocolClient::HandleReplies(Read read)
{
    if (FHandlingReplies) {
        read();
        return;
    }
    QPointer<TkvProtocolClient> self(this);
    struct TEnd {
        QPointer<TkvProtocolClient> &client;
        ~TEnd()
        {
            if (client) {
                client->FHandlingReplies = false;
                client->FInRepliesHandled = false;
            }
        }
    } end{self};
    // OnRepliesHandled may ask for bytes that are in already (HandleAgain):
    // they are handled here, in turn, not a loop iteration later.
    for (;;) {
        FHandlingReplies = true;
        read();
        if (!self || !OnRepliesHandled)
            return;
        FHandlingReplies = false;
        FHandleAgain = false;
        FInRepliesHandled = true;
        OnRepliesHandled(this);
        if (!self)
            return;
        FInRepliesHandled = false;
        if (!std::exchange(FHandleAgain, false))
            return;
    }
}

// A client on a TCP socket. Nagle is off (Modbus requests are small and
// answered one at a time); connecting never blocks. The socket lives on a
// thread of the client's own (TTcpLink), started by the first Connect and
// joined when the client goes: the framing and every event stay on the
// client's thread, which only hands frames over and takes arrived bytes
// in. State() and Connected() mirror the socket as far as its reports have
// arrived; Connect and Close take effect on the mirror at once.
class TkvTcpProtocolClient : public TkvProtocolClient {
    Q_OBJECT
public:
    ~TkvTcpProtocolClient() override;

    QString Addr;
    QString Port;
    int ConnectTimeOut = 5000;   // ms; an attempt that takes longer is given up and reported

    TStateChangeEvent OnChangeState;
    // Socket errors: a refused or timed-out connect, a reset connection.
    // The socket is then closed; a later Connect tries again.
    TErrorTextEvent OnError;

    // Starts connecting and returns at once (true when the attempt started).
    bool Connect() override;
    void Close() override;
    bool Connected() const override;
    TSocketState State() const { return FState; }
    // The socket's descriptor while connected, else -1.
    qintptr SocketDescriptor() const { return FState == wsConnected ? FDescriptor : -1; }
    // The thread of the socket; none before the first Connect.
    QThread *LinkThread() const { return FThread; }

protected:
    explicit TkvTcpProtocolClient(QObject *parent);
    virtual void DataAvailable() = 0;
    virtual void ConnectStarted() {}
    // For a request: true when connected. Otherwise, with AutoConnect, a
    // connect is started and the request is not sent.
    bool ReadyToSend() override;
    bool SendBytes(const uint8_t *data, size_t size) override;
    void DropInput() override;
    // The bytes arrived and not read yet, taken.
    QByteArray TakeInput();
    // Reading ahead: the framing the link follows (none: no reading ahead),
    // arming and withdrawing a frame, and the report that an armed frame
    // went out (with the bytes that triggered it, before they are handled).
    virtual int (*LinkFraming() const)(const uint8_t *, size_t) { return nullptr; }
    void ArmLink(uint16_t trigger, uint16_t id, const uint8_t *data, size_t size);
    void DisarmLink();
    virtual void SentAhead(uint16_t id) { (void)id; }
    // Collected bytes left for later (a reply kept until its request is
    // taken over) are handled once OnRepliesHandled returns when the
    // request was sent from there, else from the event loop.
    void HandleKeptBytesLater();

    // Appends what arrived to the bytes of a frame still being
    // assembled and hands every whole frame to onFrame(bytes, size).
    // frameLength(bytes, size) tells the size of the frame at the start of
    // bytes: 0 while more are needed, -1 for bytes that are no frame of the
    // protocol (all collected bytes are then dropped). onFrame may send the
    // next request, reconnect (the collected bytes are dropped) or destroy
    // the client.
    template <class FrameLength, class OnFrame>
    void ReadFrames(FrameLength frameLength, OnFrame onFrame);

private:
    void SetState(TSocketState s);
    bool ReadAvailable();
    // Gives up the connection (reports of it are dropped from now on).
    void AbortLink();
    // What the link reported since the last time.
    void LinkReports();
    QByteArray FRx;               // bytes of a frame still being assembled
    QByteArray FInput;            // bytes arrived and not read yet
    unsigned FRxGeneration = 0;   // changes when a reconnect drops FRx
    unsigned FLinkGeneration = 0; // changes with every Connect and Close
    QThread *FThread = nullptr;
    TTcpLink *FLink = nullptr;
    std::shared_ptr<TLinkReportHub> FHub;   // wakes this thread for the link's reports
    std::vector<TTcpLink::TReport> FTaken;   // reports being handled; kept for its capacity
    QTimer *FConnectTimer = nullptr;
    TSocketState FState = wsClosed;
    qintptr FDescriptor = -1;
};

template <class FrameLength, class OnFrame>
void TkvTcpProtocolClient::ReadFrames(FrameLength frameLength, OnFrame onFrame)
{
    if (!ReadAvailable() && FRx.isEmpty())
        return;
    QPointer<TkvTcpProtocolClient> self(this);
    const unsigned generation = FRxGeneration;
    qsizetype pos = 0;
    while (self && generation == FRxGeneration) {
        const auto *bytes = reinterpret_cast<const uint8_t *>(FRx.constData()) + pos;
        const size_t left = size_t(FRx.size() - pos);
        const int len = frameLength(bytes, left);
        if (len == 0)
            break;
        if (len < 0) {
            // Not a stream of this protocol any more: nothing in it can be trusted.
            pos = FRx.size();
            break;
        }
        pos += len;
        onFrame(bytes, size_t(len));
    }
    if (self && generation == FRxGeneration)
        FRx.remove(0, pos);
}

// A client on a serial port. "COMn" names are mapped to devices by
// SerialPortDevice.
class TkvSerialProtocolClient : public TkvProtocolClient {
    Q_OBJECT
public:
    ~TkvSerialProtocolClient() override;

    QString Port = QStringLiteral("COM1");
    int BaudRate = 9600;
    int DataBits = 8;
    int Parity = 0;      // 0 none, 1 odd, 2 even
    int StopBits = 1;

    TNotifyEvent OnAfterOpen;
    TNotifyEvent OnAfterClose;
    TErrorTextEvent OnError;   // the port could not be opened or failed

    // Closes the port, applies the settings and opens it. False (and
    // OnError) when it cannot be opened; a later Connect tries again.
    bool Connect() override;
    void Close() override;
    bool Connected() const override;
    void SetDTR(bool on);
    void SetRTS(bool on);
    QString DeviceName() const;
    QSerialPort *SerialPort() const { return FPort; }

protected:
    explicit TkvSerialProtocolClient(QObject *parent);
    virtual void ComRxChar() = 0;
    bool ReadyToSend() override;
    bool SendBytes(const uint8_t *data, size_t size) override;
    void DropInput() override;

private:
    QSerialPort *FPort = nullptr;
};

} // namespace tv
