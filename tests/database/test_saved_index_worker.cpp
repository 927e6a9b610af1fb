// The upgrade that gives older log tables their time index, on its worker
// thread against a real SQLite file: every table gets it, tables made
// meanwhile too, a stop leaves each table whole and the next run finishes.
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/tables/ObjectTables.h"
#include "database/tables/SavedIndexWorker.h"
#include "support/ProjectDb.h"
#include "support/TestEnv.h"
#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>
#include <mutex>

using namespace tv;
using tvtest::RawDb;

namespace {

constexpr int kTables = 40;

class SavedIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        tvtest::EnsureApp();
        MsSqlMode = false;
        QDir().mkpath(pf.path("ADAT"));
    }
    QString saved() const { return pf.path("ADAT/TarvolinData.mdb"); }
    QString connectionString() const { return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + saved(); }

    // Older log tables: no index, a few rows each.
    void MakeOldTables(RawDb &d, int from, int count)
    {
        for (int id = from; id < from + count; ++id) {
            d.exec(QString("CREATE TABLE Saved%1 (Id INTEGER PRIMARY KEY, Idopont TEXT NOT NULL, AValue DOUBLE)").arg(id));
            for (int r = 0; r < 3; ++r)
                d.exec(QString("INSERT INTO Saved%1 (Idopont, AValue) VALUES (?, ?)").arg(id),
                       {QString("2024-01-0%1 00:00:00").arg(r + 1), id * 10 + r});
        }
    }
    QStringList Unindexed()
    {
        TConnection c("check");
        c.SetConnectionString(connectionString());
        c.Open();
        return SavedTablesWithoutTimeIndex(&c);
    }
    // Every log table has no index or exactly its time index, the file checks
    // whole (index contents included) and no row was lost.
    void ExpectConsistent(RawDb &d, int tables)
    {
        EXPECT_EQ(d.value("PRAGMA integrity_check").toString(), "ok");
        for (const auto &r : d.rows("SELECT tbl_name, count(*) FROM sqlite_master WHERE type = 'index' "
                                    "GROUP BY tbl_name"))
            EXPECT_EQ(r[1].toInt(), 1) << r[0].toString().toStdString();
        EXPECT_EQ(d.value("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 'Saved%'").toInt(),
                  tables);
        EXPECT_EQ(d.value("SELECT sum(AValue) FROM Saved7").toDouble(), 70 + 71 + 72);
    }
    tvtest::ProgramFolder pf;
};

TEST_F(SavedIndex, EveryOldTableAndOnesMadeMeanwhileAreIndexed)
{
    {
        RawDb d(saved());
        MakeOldTables(d, 1, kTables);
        d.exec("CREATE TABLE Other (x INTEGER)");
    }
    ASSERT_EQ(Unindexed().size(), kTables);

    TSavedIndexWorker w;
    w.ChunkTables = 4;
    QStringList errors;
    std::mutex m;
    w.OnError = [&](const QString &e) {
        std::lock_guard<std::mutex> l(m);
        errors << e;
    };
    // After the first transaction another connection adds an older table.
    bool added = false;
    w.OnCommitted = [&] {
        if (std::exchange(added, true))
            return;
        RawDb d(saved());
        MakeOldTables(d, 500, 1);
    };
    w.Start(connectionString());
    w.Wait();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(added);
    EXPECT_EQ(Unindexed(), QStringList());
    EXPECT_EQ(w.Indexed(), kTables + 1);
    RawDb d(saved());
    ExpectConsistent(d, kTables + 1);
    EXPECT_EQ(d.value("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Other'").toInt(), 0);
    EXPECT_EQ(d.value("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Saved500'").toString(),
              "Saved500Idopont");
}

TEST_F(SavedIndex, AStopLeavesEachTableWholeAndTheNextRunFinishes)
{
    {
        RawDb d(saved());
        MakeOldTables(d, 1, kTables);
    }
    {
        TSavedIndexWorker w;
        w.ChunkTables = 3;
        int commits = 0;
        // Stopped mid-way, between two statements of a transaction.
        w.OnCommitted = [&] {
            if (++commits == 2)
                w.RequestStop();
        };
        w.Start(connectionString());
        w.Wait();
        EXPECT_EQ(w.Indexed(), 6);
    }
    EXPECT_EQ(Unindexed().size(), kTables - 6);
    {
        RawDb d(saved());
        ExpectConsistent(d, kTables);
    }

    // The next run (the next start) does the rest; the destructor stops a
    // running worker and waits for it.
    TSavedIndexWorker w;
    w.Start(connectionString());
    w.Wait();
    EXPECT_EQ(w.Indexed(), kTables - 6);
    EXPECT_EQ(Unindexed(), QStringList());
    RawDb d(saved());
    ExpectConsistent(d, kTables);
}

// The start no longer indexes older tables itself: it hands them to the
// worker and goes on; the last logged value is read all the same.
TEST_F(SavedIndex, TheStartHandsOlderTablesToTheWorker)
{
    { tvtest::Start first; }
    int id = 0;
    {
        RawDb design(pf.path("ADAT/Tarvolin.accdb"));
        design.exec("UPDATE ValuesSets SET SaveFlag = 0");
        id = design.value("SELECT min(ID) FROM ValuesSets").toInt();
        RawDb d(saved());
        d.exec(QString("DROP TABLE IF EXISTS Saved%1").arg(id));
        MakeOldTables(d, id, 1);
        MakeOldTables(d, 7, 1);   // no variable's, indexed all the same
    }
    ASSERT_GT(id, 0);
    tvtest::Start s;
    s.dm.SavedIndexWorker().Wait();
    EXPECT_EQ(s.dm.SavedIndexWorker().Indexed(), 2);
    EXPECT_TRUE(pf.errors.isEmpty()) << pf.errors.join('\n').toStdString();
    EXPECT_EQ(Unindexed(), QStringList());
    ASSERT_EQ(s.vars.Count(), 1);
    EXPECT_EQ(s.vars.Items(0)->LastSavedValue.Number(), id * 10 + 2);
}

} // namespace
