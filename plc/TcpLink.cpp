#include "plc/TcpLink.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>
#include <sys/socket.h>

namespace tv {

namespace {
constexpr int kLinksPerWake = 16;
thread_local std::weak_ptr<TLinkReportHub> tHub;
} // namespace

std::shared_ptr<TLinkReportHub> TLinkReportHub::ForThisThread()
{
    std::shared_ptr<TLinkReportHub> hub = tHub.lock();
    if (!hub) {
        hub = std::make_shared<TLinkReportHub>();
        tHub = hub;
    }
    return hub;
}

TLinkReportHub::TLinkReportHub() : FContext(std::make_unique<QObject>()) {}

// A wake still posted goes with the context.
TLinkReportHub::~TLinkReportHub() = default;

void TLinkReportHub::Ready(TTcpLink *link)
{
    bool post = false;
    {
        std::lock_guard lock(FMutex);
        FReady.push_back(link);
        post = !FWakePosted;
        FWakePosted = true;
    }
    if (post)
        PostDrain();
}

void TLinkReportHub::Forget(TTcpLink *link)
{
    std::lock_guard lock(FMutex);
    std::erase(FReady, link);
}

void TLinkReportHub::PostDrain()
{
    QMetaObject::invokeMethod(FContext.get(), [this] { Drain(); }, Qt::QueuedConnection);
}

void TLinkReportHub::Drain()
{
    // A client may go in its handler, and with the last one this hub.
    const std::shared_ptr<TLinkReportHub> self = shared_from_this();
    for (int i = 0; i < kLinksPerWake; ++i) {
        TTcpLink *link = nullptr;
        {
            std::lock_guard lock(FMutex);
            if (FReady.empty()) {
                FWakePosted = false;
                return;
            }
            link = FReady.front();
            FReady.pop_front();
        }
        link->FOnReports();
    }
    PostDrain();
}

TTcpLink::TTcpLink(TFrameLengthFn frameLength, TLinkReportHub *hub, std::function<void()> onReports)
    : FFrameLength(frameLength), FHub(hub), FOnReports(std::move(onReports))
{
}

void TTcpLink::Post(TCommand &&command, bool wake)
{
    bool post = false;
    {
        std::lock_guard lock(FMutex);
        FCommands.push_back(std::move(command));
        post = wake && !FWakePosted;
        FWakePosted = FWakePosted || post;
    }
    if (post)
        QMetaObject::invokeMethod(this, "RunCommands", Qt::QueuedConnection);
}

void TTcpLink::RunCommands()
{
    // The mailbox and the spare batch swap, so that neither allocates once
    // grown; a nested run (readyRead runs the mailbox first) finds the spare
    // taken and allocates its own.
    std::vector<TCommand> batch;
    batch.swap(FRunning);
    {
        std::lock_guard lock(FMutex);
        batch.swap(FCommands);
        FWakePosted = false;
    }
    for (TCommand &c : batch) {
        switch (c.Kind) {
        case TCommand::Connect: ConnectTo(c.Generation, c.Host, c.Port); break;
        case TCommand::Abort: Abort(c.Generation); break;
        case TCommand::Send: Send(c.Generation, c.Frame); break;
        case TCommand::Arm: Arm(c.Generation, c.Trigger, c.Id, c.Frame); break;
        case TCommand::Disarm: Disarm(c.Generation); break;
        case TCommand::Quit:
            // Through the mailbox, so that all the client did before is seen here.
            QThread::currentThread()->quit();
            return;
        }
    }
    batch.clear();
    FRunning.swap(batch);
}

void TTcpLink::Report(TReport &&report)
{
    bool first = false;
    {
        std::lock_guard lock(FMutex);
        first = FReports.empty();
        FReports.push_back(std::move(report));
    }
    if (first)
        FHub->Ready(this);
}

void TTcpLink::TakeReports(std::vector<TReport> &reports)
{
    reports.clear();
    std::lock_guard lock(FMutex);
    reports.swap(FReports);
}

TTcpLink::~TTcpLink()
{
    if (FSocket) {
        FSocket->disconnect(this);
        FSocket->abort();
    }
}

void TTcpLink::EnsureSocket()
{
    if (FSocket)
        return;
    // Created here, so that it belongs to the link's thread.
    FSocket = new QTcpSocket(this);
    FSocket->setProxy(QNetworkProxy::NoProxy);
    connect(FSocket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::ConnectedState)
            FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (!FQuiet) {
            TReport r;
            r.Kind = TReport::State;
            r.Generation = FGeneration;
            r.SocketState = s;
            r.Descriptor = s == QAbstractSocket::ConnectedState ? FSocket->socketDescriptor() : -1;
            Report(std::move(r));
        }
    });
    connect(FSocket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (!FQuiet) {
            TReport r;
            r.Kind = TReport::Error;
            r.Generation = FGeneration;
            r.Text = FSocket->errorString();
            Report(std::move(r));
        }
    });
    connect(FSocket, &QTcpSocket::readyRead, this, [this] {
        // A frame armed for these bytes is in the mailbox, unwoken. A
        // command there may also give this connection up.
        const unsigned generation = FGeneration;
        RunCommands();
        if (generation != FGeneration)
            return;
        TReport r;
        r.Generation = FGeneration;
        r.Bytes = FSocket->readAll();
        if (!r.Bytes.isEmpty()) {
            r.SentAhead = FollowFrames(r.Bytes);
            Report(std::move(r));
        }
    });
}

