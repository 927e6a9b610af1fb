#include "plc/ProtocolClient.h"
#include "plc/PlcConnection.h"

#include <QNetworkProxy>
#include <QPointer>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstring>
#include <sys/socket.h>

namespace tv {

// --- TkvProtocolClient ----------------------------------------------------------

TkvProtocolClient::TkvProtocolClient(QObject *parent) : QObject(parent) {}
TkvProtocolClient::~TkvProtocolClient() = default;

bool TkvProtocolClient::ReadCoils(uint16_t RegNo, uint16_t Blocks)
{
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
    return SendRequest(MakeWriteCoilsPdu(Framed(RegNo), RegisterData.data(), int(RegisterData.size())));
}

bool TkvProtocolClient::WriteRegisters(uint16_t RegNo, std::span<const uint16_t> RegisterData)
{
    return SendRequest(MakeWriteRegistersPdu(Framed(RegNo), RegisterData.data(), int(RegisterData.size())));
}

bool TkvProtocolClient::WriteDWord(uint16_t RegNo, uint32_t Value)
{
    const uint16_t w[2] = {uint16_t(Value >> 16), uint16_t(Value & 0xFFFF)};
    return WriteRegisters(RegNo, w);
}

bool TkvProtocolClient::WriteSingle(uint16_t RegNo, float Value)
{
    uint16_t w[2];
    std::memcpy(w, &Value, sizeof w);
    return WriteRegisters(RegNo, w);
}

bool TkvProtocolClient::WriteDouble(uint16_t RegNo, double Value)
{
    uint16_t w[4];
    std::memcpy(w, &Value, sizeof w);
    return WriteRegisters(RegNo, w);
}

bool TkvProtocolClient::WriteString(uint16_t RegNo, const QByteArray &Text)
{
    if (Text.isEmpty())
        return false;
    std::vector<uint16_t> w(size_t((Text.size() + 1) / 2), 0);
    for (qsizetype i = 0; i < Text.size(); ++i)
        w[size_t(i / 2)] |= uint16_t(uint8_t(Text[i]) << (i % 2 ? 0 : 8));
    return WriteRegisters(RegNo, w);
}

bool TkvProtocolClient::SendRtuRequest(TRtuReplyParser &parser, const TModbusPdu &pdu)
{
    if (!ReadyToSend())
        return false;
    // Whatever came before this request belongs to an earlier one.
    DropInput();
    const uint8_t slave = uint8_t(SlaveAddress & 0xFF);
    uint8_t frame[1 + 260 + 2];
    const size_t n = PutRtuFrame(frame, slave, pdu);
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
        switch (requestFunction) {
        case mbReadCoils: ev = &OnReadCoils; break;
        case mbReadInputBits: ev = &OnReadInputBits; break;
        case mbReadHoldingRegisters: ev = &OnReadHoldingRegisters; break;
        case mbReadInputRegisters: ev = &OnReadInputRegisters; break;
        default: break;
        }
        if (ev && *ev)
            (*ev)(this, r.Data.data(), r.Count);
        break;
    }
    case TReplyKind::WriteOk:
        if (OnWriteResult) {
            static const std::array<uint16_t, kvBitBufferWords> zeros{};
            OnWriteResult(this, zeros.data(), 0);
        }
        break;
    case TReplyKind::Exception:
    case TReplyKind::CrcError:
    case TReplyKind::LengthError:
        if (OnResponseError)
            OnResponseError(requestFunction, r.ErrorCode, raw());
        break;
    case TReplyKind::Mismatch:
        if (OnResponseMismatch) {
            if (r.Mismatch == TMismatchKind::TransactionID)
                OnResponseMismatch(uint8_t(requestID & 0xFF), uint8_t(r.TransactionID & 0xFF), raw(), r.Mismatch);
            else
                OnResponseMismatch(requestFunction, r.FunctionCode, raw(), r.Mismatch);
        }
        break;
    case TReplyKind::Incomplete:
    case TReplyKind::Stale:
    case TReplyKind::Ignored:
        break;
    }
}

// --- TkvTcpProtocolClient -------------------------------------------------------

