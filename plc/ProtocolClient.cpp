/*
 * Turns register reads and writes into Modbus requests, carries them over a TCP socket or a serial
 * port, and turns each decided reply into at most one event. A request goes down through
 * SendRequest to the transport's ReadyToSend and SendBytes. Received bytes come up through
 * HandleReplies into DataAvailable or ComRxChar, and FireReply picks the event. The TCP client
 * talks to its socket thread by posted commands and collected reports, both stamped with
 * FLinkGeneration so that reports from an abandoned connection can be told apart. Handlers run
 * inside these calls and may send, reconnect or close, so state is updated before they are called.
 */
#include "plc/ProtocolClient.h"
#include "plc/PlcConnection.h"
#include "plc/TcpLink.h"

#include <QPointer>
#include <QSerialPort>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace tv {

// --- TkvProtocolClient ----------------------------------------------------------

TkvProtocolClient::TkvProtocolClient(QObject *parent) : QObject(parent) {}
TkvProtocolClient::~TkvProtocolClient() = default;

// FInRepliesHandled is set only while HandleReplies runs OnRepliesHandled. The flag raised here
// makes its loop read once more, however often this is called during one pass.
bool TkvProtocolClient::HandleAgain()
{
    if (!FInRepliesHandled)
        return false;
    FHandleAgain = true;
    return true;
}

bool TkvProtocolClient::ReadCoils(uint16_t RegNo, uint16_t Blocks)
{
    // Framed adds the base in 16 bits: base 0xFFF0 and RegNo 0x20 address 0x0010.
    return SendRequest(MakeReadPdu(mbReadCoils, Framed(RegNo), Blocks));
}

bool TkvProtocolClient::ReadInputBits(uint16_t RegNo, uint16_t Blocks)
{
    return SendRequest(MakeReadPdu(mbReadInputBits, Framed(RegNo), Blocks));
}

bool TkvProtocolClient::ReadHoldingRegisters(uint16_t RegNo, uint16_t Blocks)
{
    return SendRequest(MakeReadPdu(mbReadHoldingRegisters, Framed(RegNo), Blocks));
}

bool TkvProtocolClient::ReadInputRegisters(uint16_t RegNo, uint16_t Blocks)
{
    return SendRequest(MakeReadPdu(mbReadInputRegisters, Framed(RegNo), Blocks));
}

bool TkvProtocolClient::WriteCoil(uint16_t RegNo, bool Value)
{
    return SendRequest(MakeWriteCoilPdu(Framed(RegNo), Value));
}

bool TkvProtocolClient::WriteRegister(uint16_t RegNo, uint16_t Value)
{
    return SendRequest(MakeWriteRegisterPdu(Framed(RegNo), Value));
}

bool TkvProtocolClient::WriteCoils(uint16_t RegNo, uint16_t, std::span<const bool> RegisterData)
{
    // The coil count comes from the span alone, so the unnamed block count cannot contradict the
    // data.
    return SendRequest(MakeWriteCoilsPdu(Framed(RegNo), RegisterData.data(), int(RegisterData.size())));
}

bool TkvProtocolClient::WriteRegisters(uint16_t RegNo, std::span<const uint16_t> RegisterData)
{
    return SendRequest(MakeWriteRegistersPdu(Framed(RegNo), RegisterData.data(), int(RegisterData.size())));
}

bool TkvProtocolClient::WriteDWord(uint16_t RegNo, uint32_t Value)
{
    // 0x12345678 puts 0x1234 in RegNo and 0x5678 in the register after it.
    const uint16_t w[2] = {uint16_t(Value >> 16), uint16_t(Value & 0xFFFF)};
    return WriteRegisters(RegNo, w);
}

bool TkvProtocolClient::WriteSingle(uint16_t RegNo, float Value)
{
    uint16_t w[2];
    // Copies the bit pattern without converting the value, so the word order is the host's. On a
    // little-endian machine 1.0f (0x3F800000) gives 0x0000, then 0x3F80: the reverse of
    // WriteDWord's order.
    std::memcpy(w, &Value, sizeof w);
    return WriteRegisters(RegNo, w);
}

bool TkvProtocolClient::WriteDouble(uint16_t RegNo, double Value)
{
    uint16_t w[4];
    // As in WriteSingle, but over four words: on a little-endian machine 1.0 gives 0, 0, 0,
    // 0x3FF0.
    std::memcpy(w, &Value, sizeof w);
    return WriteRegisters(RegNo, w);
}

