// The main cycle on the injected clock, scheduled form records into a real
// saved-data file, and the close, restart and reboot windows through their
// real widgets.
#include "app/core/MainForm.h"
#include "app/cycle/Platform.h"
#include "app/logging/SaveDataPC.h"
#include "app/ui/Application.h"
#include "app/ui/CycleViews.h"
#include "app/ui/MainFormView.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/Maintenance.h"
#include "database/dataset/DataSet.h"
#include "database/tables/ObjectTables.h"
#include "database/vars/Var.h"
#include "support/ProjectDb.h"
#include "support/TestEnv.h"
#include <optional>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QMenu>
#include <gtest/gtest.h>

using namespace tv;

namespace {

// Drives the main form by calling its timer handlers and moving a test clock, so minutes and hours
// pass without waiting; the compaction and close cases also run the event loop in real time. One
// Project, with its folder, tables and connections, serves the whole suite, so a case that changes
// shared settings or user rights has to put them back. The cases count on running in the order
// written, with those that close the connections at the end. A restart starts this same executable
// again, and main answers it by creating a mark file. T0 is a Monday, in an even minute.
const QDateTime T0(QDate(2026, 3, 2), QTime(10, 24, 30));

// One project in a temporary program folder for the whole file.
struct Project {
    // The order of the members matters: the folder is made first and removed last, and vars
    // outlives dm, which holds a pointer to it.
    tvtest::ProgramFolder folder;
    TVars vars;
    TDm dm;
    Project()
    {
        // The mode and the variable list are set first, so that DataModuleCreate already finds
        // them.
        MsSqlMode = false;
        dm.Vars = &vars;
        dm.DataModuleCreate();
    }
};

class CycleTest : public ::testing::Test {
protected:
    // A pointer filled when the suite starts, because a static object would be built before main
    // and so before the application object.
    static Project *p;
    static void SetUpTestSuite() { p = new Project; }
    static void TearDownTestSuite()
    {
        delete p;
        p = nullptr;
    }
    void SetUp() override
    {
        TClock::SetTestTime(T0);
        // The folder is shared, so errors collected by an earlier case are dropped here.
        p->folder.errors.clear();
    }
    void TearDown() override { TClock::UseSystemClock(); }
    static void setSetting(const char *name, const Variant &v)
    {
        // The row belongs to the shared project: a value set here stays for the later cases until
        // it is set back.
        TDataSet *s = p->dm.SettingsT;
        s->Edit();
        s->FieldByName(QLatin1String(name))->SetValue(v);
        s->Post();
    }
};
Project *CycleTest::p = nullptr;

TEST_F(CycleTest, TickActsOncePerScanPeriod)
{
    TMainForm core;
    core.ScanTime = 1000;
    core.LastTick = TClock::Now();
    TClock::AdvanceTestTime(999);
    core.Timer1Timer();
    EXPECT_EQ(core.LastTick, DateTimeFromQ(T0));
    EXPECT_EQ(core.Cycle.LastSecond, -1);
    // 999 + 1 ms reaches the ScanTime of 1000 exactly. The clock then stands at 10:24:31, which is
    // where the 31 comes from.
    TClock::AdvanceTestTime(1);
    core.Timer1Timer();
    EXPECT_EQ(core.LastTick, TClock::Now());
    EXPECT_EQ(core.Cycle.LastSecond, 31);

    // designer mode: nothing but the restart wait reset
    core.TervezoModStatus = true;
    core.Cycle.RestartWaitMinutes = 3;
    TClock::AdvanceTestTime(1000);
    core.Timer1Timer();
    EXPECT_EQ(core.Cycle.RestartWaitMinutes, 0);
    // The clock is already at second 32, so the unchanged 31 shows that the scan work was left
    // out.
    EXPECT_EQ(core.Cycle.LastSecond, 31);
    core.TervezoModStatus = false;
    core.FInFormClose = true;
    core.Timer1Timer();
    EXPECT_EQ(core.Cycle.LastSecond, 31);
}

TEST_F(CycleTest, PassesStartLoggingFourthAndAlarmsFifth)
{
    TMainForm core;
    core.SkipSave = 3;
    struct Expect { int skipSave, alarmDelay; };
    // Each row is the state after one pass. SkipSave goes 3, 2, 1, 0, so the fourth pass is the
    // first to start at 0, and AlarmStartDelay reaches 0 in the fifth. The sixth row checks that
    // neither goes below zero.
    const Expect after[] = {{2, 4}, {1, 3}, {0, 2}, {0, 1}, {0, 0}, {0, 0}};
    for (const Expect &e : after) {
        // The pass clears this flag, so it is set again for each round. The closing form below
        // clears it too, although it does no other work.
        core.AfterScanForced = true;
        core.WMAfterScan(1);
        EXPECT_EQ(core.SkipSave, e.skipSave);
        EXPECT_EQ(core.Cycle.AlarmStartDelay, e.alarmDelay);
        EXPECT_FALSE(core.AfterScanForced);
    }
    // once closing, no pass runs (every PLC error name would read 1)
    TMainForm closing;
    closing.FInFormClose = true;
    closing.AfterScanForced = true;
    closing.WMAfterScan(1);
    EXPECT_EQ(closing.SkipSave, 3);
    EXPECT_FALSE(closing.AfterScanForced);
}

TEST_F(CycleTest, MinuteJobsWaitForLoggingAndDesignerModeLeft)
{
    TMainForm core;
    core.SkipSave = 1;
    // A TDateTime counts days, so 16 * 60 / 86400.0 is 16 minutes. The first call is held back by
    // SkipSave alone, the second by designer mode left only 10 minutes ago, and the third by
    // neither.
    core.TervezoModLastTime = TClock::Now() - 16 * 60 / 86400.0;
    core.TimerMinuteJobs();
    EXPECT_EQ(core.Cycle.LastMinuteTime, 0);
    core.SkipSave = 0;
    core.TervezoModLastTime = TClock::Now() - 10 * 60 / 86400.0;
    core.TimerMinuteJobs();
    EXPECT_EQ(core.Cycle.LastMinuteTime, 0);
    core.TervezoModLastTime = TClock::Now() - 16 * 60 / 86400.0;
    core.Stat_All_Label = "keep";
    int nudges = 0;
    core.MoveCursorBy = [&](int dx) { nudges += dx; };
    core.TimerMinuteJobs();
    EXPECT_EQ(core.Cycle.LastMinuteTime, TClock::Now());
    EXPECT_TRUE(core.MemLabel.startsWith("memory used: ")) << core.MemLabel.toStdString();
    EXPECT_EQ(core.Stat_All_Label, "keep");   // no PLC: no average
    EXPECT_EQ(nudges, -1);                    // minute 24 is even
    core.TimerMinuteJobs();                   // the same minute: nothing
    EXPECT_EQ(nudges, -1);

    // a restart that does not happen is reported from the sixth minute on
    QStringList shown;
    QObject::connect(&core, &TMainForm::errorInfoChanged, [&](const QString &t, bool) { shown << t; });
    core.Cycle.RestartRequested = true;
    // The jobs run once in a minute, so each round moves the clock by a whole one. Six rounds must
    // give the message once: five are still within the wait.
    for (int m = 1; m <= 6; ++m) {
        TClock::AdvanceTestTime(60000);
        core.TimerMinuteJobs();
    }
    EXPECT_EQ(shown.count("A program nem indult újra 5 perc várakozás után sem. "), 1);
}

TEST_F(CycleTest, RunTimeCountsFromTheProcessStart)
{
    TMainForm core({"OFFLINE"});
    core.FormCreate();
    // Two hours pass between creation and activation, yet StartUpTime has to stay at T0 and not
    // move to the activation.
    TClock::AdvanceTestTime(2 * 3600 * 1000);
    core.FormActivate();
    EXPECT_EQ(core.StartUpTime, DateTimeFromQ(T0));

    struct Case { double hoursRun; int restartHours; bool due; int label; };
    // With 72 restart hours, 71.9 is not yet due and 72.0 is. The label is the whole hours past
    // the plan: 75.5 - 72 = 3.5 gives 3. At 0 or below no restart falls due, but the subtraction
    // is the same: 10 - 0 = 10 and 1 - (-1) = 2.
    const Case cases[] = {
        {71.9, 72, false, 0}, {72.0, 72, true, 0}, {75.5, 72, true, 3}, {10, 0, false, 10}, {1, -1, false, 2},
    };
    for (const Case &c : cases) {
        const TDateTime now = core.StartUpTime + c.hoursRun / 24.0;
        EXPECT_EQ(RestartCheckDue(core.StartUpTime, c.restartHours, now), c.due) << c.hoursRun;
        EXPECT_EQ(HoursFromPlannedRestart(core.StartUpTime, c.restartHours, now), c.label) << c.hoursRun;
    }
    // The ratio is not fixed: 1000 gives ten times its value, 10000 only three times.
    EXPECT_EQ(WatchdogInterval(1000), 10000);
    EXPECT_EQ(WatchdogInterval(10000), 30000);
}

TEST_F(CycleTest, FormSchedules)
{
    TMemTable t("UrlapTimeT");
    t.SetFieldDefs({IntField("ID"), IntField("FrequencyOf"), DateTimeField("Idopont"), DateTimeField("Idopont2"),
                    BoolField("Monday"), BoolField("SunDay")});
    t.Open();
    const TDateTime at1025 = EncodeTime(10, 25, 0, 0);
    struct Case { Variant freq; Variant time1, time2; bool monday; QDateTime now; bool due; };
    const QDateTime mon1025(QDate(2026, 3, 2), QTime(10, 25)), mon1125(QDate(2026, 3, 2), QTime(11, 25)),
        tue1025(QDate(2026, 3, 3), QTime(10, 25));
    const Variant tm = Variant::fromDateTime(at1025), none;
    // What the rows show of FrequencyOf: 0 is due in other hours too, at the same minute (10:25 is
    // due at 11:25); 1 needs the hour as well; 2 also needs the flag of the weekday, so Monday's
    // flag does nothing on Tuesday. Idopont2 is enough without Idopont, but with neither time
    // nothing is due, and the same goes for the code 7 and for a null.
    const Case cases[] = {
        {0, tm, none, false, mon1125, true},  {1, tm, none, false, mon1125, false}, {1, tm, none, false, tue1025, true},
        {2, tm, none, true, mon1025, true},   {2, tm, none, true, tue1025, false},  {0, none, none, false, mon1025, false},
        {0, none, tm, false, mon1125, true},  {7, tm, none, false, mon1025, false}, {none, tm, none, false, mon1025, false},
    };
    for (const Case &c : cases) {
        // UrlapDue works on the current record, so the table is emptied and then placed on the one
        // record of this case.
        t.EmptyTable();
        t.AppendRecord({{"ID", 1}, {"FrequencyOf", c.freq}, {"Idopont", c.time1}, {"Idopont2", c.time2},
                        {"Monday", c.monday}});
        t.First();
        EXPECT_EQ(UrlapDue(t, c.now), c.due) << c.freq.toString().toStdString() << " " << c.now.toString().toStdString();
    }
}

TEST_F(CycleTest, ScheduledFormRecordGoesIntoTheSavedDataFile)
{
    TConnection &design = *p->dm.Connection;
    TConnection &data = *p->dm.ConnectData;
    design.Execute("DELETE FROM UrlapList WHERE UrlapID = 7");
    design.Execute("INSERT INTO UrlapList (UrlapID, VarID, FieldType) VALUES (7, 501, 2)");
    design.Execute("INSERT INTO UrlapList (UrlapID, VarID, FieldType) VALUES (7, 502, 0)");
    design.Execute("INSERT INTO UrlapList (UrlapID, VarID, FieldType) VALUES (7, 999, 3)");   // no such variable
    design.Execute("INSERT INTO UrlapList (UrlapID, VarID, FieldType) VALUES (7, NULL, 4)");
    design.Execute("INSERT INTO UrlapList (UrlapID, VarID, FieldType) VALUES (7, NULL, 1)");
    // The column names contain the IDs the database gave to the rows, so they are read back, in
    // the order of the five inserts.
    QSqlQuery ids(design.Database());
    ids.exec("SELECT ID FROM UrlapList WHERE UrlapID = 7 ORDER BY ID");
    QStringList cols;
    while (ids.next())
        cols << "UrlapList" + ids.value(0).toString();
    // The table gets columns for the first four fields only. The field of type 1 has none, so an
    // INSERT that named it would fail.
    data.Execute("DROP TABLE IF EXISTS Urlap7");
    data.Execute("CREATE TABLE Urlap7 (ID INTEGER PRIMARY KEY, Idopont TEXT, UserID INTEGER, " + cols[0] +
                 " INTEGER, " + cols[1] + " TEXT, " + cols[2] + " REAL, " + cols[3] + " TEXT, Created TEXT)");

    TMainForm core;
    TVarRow r;
    r.ID = 501;
    r.ValueName = "a";
    core.Vars->Add(r, false)->Value = TVarValue(2.5);   // to even: 2
    r.ID = 502;
    r.ValueName = "s";
    // Pasted into the statement, this text would end its literal and drop the table. It has to
    // come back character for character.
    core.Vars->Add(r, false)->Value = TVarValue(QStringLiteral("O'Brien'); DROP TABLE Urlap7; --"));
    core.Vars->Sort();
    QStringList shown;
    QObject::connect(&core, &TMainForm::errorInfoChanged, [&](const QString &t, bool) { shown << t; });

    TDataSet &sched = *p->dm.UrlapTimeT;
    if (!sched.Active())
        sched.Open();
    sched.EmptyTable();
    // Set for 9:24 with frequency 0, both forms are due at the clock's 10:24, since the minute is
    // the same.
    sched.AppendRecord({{"ID", 7}, {"UrlapName", "hét"}, {"FrequencyOf", 0}, {"Idopont", Variant::fromDateTime(EncodeTime(9, 24, 0, 0))}});
    sched.AppendRecord({{"ID", 8}, {"UrlapName", "nyolc"}, {"FrequencyOf", 0}, {"Idopont", Variant::fromDateTime(EncodeTime(9, 24, 0, 0))}});
    core.WriteScheduledForms();

    QSqlQuery q(data.Database());
    ASSERT_TRUE(q.exec("SELECT Idopont, UserID, " + cols.mid(0, 4).join(", ") + ", Created FROM Urlap7"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "2026-03-02 10:24:30");
    EXPECT_TRUE(q.value(1).isNull());
    // Values 2 to 5 are the four form fields. Number 4 belongs to variable 999, which does not
    // exist, and stays null; number 5, the field of type 4, takes the time of the clock.
    EXPECT_EQ(q.value(2).toInt(), 2);
    EXPECT_EQ(q.value(3).toString(), "O'Brien'); DROP TABLE Urlap7; --");
    EXPECT_TRUE(q.value(4).isNull());
    EXPECT_EQ(q.value(5).toString(), "2026-03-02 10:24:30");
    EXPECT_FALSE(q.next());
    // form 8 has no table: reported, and form 7 was still written
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Az űrlap adatmentés nem sikerült.\r\r"));
    EXPECT_TRUE(shown[0].contains("\r\rLekérdezés: INSERT INTO Urlap8 (Idopont, UserID, Created)"));
    // The schedule table is shared, so it is left empty and the minute jobs of later cases find no
    // form to write.
    sched.EmptyTable();
}

// Asks whether the window may close, answering an open question by the
// button with this text (empty: by closing the question's window); nullopt
// while unanswered.
std::optional<bool> closeQuery(TMainForm &core, const QString &button = {})
{
    std::optional<bool> answer;
    core.FormCloseQuery([&answer](bool ok) { answer = ok; });
    if (answer)
        return answer;
    // The question does not block: FormCloseQuery has already returned, and the window is found as
    // the active modal one.
    QWidget *w = QApplication::activeModalWidget();
    if (!w)
        return answer;
    if (button.isEmpty())
        w->close();
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == button)
            QTest::mouseClick(b, Qt::LeftButton);
    return answer;
}

TEST_F(CycleTest, CloseQueryThroughItsWindow)
{
    TMainForm core;
    TMainFormView view(&core);
    InstallCycleView(&view);
    int minimized = 0;
    core.Minimize = [&] { ++minimized; };

    setSetting("QuestionBeforeClose", true);
    // The tray button refuses the close and minimizes, while "&Nem" only refuses, so the count
    // stays at 1 there.
    EXPECT_EQ(closeQuery(core, "&Tálcára"), false);
    EXPECT_EQ(minimized, 1);
    EXPECT_EQ(closeQuery(core, "&Nem"), false);
    EXPECT_EQ(minimized, 1);
    EXPECT_EQ(closeQuery(core, "&Igen"), true);
    // closing the question by its window button allows the close
    EXPECT_EQ(closeQuery(core), true);
    // the question waits for its answer without a loop of its own
    std::optional<bool> pending;
    core.FormCloseQuery([&pending](bool ok) { pending = ok; });
    EXPECT_FALSE(pending.has_value());
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    QApplication::activeModalWidget()->close();
    EXPECT_EQ(pending, true);
    setSetting("QuestionBeforeClose", false);

    // below rights 90 (nobody logged in) the close is refused
    setSetting("NoCloseUnder90", true);
    EXPECT_EQ(closeQuery(core), false);
    // No question was asked here, as closing one would have given true. The refusal minimizes
    // instead, which takes the count from 1 to 2.
    EXPECT_EQ(minimized, 2);
    TDataSet &u = *p->dm.UserNowT;
    u.Append();
    u.FieldByName("Rights")->SetAsInteger(90);
    u.Post();
    EXPECT_EQ(closeQuery(core), true);
    u.Edit();
    // Rights goes back to null but the row stays; the later cases edit this same row.
    u.FieldByName("Rights")->Clear();
    u.Post();
    setSetting("NoCloseUnder90", false);
}

TEST_F(CycleTest, RebootCountdownRunsPastZeroAndOnlyOneOpens)
{
    QWidget parent;
    TRebootWindow *w = TRebootWindow::Open(&parent);
    EXPECT_EQ(TRebootWindow::Open(&parent), w);
    for (int i = 0; i < 59; ++i)
        w->Timer1Timer();
    EXPECT_EQ(w->cxLabel3->text(), "1");
    EXPECT_EQ(w->RebootCalls, 0);
    // The count starts from 60, so the 60th tick shows 0 and calls for the reboot. The two after
    // it show -1 and -2 and call again, which makes 3 calls.
    for (int i = 0; i < 3; ++i)
        w->Timer1Timer();
    EXPECT_EQ(w->cxLabel3->text(), "-2");
    EXPECT_EQ(w->ProgressBar1->value(), 0);
    EXPECT_EQ(w->RebootCalls, 3);
    QTest::mouseClick(w->CancelBtn, Qt::LeftButton);
    // The closed window is deleted by a posted event, which would wait for an event loop. Sending
    // it by hand lets Current be checked at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TRebootWindow::Current(), nullptr);
}

TEST_F(CycleTest, AnotherProjectDatabase)
{
    TMainForm core;
    QString offered;
    // Takes the place of the file dialog. It reads offered at the time of the call, so the test
    // picks the next file by setting that string.
    core.OpenDb = [&](const QString &, const QString &, bool, QString &chosen) {
        chosen = offered;
        return true;
    };
    auto chosenName = [] { return IniFile().ReadString("Database", "Name"); };
    IniFile().WriteString("Database", "Name", "");
    offered = p->folder.path("ADAT/Uj");
    core.DbNameLabelClick(false);   // nobody with rights 100
    EXPECT_EQ(chosenName(), "");

    TDataSet &u = *p->dm.UserNowT;
    u.Edit();
    u.FieldByName("Rights")->SetAsInteger(100);
    u.Post();
    // the design database is connected: a restart would follow; keep it out
    p->dm.Connection->Close();
    core.DbNameLabelClick(false);
    // The name was offered without an extension and is stored with .accdb; its folder goes under a
    // key of its own.
    EXPECT_EQ(chosenName(), "Uj.accdb");
    EXPECT_EQ(IniFile().ReadString("Database", "Path"), p->folder.path("ADAT/"));

    offered = p->folder.path("ADAT/Masikdata.accdb");
    // A name ending in "data" looks like a saved-data file and is asked about first. With "no" the
    // stored name stays Uj.accdb, with "yes" it is replaced.
    p->folder.prompt.answerYes = false;
    core.DbNameLabelClick(false);
    EXPECT_EQ(p->folder.prompt.questions.last(),
              "Ez úgy néz ki mintha egy adat fájl volna. Biztos hogy ezt akarod megnyitni?");
    EXPECT_EQ(chosenName(), "Uj.accdb");
    p->folder.prompt.answerYes = true;
    core.DbNameLabelClick(false);
    EXPECT_EQ(chosenName(), "Masikdata.accdb");
    // The connection is shared, so it has to be open again for the later cases.
    p->dm.Connection->Open();
    u.Edit();
    u.FieldByName("Rights")->Clear();
    u.Post();
}

TEST_F(CycleTest, DatabaseLabelAndItsMenu)
{
    TMainForm core;
    TMainFormView view(&core);
    InstallCycleView(&view);
    auto *label = qobject_cast<QLabel *>(view.Pages->cornerWidget(Qt::TopRightCorner));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->objectName(), "DbNameLabel");
    EXPECT_EQ(label->text(), QFileInfo(DbName).completeBaseName());
    EXPECT_EQ(label->toolTip(), "Adatbázis: " + DbPath + DbName);
    auto *menu = label->findChild<QMenu *>("DbPopupMenu");
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction *a : menu->actions())
        items << (a->isSeparator() ? QString("-") : a->objectName() + ":" + a->text());
    EXPECT_EQ(items, QStringList({"NewDb:Új adatbázis", "LoadDb:Beolvas", "SaveAsDb:Mentés más néven", "-",
                                  "blzatimport1:Táblázat import"}));
    // a click asks for another database only from an administrator with rights 100
    int asked = 0;
    core.OpenDb = [&](const QString &, const QString &, bool, QString &) {
        ++asked;
        // False stands for a dialog that was cancelled, so the project in use stays as it is.
        return false;
    };
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(asked, 0);
    TDataSet &u = *p->dm.UserNowT;
    u.Edit();
    u.FieldByName("Rights")->SetAsInteger(100);
    u.Post();
    QTest::mouseClick(label, Qt::LeftButton);
    // The first menu item, NewDb, also goes through OpenDb: one call from the label and one from
    // here make 2.
    menu->actions().value(0)->trigger();
    EXPECT_EQ(asked, 2);
    u.Edit();
    u.FieldByName("Rights")->Clear();
    u.Post();
}

