// Data logging and the alarm pass. Each figure sits beside its peer measured
// in the same run: the logging rate beside SQLite's raw bound-insert rate
// (sqlite3 C API, one prepared insert per table; the same file and tables
// with their time index, SQLite's default journal mode and synchronous
// setting on both connections, one transaction a pass), the log-table creation of
// the start-up beside a bare loop of CREATE TABLE statements.
//
// TV_BENCH_TABLES sets the number of log tables (default 20000; the table
// creation pair uses TV_BENCH_CREATE_TABLES, default 5000).

#include "app/alarms/AlarmEngine.h"
#include "app/logging/DataLogger.h"
#include "common/Clock.h"
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/tables/ObjectTables.h"
#include "database/vars/Var.h"
#include "expression/Formula.h"
#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>
#include <map>

using namespace tv;

namespace {

int EnvInt(const char *name, int def)
{
    const QByteArray v = qgetenv(name);
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok && n > 0 ? n : def;
}

int Tables() { return EnvInt("TV_BENCH_TABLES", 20000); }

QString Cs(const QString &file)
{
    const QString cs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file;
    TConnection::CreateDatabaseFile(cs);
    return cs;
}

// A saved-data file with one log table per variable, shared by the runs.
struct LogFile {
    QTemporaryDir dir;
    QString file = dir.path() + "/BenchData.mdb";
    TConnection conn{"bench_logging"};
    TVars vars;
    int n = Tables();
    LogFile()
    {
        conn.SetConnectionString(Cs(file));
        conn.Open();
        QSet<QString> existing;
        conn.BeginTrans();
        for (int id = 1; id <= n; ++id) {
            TSavedTableNeed need{id, 0, {0, 0, 0}};
            CheckSavedTable(&conn, existing, need);
            TVarRow r;
            r.ID = id;
            r.ValueName = "V" + QString::number(id);
            r.SaveFlag = 0;
            r.Scale = 1;
            vars.Add(r, false);
        }
        conn.CommitTrans();
        vars.Sort();
    }
    static LogFile &Get()
    {
        static LogFile f;
        return f;
    }
};

// Every variable changes every pass: one change row each, one transaction.
void BM_AdatMentesRows(benchmark::State &state)
{
    LogFile &f = LogFile::Get();
    TDataLogger log;
    log.Vars = &f.vars;
    log.Data = &f.conn;
    log.SavingPC = true;
    TClock::SetTestTime(QDateTime(QDate(2026, 6, 1), QTime(10, 0, 0)));
    double v = 0;
    for (auto _ : state) {
        state.PauseTiming();
        v += 1;
        for (int i = 0; i < f.vars.Count(); ++i)
            f.vars.Items(i)->Value = v + i;
        log.OldMin = TClock::NowQ().time().minute();   // dense saving only
        TClock::AdvanceTestTime(1000);
        state.ResumeTiming();
        log.AdatMentes();
    }
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * f.n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AdatMentesRows)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The ceiling: the same rows through the sqlite3 C API.
void BM_SqliteRawBoundInserts(benchmark::State &state)
{
    LogFile &f = LogFile::Get();
    sqlite3 *db = nullptr;
    sqlite3_open(f.file.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA busy_timeout=5000", nullptr, nullptr, nullptr);
    if (qEnvironmentVariableIsSet("TV_BENCH_CACHE"))
        sqlite3_exec(db, qgetenv("TV_BENCH_CACHE").constData(), nullptr, nullptr, nullptr);
    std::vector<sqlite3_stmt *> stmts(size_t(f.n) + 1, nullptr);
    for (int id = 1; id <= f.n; ++id) {
        const QByteArray sql = "INSERT INTO Saved" + QByteArray::number(id) + " (Idopont, AValue) VALUES (?, ?)";
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmts[size_t(id)], nullptr);
    }
    double v = 0;
    for (auto _ : state) {
        v += 1;
        const QByteArray t = SqlDialect::storedDateTime(TClock::Now(), true).toUtf8();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int id = 1; id <= f.n; ++id) {
            sqlite3_stmt *s = stmts[size_t(id)];
            sqlite3_bind_text(s, 1, t.constData(), int(t.size()), SQLITE_STATIC);
            sqlite3_bind_double(s, 2, v + id);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt *s : stmts)
        sqlite3_finalize(s);
    sqlite3_close(db);
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * f.n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SqliteRawBoundInserts)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A restart over existing log tables: the table check (one catalogue query)
// and the last rows, batched (0) beside one query per table (1).
void BM_RestartLogTables(benchmark::State &state)
{
    LogFile &f = LogFile::Get();
    std::vector<TVar *> vars;
    for (int i = 0; i < f.vars.Count(); ++i)
        vars.push_back(f.vars.Items(i));
    for (auto _ : state) {
        QStringList names = f.conn.TableNames();
        QSet<QString> existing;
        for (const QString &n : names)
            existing.insert(n.toLower());
        const QHash<QString, unsigned> links = SavedLinkColumns(&f.conn);
        for (int id = 1; id <= f.n; ++id)
            CheckSavedTable(&f.conn, existing, TSavedTableNeed{id, 0, {0, 0, 0}}, &links);
        if (state.range(0) == 0) {
            ResetSavedDataBatch(&f.conn, vars);
        } else {
            for (TVar *v : vars)
                v->ResetSavedData(&f.conn);
        }
    }
}
BENCHMARK(BM_RestartLogTables)->Arg(0)->Arg(1)->ArgNames({"perTable"})->Unit(benchmark::kMillisecond)
    ->Iterations(2)->UseRealTime();

// Log tables of a first start: the start-up's walk beside a bare loop.
void BM_CreateLogTables(benchmark::State &state)
{
    const int n = EnvInt("TV_BENCH_CREATE_TABLES", 5000);
    const bool bare = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        TConnection conn("bench_create");
        conn.SetConnectionString(Cs(dir.path() + "/Create.mdb"));
        conn.Open();
        const QString sql = "CREATE TABLE Saved%1 (Id INTEGER PRIMARY KEY AUTOINCREMENT, Idopont TEXT NOT NULL, "
                            "AValue DOUBLE)";
        state.ResumeTiming();
        conn.BeginTrans();
        if (bare) {
            // The same layout: each table with its time index.
            for (int id = 1; id <= n; ++id) {
                conn.Execute(sql.arg(id));
                conn.Execute(SavedTimeIndexSql(id));
            }
        } else {
            QSet<QString> existing;
            for (int id = 1; id <= n; ++id)
                CheckSavedTable(&conn, existing, TSavedTableNeed{id, 0, {0, 0, 0}});
        }
        conn.CommitTrans();
        state.PauseTiming();
        conn.Close();
        state.ResumeTiming();
    }
    state.counters["tables"] = n;
}
BENCHMARK(BM_CreateLogTables)->Arg(0)->Arg(1)->ArgNames({"bare"})->Unit(benchmark::kMillisecond)->Iterations(1);