bool TkvProtocolClient::WriteString(uint16_t RegNo, const QByteArray &Text)
{
    // An empty text fills no register, so there is nothing to request.
    if (Text.isEmpty())
        return false;
    std::vector<uint16_t> w(size_t((Text.size() + 1) / 2), 0);
    // "ABC" becomes 0x4142, 0x4300: an odd length is rounded up to a whole word whose low byte
    // stays zero. The cast to uint8_t matters for characters from 0x80 up, which as signed chars
    // would extend their sign over the other byte of the word.
    for (qsizetype i = 0; i < Text.size(); ++i)
        w[size_t(i / 2)] |= uint16_t(uint8_t(Text[i]) << (i % 2 ? 0 : 8));
    return WriteRegisters(RegNo, w);
}

bool TkvProtocolClient::SendRtuRequest(TRtuReplyParser &parser, const TModbusPdu &pdu)
{
    // Over TCP this may only have started a connect; the request is then not queued, and the
    // caller has to issue it again once connected.
    if (!ReadyToSend())
        return false;
    // Whatever came before this request belongs to an earlier one.
    DropInput();
    const uint8_t slave = uint8_t(SlaveAddress & 0xFF);
    uint8_t frame[1 + 260 + 2];
    const size_t n = PutRtuFrame(frame, slave, pdu);
    // The parser must know the request before the first byte leaves, since it judges the reply
    // against it. If sending fails, Abandon takes that expectation back.
    parser.Start(slave, pdu);
    if (!SendBytes(frame, n)) {
        parser.Abandon();
        return false;
    }
    return true;
}

void TkvProtocolClient::RtuBytesArrived(TRtuReplyParser &parser, const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return;
    // The parser keeps partial frames between calls, so a reply may arrive in several chunks;
    // nothing fires until it is decided.
    const TModbusReply r = parser.Feed(reinterpret_cast<const uint8_t *>(chunk.constData()), size_t(chunk.size()));
    if (r.Kind == TReplyKind::Incomplete)
        return;
    const auto &f = parser.LastFrame();
    FireReply(parser.RequestFunction(), r, f.data(), f.size());
}

void TkvProtocolClient::FireReply(uint8_t requestFunction, const TModbusReply &r, const uint8_t *rawBytes,
                                  size_t rawSize, uint16_t requestID)
{
    // Only the error events carry the frame: a data reply costs no copy.
    const auto raw = [&] { return QByteArray(reinterpret_cast<const char *>(rawBytes), qsizetype(rawSize)); };

    switch (r.Kind) {
    case TReplyKind::Data: {
        const TResponseEvent *ev = nullptr;
        // The reply is routed by the function code of the request. Data for any other code fires
        // nothing.
        switch (requestFunction) {
        case mbReadCoils: ev = &OnReadCoils; break;
        case mbReadInputBits: ev = &OnReadInputBits; break;
        case mbReadHoldingRegisters: ev = &OnReadHoldingRegisters; break;
        case mbReadInputRegisters: ev = &OnReadInputRegisters; break;
        default: break;
        }
        // Events are optional, and calling an empty std::function would throw.
        if (ev && *ev)
            (*ev)(this, r.Data.data(), r.Count);
        break;
    }
    case TReplyKind::WriteOk:
        if (OnWriteResult) {
            // Static, so the pointer handed out refers to a full-size zeroed buffer even though
            // the count is 0, and no write reply has to build one.
            static const std::array<uint16_t, kvBitBufferWords> zeros{};
            OnWriteResult(this, zeros.data(), 0);
        }
        break;
    case TReplyKind::Exception:
    case TReplyKind::CrcError:
    case TReplyKind::LengthError:
        // raw() copies the frame before the handler starts, so a handler that sends the next
        // request does not disturb the bytes it was given.
        if (OnResponseError)
            OnResponseError(requestFunction, r.ErrorCode, raw());
        break;
    case TReplyKind::Mismatch:
        if (OnResponseMismatch) {
            // Only the low bytes fit the event: ids 0x0134 and 0x0234 both show as 0x34, so the
            // mismatch kind has to be consulted, not the two values.
            if (r.Mismatch == TMismatchKind::TransactionID)
                OnResponseMismatch(uint8_t(requestID & 0xFF), uint8_t(r.TransactionID & 0xFF), raw(), r.Mismatch);
            else
                OnResponseMismatch(requestFunction, r.FunctionCode, raw(), r.Mismatch);
        }
        break;
    // An unfinished, outdated or ignored reply is no answer for the subscriber.
    case TReplyKind::Incomplete:
    case TReplyKind::Stale:
    case TReplyKind::Ignored:
        break;
    }
}

