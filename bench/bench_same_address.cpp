// The same-address search on a 20 000-variable project: a full pass that
// ends with "A keresés körbe ért." and a pair at the far end with the
// window's query.

#include "app/core/MainForm.h"
#include "bench/ProjectBench.h"
#include "database/Dm.h"
#include "settings/runtime/SameForm.h"
#include <QSqlQuery>
#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace tv;

namespace {

constexpr int kVars = 20000;

// Replaces the variables of the base class's project with 20 000 rows that share no address, the
// longest case for the search.
class Project : public tvbench::AdminProject {
public:
    Project()
    {
        QSqlDatabase db = Dm->Connection->Database();
        // The inserts bypass the dataset and share one transaction for speed; the dataset sees
        // them only after the Requery at the end.
        db.transaction();
        QSqlQuery q(db);
        q.exec(QStringLiteral("DELETE FROM ValuesSets"));
        q.prepare(QStringLiteral("INSERT INTO ValuesSets (PlcID, FCode, Block, ValueName, WordNo, BitNo, TypeI, Scale, SaveFlag) "
                                 "VALUES (1, 3, 'B', ?, ?, ?, ?, 1, -1)"));
        for (int i = 0; i < kVars; ++i) {
            // words, then bits of the words after them: no pair anywhere
            q.bindValue(0, QStringLiteral("V%1").arg(i));
            // The first half are words 0 to 9999 with a null bit. The rest are packed 16 to a
            // word: row 10016 is word 10001 bit 0, and the last, 19999, is word 10624 bit 15.
            q.bindValue(1, i < kVars / 2 ? i : kVars / 2 + (i - kVars / 2) / 16);
            q.bindValue(2, i < kVars / 2 ? QVariant() : QVariant((i - kVars / 2) % 16));
            q.bindValue(3, i < kVars / 2 ? 2 : 1);
            q.exec();
        }
        db.commit();
        Dm->ValuesSetsT->Requery();
    }
};

// Built on first use, which falls inside a benchmark and so after main has its QCoreApplication.
// It is never deleted, and both benchmarks share it: the pair added by the second stays in the
// table, so the pass without a pair has to run first.
Project &P()
{
    static Project *p = new Project;
    return *p;
}

void BM_FullPassNoPair(benchmark::State &state)
{
    TDataSet &vs = *P().project.dm->ValuesSetsT;
    FindSameAddress(vs);   // the sort, once
    for (auto _ : state) {
        vs.First();
        if (FindSameAddress(vs) != -1)
            state.SkipWithError("a pair");
    }
}
BENCHMARK(BM_FullPassNoPair)->Unit(benchmark::kMillisecond);

void BM_FarPairWithWindowQuery(benchmark::State &state)
{
    Project &p = P();
    // Gives Twin the address of the last row, word 10624 bit 15. The library may call this
    // function several times to settle its iteration count, hence OR IGNORE for the repeats.
    Dm->Connection->Execute(QStringLiteral("INSERT OR IGNORE INTO ValuesSets (PlcID, FCode, Block, ValueName, WordNo, BitNo, TypeI, "
                                           "Scale, SaveFlag) VALUES (1, 3, 'B', 'Twin', ?, 15, 1, 1, -1)"),
                            {kVars / 2 + (kVars / 2 - 1) / 16});
    TDataSet &vs = *p.project.dm->ValuesSetsT;
    vs.Requery();
    FindSameAddress(vs);
    TSameForm form(p.project.mf->AdminHost(), {});
    for (auto _ : state) {
        // Back to the top each time, so that every search crosses the whole table to reach the
        // pair.
        vs.First();
        const int row = FindSameAddress(vs);
        if (row < 0)
            state.SkipWithError("no pair");
        form.Fill(VarAddressAt(vs, row));
        // The list must hold exactly V19999 and Twin.
        if (form.RowCount() != 2)
            state.SkipWithError("list");
    }
}
BENCHMARK(BM_FarPairWithWindowQuery)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);   // the rules' timers and queued calls
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
