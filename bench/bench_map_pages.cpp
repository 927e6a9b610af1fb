// Map pages offscreen: building a page of 2 000 text panels from a real
// project database, and one value push over 1 000 controls of the shown
// page with a tenth of the values changed (only changed figures repaint).
// The same for a page of every figure kind (shapes with polygons, pipes,
// bends, LEDs, buttons of each operation with glyphs, check boxes, radio
// groups, value displays, bar graphs, gauges, images with frames), with the
// picture cache cold once and then warm, and the cost per kind. A table of
// 50 × 20 cells in each of its three arrangements: one push with every
// value (or a tenth) changed, then the repaint, timed apart.

#include "bench/WidgetBenchMain.h"
#include "app/core/MainForm.h"
#include "common/IniFile.h"
#include "controls/KvScrollBox.h"
#include "database/ColorSchema.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "maps/MapPages.h"
#include "maps/PictureCache.h"
#include "maps/StringGrid.h"
#include "tests/support/TestEnv.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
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

    // kind -1: text panels; -2: every figure kind in turn; 0..11 one kind only.
    explicit Project(int controls, int kind = -1)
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
        if (kind != -1)
            figures(controls, kind);
        else   // variable-dependent texts, one variable each, in one statement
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
            row.WordNo = i;   // own addresses: a run of variables steps through them all
            mf->Vars->Add(row, false)->Value = TVarValue(0.0);
        }
        mf->Vars->Sort();
        tabs = std::make_unique<QTabWidget>();
        tabs->resize(1280, 1024);
        pages = new TMapPages(mf.get(), tabs.get());
        mf->MapScreens = pages;
    }
    // One row per control; with kind -2 the kinds take turns.
    void figures(int controls, int kind)
    {
        for (int k = 0; k < 3; ++k) {
            QImage img(32, 32, QImage::Format_RGB32);
            img.fill(QColor::fromHsv(k * 100, 200, 200));
            img.save(pf.path(QString("g%1.bmp").arg(k)));
        }
        const QString g0 = pf.path("g0.bmp"), g1 = pf.path("g1.bmp"), g2 = pf.path("g2.bmp");
        const QString frames = g0 + "\r\n" + g1 + "\r\n" + g2;
        dm->Connection->Execute("begin");
        for (int i = 1; i <= controls; ++i) {
            const int k = kind >= 0 ? kind : i % KindCount;
            QString type = "2", files, caption = "Ki\r\nBe\r\nAuto";
            int content = 0, op = 0, type2 = 0;
            switch (k) {
            case 0: content = 6; files = "0,0;20,0;25,15;10,18;"; break;
            case 1: content = 101; break;
            case 2: content = 102; break;
            case 3: content = 103; break;
            case 4: type = "3"; op = (i / KindCount) % 15; if (op == 7 || op == 8) op = 0; files = g0 + "\r\n" + g1; break;
            case 5: type = "3"; op = 7; break;
            case 6: type = "3"; op = 8; break;
            case 7: type = "4"; content = 0; break;
            case 8: type = "5"; break;
            case 9: type = "7"; break;
            case 10: type = "6"; caption = frames; break;
            default: type = "1"; type2 = 6; break;
            }
            dm->Connection->Execute("insert into controls (MapID, Xpoz, YPoz, Width, Height, ControlType, "
                                    "ControlType2, DisplayContent, ClickOperation, FontName, FontSize, Caption, "
                                    "CaptionValue, CaptionValueMin, CaptionValueMax, Files, ZOrder) values "
                                    "(?, ?, ?, 28, 18, ?, ?, ?, ?, 'Arial', 8, ?, ?, '0', '2', ?, ?)",
                                    {map, (i % 40) * 30, (i / 40) * 20, type, type2, content, op, caption,
                                     "B.v" + QString::number(i), files, i});
        }
        dm->Connection->Execute("commit");
    }
    static constexpr int KindCount = 12;
    void exec(const QString &sql)
    {
        TSqlQuery q("X", dm->Connection);
        q.SetSQL(sql);
        q.ExecSQL();
    }
};

// Microseconds per control of one iteration.
benchmark::Counter perControl(const benchmark::State &state, int n)
{
    return benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                              benchmark::Counter::kIs1000);
}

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
    state.counters["per_control_us"] = perControl(state, n);
    state.SetLabel("aim: page of 2000 <= 1000 ms");
}

// Paint events of the widgets inside one widget (the page's box), the box's
// own viewport not counted.
struct PaintCounter : QObject {
    QWidget *inside;
    qint64 paints = 0;
    explicit PaintCounter(QWidget *w) : inside(w) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            if (auto *w = qobject_cast<QWidget *>(o); w && w->parentWidget() && inside->isAncestorOf(w->parentWidget()))
                ++paints;
        return false;
    }
};

