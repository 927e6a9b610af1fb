/*
 * Runs one alarm pass over PLC flags and event conditions and turns the results into log rows,
 * screen lines, sounds, phone jobs and mails. HandleAlarms gathers everything in one PassState:
 * the PLC step and the condition steps fill its flags, texts and lines, and AfterRows then acts on
 * them once. Each condition keeps its counters, open row and times in conds_ between passes, and
 * LoadConditions carries them over by ID. Hooks are tested before use, so one left unset just
 * drops its service. Rows handed to Store are flushed at the end of the pass.
 */
#include "app/alarms/AlarmEngine.h"

#include "common/Clock.h"
#include "common/Log.h"
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "expression/Formula.h"
#include <QSqlQuery>
#include <cmath>

namespace tv {

namespace {

constexpr double SecondsPerDay = 86400.0;

QString Str(const TDataSet &ds, int row, const TField *f)
{
    return f ? ds.FieldValue(row, f->Index()).toString() : QString();
}
bool Bool(const TDataSet &ds, int row, const TField *f) { return f && ds.FieldValue(row, f->Index()).toBool(); }
int Int(const TDataSet &ds, int row, const TField *f)
{
    return f ? int(ds.FieldValue(row, f->Index()).toInt()) : 0;
}
// Keeps null apart from 0, unlike Int. The difference matters to SwitchOn: a null ReCanAlarmMin
// means 60 minutes while 0 means no waiting time, and a null MapID means no map.
std::optional<int> OptInt(const TDataSet &ds, int row, const TField *f)
{
    if (!f)
        return std::nullopt;
    const Variant v = ds.FieldValue(row, f->Index());
    if (v.isNull())
        return std::nullopt;
    return int(v.toInt());
}

// Packs both IDs into one hash key, the event group in the high half: groups 3 and 7 give
// 0x0000000300000007. The quint32 casts stop a negative telephone group from sign-extending over
// the event group's bits.
quint64 LinkKey(int eventGroup, int telefonGroup) { return (quint64(quint32(eventGroup)) << 32) | quint32(telefonGroup); }

} // namespace

// --- settings -------------------------------------------------------------------

TAlarmSettings TAlarmSettings::FromDataSet(const TDataSet *settings)
{
    TAlarmSettings s;
    // Without an active, non-empty dataset the struct's defaults are returned, so callers need no
    // check of their own.
    if (!settings || !settings->Active() || settings->IsEmpty())
        return s;
    auto str = [&](const char *n) {
        TField *f = settings->FindField(QLatin1String(n));
        return f ? f->AsString() : QString();
    };
    auto flag = [&](const char *n) {
        TField *f = settings->FindField(QLatin1String(n));
        return f && f->AsBoolean();
    };
    s.AcknoledgeEvent = str("AcknoledgeEvent");
    s.EventSound = str("EventSound");
    s.AlarmSound = str("AlarmSound");
    s.EventBeep = flag("EventBeep");
    s.AlarmNino = flag("AlarmNino");
    s.NotAlarmWindow = flag("NotAlarmWindow");
    s.AlarmWindowStayOnTop = flag("AlarmWindowStayOnTop");
    s.NoMailInAdmin = flag("NoMailInAdmin");
    // A null field keeps the default of 1; reading it unconditionally could replace that default.
    if (TField *f = settings->FindField(QStringLiteral("AlarmSoundRepeat")); f && !f->IsNull())
        s.AlarmSoundRepeat = int(f->AsInteger());
    return s;
}

// --- helpers ----------------------------------------------------------------------

QString MinusWords(const QString &text)
{
    QString t = text;
    return t.replace(QLatin1Char('-'), QStringLiteral("minusz "));
}

// Tests the expression before computing it, so that a text that does not compile (Compiled false)
// can be told from one that fails while running (only Failed set). EvalCondition depends on this:
// it stops evaluating the first kind until the text changes, but tries the second kind again in
// each pass.
TEvalResult EvaluateWithFormula(TArtFormula &calc, const QString &expression)
{
    TEvalResult r;
    if (!calc.Test(expression)) {
        r.Compiled = false;
        r.Failed = true;
        r.Error = calc.ErrorMessage();
        return r;
    }
    try {
        r.Text = calc.ComputeStr(expression);
        bool ok = false;
        r.Value = r.Text.toDouble(&ok);
        if (!ok) {
            // A text result: a number when it reads as one, else 0.
            double v = 0;
            r.Value = TryStrToFloat(r.Text, v) ? v : 0;
        }
    } catch (const std::exception &e) {
        r.Failed = true;
        r.Error = ExceptionText(e);
        r.Value = 0;
    }
    return r;
}

// --- the engine ---------------------------------------------------------------------

struct TAlarmEngine::PassState {
    bool newAlarm = false, alarmCleared = false, eventStarted = false, eventEnded = false;
    QString alarmText, eventText;
    QList<TAlarmLine> alarmLines, eventLines;
    TDateTime now = 0;
};

TAlarmEngine::TAlarmEngine() = default;
TAlarmEngine::~TAlarmEngine() = default;

void TAlarmEngine::Report(const QString &text)
{
    if (Hooks.Error)
        Hooks.Error(text);
    else
        WriteLog(text);
}

QString TAlarmEngine::Expand(const QString &text)
{
    return Hooks.Expand ? Hooks.Expand(text) : text;
}

void TAlarmEngine::LoadConditions(TDataSet &eventXT)
{
    // The old conditions are moved into a hash by ID so that rows that come back find their
    // counters, open Events row and alarm times. Without this, a reload during an alarm would
    // forget that it is open. Conditions whose ID is gone are dropped with the hash.
    QHash<int, TEventCond> old;
    for (TEventCond &c : conds_)
        old.insert(c.ID, std::move(c));
    conds_.clear();
    if (!eventXT.Active())
        return;
    auto f = [&](const char *n) { return eventXT.FindField(QLatin1String(n)); };
    const TField *id = f("ID"), *grp = f("EventGroupID"), *expOn = f("ExpOn"), *strOn = f("StrOn"),
                 *expOff = f("ExpOff"), *strOff = f("StrOff"), *alarmOn = f("AlarmOn"), *alarmOff = f("AlarmOff"),
                 *onPhone = f("AlarmOnPhone"), *offPhone = f("AlarmOffPhone"), *eventOff = f("EventOff"),
                 *onScan = f("AlarmOnScan"), *offScan = f("AlarmOffScan"), *reCan = f("ReCanAlarmMin"),
                 *mapId = f("MapID"), *inactive = f("Inactive");
    conds_.reserve(size_t(eventXT.RecordCount()));
    for (int r = 0; r < eventXT.RecordCount(); ++r) {
        TEventCond c;
        c.ID = Int(eventXT, r, id);
        if (auto it = old.find(c.ID); it != old.end())
            c = std::move(*it);
        c.EventGroupID = Int(eventXT, r, grp);
        const QString on = Str(eventXT, r, expOn), off = Str(eventXT, r, expOff);
        // The "did not compile" mark is lifted only when the expression text really changed, so a
        // reload with the same bad text does not report it again. The comparison must come before
        // ExpOn and ExpOff are overwritten below.
        if (on != c.ExpOn)
            c.BadOn.clear();
        if (off != c.ExpOff)
            c.BadOff.clear();
        c.ExpOn = on;
        c.ExpOff = off;
        c.StrOn = Str(eventXT, r, strOn);
        c.StrOff = Str(eventXT, r, strOff);
        c.AlarmOn = Bool(eventXT, r, alarmOn);
        c.AlarmOff = Bool(eventXT, r, alarmOff);
        c.AlarmOnPhone = Bool(eventXT, r, onPhone);
        c.AlarmOffPhone = Bool(eventXT, r, offPhone);
        c.EventOff = Bool(eventXT, r, eventOff);
        c.AlarmOnScan = Int(eventXT, r, onScan);
        c.AlarmOffScan = Int(eventXT, r, offScan);
        c.ReCanAlarmMin = OptInt(eventXT, r, reCan);
        c.MapID = OptInt(eventXT, r, mapId);
        c.Inactive = Bool(eventXT, r, inactive);
        c.ContextOn = QStringLiteral("EseményID:") + QString::number(c.ID) + QStringLiteral(" On:") + c.ExpOn;
        c.ContextOff = QStringLiteral("EseményID:") + QString::number(c.ID) + QStringLiteral(" Off:") + c.ExpOff;
        conds_.push_back(std::move(c));
    }
}

TEvalResult TAlarmEngine::Evaluate(const QString &context, const QString &expression, TConditionCode &code)
{
    // With no evaluator set, the default result counts as compiled with value 0, so conditions
    // read as false and nothing is reported.
    return Hooks.Evaluate ? Hooks.Evaluate(context, expression, code) : TEvalResult{};
}

// Evaluates the on or off expression into value and returns whether it could be compiled. On
// false, value is left untouched, so callers must initialise it. A runtime failure still returns
// true, with value false.
bool TAlarmEngine::EvalCondition(TEventCond &c, bool off, bool &value)
{
    const QString &exp = off ? c.ExpOff : c.ExpOn;
    QString &bad = off ? c.BadOff : c.BadOn;
    // The isNull test is needed because Qt treats a null string as equal to an empty one: without
    // it, an empty expression would look already reported when nothing has been marked.
    if (!bad.isNull() && bad == exp)
        return false;   // reported once; skipped until the text changes
    const TEvalResult r = Evaluate(off ? c.ContextOff : c.ContextOn, exp, off ? c.CodeOff : c.CodeOn);
    if (!r.Compiled) {
        bad = exp;
        Report(QStringLiteral("Hiba esemény feltétel kezelésekor. ID: ") + QString::number(c.ID)
               + QStringLiteral(" Felt:") + c.ExpOn + QLatin1Char(' ') + r.Error);
        return false;
    }
    // Errors count as 0; an undefined (NaN) result counts as not 0.
    value = !r.Failed && r.Value != 0;
    return true;
}

// The entry point of a pass; a nested call is reported and ignored. The loop holds references into
// conds_, so LoadConditions must not be called from a hook while a pass is running.
void TAlarmEngine::HandleAlarms()
{
    if (busy_) {
        Report(QStringLiteral("HandleAlarms overrun!"));
        return;
    }
    busy_ = true;
    // Resets busy_ on every way out, including an exception; otherwise all later passes would be
    // refused as overruns.
    struct Clear {
        bool &b;
        ~Clear() { b = false; }
    } clear{busy_};

    PassState p;
    // One time stamp serves the whole pass, so rows, lines and phone jobs made in it agree with
    // each other.
    p.now = TClock::Now();
    PlcAlarmsStep(p);
    // The codes and the operands of the conditions lie all over the memory:
    // each is asked for a few conditions ahead in stages (the code, then its
    // operands, then their values), so that no evaluation waits for them.
    constexpr size_t ahead = 6;
    const size_t count = conds_.size();
    for (size_t i = 0; i < count; ++i) {
        TFormulaBinder::PrefetchAhead(i, count, ahead, [this](size_t k) -> const TConditionCode & {
            return conds_[k].CodeOn;
        });
        TEventCond &c = conds_[i];
        // Closing ends only the evaluation of conditions; AfterRows and the flush below still run
        // for what was collected so far.
        if (Hooks.Closing && Hooks.Closing())
            break;
        // The try block lies inside the loop, so one throwing condition is reported and the next
        // ones are still evaluated.
        try {
            ConditionStep(c, p);
        } catch (const std::exception &e) {
            Report(QStringLiteral("Hiba esemény feltétel kezelésekor. ID: ") + QString::number(c.ID)
                   + QStringLiteral(" Felt:") + c.ExpOn + QLatin1Char(' ') + ExceptionText(e));
        }
    }
    try {
        AfterRows(p);
    } catch (const std::exception &e) {
        Report(QStringLiteral("Hiba új riasztás felvételekor!\r") + ExceptionText(e));
    }
    // Placed after the AfterRows try block, so event rows queued by the conditions are flushed
    // even when a later step threw.
    Store.Flush(StoreConnection, [this](const QString &t) { Report(t); });
}

void TAlarmEngine::PlcAlarmsStep(PassState &p)
{
    if (!Hooks.PlcAlarms)
        return;
    for (const TPlcAlarmRef &plc : Hooks.PlcAlarms()) {
        // The flags are one-shot requests reached through pointers and are reset when taken. A new
        // alarm wins over a clear: if both are set, the clear flag stays set for the next pass.
        // Flags are handled before the ALarmOut test, so a PLC without an alarm output still
        // consumes them.
        if (plc.UjRiasztas && *plc.UjRiasztas) {
            *plc.UjRiasztas = false;
            if (plc.AlarmTime)
                *plc.AlarmTime = p.now;
            p.newAlarm = true;
        } else if (plc.RiasztasTorles && *plc.RiasztasTorles) {
            *plc.RiasztasTorles = false;
            if (plc.AlarmTime)
                *plc.AlarmTime = p.now;
            p.alarmCleared = true;
        }
        if (plc.ALarmOut <= 0)
            continue;
        // Without a time pointer the time is 0, which lies far more than 60 seconds back, so the
        // "rendben" line below is not shown for such a PLC.
        const TDateTime at = plc.AlarmTime ? *plc.AlarmTime : 0;
        if (plc.PlcError) {
            AddLine(p.alarmLines, p.alarmText, plc.Name + QStringLiteral(" plc hiba!"), false, at, p);
            if (JelzoW)
                *JelzoW |= jbAlarmed;
        } else if ((p.now - at) * SecondsPerDay <= 60) {
            AddLine(p.alarmLines, p.alarmText, plc.Name + QStringLiteral(" plc rendben!"), true, at, p);
        }
    }
}

// Debounces one condition by counting passes. With AlarmOnScan 3, three true passes raise EventXOn
// to 1, 2 and 3, and SwitchOn runs on the third; afterwards 3 < 3 fails, so it does not run again
// while the condition stays on. When neither on nor off holds, both counters keep their values.
void TAlarmEngine::ConditionStep(TEventCond &c, PassState &p)
{
    bool on = false;
    if (EvalCondition(c, false, on)) {
        bool off = false;
        // Without an off expression, off is simply the opposite of on. With one, it is evaluated
        // only while on is false, so on wins, and a state that is neither on nor off leaves the
        // event as it is.
        if (c.ExpOff.isEmpty())
            off = !on;
        else if (!on)
            EvalCondition(c, true, off);
        if (on) {
            if (c.EventXOff != 0)
                c.EventXOff = 0;
            // The second half serves AlarmOnScan 0, where 0 < 0 would never let the counter start:
            // the first true pass raises it to 1 and switches on at once, and the 1 then blocks a
            // repeat.
            if (c.EventXOn < c.AlarmOnScan || (c.EventXOn == 0 && c.AlarmOnScan == 0)) {
                ++c.EventXOn;
                if (c.EventXOn >= c.AlarmOnScan)
                    SwitchOn(c, p);
            }
        } else if (off) {
            if (c.EventXOn != 0)
                c.EventXOn = 0;
            // EventOpen keeps a condition that never switched on from switching off. It also stops
            // repeats when AlarmOffScan is 0, because SwitchOff clears it.
            if (c.EventOpen && (c.EventXOff < c.AlarmOffScan || c.AlarmOffScan == 0)) {
                ++c.EventXOff;
                if (c.EventXOff >= c.AlarmOffScan)
                    SwitchOff(c, p);
            }
        }
    }
    // Inactive suppresses just the screen lines; the condition is still evaluated and switched
    // above.
    if (!c.Inactive)
        Lines(c, p);
}

// Opens the event, writes its row on a saving PC, and decides whether it counts as an alarm or as
// a plain event. It can run again while the event is open: if off lasted fewer passes than
// AlarmOffScan, EventXOn was reset but SwitchOff did not run.
void TAlarmEngine::SwitchOn(TEventCond &c, PassState &p)
{
    const QString text = Expand(c.StrOn);
    std::shared_ptr<TEventRowId> row;
    if (SavingPC) {
        row = Store.AddEventOn(p.now, text, c.EventGroupID, c.ID, c.AlarmOn);
        if (Hooks.EventsWritten)
            Hooks.EventsWritten();
    }
    // A second switch-on while the first is open keeps the first row.
    if (!c.EventOpen) {
        c.EventOpen = true;
        c.EventRow = row;
    }
    c.LastMsg = text;
    const double reCan = c.ReCanAlarmMin.value_or(60);
    const TDateTime current = TClock::Now();
    // Minutes become days by dividing by 1440. With ReCanAlarmMin 30 and the last alarm at 10:00,
    // a switch-on at 10:20 is handled as a plain event and one at 10:31 as an alarm. LastAlarm
    // starts at 0, so the first one is not held back.
    const bool mayAlarm = current > c.LastAlarm + reCan / 1440.0;
    if (c.AlarmOn && mayAlarm) {
        p.newAlarm = true;
        c.LastAlarm = current;
        c.AlarmStarted = true;
        c.AlarmTime = p.now;
        if (JelzoW)
            *JelzoW |= jbAlarmed;
    } else {
        p.eventStarted = true;
        if (Hooks.AlarmNotify)
            Hooks.AlarmNotify(c.ID);
        c.EventStarted = true;
        c.EventTime = p.now;
    }
    if (c.MapID && Hooks.PopupMap)
        Hooks.PopupMap(*c.MapID);
}

void TAlarmEngine::SwitchOff(TEventCond &c, PassState &p)
{
    if (c.AlarmOff)
        p.alarmCleared = true;
    p.eventEnded = true;
    const QString text =
        c.StrOff.isEmpty() ? Expand(c.StrOn) + QStringLiteral(" hiba rendben!") : Expand(c.StrOff);
    if (c.EventOff && SavingPC) {
        // Passes the row written at switch-on, so this must come before EventRow is reset below.
        Store.AddEventOff(p.now, text, c.EventGroupID, c.ID, c.EventRow);
        if (Hooks.EventsWritten)
            Hooks.EventsWritten();
    }
    c.EventOpen = false;
    c.EventRow.reset();
    c.LastMsg = text;
    // From here on AlarmTime or EventTime holds the end of the alarm or event, no longer its
    // start. Lines and PhoneJobs measure from it how long the settled text is still used.
    if (c.AlarmStarted) {
        c.AlarmStarted = false;
        c.AlarmTime = p.now;
    } else if (c.EventStarted) {
        c.EventStarted = false;
        c.EventTime = p.now;
    }
}

// Adds the condition's alarm and event lines: the active text while started, then the settled text
// for 600 seconds after the end. A condition that has not started yet has time 0, far outside that
// window, so it gives no line.
void TAlarmEngine::Lines(const TEventCond &c, PassState &p)
{
    auto settledText = [&] {
        if (!c.StrOff.isEmpty())
            return c.StrOff;
        if (!c.ExpOff.isEmpty())
            return c.ExpOff;
        return (c.StrOn.isEmpty() ? c.ExpOn : c.StrOn) + QStringLiteral(" hiba rendben!");
    };
    // made only for a line: most conditions have none in a pass
    auto active = [&] { return c.StrOn.isEmpty() ? c.ExpOn + QStringLiteral(" hiba.") : c.StrOn; };
    if (c.AlarmStarted)
        AddLine(p.alarmLines, p.alarmText, active(), false, c.AlarmTime, p);
    else if ((p.now - c.AlarmTime) * SecondsPerDay <= 600)
        AddLine(p.alarmLines, p.alarmText, settledText(), true, c.AlarmTime, p);
    if (c.EventStarted)
        AddLine(p.eventLines, p.eventText, active(), false, c.EventTime, p);
    else if ((p.now - c.EventTime) * SecondsPerDay <= 600)
        AddLine(p.eventLines, p.eventText, settledText(), true, c.EventTime, p);
}

void TAlarmEngine::AddLine(QList<TAlarmLine> &lines, QString &text, const QString &raw, bool settled, TDateTime time,
                           const PassState &p)
{
    const QString t = Expand(raw);
    lines << MakeAlarmLine(t, settled, time, p.now);
    if (!text.isEmpty())
        text += QStringLiteral("\r\n");
    text += t;
}

// Acts once on the collected pass. The order matters: lines are composed already, MinusWords
// changes the joined text before it is stored and mailed, and the Last texts are saved at the end
// for the next pass to compare with.
void TAlarmEngine::AfterRows(PassState &p)
{
    // Acknowledgement condition.
    if (JelzoW && (*JelzoW & jbNyugtazniKell) && !Settings.AcknoledgeEvent.isEmpty()
        && !(badAck_ == Settings.AcknoledgeEvent && !badAck_.isNull())) {
        // Reached only while acknowledgement is pending. NewAlarmSounds sets that bit further
        // down, so a new alarm's own pass does not acknowledge it through this condition unless
        // the bit was set before.
        const TEvalResult r =
            Evaluate(QStringLiteral("Nyugtázás feltétel:") + Settings.AcknoledgeEvent, Settings.AcknoledgeEvent, ackCode_);
        if (!r.Compiled) {
            badAck_ = Settings.AcknoledgeEvent;
            Report(QStringLiteral("Hiba nyugtázás feltétel kezelésekor. Felt:") + Settings.AcknoledgeEvent
                   + QLatin1Char(' ') + r.Error);
        } else if (!r.Failed && r.Value != 0 && Hooks.Acknowledge) {
            Hooks.Acknowledge(true);
        }
    }

    if (p.eventStarted && Hooks.EventSoundAndBeep)
        Hooks.EventSoundAndBeep();

    if (p.newAlarm || p.alarmCleared) {
        if (p.newAlarm && JelzoW) {
            *JelzoW |= jbRing;
            // The extra Timer1Interval offsets the subtraction at the end of this same pass. With
            // an interval of 20, 20020 drops to 20000 now, and the ring bits go out 1000 passes
            // later unless another new alarm restarts the count.
            ClearRing = Timer1Interval + 20000;
            if (Hooks.NewAlarmSounds && Hooks.NewAlarmSounds())
                *JelzoW |= jbNyugtazniKell;
        }
        if (p.alarmText.isEmpty() && Hooks.StopAlarmSound)
            Hooks.StopAlarmSound();
        // The lines were expanded once when they were composed.
        p.alarmText = MinusWords(p.alarmText);
        if (SavingPC)
            Store.AddAlarm(p.now, p.alarmText, p.newAlarm, false, Hooks.UserId ? Hooks.UserId() : std::nullopt);
        AlarmLines = p.alarmLines;
        if (Hooks.ShowAlarmLines)
            Hooks.ShowAlarmLines(p.alarmLines, p.newAlarm, true);
        // A mere clear refreshes the lines and the phone jobs but does not bring up the window.
        if (p.newAlarm) {
            if (Settings.NotAlarmWindow) {
                if (Hooks.HideAlarmWindow)
                    Hooks.HideAlarmWindow();
            } else if (Hooks.ShowAlarmWindow) {
                Hooks.ShowAlarmWindow();
            }
        }
        PhoneJobs(p);
    } else if (p.alarmText != LastAlarmText) {
        AlarmLines = p.alarmLines;
        if (Hooks.ShowAlarmLines)
            Hooks.ShowAlarmLines(p.alarmLines, false, false);
    }

    if (p.eventStarted || p.eventEnded) {
        p.eventText = MinusWords(p.eventText);
        EventLines = p.eventLines;
        if (Hooks.ShowEventLines)
            Hooks.ShowEventLines(p.eventLines);
    } else if (p.eventText != LastEventText) {
        EventLines = p.eventLines;
        if (Hooks.ShowEventLines)
            Hooks.ShowEventLines(p.eventLines);
    }

    if (p.newAlarm || p.alarmCleared)
        AlarmMails(p);

    LastAlarmText = p.alarmText;
    LastEventText = p.eventText;
    if (ClearRing > 0) {
        ClearRing -= Timer1Interval;
        if (ClearRing <= 0 && JelzoW)
            *JelzoW &= quint16(~jbRing);
    }
}

// Rebuilds the phone book from the design database. Both containers are emptied first, so without
// a connection PhoneJobs finds no numbers. A failed query throws.
void TAlarmEngine::LoadPhoneBook()
{
    PhoneNumbers.clear();
    TelEventLinks.clear();
    if (!Design || !Design->Connected())
        return;
    // The order by group is required by PhoneJobs, which restarts its schedule whenever the group
    // changes. The left join keeps numbers without a group row; their null switches read as false,
    // so they are neither called nor sent messages.
    QSqlQuery q = Design->Prepare(QStringLiteral(
        "SELECT t.ID, t.TelefonGroupID, t.Szam, t.Kiserlet, t.Varakozas, g.SMS, g.Hivas, g.SMSAll "
        "FROM Telefon2 t LEFT JOIN TelefonGroup g ON g.ID = t.TelefonGroupID "
        "ORDER BY t.TelefonGroupID, t.Prioritas, t.ID"));
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    while (q.next()) {
        TPhoneNumber n;
        n.ID = q.value(0).toInt();
        n.TelefonGroupID = q.value(1).toInt();
        n.Szam = q.value(2).toString();
        n.Kiserlet = q.value(3).toInt();
        n.Varakozas = q.value(4).toInt();
        n.SMS = q.value(5).toInt() != 0;
        n.Hivas = q.value(6).toInt() != 0;
        n.SMSAll = q.value(7).toInt() != 0;
        PhoneNumbers << n;
    }
    QSqlQuery l = Design->Prepare(QStringLiteral("SELECT EventGroupID, TelefonGroupID, Active FROM TelEventLink"));
    if (!l.exec())
        throw EDatabaseError(l.lastError().text());
    while (l.next()) {
        const quint64 key = LinkKey(l.value(0).toInt(), l.value(1).toInt());
        // Duplicate links are merged: the pair is active if any of its rows is.
        TelEventLinks[key] = TelEventLinks.value(key) || l.value(2).toInt() != 0;
    }
}

// Replaces the call queue with jobs for the present state, composing for each number one text from
// the conditions linked to its group. Nothing is touched, not even the old queue, when neither
// messages nor calls are possible.
void TAlarmEngine::PhoneJobs(const PassState &p)
{
    const bool sms = Hooks.SMStKuldhet && Hooks.SMStKuldhet();
    const bool calls = Hooks.Telefonalhat && Hooks.Telefonalhat();
    if (!sms && !calls)
        return;
    if (Hooks.ClearCallQueue)
        Hooks.ClearCallQueue();
    LoadPhoneBook();
    TDateTime start = p.now;
    int prevGroup = -1;
    bool first = true;
    for (const TPhoneNumber &n : PhoneNumbers) {
        // Each group starts at the pass time, so groups run side by side while the numbers within
        // a group follow one another. The first flag makes this independent of the initial
        // prevGroup value.
        if (first || n.TelefonGroupID != prevGroup)
            start = p.now;
        first = false;
        prevGroup = n.TelefonGroupID;
        QStringList parts;
        for (const TEventCond &c : conds_) {
            const auto link = TelEventLinks.constFind(LinkKey(c.EventGroupID, n.TelefonGroupID));
            if (link == TelEventLinks.constEnd())
                continue;
            // The link's Active flag is asked for the alarm text alone; the cleared text needs
            // just an existing link. It is used for under 10 whole minutes after the end: 9 min 59
            // s floors to 9 and counts, 10 minutes does not. The small addend lifts values rounded
            // just below a whole minute.
            if (c.AlarmStarted) {
                if (c.AlarmOnPhone && *link)
                    parts << Expand(c.StrOn);
            } else if (c.AlarmOffPhone && std::floor((p.now - c.AlarmTime) * 1440.0 + 1e-9) < 10) {
                parts << (c.StrOff.isEmpty() ? Expand(c.StrOn) + QStringLiteral(" rendben.") : Expand(c.StrOff));
            }
        }
        const QString text = MinusWords(parts.join(QStringLiteral(". ")));
        if (!text.isEmpty() && Hooks.QueueCall) {
            if (sms && n.SMS && !n.Szam.isEmpty())
                Hooks.QueueCall(n.ID, n.TelefonGroupID, true, !n.SMSAll, n.Szam, text, start);
            if (calls && n.Hivas && !n.Szam.isEmpty())
                for (int k = 0; k < n.Kiserlet; ++k)
                    Hooks.QueueCall(n.ID, n.TelefonGroupID, false, true, n.Szam, text,
                                    IncSecond(start, qint64(k) * n.Varakozas));
        }
        // The next number of the group waits until this one's attempts are over. With Kiserlet 3
        // and Varakozas 60, calls are due at 0, 60 and 120 seconds and the next number starts at
        // 180. The time is added even if nothing was queued for this number.
        start = IncSecond(start, qint64(n.Kiserlet) * n.Varakozas);
    }
}

// Walks the mail dataset and calls MakeEmail for rows with SendAlarms set. The hook works on the
// current row, so the cursor position is part of the call. Exceptions are reported here, so
// AfterRows can still finish its bookkeeping.
void TAlarmEngine::AlarmMails(const PassState &p)
{
    if (!EmailTimeT || !EmailTimeT->Active() || !Hooks.MakeEmail)
        return;
    if (Hooks.MailBlocked && Hooks.MailBlocked())
        return;
    try {
        TField *send = EmailTimeT->FindField(QStringLiteral("SendAlarms"));
        if (!send)
            return;
        // An empty text means no alarm line is left, so the mail announces the clearing instead.
        const QString msg = p.alarmText.isEmpty() ? QStringLiteral("Riasztások törölve.") : p.alarmText;
        for (EmailTimeT->First(); !EmailTimeT->Eof(); EmailTimeT->Next()) {
            // Null ("Inaktív") and 0 send nothing.
            if (send->IsNull() || send->AsInteger() == 0)
                continue;
            Hooks.MakeEmail(msg);
        }
    } catch (const std::exception &e) {
        Report(QStringLiteral("Hiba riasztás vagy riasztás törlés email felvételekor!\r") + ExceptionText(e));
    }
}

QStringList TAlarmEngine::GetEventText(int eventGroupId) const
{
    QStringList l;
    for (const TEventCond &c : conds_) {
        if (eventGroupId != 0 && c.EventGroupID != eventGroupId)
            continue;
        if (c.AlarmStarted)
            l << FormatDateTime(QStringLiteral("HH:NN"), c.AlarmTime) + QStringLiteral("  ") + c.LastMsg;
        // Not an else: a condition can have an alarm and an event running together, and both lines
        // then show the same last text. NN stands for minutes in Delphi formats.
        if (c.EventStarted)
            l << FormatDateTime(QStringLiteral("HH:NN"), c.EventTime) + QStringLiteral("  ") + c.LastMsg;
    }
    return l;
}

} // namespace tv
