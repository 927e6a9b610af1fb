// The alarm and event engine against a real project: conditions evaluated by
// the expression engine, rows written into the saved-data SQLite file.
#include "app/alarms/AlarmEngine.h"
#include "app/cycle/CalcEvaluator.h"
#include "app/notify/MailQueue.h"
#include "common/Clock.h"
#include "expression/Formula.h"
#include "support/ProjectFixture.h"
#include <QCoreApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tv;

// googletest finds PrintTo by argument-dependent lookup, so the overload has to sit in the
// namespace that holds QString; with it a failed comparison prints quoted, readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// One EventXT row to be. The defaults give a condition that is on while A is true, needs one pass
// each way and raises an alarm on switch-on. The tests fill it with designated initializers, which
// must follow the order of declaration, so moving a field can stop them compiling.
struct Cond {
    int id = 1;
    int group = 1;
    QString expOn = "A";
    QString strOn;
    QString expOff;
    QString strOff;
    bool alarmOn = true;
    int onScan = 1, offScan = 1;
    bool eventOff = true;
    // Unset is written as a null ReCanAlarmMin, which is not the same as 0 minutes.
    std::optional<int> reCan;
    bool onPhone = false, offPhone = false, alarmOff = false;
};

// The arguments of one QueueCall, kept for inspection. `at` counts days, so a difference is
// multiplied by 86400 to get seconds.
struct Call {
    int telefonId;
    bool sms;
    bool clearIfDone;
    QString szam, text;
    TDateTime at;
};

