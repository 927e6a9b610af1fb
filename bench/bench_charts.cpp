// The chart page on a real saved-data file, offscreen. Each figure is printed
// per stage beside the bare sqlite3 C-API read of the same rows:
//   - a 7-day chart of 10 lines of 1-minute rows, averaged hourly and raw,
//     from StartGrafikonBtnClick to a drawn chart (a grab);
//   - the same window over tables holding TV_BENCH_LONG_DAYS (default 90) days;
//   - a live-trend step: one new row per line, WMGrafikonRefresh to series
//     and min/max updated, the repaint beside it;
//   - the window query on a table of a year of 1-minute rows.

#include "charts/runtime/GrafikonPage.h"
#include "charts/ui/ChartLayer.h"
#include "charts/ui/GrafikonView.h"
#include "common/Clock.h"
#include "database/tables/ObjectTables.h"
#include "support/ProjectFixture.h"

#include <QApplication>
#include <QElapsedTimer>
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
        TSavedTableNeed need;
        need.varId = v;
        need.saveFlag = 0;
        CheckSavedTable(p.dm->ConnectData, need);
        sqlite3 *db = nullptr;
        sqlite3_open(p.dm->ConnectData->Database().databaseName().toUtf8().constData(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = "INSERT INTO Saved" + QByteArray::number(v) + " (Idopont, AValue) VALUES (?, ?)";
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        const int n = days * 1440;
        for (int i = n; i > 0; --i) {
            const QByteArray t = SqlDialect::storedDateTime(Now() - i * kMinute, true).toUtf8();
            sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 2, std::sin(i / 300.0) * 50 + v);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    void SetAverage(int avg)
    {
        p.dm->ConnectData->Execute("UPDATE GrafikonLines SET Average=? WHERE GrafikonID=?", {avg, chartId});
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
        for (int v = 1; v <= kLines; ++v) {
            sqlite3_stmt *st = nullptr;
            const QByteArray sql = "SELECT AValue, Idopont FROM Saved" + QByteArray::number(v) +
                                   " WHERE Idopont>=? AND Idopont<=? ORDER BY Idopont, ID";
            sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
            sqlite3_bind_text(st, 1, s.constData(), int(s.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 2, e.constData(), int(e.size()), SQLITE_STATIC);
            double sum = 0;
            while (sqlite3_step(st) == SQLITE_ROW) {
                TDateTime t = 0;
                SqlDialect::parseStoredDateTime(
                    QString::fromLatin1(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))), t);
                sum += sqlite3_column_double(st, 0) + t;
                ++rows;
            }
            benchmark::DoNotOptimize(sum);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return rows;
    }
};

Bench &Get(int days)
{
    static std::map<int, std::unique_ptr<Bench>> benches;
    auto &b = benches[days];
    if (!b)
        b = std::make_unique<Bench>(days);
    return *b;
}

// StartGrafikonBtnClick to a drawn chart, in stages: query and parsing and
// averaging (the page's build), the hand-over to the series, the paint.
void BM_BuildChart(benchmark::State &state)
{
    Bench &b = Get(int(state.range(0)));
    b.SetAverage(int(state.range(1)));
    double build = 0, handOver = 0, paint = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        b.page.RemoveGrafikons();
        const qint64 t0 = t.nsecsElapsed();
        b.page.StartGrafikonBtnClick();   // query, parsing, averaging, min/max, then the view
        const qint64 t1 = t.nsecsElapsed();
        const QImage img = b.view->DBChart1->grab().toImage();
        benchmark::DoNotOptimize(img.constBits());
        const qint64 t2 = t.nsecsElapsed();
        build += (t1 - t0) / 1e6;
        paint += (t2 - t1) / 1e6;
    }
    // The hand-over alone: the same points into the series once more.
    QElapsedTimer h;
    h.start();
    b.view->ShowChart(b.page.Chart);
    handOver = h.nsecsElapsed() / 1e6;
    const double n = double(state.iterations());
    int points = 0;
    for (const TGrafikonLine &l : b.page.Chart.Lines)
        points += int(l.Points.size());
    state.counters["build_ms"] = build / n;
    state.counters["handover_ms"] = handOver;
    state.counters["paint_ms"] = paint / n;
    state.counters["points"] = points;
}
BENCHMARK(BM_BuildChart)
    ->Args({7, 1})->Args({7, 0})
    ->ArgNames({"days", "avg"})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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

// A live-trend step: one new row per line, then the refresh; the repaint
// measured beside it.
void BM_LiveRefresh(benchmark::State &state)
{
    Bench &b = Get(7);
    b.SetAverage(0);
    TDataSet *g = b.p.dm->GrafikonT;
    g->Edit();
    g->FieldByName("Trend")->SetAsBoolean(true);
    g->FieldByName("Intervallum")->SetAsFloat(1);
    g->Post();
    b.page.GrafikonLastBtnClick(true);
    double repaint = 0;
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TClock::AdvanceTestTime(60000);
        ++step;
        for (int v = 1; v <= kLines; ++v)
            b.p.dm->ConnectData->Execute("INSERT INTO Saved" + QString::number(v) + " (Idopont, AValue) VALUES (?, ?)",
                                         {SqlDialect::storedDateTime(TClock::Now(), true), double(step)});
        state.ResumeTiming();
        b.page.WMGrafikonRefresh();
        state.PauseTiming();
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(b.view->DBChart1->grab().toImage().constBits());
        repaint += t.nsecsElapsed() / 1e6;
        state.ResumeTiming();
    }
    state.counters["repaint_ms"] = repaint / double(state.iterations());
}
BENCHMARK(BM_LiveRefresh)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// The window query of one day on a table holding a year of 1-minute rows.
void BM_WindowQueryYearTable(benchmark::State &state)
{
    Bench &b = Get(7);
    static bool filled = false;
    if (!filled) {
        b.Fill(100, 365);
        filled = true;
    }
    if (state.range(0))
        b.p.dm->ConnectData->Execute("CREATE INDEX IF NOT EXISTS Saved100Idopont ON Saved100 (Idopont)");
    else
        b.p.dm->ConnectData->Execute("DROP INDEX IF EXISTS Saved100Idopont");
    TGrafikonQueryArgs a;
    a.ID = 100;
    a.StartTime = Now() - 1;
    a.EndTime = Now();
    a.Now = Now();
    int rows = 0;
    for (auto _ : state)
        rows = int(LoadGrafikonLine(*b.p.dm->ConnectData, a, 0).size());
    state.counters["rows"] = rows;
}
BENCHMARK(BM_WindowQueryYearTable)->Arg(0)->Arg(1)->ArgNames({"index"})->Unit(benchmark::kMillisecond)
    ->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
