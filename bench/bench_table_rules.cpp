// Rename and delete of one variable in a 20 000-variable project on real
// SQLite files, with every rule (20 000 controls, 2 000 conditions naming
// variables, log tables, mirrors filled), and the address and name services.
// Beside each figure: the bare SQLite statement that stores the same row
// change, measured in the same run.

#include "app/core/MainForm.h"
#include "common/IniFile.h"
#include "common/ProgramDir.h"
#include "database/Dm.h"
#include "database/VarNames.h"
#include "database/vars/Var.h"
#include "tests/support/MainWindowProject.h"
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tv;

namespace {

// Also serves as the ID offset between the two PLCs: PLC 1 holds IDs 1 to 20000 and PLC 2 holds
// 20001 to 40000.
constexpr int kVars = 20000;

// Builds a complete project in a temporary directory. The order in the constructor matters: paths
// first, then a short-lived data module that creates the database, then the bulk rows, and last
// the main window that works on them.
class Project {
public:
    Project()
    {
        SetProgramDir(dir.path());
        SetIniFileName(dir.path() + QStringLiteral("/tarvolin.ini"));
        QDir().mkpath(dir.path() + QStringLiteral("/ADAT"));
        {
            // The inner scope closes this data module again before Fill() writes to the same
            // database file through its own connection.
            TDm first;   // the files and default rows
            first.DataModuleCreate();
        }
        // Has to come before Start(), so that the window and its data module find the rows already
        // in the file.
        Fill();
        project.Start();
        mf = project.mf.get();
        dm = project.dm.get();
    }
    ~Project()
    {
        project.Stop();
        QSqlDatabase::removeDatabase(QStringLiteral("bench_raw"));
    }
    // A second connection to the same file, opened on the first call and reused by name
    // afterwards. Its statements go straight to SQLite, past the datasets and their rules, which
    // is what the peer figures need.
    QSqlDatabase Raw()
    {
        if (!QSqlDatabase::contains(QStringLiteral("bench_raw"))) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_raw"));
            db.setDatabaseName(dir.path() + QStringLiteral("/ADAT/Tarvolin.accdb"));
            db.open();
        }
        return QSqlDatabase::database(QStringLiteral("bench_raw"));
    }

    // Declared before project and therefore destroyed after it, so the directory outlives
    // everything that has files open in it.
    QTemporaryDir dir;
    tvtest::MainWindowProject project;
    TMainForm *mf = nullptr;
    TDm *dm = nullptr;

private:
    void Fill()
    {
        QSqlDatabase db = Raw();
        QSqlQuery q(db);
        // One transaction around all 62 000 inserts; without it SQLite would commit every row on
        // its own.
        db.transaction();
        q.exec(QStringLiteral("DELETE FROM ValuesSets"));
        q.prepare(QStringLiteral("INSERT INTO ValuesSets (ID, PlcID, FCode, Block, ValueName, WordNo, TypeI, Scale, SaveFlag) "
                                 "VALUES (?, 1, 3, 'B', ?, ?, 3, 1, ?)"));
        // ID is one ahead of the number in the name: i = 10000 gives ID 10001, Value10000 and
        // WordNo 10000. The benchmarks below pick their rows by this relation.
        for (int i = 0; i < kVars; ++i) {
            q.bindValue(0, i + 1);
            q.bindValue(1, QStringLiteral("Value%1").arg(i));
            q.bindValue(2, i);
            // Every tenth variable gets SaveFlag 1, which makes 2 000 of them; the others get -1.
            q.bindValue(3, i % 10 == 0 ? 1 : -1);
            q.exec();
        }
        // A second PLC holding 20 000 blocks.
        q.prepare(QStringLiteral("INSERT INTO ValuesSets (ID, PlcID, FCode, Block, ValueName, WordNo, TypeI, Scale, SaveFlag) "
                                 "VALUES (?, 2, 3, ?, 'x', ?, 3, 1, -1)"));
        for (int i = 0; i < kVars; ++i) {
            q.bindValue(0, kVars + i + 1);
            q.bindValue(1, QStringLiteral("Blk%1").arg(i));
            q.bindValue(2, i);
            q.exec();
        }
        q.prepare(QStringLiteral("INSERT INTO Controls (MapID, ControlType, CaptionValue, Visible) VALUES (1, '4', ?, ?)"));
        for (int i = 0; i < kVars; ++i) {
            q.bindValue(0, QStringLiteral("B.Value%1").arg(i));
            // Two captions in three are null. The rest name a variable other than the control's
            // own, spread by the factor 7: i = 3000 gives 21000 % 20000, so B.Value1000>0.
            q.bindValue(1, i % 3 ? QString() : QStringLiteral("B.Value%1>0").arg((i * 7) % kVars));
            q.exec();
        }
        q.prepare(QStringLiteral("INSERT INTO EventExp (ExpOn, ExpOff) VALUES (?, ?)"));
        for (int i = 0; i < 2000; ++i) {
            // Steps by ten up to Value19990, so each event names one of the variables with
            // SaveFlag 1.
            q.bindValue(0, QStringLiteral("B.Value%1 > 10").arg(i * 10));
            q.bindValue(1, QStringLiteral("B.Value%1 < 5").arg(i * 10));
            q.exec();
        }
        db.commit();
    }
};

Project &P()
{
    // Built on the first call and kept until the process ends. The benchmarks share it, so each
    // one sees the rows that earlier ones renamed or deleted.
    static Project *p = new Project;
    return *p;
}

