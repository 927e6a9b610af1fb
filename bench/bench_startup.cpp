// Start of a 20 000-variable project (log tables already present) to its
// first completed scan pass against a libmodbus server on loopback, split
// into the data module, the first activation and the first pass.
//
// Each repetition is a fresh process (`bench_startup --start <folder>`) on
// the same project, as a restart is; the parent prints the median split.
// TV_BENCH_PROJECT=<folder> keeps the project there and reuses it (the
// setup takes minutes); TV_BENCH_VARS sets the variable count (20000).
// A child can be run alone, e.g. under valgrind, on a kept project.
//
// The floor beside it: the sqlite3 C API opening the same saved-data file,
// reading its schema (every connection does so first; with 20 000 log
// tables and their indexes that is most of the data module) and the last
// row of each log table, in the same run.

#include "app/core/MainForm.h"
#include "common/IniFile.h"
#include "common/ProgramDir.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "plc/PortForm.h"
#include "tests/plc/ModbusTestServer.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <thread>

using namespace tv;

namespace {

constexpr int kRepetitions = 5;
constexpr int kMaxThreads = 4;   // the floor's last-row read split over 2..4 connections

void Build(int vars, int port)
{
    TMainForm mf;
    TDm dm;
    dm.Vars = mf.Vars;
    dm.ColorSchemaList = mf.ColorSchemaList;
    dm.DataModuleCreate();
    TDataSet *plc = dm.PlcT;
    plc->Append();
    for (const auto &[k, v] : QList<QPair<QString, Variant>>{
             {"Name", "A"}, {"CommTypeI", 3}, {"IP", "127.0.0.1"}, {"Port", QString::number(port)},
             {"Address", 1}, {"RegOffs", 0}, {"MaxRegNo", 125}, {"TimeOut", 500}, {"Master", false},
             {"ALarmOut", 20}, {"DWordOrderLH", true}, {"SingleOrderLH", 1}})
        plc->FieldByName(k)->SetValue(v);
    plc->Post();
    const int plcId = int(plc->FieldByName("ID")->AsInteger());
    dm.Connection->BeginTrans();
    TDataSet *t = dm.ValuesSetsT;
    t->DisableControls();
    for (int i = 0; i < vars; ++i) {
        t->Append();
        const int type = 2 + i % 8;
        for (const auto &[k, v] : QList<QPair<QString, Variant>>{
                 {"PlcID", plcId}, {"FCode", 3}, {"WordNo", (i * 4) % 60000}, {"WrAddr", (i * 4) % 60000},
                 {"BitNo", 0}, {"TypeI", type}, {"Scale", 1.0}, {"SaveFlag", i % 16},
                 {"Block", QString("B%1").arg(i / 100)}, {"ValueName", QString("V%1").arg(i)},
                 {"Expression", i % 4 == 3 ? QString("B%1.V%2 * 2").arg((i - 1) / 100).arg(i - 1) : QString()}})
            t->FieldByName(k)->SetValue(v);
        t->Post();
    }
    t->EnableControls();
    dm.Connection->CommitTrans();
}

void UseFolder(const QString &folder)
{
    SetProgramDir(folder);
    SetIniFileName(folder + "/tarvolin.ini");
    MsSqlMode = false;
}

QString PortFile(const QString &folder) { return folder + "/bench-port.txt"; }

// The project of the benchmark in `folder`: built and started once (the
// first start creates the log tables) unless it is there already.
bool Prepare(const QString &folder, int vars)
{
    if (QFile::exists(PortFile(folder)))
        return true;
    tvtest::TModbusTestServer server;
    if (!server.StartTcp())
        return false;
    UseFolder(folder);
    IniFile().WriteString("Users", "InitialAdminPassword", "Kezdő-Jelszó1");
    QElapsedTimer b;
    b.start();
    Build(vars, server.Port());
    {
        TMainForm mf;
        TDm dm;
        dm.Vars = mf.Vars;
        dm.DataModuleCreate();
    }
    std::printf("setup (project and log tables): %lld ms\n", (long long)b.elapsed());
    QFile f(PortFile(folder));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QByteArray::number(server.Port()));
    return true;
}

// One measured start in this process; prints "split <dm> <activation> <pass>".
int MeasuredStart(const QString &folder)
{
    QFile pf(PortFile(folder));
    if (!pf.open(QIODevice::ReadOnly))
        return 2;
    // The project's variables spread over the whole register space, as a
    // PLC has it; a smaller map would answer most blocks with an error.
    tvtest::TModbusTestServer server(65536);
    if (!server.StartTcp(pf.readAll().trimmed().toInt()))
        return 3;
    UseFolder(folder);
    QElapsedTimer t;
    t.start();
    TMainForm mf({"ONLINE"});
    mf.FormCreate();
    TDm dm;
    dm.Vars = mf.Vars;
    dm.ColorSchemaList = mf.ColorSchemaList;
    dm.DataModuleCreate();
    const qint64 dataModule = t.nsecsElapsed();
    mf.FormActivate();
    const qint64 activation = t.nsecsElapsed();
    // When every channel's requests are done (the after-scan pass follows).
    qint64 requestsDone = 0;
    for (TPortForm *port : mf.PortList)
        QObject::connect(port, &TPortForm::changed, &mf, [&] {
            if (!requestsDone && std::all_of(mf.PortList.begin(), mf.PortList.end(),
                                             [](const TPortForm *p) { return p->Passes > 0; }))
                requestsDone = t.nsecsElapsed();
        });
    while (mf.SkipSave == 3 && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const qint64 firstPass = t.nsecsElapsed();
    if (!requestsDone)
        requestsDone = firstPass;
    std::printf("split %.1f %.1f %.1f %.1f\n", dataModule / 1e6, (activation - dataModule) / 1e6,
                (firstPass - activation) / 1e6, (requestsDone - activation) / 1e6);
    std::fflush(stdout);
    mf.ClearPortPlcList();
    return 0;
}

QByteArray DataFile(const QString &folder) { return (folder + "/ADAT/TarvolinData.mdb").toUtf8(); }

// The names of the log tables of `db`: reading them is the schema read.
std::vector<QByteArray> LogTables(sqlite3 *db)
{
    std::vector<QByteArray> tables;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'Saved%'", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return tables;
}

// The last row of every n-th table from `part`.
void LastRows(sqlite3 *db, const std::vector<QByteArray> &tables, size_t part, size_t n)
{
    sqlite3_stmt *st = nullptr;
    for (size_t i = part; i < tables.size(); i += n) {
        const QByteArray sql = "SELECT Idopont, AValue FROM " + tables[i] + " ORDER BY Id DESC LIMIT 1";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK)
            sqlite3_step(st);
        sqlite3_finalize(st);
    }
}