// googletest builds a new fixture for each TEST_F, so project, engine and values start fresh per
// test. Within a test they carry over from pass to pass, which the tests with several switch-ons
// rely on.
class AlarmEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock stands still unless Pass or a test advances it, so elapsed times can be worked
        // out to the second.
        TClock::SetTestTime(QDateTime(QDate(2026, 6, 1), QTime(14, 5, 0)));
        e.StoreConnection = p.dm->ConnectData;
        e.Design = p.dm->Connection;
        e.EmailTimeT = p.dm->EmailTimeT;
        e.SavingPC = true;
        e.JelzoW = &jelzo;
        // Counts its calls, so a test can tell whether the engine skipped a condition. The
        // calculation itself is done by the real formula engine.
        e.Hooks.Evaluate = [this](const QString &, const QString &expr, TConditionCode &) {
            ++evaluations;
            // Names of the test's variables become their values.
            QString text = expr;
            // Only a capital standing alone is marked, so letters inside longer words stay
            // untouched. With A=2.5, "A*2" becomes "vA*2" and then "2.5*2". A letter without a
            // value stays as "vA".
            static const QRegularExpression name(QStringLiteral("\\b([A-Z])\\b"));
            text.replace(name, QStringLiteral("v\\1"));
            for (auto it = vals.cbegin(); it != vals.cend(); ++it)
                text.replace(QStringLiteral("v") + it.key(), it.value());
            return EvaluateWithFormula(calc, text);
        };
        // Goes through the Evaluate hook, so texts see the same values as conditions, and each
        // brace expanded adds to `evaluations` too. False is returned for an expression that does
        // not compile or fails.
        e.Hooks.Expand = [this](const QString &t) {
            return ExpandBraces(t, [this](const QString &inner, QString &out) {
                TConditionCode code;
                const TEvalResult r = e.Hooks.Evaluate(QString(), inner, code);
                out = r.Text;
                return r.Compiled && !r.Failed;
            });
        };
        e.Hooks.Error = [this](const QString &t) { errors << t; };
        // A call without a phone ID is recorded as 0, and the second optional argument is dropped.
        e.Hooks.QueueCall = [this](std::optional<int> id, std::optional<int>, bool sms, bool clear, const QString &szam,
                                   const QString &text, TDateTime at) {
            calls.push_back({id.value_or(0), sms, clear, szam, text, at});
        };
        e.Hooks.Telefonalhat = [] { return true; };
        e.Hooks.SMStKuldhet = [] { return true; };
        e.Hooks.MakeEmail = [this](const QString &m) { mails << m; };
    }
    // Appends the row and reloads the whole table into the engine. The row must be posted before
    // LoadConditions reads the table. Conditions() is then indexed from 0 in the order of adding,
    // whatever the IDs are.
    void Add(const Cond &c)
    {
        TDataSet *x = p.dm->EventXT;
        x->Append();
        auto set = [&](const char *f, const Variant &v) { x->FieldByName(QLatin1String(f))->SetValue(v); };
        set("ID", c.id);
        set("EventGroupID", c.group);
        set("ExpOn", c.expOn);
        set("StrOn", c.strOn);
        set("ExpOff", c.expOff);
        set("StrOff", c.strOff);
        set("AlarmOn", c.alarmOn);
        set("AlarmOff", c.alarmOff);
        set("AlarmOnPhone", c.onPhone);
        set("AlarmOffPhone", c.offPhone);
        set("EventOff", c.eventOff);
        set("AlarmOnScan", c.onScan);
        set("AlarmOffScan", c.offScan);
        set("ReCanAlarmMin", c.reCan ? Variant(*c.reCan) : Variant());
        x->Post();
        e.LoadConditions(*x);
    }
    // One pass with the values given ("A=1 B=0"), a second later than the last.
    void Pass(const QString &values = {})
    {
        // Values are only overwritten, never removed: after "A=1 B=1", a pass with "B=0" still has
        // A at 1, and a pass without arguments repeats the last values.
        for (const QString &kv : values.split(' ', Qt::SkipEmptyParts))
            vals[kv.section('=', 0, 0)] = kv.section('=', 1);
        // The engine runs before the clock moves, so the first pass of a test happens at exactly
        // 14:05:00.
        e.HandleAlarms();
        TClock::AdvanceTestTime(1000);
    }
    // The tests address columns by position: 1 is the text, 4 tells on from off, 5 is the link.
    // Ordering by ID gives the order of insertion.
    QList<QVariantList> Events()
    {
        return p.Saved("SELECT ID, EventStr, EventExpID, Alarm, ItIsOn, LinkID FROM Events ORDER BY ID");
    }
    QList<QVariantList> AlarmRows() { return p.Saved("SELECT Message2, Alarm, Acknowledge FROM Alarms ORDER BY ID"); }

    // Declared before the engine, which holds pointers to its connections and tables, so it is
    // destroyed after it.
    tvtest::Project p;
    TArtFormula calc;
    TAlarmEngine e;
    // The engine writes this word through JelzoW. Tests also set and clear bits in it between
    // passes, playing the other side.
    quint16 jelzo = 0;
    QHash<QString, QString> vals;
    QStringList errors, mails;
    std::vector<Call> calls;
    int evaluations = 0;
};

