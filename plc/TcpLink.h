#pragma once
// The socket of a TCP protocol client, on a thread of its own: it connects,
// sends the frames it is handed and passes on every chunk of bytes that
// arrives, with the socket's state changes and errors, as queued signals.
// The framing, the transaction ids and every decision about a reply stay
// with the client on the thread that owns it; this only moves bytes, so
// many channels' socket work no longer shares one thread.
//
// Every command carries the client's link generation; what the socket
// reports is tagged with the generation of the command that opened it, so
// the client can drop reports of a connection it has already given up.
// Commands themselves report nothing: the client mirrors their effect.
//
// Read ahead: given the framing of its protocol, the link follows the
// frames that arrive and can hold one armed frame, sent the moment the
// frame answering the trigger id arrives, before that reply is passed on;
// the report of those bytes then names the armed id. A frame armed after
// its trigger's reply came is dropped unsent. Ids are the first two bytes
// of a frame, low byte first.

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>

class QTcpSocket;

namespace tv {

using TFrameLengthFn = int (*)(const uint8_t *bytes, size_t size);

class TTcpLink : public QObject {
    Q_OBJECT
public:
    // frameLength: as TkvTcpProtocolClient::ReadFrames takes it; none for a
    // link that does not read ahead.
    explicit TTcpLink(TFrameLengthFn frameLength = nullptr);
    ~TTcpLink() override;

    // Link thread only.
    void ConnectTo(unsigned generation, const QString &host, quint16 port);
    void Abort(unsigned generation);
    void Send(unsigned generation, const QByteArray &frame);
    void Arm(unsigned generation, quint16 trigger, quint16 id, const QByteArray &frame);
    void Disarm(unsigned generation);

signals:
    // descriptor: the socket's while connected, else -1.
    void StateChanged(unsigned generation, QAbstractSocket::SocketState state, qintptr descriptor);
    void ErrorOccurred(unsigned generation, const QString &text);
    // sentAhead: the armed id sent on these bytes, else -1.
    void BytesArrived(unsigned generation, const QByteArray &bytes, int sentAhead);

private:
    void EnsureSocket();
    void Reset();
    void SendNow(const QByteArray &frame);
    // Follows the frames in the bytes; the armed id when it was sent, else -1.
    int FollowFrames(const QByteArray &bytes);
    QTcpSocket *FSocket = nullptr;
    TFrameLengthFn FFrameLength;
    QByteArray FStream;   // bytes of a frame not complete yet
    int FLastId = -1;     // id of the last frame that arrived
    bool FArmed = false;
    quint16 FTrigger = 0;
    quint16 FArmedId = 0;
    QByteArray FArmedFrame;
    unsigned FGeneration = 0;
    bool FQuiet = false;   // a command is running: its own state changes are not reported
};

} // namespace tv
