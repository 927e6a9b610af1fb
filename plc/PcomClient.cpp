/*
 * Turns calls made with Modbus function codes into PCOM exchanges over a serial line or a socket.
 * In both clients SendRequest has the parser build the frames and SendCurrent sends the one it
 * points at. Received characters go back to the parser, which either asks for the next piece, and
 * so for another SendCurrent, or gives the result that goes to FireReply. The parser knows whether
 * a call is open, so a failed send has to abandon it. The TCP client also matches replies to
 * requests by transaction id.
 */
#include "plc/PcomClient.h"
#include "plc/ModbusTypes.h"
#include "plc/ModbusUtils.h"

#include <QSerialPort>
#include <cstring>

namespace tv {
namespace {

// The text of a failed reply behind a Modbus reply header, for the
// channel's error texts: RTU layout (slave, function, length) on the serial
// line, MBAP layout (id, protocol, length, unit, function) over TCP.
QByteArray RtuErrorBuffer(uint8_t slave, uint8_t fc, const std::string &text)
{
    QByteArray b;
    b.append(char(slave));
    b.append(char(fc));
    b.append(char(text.size() & 0xFF));
    b.append(text.data(), qsizetype(std::min<size_t>(text.size(), sizeof(TModBusDataBuffer))));
    return b;
}

QByteArray TcpErrorBuffer(uint16_t id, uint8_t unit, uint8_t fc, const std::string &text)
{
    QByteArray b;
    b.append(char(id & 0xFF));
    b.append(char(id >> 8));
    b.append(char(0));
    b.append(char(0));
    b.append(char((text.size() >> 8) & 0xFF));
    b.append(char(text.size() & 0xFF));
    b.append(char(unit));
    b.append(char(fc));
    b.append(text.data(), qsizetype(std::min<size_t>(text.size(), sizeof(TModBusDataBuffer))));
    return b;
}

} // namespace

// --- TkvPCom --------------------------------------------------------------------

TkvPCom::TkvPCom(QObject *parent) : TkvSerialProtocolClient(parent) {}

bool TkvPCom::Connect()
{
    if (!TkvSerialProtocolClient::Connect())
        return false;
    SetDTR(true);
    SetRTS(true);
    return true;
}

bool TkvPCom::SendRequest(const TModbusPdu &pdu)
{
    // ReadyToSend comes first because Start replaces the pieces of the call before; a refused
    // request leaves the parser as it was.
    if (!ReadyToSend() || !FParser.Start(pdu))
        return false;
    return SendCurrent();
}

bool TkvPCom::SendCurrent()
{
    // Characters of an earlier exchange must be gone before the request leaves, or they would be
    // read as the start of its reply.
    DropInput();
    const std::string &f = FParser.Current().Frame;
    if (!SendBytes(reinterpret_cast<const uint8_t *>(f.data()), f.size())) {
        FParser.Abandon();
        return false;
    }
    return true;
}

void TkvPCom::ComRxChar()
{
    const QByteArray chunk = SerialPort()->readAll();
    if (chunk.isEmpty())
        return;
    const TModbusReply r = FParser.Feed(chunk.constData(), size_t(chunk.size()));
    // Tested before the Incomplete return below: a piece with a successor also gives Incomplete,
    // and returning there would leave the split read unsent.
    if (FParser.NextPiece()) {
        SendCurrent();
        return;
    }
    if (r.Kind == TReplyKind::Incomplete)
        return;
    const uint8_t fc = FParser.Current().FunctionCode;
    if (r.Kind == TReplyKind::Exception) {
        const QByteArray b = RtuErrorBuffer(uint8_t(SlaveAddress & 0xFF), fc, FParser.Failed());
        FireReply(fc, r, reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size()));
        return;
    }
    FireReply(fc, r, nullptr, 0);
}

// --- TkvPComTCP -----------------------------------------------------------------

TkvPComTCP::TkvPComTCP(QObject *parent) : TkvTcpProtocolClient(parent)
{
    Port = QStringLiteral("502");
    AutoConnect = true;
    // PCOM frames carry unit 00 whatever UnitID is; in this class UnitID only goes into the header
    // put before a failed reply.
    UnitID = 255;
    TimeOut = 500;
}

void TkvPComTCP::ConnectStarted()
{
    // The first request after a connect therefore has id 1, and no call of the old connection
    // stays open.
    FLastTransactionID = 0;
    FParser.Abandon();
}

bool TkvPComTCP::SendRequest(const TModbusPdu &pdu)
{
    if (!ReadyToSend() || !FParser.Start(pdu))
        return false;
    return SendCurrent();
}

bool TkvPComTCP::SendCurrent()
{
    // Each piece of a split read takes its own id, so replies to different pieces can be told
    // apart.
    FLastTransactionID = NextTransactionID(FLastTransactionID);
    FRequestID = FLastTransactionID;
    const std::string &f = FParser.Current().Frame;
    uint8_t frame[kvPcomTcpHeaderSize + 1024];
    // PcomRequests lets 255 words through, but a write of 253 words needs 14 + 1012 = 1026
    // characters and is refused here.
    if (f.size() > sizeof frame - kvPcomTcpHeaderSize) {
        FParser.Abandon();
        return false;
    }
    PutPcomTcpHeader(frame, FRequestID, f.size());
    std::memcpy(frame + kvPcomTcpHeaderSize, f.data(), f.size());
    if (!SendBytes(frame, kvPcomTcpHeaderSize + f.size())) {
        FParser.Abandon();
        return false;
    }
    return true;
}

void TkvPComTCP::Decide(const TModbusReply &r, const std::string &failed)
{
    const uint8_t fc = FParser.Current().FunctionCode;
    if (r.Kind == TReplyKind::Exception) {
        const QByteArray b = TcpErrorBuffer(FRequestID, UnitID, fc, failed);
        FireReply(fc, r, reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size()), FRequestID);
        return;
    }
    FireReply(fc, r, nullptr, 0, FRequestID);
}

void TkvPComTCP::DataAvailable()
{
    ReadFrames(PcomTcpFrameLength, [this](const uint8_t *bytes, size_t len) {
        // The length function never reports a frame shorter than its header, so the subtraction
        // below cannot wrap.
        if (!FParser.Waiting())
            return;   // nothing asked: a duplicate or a reply to a request given up
        const auto *text = reinterpret_cast<const char *>(bytes + kvPcomTcpHeaderSize);
        const size_t textSize = len - kvPcomTcpHeaderSize;
        const uint16_t id = uint16_t(bytes[0] | (bytes[1] << 8));
        // The distance is taken modulo 65536: with FRequestID 3, id 0xFFFE is 5 behind and counts
        // as late, while id 4 is 65535 behind and fails the call.
        if (id != FRequestID) {
            // A late reply to one of the last requests is dropped; any
            // other id answers no request of ours.
            if (uint16_t(FRequestID - id) < 16)
                return;
            // Abandon ends the call but keeps its pieces, so Decide can still read the function
            // code. The text is passed directly because Failed() is only set by a judgement.
            FParser.Abandon();
            TModbusReply r;
            r.Kind = TReplyKind::Exception;
            r.ErrorCode = kvPcomReplyError;
            Decide(r, std::string(text, textSize));
            return;
        }
        const TModbusReply r = FParser.Judge(text, textSize);
        if (FParser.NextPiece()) {
            SendCurrent();
            return;
        }
        if (r.Kind != TReplyKind::Incomplete)
            Decide(r, FParser.Failed());
    });
}

} // namespace tv