namespace {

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
    : TkvProtocolClient(parent), FSocket(new QTcpSocket(this)), FConnectTimer(new QTimer(this))
{
    FSocket->setProxy(QNetworkProxy::NoProxy);
    FConnectTimer->setSingleShot(true);
    connect(FConnectTimer, &QTimer::timeout, this, [this] {
        if (FSocket->state() == QAbstractSocket::ConnectedState)
            return;
        QPointer<TkvTcpProtocolClient> self(this);
        FSocket->abort();
        if (self && OnError)
            OnError(this, QStringLiteral("Connect time out"));
    });
    connect(FSocket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::ConnectedState) {
            FConnectTimer->stop();
            FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        } else if (s == QAbstractSocket::UnconnectedState) {
            FConnectTimer->stop();
        }
        SetState(FromQt(s));
    });
    connect(FSocket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (OnError)
            OnError(this, FSocket->errorString());
    });
    connect(FSocket, &QTcpSocket::readyRead, this, [this] { HandleReplies([this] { DataAvailable(); }); });
}

TkvTcpProtocolClient::~TkvTcpProtocolClient()
{
    // No events while the socket is torn down with us.
    FSocket->disconnect(this);
    FSocket->abort();
}

void TkvTcpProtocolClient::SetState(TSocketState s)
{
    if (s == FState)
        return;
    const TSocketState old = FState;
    FState = s;
    if (OnChangeState)
        OnChangeState(this, old, s);
}

bool TkvTcpProtocolClient::Connect()
{
    FSocket->abort();
    FRx.clear();
    ++FRxGeneration;
    ConnectStarted();
    bool ok = false;
    const uint port = Port.trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535 || Addr.trimmed().isEmpty()) {
        if (OnError)
            OnError(this, QStringLiteral("Invalid address: %1:%2").arg(Addr, Port));
        return false;
    }
    FSocket->connectToHost(Addr.trimmed(), quint16(port));
    if (FSocket->state() != QAbstractSocket::UnconnectedState && ConnectTimeOut > 0)
        FConnectTimer->start(ConnectTimeOut);
    return FSocket->state() != QAbstractSocket::UnconnectedState;
}

void TkvTcpProtocolClient::Close()
{
    FConnectTimer->stop();
    FSocket->abort();
}

bool TkvTcpProtocolClient::Connected() const
{
    return FSocket->state() == QAbstractSocket::ConnectedState;
}

bool TkvTcpProtocolClient::ReadyToSend()
{
    if (Connected())
        return true;
    if (AutoConnect && FSocket->state() == QAbstractSocket::UnconnectedState)
        Connect();
    return false;
}

bool TkvTcpProtocolClient::SendBytes(const uint8_t *data, size_t size)
{
    // A small request goes to the socket at once when nothing is queued
    // before it; only what the kernel does not take goes through the
    // socket's buffer (which costs a write notifier per request).
    size_t sent = 0;
    if (FSocket->bytesToWrite() == 0) {
        const ssize_t n = ::send(int(FSocket->socketDescriptor()), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent = size_t(n);
    }
    if (sent == size)
        return true;
    const qint64 n = FSocket->write(reinterpret_cast<const char *>(data + sent), qint64(size - sent));
    FSocket->flush();
    return n == qint64(size - sent);
}

void TkvTcpProtocolClient::DropInput()
{
    FSocket->readAll();
}

bool TkvTcpProtocolClient::ReadAvailable()
{
    const qint64 avail = FSocket->bytesAvailable();
    if (avail <= 0)
        return false;
    const qsizetype old = FRx.size();
    FRx.resize(old + avail);
    const qint64 got = FSocket->read(FRx.data() + old, avail);
    FRx.resize(old + std::max<qint64>(got, 0));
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
    if (!FPort->isOpen())
        return;
    FPort->close();
    if (OnAfterClose)
        OnAfterClose(this);
}

bool TkvSerialProtocolClient::Connected() const { return FPort->isOpen(); }

void TkvSerialProtocolClient::SetDTR(bool on)
{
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
    return FPort->isOpen() || Connect();
}

bool TkvSerialProtocolClient::SendBytes(const uint8_t *data, size_t size)
{
    const qint64 n = FPort->write(reinterpret_cast<const char *>(data), qint64(size));
    FPort->flush();
    return n == qint64(size);
}

void TkvSerialProtocolClient::DropInput()
{
    FPort->clear(QSerialPort::Input);
    FPort->readAll();
}

} // namespace tv
