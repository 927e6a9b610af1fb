// Data logging into the per-variable log tables of a real saved-data file.
#include "app/logging/DataLogger.h"
#include "app/logging/SaveDataPC.h"
#include "app/logging/StackExport.h"
#include "app/core/export/XlsxExport.h"
#include "common/Clock.h"
#include "database/Maintenance.h"
#include "support/ProjectDb.h"
#include "database/tables/ObjectTables.h"
#include "support/ProjectFixture.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// GoogleTest finds this by argument-dependent lookup, so it must stand in the global namespace,
// where QString lives, and not in the anonymous one below. Failed comparisons then show readable
// text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace tv;

namespace {

class DataLoggingTest : public ::testing::Test {
protected:
    // Every test starts at 07:59:30 with a logger wired to the project's two databases. The hooks
    // collect errors and chart points, so tests can check what was reported besides what was
    // written.
    void SetUp() override
    {
        TClock::SetTestTime(QDateTime(QDate(2026, 6, 1), QTime(7, 59, 30)));
        log.Vars = &p.vars;
        log.Data = p.dm->ConnectData;
        log.Design = p.dm->Connection;
        log.SavingPC = true;
        // Matches the minute of the test clock, so the first pass does not look like a new minute.
        log.OldMin = 59;
        log.Hooks.Error = [this](const QString &t) { errors << t; };
        // The sign records which kind of saving added the point: a negative ID is periodic, a
        // positive one is not.
        log.Hooks.AddGrafikonPoint = [this](TVar &v, bool periodic) { points << (periodic ? -v.ID : v.ID); };
    }
    // Adds a variable together with its Saved table. The order matters: the table is made with the
    // columns for the links first, and only then does ResetSavedData look for a last row in it.
    // The links l1 to l3 are IDs of other variables whose values are saved in the same row, 0
    // meaning none.
    TVar *Var(int id, int saveFlag, int l1 = 0, int l2 = 0, int l3 = 0)
    {
        TVarRow r;
        r.ID = id;
        r.ValueName = QStringLiteral("V") + QString::number(id);
        r.SaveFlag = saveFlag;
        r.Scale = 1;
        r.SaveLinkId1 = l1;
        r.SaveLinkId2 = l2;
        r.SaveLinkId3 = l3;
        TVar *v = p.vars.Add(r, false);
        TSavedTableNeed need{id, saveFlag, {l1, l2, l3}};
        CheckSavedTable(p.dm->ConnectData, need);
        v->ResetSavedData(p.dm->ConnectData);
        return v;
    }
    // "time|value|links..." per row of Saved<id>.
    QStringList Rows(int id)
    {
        QStringList out;
        for (const QVariantList &r : p.Saved("SELECT * FROM Saved" + QString::number(id) + " ORDER BY Id")) {
            QStringList cells;
            // Starts at column 1 to leave out Id, which only serves for the ordering, so expected
            // rows begin with the time.
            for (int i = 1; i < r.size(); ++i)
                cells << (r[i].isNull() ? QStringLiteral("NULL") : r[i].toString());
            out << cells.join('|');
        }
        return out;
    }
    // Saves at the current test time and moves the clock afterwards, so ms is the gap before the
    // next pass. The first Pass() of a test writes 07:59:30, the second 07:59:31.
    void Pass(qint64 ms = 1000)
    {
        log.AdatMentes();
        TClock::AdvanceTestTime(ms);
    }

