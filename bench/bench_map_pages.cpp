// Map pages offscreen: building a page of 2 000 text panels from a real
// project database, and one value push over 1 000 controls of the shown
// page with a tenth of the values changed (only changed figures repaint).

#include "app/core/MainForm.h"
#include "common/IniFile.h"
#include "controls/KvScrollBox.h"
#include "database/ColorSchema.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "maps/MapPages.h"
#include "tests/support/TestEnv.h"
#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace tv;

namespace {

struct Project {
    tvtest::ProgramFolder pf;
    std::unique_ptr<TMainForm> mf;
    std::unique_ptr<TDm> dm;
    std::unique_ptr<QTabWidget> tabs;
    TMapPages *pages = nullptr;
    int map = 0;

    explicit Project(int controls)
    {
        MsSqlMode = false;
        IniFile().WriteString("Users", "InitialAdminPassword", "Kezdő-Jelszó1");
        QDir().mkpath(pf.path("ADAT"));
        mf = std::make_unique<TMainForm>();
        dm = std::make_unique<TDm>();
        dm->Vars = mf->Vars;
        dm->ColorSchemaList = mf->ColorSchemaList;
        dm->DataModuleCreate();
        map = int(dm->MapsT->FieldByName("ID")->AsInteger());
        exec("delete from controls");
        // Variable-dependent texts, one variable each, in one statement.
        exec(QString("insert into controls (MapID, Xpoz, YPoz, Width, Height, ControlType, ControlType2, FontName, "
                     "FontSize, Caption, CaptionValue, ZOrder) "
                     "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                     "select %2, (i % 40) * 30, (i / 40) * 20, 28, 18, '1', 6, 'Arial', 8, 'ki' || char(13, 10) || 'be', "
                     "'B.v' || i, i from n")
                 .arg(controls)
                 .arg(map));
        for (int i = 1; i <= controls; ++i) {
            TVarRow row;
            row.ID = i;
            row.Block = "B";
            row.ValueName = "v" + QString::number(i);
            row.TypeI = 2;
            row.Scale = 1;
            mf->Vars->Add(row, false)->Value = TVarValue(0.0);
        }
        mf->Vars->Sort();
        tabs = std::make_unique<QTabWidget>();
        tabs->resize(1280, 1024);
        pages = new TMapPages(mf.get(), tabs.get());
        mf->MapScreens = pages;
    }
    void exec(const QString &sql)
    {
        TSqlQuery q("X", dm->Connection);
        q.SetSQL(sql);
        q.ExecSQL();
    }
};

void BM_BuildPage(benchmark::State &state)
{
    const int n = int(state.range(0));
    Project p(n);
    double zoom = 100;
    for (auto _ : state) {
        zoom = zoom == 100 ? 101 : 100;
        p.mf->SetZoom(zoom);   // frees and builds every control of the page
    }
    state.counters["controls"] = n;
    state.counters["per_control_us"] =
        benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    state.SetLabel("aim: page of 2000 <= 1000 ms");
}

void BM_TerkepFrissites(benchmark::State &state)
{
    const int n = int(state.range(0));
    Project p(n);
    p.mf->SetZoom(100);
    p.tabs->setCurrentIndex(0);
    p.tabs->show();   // laid out: every control of the page lies in the view
    QApplication::processEvents();
    p.mf->TerkepFrissites();
    p.pages->BoxOf(p.tabs->currentWidget())->grab();
    qint64 rebuilt = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (int i = 1; i <= n; i += 10)   // a tenth of the values change
            p.mf->Vars->GetVarByID(i)->Value = TVarValue(double(round % 2));
        const qint64 before = TMapPages::FigureRebuilds();
        state.ResumeTiming();
        p.mf->TerkepFrissites();
        state.PauseTiming();
        p.pages->BoxOf(p.tabs->currentWidget())->grab();   // paint: only changed figures rebuild their image
        rebuilt += TMapPages::FigureRebuilds() - before;
        state.ResumeTiming();
    }
    state.counters["controls"] = n;
    state.counters["images_rebuilt"] = double(rebuilt) / double(state.iterations());
    state.counters["per_control_us"] =
        benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    state.SetLabel("aim: 1000 controls <= 20 ms");
}

} // namespace

BENCHMARK(BM_BuildPage)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TerkepFrissites)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
