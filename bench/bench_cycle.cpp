// One scan pass's CPU work: the value update of 20 000 variables decoded
// from process images (every type, both word orders) and 5 000 computed
// variables over other variables, ValuesNowT writes included. The figure
// beside it: the same computed expressions spliced as texts and compiled
// on every evaluation (what a text-substituting evaluator costs).
//
// BM_ScanPassAlarms adds the alarm pass over 10 000 conditions that are
// expressions over those variables, evaluated as the main window does
// (TCalcEvaluator::CalcValueOf), on one core; range(0) conditions switch on
// and off in turn. Its floor: the engine's own run of the same 10 000
// compiled conditions with the values already at hand.

#include "app/alarms/AlarmEngine.h"
#include "app/cycle/ConditionEvaluation.h"
#include "app/cycle/ValueUpdate.h"
#include "common/Clock.h"
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/tables/CodeSets.h"
#include "database/vars/Var.h"
#include "expression/Formula.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <sched.h>
#include <valgrind/callgrind.h>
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
        up.CalcValueOf = [this](const QString &o, const QString &v, QString &u, const QString &e, TCalcOutcome *oc,
                                TFormulaBinder::THandle *held) { return ev.CalcValueOf(o, v, u, e, oc, held); };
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

// --- the pass with its alarm conditions -------------------------------------------

constexpr int kDecoded = 20000, kComputed = 5000, kConditions = 10000;
// A Word of the first PLC's holding registers: the switching conditions
// follow it (V12: PLC 1, word 156, scale 1).
constexpr int kSwitchVar = 12, kSwitchWord = 156;

QString Name(int i) { return QStringLiteral("B%1.V%2").arg(i / 100).arg(i); }

// A decoded variable of at most 16 bits (Bit, Word, Int16) near i, so that a
// threshold above 65 535 never switches.
int Small(int i)
{
    i %= kDecoded;
    while (i % 11 > 2)
        i = (i + 1) % kDecoded;
    return i;
}

// The conditions: a few shapes of real ones, none true but the switching.
QString Condition(int i, int switching)
{
    if (i < switching)
        return Name(kSwitchVar) + QStringLiteral(" > 0 and ") + Name(Small(i * 17)) + QStringLiteral(" < 70000");
    const QString a = Name(Small(i * 7)), b = Name(Small(i * 13 + 5));
    switch (i % 5) {
    case 0: return a + QStringLiteral(" > 70000");
    case 1: return a + QStringLiteral(" + ") + b + QStringLiteral(" > 140000");
    case 2: return QStringLiteral("(") + a + QStringLiteral(" > 65535) or (") + b + QStringLiteral(" < -40000)");
    case 3: return QStringLiteral("ABS(") + a + QStringLiteral(" - ") + b + QStringLiteral(") > 200000");
    default: return Name(kDecoded + i % kComputed) + QStringLiteral(" < -1");
    }
}

