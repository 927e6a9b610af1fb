/*
 * Wraps one administrative command so that its database changes stand or fall together. A
 * TAdminStep opens either the designer's step or a savepoint, and designer_ keeps that choice so
 * Commit and Rollback close the same kind. open_ lets only one of them close it, which leaves the
 * destructor idle afterwards.
 */
#include "settings/runtime/AdminHost.h"
#include "common/ErrorLine.h"
#include "common/Log.h"
#include "database/Dm.h"
#include "database/tables/ObjectTables.h"

namespace tv {

namespace {
const QString kSavepoint = QStringLiteral("adminstep");
}

TAdminDialogs &AdminDialogs()
{
    static TAdminDialogs dialogs;
    return dialogs;
}

void FailStep(TAdminStep &step, TDataSet &ds, const QString &text, const QList<int> &posted)
{
    if (ds.State() == DataSetState::Edit || ds.State() == DataSetState::Insert)
        ds.Cancel();
    ds.EnableControls();
    step.Rollback(posted);
    ShowDbError(text);
}

bool AdminAllowed(const TAdminHost &host, const QString &command)
{
    // An unset Admin100 counts as a refusal.
    if (host.Admin100 && host.Admin100())
        return true;
    WriteLog(command + QStringLiteral(": csak rendszergazda (100) végezheti."));
    return false;
}

TAdminStep::TAdminStep(const TAdminHost &host, const QString &title) : host_(host)
{
    designer_ = host_.BeginStep && host_.BeginStep(title);
    if (!designer_) {
        // No designer step: the snapshot stands alone, the rows share a savepoint.
        if (!title.isEmpty() && host_.MakeUndoValues)
            host_.MakeUndoValues(title);
        Dm->Connection->Execute(QStringLiteral("SAVEPOINT ") + kSavepoint);
    }
    open_ = true;
}

TAdminStep::~TAdminStep()
{
    if (open_)
        Rollback();
}

void TAdminStep::Commit()
{
    if (designer_)
        host_.CommitStep();
    else
        Dm->Connection->Execute(QStringLiteral("RELEASE ") + kSavepoint);
    // Reached only when the closing call did not throw; a failed commit leaves open_ set, so
    // Rollback can still act.
    open_ = false;
}

void TAdminStep::Rollback(const QList<int> &posted, bool reload)
{
    if (open_) {
        open_ = false;
        if (designer_) {
            host_.RollbackStep();
        } else {
            try {
                // ROLLBACK TO undoes the rows but keeps the savepoint itself, so RELEASE has to
                // follow. Errors are swallowed because the destructor also comes through here.
                Dm->Connection->Execute(QStringLiteral("ROLLBACK TO ") + kSavepoint);
                Dm->Connection->Execute(QStringLiteral("RELEASE ") + kSavepoint);
            } catch (const std::exception &) {
            }
        }
    }
    if (!reload)
        return;
    try {
        // The rules followed each post into the variable list, the mirrors
        // and the log file; none of it was stored.
        Dm->ReloadVariables();
        // The savepoint covers Dm->Connection only, so tables on ConnectData are dropped one by
        // one; an id still in ValuesSets keeps its table.
        if (Dm->ConnectData && Dm->ConnectData->Connected())
            for (int id : posted)
                if (Dm->Connection->ScalarValue(QStringLiteral("SELECT count(*) FROM ValuesSets WHERE ID=?"), {id}).toInt() == 0)
                    Dm->ConnectData->Execute(QStringLiteral("DROP TABLE IF EXISTS ") + SavedTableName(id));
    } catch (const std::exception &e) {
        ErrorInfo(ExceptionText(e));
    }
    if (host_.StatusInfoSizeing)
        host_.StatusInfoSizeing();
}

} // namespace tv
