// Map charts offscreen on a real project: a map page of 20 charts of logged
// values (kind 3), one line each over a day of 1-minute rows (SQLite).
//   - building the page (every chart with its history and trend widgets),
//     per chart, beside bare QCustomPlot charts fed the same rows read with
//     the sqlite3 C API;
//   - one live step: a saving pass of the real logger (a row and a point
//     into each line, the 20 trend windows slid) and the page's repaint,
//     beside a bare QCustomPlot page of the same picture (bench/ChartPeers.h)
//     taking one point and a new range each. The figure that compares is
//     step + repaint: QCustomPlot defers its work to the paint.

#include "bench/ChartPeers.h"
#include "bench/SavedRows.h"
#include "bench/WidgetBenchMain.h"
#include "app/core/MainForm.h"
#include "app/logging/DataLogger.h"
#include "charts/runtime/MapChart.h"
#include "charts/ui/MapChartView.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "controls/KvScrollBox.h"
#include "database/ColorSchema.h"
#include "database/Dm.h"
#include "database/SqlDialect.h"
#include "database/dataset/DataSet.h"
#include "database/tables/ObjectTables.h"
#include "database/vars/Var.h"
#include "maps/MapPages.h"
#include "tests/support/MainWindowProject.h"
#include "tests/support/TestEnv.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QTabWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cmath>

using namespace tv;

namespace {

constexpr int kCharts = 20;
constexpr double kMinute = 1.0 / 1440;

TDateTime Now() { return EncodeDate(2026, 3, 10) + 0.5; }

struct Project {
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject w;
    TMainForm *mf = nullptr;
    TDm *dm = nullptr;
    std::unique_ptr<QTabWidget> tabs;
    TMapPages *pages = nullptr;
    int map = 0;

