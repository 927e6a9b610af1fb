// "Változó keresés" offscreen on a real project: 2 000 controls, each with
// two expressions over 500 variables (and a few unknown names). Measured:
// the window from its creation to its lists and first paint (aim <= 200 ms),
// the list building alone, and the peer: reading the same rows with the
// sqlite3 C API.

#include "bench/WidgetBenchMain.h"
#include "app/core/MainForm.h"
#include "common/IniFile.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "designer/FindFormView.h"
#include "maps/MapPages.h"
#include "tests/support/MainWindowProject.h"
#include "tests/support/TestEnv.h"
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTableWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace tv;

namespace {

// The insert in Project() spells these sizes out again as the literals 500 and 50, so a changed
// kVars must be changed there too, or expressions would name variables that were never added.
constexpr int kControls = 2000, kVars = 500;

// mf and dm are borrowed from w, which must outlive their use. The constructor's order matters:
// the ini entry and the folder come before Start and LogIn, and only then do mf and dm exist to be
// filled.
struct Project {
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject w;
    TMainForm *mf = nullptr;
    TDm *dm = nullptr;
    std::unique_ptr<QTabWidget> tabs;
    TMapPages *pages = nullptr;

    Project()
    {
        MsSqlMode = false;
        IniFile().WriteString("Users", "InitialAdminPassword", "Kezdő-Jelszó1");
        QDir().mkpath(pf.path("ADAT"));
        w.Start();
        w.LogIn(100);
        mf = w.mf.get();
        dm = w.dm.get();
        for (int i = 0; i < kVars; ++i) {
            TVarRow row;
            row.ID = 10000 + i;
            row.Block = QStringLiteral("B") + QString::number(i / 50);
            row.ValueName = QStringLiteral("v") + QString::number(i);
            row.TypeI = 2;
            row.Scale = 1;
            mf->Vars->Add(row, false);
        }
        // Sorted once, after all 500 variables are in.
        mf->Vars->Sort();
        const int map = int(dm->MapsT->FieldByName("ID")->AsInteger());
        TConnection &c = *dm->Connection;
        c.Execute("delete from controls");
        // The parameters bind in text order: the recursion limit, then the map ID. Numbers run
        // from 0 to 1999. Row 1234 gets the caption expression "B4.v234 * 2" and the visibility
        // "B4.v241 > 1"; row 1230, like every tenth, gets the unknown name "Nincs1230" instead.
        c.Execute("insert into controls (MapID, Xpoz, YPoz, Width, Height, ControlType, ControlType2, Caption, "
                  "CaptionValue, Visible, FontName, FontSize, Zorder) "
                  "with recursive n(i) as (select 0 union all select i + 1 from n where i < ?) "
                  "select ?, (i % 40) * 30, (i / 40) * 30, 25, 20, '4', 0, 'T', "
                  "'B' || ((i % 500) / 50) || '.v' || (i % 500) || ' * 2', "
                  "case i % 10 when 0 then 'Nincs' || i else 'B' || (((i + 7) % 500) / 50) || '.v' || ((i + 7) % 500) || ' > 1' end, "
                  "'Arial', 8, i + 1 from n",
                  {kControls - 1, map});
        // The rows went in by direct SQL, past the dataset, so it has to read them again.
        dm->ControlsT->Requery();
        tabs = std::make_unique<QTabWidget>();
        pages = new TMapPages(mf, tabs.get());
        mf->MapScreens = pages;
    }
    ~Project()
    {
        // The tabs go first, while the main form their pages were built on still exists.
        tabs.reset();
        w.Stop();
    }
};

std::unique_ptr<Project> current;
// Built on first use and shared by the three benchmarks. Each calls it ahead of its loop, so the
// setup is not timed.
Project &project()
{
    if (!current)
        current = std::make_unique<Project>();
    return *current;
}

void BM_FindFormOpen2000(benchmark::State &state)
{
    Project &p = project();
    int refs = 0;
    for (auto _ : state) {
        // The window lives inside the loop body, so its destruction is timed as well.
        TFindFormView w(p.mf, nullptr, p.pages);
        w.show();
        // repaint() paints at once, where update() would only queue the paint for an event loop
        // that does not run here.
        w.repaint();
        refs = w.Grid->rowCount();
    }
    state.counters["references"] = refs;
}

void BM_FindListsOnly2000(benchmark::State &state)
{
    Project &p = project();
    int names = 0;
    for (auto _ : state) {
        TFindForm f(p.mf);
        f.FormCreate();
        names = int(f.VarsT.size());
    }
    state.counters["names"] = names;
}

void BM_PeerReadControls(benchmark::State &state)
{
    Project &p = project();
    sqlite3 *db = nullptr;
    // A second, read-only connection to the same database file, opened outside the timing.
    // Preparing the statement is timed.
    sqlite3_open_v2(p.dm->Connection->Database().databaseName().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    long cells = 0;
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "select * from controls", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cells += sqlite3_column_bytes(st, i);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    benchmark::DoNotOptimize(cells);
    state.SetLabel("peer: the same rows read with the sqlite3 C API");
}

BENCHMARK(BM_FindFormOpen2000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FindListsOnly2000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PeerReadControls)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return tvbench::RunWidgetBenchmarks(argc, argv, [](const std::function<void()> &run) {
        run();
        // Destroys the widgets inside the callback; left to static destruction, they would go only
        // after main had returned.
        current.reset();
    });
}
