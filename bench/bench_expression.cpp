// Time per evaluation of compiled expressions: our engine against muParser
// on the same expressions and variable values. Both compile once; each
// iteration changes a variable and evaluates. The "text" rows compile and
// evaluate in every iteration, as the program does with expressions whose
// names it has replaced by values. Prints both times and their ratio
// (ours / muParser).

#include "expression/Formula.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// One expression in the two syntaxes, which must mean the same for the ratio to compare like with
// like: the single & of ours is && in muParser, and IF..THEN..ELSE..ENDD is ?:. The name joins a
// pair: main registers it under "ours/" and "muparser/" and looks both up again for the table, so
// it has to be unique across kExprs and kTexts.
struct Expr {
    const char *name;
    const char *ours;
    const char *mu;
};

const Expr kExprs[] = {
    {"arith", "a*b+c", "a*b+c"},
    {"arith2", "(a+b)*(c-a)/2+a^2", "(a+b)*(c-a)/2+a^2"},
    {"compare", "(a > b) & (c < 10)", "a > b && c < 10"},
    {"if", "IF a > b THEN a - b ELSE b - a ENDD", "a > b ? a - b : b - a"},
    {"call", "SQRT(a*a + b*b)", "sqrt(a*a + b*b)"},
    {"call3", "MAX(a, b, c) + MIN(a, b, c)", "max(a, b, c) + min(a, b, c)"},
};

void BM_Ours(benchmark::State &state, const Expr &e)
{
    tv::TArtFormula f;
    f.Compile(QString::fromLatin1(e.ours), 3, {"a", "b", "c"});
    // Values go in by position, in the order of the names given to Compile: v[0] is a.
    tv::TCalcItem v[3] = {tv::TCalcItem::Number(1.5), tv::TCalcItem::Number(2.5), tv::TCalcItem::Number(3.5)};
    double sum = 0;
    for (auto _ : state) {
        // The first evaluation sees a = 2.5, equal to b, so "if" takes ELSE once; from a = 3.5 on
        // it takes THEN.
        v[0].data += 1;
        sum += f.ComputeN(v);
    }
    benchmark::DoNotOptimize(sum);
}

void BM_MuParser(benchmark::State &state, const Expr &e)
{
    double a = 1.5, b = 2.5, c = 3.5;
    mu::Parser p;
    // The parser keeps the address, so a later change of the variable reaches Eval without another
    // call.
    p.DefineVar("a", &a);
    p.DefineVar("b", &b);
    p.DefineVar("c", &c);
    p.SetExpr(e.mu);
    // muParser parses on the first Eval after SetExpr; done here, that cost stays out of the timed
    // loop.
    p.Eval();
    double sum = 0;
    for (auto _ : state) {
        a += 1;
        sum += p.Eval();
    }
    benchmark::DoNotOptimize(sum);
}

// Compiling and evaluating a text of numbers in every iteration.
const Expr kTexts[] = {
    {"text_arith", "(1.5+2.5)*(3.5-1.5)/2+1.5^2", "(1.5+2.5)*(3.5-1.5)/2+1.5^2"},
    {"text_if", "IF 12.5 > 10 THEN 1 ELSE 0 ENDD", "12.5 > 10 ? 1 : 0"},
};

void BM_OursText(benchmark::State &state, const Expr &e)
{
    tv::TArtFormula f;
    // Converted once, so the loop times only compiling and evaluating.
    const QString text = QString::fromLatin1(e.ours);
    double sum = 0;
    for (auto _ : state)
        sum += f.ComputeStrN(text);
    benchmark::DoNotOptimize(sum);
}

void BM_MuParserText(benchmark::State &state, const Expr &e)
{
    mu::Parser p;
    double sum = 0;
    for (auto _ : state) {
        // Setting the expression again drops the parsed form, so the next Eval parses anew.
        p.SetExpr(e.mu);
        sum += p.Eval();
    }
    benchmark::DoNotOptimize(sum);
}

// Prints the usual console report and also keeps one time per benchmark name for main's table.
class Collect : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // the fastest repetition (or the median when only aggregates come)
        for (const Run &r : runs) {
            const std::string name = r.run_name.function_name;
            // In the benchmark's time unit, nanoseconds by default, as the table's headings
            // expect.
            const double t = r.GetAdjustedRealTime();
            if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
                // Repetitions of 12.0, 11.4 and 11.9 leave 11.4.
                if (!ns.count(name) || t < ns[name])
                    ns[name] = t;
            } else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !ns.count(name)) {
                ns[name] = t;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    for (const Expr &e : kExprs) {
        benchmark::RegisterBenchmark((std::string("ours/") + e.name).c_str(), BM_Ours, e);
        benchmark::RegisterBenchmark((std::string("muparser/") + e.name).c_str(), BM_MuParser, e);
    }
    for (const Expr &e : kTexts) {
        benchmark::RegisterBenchmark((std::string("ours/") + e.name).c_str(), BM_OursText, e);
        benchmark::RegisterBenchmark((std::string("muparser/") + e.name).c_str(), BM_MuParserText, e);
    }
    benchmark::Initialize(&argc, argv);
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-12s %12s %12s %8s\n", "expression", "ours ns", "muparser ns", "ratio");
    std::vector<Expr> all(std::begin(kExprs), std::end(kExprs));
    all.insert(all.end(), std::begin(kTexts), std::end(kTexts));
    for (const Expr &e : all) {
        const auto o = reporter.ns.find(std::string("ours/") + e.name);
        const auto m = reporter.ns.find(std::string("muparser/") + e.name);
        // A command-line filter can leave out either side; such a pair gets no row. Times of 50
        // and 100 print 0.50: below 1, ours is faster.
        if (o != reporter.ns.end() && m != reporter.ns.end())
            std::printf("%-12s %12.1f %12.1f %8.2f\n", e.name, o->second, m->second, o->second / m->second);
    }
    return 0;
}