TEST_F(CycleTest, ExpressionEditShowsFailuresRed)
{
    TMainForm core;
    QLineEdit edit;
    // Red covers a formula that does not compile, an unknown name, a division by zero and also
    // '12:30', which can be read but gives a text and no number. An empty field is not a failure.
    const struct { const char *text; bool red; } cases[] = {
        {"1+2", false}, {"1+", true}, {"nincsilyen+1", true}, {"1/0", true}, {"'12:30'", true}, {"", false}};
    for (const auto &c : cases) {
        edit.setText(c.text);
        CalcValueChange(&edit);
        EXPECT_EQ(edit.palette().color(QPalette::Text) == QColor(Qt::red), c.red) << c.text;
    }
}

TEST_F(CycleTest, UnhandledExceptionsAreReportedAndMemoryOnesTwice)
{
    TMainForm core;
    core.MemLabel = "memory used: 1,234";
    QStringList shown;
    QObject::connect(&core, &TMainForm::errorInfoChanged, [&](const QString &t, bool) { shown << t; });
    core.ApplicationEvents1Exception("elveszett kapcsolat");
    core.ApplicationEvents1Exception("Out of memory");
    // One message for the lost connection and two for the memory text: the general one, then the
    // restart notice, which also carries MemLabel.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], "NEM KEZELT KIVÉTEL!!! elveszett kapcsolat\r\r");
    EXPECT_EQ(shown[1], "NEM KEZELT KIVÉTEL!!! Out of memory\r\r");
    EXPECT_EQ(shown[2], "Program újra indítás...\rOut of memory\rmemory used: 1,234");
    // an exhausted allocation says so whatever its text
    core.ApplicationEvents1Exception("std::bad_alloc", true);
    EXPECT_TRUE(shown.last().startsWith("Program újra indítás...\rstd::bad_alloc"));
}