// Keeps each pinned run on the CPU it starts on: a pass is one core's work.
void PinToOneCpu()
{
    const int c = sched_getcpu();
    if (c < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
}

struct AlarmPass : Pass {
    TMemTable x{"EventXT"};
    QTemporaryDir dir;
    TConnection conn{"bench_scan_alarms"};
    TAlarmEngine e;
    double computedSeconds = 0;

    explicit AlarmPass(int switching) : Pass(kDecoded, kComputed)
    {
        x.SetFieldDefs({IntField("ID"), IntField("EventGroupID"), MemoField("ExpOn"), TextField("StrOn", 250),
                        MemoField("ExpOff"), TextField("StrOff", 250), BoolField("AlarmOn"),
                        IntField("AlarmOnScan"), IntField("AlarmOffScan"), BoolField("EventOff")});
        x.Open();
        x.DisableControls();
        for (int i = 0; i < kConditions; ++i)
            x.AppendRecord({{"ID", i + 1}, {"EventGroupID", 1 + i % 10}, {"ExpOn", Condition(i, switching)},
                            {"StrOn", "Hiba " + QString::number(i + 1)}, {"AlarmOn", true}, {"AlarmOnScan", 1},
                            {"AlarmOffScan", 1}, {"EventOff", true}});
        x.EnableControls();
        const QString file = dir.path() + "/Alarms.mdb";
        const QString cs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file;
        TConnection::CreateDatabaseFile(cs);
        conn.SetConnectionString(cs);
        conn.Open();
        conn.Execute("CREATE TABLE Events (ID INTEGER PRIMARY KEY, ATime TEXT, EventStr TEXT, "
                     "EventGroupID INTEGER, EventExpID INTEGER, Acknowledge TEXT, AckUser INTEGER, Alarm INTEGER, "
                     "ItIsOn INTEGER, LinkID INTEGER)");
        conn.Execute("CREATE TABLE Alarms (ID INTEGER PRIMARY KEY, Idopont TEXT, Message2 TEXT, "
                     "Alarm INTEGER, Acknowledge INTEGER, UserId INTEGER, EventID INTEGER)");
        e.JelzoW = &jelzo;
        e.SavingPC = true;
        e.StoreConnection = &conn;
        // as TMainForm::AlarmEvaluate and AlarmExpand do
        e.Hooks.Evaluate = [this](const QString &context, const QString &expression, TConditionCode &code) {
            return EvaluateCondition(ev, context, expression, &code);
        };
        e.Hooks.Expand = [this](const QString &t) { return ev.ExpandAlarmText(t); };
        e.Hooks.Error = [](const QString &) {};
        e.LoadConditions(x);
        // the computed share, timed around the evaluator the value update calls
        up.CalcValueOf = [this](const QString &o, const QString &v, QString &u, const QString &ex,
                                TCalcOutcome *oc, TFormulaBinder::THandle *held) {
            const auto t0 = std::chrono::steady_clock::now();
            const double r = ev.CalcValueOf(o, v, u, ex, oc, held);
            computedSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            return r;
        };
        TClock::SetTestTime(QDateTime(QDate(2026, 6, 1), QTime(10, 0, 0)));
    }
};

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_ScanPassAlarms(benchmark::State &state)
{
    PinToOneCpu();
    const int switching = int(state.range(0));
    AlarmPass pass(switching);
    int s = 0;
    auto once = [&] {
        if (switching > 0) {
            s = 1 - s;   // on and off in turn
            pass.regs[0][kSwitchWord] = quint16(s);
        }
        pass.regs[0][7]++;
        pass.up.Run();
        pass.e.HandleAlarms();
        TClock::AdvanceTestTime(1000);
    };
    // the first passes compile and switch the steady conditions once
    for (int i = 0; i < 4; ++i)
        once();
    if (switching > 0 && !pass.vars.GetVarByID(kSwitchVar + 1)->Value.IsNumber()) {
        state.SkipWithError("the switching variable has no value");
        return;
    }
    double update = 0, alarms = 0;
    pass.computedSeconds = 0;
    // under callgrind the profile holds the measured passes alone
    CALLGRIND_ZERO_STATS;
    for (auto _ : state) {
        if (switching > 0) {
            s = 1 - s;
            pass.regs[0][kSwitchWord] = quint16(s);
        }
        pass.regs[0][7]++;
        auto t0 = std::chrono::steady_clock::now();
        pass.up.Run();
        update += Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        pass.e.HandleAlarms();
        alarms += Seconds(t0);
        TClock::AdvanceTestTime(1000);
    }
    CALLGRIND_DUMP_STATS_AT("measured passes");
    const double n = double(state.iterations());
    const double computed = pass.computedSeconds;
    state.counters["decode+ValuesNowT_ms"] = (update - computed) * 1000 / n;
    state.counters["computed_ms"] = computed * 1000 / n;
    state.counters["alarms_ms"] = alarms * 1000 / n;
}

// The ValuesNowT writes alone: the 20 000 rows a pass writes every time
// (a computed row is written only when its value changed).
void BM_ValuesNowTWrites(benchmark::State &state)
{
    PinToOneCpu();
    Pass pass(kDecoded, kComputed);
    TDataSet &t = pass.now;
    const int value = t.FieldByName(QStringLiteral("Value"))->Index();
    double v = 0;
    for (auto _ : state) {
        v += 1;
        int row = 0;
        for (t.First(); !t.Eof() && row < kDecoded; t.Next(), ++row)
            t.PostField(value, Variant(v));
    }
}

// The floor: the 10 000 conditions compiled once by the expression engine
// and run with their operands' values already bound as numbers.
void BM_ConditionsBareEngine(benchmark::State &state)
{
    PinToOneCpu();
    Pass pass(kDecoded, kComputed);
    pass.up.Run();
    struct Compiled {
        std::shared_ptr<TArtSubFormula> code;
        std::vector<TCalcItem> values;
    };
    std::vector<Compiled> all;
    TArtFormula f;
    for (int i = 0; i < kConditions; ++i) {
        const QString c = Condition(i, 0);
        QString text;
        QStringList operandNames;
        std::vector<TCalcItem> values;
        int last = 0;
        ScanExpressionNames(c, [&](int st, int l) {
            const QString name = c.mid(st, l);
            text += c.mid(last, st - last);
            last = st + l;
            if (TProgramNames::IsFunction(name)) {
                text += name;
                return;
            }
            const QString slot = QStringLiteral("_b") + QString::number(operandNames.size());
            operandNames << slot;
            text += QLatin1Char(' ') + slot + QLatin1Char(' ');
            values.push_back(TCalcItem::Number(pass.vars.GetVarByName(name)->Value.Number()));
        });
        text += c.mid(last);
        all.push_back({f.CompileCode(text, operandNames), std::move(values)});
    }
    double sum = 0;
    for (auto _ : state) {
        for (Compiled &c : all)
            sum += f.ComputeCode(*c.code, c.values).data;
    }
    benchmark::DoNotOptimize(sum);
}

// Aims beside the figures: the medians of the runs above, split by share.
class ScanReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median")
                continue;
            const std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            Ms[name] = r.GetAdjustedRealTime();   // in the run's unit, ms
            for (const auto &[k, c] : r.counters)
                Counters[name][k] = c.value;
        }
    }
    std::map<std::string, double> Ms;
    std::map<std::string, std::map<std::string, double>> Counters;
};

