// Dataset layer: memory scans as the runtime cycle does them, and posting
// rows into a SQLite table.

#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tv;

namespace {

// The benchmarks look these fields up by name, and fillMem writes them by name, so a renamed field
// must change in all those places.
QList<FieldDef> valueFields()
{
    return {IntField("ID"), IntField("PlcID"), TextField("ValueName", 50), FloatField("Value"), IntField("TypeI"),
            FloatField("Scale"), BoolField("WriteToPlc")};
}

// Rows count from 1, and the other values derive from the row number: row 19999 is "Var19999" with
// PlcID 0, Value 9999.5 and TypeI 1. The field list has to be set before Open.
void fillMem(TMemTable &t, int rows)
{
    t.SetFieldDefs(valueFields());
    t.Open();
    t.DisableControls();
    for (int i = 1; i <= rows; ++i)
        t.AppendRecord({{"ID", i}, {"PlcID", i % 7}, {"ValueName", QString("Var%1").arg(i)}, {"Value", i * 0.5},
                        {"TypeI", i % 11}, {"Scale", 1.0}, {"WriteToPlc", i % 2 == 0}});
    t.EnableControls();
}

// The usual loop: FieldByName on every row.
void BM_MemScanFieldByName(benchmark::State &state)
{
    TMemTable t("ValuesNowT");
    fillMem(t, int(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        qint64 n = 0;
        t.First();
        while (!t.Eof()) {
            // Three lookups by name per row, so 60 000 in one pass over 20 000 rows; this is the
            // cost the next benchmark takes out of the loop.
            sum += t.FieldByName("Value")->AsFloat();
            n += t.FieldByName("PlcID")->AsInteger();
            n += t.FieldByName("ValueName")->IsNull() ? 0 : 1;
            t.Next();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MemScanFieldByName)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same scan with the fields looked up once.
void BM_MemScanCachedFields(benchmark::State &state)
{
    TMemTable t("ValuesNowT");
    fillMem(t, int(state.range(0)));
    // A field object reads whatever row the cursor is on, so one pointer serves the whole scan.
    TField *value = t.FieldByName("Value"), *plc = t.FieldByName("PlcID"), *name = t.FieldByName("ValueName");
    for (auto _ : state) {
        double sum = 0;
        qint64 n = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            sum += value->AsFloat();
            n += plc->AsInteger() + (name->IsNull() ? 0 : 1);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MemScanCachedFields)->Arg(20000)->Unit(benchmark::kMillisecond);

// Raw rows, as grids and bulk readers use them.
void BM_MemScanVisibleRows(benchmark::State &state)
{
    TMemTable t("ValuesNowT");
    fillMem(t, int(state.range(0)));
    // A raw row is indexed by column number, so the name is resolved to an index once. The loop
    // addresses rows by position and never steps the cursor.
    const int value = t.FieldByName("Value")->Index();
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < t.RecordCount(); ++i)
            sum += t.VisibleRow(i)[size_t(value)].toDouble();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MemScanVisibleRows)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_MemLocateAndSort(benchmark::State &state)
{
    TMemTable t("ValuesNowT");
    fillMem(t, int(state.range(0)));
    for (auto _ : state) {
        t.SetSort("PlcID;TypeI;ValueName");
        // The stored name is "Var19999", so the lower-case key matches only through
        // loCaseInsensitive. With fewer than 19999 rows there would be nothing to find, and the
        // benchmark would measure a failed search.
        benchmark::DoNotOptimize(t.Locate("ValueName", Variant("var19999"), loCaseInsensitive));
        t.SetSort("");
    }
}
BENCHMARK(BM_MemLocateAndSort)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_MemFilter(benchmark::State &state)
{
    TMemTable t("ValuesNowT");
    fillMem(t, int(state.range(0)));
    t.SetFiltered(true);
    for (auto _ : state) {
        // Row 206 passes by its value (PlcID 3, Value 103), row 10 by its name (PlcID 3, Value 5,
        // "Var10"), while row 3 fails both alternatives. Filtering is switched on before the loop,
        // so each new filter text applies to an active filter.
        t.SetFilter("PlcID = 3 AND (Value > 100 OR ValueName LIKE 'Var1*')");
        t.SetFilter("");
    }
}
BENCHMARK(BM_MemFilter)->Arg(20000)->Unit(benchmark::kMillisecond);

// A temporary SQLite database, despite the Jet connection string and the .mdb name. dir is
// declared before conn, so the connection is destroyed before its folder is removed.
struct SqlFile {
    QTemporaryDir dir;
    TConnection conn{"Connection"};
    SqlFile()
    {
        const QString cs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("Data.mdb");
        TConnection::CreateDatabaseFile(cs);
        conn.SetConnectionString(cs);
        conn.Open();
        conn.Execute("CREATE TABLE saved1 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Idopont DATETIME, Value FLOAT, "
                     "Name VARCHAR(50), Flag BOOLEAN)");
    }
};

// Each iteration posts into a new, empty database, so earlier rows do not slow later iterations.
// Only the posts and the optional transaction around them are timed; creating, opening and closing
// are not.
void postRows(benchmark::State &state, bool transaction)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<SqlFile>();
        TSqlTable t("SavedT", &db->conn, "saved1");
        t.SetFieldDefs({AutoIncField(), DateTimeField("Idopont"), FloatField("Value"), TextField("Name", 50),
                        BoolField("Flag")});
        t.Open();
        const TDateTime start = EncodeDate(2025, 1, 1);
        state.ResumeTiming();
        if (transaction)
            db->conn.BeginTrans();
        for (int i = 0; i < rows; ++i) {
            t.Append();
            // TDateTime counts days, so i / 86400.0 puts the rows one second apart: row 3600 is
            // stamped 01:00:00.
            t.FieldByName("Idopont")->SetAsDateTime(start + i / 86400.0);
            t.FieldByName("Value")->SetAsFloat(i * 0.25);
            t.FieldByName("Name")->SetAsString(QStringLiteral("row"));
            t.FieldByName("Flag")->SetAsBoolean(i % 2);
            t.Post();
        }
        if (transaction)
            db->conn.CommitTrans();
        state.PauseTiming();
        // The table uses the connection inside db, so it is closed before db goes. db is held by
        // pointer so that it can be destroyed here, while the timer is paused.
        t.Close();
        db.reset();
        // The timer has to run again at the end of the body, because the next iteration starts by
        // pausing it.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// All 10 000 rows share one commit. The autocommit run posts only 500, so compare the two by items
// per second, not by time per iteration.
void BM_SqlPostInTransaction(benchmark::State &state) { postRows(state, true); }
BENCHMARK(BM_SqlPostInTransaction)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every post its own commit (the file is synced each time).
void BM_SqlPostAutocommit(benchmark::State &state) { postRows(state, false); }
BENCHMARK(BM_SqlPostAutocommit)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SqlOpen(benchmark::State &state)
{
    SqlFile db;
    // One transaction around the inserts, which otherwise would each commit separately. This
    // filling happens ahead of the timed loop.
    db.conn.BeginTrans();
    for (int i = 0; i < state.range(0); ++i)
        db.conn.Execute("INSERT INTO saved1 (Idopont, Value, Name, Flag) VALUES ('2025-01-01 00:00:00', ?, 'row', 1)",
                        {i * 0.5});
    db.conn.CommitTrans();
    TSqlTable t("SavedT", &db.conn, "saved1");
    t.SetFieldDefs({AutoIncField(), DateTimeField("Idopont"), FloatField("Value"), TextField("Name", 50),
                    BoolField("Flag")});
    for (auto _ : state) {
        // The same table object is reopened each time, so an iteration covers opening, counting
        // and closing, but not setting up the fields.
        t.Open();
        benchmark::DoNotOptimize(t.RecordCount());
        t.Close();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SqlOpen)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

// Expands to main(), so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
