// The data monitor's export on a real saved-data file: 20 variables with a
// day of 1-minute rows each (each variable a few seconds apart, so no two
// share a row: 28 800 rows), Intervall 1. Printed per stage beside the bare
// sqlite3 C-API read of the same rows:
//   - BM_SqliteRawRead: the rows read and their times parsed, nothing kept;
//   - BM_MonitorRows: the queries, the merge by time and the forward fill;
//   - BM_MonitorFile/format:0 and /format:2: the whole export to the renamed
//     file, CSV and xlsx (aim: 500 ms each).

#include "bench/SavedRows.h"
#include "charts/reports/MonitorExport.h"
#include "common/Clock.h"
#include "support/ProjectFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace tv;

namespace {

constexpr int kVars = 20;

TDateTime Now() { return EncodeDate(2026, 3, 10) + 15.0 / 24; }

struct Bench {
    tvtest::Project p;
    int monitor[3] = {};
    Bench()
    {
        TClock::SetTestTime(DateTimeToQ(Now()));
        QList<int> ids;
        for (int v = 1; v <= kVars; ++v) {
            const int id = 1000 + v;
            TVarRow r;
            r.ID = id;
            r.Block = QStringLiteral("B");
            r.ValueName = QStringLiteral("V") + QString::number(v);
            p.vars.Add(r, false);
            tvbench::FillMinuteRows(p.dm->ConnectData, id, Now() - v / 86400.0, 1440,
                                    [v](int i) { return i * 0.25 + v; });
            ids << id;
        }
        for (int format : {0, 2}) {
            p.dm->Connection->Execute("INSERT INTO Monitor (MonitorName, Mappa, Intervall, Formatum) VALUES (?,?,1,?)",
                                      {QStringLiteral("Bench"), QStringLiteral("Monitor"), QString::number(format)});
            const int m = p.dm->Connection->ScalarValue("SELECT max(ID) FROM Monitor").toInt();
            for (int id : ids)
                p.dm->Connection->Execute("INSERT INTO MonitorLine (MonitorID, ValueID) VALUES (?,?)", {m, id});
            monitor[format] = m;
        }
    }
    int RawRead()
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(p.dm->ConnectData->Database().databaseName().toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr);
        int rows = 0;
        const QByteArray since = SqlDialect::storedDateTime(std::floor(Now()) - 1, true).toUtf8();
        for (int v = 1; v <= kVars; ++v)
            rows += tvbench::RawReadRows(db, "select idopont, avalue from Saved" + QByteArray::number(1000 + v) +
                                                 " where idopont >= ?",
                                         {since}, 0, 1);
        sqlite3_close(db);
        return rows;
    }
};

std::unique_ptr<Bench> current;
Bench &Get()
{
    if (!current)
        current = std::make_unique<Bench>();
    return *current;
}

void BM_SqliteRawRead(benchmark::State &state)
{
    Bench &b = Get();
    int rows = 0;
    for (auto _ : state)
        rows = b.RawRead();
    state.counters["rows"] = rows;
}
BENCHMARK(BM_SqliteRawRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MonitorRows(benchmark::State &state)
{
    Bench &b = Get();
    TMonitorDef m;
    ReadMonitorDef(*b.p.dm->Connection, b.monitor[0], m);
    size_t rows = 0;
    for (auto _ : state) {
        QStringList names;
        rows = MonitorRows(*b.p.dm->ConnectData, m, b.p.vars, Now(), names).Rows().size();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_MonitorRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MonitorFile(benchmark::State &state)
{
    Bench &b = Get();
    const int format = int(state.range(0));
    QString file, error;
    for (auto _ : state) {
        file = SaveMonitorFile(*b.p.dm->Connection, *b.p.dm->ConnectData, b.p.vars, b.monitor[format], Now(), error);
        if (file.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    state.counters["bytes"] = double(QFile(file).size());
}
BENCHMARK(BM_MonitorFile)->Arg(0)->Arg(2)->ArgNames({"format"})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    current.reset();
    return 0;
}