// Each case counts passes in a row. With onScan 3, the values 1 1 0 1 1 give no row, because the 0
// starts the count again. With an off expression, a pass where both are false changes neither
// count, so 1, neither, 1 reaches an onScan of 2.
TEST_F(AlarmEngineTest, DebounceSwitchesOnAndOffByPassCounts)
{
    struct Case {
        const char *name;
        int onScan, offScan;
        const char *expOff;
        std::vector<const char *> passes;   // values of each pass
        int onRows, offRows;
        bool openAtEnd;
    };
    const Case cases[] = {
        {"three passes needed", 3, 1, "", {"A=1", "A=1", "A=1"}, 1, 0, true},
        {"a false pass resets the count", 3, 1, "", {"A=1", "A=1", "A=0", "A=1", "A=1"}, 0, 0, false},
        {"0 behaves like 1", 0, 0, "", {"A=1", "A=1", "A=0"}, 1, 1, false},
        {"both false keeps the counters", 2, 1, "B", {"A=1 B=0", "A=0 B=0", "A=1 B=0"}, 1, 0, true},
        // Off for fewer passes than needed, then on again: a second switch-on row.
        {"second switch-on after a flicker", 2, 3, "", {"A=1", "A=1", "A=0", "A=1", "A=1"}, 2, 0, true},
        {"off after its count", 1, 2, "", {"A=1", "A=0", "A=0", "A=0"}, 1, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture and one condition ID, so rows and engine state of the
        // previous case have to go first.
        p.dm->ConnectData->Execute("DELETE FROM Events");
        p.dm->EventXT->EmptyTable();
        e.LoadConditions(*p.dm->EventXT);   // forgets the previous case's state
        Add({.id = 7, .expOn = "A", .expOff = c.expOff, .onScan = c.onScan, .offScan = c.offScan});
        vals.clear();
        for (const char *v : c.passes)
            Pass(v);
        int on = 0, off = 0;
        for (const QVariantList &r : Events())
            (r[4].toInt() ? on : off)++;
        EXPECT_EQ(on, c.onRows);
        EXPECT_EQ(off, c.offRows);
        EXPECT_EQ(e.Conditions()[0].EventOpen, c.openAtEnd);
    }
}

TEST_F(AlarmEngineTest, SwitchOffLinksBothRowsToTheSwitchOnRow)
{
    // A serves twice: 2.5 is not zero, so the condition is true, and the text shows 2.5 * 2 = 5.
    Add({.id = 3, .strOn = "Szint {A*2} m", .strOff = "Szint rendben"});
    Pass("A=2.5");
    Pass("A=0");
    const auto rows = Events();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][1].toString(), "Szint 5 m");
    EXPECT_EQ(rows[1][1].toString(), "Szint rendben");
    // The switch-on row links to itself, so both rows of one occurrence carry the same LinkID.
    EXPECT_EQ(rows[0][5].toLongLong(), rows[0][0].toLongLong());
    EXPECT_EQ(rows[1][5].toLongLong(), rows[0][0].toLongLong());
}

TEST_F(AlarmEngineTest, NonSavingPcSwitchesOffWithoutRows)
{
    // The open mark does not depend on an Events row: with an empty Events
    // table on a PC that does not save, the condition still switches off.
    e.SavingPC = false;
    Add({.id = 4, .strOn = "Nyomás"});
    Pass("A=1");
    EXPECT_TRUE(e.Conditions()[0].AlarmStarted);
    Pass("A=0");
    EXPECT_FALSE(e.Conditions()[0].EventOpen);
    EXPECT_FALSE(e.Conditions()[0].AlarmStarted);
    EXPECT_TRUE(Events().isEmpty());
    EXPECT_TRUE(AlarmRows().isEmpty());
    // On the saving PC again, an unrelated row is never linked.
    e.SavingPC = true;
    // This row takes the lowest ID, so the switch-on and switch-off rows follow at 1 and 2.
    p.dm->ConnectData->Execute("INSERT INTO Events (EventStr) VALUES ('idegen')");
    Pass("A=1");
    Pass("A=0");
    const auto rows = Events();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2][5].toLongLong(), rows[1][0].toLongLong());
    EXPECT_TRUE(rows[0][5].isNull());
}

TEST_F(AlarmEngineTest, FailedWritesAreKeptAndWrittenOnce)
{
    Add({.id = 5, .strOn = "Motor"});
    // With the table renamed the inserts fail. The Alarms table is still there, yet its row waits
    // as well, behind the failed event.
    p.dm->ConnectData->Execute("ALTER TABLE Events RENAME TO EventsAway");
    Pass("A=1");
    Pass("A=0");
    EXPECT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.first().startsWith("EventXT EventsT post error$ "));
    EXPECT_EQ(e.Store.Pending(), 3);   // on, Alarms, off
    p.dm->ConnectData->Execute("ALTER TABLE EventsAway RENAME TO Events");
    // A is unchanged, so this pass adds no row of its own and only writes the three that wait.
    Pass("A=0");
    EXPECT_EQ(e.Store.Pending(), 0);
    const auto rows = Events();
    ASSERT_EQ(rows.size(), 2);
    // When the switch-off was queued, the switch-on row had no ID yet, so the link can only be
    // filled in once that row is written.
    EXPECT_EQ(rows[1][5].toLongLong(), rows[0][0].toLongLong());
    EXPECT_EQ(AlarmRows().size(), 1);   // the switch-on's pass (no alarm on switch-off)
}

