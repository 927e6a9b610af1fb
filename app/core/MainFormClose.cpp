// The main window's ending: the close query and handler, the restarts, the
// unhandled-exception report, the choice of another project database and
// the reboot and update buttons.
#include "app/core/MainForm.h"
#include "settings/runtime/ProjectDb.h"
#include "app/cycle/Platform.h"
#include "app/cycle/Shutdown.h"
#include "common/ErrorLine.h"
#include "common/IniFile.h"
#include "common/Log.h"
#include "common/ProgramDir.h"
#include "common/UiHooks.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/Maintenance.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace tv {

namespace {
// Ends the main window's life in stages: a query decides whether closing is allowed, FormClose
// stops the timers and clears the port and PLC list, and a second later CloseStep2 closes the
// modem, the mail queue and the database connections. Two restart paths stand beside it: Restart
// launches the new instance itself, while RestartProgram only sets Cycle.RestartRequested and
// leaves the launch to FormDestroy. FInFormClose is raised by the first close step, so other
// passes can see that a close is running. The project database choice ends in Restart when a
// connection is open.
bool SettingOn(const char *name)
{
    if (!Dm || !Dm->SettingsT || !Dm->SettingsT->Active() || Dm->SettingsT->IsEmpty())
        return false;
    const TField *f = Dm->SettingsT->FindField(QLatin1String(name));
    return f && f->AsBoolean();
}

// A missing user row and a null Rights field both count as 0, so without a logged-in user the
// tests for 90 and 100 below fail.
int UserRights()
{
    if (!Dm || !Dm->UserNowT || !Dm->UserNowT->Active() || Dm->UserNowT->IsEmpty())
        return 0;
    const TField *f = Dm->UserNowT->FindField(QStringLiteral("Rights"));
    return f && !f->IsNull() ? int(f->AsInteger()) : 0;
}

QString ProgramFile() { return QCoreApplication::applicationFilePath(); }
} // namespace

// The verdict goes through the callback instead of a return value, so the question form may
// deliver it after this function has returned. The rights check comes before the question: a
// refused user is not asked at all.
void TMainForm::FormCloseQuery(std::function<void(bool canClose)> answer)
{
    if (PageShown("SettingsTab"))
        SetPagesChange();
    // With the setting on, rights of 89 minimize the window and refuse the close, while rights of
    // 90 go on to the question.
    if (SettingOn("NoCloseUnder90") && UserRights() < 90) {
        if (Minimize)
            Minimize();
        answer(false);
        return;
    }
    if (SettingOn("QuestionBeforeClose") && ShowCloseForm) {
        ShowCloseForm([this, answer = std::move(answer)](int choice) {
            switch (choice) {
            case 5:   // "&Tálcára"
                if (Minimize)
                    Minimize();
                answer(false);
                return;
            case 7:   // "&Nem"
                answer(false);
                return;
            default:  // "&Igen" or the window closed
                answer(true);
            }
        });
        // The callback was moved into the lambda above, so going on to the last line would call a
        // moved-from function and answer before the user does.
        return;
    }
    answer(true);
}

// First half of the close. The second half is left to a one-shot timer, so the event loop keeps
// running between the two.
void TMainForm::FormClose(std::function<void()> done)
{
    // A repeated request is ignored and its done is not called; the first request carries on to
    // CloseStep2 with its own.
    if (FInFormClose)
        return;
    auto report = [](const QString &s) { ErrorInfo(s); };
    RunCloseSteps(
        {
            {QString(), [this] { FInFormClose = true; }},
            {QStringLiteral("Hiba a timerek leállításakor. "),
             [this] {
                 Timer1->stop();
                 InfoTimer->stop();
                 // the watchdog stops too: a late restart would outlive the close
                 HandleEventTimer->stop();
                 StopOwnersTimers();
             }},
            // A running compaction is waited for here: its queued end would
            // restart the program, and the rows held meanwhile are written
            // while the saved-data file is still open.
            {QString(),
             [this] {
                 // This leaves only the step, not FormClose: the steps after it still have to run
                 // without a data module.
                 if (!Dm)
                     return;
                 Dm->EndCompactionForClose();
                 FlushHeldLogRows();
             }},
            {QStringLiteral("Hiba a pagecontrol leállításakor. "), [this] { PagesChange(); }},
            {QString(), [this] { ClearPortPlcList(); }, true},
        },
        report);
    // pending socket, serial and timer events end during the wait
    QTimer::singleShot(1000, this, [this, done] { CloseStep2(done); });
}

// Second half, started by the timer in FormClose. The closing user event is written before
// CloseDataModuleConnections, while the data module still has its connections, and the form's
// reports are detached last.
void TMainForm::CloseStep2(std::function<void()> done)
{
    auto report = [](const QString &s) { ErrorInfo(s); };
    RunCloseSteps(
        {
            {QStringLiteral("Hiba a GSM modem leállításakor. "), [this] { CloseGsmPort(); }},
            {QStringLiteral("Hiba a backup fájl mentésekor. "),
             [this] {
                 // The backup belongs to design mode only; otherwise the step ends here without a
                 // message.
                 if (!TervezoModStatus)
                     return;
                 QString path = DbPath + DbName;
                 if (BackupFile(path))
                     WErrorInfo(QStringLiteral("Adatbázis mentés: ") + path);
                 else
                     WErrorInfo(QStringLiteral("Adatbázis mentés sikertelen: ") + path);
             }},
            {QStringLiteral("Hiba user event mentésekor. "),
             [] {
                 if (Dm)
                     LogUserEvent(QStringLiteral("Program bezárás"));
             }},
            {QString(), [this] { CloseMailQueue(); }},
            {QString(),
             [report] {
                 if (Dm)
                     CloseDataModuleConnections(*Dm, report);
             }},
            {QStringLiteral("Hiba az űrlap leállításakor. "), [this] { DetachFormReports(); }},
        },
        report);
    // A caller that gave a callback decides itself how the program ends; without one the event
    // loop is told to exit.
    if (done)
        done();
    else
        QCoreApplication::exit(0);
}

