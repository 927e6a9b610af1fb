// The main window's side of the alarm engine: its services given to the
// engine, the acknowledgement, the siren, the event beep and the alarm sound.
#include "app/alarms/AlarmEngine.h"
#include "app/alarms/AlarmForm.h"
#include "app/core/MainForm.h"
#include "app/logging/DataLogger.h"
#include "app/logging/SaveDataPC.h"
#include "common/Clock.h"
#include "common/ProgramDir.h"
#include "common/SoundHooks.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "expression/Formula.h"
#include "plc/PlcForm.h"
#include <QDir>
#include <QFileInfo>

namespace tv {

namespace {

// A sound file of the settings: relative names are in the program folder.
QString SoundFile(const QString &name)
{
    // A blank name and a missing file both give an empty string, which the sound hooks take as
    // nothing to play.
    if (name.trimmed().isEmpty())
        return {};
    const QFileInfo fi(name);
    // With the name "a.wav" the result is a.wav inside ProgramDir(); an absolute path is used
    // unchanged.
    const QString path = fi.isRelative() ? QDir(ProgramDir()).filePath(name) : name;
    return QFileInfo::exists(path) ? path : QString();
}

std::optional<int> LoggedInUserId()
{
    // The tests run in this order because each one makes the next safe to evaluate. No open user
    // table, no row, no ID field or a null ID all give an empty result, meaning nobody is logged
    // in.
    if (!Dm || !Dm->UserNowT || !Dm->UserNowT->Active() || Dm->UserNowT->IsEmpty())
        return std::nullopt;
    TField *id = Dm->UserNowT->FindField(QStringLiteral("ID"));
    if (!id || id->IsNull())
        return std::nullopt;
    return int(id->AsInteger());
}

} // namespace

void TMainForm::SetupAlarmsAndLogging()
{
    // The engine and the logger are created first because their Hooks are filled in below. The
    // timers have this window as parent, so Qt deletes them with it.
    Alarms = new TAlarmEngine;
    Logger = new TDataLogger;
    BeepTimer = new QTimer(this);
    BeepTimer->setInterval(800);
    connect(BeepTimer, &QTimer::timeout, this, &TMainForm::BeepTimerTimer);
    EventBeepTimer = new QTimer(this);
    EventBeepTimer->setInterval(200);
    connect(EventBeepTimer, &QTimer::timeout, this, &TMainForm::EventBeepTimerTimer);
    EventRefreshTimer = new QTimer(this);
    EventRefreshTimer->setInterval(200);
    EventRefreshTimer->setSingleShot(true);
    connect(EventRefreshTimer, &QTimer::timeout, this, &TMainForm::EventRefreshTimerTimer);

    TAlarmHooks &h = Alarms->Hooks;
    // The failed and compiled flags are written straight into the result by reference, next to the
    // value.
    h.Evaluate = [this](const QString &context, const QString &expression, TConditionCode &code) {
        TEvalResult r;
        // the engine reads the value only: the result is not formatted as text
        r.Value = AlarmEvaluate(context, expression, r.Failed, r.Compiled, &code);
        return r;
    };
    h.Expand = [this](const QString &t) { return AlarmExpand(t); };
    h.Closing = [this] { return FInFormClose; };
    h.PlcAlarms = [this] { return PlcCommAlarms(); };
    h.PopupMap = [this](int mapId) { PopupMap(false, mapId); };
    h.EventsWritten = [this] {
        // Restarting puts off the refresh, so a burst of writes causes one refresh 200 ms after
        // the last: writes at 0, 100 and 150 ms refresh at 350 ms.
        EventRefreshTimer->stop();
        EventRefreshTimer->start();
    };
    h.Acknowledge = [this](bool fromCondition) { Nyugtazas(fromCondition); };
    // The sound file and the beep are independent settings and may both start. The beep is ended
    // by EventBeepTimerTimer at its first tick, 200 ms later.
    h.EventSoundAndBeep = [this] {
        const QString file = SoundFile(Alarms->Settings.EventSound);
        if (!file.isEmpty()) {
            SoundPlayer().StopOnce();
            SoundPlayer().PlayOnce(file);
        }
        if (Alarms->Settings.EventBeep) {
            BeepOn(1000);
            EventBeepTimer->start();
        }
    };
    // Returns true when a sound file or the siren was started, which tells the engine that an
    // acknowledgement is needed. With neither set up the result is false.
    h.NewAlarmSounds = [this] {
        bool needAck = false;
        const QString file = SoundFile(Alarms->Settings.AlarmSound);
        if (!file.isEmpty()) {
            AlarmRepeat = Alarms->Settings.AlarmSoundRepeat;
            // Zeroed before playing starts, as the callback then overwrites it with the number of
            // completed plays.
            AlarmRepeatCount = 0;
            alarmPlayerEnabled_ = true;
            // Only the alarm player's own ends count.
            SoundPlayer().PlayRepeated(file, AlarmRepeat, [this](int completed) { AlarmRepeatCount = completed; });
            needAck = true;
        }
        if (Alarms->Settings.AlarmNino) {
            // The siren opens at 2000 with Beep1000 false, so the first tick after 800 ms flips it
            // to 1000 and the tones alternate from there.
            BeepOn(2000);
            Beep1000 = false;
            BeepTimer->start();
            needAck = true;
        }
        return needAck;
    };
    h.StopAlarmSound = [] {
        if (SoundPlayer().RepeatedPlaying())
            SoundPlayer().StopRepeated();
    };
    h.ShowAlarmLines = [this](const QList<TAlarmLine> &lines, bool, bool repaint) {
        if (AlarmForm)
            AlarmForm->SetLines(lines, repaint);
        // Emitted even without an alarm window, so other listeners still hear of the new lines.
        emit alarmLinesChanged(repaint);
    };
    h.ShowEventLines = [this](const QList<TAlarmLine> &) { emit eventLinesChanged(); };
    h.ShowAlarmWindow = [this] {
        if (AlarmForm)
            AlarmForm->ShowNoActivate(Alarms->Settings.AlarmWindowStayOnTop);
    };
    h.HideAlarmWindow = [] {
        if (AlarmForm)
            AlarmForm->Hide();
    };
    h.Telefonalhat = [this] { return Telefonalhat; };
    h.SMStKuldhet = [this] { return SMStKuldhet; };
    h.QueueCall = [](std::optional<int> id, std::optional<int> group, bool sms, bool clearIfDone, const QString &szam,
                     const QString &alarm, TDateTime at) { tv::QueueCall(id, group, sms, clearIfDone, szam, alarm, at); };
    h.ClearCallQueue = [] {
        if (Dm && Dm->HivasT && Dm->HivasT->Active())
            Dm->HivasT->EmptyTable();
    };
    h.MakeEmail = [this](const QString &msg) {
        MakeEmail(msg);
        // Counted only after MakeEmail has returned; if it throws, the count stays as it was.
        ++UnSentMails;
    };
    h.MailBlocked = [this] {
        if (Alarms->Settings.NoMailInAdmin && Admin100)
            return true;
        // The difference is in days, so 86400 turns it into seconds, and mail is held back for 15
        // minutes after TervezoModLastTime. A difference of 0.01 day is 864 s and blocks; 0.0125
        // day is 1080 s and does not. A clock set back gives a negative difference, which also
        // blocks.
        return (TClock::Now() - TervezoModLastTime) * 86400.0 < 900;
    };
    h.UserId = [] { return LoggedInUserId(); };
    h.Error = [this](const QString &t) { WErrorInfo(t); };

    TLoggerHooks &l = Logger->Hooks;
    l.AddGrafikonPoint = [this](TVar &v, bool periodic) { AddGrafikonPoint(v, periodic); };
    l.RefreshChartPage = [this] { RefreshChartPage(); };
    l.SlideTrendWindows = [this] { SlideTrendWindows(); };
    l.Closing = [this] { return FInFormClose; };
    l.Error = [this](const QString &t) { WErrorInfo(t); };
}

void TMainForm::TeardownAlarmsAndLogging()
{
    // HandleAlarms, Nyugtazas and GetEventText use Alarms without a null test, so none of them may
    // run after this.
    delete Alarms;
    Alarms = nullptr;
    delete Logger;
    Logger = nullptr;
}

double TMainForm::AlarmEvaluate(const QString &context, const QString &expression, bool &failed, bool &compiled,
                                TFormulaBinder::THandle *held)
{
    // The program's one evaluator: names bound as operands, compiled once.
    QString unknown;
    // Locals take the flags and are copied out after the evaluation, so an exception leaves the
    // caller's variables untouched. The text of unknown names is not passed on.
    bool f = false, c = true;
    const double v = CalcValueOf(context, QString(), unknown, expression, &f, &c, held);
    failed = f;
    compiled = c;
    return v;
}

QString TMainForm::AlarmExpand(const QString &text)
{
    return ExpandAlarmText(text);
}

QList<TPlcAlarmRef> TMainForm::PlcCommAlarms()
{
    QList<TPlcAlarmRef> l;
    // Each entry holds addresses of the PLC form's own fields, not copies, so the list is valid
    // only while those forms exist.
    for (TPlcForm *plc : PlcList)
        l << TPlcAlarmRef{plc->DmPlcTName(), plc->Settings.ALarmOut, plc->PlcError, &plc->UjRiasztas,
                          &plc->RiasztasTorles, &plc->AlarmTime};
    return l;
}

void TMainForm::HandleAlarms()
{
    if (!Dm)
        return;
    // Comparing pointers connects the signals once per dataset object. A replaced dataset is
    // connected anew and marked dirty, so its conditions load in this same pass.
    if (Dm->EventXT && eventXTWatched_ != Dm->EventXT) {
        eventXTWatched_ = Dm->EventXT;
        connect(Dm->EventXT, &TDataSet::layoutChanged, this, [this] { conditionsDirty_ = true; });
        connect(Dm->EventXT, &TDataSet::rowChanged, this, [this] { conditionsDirty_ = true; });
        conditionsDirty_ = true;
    }
    if (conditionsDirty_ && Dm->EventXT) {
        // Cleared before loading, so a change signalled during the load sets it again and the next
        // pass reloads.
        conditionsDirty_ = false;
        Alarms->LoadConditions(*Dm->EventXT);
    }
    // Settings, connections and tables are handed over anew on every pass, before the engine runs,
    // so a changed setting or reopened connection takes effect at the next pass.
    Alarms->Settings = TAlarmSettings::FromDataSet(Dm->SettingsT);
    Alarms->SavingPC = IsSavingPC(Dm->SetByPCT);
    Alarms->StoreConnection = Dm->ConnectData;
    Alarms->Design = Dm->Connection;
    Alarms->EmailTimeT = Dm->EmailTimeT;
    Alarms->JelzoW = &JelzoW;
    Alarms->Timer1Interval = Timer1->interval();
    // Read before the call: a call that arrives while a pass is already running must not report
    // that pass as finished.
    const bool wasBusy = Alarms->Busy();
    Alarms->HandleAlarms();
    if (!wasBusy)
        AlarmPassDone();
}

void TMainForm::Nyugtazas(bool FromCondition)
{
    // Clears only the acknowledgement bit; the other signal bits keep their state.
    JelzoW &= quint16(~jbNyugtazniKell);
    // The timer stops before the tone, since a later tick would switch the siren on again. All
    // sound is silenced before the database work, so a failed write cannot keep it going.
    BeepTimer->stop();
    BeepOff();
    // No further repetition starts: a late end of the file plays nothing.
    SoundPlayer().StopRepeated();
    alarmPlayerEnabled_ = false;
    const QString text =
        FromCondition ? QStringLiteral("Nyugtázás esemény feltétel.") : QStringLiteral("Nyugtázás térképen.");
    LogUserEvent(text);
    // On every PC, saving or not.
    Alarms->Store.AddAlarm(TClock::Now(), text, std::nullopt, true, LoggedInUserId());
    QString error;
    // Flush's error text is collected and thrown to the caller only when Flush reports failure and
    // gave a text.
    if (!Alarms->Store.Flush(Dm ? Dm->ConnectData : nullptr, [&error](const QString &t) { error = t; })
        && !error.isEmpty())
        throw EDatabaseError(error);
}

QStringList TMainForm::GetEventText(int EventGroupID) const { return Alarms->GetEventText(EventGroupID); }

void TMainForm::StopAlarmTimers()
{
    BeepTimer->stop();
    EventBeepTimer->stop();
    EventRefreshTimer->stop();
    // Last, once no timer is left that could start another tone.
    BeepOff();
}

void TMainForm::BeepOn(int Frequency)
{
    // Remembers the tone in use; BeepOff sets it to 0 for silence.
    BeepFrequency = Frequency;
    SoundPlayer().Beep(Frequency, 1000);
}

void TMainForm::BeepOff()
{
    BeepFrequency = 0;
    SoundPlayer().BeepOff();
}

void TMainForm::BeepTimerTimer()
{
    Beep1000 = !Beep1000;
    BeepOff();
    BeepOn(Beep1000 ? 1000 : 2000);
}

void TMainForm::EventBeepTimerTimer()
{
    // This timer repeats, so stopping it at the first tick makes the event beep a single one.
    EventBeepTimer->stop();
    // The siren keeps the speaker.
    if (!BeepTimer->isActive())
        BeepOff();
}

} // namespace tv

namespace tv {

// The end of an alarm pass: the watchdog sees a living cycle.
void TMainForm::AlarmPassDone()
{
    // Clearing the wait and arming the timer again keeps the next pass coming; HandleAlarms skips
    // this for a nested call.
    Cycle.RestartWaitMinutes = 0;
    ArmHandleEventTimer();
}

} // namespace tv