    Project()
    {
        TClock::SetTestTime(DateTimeToQ(Now()));
        MsSqlMode = false;
        IniFile().WriteString("Users", "InitialAdminPassword", "Kezdő-Jelszó1");
        QDir().mkpath(pf.path("ADAT"));
        w.Start();
        RegisterMapCharts();
        mf = w.mf.get();
        dm = w.dm.get();
        map = int(dm->MapsT->FieldByName("ID")->AsInteger());
        dm->Connection->Execute("delete from controls");
        for (int i = 1; i <= kCharts; ++i) {
            TVarRow row;
            row.ID = i;
            row.Block = "B";
            row.ValueName = "v" + QString::number(i);
            row.TypeI = 3;
            row.FCode = 3;
            row.WordNo = i;
            row.Scale = 1;
            row.SaveFlag = 0;   // a row on every change
            TVar *v = mf->Vars->Add(row, false);
            v->Value = TVarValue(double(i));
            tvbench::FillMinuteRows(dm->ConnectData, i, Now(), 1440,
                                    [i](int m) { return std::sin(m / 300.0) * 50 + i; });
            dm->Connection->Execute(
                "insert into controls (MapID, Xpoz, YPoz, Width, Height, ControlType, DisplayContent, FontName, "
                "FontSize, Alignment, CaptionValueMax, Intervall, XDateTime, Caption, Fejlec, ZOrder) values "
                "(?, ?, ?, 300, 200, '8', 3, 'Arial', 10, ?, '1', 1.0, 1, ?, ?, ?)",
                {map, ((i - 1) % 5) * 310, ((i - 1) / 5) * 210, i, "v" + QString::number(i),
                 "Grafikon " + QString::number(i), i});
        }
        mf->Vars->Sort();
        for (int i = 0; i < mf->Vars->Count(); ++i)
            mf->Vars->Items(i)->ResetSavedData(dm->ConnectData);
        tabs = std::make_unique<QTabWidget>();
        tabs->resize(1600, 900);
        pages = new TMapPages(mf, tabs.get());
        mf->MapScreens = pages;
        mf->ActivePageName = QStringLiteral("TerkepTab");
    }
    ~Project()
    {
        tabs.reset();
        w.Stop();
    }
    QWidget *page() const { return tabs->currentWidget(); }
    int chartsBuilt() const
    {
        int n = 0;
        for (QObject *o : tabs->findChildren<QObject *>())
            n += dynamic_cast<TMapChartHandle *>(o) != nullptr;
        return n;
    }
};

// The window's rows of each variable, read with the sqlite3 C API (x in
// TDateTime days).
QList<QList<QPointF>> ReadRows(const QString &dbFile)
{
    QList<QList<QPointF>> lines;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(dbFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray start = SqlDialect::storedDateTime(Now() - 1, true).toUtf8();
    for (int v = 1; v <= kCharts; ++v) {
        QList<QPointF> points;
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = "SELECT Idopont, AValue FROM Saved" + QByteArray::number(v) +
                               " WHERE Idopont>=? ORDER BY Idopont, ID";
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        sqlite3_bind_text(st, 1, start.constData(), int(start.size()), SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) {
            TDateTime t = 0;
            SqlDialect::parseStoredDateTime(
                QString::fromLatin1(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), t);
            points << QPointF(t, sqlite3_column_double(st, 1));
        }
        sqlite3_finalize(st);
        lines << points;
    }
    sqlite3_close(db);
    return lines;
}

// The peer: 20 bare QCustomPlot charts, one line each, fed
// the window's rows read with the sqlite3 C API, with the markers and the
// cursor of ours.
struct Peer {
    QWidget page;
    QList<tvbench::QCustomPlotPeer *> charts;
    explicit Peer(const QString &dbFile)
    {
        page.resize(1600, 900);
        auto *grid = new QGridLayout(&page);
        const QList<QList<QPointF>> lines = ReadRows(dbFile);
        for (int v = 1; v <= kCharts; ++v) {
            const QList<QPointF> &pts = lines[v - 1];
            tvbench::PeerMarks m;
            m.Min = m.Max = pts.isEmpty() ? QPointF(Now(), 0) : pts.first();
            for (const QPointF &p : pts) {
                if (p.y() < m.Min.y())
                    m.Min = p;
                if (p.y() > m.Max.y())
                    m.Max = p;
            }
            m.CursorX = Now() - 0.5;
            auto *c = new tvbench::QCustomPlotPeer(&page, {pts}, QSize(300, 200), m);
            c->SetRanges(Now() - 1, Now() + 2 * kMinute, m.Min.y() - 5, m.Max.y() + 5);
            grid->addWidget(c->Widget(), (v - 1) / 5, (v - 1) % 5);
            charts << c;
        }
        page.show();
    }
    ~Peer() { qDeleteAll(charts); }
};

double PerChartMs(const QElapsedTimer &t, const benchmark::State &state)
{
    return t.nsecsElapsed() / 1e6 / double(kCharts) / double(state.iterations());
}

std::unique_ptr<Project> current;
Project &Get()
{
    if (!current)
        current = std::make_unique<Project>();
    return *current;
}

void BM_BuildChartPage(benchmark::State &state)
{
    Project &p = Get();
    p.tabs->show();
    double zoom = 100;
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        zoom = zoom == 100 ? 101 : 100;
        p.mf->SetZoom(zoom);   // frees and builds every control of the page
        QApplication::processEvents();
    }
    if (!qEnvironmentVariableIsEmpty("TV_BENCH_SHOT"))   // a picture of the built page, for comparing looks
        p.page()->grab().save(qEnvironmentVariable("TV_BENCH_SHOT"));
    state.counters["charts"] = p.chartsBuilt();
    state.counters["per_chart_ms"] = PerChartMs(t, state);
    state.SetLabel("ours; aim: 20 charts <= 1000 ms");
}

void BM_BuildChartPagePeer(benchmark::State &state)
{
    Project &p = Get();
    const QString file = p.dm->ConnectData->Database().databaseName();
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        Peer peer(file);
        QApplication::processEvents();
    }
    state.counters["per_chart_ms"] = PerChartMs(t, state);
    state.SetLabel("peer: bare QCustomPlot over the sqlite3 C API");
}

