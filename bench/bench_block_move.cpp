// Block move and copy of 1 000 variables in a 20 000-variable project with
// 20 000 controls on real SQLite files, every rule on, the catalogue's
// snapshot taken in the same transaction: the dialog's OK to the commit.
// Aim: a move to another PLC within 500 ms. Beside it the bare bound
// UPDATE of the same rows, the copy and a move under a new block name.

#include "app/core/MainForm.h"
#include "common/IniFile.h"
#include "common/ProgramDir.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "designer/actions/DesignerActions.h"
#include "settings/runtime/MoveValsForm.h"
#include "tests/support/MainWindowProject.h"
#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tv;

namespace {

// Times the program's block dialog against plain SQL on one shared project. Project makes the
// database files, fills them over a raw SQLite connection, then starts the main window on them;
// P() keeps that project, so rows changed by one benchmark are seen by the next. The dialog
// benchmarks go through Step(), which finds a row of the block, sets up the form, lets the caller
// change its data and closes it with OK. The peers send bound statements over Raw() to the same
// file, so a write transaction on one connection must end before the other writes.
constexpr int kVars = 20000;
// Also the row count a whole-block step must report. 20 000 / 1 000 gives the blocks Tank0 to
// Tank19; the benchmarks take different ones (3, 4, 5 and 7), so they don't disturb each other's
// rows.
constexpr int kBlock = 1000;

class Project {
public:
    Project()
    {
        SetProgramDir(dir.path());
        SetIniFileName(dir.path() + QStringLiteral("/tarvolin.ini"));
        QDir().mkpath(dir.path() + QStringLiteral("/ADAT"));
        {
            // Lives only in this scope: it leaves the tables Fill() writes to, and is gone before
            // Start() brings up the project's own data module.
            TDm first;
            first.DataModuleCreate();
        }
        Fill();
        project.Start();
        designer = std::make_unique<TDesignerActions>(project.mf.get());
        project.mf->Admin100 = true;
        designer->History().Open();
    }
    ~Project()
    {
        // The designer was built on the main window's raw pointer, so it goes before the project
        // stops.
        designer.reset();
        project.Stop();
        QSqlDatabase::removeDatabase(QStringLiteral("bench_raw"));
    }
    // Registered under its name on the first call, which comes from Fill(); later calls get the
    // same open connection.
    QSqlDatabase Raw()
    {
        if (!QSqlDatabase::contains(QStringLiteral("bench_raw"))) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_raw"));
            db.setDatabaseName(dir.path() + QStringLiteral("/ADAT/Tarvolin.accdb"));
            db.open();
        }
        return QSqlDatabase::database(QStringLiteral("bench_raw"));
    }
    // One step of the dialog: set up from a variable of the block, changed, OK.
    int Step(TMoveValsForm::TMode mode, const QString &block, const std::function<void(TDataSet &)> &change)
    {
        // Locate makes a row of the block the current one before the form is set up; the result is
        // the form's own count of processed rows.
        TDataSet *vs = project.dm->ValuesSetsT;
        vs->Locate(QStringLiteral("Block"), Variant(block));
        TMoveValsForm form(project.mf->AdminHost(), mode);
        form.Setup();
        change(form.MoveDataT());
        form.FormClose(true);
        return form.Processed();
    }

    // Declared first, so destroyed last: the folder outlives the project working in it.
    QTemporaryDir dir;
    tvtest::MainWindowProject project;
    std::unique_ptr<TDesignerActions> designer;

private:
    void Fill()
    {
        QSqlDatabase db = Raw();
        QSqlQuery q(db);
        // One transaction for all 40 000 inserts; without it SQLite would commit each row by
        // itself.
        db.transaction();
        q.exec(QStringLiteral("DELETE FROM ValuesSets"));
        q.exec(QStringLiteral("INSERT INTO Plc (ID, Name, CommTypeI) VALUES (2, 'Masik', 0)"));
        q.prepare(QStringLiteral("INSERT INTO ValuesSets (ID, PlcID, FCode, Block, ValueName, WordNo, TypeI, Scale, SaveFlag) "
                                 "VALUES (?, 1, ?, ?, ?, ?, 3, 1, -1)"));
        // For i = 4000: ID 4001, block Tank4, name V4000, WordNo 8000, and FCode 7 as for every
        // tenth row. The UPDATE peer relies on this ID rule.
        for (int i = 0; i < kVars; ++i) {
            q.bindValue(0, i + 1);
            q.bindValue(1, i % 10 == 0 ? 7 : 3);
            q.bindValue(2, QStringLiteral("Tank%1").arg(i / kBlock));
            q.bindValue(3, QStringLiteral("V%1").arg(i));
            q.bindValue(4, i * 2);
            q.exec();
        }
        q.prepare(QStringLiteral("INSERT INTO Controls (MapID, ControlType, CaptionValue, Visible) VALUES (1, '4', ?, ?)"));
        // Each variable gets one control that names it by block and name. Every third also has an
        // expression in Visible: i = 3000 gives "Tank3.V3000>0", i = 3001 a null string.
        for (int i = 0; i < kVars; ++i) {
            q.bindValue(0, QStringLiteral("Tank%1.V%2").arg(i / kBlock).arg(i));
            q.bindValue(1, i % 3 ? QString() : QStringLiteral("Tank%1.V%2>0").arg(i / kBlock).arg(i));
            q.exec();
        }
        db.commit();
    }
};