void TTcpLink::Reset()
{
    FStream.clear();
    FLastId = -1;
    FArmed = false;
    FArmedFrame.clear();
}

int TTcpLink::FollowFrames(const QByteArray &bytes)
{
    if (!FFrameLength)
        return -1;
    int sent = -1;
    FStream.append(bytes);
    const auto *data = reinterpret_cast<const uint8_t *>(FStream.constData());
    const size_t size = size_t(FStream.size());
    size_t pos = 0;
    while (pos < size) {
        const int len = FFrameLength(data + pos, size - pos);
        if (len == 0)
            break;
        if (len < 0) {
            // The client drops these bytes too; nothing is known any more.
            pos = size;
            FLastId = -1;
            FArmed = false;
            break;
        }
        FLastId = data[pos] | data[pos + 1] << 8;
        if (FArmed && FLastId == FTrigger) {
            FArmed = false;
            SendNow(FArmedFrame);
            sent = FArmedId;
        }
        pos += size_t(len);
    }
    if (pos == size)
        FStream.clear();
    else
        FStream.remove(0, qsizetype(pos));
    return sent;
}

void TTcpLink::Arm(unsigned generation, quint16 trigger, quint16 id, const QByteArray &frame)
{
    // Too late once the trigger's reply is in: the client sends it itself.
    if (generation != FGeneration || FLastId == trigger)
        return;
    FArmed = true;
    FTrigger = trigger;
    FArmedId = id;
    FArmedFrame = frame;
}

void TTcpLink::Disarm(unsigned generation)
{
    if (generation == FGeneration)
        FArmed = false;
}

void TTcpLink::ConnectTo(unsigned generation, const QString &host, quint16 port)
{
    EnsureSocket();
    Abort(generation);
    FSocket->connectToHost(host, port);
}

void TTcpLink::Abort(unsigned generation)
{
    FGeneration = generation;
    Reset();
    if (!FSocket)
        return;
    FQuiet = true;
    FSocket->abort();
    FQuiet = false;
}

void TTcpLink::Send(unsigned generation, const QByteArray &frame)
{
    if (generation == FGeneration)
        SendNow(frame);
}

void TTcpLink::SendNow(const QByteArray &frame)
{
    if (!FSocket || FSocket->state() != QAbstractSocket::ConnectedState)
        return;
    // A small request goes to the kernel at once when nothing is queued
    // before it; only what it does not take goes through the socket's
    // buffer (which costs a write notifier).
    qsizetype sent = 0;
    if (FSocket->bytesToWrite() == 0) {
        const ssize_t n =
            ::send(int(FSocket->socketDescriptor()), frame.constData(), size_t(frame.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent = qsizetype(n);
    }
    if (sent == frame.size())
        return;
    FSocket->write(frame.constData() + sent, frame.size() - sent);
    FSocket->flush();
}

} // namespace tv