// The raw figures of one connection: {schema read, last rows} in ms.
std::pair<double, double> RawSqlite(const QString &folder)
{
    QElapsedTimer t;
    t.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(DataFile(folder).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::vector<QByteArray> tables = LogTables(db);
    const double schema = t.nsecsElapsed() / 1e6;
    LastRows(db, tables, 0, 1);
    sqlite3_close(db);
    return {schema, t.nsecsElapsed() / 1e6 - schema};
}

// The last rows split over n threads, each with a read-only connection of
// its own that reads the schema first: the wall time in ms to the last row.
double RawSqliteSplit(const QString &folder, int n)
{
    const QByteArray file = DataFile(folder);
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> threads;
    for (int k = 0; k < n; ++k)
        threads.emplace_back([&file, k, n] {
            sqlite3 *db = nullptr;
            sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
            LastRows(db, LogTables(db), size_t(k), size_t(n));
            sqlite3_close(db);
        });
    for (std::thread &th : threads)
        th.join();
    return t.nsecsElapsed() / 1e6;
}

// The start's check of the file alone: open, schema read and quick_check.
double RawQuickCheck(const QString &folder)
{
    QElapsedTimer t;
    t.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(DataFile(folder).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
        }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return t.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--start")
        return MeasuredStart(QString::fromLocal8Bit(argv[2]));

    bool ok = false;
    int vars = qEnvironmentVariableIntValue("TV_BENCH_VARS", &ok);
    if (!ok || vars <= 0)
        vars = 20000;
    QTemporaryDir home;
    const QString kept = qEnvironmentVariable("TV_BENCH_PROJECT");
    const QString folder = kept.isEmpty() ? home.path() : kept;
    QDir().mkpath(folder);
    if (!Prepare(folder, vars)) {
        std::printf("the project could not be prepared\n");
        return 1;
    }
    std::vector<double> parts[4], requests, rawSchema, rawRows, rawCheck, rawSplit[kMaxThreads + 1];
    const bool floorsOnly = qEnvironmentVariableIsSet("TV_BENCH_FLOORS_ONLY");
    for (int r = 0; r < kRepetitions; ++r) {
        const auto [schema, rows] = RawSqlite(folder);
        rawSchema.push_back(schema);
        rawRows.push_back(rows);
        rawCheck.push_back(RawQuickCheck(folder));
        for (int n = 2; n <= kMaxThreads; ++n)
            rawSplit[n].push_back(RawSqliteSplit(folder, n));
        if (floorsOnly)
            continue;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--start", folder});
        child.waitForFinished(120000);
        const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
        if (child.exitCode() != 0 || words.size() != 5 || words[0] != "split") {
            std::printf("repetition %d failed (exit %d)\n", r + 1, child.exitCode());
            return 1;
        }
        double total = 0;
        for (int k = 0; k < 3; ++k) {
            parts[k].push_back(words[k + 1].toDouble());
            total += parts[k].back();
        }
        parts[3].push_back(total);
        requests.push_back(words[4].toDouble());
        std::printf("start %d: data module %.0f ms, first activation %.0f ms, first pass %.0f ms (requests done at "
                    "%.0f ms); total %.0f ms\n",
                    r + 1, parts[0].back(), parts[1].back(), parts[2].back(), requests.back(), total);
    }
    if (!floorsOnly)
        std::printf("%d variables, median of %d starts: data module %.0f ms, first activation %.0f ms, first pass "
                    "%.0f ms (its requests %.0f ms, then the after-scan pass); total %.0f ms (aim 1000 ms)\n",
                    vars, kRepetitions, Median(parts[0]), Median(parts[1]), Median(parts[2]), Median(requests),
                    Median(parts[3]));
    std::printf("floor, sqlite3 C API on the same saved-data file, median of %d: one connection: open and schema "
                "read %.0f ms, last row of every log table %.0f ms (%.0f ms in all); open, schema read and "
                "quick_check on a connection of its own %.0f ms\n",
                kRepetitions, Median(rawSchema), Median(rawRows), Median(rawSchema) + Median(rawRows),
                Median(rawCheck));
    int best = 1;
    double bestMs = Median(rawSchema) + Median(rawRows);
    for (int n = 2; n <= kMaxThreads; ++n) {
        std::printf("floor, last rows split over %d connections (each reads the schema, in parallel): %.0f ms\n", n,
                    Median(rawSplit[n]));
        if (Median(rawSplit[n]) < bestMs) {
            bestMs = Median(rawSplit[n]);
            best = n;
        }
    }
    std::printf("floor, best: %d connection(s), %.0f ms\n", best, bestMs);
    return 0;
}