TEST_F(AlarmEngineTest, AlarmWordRingCountdownAndAcknowledgementBit)
{
    Add({.id = 1, .strOn = "Hiba"});
    bool sounds = false;
    // Captured by reference, so the test can turn the sound on later without a new hook.
    e.Hooks.NewAlarmSounds = [&] { return sounds; };
    Pass("A=1");
    EXPECT_EQ(jelzo, jbAlarmed | jbRing);   // no sound file, no siren: no acknowledgement needed
    jelzo &= ~jbAlarmed;
    // 20000 + 20 ms counted down by 20 ms a pass: set for 1001 passes.
    for (int i = 1; i < 1000; ++i)
        Pass();
    // The first pass and these 999 make 1000; the next is the 1001st and clears the bit. The
    // countdown goes by passes, not by the clock, which moves a whole second each time.
    EXPECT_EQ(jelzo & jbRing, jbRing);
    Pass();
    EXPECT_EQ(jelzo & jbRing, 0);
    Pass("A=0");
    // The second switch-on comes 1002 passes after the first, at 16 min 42 s, well inside the 60
    // minutes. With a sound available, a new alarm would ask for acknowledgement, so the clear bit
    // shows that none was raised.
    sounds = true;
    Pass("A=1");
    // Within the 60 minutes: an event, no new alarm.
    EXPECT_EQ(jelzo & jbNyugtazniKell, 0);
    EXPECT_TRUE(e.Conditions()[0].EventStarted);
}

// The alarm comes at 0 s. The return at 122 s is under the 5 minutes and becomes an event; the one
// at 304 s is over them and is an alarm again. The event in between does not restart the time, or
// 182 s would be too short.
TEST_F(AlarmEngineTest, ReAlarmTimeTurnsAnEarlyReturnIntoAnEvent)
{
    Add({.id = 2, .strOn = "Túlfűtés", .reCan = 5});
    int notified = 0;
    e.Hooks.AlarmNotify = [&](int) { ++notified; };
    Pass("A=1");
    Pass("A=0");
    TClock::AdvanceTestTime(2 * 60 * 1000);
    Pass("A=1");
    EXPECT_FALSE(e.Conditions()[0].AlarmStarted);
    EXPECT_TRUE(e.Conditions()[0].EventStarted);
    EXPECT_EQ(notified, 1);
    Pass("A=0");
    TClock::AdvanceTestTime(3 * 60 * 1000);
    Pass("A=1");
    EXPECT_TRUE(e.Conditions()[0].AlarmStarted);
    EXPECT_EQ(e.GetEventText(0), QStringList{FormatDateTime("HH:NN", e.Conditions()[0].AlarmTime) + "  Túlfűtés"});
    EXPECT_TRUE(e.GetEventText(9).isEmpty());
}

TEST_F(AlarmEngineTest, LinesTextsAndAlarmRows)
{
    // A minus sign before a number is spelled out as "minusz" in the line and the stored message.
    Add({.id = 1, .strOn = "Hőfok -5 fok"});
    Add({.id = 2, .expOn = "B"});   // no text: the expression shows
    Pass("A=1 B=1");
    // Two new alarms in one pass: one Alarms row with both lines.
    auto alarms = AlarmRows();
    ASSERT_EQ(alarms.size(), 1);
    EXPECT_EQ(alarms[0][0].toString(), "Hőfok minusz 5 fok\r\nB hiba.");
    EXPECT_EQ(alarms[0][1].toInt(), 1);
    ASSERT_EQ(e.AlarmLines.size(), 2);
    EXPECT_EQ(e.AlarmLines[1].Text, "B hiba.");
    EXPECT_EQ(e.AlarmLines[1].Background, clAlarmRed);
    Pass("B=0");
    ASSERT_EQ(e.AlarmLines.size(), 2);
    EXPECT_TRUE(e.AlarmLines[1].Settled);
    EXPECT_EQ(e.AlarmLines[1].Text, "B hiba rendben!");
    // A settled line stays for ten minutes, and 601 s is just past them. The line of A remains
    // because its condition is still on.
    TClock::AdvanceTestTime(601 * 1000);
    Pass();
    EXPECT_EQ(e.AlarmLines.size(), 1);
}