// --- TkvTcpProtocolClient -------------------------------------------------------

namespace {

// Several Qt states share one result. Closing already counts as closed, so the later step to
// unconnected is no change for SetState and fires no second event.
TSocketState FromQt(QAbstractSocket::SocketState s)
{
    switch (s) {
    case QAbstractSocket::UnconnectedState: return wsClosed;
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState: return wsConnecting;
    case QAbstractSocket::ConnectedState: return wsConnected;
    case QAbstractSocket::BoundState: return wsBound;
    case QAbstractSocket::ListeningState: return wsListening;
    case QAbstractSocket::ClosingState: return wsClosed;
    }
    return wsInvalid;
}

} // namespace

TkvTcpProtocolClient::TkvTcpProtocolClient(QObject *parent)
    : TkvProtocolClient(parent), FConnectTimer(new QTimer(this))
{
    FConnectTimer->setSingleShot(true);
    connect(FConnectTimer, &QTimer::timeout, this, [this] {
        // SetState stops the timer on leaving wsConnecting; this check also covers a timeout that
        // finds the link connected.
        if (FState == wsConnected)
            return;
        // AbortLink fires OnChangeState, whose handler may destroy the client, so OnError is
        // reached only if it still exists. The link is aborted first so that an OnError handler
        // can call Connect again.
        QPointer<TkvTcpProtocolClient> self(this);
        AbortLink();
        if (self && OnError)
            OnError(this, QStringLiteral("Connect time out"));
    });
}

TkvTcpProtocolClient::~TkvTcpProtocolClient()
{
    // Connect creates the thread, the hub and the link together, so without a thread there is
    // nothing to tear down.
    if (!FThread)
        return;
    // The link goes as its thread ends (see Connect); what it reported in
    // the meantime is dropped with this object's posted events.
    FLink->Post({TTcpLink::TCommand::Quit, FLinkGeneration});
    // Joining comes before Forget and delete: after it the link's thread can report nothing more,
    // and a running QThread must not be deleted.
    FThread->wait();
    FHub->Forget(FLink);
    delete FThread;
}

void TkvTcpProtocolClient::SetState(TSocketState s)
{
    // Repeated reports of the same state fire no event.
    if (s == FState)
        return;
    const TSocketState old = FState;
    FState = s;
    if (s != wsConnecting)
        FConnectTimer->stop();
    // Fired last, with FState and the timer already settled, because the handler may call back
    // into the client.
    if (OnChangeState)
        OnChangeState(this, old, s);
}

void TkvTcpProtocolClient::LinkReports()
{
    // In the order they happened; bytes that came one after another are
    // handled together, as the bytes of one read would be. A handler may
    // reconnect (the generation changes: later reports are dropped) or
    // destroy the client.
    QPointer<TkvTcpProtocolClient> self(this);
    std::vector<TTcpLink::TReport> reports;
    reports.swap(FTaken);   // its capacity, unless a nested call has it
    FLink->TakeReports(reports);
    // Hands the vector back on every way out, emptied but with its capacity, unless a handler
    // destroyed the client and FTaken with it.
    struct TKeep {
        QPointer<TkvTcpProtocolClient> &client;
        std::vector<TTcpLink::TReport> &reports;
        ~TKeep()
        {
            if (client) {
                reports.clear();
                client->FTaken.swap(reports);
            }
        }
    } keep{self, reports};
    bool bytes = false;
    for (size_t i = 0; i < reports.size() && self; ++i) {
        const TTcpLink::TReport &r = reports[i];
        // Compared afresh for each report, since a handler run for an earlier one may have
        // reconnected.
        if (r.Generation != FLinkGeneration)
            continue;
        switch (r.Kind) {
        case TTcpLink::TReport::State:
            // Set before SetState so that an OnChangeState handler already gets the new descriptor
            // from SocketDescriptor.
            FDescriptor = r.Descriptor;
            SetState(FromQt(r.SocketState));
            break;
        case TTcpLink::TReport::Error:
            if (OnError)
                OnError(this, r.Text);
            break;
        case TTcpLink::TReport::Arrived:
            // A negative value means that no armed frame went out with these bytes.
            if (r.SentAhead >= 0)
                SentAhead(uint16_t(r.SentAhead));
            FInput.append(r.Bytes);
            bytes = true;
            break;
        }
        // Looks one report ahead. For Arrived, Arrived, State the first pass only collects, the
        // second calls DataAvailable once with both chunks, and the state change follows after the
        // data.
        const bool more = i + 1 < reports.size() && reports[i + 1].Kind == TTcpLink::TReport::Arrived &&
                          reports[i + 1].Generation == FLinkGeneration;
        if (bytes && !more) {
            bytes = false;
            HandleReplies([this] { DataAvailable(); });
        }
    }
}

