#pragma once
// What the PLC and variable administration needs of the main window, and
// the dialogs the window layer installs. TMainForm builds the host
// (app/core/MainFormAdmin.cpp); the designer is reached only through it.

#include <QList>
#include <QString>
#include <functional>

namespace tv {

class TDataSet;
class TPlcForm;
class TPlcEditForm;
class TMoveValsForm;

struct TAdminHost {
    std::function<bool()> Admin100;
    std::function<void()> EnterDesign;                    // WM_ENTERDESIGN, posted
    std::function<void(const QString &)> MakeUndoValues;  // a snapshot standing alone
    // One stored change: a transaction holding its snapshot (titled) and its
    // rows. False: no designer step could start (the caller's own
    // transaction serves).
    std::function<bool(const QString &title)> BeginStep;
    std::function<void()> CommitStep;     // throws
    std::function<void()> RollbackStep;
    // The designer's restore of the previous / next snapshot; true when the
    // tables were replaced.
    std::function<bool()> UndoValues;
    std::function<bool()> RedoValues;
    std::function<void()> StatusInfoSizeing;
    std::function<TPlcForm *(int plcId)> PlcForm;         // the PLC window of a row
    std::function<void(const QString &)> ErrorInfo;       // the error line
};

// A dialog answers through `closing` when OK or Cancel is pressed: false
// keeps it open (a refused name, a failed store).
using TDialogClosing = std::function<bool(bool ok)>;

struct TAdminDialogs {
    std::function<void(TPlcEditForm &, TDialogClosing)> PlcEditForm;
    std::function<void(TMoveValsForm &, TDialogClosing)> MoveValsForm;
};

// Installed by the window layer; without them the commands prepare and stop.
TAdminDialogs &AdminDialogs();

// A transaction around one command: the designer's step (with the snapshot
// when titled) or a savepoint of the design connection.
class TAdminStep {
public:
    TAdminStep(const TAdminHost &host, const QString &title);
    ~TAdminStep();   // rolls back when neither Commit nor Rollback ran
    void Commit();   // throws
    // Rolls back, then (`reload`) rereads ValuesSets, Plc, the variable list
    // and its mirrors, and drops the log tables of the `posted` rows no
    // longer stored.
    void Rollback(const QList<int> &posted = {}, bool reload = true);

private:
    const TAdminHost &host_;
    bool designer_ = false;
    bool open_ = false;
};

// A failed command: the dataset's pending row cancelled, its controls
// enabled again (DisableControls ran), the step rolled back and the reason
// reported through ShowDbError.
void FailStep(TAdminStep &step, TDataSet &ds, const QString &text, const QList<int> &posted = {});

// Refused on every command of a user below rights 100: one log line, false.
bool AdminAllowed(const TAdminHost &host, const QString &command);

} // namespace tv