// An open alarm is red below 1 hour, purple from 1 to below 24 hours, and maroon from 24, when the
// date replaces the time. A settled one stays white and keeps its time, even after 30 hours.
TEST(AlarmLines, ColoursAndTimeFormats)
{
    const TDateTime start = EncodeDate(2026, 6, 1) + EncodeTime(14, 5, 0, 0);
    struct Case {
        bool settled;
        double hoursLater;
        TColor bg, fg;
        const char *time;
    } cases[] = {
        {true, 30, clAlarmWhite, clAlarmBlack, "14:05"},  {false, 0.99, clAlarmRed, clAlarmWhite, "14:05"},
        {false, 1, clAlarmPurple, clAlarmWhite, "14:05"}, {false, 23.9, clAlarmPurple, clAlarmWhite, "14:05"},
        {false, 24, clAlarmMaroon, clAlarmWhite, "2026.06.01."},
    };
    for (const Case &c : cases) {
        // TDateTime counts days, so hours are divided by 24: 0.99 hours is 0.04125 days.
        const TAlarmLine l = MakeAlarmLine("x", c.settled, start, start + c.hoursLater / 24.0);
        EXPECT_EQ(l.Background, c.bg) << c.hoursLater;
        EXPECT_EQ(l.Foreground, c.fg) << c.hoursLater;
        EXPECT_EQ(l.TimeText, c.time) << c.hoursLater;
    }
}

TEST_F(AlarmEngineTest, ConditionThatDoesNotCompileIsReportedOnceAndSkipped)
{
    Add({.id = 1, .expOn = "A +* ("});
    Add({.id = 2, .expOn = "B", .strOn = "Jó"});
    Pass("A=1 B=1");
    Pass();
    Pass();
    // Three passes have run, but the broken expression is reported in the first only.
    EXPECT_EQ(errors.filter("Hiba esemény feltétel kezelésekor. ID: 1 Felt:A +* (").size(), 1);
    EXPECT_TRUE(e.Conditions()[1].AlarmStarted);
    const int before = evaluations;
    Pass();
    EXPECT_EQ(evaluations - before, 1);   // only the good one
    // A changed text is evaluated again.
    p.dm->EventXT->First();
    p.dm->EventXT->Edit();
    p.dm->EventXT->FieldByName("ExpOn")->SetAsString("A");
    p.dm->EventXT->Post();
    e.LoadConditions(*p.dm->EventXT);
    Pass();
    EXPECT_TRUE(e.Conditions()[0].AlarmStarted);
    // Acknowledgement condition: the same rule.
    e.Settings.AcknoledgeEvent = "((";
    jelzo |= jbNyugtazniKell;
    Pass();
    Pass();
    EXPECT_EQ(errors.filter("nyugtázás", Qt::CaseInsensitive).size(), 1);
}