// The push; the second argument: -1 text panels, -2 every figure kind.
// images_rebuilt counts the controls that repainted their cached image,
// widgets_painted the paint events the shown page then got (the window's
// own repaint, not a grab: only changed controls are to repaint).
void BM_TerkepFrissites(benchmark::State &state)
{
    const int n = int(state.range(0));
    const int kind = int(state.range(1));
    Project p(n, kind);
    TPictureList cache;
    SetPictureList(&cache);
    p.mf->SetZoom(100);
    p.tabs->setCurrentIndex(0);
    p.tabs->show();   // laid out: every control of the page lies in the view
    QApplication::processEvents();
    p.mf->TerkepFrissites();
    QApplication::processEvents();
    PaintCounter painted(p.pages->BoxOf(p.tabs->currentWidget()));
    qint64 rebuilt = 0, paints = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (int i = 1; i <= n; i += 10)   // a tenth of the values change
            p.mf->Vars->GetVarByID(i)->Value = TVarValue(double(round % (kind == -1 ? 2 : 3)));
        const qint64 before = TMapPages::FigureRebuilds(), paintsBefore = painted.paints;
        state.ResumeTiming();
        p.mf->TerkepFrissites();
        state.PauseTiming();
        QApplication::processEvents();   // the window repaints what the push changed
        rebuilt += TMapPages::FigureRebuilds() - before;
        paints += painted.paints - paintsBefore;
        state.ResumeTiming();
    }
    SetPictureList(nullptr);
    state.counters["controls"] = n;
    state.counters["images_rebuilt"] = double(rebuilt) / double(state.iterations());
    state.counters["widgets_painted"] = double(paints) / double(state.iterations());
    state.counters["per_control_us"] = perControl(state, n);
    state.SetLabel(kind == -1 ? "text panels; aim: 1000 controls <= 10 ms" : "all kinds; aim: 1000 controls <= 10 ms");
}

const char *const KindNames[] = {"polygon", "pipe", "bend", "led", "button", "checkbox", "radio",
                                 "value", "bargraph", "gauge", "image", "text"};

// A mixed page: the first build with an empty picture cache, then warm.
void BM_BuildFigures(benchmark::State &state)
{
    const int n = int(state.range(0));
    const bool cold = state.range(1) != 0;
    Project p(n, -2);
    auto cache = std::make_unique<TPictureList>();
    SetPictureList(cache.get());
    if (!cold)
        p.mf->SetZoom(101);
    double zoom = 100;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            cache = std::make_unique<TPictureList>();
            SetPictureList(cache.get());
            state.ResumeTiming();
        }
        zoom = zoom == 100 ? 101 : 100;
        p.mf->SetZoom(zoom);
    }
    SetPictureList(nullptr);
    state.counters["controls"] = n;
    state.counters["per_control_us"] = perControl(state, n);
    state.SetLabel(cold ? "cold picture cache; aim: 2000 <= 1000 ms" : "warm picture cache; aim: 2000 <= 1000 ms");
}

// The cost of one kind, 200 controls of it.
void BM_BuildKind(benchmark::State &state)
{
    const int kind = int(state.range(0));
    Project p(200, kind);
    TPictureList cache;
    SetPictureList(&cache);
    double zoom = 100;
    for (auto _ : state) {
        zoom = zoom == 100 ? 101 : 100;
        p.mf->SetZoom(zoom);
    }
    SetPictureList(nullptr);
    state.counters["per_control_us"] = perControl(state, 200);
    state.SetLabel(KindNames[kind]);
}

// One table of 50 × 20 cells over the variables from B.v2 on (ID 1 is the
// project's own first variable: 999 cells get one); arguments: RowSettings,
// and 1 for every value changed or 10 for a tenth. The push and the
// repaint that follows are timed apart; cells_painted counts the repaint.
void BM_TablePush(benchmark::State &state)
{
    const int settings = int(state.range(0)), every = int(state.range(1));
    Project p(1000, 0);
    p.exec("delete from controls");
    QStringList cols, rows;
    for (int i = 0; i < 50; ++i)
        cols << QString("O%1\t°C\t-3\tOszlop\t<").arg(i);
    for (int i = 0; i < 20; ++i)
        rows << QString("S%1\t\t0\tSor").arg(i);
    p.dm->Connection->Execute("insert into controls (MapID, Xpoz, YPoz, Width, Height, ControlType, DisplayContent, "
                              "FontName, FontSize, Caption, CaptionValue, CaptionValueMax, CaptionValueMin, "
                              "RowSettings, Alignment, ZOrder) values (?, 0, 0, 1250, 640, '8', 4, 'Arial', 10, ?, ?, "
                              "'50', '20', ?, 2, 1)",
                              {p.map, cols.join("\r\n"), rows.join("\r\n"), settings});
    p.mf->SetZoom(100);
    p.tabs->show();
    QApplication::processEvents();
    p.mf->TerkepFrissites();
    QApplication::processEvents();
    double pushMs = 0, paintMs = 0;
    qint64 painted = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 2; i <= 1000; i += every)
            p.mf->Vars->GetVarByID(i)->Value = TVarValue(double(round % 2 ? i : -i));
        QElapsedTimer t;
        t.start();
        p.mf->TerkepFrissites();
        pushMs += double(t.nsecsElapsed()) / 1e6;
        const qint64 before = TMyStringGrid::PaintedCells();
        t.restart();
        QApplication::processEvents();   // the repaint of the changed cells
        paintMs += double(t.nsecsElapsed()) / 1e6;
        painted += TMyStringGrid::PaintedCells() - before;
    }
    const double n = double(state.iterations());
    state.counters["push_ms"] = pushMs / n;
    state.counters["paint_ms"] = paintMs / n;
    state.counters["cells_painted"] = double(painted) / n;
    state.SetLabel(QString("RowSettings %1, %2 changed; aim: push + paint <= 10 ms")
                       .arg(settings)
                       .arg(every == 1 ? "every value" : "a tenth")
                       .toStdString());
}

} // namespace

BENCHMARK(BM_BuildFigures)->Args({2000, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BuildFigures)->Args({2000, 0})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildKind)->DenseRange(0, 11)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BuildPage)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TablePush)->ArgsProduct({{0, 1, 2}, {1, 10}})->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TerkepFrissites)->Args({1000, -1})->Args({1000, -2})->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv) { return tvbench::RunWidgetBenchmarks(argc, argv); }
