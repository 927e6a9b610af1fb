// Map block files on a real project of 20 000 variables and 2 000 event
// conditions: 200 controls naming 500 variables (and, through them, 100
// conditions) saved to a block file, then loaded under a new block name and
// start address (aim <= 1 s each). Phases printed: collect and write for the
// save; read and check, the dialog's logic, and the commit with the runtime
// following (TVars, current values, conditions) for the load.

#include "bench/WidgetBenchMain.h"
#include "app/core/MainForm.h"
#include "common/IniFile.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "designer/actions/Blocks.h"
#include "designer/actions/DesignerActions.h"
#include "maps/MapPages.h"
#include "tests/support/MainWindowProject.h"
#include "tests/support/TestEnv.h"
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTabWidget>
#include <benchmark/benchmark.h>

using namespace tv;

namespace {

// Control k names V(2k) and V(2k+1), which gives V0 to V399, and V(400 + k/2), which gives V400 to
// V499: 500 variables from 200 controls. Conditions with i % 20 = 0 name V(i/4), so V0, V5 up to
// V495, which makes 100 of the 2 000; the others name V1001 and above, outside the block.
constexpr int kVars = 20000, kConditions = 2000, kControls = 200;

// Stands in for the designer's own view, so the actions get a selection without mouse work or a
// visible window.
class SelectionView : public TDesignerView {
public:
    TDesignSelection sel;
    TDesignSelection Selection() override { return sel; }
    // Replaces the former selection; an empty list clears it. The items carry their ID and
    // otherwise default values.
    void Select(const QList<int> &ids) override
    {
        sel.Items.clear();
        for (int id : ids) {
            TDesignItem i;
            i.ID = id;
            sel.Items << i;
        }
    }
    void ClearSelection() override { sel.Items.clear(); }
};

// The program with its large data set. The view is declared before the actions that hold its
// address, so it is destroyed after them.
struct Project {
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject w;
    TMainForm *mf = nullptr;
    TDm *dm = nullptr;
    std::unique_ptr<QTabWidget> tabs;
    SelectionView view;
    std::unique_ptr<TDesignerActions> actions;
    QList<int> controls;
    QString file;

