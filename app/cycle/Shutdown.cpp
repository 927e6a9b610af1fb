/*
 * Ends the program in order: pending edits are saved, database connections closed, and termination
 * signals turned into a Qt signal. CloseDataModuleConnections calls PostPendingEdits while the
 * connections are still open, then closes them one by one through RunCloseSteps. For signals, the
 * handler writes a byte into a socket pair, and a notifier on the other end wakes readSignal in
 * the event loop, which emits terminate once.
 */
#include "app/cycle/Shutdown.h"

#include "database/Connection.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "expression/Formula.h"

#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace tv {

namespace {
QString Message(const std::exception &e)
{
    // A database error carries its text as a QString; other exceptions give bytes that are read as
    // UTF-8.
    if (auto *d = dynamic_cast<const EDatabaseError *>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}
} // namespace

void RunCloseSteps(const std::vector<TCloseStep> &steps, const std::function<void(const QString &)> &report)
{
    for (const TCloseStep &s : steps) {
        // Each step has its own try, so a failing step is reported and the following ones still
        // run, in list order.
        try {
            s.run();
        } catch (const std::exception &e) {
            if (!s.silent && report)
                report(s.text + Message(e));
        } catch (...) {
            if (!s.silent && report)
                report(s.text);
        }
    }
}

void PostPendingEdits(QObject *owner)
{
    if (!owner)
        return;
    for (TDataSet *ds : owner->findChildren<TDataSet *>()) {
        const DataSetState st = ds->State();
        if (st != DataSetState::Edit && st != DataSetState::Insert)
            continue;
        try {
            ds->Post();
        } catch (...) {
            // An edit that cannot be posted is given up, so one bad row does not keep the
            // remaining data sets from being posted.
            try {
                ds->Cancel();
            } catch (...) {
            }
        }
    }
}

void CloseDataModuleConnections(TDm &dm, const std::function<void(const QString &)> &report)
{
    PostPendingEdits(&dm);
    auto close = [](TConnection *c) {
        // A missing or already closed connection is passed over and counts as no error.
        if (!c || !c->Connected())
            return;
        QSqlDatabase db = c->Database();
        // an unfinished transaction is given up, never left open
        if (db.isOpen() && db.driver()->hasFeature(QSqlDriver::Transactions))
            db.rollback();
        c->Close();
    };
    const std::vector<TCloseStep> steps{
        {QStringLiteral("Hiba az adat adatbázis bezárásakor. "), [&] { close(dm.ConnectData); }},
        {QStringLiteral("Hiba a graph adatbázis bezárásakor. "), [&] { close(dm.ConnectGraph); }},
        {QStringLiteral("Hiba a block adatbázis bezárásakor. "), [&] { close(dm.BlockConnection); }},
        {QStringLiteral("Hiba a clip adatbázis bezárásakor. "), [&] { close(dm.ClipConnection); }},
        {QStringLiteral("Hiba az undo adatbázis bezárásakor. "), [&] { close(dm.UndoConnection); }},
        {QStringLiteral("Hiba a terv adatbázis bezárásakor. "), [&] { close(dm.Connection); }},
    };
    RunCloseSteps(steps, report);
}

// --- signals ------------------------------------------------------------------------------

namespace {
// Element 0 is the writing end used by the handler, element 1 the end the notifier reads; -1 means
// not installed.
int g_signalFds[2] = {-1, -1};
TTerminationSignals *g_instance = nullptr;

extern "C" void OnTerminationSignal(int sig)
{
    const char c = char(sig);
    // A signal handler may call only async-signal-safe functions. write is one; Qt calls and
    // memory allocation are not, hence the detour through the socket.
    if (g_signalFds[0] >= 0)
        [[maybe_unused]] const auto n = ::write(g_signalFds[0], &c, 1);
}
} // namespace

TTerminationSignals::TTerminationSignals(int fd) : notifier_(new QSocketNotifier(fd, QSocketNotifier::Read, this)), fd_(fd)
{
    connect(notifier_, &QSocketNotifier::activated, this, &TTerminationSignals::readSignal);
}

void TTerminationSignals::InstallHandlers()
{
    if (g_signalFds[0] >= 0)
        return;
    // The sockets must exist before the handlers are set. On failure the descriptors stay -1 and
    // Install returns null.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0)
        return;
    struct sigaction sa {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    // System calls interrupted by the signal are restarted where the system allows it, instead of
    // failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

TTerminationSignals *TTerminationSignals::Install()
{
    if (g_instance)
        return g_instance;
    InstallHandlers();
    if (g_signalFds[1] < 0)
        return nullptr;
    g_instance = new TTerminationSignals(g_signalFds[1]);
    return g_instance;
}

TTerminationSignals *TTerminationSignals::Instance() { return g_instance; }

void TTerminationSignals::Uninstall()
{
    if (!g_instance)
        return;
    // The order matters: default handling returns first so that no handler writes to a closed
    // descriptor, then the notifier goes before the descriptor it watches. Resetting both to -1
    // lets Install build a new pair.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    delete g_instance;
    g_instance = nullptr;
    ::close(g_signalFds[0]);
    ::close(g_signalFds[1]);
    g_signalFds[0] = g_signalFds[1] = -1;
}

void TTerminationSignals::readSignal()
{
    char c;
    // The byte is read even for a repeated signal; left in the socket, it would make the notifier
    // fire again and again.
    [[maybe_unused]] const auto n = ::read(fd_, &c, 1);
    // once: a second signal while the close runs changes nothing
    if (received_)
        return;
    received_ = true;
    emit terminate();
}

} // namespace tv