// One saving pass: a row and a point per line, 20 trend windows slid. The
// page's repaint is timed apart (repaint_ms). With argument 0 the pass
// leaves the charts alone: the logger's own share.
void BM_LiveStep(benchmark::State &state)
{
    Project &p = Get();
    const bool charts = state.range(0) != 0;
    TLoggerHooks saved = p.mf->Logger->Hooks;
    if (!charts) {
        p.mf->Logger->Hooks.AddGrafikonPoint = nullptr;
        p.mf->Logger->Hooks.SlideTrendWindows = nullptr;
    }
    p.mf->SetZoom(100);
    p.tabs->setCurrentIndex(0);
    p.tabs->show();
    QApplication::processEvents();
    p.mf->FindGrafikonIDs(true);
    // The measuring cursor stands on every chart, as the peers draw it.
    for (TMapChartView *v : p.tabs->findChildren<TMapChartView *>())
        v->ShowCursor({{Now() - 0.5, v->LeftMinimum()}, {Now() - 0.5, v->LeftMaximum()}}, QStringLiteral("12:00"));
    tvbench::RepaintPage(p.page());
    tvbench::StepTimes times;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        TClock::AdvanceTestTime(60000);   // a new minute: the periodic part runs
        for (int i = 1; i <= kCharts; ++i)
            p.mf->Vars->GetVarByID(i)->Value = TVarValue(double(i + round % 7));
        QElapsedTimer t;
        t.start();
        state.ResumeTiming();
        p.mf->AdatMentes();
        state.PauseTiming();
        times.step.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        tvbench::RepaintPage(p.page());
        times.repaint.push_back(t.nsecsElapsed() / 1e6);
        state.ResumeTiming();
    }
    p.mf->Logger->Hooks = saved;
    if (charts)
        tvbench::LiveShotAndHold(p.page());
    times.Report(state, charts ? "ours" : "logger");
    state.SetLabel(charts ? "ours; aim: total <= 10 ms" : "ours, the logger alone (rows, no chart work)");
}

void BM_LiveStepPeer(benchmark::State &state)
{
    Project &p = Get();
    Peer peer(p.dm->ConnectData->Database().databaseName());
    QApplication::processEvents();
    tvbench::RepaintPage(&peer.page);
    tvbench::StepTimes times;
    TDateTime now = Now();
    for (auto _ : state) {
        now += kMinute;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kCharts; ++i) {
            peer.charts[i]->Append(0, now, i);
            peer.charts[i]->SetRanges(now - 1, now + 2 * kMinute, -60, 80);
        }
        times.step.push_back(t.nsecsElapsed() / 1e6);
        state.PauseTiming();
        t.restart();
        tvbench::RepaintPage(&peer.page);
        times.repaint.push_back(t.nsecsElapsed() / 1e6);
        state.ResumeTiming();
    }
    times.Report(state, "qcp");
    state.SetLabel("peer: bare QCustomPlot, addData + setRange");
}

BENCHMARK(BM_BuildChartPage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BuildChartPagePeer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LiveStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_LiveStepPeer)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char **argv)
{
    return tvbench::RunWidgetBenchmarks(argc, argv, [](const std::function<void()> &run) {
        run();
        current.reset();
        tvbench::StepTimes::Floor("floor", "logger", "qcp");
        tvbench::PrintSummary("Map chart live step, 20 charts of a day of 1-minute rows; aim: ours <= 10 ms",
                              {{"ours", "ours (saving pass + chart layer)"},
                               {"logger", "ours, the logger alone (no chart work)"},
                               {"qcp", "bare QCustomPlot (addData + setRange)"},
                               {"floor", "floor: the logger's step + bare QCustomPlot's repaint"}});
    });
}
