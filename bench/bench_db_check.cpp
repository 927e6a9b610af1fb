// The start's check of the saved-data file (PRAGMA quick_check) on a file of
// logged values at the default size limit, 512 MB (TV_BENCH_DB_MB to change
// it); the full integrity_check beside it for comparison. The file is made
// once in a temporary folder; the first repetition reads it from disk as far
// as the system's cache does not hold it.
#include "database/Maintenance.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Tables like the logged values' (Saved<ID>), filled to `megabytes`.
QString MakeFile(const QTemporaryDir &dir, qint64 megabytes)
{
    const QString file = dir.filePath(QStringLiteral("TarvolinData.mdb"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        const int tables = 50;
        for (int t = 1; t <= tables; ++t)
            q.exec(QStringLiteral("CREATE TABLE Saved%1 (Id INTEGER PRIMARY KEY, Idopont TEXT, AValue REAL, "
                                  "LinkValue1 REAL, LinkValue2 REAL, LinkValue3 REAL)").arg(t));
        qint64 row = 0;
        while (QFileInfo(file).size() < megabytes << 20) {
            db.transaction();
            for (int t = 1; t <= tables; ++t) {
                QSqlQuery ins(db);
                ins.prepare(QStringLiteral("INSERT INTO Saved%1 (Idopont, AValue) VALUES (?, ?)").arg(t));
                for (int i = 0; i < 2000; ++i, ++row) {
                    ins.bindValue(0, QStringLiteral("2026-03-02 10:%1:%2.000").arg(row / 60 % 60, 2, 10, QLatin1Char('0')).arg(row % 60, 2, 10, QLatin1Char('0')));
                    ins.bindValue(1, double(row % 1000) / 7);
                    ins.exec();
                }
            }
            db.commit();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
    return file;
}

QTemporaryDir *g_dir = nullptr;
QString g_file;

void Check(benchmark::State &state, bool quick)
{
    for (auto _ : state) {
        QString report;
        const bool damaged = tv::DatabaseIsDamaged(g_file, &report, quick);
        if (damaged)
            state.SkipWithError(report.toStdString().c_str());
    }
    state.counters["MB"] = double(QFileInfo(g_file).size()) / (1 << 20);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const qint64 mb = qEnvironmentVariableIsSet("TV_BENCH_DB_MB") ? qEnvironmentVariableIntValue("TV_BENCH_DB_MB") : 512;
    QTemporaryDir dir;
    g_dir = &dir;
    g_file = MakeFile(dir, mb);
    benchmark::RegisterBenchmark("QuickCheck", [](benchmark::State &s) { Check(s, true); })
        ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
    benchmark::RegisterBenchmark("IntegrityCheck", [](benchmark::State &s) { Check(s, false); })
        ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