    // Rows are inserted first, then the datasets are read again, then the variables and the pages
    // are made from them; changing that order would build the runtime from old data.
    Project()
    {
        MsSqlMode = false;
        IniFile().WriteString("Users", "InitialAdminPassword", "Kezdő-Jelszó1");
        QDir().mkpath(pf.path("ADAT"));
        QDir().mkpath(pf.path("Blocks"));
        file = pf.path("Blocks/bench.tvblk");
        w.Start();
        w.LogIn(100);
        mf = w.mf.get();
        dm = w.dm.get();
        const int map = int(dm->MapsT->FieldByName("ID")->AsInteger());
        const int plc = dm->Connection->ScalarValue("select min(id) from plc").toInt();
        TConnection &c = *dm->Connection;
        c.Execute("delete from controls");
        // Variable i sits in block i / 100 at word 1000 + i: i = 1234 becomes B12.V1234 at word
        // 2234. The last word taken is 20999, which leaves 30000 and above free for BM_LoadBlock.
        c.Execute("insert into ValuesSets (PlcID, Block, ValueName, TypeI, FCode, WordNo, BitNo, Scale, SaveFlag) "
                  "with recursive n(i) as (select 0 union all select i + 1 from n where i < ?) "
                  "select ?, 'B' || (i / 100), 'V' || i, 2, 3, 1000 + i, 0, 1, 0 from n",
                  {kVars - 1, plc});
        // One condition in twenty names a variable of the block (V0..V499).
        c.Execute("insert into EventExp (EventGroupID, ExpOn, StrOn, EventOff) "
                  "with recursive n(i) as (select 0 union all select i + 1 from n where i < ?) "
                  "select (select min(ID) from EventGroup), "
                  "case when i % 20 = 0 then 'B' || ((i / 4) / 100) || '.V' || (i / 4) || ' > 5' "
                  "else 'B' || ((1000 + i) / 100) || '.V' || (1000 + i) || ' > 5' end, 'Esemény {V' || i || '}', 1 from n",
                  {kConditions - 1});
        // Control k names V(2k), V(2k+1) and V(400 + k/2).
        c.Execute("insert into controls (MapID, Xpoz, YPoz, Width, Height, ControlType, ControlType2, Caption, FontName, "
                  "FontSize, Zorder, CaptionValue, Visible) "
                  "with recursive n(i) as (select 0 union all select i + 1 from n where i < ?) "
                  "select ?, (i % 20) * 40, (i / 20) * 30, 30, 20, '1', 0, 'T' || i, 'Arial', 8, i + 1, "
                  "'B' || ((2 * i) / 100) || '.V' || (2 * i) || ' + B' || ((2 * i + 1) / 100) || '.V' || (2 * i + 1), "
                  "'B' || ((400 + i / 2) / 100) || '.V' || (400 + i / 2) || ' > 0' from n",
                  {kControls - 1, map});
        dm->ValuesSetsT->Requery();
        dm->EventExpT->Requery();
        dm->ControlsT->Requery();
        // Comes after the Requery of ValuesSetsT, because the variables are loaded from that
        // dataset and not from the table.
        mf->Vars->LoadFromValuesSets(*dm->ValuesSetsT);
        tabs = std::make_unique<QTabWidget>();
        auto *pages = new TMapPages(mf, tabs.get());
        mf->MapScreens = pages;
        pages->InsertMapControls(1, true);
        tabs->setCurrentWidget(pages->FindMapPage(1, map));
        actions = std::make_unique<TDesignerActions>(mf, &view);
        mf->Admin100 = true;
        mf->TervezoModClick(true);
        // Reads back the IDs the database gave the new rows; BM_SaveBlock selects by them.
        QSqlQuery q(dm->Connection->Database());
        q.exec("select ID from controls order by ID");
        while (q.next())
            controls << q.value(0).toInt();
    }
};

// Points to the local object in main() and is valid only while the benchmarks run.
Project *project = nullptr;

// Writes the same file each time, and BM_LoadBlock reads it, so this one has to run first.
void BM_SaveBlock(benchmark::State &state)
{
    Project &p = *project;
    for (auto _ : state) {
        p.view.Select(p.controls);
        if (!p.actions->SaveBlock(p.file))
            state.SkipWithError("save failed");
    }
    // Read back after the timed loop, as a check on the contents: the set-up leads one to expect
    // 200 controls, 500 variables and 100 conditions.
    TBlockContent c;
    ReadBlockFile(p.file, c, nullptr);
    state.counters["controls"] = double(c.Controls.size());
    state.counters["variables"] = double(c.Vars.size());
    state.counters["conditions"] = double(c.Exps.size());
    state.SetLabel("ours: collect and write; aim: <= 1 s");
}

// One timer is restarted between the phases, so read, dialog and commit add up to nearly the whole
// time. Loaded blocks are not removed, so later repetitions work on a larger project.
void BM_LoadBlock(benchmark::State &state)
{
    Project &p = *project;
    double read = 0, dialog = 0, commit = 0;
    // Static because each repetition calls the function anew. Five repetitions start at 30000,
    // 31000 up to 34000; the block's 500 variables take 500 successive words, so steps of 1000
    // keep them apart.
    static int start = 30000;   // each repetition loads at free addresses
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        TBlockContent c;
        if (!ReadBlockFile(p.file, c, nullptr))
            state.SkipWithError("read failed");
        read += t.nsecsElapsed() / 1e6;
        t.restart();
        // Runs the dialog's logic without showing a dialog: Init() first, then the start address
        // as a user would enter it.
        TBlockPaste paste(*p.mf, *p.actions, p.file, c);
        paste.Init();
        paste.SetStart(TStartField::WordNo, start);
        start += 1000;
        dialog += t.nsecsElapsed() / 1e6;
        t.restart();
        // If the commit is refused, the reason it gives becomes the benchmark's error text.
        if (!paste.Commit(true))
            state.SkipWithError(paste.Refusal(true).toStdString().c_str());
        commit += t.nsecsElapsed() / 1e6;
    }
    const double n = double(state.iterations());
    state.counters["read_ms"] = read / n;
    state.counters["dialog_ms"] = dialog / n;
    state.counters["commit_ms"] = commit / n;
    state.counters["vars_now"] = double(p.mf->Vars->Count());
    state.SetLabel("ours: read, dialog logic, commit with TVars; aim: <= 1 s");
}

// A single iteration per repetition, as a load changes the project for good. Five repetitions
// supply the mean, median and spread, and the single runs are not listed.
BENCHMARK(BM_SaveBlock)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadBlock)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

// The project is built before run(), outside any timing, and the pointer is cleared before the
// object goes at the end of the callback.
int main(int argc, char **argv)
{
    return tvbench::RunWidgetBenchmarks(argc, argv, [](const std::function<void()> &run) {
        Project p;
        project = &p;
        run();
        project = nullptr;
    });
}