TEST_F(AlarmEngineTest, PhoneQueueIsRebuiltPerGroup)
{
    TConnection *d = p.dm->Connection;
    d->Execute("INSERT INTO TelefonGroup (ID, TelefonGroup, Hivas, SMS, SMSAll) VALUES (10, 'Ügyelet', 1, 1, 0)");
    d->Execute("INSERT INTO TelefonGroup (ID, TelefonGroup, Hivas, SMS, SMSAll) VALUES (11, 'Iroda', 0, 1, 1)");
    // The first number has 2 tries 30 s apart, so the second number starts at 2 * 30 = 60 s.
    d->Execute("INSERT INTO Telefon2 (ID, TelefonGroupID, Prioritas, Szam, Kiserlet, Varakozas) "
               "VALUES (1, 10, 1, '+3611', 2, 30), (2, 10, 2, '+3622', 1, 60), (3, 11, 1, '+3633', 0, 0)");
    d->Execute("INSERT INTO TelEventLink (EventGroupID, TelefonGroupID, Active) VALUES (1, 10, 1), (1, 11, 0)");
    Add({.id = 1, .strOn = "Tűz -1", .onPhone = true, .offPhone = true});
    Pass("A=1");
    const TDateTime t0 = e.Conditions()[0].AlarmTime;
    // Group 10: SMS and two calls 30 s apart to the first number, the second
    // number after 2 x 30 s; group 11's link is inactive for switch-on texts.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_TRUE(calls[0].sms);
    EXPECT_TRUE(calls[0].clearIfDone);
    EXPECT_EQ(calls[0].text, "Tűz minusz 1");
    EXPECT_FALSE(calls[1].sms);
    EXPECT_NEAR((calls[2].at - t0) * 86400, 30, 0.01);
    EXPECT_EQ(calls[3].szam, "+3622");
    EXPECT_NEAR((calls[3].at - t0) * 86400, 60, 0.01);
    EXPECT_NEAR((calls[4].at - t0) * 86400, 60, 0.01);
    // Emptied first, so an entry found later could only come from the switch-off pass.
    calls.clear();
    e.Hooks.ClearCallQueue = [&] { calls.clear(); };
    Pass("A=0");   // not an alarm switch-off: no rebuild
    EXPECT_TRUE(calls.empty());
}

TEST_F(AlarmEngineTest, AlarmMailsBySendAlarms)
{
    TDataSet *m = p.dm->EmailTimeT;
    if (!m->Active())
        m->Open();
    // The four rows differ only in SendAlarms. Two of them take alarms, so one alarm gives its
    // text twice: the hook is called per definition, not per pass.
    for (const Variant &v : {Variant(), Variant(0), Variant(1), Variant(2)}) {
        m->Append();
        m->FieldByName("ToAddr")->SetAsString("a@b.hu");
        m->FieldByName("SendAlarms")->SetValue(v);
        m->Post();
    }
    Add({.id = 1, .strOn = "Vész", .alarmOff = true});
    Pass("A=1");
    EXPECT_EQ(mails, (QStringList{"Vész", "Vész"}));
    mails.clear();
    Pass("A=0");
    // The settled line is the pass's alarm text for ten minutes.
    EXPECT_EQ(mails, (QStringList{"Vész hiba rendben!", "Vész hiba rendben!"}));
    mails.clear();
    e.Hooks.MailBlocked = [] { return true; };
    // An hour takes the next switch-on past the re-alarm time, so it is a new alarm and only the
    // block keeps its mail back.
    TClock::AdvanceTestTime(3600 * 1000);
    Pass("A=1");
    EXPECT_TRUE(mails.isEmpty());
}

