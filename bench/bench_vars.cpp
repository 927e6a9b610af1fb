// Start-up load of the variable list: one TVar per ValuesSets row, then the
// address order and the two index lists sorted.

#include "database/tables/CodeSets.h"
#include "database/vars/Var.h"
#include "tests/support/VarsFixture.h"
#include <benchmark/benchmark.h>

using namespace tv;
using tvtest::ValuesSetsDefs;

namespace {

// A project-like table: 200 blocks of 100 variables over 4 PLCs, stored in
// ID order (not address or name order), so every sort has work to do.
struct Project {
    TMemTable plcT{"PlcT"};
    TMemTable valuesSets{"ValuesSetsT"};

    explicit Project(int rows)
    {
        plcT.SetFieldDefs({IntField("ID"), TextField("Name", 20), IntField("CommTypeI"),
                           BoolField("MDHalf")});
        plcT.Open();
        for (int p = 1; p <= 4; ++p)
            plcT.AppendRecord({{"ID", p}, {"Name", QString("PLC%1").arg(p)}, {"CommTypeI", 3},
                               {"MDHalf", p == 4}});
        valuesSets.SetFieldDefs(ValuesSetsDefs());
        valuesSets.Open();
        valuesSets.DisableControls();
        for (int i = 0; i < rows; ++i) {
            const int type = 1 + i % 11;
            valuesSets.AppendRecord({
                {"ID", i + 1}, {"PlcID", 1 + (i * 7) % 4},
                {"Block", QString("Blokk%1").arg((i * 37) % 200)},
                {"ValueName", QString("Ertek_%1").arg(i)},
                {"LongName", i % 3 ? QString() : QString("Hosszú név %1").arg(i)},
                {"TypeI", type}, {"FCode", i % 5 ? 3 : 7}, {"WordNo", (i * 13) % 30000},
                {"WrAddr", i % 4 ? Variant() : Variant((i * 13) % 30000)},
                {"BitNo", i % 16}, {"Scale", i % 2 ? 0.1 : 1.0}, {"SaveFlag", i % 17 - 1},
                {"Expression", i % 10 ? QString() : QString(" Blokk1.Ertek_1 * 2 ")},
                {"WriteToPlc", false}, {"LifeSign", 0}, {"VSize", type == 10 ? 20 : 0},
                {"Minimum", QString()}, {"Maximum", QString()}, {"VarType", -1},
                {"Decimals", 1}, {"ReadOnly", false}, {"Rights", 0}});
        }
        valuesSets.EnableControls();
    }
};

void BM_LoadVars(benchmark::State &state)
{
    Project project(int(state.range(0)));
    for (auto _ : state) {
        TVars vars;
        vars.SetPlcTable(&project.plcT);
        benchmark::DoNotOptimize(vars.LoadFromValuesSets(project.valuesSets));
        benchmark::DoNotOptimize(vars.GetVarByID(1));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadVars)->Arg(20000)->Unit(benchmark::kMillisecond);

// The start-up walk row by row through the cursor (NewFromValuesSets on the
// current row), then one sort.
void BM_LoadVarsByCursor(benchmark::State &state)
{
    Project project(int(state.range(0)));
    for (auto _ : state) {
        TVars vars;
        vars.SetPlcTable(&project.plcT);
        for (project.valuesSets.First(); !project.valuesSets.Eof(); project.valuesSets.Next())
            vars.NewFromValuesSets(project.valuesSets);
        vars.Sort();
        benchmark::DoNotOptimize(vars.GetVarByID(1));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadVarsByCursor)->Arg(20000)->Unit(benchmark::kMillisecond);

// The per-cycle lookups of the expression engine.
void BM_LookupByName(benchmark::State &state)
{
    Project project(20000);
    TVars vars;
    vars.SetPlcTable(&project.plcT);
    vars.LoadFromValuesSets(project.valuesSets);
    QStringList names;
    for (int i = 0; i < 1000; ++i)
        names << QString("blokk%1.ertek_%2").arg((i * 37 * 19) % 200).arg(i * 19);
    for (auto _ : state)
        for (const QString &n : names)
            benchmark::DoNotOptimize(vars.GetVarByName(n));
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_LookupByName);

} // namespace

BENCHMARK_MAIN();