    // Declared before the logger, because the logger keeps pointers into the project and members
    // are destroyed in reverse order.
    tvtest::Project p;
    TDataLogger log;
    QStringList errors;
    QList<int> points;
};

TEST(DataLoggingRules, DueTableAtEightAndOneMinuteLater)
{
    // 8:00 after 7:59 (a new hour): 1-7, 8 and 13; at 8:01 only 1.
    for (int flag = -1; flag <= 16; ++flag) {
        const bool at800 = (flag >= 1 && flag <= 8) || flag == 13;
        EXPECT_EQ(TDataLogger::Due(flag, 0, 8, true), at800) << flag;
        EXPECT_EQ(TDataLogger::Due(flag, 1, 8, false), flag == 1) << flag;
    }
    // Each bit of the mask stands for one link column: 0b101 has bits 0 and 2 set, so LinkValue1
    // and LinkValue3 are there and LinkValue2 is left out, with one placeholder less.
    EXPECT_EQ(TDataLogger::InsertSql(12, 0b101), "INSERT INTO Saved12 (Idopont, AValue, LinkValue1, LinkValue3) "
                                                 "VALUES (?, ?, ?, ?)");
    EXPECT_EQ(TDataLogger::StackKeySql(3), "select id from stackt3 where KeyValue=?");
}

// Flag 0 saves on change. When a value changes after unchanged passes, the old value is written
// once more at the last time it was seen, so a chart shows a step and not a slope across the whole
// hour.
TEST_F(DataLoggingTest, DenseRowsStepRowsNullsAndLinks)
{
    TVar *a = Var(1, 0, 2, 99, 3);   // link 2 names a missing variable
    TVar *b = Var(2, -1);
    TVar *c = Var(3, -1);
    b->Value = 7.5;
    c->Value = TVarValue::Null();
    a->Value = 1.5;
    Pass();                      // 07:59:30 first row
    Pass(3600 * 1000);           // still unchanged at 07:59:31, then an hour passes
    a->Value = 2.0;
    // This pass runs at 08:59:31 and writes two rows: 1.5 at 07:59:31, then 2 at 08:59:31. The
    // change to null one second later needs no step row, as 08:59:31 already has a row.
    Pass();                      // step row at the last unchanged time, then the change
    a->Value = TVarValue::Null();
    Pass();
    Pass();                      // null after null: nothing
    EXPECT_EQ(Rows(1), (QStringList{
                           "2026-06-01 07:59:30.000|1.5|7.5|NULL|NULL",
                           // the step row carries the links' last saved values
                           "2026-06-01 07:59:31.000|1.5|NULL|NULL|NULL",
                           "2026-06-01 08:59:31.000|2|7.5|NULL|NULL",
                           "2026-06-01 08:59:32.000|NULL|7.5|NULL|NULL",
                       }));
    // Three points for five passes: 1.5, 2 and null. The step row adds no point of its own.
    EXPECT_EQ(points, (QList<int>{1, 1, 1}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A PC that does not save still moves LastSavedValue and feeds the chart, so both follow the value
// although the table stays empty.
TEST_F(DataLoggingTest, NonSavingPcWritesNothingButFollowsTheValues)
{
    TVar *a = Var(1, 0);
    log.SavingPC = false;
    a->Value = 4.0;
    Pass();
    EXPECT_TRUE(Rows(1).isEmpty());
    EXPECT_EQ(a->LastSavedValue, TVarValue(4.0));
    EXPECT_EQ(points, QList<int>{1});
}

// Flag 7 runs hourly, 1 every minute and 13 at eight o'clock. The values change before each pass,
// so a missing row can only mean that the flag was not due.
TEST_F(DataLoggingTest, PeriodicRunsByCodeAndClockSetBack)
{
    TVar *hourly = Var(1, 7);
    TVar *everyMin = Var(2, 1);
    TVar *eight = Var(3, 13);
    hourly->Value = 1.0;
    everyMin->Value = 1.0;
    eight->Value = 1.0;
    // The minute goes from 59 to 0 and a new hour begins, so all three flags are due at this pass.
    // The 250 ms must not show up in the stored time.
    TClock::SetTestTime(QDateTime(QDate(2026, 6, 1), QTime(8, 0, 0, 250)));
    Pass();
    EXPECT_EQ(Rows(1), QStringList{"2026-06-01 08:00:00.000|1"});   // whole seconds
    EXPECT_EQ(Rows(3).size(), 1);
    hourly->Value = 2.0;
    everyMin->Value = 2.0;
    eight->Value = 2.0;
    TClock::SetTestTime(QDateTime(QDate(2026, 6, 1), QTime(8, 1, 0)));
    Pass();
    EXPECT_EQ(Rows(1).size(), 1);
    EXPECT_EQ(Rows(2).size(), 2);
    EXPECT_EQ(Rows(3).size(), 1);
    // Clock set back by ten minutes: periodic saving waits until 8:01 passes.
    everyMin->Value = 3.0;
    // The minute differs from that of the last run, yet nothing is saved, because 7:52 lies before
    // the 8:01 already served. Otherwise the table would get a second set of rows for the same
    // period.
    TClock::SetTestTime(QDateTime(QDate(2026, 6, 1), QTime(7, 52, 0)));
    Pass();
    EXPECT_EQ(Rows(2).size(), 2);
    TClock::SetTestTime(QDateTime(QDate(2026, 6, 1), QTime(8, 2, 0)));
    Pass();
    EXPECT_EQ(Rows(2).size(), 3);
}

TEST_F(DataLoggingTest, FailingTableLosesNothingAndWritesNoRowTwice)
{
    TVar *a = Var(1, 0);
    TVar *b = Var(2, 0);
    a->Value = 1.0;
    b->Value = 1.0;
    Pass();
    // This pass sees the values unchanged at 07:59:31 and then jumps a minute, so the changes
    // below need a step row and a change row each.
    Pass(60 * 1000);   // step rows will be needed
    a->Value = 2.0;
    b->Value = 2.0;
    // Takes the table away so that only the inserts of variable 2 fail, within the same pass that
    // writes variable 1.
    p.dm->ConnectData->Execute("ALTER TABLE Saved2 RENAME TO Saved2Away");
    Pass();
    EXPECT_EQ(Rows(1).size(), 3);   // the other variable is written
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.first().startsWith("A korábbi adatmentés nem sikerült."));
    EXPECT_EQ(b->LastSavedValue, TVarValue(1.0));   // not moved: tried again
    p.dm->ConnectData->Execute("ALTER TABLE Saved2Away RENAME TO Saved2");
    Pass();
    // The retry writes both the step row and the change that failed before. Four rows would mean
    // that part of the failed pass had been kept and then written again.
    EXPECT_EQ(Rows(2).size(), 3);   // first, step, change: each once
    EXPECT_EQ(b->LastSavedValue, TVarValue(2.0));
}

TEST_F(DataLoggingTest, FailingCommitKeepsTheRowsForTheNextPass)
{
    TVar *a = Var(1, 0);
    a->Value = 1.0;
    Pass();
    // A reader's shared lock (rollback journal): the inserts go in, COMMIT is BUSY.
    ASSERT_EQ(p.dm->ConnectData->ScalarValue("PRAGMA journal_mode").toString(), "delete");
    // With no timeout SQLite reports BUSY at once instead of waiting for the reader, which could
    // not finish during the pass anyway, as both run on this thread.
    p.dm->ConnectData->Execute("PRAGMA busy_timeout = 0");
    a->Value = 2.0;
    {
        tvtest::RawDb reader(DbPath + DataDbName);
        // BEGIN alone takes no lock in SQLite; the SELECT after it takes the shared lock, and the
        // open transaction holds it until the reader's COMMIT.
        reader.exec("BEGIN");
        reader.exec("SELECT COUNT(*) FROM Saved1");
        Pass();
        reader.exec("COMMIT");
    }
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Hiba az adatok sűrű mentése commitkor! ")) << errors[0].toStdString();
    // LastSavedValue may move only after a successful commit. Had it moved to 2 here, the next
    // pass would see no change and the value would be missing from the table.
    EXPECT_EQ(a->LastSavedValue, TVarValue(1.0));
    Pass();
    // The failed pass ran at 07:59:31 and left nothing behind. The value 2 is written by the next
    // pass with that pass's own time, 07:59:32.
    EXPECT_EQ(Rows(1), (QStringList{"2026-06-01 07:59:30.000|1", "2026-06-01 07:59:32.000|2"}));
    EXPECT_EQ(a->LastSavedValue, TVarValue(2.0));
}

// While CompactBusy is set, rows are queued in memory with their own times and link values, and
// the first pass after it writes them ahead of its new rows. Rows are read back by Id, so the
// expected lists check the order too.
TEST_F(DataLoggingTest, RowsOfPassesDuringACompactionAreHeldAndWrittenAfter)
{
    TVar *a = Var(1, 0);
    TVar *b = Var(2, 0, 1);
    a->Value = 1.0;
    b->Value = 10.0;
    Pass();
    // The compaction closes the connection while it works.
    CompactBusy = true;
    p.dm->ConnectData->Close();
    a->Value = 2.0;
    Pass();
    a->Value = 3.0;
    b->Value = 11.0;
    Pass();
    // Two rows of variable 1, with 2 and 3, and two of variable 2: the step row with 10 at
    // 07:59:31 and the change to 11 at 07:59:32.
    EXPECT_EQ(log.HeldRows(), 4u);
    // Unlike after a failed write, the last saved value moves on for held rows, since they are
    // already queued and must not be produced again.
    EXPECT_EQ(a->LastSavedValue, TVarValue(3.0));
    // The flag is global, so it has to be cleared before the test ends or later tests would hold
    // their rows as well.
    CompactBusy = false;
    p.dm->ConnectData->Open();
    a->Value = 4.0;
    Pass();
    EXPECT_EQ(log.HeldRows(), 0u);
    EXPECT_EQ(Rows(1), (QStringList{"2026-06-01 07:59:30.000|1", "2026-06-01 07:59:31.000|2",
                                    "2026-06-01 07:59:32.000|3", "2026-06-01 07:59:33.000|4"}));
    EXPECT_EQ(Rows(2), (QStringList{"2026-06-01 07:59:30.000|10|1", "2026-06-01 07:59:31.000|10|2",
                                    "2026-06-01 07:59:32.000|11|3"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The inserts are prepared once and kept: whatever changes the table or the
// connection under them between passes, the next row lands where a fresh
// statement would put it, without an error.
TEST_F(DataLoggingTest, KeptStatementsFollowTablesAndConnection)
{
    TVar *a = Var(1, 0);
    TConnection other("other");
    const QString otherCs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + DbPath + "Other.mdb";
    ASSERT_TRUE(TConnection::CreateDatabaseFile(otherCs));
    other.SetConnectionString(otherCs);
    other.Open();
    // The second database needs a Saved1 of the same shape, since the last change only points the
    // logger to it and creates nothing.
    CheckSavedTable(&other, TSavedTableNeed{1, 0, {0, 0, 0}});

    struct Change {
        const char *what;
        std::function<void()> run;
        // The connection on which the row written after the change is expected.
        TConnection *rowsIn;
    };
    TConnection *data = p.dm->ConnectData;
    // The changes build on each other and run in this order. The last one leaves the logger on the
    // other connection, so it has to stay at the end.
    const QList<Change> changes = {
        {"connection closed and opened again", [&] { data->Close(); data->Open(); }, data},
        {"table dropped and made again", [&] {
             data->Execute("DROP TABLE Saved1");
             CheckSavedTable(data, TSavedTableNeed{1, 0, {0, 0, 0}});
         }, data},
        {"table renamed away and another put in its place", [&] {
             data->Execute("ALTER TABLE Saved1 RENAME TO Saved1Old");
             // A renamed table keeps its indexes under their old names, and index names are unique
             // within an SQLite database. Without this the new Saved1 could not get its own
             // Saved1Idopont.
             data->Execute("DROP INDEX Saved1Idopont");
             CheckSavedTable(data, TSavedTableNeed{1, 0, {0, 0, 0}});
         }, data},
        {"another connection", [&] { log.Data = &other; }, &other},
    };
    double v = 0;
    // A new number for every pass makes each of them write a row, and the newest row tells which
    // pass it came from.
    a->Value = ++v;
    Pass();
    for (const Change &c : changes) {
        c.run();
        a->Value = ++v;
        Pass();
        EXPECT_TRUE(errors.isEmpty()) << c.what << ": " << errors.join('\n').toStdString();
        errors.clear();
        EXPECT_EQ(c.rowsIn->ScalarValue("SELECT AValue FROM Saved1 ORDER BY Id DESC").toDouble(), v) << c.what;
        EXPECT_EQ(a->LastSavedValue, TVarValue(v)) << c.what;
    }
    // The table was made anew by the second change and got one row, the value 3, before the third
    // change renamed it. A second row would mean that a kept statement still wrote to the renamed
    // table.
    EXPECT_EQ(data->ScalarValue("SELECT count(*) FROM Saved1Old").toInt(), 1);
}

// Text that reads as a number is stored as that number. The two later texts do not convert, so
// they give no row, and the second one adds no further error.
TEST_F(DataLoggingTest, TextThatIsNoNumberIsReportedOnce)
{
    TVar *s = Var(1, 0);
    s->Value = TVarValue(QStringLiteral("12.5"));
    Pass();
    s->Value = TVarValue(QStringLiteral("1); DROP TABLE Saved1; --"));
    Pass();
    s->Value = TVarValue(QStringLiteral("x"));
    Pass();
    EXPECT_EQ(Rows(1), QStringList{"2026-06-01 07:59:30.000|12.5"});
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(DataLoggingTest, LastRowsOfManyTablesAreReadInChunks)
{
    TVar *a = Var(1, 0);
    TVar *empty = Var(2, 0);
    TVar *missing = Var(3, 0);
    p.dm->ConnectData->Execute("INSERT INTO Saved1 (Idopont, AValue) VALUES ('2026-05-01 10:00:00', 1), "
                               "('2026-05-01 11:00:00.250', 2.5)");
    p.dm->ConnectData->Execute("DROP TABLE Saved3");
    for (TVar *v : {a, empty, missing}) {
        // Marker values that no table contains: a variable still holding 9 afterwards was not
        // touched, one holding null was reset from an empty table.
        v->LastSavedValue = 9.0;
        v->LastSavedTime = 1;
    }
    // The limit of 2 is below the number of variables, so the reading cannot rely on everything
    // fitting into one chunk.
    ResetSavedDataBatch(p.dm->ConnectData, {a, empty, missing}, 2);
    EXPECT_EQ(a->LastSavedValue, TVarValue(2.5));
    EXPECT_EQ(FormatDateTime("YYYY-MM-DD HH:NN:SS.ZZZ", a->LastSavedTime), "2026-05-01 11:00:00.250");
    EXPECT_TRUE(empty->LastSavedValue.IsNull());
    EXPECT_EQ(missing->LastSavedValue, TVarValue(9.0));   // a missing table keeps what there is

    // The same from the rows the start's worker read on its own connection;
    // a table made after that read is read by its variable itself.
    const TLastSavedRows read = StartSavedDataRead(DbPath + DataDbName)->lastRows.get();
    // Var creates Saved4 only after get() has returned the worker's result, so this table is
    // unknown to the rows that were read and has to be looked up on the connection given below.
    TVar *later = Var(4, 0);
    p.dm->ConnectData->Execute("INSERT INTO Saved4 (Idopont, AValue) VALUES ('2026-05-02 00:00:00', 4)");
    p.dm->ConnectData->Execute("INSERT INTO Saved1 (Idopont, AValue) VALUES ('2026-05-02 00:00:00', 7)");
    for (TVar *v : {a, empty, missing, later}) {
        v->LastSavedValue = 9.0;
        v->LastSavedTime = 1;
    }
    // For tables the worker saw, its result counts even if newer rows exist by now. So the row
    // with 7 is ignored for variable 1, while variable 4 gets its 4 from the database.
    ResetSavedDataFrom(read, p.dm->ConnectData, {a, empty, missing, later});
    EXPECT_EQ(a->LastSavedValue, TVarValue(2.5));   // as read, not the row added since
    EXPECT_EQ(FormatDateTime("YYYY-MM-DD HH:NN:SS.ZZZ", a->LastSavedTime), "2026-05-01 11:00:00.250");
    EXPECT_TRUE(empty->LastSavedValue.IsNull());
    EXPECT_EQ(empty->LastSavedTime, 0);
    EXPECT_EQ(missing->LastSavedValue, TVarValue(9.0));
    EXPECT_EQ(later->LastSavedValue, TVarValue(4.0));
}

// The result must not depend on how the tables are divided among workers. The batch read on the
// open connection gives the expected values, and every split is compared both as raw rows and as
// applied to the variables.
TEST_F(DataLoggingTest, LastRowsSplitOverWorkersEqualOneWorkers)
{
    // More tables than a statement's chunk, some empty, IDs with gaps.
    std::vector<TVar *> vars;
    // One transaction around all the tables and rows, as SQLite would otherwise commit each
    // statement on its own.
    p.dm->ConnectData->BeginTrans();
    for (int i = 1; i <= 450; ++i) {
        // The IDs are unique but neither continuous nor rising: i = 4 gives 16 and i = 5 gives 15.
        const int id = i * 3 + i % 5;
        TVarRow r;
        r.ID = id;
        r.ValueName = QStringLiteral("V") + QString::number(id);
        r.SaveFlag = 0;
        r.Scale = 1;
        vars.push_back(p.vars.Add(r, false));
        const QString table = QStringLiteral("Saved") + QString::number(id);
        p.dm->ConnectData->Execute("CREATE TABLE " + table + " (Id INTEGER PRIMARY KEY, Idopont DATETIME, AValue FLOAT)");
        // Gives 0 to 3 rows per table, and every ninth table holds nulls only. For i = 7 there are
        // three rows, and the last one, at 10:02, has 7 * 1.5 + 2 = 12.5.
        for (int k = 0; k < i % 4; ++k)
            p.dm->ConnectData->Execute("INSERT INTO " + table + " (Idopont, AValue) VALUES (?, ?)",
                                       {QStringLiteral("2026-05-01 10:%1:00.125").arg(k, 2, 10, QLatin1Char('0')),
                                        i % 9 == 0 ? QVariant() : QVariant(i * 1.5 + k)});
    }
    p.dm->ConnectData->CommitTrans();
    ResetSavedDataBatch(p.dm->ConnectData, vars);
    std::vector<std::pair<TVarValue, TDateTime>> expected;
    for (TVar *v : vars)
        expected.emplace_back(v->LastSavedValue, v->LastSavedTime);

    const TLastSavedRows one = StartSavedDataRead(DbPath + DataDbName, 0)->lastRows.get();
    ASSERT_GE(one.tables.size(), 450);
    for (const int workers : {1, 2, 3}) {
        SCOPED_TRACE(workers);
        const auto start = StartSavedDataRead(DbPath + DataDbName, workers);
        EXPECT_FALSE(start->verdict.get().damaged);
        const TLastSavedRows split = start->lastRows.get();
        EXPECT_EQ(split.tables, one.tables);
        EXPECT_EQ(split.rows, one.rows);
        for (TVar *v : vars) {
            // Overwritten before each round, otherwise correct values left from the previous
            // worker count would hide a variable that was not set.
            v->LastSavedValue = 9.0;
            v->LastSavedTime = 1;
        }
        ResetSavedDataFrom(split, p.dm->ConnectData, vars);
        for (size_t i = 0; i < vars.size(); ++i) {
            EXPECT_EQ(vars[i]->LastSavedValue, expected[i].first) << vars[i]->ID;
            EXPECT_EQ(vars[i]->LastSavedTime, expected[i].second) << vars[i]->ID;
        }
    }
}

// A stack row is written at most once per hour and only for a key value that is not in the table
// yet. Every call here differs in just one of these conditions.
TEST_F(DataLoggingTest, StackRowsOncePerNewKey)
{
    TConnection *d = p.dm->Connection;
    d->Execute("INSERT INTO StackT (ID, StackName) VALUES (4, 'Adag')");
    // Variable 1 is the key and variable 2 the first value. The second value field is 0, thus
    // unused, and the third names variable 77, which does not exist; both end up as NULL in the
    // row.
    d->Execute("INSERT INTO StackFieldsT (StackID, KeyField, ValueField0, ValueField1, ValueField2) "
               "VALUES (4, 1, 2, 0, 77)");
    SyncStackTable(p.dm->StackValuesT, 4);
    TVar *key = Var(1, -1);
    TVar *val = Var(2, -1);
    key->Value = TVarValue::Null();
    val->Value = 3.25;
    // The call with the null key already uses up this hour, so the valid key set next has to wait
    // for the following one.
    log.SaveStack();   // null key: no row
    key->Value = 100.0;
    log.SaveStack();   // same hour: nothing
    EXPECT_TRUE(p.Saved("SELECT * FROM stackt4").isEmpty());
    TClock::AdvanceTestTime(3600 * 1000);
    log.SaveStack();
    TClock::AdvanceTestTime(3600 * 1000);
    log.SaveStack();   // key already there
    const auto rows = p.Saved("SELECT keyvalue, value0, value1, value2 FROM stackt4");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toDouble(), 100.0);
    EXPECT_EQ(rows[0][1].toDouble(), 3.25);
    EXPECT_TRUE(rows[0][2].isNull());
    EXPECT_TRUE(rows[0][3].isNull());
}

TEST_F(DataLoggingTest, SavingPcIsSettled)
{
    TConnection *d = p.dm->Connection;
    // This PC's row was made with SaveData set; none marked: it marks itself.
    d->Execute("UPDATE SetByPC SET SaveData=0");
    // The update went past the dataset through plain SQL, so it has to be read again before the
    // code below relies on it.
    p.dm->SetByPCT->Requery();
    int chooserShown = 0;
    // With no PC marked, this one marks itself. After the insert below two are marked, which
    // cannot be settled without the user, so the chooser opens; the count of 1 covers both calls.
    SettleSavingPC(d, p.dm->SetByPCT, [&] { ++chooserShown; });
    EXPECT_TRUE(IsSavingPC(p.dm->SetByPCT));
    EXPECT_EQ(p.Design("SELECT COUNT(*) FROM SetByPC WHERE SaveData=1")[0][0].toInt(), 1);
    d->Execute("INSERT INTO SetByPC (SaveData, PcName) VALUES (1, 'MASIK')");
    SettleSavingPC(d, p.dm->SetByPCT, [&] { ++chooserShown; });
    EXPECT_EQ(chooserShown, 1);

    TSaveDataPCForm form(d);
    ASSERT_EQ(form.Rows.size(), 2);
    // FormClose returns the reason why the form may not close, or an empty text once exactly one
    // PC is marked. Two marked rows and none give different messages.
    EXPECT_EQ(form.FormClose(), "Több PC van kijelölve. Csak egy lehet.");
    form.SetSaveData(0, false);
    form.SetSaveData(1, false);
    EXPECT_EQ(form.FormClose(), "Nincs PC kijelölve. Egyet ki kell jelölni.");
    form.SetSaveData(1, true);
    EXPECT_EQ(form.FormClose(), "");
    EXPECT_EQ(p.Design("SELECT PcName FROM SetByPC WHERE SaveData=1")[0][0].toString(), "MASIK");
}

TEST(StackExport, NameRuleAndXlsxReadBack)
{
    tvtest::ProgramFolder pf;
    // The default name is built from the stack's ID and the two ends of the exported range, in the
    // VeremExcel folder of the program.
    const QString file = StackExportFileName(4, "100", "200");
    EXPECT_EQ(file, pf.path("VeremExcel/Stack4_100_200.xlsx"));
    QString error;
    ASSERT_TRUE(ExportXlsx(file, {"Időpont", "Kulcs", "Érték"},
                           {{QDateTime(QDate(2026, 6, 1), QTime(8, 0)), 100.0, QVariant()},
                            {QDateTime(QDate(2026, 6, 1), QTime(9, 0)), 101.0, "szöveg"}},
                           &error))
        << error.toStdString();
    // Reads the workbook back with openpyxl, independently of the code that wrote it. The empty
    // variant comes back as None, and 100.0 as the integer 100.
    QProcess py;
    // Debian's interpreter, where python3-openpyxl lives.
    py.start("/usr/bin/python3", {"-c", "import openpyxl,sys\n"
                               "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                               "for r in ws.iter_rows(values_only=True): print(r)",
                         file});
    ASSERT_TRUE(py.waitForFinished(30000));
    const QString out = QString::fromUtf8(py.readAllStandardOutput());
    EXPECT_EQ(out, "('Időpont', 'Kulcs', 'Érték')\n"
                   "(datetime.datetime(2026, 6, 1, 8, 0), 100, None)\n"
                   "(datetime.datetime(2026, 6, 1, 9, 0), 101, 'szöveg')\n")
        << QString::fromUtf8(py.readAllStandardError()).toStdString();
    // A name from the settings replaces the whole rule, so the ID and the range no longer matter.
    IniFile().WriteString("STACK", "FileName", pf.path("x/y.xlsx"));
    EXPECT_EQ(StackExportFileName(4, "1", "2"), pf.path("x/y.xlsx"));
}

// A child process logs and reports each pass after its commit. Whatever it reported before being
// killed must be in the file when this process opens it.
TEST(LoggingRobustness, KillDuringLoggingLosesNoCommittedRow)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/KillData.mdb";
    QProcess child;
    child.start(LOGGING_CHILD, {file});
    ASSERT_TRUE(child.waitForStarted(10000));
    int last = 0;
    QByteArray out;
    while (last < 30 && child.waitForReadyRead(20000)) {
        // The output is collected and parsed from the start each time, because a read may end in
        // the middle of a line. A cut number such as 3 from 31 is only smaller, so last never
        // claims more than was committed.
        out += child.readAllStandardOutput();
        const QList<QByteArray> lines = out.split('\n');
        for (const QByteArray &l : lines)
            if (l.startsWith("committed "))
                last = qMax(last, l.mid(10).toInt());
    }
    ASSERT_GE(last, 30);
    child.kill();   // SIGKILL, mid-transaction most likely
    child.waitForFinished(10000);
    // Whatever it printed after the last read was committed too; what was read counts.
    TConnection c("killcheck");
    c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file);
    c.Open();
    // Runs after the first access has let SQLite roll back a transaction the kill may have left
    // unfinished.
    EXPECT_EQ(c.ScalarValue("PRAGMA integrity_check").toString(), "ok");
    for (int id = 1; id <= 50; ++id) {
        const QString t = "Saved" + QString::number(id);
        // Rows of later passes are left out by the condition, so they cannot make up for a lost
        // one. With last = 30, each of the 50 tables must hold at least 30 rows with values up to
        // 30.
        EXPECT_GE(c.ScalarValue("SELECT COUNT(*) FROM " + t + " WHERE AValue <= " + QString::number(last)).toInt(),
                  last)
            << t.toStdString();
    }
    c.Close();
}

} // namespace

int main(int argc, char **argv)
{
    // The QProcess tests above expect an application object, so it must exist before the first
    // test runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