// Starts a second copy with the argument "restart" and then asks this one to leave.
// QCoreApplication::exit only takes effect when control returns to the event loop, so the rest of
// the caller still runs.
void TMainForm::Restart()
{
    QCoreApplication::setApplicationName(QStringLiteral("TarvolinRestart"));
    FlushHeldLogRows();   // rows kept while the saved-data file was compacted
    try {
        // A modem error is swallowed here so that it cannot hold up the restart.
        CloseGsmPort();
    } catch (...) {
    }
    Timer1->stop();
    // the new instance waits for the lock; no event runs meanwhile
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 500)
        QThread::msleep(1);
    if (!ShellExec(QStringLiteral("open"), ProgramFile(), QStringLiteral("restart"), SW_SHOWNORMAL, ProgramDir()))
        WriteLog(QStringLiteral("Újraindítás sikertelen: ") + ProgramFile());
    QCoreApplication::exit(0);
}

// Only marks the request and ends the event loop. Until the program is gone, TimerMinuteJobs
// counts the waiting minutes by the same flag.
void TMainForm::RestartProgram()
{
    Cycle.RestartRequested = true;
    QCoreApplication::exit(0);
}

// Launches a copy only after RestartProgram. Restart has started its own by then and leaves the
// flag alone, so the two paths do not launch twice.
void TMainForm::FormDestroy()
{
    if (!Cycle.RestartRequested)
        return;
    if (!ShellExec(QStringLiteral("open"), ProgramFile(), QStringLiteral("restart"), SW_SHOW, ProgramDir()))
        WriteLog(QStringLiteral("Újraindítás sikertelen: ") + ProgramFile());
}

// Logs the exception and then decides whether memory ran out, either because the caller says so,
// as WMAfterScan does for bad_alloc, or because the message contains one of the listed texts. Only
// that case goes on to RebootComputer.
void TMainForm::ApplicationEvents1Exception(const QString &message, bool outOfMemory)
{
    try {
        // no call-stack provider is part of this system: the stack text is empty
        WErrorInfo(QStringLiteral("NEM KEZELT KIVÉTEL!!! ") + message + QStringLiteral("\r\r"));
        static const char *memoryTexts[] = {"Rendszererőforrás-túllépés", "of memory", "Elfogyott a memória",
                                            "Insufficient memory", "Nincs elegendő memória-erőforrás"};
        bool memory = outOfMemory;
        // The match is a case-sensitive substring search, so "Out of memory" is found through "of
        // memory". Once true, the result stays true.
        for (const char *t : memoryTexts)
            memory = memory || message.contains(QString::fromUtf8(t));
        if (memory) {
            WErrorInfo(QStringLiteral("Program újra indítás...\r") + message + QStringLiteral("\r") + MemLabel);
            RebootComputer();
        }
    } catch (...) {
    }
}

// Open only to rights of exactly 100. The chosen name is stored in either case, but the restart
// follows only when the connection is open at that moment.
void TMainForm::DbNameLabelClick(bool newDb)
{
    if (UserRights() != 100 || !OpenDb)
        return;
    QString chosen;
    if (!OpenDb(DbPath, newDb ? QString() : DbName, false, chosen))
        return;
    const QString target = ProjectDbTarget(
        chosen, QStringLiteral("Ez úgy néz ki mintha egy adat fájl volna. Biztos hogy ezt akarod megnyitni?"));
    // Choosing the file already in use counts as no choice, which spares a needless restart.
    if (target.isEmpty() || SameDbFile(target, DbPath + DbName))
        return;
    WriteProjectDb(target);
    if (Dm && Dm->Connection && Dm->Connection->Connected())
        Restart();
}

// Built on first use and kept in projectDb_. The lambdas look up OpenDb and SaveDb when they are
// called, so hooks set later still work, and a missing hook answers false.
TProjectDbFiles &TMainForm::ProjectDbFiles()
{
    if (!projectDb_) {
        TProjectDbHost h;
        h.OpenDb = [this](const QString &dir, const QString &preset, bool mustExist, QString &chosen) {
            return OpenDb && OpenDb(dir, preset, mustExist, chosen);
        };
        h.SaveDb = [this](const QString &dir, const QString &preset, QString &chosen) {
            return SaveDb && SaveDb(dir, preset, chosen);
        };
        h.Restart = [this] { Restart(); };
        projectDb_ = std::make_shared<TProjectDbFiles>(std::move(h));
    }
    return *projectDb_;
}

void TMainForm::SaveAsDbClick() { ProjectDbFiles().SaveAsDbClick(); }
void TMainForm::blzatimport1Click() { ProjectDbFiles().blzatimport1Click(); }

void TMainForm::RebootBtnClick()
{
    RebootComputer();
}

// There is no update server or package format for this system: nothing is
// asked over the network and no update is offered.
bool TMainForm::NewVersionAvailable()
{
    if (NewIs.isEmpty())
        NewIs = QStringLiteral("0");
    return false;
}

// Emptying NewIs drops the stored answer; the next NewVersionAvailable call puts "0" back.
void TMainForm::UpdateBtnClick()
{
    NewIs.clear();
}

} // namespace tv