void PrintSummary(ScanReporter &r)
{
    const double writes = r.Ms["BM_ValuesNowTWrites"];
    const double floor = r.Ms["BM_ConditionsBareEngine"];
    for (const char *name : {"BM_ScanPassAlarms/switching:0", "BM_ScanPassAlarms/switching:1000"}) {
        if (!r.Ms.count(name))
            continue;
        auto &c = r.Counters[name];
        const double total = r.Ms[name];
        const double aim = std::string(name).ends_with(":0") ? 10.0 : 25.0;
        std::printf("\n%s (median): %.2f ms in all, aim <= %.0f ms\n", name, total, aim);
        std::printf("  decode            %6.2f ms\n", c["decode+ValuesNowT_ms"] - writes);
        std::printf("  ValuesNowT writes %6.2f ms (measured alone)\n", writes);
        std::printf("  computed (5 000)  %6.2f ms\n", c["computed_ms"]);
        std::printf("  alarms (10 000)   %6.2f ms; bare engine floor for the conditions %.2f ms\n",
                    c["alarms_ms"], floor);
    }
}

} // namespace

BENCHMARK(BM_ScanPassAlarms)->Arg(0)->Arg(1000)->ArgNames({"switching"})->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_ValuesNowTWrites)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)
    ->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_ConditionsBareEngine)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)
    ->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_ScanPass)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Computed5000Cached)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Computed5000SplicedText)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ScanReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