// Last: the close handler closes the project's connections.
// The daily check of the minute jobs starts the compaction of a saved-data
// file over the limit; the cycle's timer keeps acting while it runs, and the
// window restarts the program when it is done. A failed backup sends the
// alert through the window's own mail.
TEST_F(CycleTest, CompactionRunsBesideTheCycleAndEndsThroughTheWindow)
{
    TDm &dm = p->dm;
    dm.ConnectData->Execute("CREATE TABLE Saved990 (Id INTEGER PRIMARY KEY, Idopont TEXT, AValue REAL, Pad BLOB)");
    // 300000 rows with 100 random bytes each make some 30 MB, far over the limit of 1 MiB set
    // below and enough work for scans to fall inside the run. Their date is years before the test
    // clock's.
    dm.ConnectData->Execute("INSERT INTO Saved990 (Idopont, AValue, Pad) WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                            "SELECT x + 1 FROM c WHERE x < 300000) SELECT '2020-01-01 00:00:00', x, randomblob(100) FROM c");
    dm.ConnectData->Execute("INSERT INTO Saved990 (Idopont, AValue) VALUES ('2026-03-01 00:00:00', 1)");
    // MaxDbSize is global, so its value is kept here and put back at the end.
    const qint64 keepLimit = MaxDbSize;
    MaxDbSize = 1 << 20;
    const QString mark = p->folder.path("restarted");
    // The restarted program inherits this variable and learns from it which file to create.
    qputenv("TV_TEST_RESTART_MARK", mark.toLocal8Bit());

    TMainForm core;
    dm.MainWindow = &core;
    core.ScanTime = 100;
    core.SkipSave = 0;
    // 11:00 is a minute 0. The next two lines make sure that the jobs are not held back: designer
    // mode was left 16 minutes ago, and the last minute run is a minute old.
    TClock::SetTestTime(QDateTime(QDate(2026, 3, 3), QTime(11, 0)));
    core.TervezoModLastTime = TClock::Now() - 16 * 60 / 86400.0;
    core.Cycle.LastMinuteTime = TClock::Now() - 60 / 86400.0;
    core.LastTick = TClock::Now();
    QTimer clock;   // the test clock follows the real one
    // Timer1 fires in real time but measures its ScanTime on the test clock, which stands still
    // unless it is moved. Without these steps no scan would act during the compaction.
    QObject::connect(&clock, &QTimer::timeout, [] { TClock::AdvanceTestTime(10); });
    clock.start(10);
    int ticksDuring = 0;
    TDateTime last = core.LastTick;
    QObject::connect(core.Timer1, &QTimer::timeout, [&] {
        // A changed LastTick shows that the cycle acted; that the timer fired would not be enough.
        if (CompactBusy && core.LastTick != last)
            ++ticksDuring;
        last = core.LastTick;
    });
    core.Timer1->start();
    core.TimerMinuteJobs();   // minute 0: the daily check
    EXPECT_TRUE(CompactBusy);
    EXPECT_TRUE(QTest::qWaitFor([] { return !CompactBusy; }, 120000));
    EXPECT_GT(ticksDuring, 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(mark); }, 20000));   // the restarted program
    EXPECT_FALSE(core.Timer1->isActive());
    ASSERT_TRUE(dm.ConnectData->Connected());
    // GROUP_CONCAT lists the time of each remaining row, so a single date means that the old rows
    // are gone and the recent one is kept.
    EXPECT_EQ(dm.ConnectData->ScalarValue("SELECT GROUP_CONCAT(Idopont) FROM Saved990").toString(), "2026-03-01 00:00:00");
    EXPECT_LT(QFileInfo(DbPath + DataDbName).size(), 1 << 20);

    // A backup that cannot be made: no restart, the alert mail is queued.
    QFile::remove(mark);
    QDir(DbPath + "BACKUP").removeRecursively();
    // A plain file now has the name of the backup folder, so the folder cannot be made and the
    // backup fails.
    QFile(DbPath + "BACKUP").open(QIODevice::WriteOnly);
    IniFile().WriteString("Database", "Alert e-mail", "gondnok@example.org");
    dm.CompactDat();
    EXPECT_TRUE(QTest::qWaitFor([] { return !CompactBusy; }, 30000));
    // Gives a restart, if one were under way, time to leave its mark.
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(mark));
    const QString body = dm.ConnectData->ScalarValue("SELECT Uzenet FROM SentEmail WHERE ToAddr = 'gondnok@example.org'").toString();
    EXPECT_TRUE(body.startsWith("A lemez megtelt ! ")) << body.toStdString();
    EXPECT_TRUE(body.contains("A lemez megtelt. Vagy egyéb probléma miatt")) << body.toStdString();
    // Left in place, this file would also make the backup of the next case's compaction fail.
    QFile::remove(DbPath + "BACKUP");
    // core ends with this case while dm lives on, so the pointer has to be cleared.
    dm.MainWindow = nullptr;
    MaxDbSize = keepLimit;
}