void TkvTcpProtocolClient::AbortLink()
{
    FConnectTimer->stop();
    // Raised before the Abort is posted, so reports still under way with the old number no longer
    // match in LinkReports.
    ++FLinkGeneration;
    FInput.clear();
    if (FLink)
        FLink->Post({TTcpLink::TCommand::Abort, FLinkGeneration});
    SetState(wsClosed);
}

bool TkvTcpProtocolClient::Connect()
{
    AbortLink();
    FRx.clear();
    ++FRxGeneration;
    // Runs once the old connection is given up and before the address is checked, so also for an
    // attempt refused below.
    ConnectStarted();
    bool ok = false;
    const uint port = Port.trimmed().toUInt(&ok);
    // Surrounding blanks are accepted, as in " 502 ". Text that is no number, 0 and 65536 are
    // refused before a thread is started.
    if (!ok || port == 0 || port > 65535 || Addr.trimmed().isEmpty()) {
        if (OnError)
            OnError(this, QStringLiteral("Invalid address: %1:%2").arg(Addr, Port));
        return false;
    }
    // Done here and not in the constructor, where the virtual LinkFraming would not reach a
    // subclass's override. Later connects reuse the thread and the link.
    if (!FThread) {
        FThread = new QThread;
        FThread->setObjectName(QStringLiteral("TcpLink"));
        FHub = TLinkReportHub::ForThisThread();
        FLink = new TTcpLink(LinkFraming(), FHub.get(), [this] { LinkReports(); });
        FLink->moveToThread(FThread);
        // Lets the link be deleted on the thread it lives on, as that thread finishes.
        connect(FThread, &QThread::finished, FLink, &QObject::deleteLater);
        FThread->start();
    }
    TTcpLink::TCommand c{TTcpLink::TCommand::Connect, FLinkGeneration};
    c.Host = Addr.trimmed();
    c.Port = quint16(port);
    FLink->Post(std::move(c));
    // The socket looks the host up and connects from here on.
    SetState(wsConnecting);
    // Zero or a negative value sets no time limit of the client's own.
    if (ConnectTimeOut > 0)
        FConnectTimer->start(ConnectTimeOut);
    return true;
}

void TkvTcpProtocolClient::Close()
{
    AbortLink();
}

bool TkvTcpProtocolClient::Connected() const
{
    return FState == wsConnected;
}

bool TkvTcpProtocolClient::ReadyToSend()
{
    if (Connected())
        return true;
    // Only a closed link is opened. While an attempt is under way a further request just fails,
    // instead of restarting it.
    if (AutoConnect && FState == wsClosed)
        Connect();
    return false;
}

bool TkvTcpProtocolClient::SendBytes(const uint8_t *data, size_t size)
{
    if (!FLink || FState != wsConnected)
        return false;
    TTcpLink::TCommand c{TTcpLink::TCommand::Send, FLinkGeneration};
    // Copied, because the caller's frame may be a local buffer that is gone before the link's
    // thread sends it. True therefore means queued, not yet written to the socket.
    c.Frame = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    FLink->Post(std::move(c));
    return true;
}

void TkvTcpProtocolClient::ArmLink(uint16_t trigger, uint16_t id, const uint8_t *data, size_t size)
{
    if (!FLink || FState != wsConnected)
        return;
    TTcpLink::TCommand c{TTcpLink::TCommand::Arm, FLinkGeneration};
    c.Trigger = trigger;
    c.Id = id;
    c.Frame = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    FLink->Post(std::move(c), false);
}

void TkvTcpProtocolClient::DisarmLink()
{
    // The generation stays as it is, so reports of the current connection still count.
    if (FLink)
        FLink->Post({TTcpLink::TCommand::Disarm, FLinkGeneration});
}

void TkvTcpProtocolClient::HandleKeptBytesLater()
{
    if (FRx.isEmpty() || HandleAgain())
        return;
    // The captured generation cancels the call if a reconnect has dropped the kept bytes
    // meanwhile, and having this object as context cancels it if the client is destroyed.
    QMetaObject::invokeMethod(
        this, [this, g = FRxGeneration] {
            if (g == FRxGeneration)
                HandleReplies([this] { DataAvailable(); });
        },
        Qt::QueuedConnection);
}