// Built on first use, which must come after main() has made the application object.
Project &P()
{
    static Project *p = new Project;
    return *p;
}

void BM_MoveBlockToOtherPlc(benchmark::State &state)
{
    Project &p = P();
    bool there = false;
    for (auto _ : state) {
        const int n = p.Step(TMoveValsForm::TMode::Move, QStringLiteral("Tank3"),
                             [&](TDataSet &d) { d.FieldByName(QStringLiteral("PlcID"))->SetAsInteger(there ? 1 : 2); });
        if (n != kBlock)
            state.SkipWithError("not every row moved");
        there = !there;
    }    state.SetLabel("ours: dialog OK to commit; aim <= 500 ms; peer: BM_MoveBlockToOtherPlc_SqliteUpdate");
}
// `there` starts false in each repetition, so the iterations must stay even: the first moves Tank3
// to PLC 2, the second back to PLC 1, and the next repetition again has a real move to do.
BENCHMARK(BM_MoveBlockToOtherPlc)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_MoveBlockToOtherPlc_SqliteUpdate(benchmark::State &state)
{
    Project &p = P();
    QSqlDatabase db = p.Raw();
    bool there = false;
    for (auto _ : state) {
        QSqlQuery q(db);
        db.transaction();
        q.prepare(QStringLiteral("UPDATE ValuesSets SET PlcID=? WHERE ID=?"));
        for (int i = 0; i < kBlock; ++i) {
            q.bindValue(0, there ? 1 : 2);
            // IDs 4001 to 5000, which are Tank4: as many rows as the dialog moves, but not the
            // Tank3 rows it works on.
            q.bindValue(1, 4 * kBlock + i + 1);
            q.exec();
        }
        db.commit();
        there = !there;
    }    state.SetLabel("peer: bare bound UPDATEs of the same rows, one transaction");
}
BENCHMARK(BM_MoveBlockToOtherPlc_SqliteUpdate)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_MoveBlockNewName(benchmark::State &state)
{
    Project &p = P();
    bool renamed = false;
    for (auto _ : state) {
        // The block to look for follows the last rename: Tank5 becomes Kazan, then Kazan becomes
        // Tank5, so two iterations restore the name.
        p.Step(TMoveValsForm::TMode::Move, renamed ? QStringLiteral("Kazan") : QStringLiteral("Tank5"),
               [&](TDataSet &d) { d.FieldByName(QStringLiteral("Block"))->SetAsString(renamed ? "Tank5" : "Kazan"); });
        renamed = !renamed;
    }
}
BENCHMARK(BM_MoveBlockNewName)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CopyBlock(benchmark::State &state)
{
    Project &p = P();
    for (auto _ : state)
        if (p.Step(TMoveValsForm::TMode::Copy, QStringLiteral("Tank7"), [](TDataSet &) {}) != kBlock)
            state.SkipWithError("not every row copied");
    state.SetLabel("ours: dialog OK to commit; aim <= 500 ms; peer: BM_CopyBlock_SqliteInsert");
}
// One copy per repetition. Nothing here takes the copied rows away, so later repetitions work on a
// larger table.
BENCHMARK(BM_CopyBlock)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// The copy's peer: bare bound INSERTs of the same number of rows in one
// transaction, taken away again outside the timing.
void BM_CopyBlock_SqliteInsert(benchmark::State &state)
{
    Project &p = P();
    QSqlDatabase db = p.Raw();
    for (auto _ : state) {
        QSqlQuery q(db);
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO ValuesSets (PlcID, FCode, Block, ValueName, WordNo, TypeI, Scale, SaveFlag) "
                                 "VALUES (1, 3, 'PeerCopy', ?, ?, 3, 1, -1)"));
        for (int i = 0; i < kBlock; ++i) {
            q.bindValue(0, QStringLiteral("V%1").arg(i));
            // Word numbers 60000 to 61998, above the 0 to 39998 that Fill() hands out.
            q.bindValue(1, 60000 + i * 2);
            q.exec();
        }
        db.commit();
        state.PauseTiming();
        // The block name PeerCopy is used by these rows alone, so the delete restores the table
        // and each repetition starts at the same size.
        q.exec(QStringLiteral("DELETE FROM ValuesSets WHERE Block = 'PeerCopy'"));
        state.ResumeTiming();
    }
    state.SetLabel("peer: bare bound INSERTs of 1 000 rows, one transaction");
}
BENCHMARK(BM_CopyBlock_SqliteInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the first benchmark calls P(), as Qt loads its SQL drivers through the
    // application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