// A close while a compaction runs waits for it: the rows of the passes logged
// meanwhile are in the saved-data file when the close is done (the program
// ends there), and the compaction's own end restarts nothing.
TEST_F(CycleTest, CloseDuringACompactionWritesTheHeldRowsAndDoesNotRestart)
{
    TDm &dm = p->dm;
    dm.ConnectData->Execute("CREATE TABLE Saved991 (Id INTEGER PRIMARY KEY, Idopont TEXT, AValue REAL, Pad BLOB)");
    dm.ConnectData->Execute("INSERT INTO Saved991 (Idopont, AValue, Pad) WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                            "SELECT x + 1 FROM c WHERE x < 300000) SELECT '2020-01-01 00:00:00', x, randomblob(100) FROM c");
    const QString mark = p->folder.path("restarted");
    // The mark may be left from an earlier case, and its absence is what proves at the end that
    // nothing restarted.
    QFile::remove(mark);
    qputenv("TV_TEST_RESTART_MARK", mark.toLocal8Bit());

    TMainForm core;
    dm.MainWindow = &core;
    ASSERT_TRUE(IsSavingPC(dm.SetByPCT));
    TVarRow row;
    row.ID = 4711;
    row.ValueName = "Naplozott";
    row.Scale = 1;
    TVar *v = core.Vars->Add(row, false);
    // The table is named after the variable's ID, so the rows logged below are looked for in
    // Saved4711.
    ASSERT_TRUE(CheckSavedTable(dm.ConnectData, TSavedTableNeed{4711, 0, {0, 0, 0}}));
    v->ResetSavedData(dm.ConnectData);
    core.OldMin = TClock::NowQ().time().minute();

    dm.CompactDat();
    // Three passes, a second apart, log the values 1, 2 and 3 while the compaction is at work on
    // the file.
    for (int i = 1; i <= 3; ++i) {
        v->Value = double(i);
        core.AdatMentes();
        TClock::AdvanceTestTime(1000);
    }
    // If the compaction were already over, the rows would not have been held back and the case
    // would prove nothing.
    ASSERT_TRUE(CompactBusy);
    bool done = false;
    QString logged;
    core.FormClose([&] {
        done = true;
        // Read through a connection of its own inside the callback, so the rows must be in the
        // file at the moment the close reports that it is done.
        tvtest::RawDb file(DbPath + DataDbName);
        logged = file.value("SELECT GROUP_CONCAT(CAST(AValue AS INTEGER)) FROM Saved4711").toString();
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 120000));
    EXPECT_EQ(logged.toStdString(), "1,2,3");
    // a late end of the worker would reopen the file and restart
    EXPECT_TRUE(QTest::qWaitFor([] { return !CompactBusy; }, 120000));
    QTest::qWait(1500);
    EXPECT_FALSE(QFile::exists(mark));
    EXPECT_FALSE(dm.ConnectData->Connected());

    dm.Connection->Open();
    dm.ConnectData->Open();
    EXPECT_EQ(dm.ConnectData->ScalarValue("SELECT COUNT(*) FROM Saved991").toInt(), 0);   // the compaction's work
    // The next case closes the program again and expects exactly one such row.
    dm.ConnectData->Execute("DELETE FROM UserEvent WHERE UserEvent = 'Program bezárás'");   // the close's own row
    dm.MainWindow = nullptr;
}

