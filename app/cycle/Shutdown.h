#pragma once
// Pieces of the program's ending: guarded close steps, pending edits posted
// before connections close, the connections closed in their fixed order, and
// SIGTERM/SIGINT turned into one queued close.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QSocketNotifier;

namespace tv {

class TDm;

// One step of the close handler: its failure is reported as text + message
// (unless silent) and the next step runs.
struct TCloseStep {
    QString text;
    std::function<void()> run;
    bool silent = false;
};
void RunCloseSteps(const std::vector<TCloseStep> &steps, const std::function<void(const QString &)> &report);

// Every dataset below owner in edit or insert state is posted (cancelled when
// the post fails), so nothing is left half-written.
void PostPendingEdits(QObject *owner);
// Closes the data module's connections in the fixed order (saved data,
// chart, block, clipboard, undo, design), each guarded by its own text;
// an open transaction is rolled back first.
void CloseDataModuleConnections(TDm &dm, const std::function<void(const QString &)> &report);

// SIGTERM and SIGINT delivered once as a queued call on the GUI thread.
class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; first thing in main (a signal that arrives
    // before the receiver exists waits for it).
    static void InstallHandlers();
    // The receiver (after the application object exists); installs the
    // handlers when that was not done yet.
    static TTerminationSignals *Install();
    static TTerminationSignals *Instance();
    static void Uninstall();
    bool Received() const { return received_; }

signals:
    void terminate();

private:
    explicit TTerminationSignals(int fd);
    void readSignal();
    QSocketNotifier *notifier_;
    int fd_;
    bool received_ = false;
};

} // namespace tv