void BM_RenameVariable(benchmark::State &state)
{
    Project &p = P();
    TDataSet *v = p.dm->ValuesSetsT;
    v->Locate(QStringLiteral("ID"), Variant(qint64(10001)));
    bool flip = false;
    for (auto _ : state) {
        v->Edit();
        // The two names alternate so that every Post() stores a real change. An even number of
        // iterations ends on Value10000 again, which the next repetition expects, as it starts
        // with flip false.
        v->FieldByName(QStringLiteral("ValueName"))->SetAsString(flip ? QStringLiteral("Value10000") : QStringLiteral("Ren10000"));
        v->Post();
        flip = !flip;
    }
    state.SetLabel("aim <= 20 ms; peer: BM_RenameVariable_SqliteUpdate");
}
BENCHMARK(BM_RenameVariable)->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RenameVariable_SqliteUpdate(benchmark::State &state)
{
    QSqlQuery q(P().Raw());
    // The neighbouring row, Value10001, so the two rename benchmarks don't disturb each other. No
    // transaction is opened, so each UPDATE commits by itself.
    q.prepare(QStringLiteral("UPDATE ValuesSets SET ValueName = ? WHERE ID = 10002"));
    bool flip = false;
    for (auto _ : state) {
        q.bindValue(0, flip ? QStringLiteral("Value10001") : QStringLiteral("Ren10001"));
        q.exec();
        flip = !flip;
    }
}
BENCHMARK(BM_RenameVariable_SqliteUpdate)->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DeleteVariable(benchmark::State &state)
{
    Project &p = P();
    TDataSet *v = p.dm->ValuesSetsT;
    // Forty iterations use up IDs 5000 to 5039 for good. With repetitions the function would start
    // at 5000 again and look for rows that are gone. The Locate() is part of the measured time.
    int id = 5000;
    for (auto _ : state) {
        v->Locate(QStringLiteral("ID"), Variant(qint64(id++)));
        v->Delete();
    }
}
BENCHMARK(BM_DeleteVariable)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_DeleteVariable_SqliteDelete(benchmark::State &state)
{
    QSqlQuery q(P().Raw());
    q.prepare(QStringLiteral("DELETE FROM ValuesSets WHERE ID = ?"));
    // A range of its own, 6000 to 6039, clear of the rows that BM_DeleteVariable removes.
    int id = 6000;
    for (auto _ : state) {
        q.bindValue(0, id++);
        q.exec();
    }
}
BENCHMARK(BM_DeleteVariable_SqliteDelete)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_FindFreeAddress(benchmark::State &state)
{
    P();
    int w0 = -1, b0 = 0;
    // Untimed, so that reading the index after the writes of earlier benchmarks doesn't fall into
    // the first measured round.
    FindFreeAddress(1, 3, w0, 1, b0);   // the index as the table holds it now
    for (auto _ : state) {
        // Set anew in each round so that every search starts from the same input.
        int w = -1, b = 0;
        FindFreeAddress(1, 3, w, 1, b);
        benchmark::DoNotOptimize(w);
    }
}
BENCHMARK(BM_FindFreeAddress)->Unit(benchmark::kMicrosecond);

void BM_FindFreeAddress_SqliteMax(benchmark::State &state)
{
    QSqlQuery q(P().Raw());
    q.prepare(QStringLiteral("SELECT MAX(WordNo) FROM ValuesSets WHERE PlcID = 1 AND FCode = 3"));
    for (auto _ : state) {
        q.exec();
        q.next();
        benchmark::DoNotOptimize(q.value(0));
    }
}
BENCHMARK(BM_FindFreeAddress_SqliteMax)->Unit(benchmark::kMicrosecond);

// A row written by another process: the next call reads the index again.
void BM_FindFreeAddress_AfterOtherWriter(benchmark::State &state)
{
    QSqlQuery q(P().Raw());
    q.prepare(QStringLiteral("UPDATE ValuesSets SET LongName = ? WHERE ID = 1"));
    // The counter gives LongName a new value each time, so every UPDATE changes the row. No
    // address changes; the cost measured is that of noticing the foreign write and reading the
    // index again.
    int n = 0;
    for (auto _ : state) {
        q.bindValue(0, QString::number(n++));
        q.exec();
        int w = -1, b = 0;
        FindFreeAddress(1, 3, w, 1, b);
        benchmark::DoNotOptimize(w);
    }
}
BENCHMARK(BM_FindFreeAddress_AfterOtherWriter)->Unit(benchmark::kMillisecond)->Iterations(10);

// Value0 is taken, as are most numbers up to 19999. In a full run, in the order of registration,
// the delete benchmarks have already left gaps at Value4999 to Value5038 and Value5999 to
// Value6038.
void BM_NewValueName(benchmark::State &state)
{
    P();
    for (auto _ : state)
        benchmark::DoNotOptimize(UniqueValueName(QStringLiteral("B"), QStringLiteral("Value0"), false));
}
BENCHMARK(BM_NewValueName)->Unit(benchmark::kMicrosecond);

void BM_UniqueBlockName(benchmark::State &state)
{
    // Called only to have the project built. Its second PLC holds Blk0 to Blk19999, one variable
    // each, so the name asked for is taken and so are the numbers after it.
    P();
    for (auto _ : state)
        benchmark::DoNotOptimize(UniqueBlockName(QStringLiteral("Blk0")));
}
BENCHMARK(BM_UniqueBlockName)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