TEST_F(CycleTest, ZCloseRunsInOrderAndLeavesNothingHalfWritten)
{
    TMainForm core;
    // Started only so that the checks below can see the close stop it.
    core.HandleEventTimer->start();
    // an edit left open by a page: posted before the connection closes
    TDataSet &s = *p->dm.SettingsT;
    s.Edit();
    s.FieldByName("RestartHours")->SetAsInteger(48);
    bool done = false;
    QElapsedTimer t;
    t.start();
    core.FormClose([&] { done = true; });
    // FormClose returns before it is finished: the flag is set and the timers stand at once, while
    // done comes later through the event loop.
    EXPECT_TRUE(core.FInFormClose);
    EXPECT_FALSE(core.Timer1->isActive());
    EXPECT_FALSE(core.HandleEventTimer->isActive());
    EXPECT_FALSE(done);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    // Measured in real time, since the test clock does not move here: the close takes at least a
    // second.
    EXPECT_GE(t.elapsed(), 1000);
    EXPECT_FALSE(p->dm.Connection->Connected());
    EXPECT_FALSE(p->dm.ConnectData->Connected());
    // Both connections are opened again so that the values are read from the files, not from what
    // the datasets hold.
    p->dm.Connection->Open();
    p->dm.ConnectData->Open();
    EXPECT_EQ(p->dm.Connection->ScalarValue("SELECT RestartHours FROM Settings").toInt(), 48);
    EXPECT_EQ(p->dm.ConnectData->ScalarValue("SELECT COUNT(*) FROM UserEvent WHERE UserEvent = 'Program bezárás'").toInt(), 1);
}

} // namespace

int main(int argc, char **argv)
{
    // Started again by TMainForm::Restart: say so and end.
    if (argc > 1 && qstrcmp(argv[1], "restart") == 0) {
        // The path comes from the test that caused the restart. Opening the file for writing
        // creates it, and that is what the test waits for.
        QFile mark(qEnvironmentVariable("TV_TEST_RESTART_MARK"));
        return mark.open(QIODevice::WriteOnly) ? 0 : 1;
    }
    // Qt picks its platform when the application object is made, so this has to be set before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