void TkvTcpProtocolClient::DropInput()
{
    FInput.clear();
}

QByteArray TkvTcpProtocolClient::TakeInput()
{
    // FInput is empty before the bytes are handled, so whatever arrives during a handler collects
    // separately.
    return std::exchange(FInput, QByteArray());
}

bool TkvTcpProtocolClient::ReadAvailable()
{
    // False means nothing new; ReadFrames still goes on with bytes kept in FRx.
    if (FInput.isEmpty())
        return false;
    if (FRx.isEmpty())
        FRx = TakeInput();
    else
        FRx.append(TakeInput());
    return true;
}

// --- TkvSerialProtocolClient ----------------------------------------------------

TkvSerialProtocolClient::TkvSerialProtocolClient(QObject *parent)
    : TkvProtocolClient(parent), FPort(new QSerialPort(this))
{
    connect(FPort, &QSerialPort::readyRead, this, [this] { HandleReplies([this] { ComRxChar(); }); });
    connect(FPort, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // A port that fails while open (unplugged adapter) is closed, so
        // that the channel sees it and opens it again.
        if (e == QSerialPort::ResourceError && FPort->isOpen()) {
            // Fetched before Close, which runs OnAfterClose; that handler may reopen the port or
            // destroy the client.
            const QString text = FPort->errorString();
            QPointer<TkvSerialProtocolClient> self(this);
            Close();
            if (self && OnError)
                OnError(this, text);
        }
    });
}

TkvSerialProtocolClient::~TkvSerialProtocolClient()
{
    // Closing the port must not signal into an object whose subclass part, with ComRxChar, is
    // already gone. The port is closed directly, so OnAfterClose does not fire.
    FPort->disconnect(this);
    if (FPort->isOpen())
        FPort->close();
}

QString TkvSerialProtocolClient::DeviceName() const { return SerialPortDevice(Port); }

bool TkvSerialProtocolClient::Connect()
{
    if (FPort->isOpen())
        Close();
    FPort->setPortName(DeviceName());
    TPlcConnection c;
    c.Baudrate = BaudRate;
    c.DataBits = DataBits;
    c.Parity = Parity;
    c.Stopbits = StopBits;
    ApplySerialSettings(*FPort, c);
    FPort->setFlowControl(QSerialPort::NoFlowControl);
    if (!FPort->open(QIODevice::ReadWrite)) {
        // The text has to be read before clearError resets it. The errorOccurred handler leaves a
        // failed open alone, as the port is not open then.
        if (OnError)
            OnError(this, DeviceName() + QStringLiteral(": ") + FPort->errorString());
        FPort->clearError();
        return false;
    }
    if (OnAfterOpen)
        OnAfterOpen(this);
    return true;
}

void TkvSerialProtocolClient::Close()
{
    // Closing twice fires OnAfterClose once.
    if (!FPort->isOpen())
        return;
    FPort->close();
    if (OnAfterClose)
        OnAfterClose(this);
}

bool TkvSerialProtocolClient::Connected() const { return FPort->isOpen(); }

void TkvSerialProtocolClient::SetDTR(bool on)
{
    // The level is not remembered for a closed port: set it after each open, for instance from
    // OnAfterOpen.
    if (FPort->isOpen())
        FPort->setDataTerminalReady(on);
}

void TkvSerialProtocolClient::SetRTS(bool on)
{
    if (FPort->isOpen())
        FPort->setRequestToSend(on);
}

bool TkvSerialProtocolClient::ReadyToSend()
{
    // Opening a serial port completes within the call, so unlike over TCP the request that opened
    // it can be sent at once.
    return FPort->isOpen() || Connect();
}

bool TkvSerialProtocolClient::SendBytes(const uint8_t *data, size_t size)
{
    // write only queues the bytes and returns -1 on failure, which never equals the size; flush
    // starts the transfer without waiting for the event loop.
    const qint64 n = FPort->write(reinterpret_cast<const char *>(data), qint64(size));
    FPort->flush();
    return n == qint64(size);
}

void TkvSerialProtocolClient::DropInput()
{
    // Needs an open port, which SendRtuRequest ensures by calling ReadyToSend first.
    FPort->clear(QSerialPort::Input);
    FPort->readAll();
}

} // namespace tv