// A String read from the PLC is text: it reaches the alarm line, the event
// row and the mail exactly as read, through the program's own evaluator and
// mail queue, and nothing in it runs ("{h*2}" would turn into a number, and
// stops nothing after it, where "{MSG('x')}" would stop the expansion).
TEST_F(AlarmEngineTest, StringValueWithBracesStaysText)
{
    // Counts the dialogs asked for instead of showing them; the comma operator raises the count
    // and then gives the answer.
    struct Prompts : tvtest::RecordingPrompt {
        int raised = 0;
        int MessageBoxFlags(const QString &, const QString &, int) override { return ++raised, 1; }
        bool InputQuery(const QString &, const QString &, QString &) override { return ++raised, false; }
    } prompts;
    SetUserPrompt(&prompts);
    TVarRow row;
    row.ID = 1;
    row.Block = "B0";
    row.ValueName = "S";
    row.TypeI = 2;
    p.vars.Add(row, false)->Value = TVarValue(QStringLiteral("{MSG('x')}"));
    row.ID = 3;
    row.ValueName = "T";
    p.vars.Add(row, false)->Value = TVarValue(QStringLiteral("{h*2}"));
    row.ID = 2;
    row.Block = "";
    row.ValueName = "h";
    p.vars.Add(row, false)->Value = TVarValue(21.5);
    p.vars.Sort();
    TProgramNames names;
    names.SetVars(&p.vars);
    TArtFormula engine;
    engine.SetVarNameLiterals(engine.VarNameLiterals() + ExtendedVarNameLiterals());
    TCalcEvaluator ev(engine, names);
    // Only the text expansion is replaced. Conditions still go through the fixture's Evaluate
    // hook, so A comes from `vals` while the braces read the project's variables.
    e.Hooks.Expand = [&](const QString &t) { return ev.ExpandAlarmText(t); };
    int unsent = 0;
    bool newEmail = false;
    TMailQueue mail(&unsent, &newEmail);
    mail.Definitions = [&]() -> TDataSet * { return p.dm->EmailTimeT; };
    mail.Data = [&] { return p.dm->ConnectData; };
    mail.ExpandText = [&](const QString &t) { return ev.ExpandAlarmText(t); };
    e.Hooks.MakeEmail = [&](const QString &m) { mail.MakeEmail(m); };

    TDataSet *m = p.dm->EmailTimeT;
    if (!m->Active())
        m->Open();
    m->AppendRecord({{"ToAddr", Variant(QStringLiteral("a@b.hu"))},
                     {"Uzenet", Variant(QStringLiteral("Hőfok: {h}"))},
                     {"SendAlarms", Variant(1)}});
    Add({.id = 1, .strOn = "Üzenet: {B0.T} ({h}) {B0.S}"});
    Pass("A=1");

    // A second expansion of the result would show here: {h*2} would become 43.
    const QString line = "Üzenet: {h*2} (21.5) {MSG('x')}";
    ASSERT_EQ(e.AlarmLines.size(), 1);
    EXPECT_EQ(e.AlarmLines[0].Text, line);
    EXPECT_EQ(Events().value(0).value(1).toString(), line);
    EXPECT_EQ(AlarmRows().value(0).value(0).toString(), line);
    // The definition's own "{h}" is expanded, while the alarm line is appended after it unchanged.
    EXPECT_EQ(p.Saved("SELECT Uzenet FROM SentEmail"), (QList<QVariantList>{{"Hőfok: 21.5\r\n" + line}}));
    EXPECT_EQ(prompts.raised, 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_TRUE(p.pf.errors.isEmpty()) << p.pf.errors.join('|').toStdString();
    // `prompts` is local, so the project's prompt is put back before it goes out of scope.
    SetUserPrompt(&p.pf.prompt);
}

// Both statements take the same seven parameters in the same order, so one binding serves both.
// SQL Server returns the new ID from the insert itself through OUTPUT; the SQLite text has no such
// clause.
TEST(AlarmStatements, BothDialects)
{
    EXPECT_EQ(TEventStore::EventInsertSql(SqlDialect::sqlServer()),
              "INSERT INTO Events (ATime, EventStr, EventGroupID, EventExpID, Alarm, ItIsOn, LinkID) "
              "OUTPUT INSERTED.ID VALUES (?, ?, ?, ?, ?, ?, ?)");
    EXPECT_EQ(TEventStore::EventInsertSql(SqlDialect::sqlite()),
              "INSERT INTO Events (ATime, EventStr, EventGroupID, EventExpID, Alarm, ItIsOn, LinkID) "
              "VALUES (?, ?, ?, ?, ?, ?, ?)");
}

} // namespace

int main(int argc, char **argv)
{
    // The application object is created before the tests run and outlives them, as Qt expects of
    // code that uses its core services.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
