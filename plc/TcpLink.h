#pragma once
// The socket of a TCP protocol client, on a thread of its own: it connects,
// sends the frames it is handed and passes on every chunk of bytes that
// arrives, with the socket's state changes and errors, as queued signals.
// The framing, the transaction ids and every decision about a reply stay
// with the client on the thread that owns it; this only moves bytes, so
// many channels' socket work no longer shares one thread.
//
// Commands and reports go through two mailboxes under a mutex; one queued
// call wakes the other thread and takes everything in the mailbox, so
// replies arriving together cost one wake. The links whose clients share a
// thread share that wake (TLinkReportHub): while that thread is busy, the
// reports of other links wait in their mailboxes and are taken in the same
// turn, with no wake of their own. Arming a frame wakes nothing:
// the link takes its commands before it reads what arrived. Every
// command carries the client's link generation; what the socket reports is
// tagged with the generation of the command that opened it, so the client
// can drop reports of a connection it has already given up. Commands
// themselves report nothing: the client mirrors their effect.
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
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QTcpSocket;

namespace tv {

using TFrameLengthFn = int (*)(const uint8_t *bytes, size_t size);

class TTcpLink;

// The links with reports for clients on one thread, in the order their
// first report came. One queued call wakes that thread; it hands the links
// to their clients in turn until none is left (a bounded number per wake,
// so that a steady stream of replies never shuts out the rest of the loop).
class TLinkReportHub : public std::enable_shared_from_this<TLinkReportHub> {
public:
    // The hub of the calling thread, made on first use; it goes with the
    // last client holding it.
    static std::shared_ptr<TLinkReportHub> ForThisThread();
    TLinkReportHub();
    ~TLinkReportHub();
    TLinkReportHub(const TLinkReportHub &) = delete;
    TLinkReportHub &operator=(const TLinkReportHub &) = delete;

    // Any thread: the link has reports.
    void Ready(TTcpLink *link);
    // The hub's thread, once the link's own thread has ended: nothing of it
    // is handed on any more.
    void Forget(TTcpLink *link);

private:
    void PostDrain();
    void Drain();
    std::unique_ptr<QObject> FContext;   // lives on the hub's thread
    std::mutex FMutex;
    std::deque<TTcpLink *> FReady;
    bool FWakePosted = false;   // a Drain is due or running
};

class TTcpLink : public QObject {
    Q_OBJECT
public:
    // frameLength: as TkvTcpProtocolClient::ReadFrames takes it; none for a
    // link that does not read ahead. onReports runs on the hub's thread
    // when there are reports to take.
    TTcpLink(TFrameLengthFn frameLength, TLinkReportHub *hub, std::function<void()> onReports);
    ~TTcpLink() override;

    struct TCommand {
        // Quit: the last command; the link's thread ends and takes it along.
        enum TKind { Connect, Abort, Send, Arm, Disarm, Quit } Kind = Send;
        unsigned Generation = 0;
        QString Host;
        quint16 Port = 0;
        quint16 Trigger = 0, Id = 0;   // Arm
        QByteArray Frame;              // Send, Arm
    };
    struct TReport {
        enum TKind { State, Error, Arrived } Kind = Arrived;
        unsigned Generation = 0;
        QAbstractSocket::SocketState SocketState = QAbstractSocket::UnconnectedState;
        qintptr Descriptor = -1;   // the socket's while connected
        QString Text;              // Error
        QByteArray Bytes;
        int SentAhead = -1;        // the armed id sent on these bytes
    };

    // Any thread. Without `wake` the command waits for the next wake or
    // the next bytes that arrive (an armed frame is wanted no sooner).
    void Post(TCommand &&command, bool wake = true);
    // The client's thread, on its onReports: every report since the last
    // take, into `reports` (emptied first; its capacity is reused).
    void TakeReports(std::vector<TReport> &reports);

private:
    friend class TLinkReportHub;
    Q_INVOKABLE void RunCommands();
    void Report(TReport &&report);
    void ConnectTo(unsigned generation, const QString &host, quint16 port);
    void Abort(unsigned generation);
    void Send(unsigned generation, const QByteArray &frame);
    void Arm(unsigned generation, quint16 trigger, quint16 id, const QByteArray &frame);
    void Disarm(unsigned generation);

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
    TLinkReportHub *FHub;
    std::function<void()> FOnReports;
    std::mutex FMutex;     // guards the two mailboxes
    std::vector<TCommand> FCommands;
    std::vector<TCommand> FRunning;   // RunCommands' spare batch, kept for its capacity
    bool FWakePosted = false;   // a RunCommands call is on its way
    std::vector<TReport> FReports;
};

} // namespace tv