// The alarm pass over 10 000 conditions; range(0) switch-ons per pass
// (-1: none, and the evaluator answers at once: the engine's own share).
void BM_AlarmPass(benchmark::State &state)
{
    const int conditions = 10000;
    const bool engineOnly = state.range(0) < 0;
    const int switching = std::max(0, int(state.range(0)));
    TMemTable x("EventXT");
    x.SetFieldDefs({IntField("ID"), IntField("EventGroupID"), MemoField("ExpOn"), TextField("StrOn", 250),
                    MemoField("ExpOff"), TextField("StrOff", 250), BoolField("AlarmOn"), IntField("AlarmOnScan"),
                    IntField("AlarmOffScan"), BoolField("EventOff")});
    x.Open();
    x.DisableControls();
    for (int i = 1; i <= conditions; ++i)
        x.AppendRecord({{"ID", i}, {"EventGroupID", 1 + i % 10},
                        {"ExpOn", i <= switching ? QStringLiteral("S>0") : QStringLiteral("0>1")},
                        {"StrOn", "Hiba " + QString::number(i)}, {"AlarmOn", true}, {"AlarmOnScan", 1},
                        {"AlarmOffScan", 1}, {"EventOff", true}});
    x.EnableControls();
    QTemporaryDir dir;
    TConnection conn("bench_alarms");
    conn.SetConnectionString(Cs(dir.path() + "/Alarms.mdb"));
    conn.Open();
    conn.Execute("CREATE TABLE Events (ID INTEGER PRIMARY KEY AUTOINCREMENT, ATime TEXT, EventStr TEXT, "
                 "EventGroupID INTEGER, EventExpID INTEGER, Acknowledge TEXT, AckUser INTEGER, Alarm INTEGER, "
                 "ItIsOn INTEGER, LinkID INTEGER)");
    conn.Execute("CREATE TABLE Alarms (ID INTEGER PRIMARY KEY AUTOINCREMENT, Idopont TEXT, Message2 TEXT, "
                 "Alarm INTEGER, Acknowledge INTEGER, UserId INTEGER, EventID INTEGER)");

    TArtFormula calc;
    TAlarmEngine e;
    quint16 jelzo = 0;
    e.JelzoW = &jelzo;
    e.SavingPC = true;
    e.StoreConnection = &conn;
    int s = 0;
    e.Hooks.Evaluate = [&](const QString &, const QString &expr, TConditionCode &) {
        if (engineOnly)
            return TEvalResult{};
        if (expr.startsWith(QLatin1Char('S')))
            return EvaluateWithFormula(calc, s ? QStringLiteral("1>0") : QStringLiteral("0>1"));
        return EvaluateWithFormula(calc, expr);
    };
    e.LoadConditions(x);
    TClock::SetTestTime(QDateTime(QDate(2026, 6, 1), QTime(10, 0, 0)));
    for (auto _ : state) {
        s = 1 - s;   // on and off in turn
        e.HandleAlarms();
        TClock::AdvanceTestTime(1000);
    }
    state.counters["conditions"] = conditions;
}
BENCHMARK(BM_AlarmPass)->Arg(-1)->Arg(0)->Arg(1000)->ArgNames({"switching"})->Unit(benchmark::kMillisecond)
    ->Iterations(20)->UseRealTime();

// Keeps the median row rates for the comparison line.
class RowRateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            auto it = r.counters.find("rows/s");
            if (it != r.counters.end() && r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                Rates[r.run_name.function_name] = it->second.value;
        }
    }
    std::map<std::string, double> Rates;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Five repetitions, interleaved, unless the command line says otherwise.
    std::vector<char *> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions, interleave});
    int nargs = int(args.size());
    benchmark::Initialize(&nargs, args.data());
    RowRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double ours = reporter.Rates["BM_AdatMentesRows"];
    const double raw = reporter.Rates["BM_SqliteRawBoundInserts"];
    if (ours > 0 && raw > 0)
        std::printf("logging %.1fk rows/s, raw sqlite3 bound inserts %.1fk rows/s (same file, pragmas, one "
                    "transaction a pass): %.2fx (aim >= 0.90x)\n",
                    ours / 1000, raw / 1000, ours / raw);
    return 0;
}
