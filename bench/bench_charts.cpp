// The chart page on a real saved-data file, offscreen. Each figure is printed
// per stage beside the bare sqlite3 C-API read of the same rows:
//   - a 7-day chart of 10 lines of 1-minute rows, averaged hourly and raw,
//     from StartGrafikonBtnClick to a drawn chart (a grab);
//   - the same window over tables holding TV_BENCH_LONG_DAYS (default 90) days;
//   - a live-trend step: one new row per line, WMGrafikonRefresh to series
//     and min/max updated, and the repaint, beside a bare QCustomPlot chart
//     of the same picture (bench/ChartPeers.h);
//   - the window query on a table of a year of 1-minute rows.

#include "bench/ChartPeers.h"
#include "bench/SavedRows.h"
#include "bench/WidgetBenchMain.h"
#include "charts/runtime/GrafikonPage.h"
#include "charts/ui/PlotLayer.h"
#include "charts/ui/GrafikonView.h"
#include "common/Clock.h"
#include "database/tables/ObjectTables.h"
#include "support/ProjectFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace tv;

namespace {

constexpr int kLines = 10;
constexpr double kMinute = 1.0 / 1440;

int EnvInt(const char *name, int def)
{
    bool ok = false;
    const int n = qgetenv(name).toInt(&ok);
    return ok && n > 0 ? n : def;
}

TDateTime Now() { return EncodeDate(2026, 3, 10) + 0.5; }

// A project with kLines variables; variable i + 1 logs `days` days of
// 1-minute rows up to Now(), variable 100 a year of them.
struct Bench {
    tvtest::Project p;
    TGrafikonPage page;
    std::unique_ptr<TGrafikonView> view;
    int chartId = 0;

