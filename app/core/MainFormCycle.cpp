// The main window's evaluation and main cycle: CalcValueOf and its
// companions, the timer tick's timed jobs, the after-scan pass, the value
// update and the alarm-pass watchdog. The logic lives in app/cycle.
#include "app/core/MainForm.h"
#include "app/core/users/UserForm.h"
#include "app/cycle/Platform.h"
#include "common/Clock.h"
#include "common/Log.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"
#include "database/schema/Sync.h"
#include "database/vars/Var.h"
#include "expression/Formula.h"
#include "plc/PlcForm.h"
#include "plc/PortForm.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaObject>
#include <cmath>
#include <new>

namespace tv {

namespace {
// Does the program's periodic work, started by timer ticks and by after-scan messages. CycleCreate
// joins the formula evaluator, the variable list and the value update through callbacks that read
// the window's state, and CycleDestroy takes them apart; evaluation and the passes need
// CycleCreate to have run, because they use its objects without a null check. The minute jobs
// handle statistics, scheduled forms and mails, while the after-scan pass updates values, handles
// alarms, saves data and refreshes the map. A watchdog timer that runs out before it is stopped or
// armed again requests a program restart.
TDataSet *SettingsRow()
{
    if (!Dm || !Dm->SettingsT || !Dm->SettingsT->Active() || Dm->SettingsT->IsEmpty())
        return nullptr;
    return Dm->SettingsT;
}

// A closed or empty settings table, an unknown field and a null value all give def, so a caller
// cannot tell them apart from a stored value equal to def.
int SettingInt(const char *name, int def = 0)
{
    TDataSet *s = SettingsRow();
    const TField *f = s ? s->FindField(QLatin1String(name)) : nullptr;
    return f && !f->IsNull() ? int(f->AsInteger()) : def;
}

bool SettingBool(const char *name)
{
    TDataSet *s = SettingsRow();
    const TField *f = s ? s->FindField(QLatin1String(name)) : nullptr;
    return f && f->AsBoolean();
}

double SettingFloat(const char *name, double def = 0)
{
    TDataSet *s = SettingsRow();
    const TField *f = s ? s->FindField(QLatin1String(name)) : nullptr;
    return f && !f->IsNull() ? f->AsFloat() : def;
}

// The two exception types with their own message text are tried first; for the rest, what() is
// read as UTF-8.
QString ExceptionMessage(const std::exception &e)
{
    if (auto *d = dynamic_cast<const EDatabaseError *>(&e))
        return d->message();
    if (auto *f = dynamic_cast<const FormulaException *>(&e))
        return f->Message();
    return QString::fromUtf8(e.what());
}
} // namespace

// The order counts: Evaluator is built from *Calc and *Names, so Names has to exist first. The
// lambdas capture this and read the state when they are called, so they follow later changes of
// the PLC list, the shown page or design mode.
void TMainForm::CycleCreate()
{
    Names = new TProgramNames;
    Names->SetVars(Vars);
    Names->Source.JelzoW = [this] { return JelzoW; };
    Names->Source.UnSentMails = [this] { return UnSentMails; };
    Names->Source.PlcCount = [this] { return int(PlcList.size()); };
    Names->Source.PlcError = [this](int i) { return PlcErrorAt(i); };
    Evaluator = new TCalcEvaluator(*Calc, *Names);
    Evaluator->DesignerMode = [this] { return TervezoModStatus; };
    Evaluator->MapTabShown = [this] { return PageShown("TerkepTab"); };
    Evaluator->ShowError = [this](const QString &s) { WErrorInfo(s); };
    // Vars calls back through the window's own methods, which set Calc->ExternGetVar first. The
    // value update further down goes to Evaluator directly, because it wants the whole outcome
    // record.
    Vars->CalcValueOf = [this](const QString &o, const QString &v, QString &u, const QString &e) {
        return CalcValueOf(o, v, u, e);
    };
    Vars->GetVarListFromExp = [this](const QString &e, QStringList &a, QStringList &b, QStringList &c) {
        GetVarListFromExp(e, a, b, c);
    };

    // Created but not started here. ArmHandleEventTimer works out the interval again whenever it
    // starts the timer, so a changed ScanTime is followed.
    HandleEventTimer = new QTimer(this);
    HandleEventTimer->setSingleShot(false);
    HandleEventTimer->setInterval(WatchdogInterval(ScanTime));
    connect(HandleEventTimer, &QTimer::timeout, this, &TMainForm::HandleEventTimerTimer);

    valueUpdate_.Vars = Vars;
    // The address is passed, so the update works on the window's own JelzoW, the one that Names
    // reads as well.
    valueUpdate_.JelzoW = &JelzoW;
    valueUpdate_.GetPLCForm = [this](int plcId, TPlcImageRef &out) { return PlcImageOf(plcId, out); };
    valueUpdate_.CalcValueOf = [this](const QString &o, const QString &v, QString &u, const QString &e,
                                      TCalcOutcome *oc, TFormulaBinder::THandle *held) {
        return Evaluator->CalcValueOf(o, v, u, e, oc, held);
    };
    valueUpdate_.SavingPc = [] {
        // Without an open SetByPCT row this PC counts as not saving.
        if (!Dm || !Dm->SetByPCT || !Dm->SetByPCT->Active() || Dm->SetByPCT->IsEmpty())
            return false;
        const TField *f = Dm->SetByPCT->FindField(QStringLiteral("SaveData"));
        return f && f->AsBoolean();
    };
    valueUpdate_.Closing = [this] { return FInFormClose; };
    valueUpdate_.AktualTabActive = [this] { return PageShown("AktualTab"); };
    valueUpdate_.GrafikonTabActive = [this] { return PageShown("GrafikonTab"); };
    valueUpdate_.Report = [this](const QString &s) { WErrorInfo(s); };
}

// The callbacks in Vars go first, since they lead to the Evaluator that is about to be deleted.
// Evaluator is deleted before Names, which it was built on.
void TMainForm::CycleDestroy()
{
    Vars->CalcValueOf = nullptr;
    Vars->GetVarListFromExp = nullptr;
    delete Evaluator;
    Evaluator = nullptr;
    delete Names;
    Names = nullptr;
}

// --- evaluation ------------------------------------------------------------------------

double TMainForm::CalcValueOf(const QString &OName, const QString &VName, QString &Unknown, const QString &s,
                              bool *failed, bool *compiled, TFormulaBinder::THandle *held)
{
    // Calc is shared, so the flag is put into a known state before each evaluation made through
    // here.
    Calc->ExternGetVar = false;
    TCalcOutcome o;
    const double v = Evaluator->CalcValueOf(OName, VName, Unknown, s, &o, held);
    // Both result flags are optional; a null pointer means the caller does not want that one.
    if (failed)
        *failed = o.failed;
    if (compiled)
        *compiled = o.compiled;
    return v;
}

void TMainForm::GetVarListFromExp(const QString &VName, QStringList &ExistLst, QStringList &SystemLst,
                                  QStringList &UnknownLst)
{
    Calc->ExternGetVar = false;
    Evaluator->GetVarListFromExp(VName, ExistLst, SystemLst, UnknownLst);
}

QString TMainForm::ExpandAlarmText(const QString &text)
{
    return Evaluator->ExpandAlarmText(text);
}

// True means that the formula has a problem: an exception, a failed outcome or a reported error.
// The computed value itself is dropped.
bool TMainForm::CalcValueChange(const QString &text)
{
    QString unknown;
    TCalcOutcome o;
    try {
        Evaluator->CalcValueOf(QString(), QString(), unknown, text, &o);
    } catch (const std::exception &) {
        return true;
    }
    return o.failed || o.reported;
}

// The names go over in PlcList order, the same order by which PlcErrorAt is indexed.
void TMainForm::SetPlcErrors()
{
    Names->SetPlcErrors(PlcNames());
}

// --- the tick ------------------------------------------------------------------------------

void TMainForm::TimerSecondJobs()
{
    if (!Cycle.TakeSecond(TClock::NowQ()))
        return;
    ClockControls.RefresClocks();
    GsmWatchdog();
}

// LastMinuteTime is set before the forms and mails are handled, so SendScheduledEmails tests its
// rows against the time of this pass, not of the previous one.
void TMainForm::TimerMinuteJobs()
{
    const TDateTime now = TClock::Now();
    if (!Cycle.MinuteDue(now, SkipSave, TervezoModLastTime))
        return;
    const QDateTime nowQ = TClock::NowQ();
    const int minute = nowQ.time().minute();
    // Minute 13 moves the cursor by 1 and minute 14 by -1, so two consecutive minutes cancel out
    // and the cursor does not wander.
    if (MoveCursorBy)
        MoveCursorBy(minute % 2 ? 1 : -1);
    // The counter rises only while a requested restart has not yet ended the program. Counting
    // from 0, the sixth pass is the first to report, as 6 > 5, and later passes report again.
    if (Cycle.RestartRequested && ++Cycle.RestartWaitMinutes > 5)
        WErrorInfo(QStringLiteral("A program nem indult újra 5 perc várakozás után sem. "));
    Cycle.LastMinuteTime = now;

    MemLabel = QStringLiteral("memory used: ") + FormatFloat(QStringLiteral(",#0"), double(MemoryInUse()));
    double average = 0;
    // Passing true resets the PLC counters after they are read, so the next average starts afresh.
    const bool haveStats = StatisticsAverage(PlcStatPercents(true), average);
    if (haveStats)
        Stat_All_Label = FormatFloat(QStringLiteral("#0.0"), average);
    const int restartHours = SettingInt("RestartHours");
    PcRebootHourLabel = QString::number(HoursFromPlannedRestart(StartUpTime, restartHours, now));
    emit cycleLabelsChanged();

    // The hourly jobs depend on a pass falling in minute 0; if none does, they wait for the next
    // hour.
    if (minute == 0) {
        // Empties the copy and refills it row by row. The schedulers below walk these copies, so
        // their loops do not move the cursor of EmailT or UrLapT; the rebuild itself leaves the
        // source at its end.
        auto rebuild = [](TDataSet *copy, TDataSet *source) {
            if (!copy || !source)
                return;
            copy->Close();
            copy->Open();
            copy->EmptyTable();
            for (source->First(); !source->Eof(); source->Next()) {
                copy->Append();
                CopyRecordFields(*copy, *source);
                copy->Post();
            }
        };
        if (Dm) {
            rebuild(Dm->EmailTimeT, Dm->EmailT);
            rebuild(Dm->UrlapTimeT, Dm->UrLapT);
        }
        // no update server here: the answer stays "0" and nothing is asked
        if (nowQ.time().hour() == 1 && !NewIs.isEmpty())
            NewIs = QStringLiteral("0");
        if (Dm)
            Dm->DailyCompactCheck();   // the work runs on a worker thread
        // haveStats has to be tested first: without statistics average may still be 0, which would
        // fall below a positive limit and open the window for no reason.
        if (haveStats && average < SettingFloat("PlcStatError") && ShowRebootWindow) {
            ++RebootWindowsOpened;
            ShowRebootWindow();
        }
        if (RestartCheckDue(StartUpTime, restartHours, now) && ShowRebootWindow) {
            ++RebootWindowsOpened;
            ShowRebootWindow();
        }
    }
    WriteScheduledForms();
    // The setting holds mail back while Admin100 is set. The same test guards the sending below,
    // so preparing and sending stop together.
    if (!(SettingBool("NoMailInAdmin") && Admin100))
        SendScheduledEmails();
    if (NewEmail && InternetConnected() && !(SettingBool("NoMailInAdmin") && Admin100))
        SendEmail();
}

// Writes a form record for each due row of UrlapTimeT. With nobody logged in, user stays an empty
// Variant. A row that fails is reported and the loop goes on with the next.
void TMainForm::WriteScheduledForms()
{
    if (!Dm || !Dm->UrlapTimeT || !Dm->UrlapTimeT->Active())
        return;
    TDataSet &t = *Dm->UrlapTimeT;
    const QDateTime now = TClock::NowQ();
    Variant user;
    if (Dm->UserNowT && Dm->UserNowT->Active() && !Dm->UserNowT->IsEmpty())
        user = Dm->UserNowT->FieldByName(QStringLiteral("ID"))->Value();
    for (t.First(); !t.Eof(); t.Next()) {
        if (!UrlapDue(t, now))
            continue;
        // Declared outside the try so that the catch can still show the query text left in it by
        // WriteFormRecord.
        QString sql;
        try {
            if (!Dm->Connection || !Dm->ConnectData)
                continue;
            WriteFormRecord(*Dm->Connection, *Dm->ConnectData, int(t.FieldByName(QStringLiteral("ID"))->AsInteger()),
                            user, *Vars, TClock::Now(), sql);
        } catch (const std::exception &e) {
            WErrorInfo(QStringLiteral("Az űrlap adatmentés nem sikerült.\r\r") + ExceptionMessage(e) +
                       QStringLiteral("\r\rLekérdezés: ") + sql);
        }
    }
}

// Prepares a mail for each due row and then queries the unsent ones, even when EmailTimeT is not
// open. The inner catch keeps one bad row from stopping the others; the outer one covers the walk
// through the table and the query.
void TMainForm::SendScheduledEmails()
{
    // Remembered because the active page may change while mails are made; the end of the method
    // asks for it back only if it did.
    const QString keepPage = ActivePageName;
    try {
        if (Dm && Dm->EmailTimeT && Dm->EmailTimeT->Active()) {
            TDataSet &t = *Dm->EmailTimeT;
            const QDateTime last = DateTimeToQ(Cycle.LastMinuteTime);
            for (t.First(); !t.Eof(); t.Next()) {
                if (!EmailDue(t, last))
                    continue;
                try {
                    MakeEmail(QString());
                } catch (const std::exception &e) {
                    WErrorInfo(QStringLiteral("Hiba email előkészítésekor. Id: ") +
                               t.FieldByName(QStringLiteral("ID"))->AsString() + QStringLiteral("  Msg: ") +
                               ExceptionMessage(e));
                }
            }
        }
        QueryUnsentMails();
    } catch (const std::exception &e) {
        WErrorInfo(QStringLiteral("Hiba emailek előkészítésekor. ") + ExceptionMessage(e));
    }
    if (ActivePageName != keepPage)
        emit activePageRequested(keepPage);
}

// A null ExpiredTime means no expiry, and a time equal to now has not expired yet. While the user
// form is showing, the logout is put off. The event is logged before ClearUserNow, while the
// leaving user is still the current one.
void TMainForm::AutoLogout()
{
    if (!Dm || !Dm->UserNowT || !Dm->UserNowT->Active() || Dm->UserNowT->IsEmpty())
        return;
    TDataSet &u = *Dm->UserNowT;
    const TField *exp = u.FindField(QStringLiteral("ExpiredTime"));
    if (!exp || exp->IsNull() || exp->AsDateTime() >= TClock::Now() || UserFormShowing)
        return;
    LogUserEvent(QStringLiteral("Kiléptetés"));
    ClearUserNow();
    BeallitasokEngedelyezese();
}

// --- the after-scan pass ------------------------------------------------------------------

void TMainForm::WMAfterScan(int WParam)
{
    // The destructor clears AfterScanForced on each way out, early returns and exceptions
    // included.
    struct ClearForced {
        bool &f;
        ~ClearForced() { f = false; }
    } clear{AfterScanForced};
    // after the PLC windows are gone every PLC reads as failing: no late pass
    if (FInFormClose)
        return;
    // A WParam of 1 runs the pass without asking the ports. With other values a single port not
    // yet in plc_Done is enough to skip it.
    if (WParam != 1 && !AllPortsDone())
        return;
    // what escapes the pass goes to the unhandled-exception report here as
    // well, so a run without the window layer behaves alike
    try {
        AfterScanPass();
    } catch (const std::bad_alloc &e) {
        // bad_alloc derives from std::exception, so it has to be caught first; otherwise the
        // report would not get the out-of-memory flag.
        ApplicationEvents1Exception(QString::fromUtf8(e.what()), true);
    } catch (const std::exception &e) {
        ApplicationEvents1Exception(ExceptionMessage(e));
    }
}

// The values are updated first, so that the alarms, the saving and the map refresh work from the
// scan that has just ended.
void TMainForm::AfterScanPass()
{
    SetValuesNowT();
    if (Cycle.AlarmPassDue())
        HandleAlarms();
    // SkipSave counts the passes that must not save: at 2, this pass lowers it to 1 and the next
    // to 0, and the third saves again.
    if (SkipSave == 0) {
        AdatMentes();
        SaveStack();
    } else {
        --SkipSave;
    }
    QElapsedTimer t;
    t.start();
    TerkepFrissites();
    const qint64 ms = t.elapsed();
    // elapsed gives whole milliseconds, so the text changes from 2 ms upwards; a faster refresh
    // leaves the previous text standing.
    if (ms > 1) {
        StatusInfoText = QStringLiteral("Térkép  ") + QString::number(ms) + QStringLiteral(" ms");
        emit cycleLabelsChanged();
    }
    HandlePhone();
}

void TMainForm::SetValuesNowT()
{
    // The pointers are renewed before each run, so the update does not hold on to datasets of a
    // data module that is gone; it gets null instead.
    valueUpdate_.ValuesNowT = Dm ? Dm->ValuesNowT : nullptr;
    valueUpdate_.GMinMaxT = Dm ? Dm->GMinMaxT : nullptr;
    valueUpdate_.Run();
    if (PageShown("AktualTab"))
        emit valuesNowUpdated();
}

// --- what the cycle reads of the PLC windows ------------------------------------------------

bool TMainForm::PlcImageOf(int plcId, TPlcImageRef &out)
{
    // An unknown id returns false and leaves out untouched.
    TPlcForm *p = GetPLCForm(plcId);
    if (!p)
        return false;
    // The spans are views of the PLC form's own arrays, not copies, so the image must not be used
    // after the form is deleted.
    out.Image.Registers = std::span<const quint16>(p->PlcRegisters);
    out.Image.InputRegisters = std::span<const quint16>(p->PlcInputRegisters);
    out.Image.Bits = std::span<const quint8>(p->PlcBits);
    out.Image.Inputs = std::span<const quint8>(p->PlcInputs);
    out.Order.DWordOrderLH = p->DmPlcTDWordOrderLH();
    out.Order.SingleOrderLH = p->DmPlcTSingleOrderLH();
    out.PlcError = p->PlcError;
    return true;
}

// Gives one entry for each PLC in list order. With reset the value is taken first and then set to
// 100, so a PLC whose figure is not worked out again before the next reading counts as 100
// percent.
QList<double> TMainForm::PlcStatPercents(bool reset)
{
    QList<double> out;
    for (TPlcForm *p : PlcList) {
        out << p->Stat_Percent;
        if (reset) {
            p->Stat_Lekeres = 0;
            p->Stat_Ok = 0;
            p->Stat_Percent = 100.0;
        }
    }
    return out;
}

QStringList TMainForm::PlcNames() const
{
    QStringList out;
    for (TPlcForm *p : PlcList)
        out << p->DmPlcTName();
    return out;
}

// An index outside the list answers false instead of reading past its end.
bool TMainForm::PlcErrorAt(int index) const
{
    return index >= 0 && index < PlcList.size() && PlcList[index]->PlcError;
}

// With no ports the loop finds nothing to object to and the answer is true, so the after-scan pass
// still runs.
bool TMainForm::AllPortsDone() const
{
    for (TPortForm *port : PortList)
        if (port->State != plc_Done)
            return false;
    return true;
}

// --- the alarm-pass watchdog ---------------------------------------------------------------

void TMainForm::ArmHandleEventTimer()
{
    // Stopping first throws away the countdown in progress. Times are counted in days, so the
    // factor 86400 gives seconds: 0.001 day is 86.4 s and starts the watchdog, 0.0005 day is 43.2
    // s and does not. In design mode and in the first minute after start-up it stays off.
    HandleEventTimer->stop();
    if (!TervezoModStatus && (TClock::Now() - StartUpTime) * 86400.0 > 60.0) {
        HandleEventTimer->setInterval(WatchdogInterval(ScanTime));
        HandleEventTimer->start();
    }
}

void TMainForm::HandleEventTimerTimer()
{
    // The timer repeats, so it is stopped before anything else; otherwise the overrun could be
    // reported again while the restart is under way.
    HandleEventTimer->stop();
    if (TervezoModStatus)
        return;
    WErrorInfo(QStringLiteral("HandleEventTimer overrun. Reboot program. "));
    RestartProgram();
}

} // namespace tv
