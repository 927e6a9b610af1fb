// One scan pass's CPU work: the value update of 20 000 variables decoded
// from process images (every type, both word orders) and 5 000 computed
// variables over other variables, ValuesNowT writes included. The figure
// beside it: the same computed expressions spliced as texts and compiled
// on every evaluation (what a text-substituting evaluator costs).

#include "app/cycle/ValueUpdate.h"
#include "database/dataset/DataSet.h"
#include "database/tables/CodeSets.h"
#include "database/vars/Var.h"
#include "expression/Formula.h"
#include <benchmark/benchmark.h>
#include <vector>

using namespace tv;

namespace {

struct Pass {
    TVars vars;
    TProgramNames names;
    TArtFormula calc;
    TCalcEvaluator ev{calc, names};
    TMemTable now{"ValuesNowT"};
    std::vector<quint16> regs[2], inRegs[2];
    std::vector<quint8> bits[2], inputs[2];
    TValueUpdate up;
    quint16 jelzo = 0;

    Pass(int decoded, int computed)
    {
        calc.SetVarNameLiterals(calc.VarNameLiterals() + ExtendedVarNameLiterals());
        names.SetVars(&vars);
        for (int p = 0; p < 2; ++p) {
            regs[p].assign(65536, 0);
            inRegs[p].assign(65536, 0);
            bits[p].assign(65536, 0);
            inputs[p].assign(65536, 0);
            for (int i = 0; i < 65536; ++i) {
                regs[p][i] = quint16(i * 2654435761u >> 7);
                inRegs[p][i] = quint16(i * 40503u);
                bits[p][i] = quint8(i % 3 == 0);
                inputs[p][i] = quint8(i % 5 == 0);
            }
        }
        now.SetFieldDefs({IntField("ID"), IntField("PlcID"), TextField("Block", 20), TextField("ValueName", 50),
                          IntField("FCode"), IntField("VSize"), IntField("SaveFlag"), FloatField("Value")});
        now.Open();
        now.DisableControls();
        for (int i = 0; i < decoded + computed; ++i) {
            TVarRow r;
            r.ID = i + 1;
            r.PlcID = 1 + i % 2;
            r.Block = QStringLiteral("B%1").arg(i / 100);
            r.ValueName = QStringLiteral("V%1").arg(i);
            r.Scale = i % 2 ? 0.1 : 1;
            r.VSize = 8;
            if (i < decoded) {
                r.TypeI = 1 + i % 11;
                r.FCode = r.TypeI == 1 || r.TypeI == 11 ? 1 + i % 4 : 3 + i % 2;
                r.WordNo = (i * 13) % 65000;
                r.BitNo = r.TypeI == 11 ? i % 32 : i % 16;
            } else {
                // over two decoded variables, like a typical computed value
                int a = (i * 7) % decoded, b = (i * 11) % decoded;
                // numbers only: a String (type 10) in arithmetic is a failure
                if (a % 11 == 9)
                    ++a;
                if (b % 11 == 9)
                    ++b;
                r.TypeI = TValueTypeCode::Word;
                r.FCode = 3;
                r.Expression = QStringLiteral("B%1.V%2 * 2 + B%3.V%4 / 10").arg(a / 100).arg(a).arg(b / 100).arg(b);
            }
            vars.Add(r, false);
            now.AppendRecord({{"ID", r.ID}, {"PlcID", r.PlcID}, {"Block", r.Block}, {"ValueName", r.ValueName},
                              {"FCode", r.FCode}, {"VSize", r.VSize}, {"SaveFlag", -1}, {"Value", 0.0}});
        }
        vars.Sort();
        up.Vars = &vars;
        up.ValuesNowT = &now;
        up.JelzoW = &jelzo;
        up.GetPLCForm = [this](int plcId, TPlcImageRef &out) {
            const int p = plcId - 1;
            out.Image = {regs[p], inRegs[p], bits[p], inputs[p]};
            out.Order.DWordOrderLH = p == 0;
            out.Order.SingleOrderLH = p == 0 ? 1 : 0;
            return true;
        };
        up.CalcValueOf = [this](const QString &o, const QString &v, QString &u, const QString &e, TCalcOutcome *oc) {
            return ev.CalcValueOf(o, v, u, e, oc);
        };
        up.SavingPc = [] { return true; };
        ev.ShowError = [](const QString &) {};
        up.Report = [](const QString &) {};
    }
};

void BM_ScanPass(benchmark::State &state)
{
    Pass pass(20000, 5000);
    pass.up.Run();   // the first pass compiles the computed expressions
    for (auto _ : state) {
        // the images change a little between passes, as a scan does
        pass.regs[0][7]++;
        pass.up.Run();
    }
}

// The computed share alone, through the cache, against text splicing with a
// compilation per evaluation.
void BM_Computed5000Cached(benchmark::State &state)
{
    Pass pass(20000, 5000);
    pass.up.Run();
    std::vector<TVar *> computed;
    for (int i = 20000; i < 25000; ++i)
        computed.push_back(pass.vars.GetVarByID(i + 1));
    for (auto _ : state) {
        for (TVar *v : computed) {
            QString u;
            benchmark::DoNotOptimize(pass.ev.CalcValueOf("", "", u, v->Expression));
        }
    }
}

void BM_Computed5000SplicedText(benchmark::State &state)
{
    Pass pass(20000, 5000);
    pass.up.Run();
    std::vector<QString> texts;
    for (int i = 20000; i < 25000; ++i) {
        // the values already spliced in: what a text-substituting evaluator
        // hands the engine
        QString e = pass.vars.GetVarByID(i + 1)->Expression;
        ScanExpressionNames(QString(e), [&](int, int) {});
        QString spliced;
        int last = 0;
        ScanExpressionNames(e, [&](int s, int l) {
            bool ok = false;
            QString notes;
            spliced += e.mid(last, s - last) + pass.vars.GetValueByName(e.mid(s, l), ok, notes);
            last = s + l;
        });
        texts.push_back(spliced + e.mid(last));
    }
    TArtFormula f;
    for (auto _ : state) {
        for (const QString &t : texts) {
            try {
                benchmark::DoNotOptimize(f.ComputeStr(t));
            } catch (const FormulaException &) {
            }
        }
    }
}

} // namespace

BENCHMARK(BM_ScanPass)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Computed5000Cached)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Computed5000SplicedText)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