    explicit Bench(int days)
    {
        TClock::SetTestTime(DateTimeToQ(Now()));
        for (int v = 1; v <= kLines; ++v)
            Fill(v, days);
        p.dm->ConnectData->Execute("INSERT INTO Grafikon (Grafikon, StartTime, EndTime, Intervallum) VALUES (?,?,?,?)",
                                   {"Bench", SqlDialect::storedDateTime(Now() - 7, true),
                                    SqlDialect::storedDateTime(Now(), true), 7.0});
        chartId = p.dm->ConnectData->ScalarValue("SELECT max(ID) FROM Grafikon").toInt();
        for (int v = 1; v <= kLines; ++v)
            p.dm->ConnectData->Execute("INSERT INTO GrafikonLines (GrafikonID, ValueID, Color, LineWidth, LeftAxis, "
                                       "Visible, Average) VALUES (?,?,?,1,1,1,0)",
                                       {chartId, v, v * 0x101010});
        p.dm->GrafikonT->Requery();
        p.dm->GrafikonT->Locate("ID", {Variant(qint64(chartId))});
        view = std::make_unique<TGrafikonView>(&page, nullptr);
        view->resize(1600, 900);
        view->show();
        page.View = view.get();
        page.Host.ChartTabActive = [] { return true; };
    }
    void Fill(int v, int days)
    {
        tvbench::FillMinuteRows(p.dm->ConnectData, v, Now(), days * 1440,
                                [v](int i) { return std::sin(i / 300.0) * 50 + v; });
    }
    // The chart as a live trend over the last day of raw rows.
    void TrendDay()
    {
        SetAverage(0);
        TDataSet *g = p.dm->GrafikonT;
        g->Edit();
        g->FieldByName("Trend")->SetAsBoolean(true);
        g->FieldByName("Intervallum")->SetAsFloat(1);
        g->Post();
    }
    void SetAverage(int avg)
    {
        p.dm->ConnectData->Execute("UPDATE GrafikonLines SET Average=? WHERE GrafikonID=?", {avg, chartId});
    }
    // The rows of the page's lines as the peers take them.
    QList<QList<QPointF>> PageLines() const
    {
        QList<QList<QPointF>> lines;
        for (const TGrafikonLine &l : page.Chart.Lines) {
            QList<QPointF> pts;
            for (const TChartPoint &p : l.Points)
                pts << QPointF(p.X, p.Y);
            lines << pts;
        }
        return lines;
    }
    // The bare C-API read of every line's window rows (text parsed as the
    // page parses it); returns the row count.
    int RawRead(TDateTime start, TDateTime end)
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(p.dm->ConnectData->Database().databaseName().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        int rows = 0;
        const QByteArray s = SqlDialect::storedDateTime(start, true).toUtf8();
        const QByteArray e = SqlDialect::storedDateTime(end, true).toUtf8();
        for (int v = 1; v <= kLines; ++v)
            rows += tvbench::RawReadRows(db, "SELECT AValue, Idopont FROM Saved" + QByteArray::number(v) +
                                                 " WHERE Idopont>=? AND Idopont<=? ORDER BY Idopont, ID",
                                         {s, e}, 1, 0);
        sqlite3_close(db);
        return rows;
    }
};

// One project at a time: the data module is a global. Freed before the
// application object.
std::unique_ptr<Bench> current;

Bench &Get(int days)
{
    static int held = 0;
    if (!current || held != days) {
        current.reset();
        current = std::make_unique<Bench>(days);
        held = days;
    }
    return *current;
}

// StartGrafikonBtnClick to a drawn chart (the time of the benchmark), and
// its stages measured apart after it: the lines' statements with the date
// parsing and the averaging, the hand-over of the points to the series, the
// paint.
void BM_BuildChart(benchmark::State &state)
{
    Bench &b = Get(int(state.range(0)));
    b.SetAverage(int(state.range(1)));
    for (auto _ : state) {
        b.page.RemoveGrafikons();
        b.page.StartGrafikonBtnClick();
        tvbench::RepaintPage(b.view->DBChart1);   // the queued replot included
    }
    QElapsedTimer t;
    t.start();
    int points = 0;
    const TGrafikonChart chart = b.page.Chart;
    for (const TGrafikonLine &l : chart.Lines) {
        TGrafikonQueryArgs a;
        a.ID = l.ID;
        a.StartTime = chart.StartTime;
        a.EndTime = chart.EndTime;
        a.Now = TClock::Now();
        points += int(LoadGrafikonLine(*b.p.dm->ConnectData, a, l.AvgType).size());
    }
    state.counters["load_ms"] = t.nsecsElapsed() / 1e6;
    b.view->ShowChart(TGrafikonChart());
    t.restart();
    b.view->ShowChart(chart);
    state.counters["handover_ms"] = t.nsecsElapsed() / 1e6;
    t.restart();
    tvbench::RepaintPage(b.view->DBChart1);
    state.counters["paint_ms"] = t.nsecsElapsed() / 1e6;
    state.counters["points"] = points;
}
BENCHMARK(BM_BuildChart)
    ->Args({7, 1})->Args({7, 0})
    ->ArgNames({"days", "avg"})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The peer of the hand-over: bare QCustomPlot, ten graphs on plain value
// axes taking the same points, drawn once.
void BM_BareHandOver(benchmark::State &state)
{
    Bench &b = Get(7);
    b.SetAverage(0);
    b.page.StartGrafikonBtnClick();
    QList<QVector<double>> keys, values;
    for (const TGrafikonLine &l : b.page.Chart.Lines) {
        keys.append(QVector<double>());
        values.append(QVector<double>());
        for (const TChartPoint &p : l.Points) {
            keys.last().append(p.X);
            values.last().append(p.Y);
        }
    }
    QCustomPlot view;
    view.resize(1600, 900);
    view.show();
    view.xAxis->setRange(Now() - 7, Now());
    view.yAxis->setRange(-60, 70);
    for (auto _ : state) {
        view.clearGraphs();
        for (int k = 0; k < keys.size(); ++k)
            view.addGraph()->setData(keys[k], values[k], true);
        view.replot(QCustomPlot::rpQueuedReplot);
        tvbench::RepaintPage(&view);
    }
    state.SetLabel("peer: bare QCustomPlot, setData + replot + grab");
}
BENCHMARK(BM_BareHandOver)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BuildChartLongTables(benchmark::State &state)
{
    BM_BuildChart(state);
}
BENCHMARK(BM_BuildChartLongTables)
    ->Args({EnvInt("TV_BENCH_LONG_DAYS", 90), 1})->Args({EnvInt("TV_BENCH_LONG_DAYS", 90), 0})
    ->ArgNames({"days", "avg"})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The peer: the bare sqlite3 read of the same window rows.
void BM_SqliteRawRead(benchmark::State &state)
{
    Bench &b = Get(int(state.range(0)));
    int rows = 0;
    for (auto _ : state)
        rows = b.RawRead(Now() - 7, Now());
    state.counters["rows"] = rows;
}
BENCHMARK(BM_SqliteRawRead)->Arg(7)->Arg(EnvInt("TV_BENCH_LONG_DAYS", 90))->ArgNames({"days"})
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A live-trend step: one new row per line, then the refresh (series 0: the
// runtime's part, statements, slide and min/max; 1: with the series taking
// their points); the repaint measured beside it, with value labels (the
// marks) and the read-out cursor shown as the peers draw them.
void BM_LiveRefresh(benchmark::State &state)
{
    Bench &b = Get(7);
    b.TrendDay();
    b.page.GrafikonLastBtnClick(true);
    b.page.View = state.range(0) ? b.view.get() : nullptr;
    const TGrafikonLine &first = b.page.Chart.Lines.first();
    QList<TValueLabel> marks;
    for (const TChartPoint &p : {first.Points.first(), first.Points.last()}) {
        TValueLabel l;
        l.Tag = first.Tag;
        l.X = p.X;
        l.Y = p.Y;
        l.Text = FormatFloat("#0.##", p.Y);
        marks << l;
    }
    b.view->ShowValueLabels(marks);
    QCoreApplication::sendPostedEvents();   // the page laid out for its legend before the mouse comes
    QMouseEvent move(QEvent::MouseMove, QPointF(800, 400), QPointF(800, 400), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(b.view->DBChart1->viewport(), &move);
    tvbench::RepaintPage(b.view->DBChart1);
    tvbench::StepTimes times;
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TClock::AdvanceTestTime(60000);
        ++step;
        for (int v = 1; v <= kLines; ++v)
            b.p.dm->ConnectData->Execute("INSERT INTO Saved" + QString::number(v) + " (Idopont, AValue) VALUES (?, ?)",
                                         {SqlDialect::storedDateTime(TClock::Now(), true), double(step)});
        QElapsedTimer t;
        t.start();
        state.ResumeTiming();
        b.page.WMGrafikonRefresh();
        state.PauseTiming();
        times.step.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        tvbench::RepaintPage(b.view->DBChart1);
        times.repaint.push_back(t.nsecsElapsed() / 1e6);
        state.ResumeTiming();
    }
    if (state.range(0))
        tvbench::LiveShotAndHold(b.view.get());
    times.Report(state, state.range(0) ? "ours" : "runtime");
    int points = 0;
    for (const TGrafikonLine &l : b.page.Chart.Lines)
        points += int(l.Points.size());
    state.counters["points"] = points;
    state.SetLabel(state.range(0) ? "ours; aim: total <= 5 ms" : "the runtime alone (no series)");
    b.page.View = b.view.get();
}
BENCHMARK(BM_LiveRefresh)->Arg(0)->Arg(1)->ArgNames({"series"})->Unit(benchmark::kMillisecond)->Iterations(20)
    ->UseRealTime();

// The peer of the live refresh: one bare QCustomPlot chart with the same ten
// lines, marks and cursor, each line taking its slid window in one hand-over
// and the axes a new range. It has the size of our chart (DBChart1) and its
// repaint grabs the chart alone, as ours does: the same area painted.
void BM_LiveRefreshPeer(benchmark::State &state)
{
    Bench &b = Get(7);
    b.TrendDay();
    b.page.View = nullptr;
    b.page.GrafikonLastBtnClick(true);
    QList<QList<QPointF>> lines = b.PageLines();
    b.page.View = b.view.get();
    tvbench::PeerMarks m;
    m.Min = lines.first().first();
    m.Max = lines.first().last();
    m.CursorX = TClock::Now() - 0.5;
    m.LineWidth = 1;
    QWidget page;
    page.resize(1600, 900);
    tvbench::QCustomPlotPeer chart(&page, lines, b.view->DBChart1->size(), m);
    page.show();
    TDateTime now = TClock::Now();
    chart.SetRanges(now - 1, now, -60, 70);
    tvbench::RepaintPage(chart.plot);
    tvbench::StepTimes times;
    for (auto _ : state) {
        now += kMinute;
        QElapsedTimer t;
        t.start();
        for (int k = 0; k < lines.size(); ++k) {
            lines[k].removeFirst();
            lines[k].append(QPointF(now, k));
            chart.Replace(k, lines[k]);
        }
        chart.SetRanges(now - 1, now, -60, 70);
        times.step.push_back(t.nsecsElapsed() / 1e6);
        state.PauseTiming();
        t.restart();
        tvbench::RepaintPage(chart.plot);
        times.repaint.push_back(t.nsecsElapsed() / 1e6);
        state.ResumeTiming();
    }
    times.Report(state, "qcp");
    state.SetLabel("peer: bare QCustomPlot, setData + setRange, our chart's size");
}
BENCHMARK(BM_LiveRefreshPeer)->Unit(benchmark::kMillisecond)->Iterations(20)
    ->UseRealTime();

// The mouse over the chart page: the value labels (marks) follow it, the
// lines and axes stay. Ours redraws the marks' own layer; the peer, bare
// QCustomPlot with its texts on the plot's main layer, replots everything.
void BM_MarksFollowMouse(benchmark::State &state)
{
    Bench &b = Get(7);
    b.TrendDay();
    b.page.GrafikonLastBtnClick(true);
    const TGrafikonLine &first = b.page.Chart.Lines.first();
    const TChartPoints pts = first.Points;
    QWidget page;
    page.resize(1600, 900);
    std::unique_ptr<tvbench::QCustomPlotPeer> peer;
    QCPItemText *text = nullptr;
    if (state.range(0)) {
        const QList<QList<QPointF>> lines = b.PageLines();
        tvbench::PeerMarks m;
        m.Min = lines.first().first();
        m.Max = lines.first().last();
        m.LineWidth = 1;
        peer = std::make_unique<tvbench::QCustomPlotPeer>(&page, lines, QSize(1400, 800), m);
        peer->SetRanges(TClock::Now() - 1, TClock::Now(), -60, 70);
        text = new QCPItemText(peer->plot);
        text->position->setAxes(peer->plot->xAxis, peer->plot->yAxis2);
        page.show();
        tvbench::RepaintPage(&page);
    } else {
        tvbench::RepaintPage(b.view->DBChart1);
    }
    int i = 0;
    std::vector<double> times;
    for (auto _ : state) {
        const TChartPoint &p = pts[(i += 37) % pts.size()];
        QElapsedTimer t;
        t.start();
        if (peer) {
            text->position->setCoords(tvbench::QCustomPlotPeer::secs(p.X), p.Y);   // the peer's keys
            text->setText(FormatFloat("#0.##", p.Y));
            peer->plot->replot(QCustomPlot::rpQueuedReplot);
            tvbench::RepaintPage(&page);
        } else {
            TValueLabel l;
            l.Tag = first.Tag;
            l.X = p.X;
            l.Y = p.Y;
            l.Text = FormatFloat("#0.##", p.Y);
            b.view->ShowValueLabels({l});
            tvbench::RepaintPage(b.view->DBChart1);
        }
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    state.counters["median_ms"] = tvbench::StepTimes::Median(times);
    state.SetLabel(state.range(0) ? "peer: bare QCustomPlot, text moved + replot" : "ours: the marks' layer alone");
}
BENCHMARK(BM_MarksFollowMouse)->Arg(0)->Arg(1)->ArgNames({"peer"})->Unit(benchmark::kMillisecond)->Iterations(20)
    ->UseRealTime();

// The window query of one day on a table holding a year of 1-minute rows:
// with the time index a log table gets (1) and with it dropped (0, the
// layout before the index).
void BM_WindowQueryYearTable(benchmark::State &state)
{
    Bench &b = Get(7);
    static bool filled = false;
    if (!filled) {
        b.Fill(100, 365);
        filled = true;
    }
    if (state.range(0))
        b.p.dm->ConnectData->Execute(SavedTimeIndexSql(100).replace("CREATE INDEX", "CREATE INDEX IF NOT EXISTS"));
    else
        b.p.dm->ConnectData->Execute("DROP INDEX IF EXISTS " + SavedTimeIndexName(100));
    TGrafikonQueryArgs a;
    a.ID = 100;
    a.StartTime = Now() - 1;
    a.EndTime = Now();
    a.Now = Now();
    int rows = 0;
    for (auto _ : state)
        rows = int(LoadGrafikonLine(*b.p.dm->ConnectData, a, 0).size());
    state.counters["rows"] = rows;
    state.SetLabel("aim 5 ms with the index");
}
BENCHMARK(BM_WindowQueryYearTable)->Arg(0)->Arg(1)->ArgNames({"index"})->Unit(benchmark::kMillisecond)
    ->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The chart window goes before the application object that owns its
    // fonts and styles.
    return tvbench::RunWidgetBenchmarks(argc, argv, [](const std::function<void()> &run) {
        run();
        current.reset();
        tvbench::StepTimes::Floor("floor", "runtime", "qcp");
        tvbench::PrintSummary("Chart page live refresh, 10 lines of a day of 1-minute rows; aim: ours <= 5 ms",
                              {{"ours", "ours (refresh + chart layer)"},
                               {"runtime", "the runtime alone (no series; repaint: the unchanged chart)"},
                               {"qcp", "bare QCustomPlot (setData + setRange)"},
                               {"floor", "floor: the runtime's step + bare QCustomPlot's repaint"}});
    });
}
