// The interpreter: operator rules, wildcard masks, defined results of
// faulty arithmetic, variables, limits and nested evaluations.

#include "FormulaTestUtil.h"
#include "common/UiHooks.h"

#include <gtest/gtest.h>

using namespace tv;

// Evaluates formulas and checks how the interpreter treats numbers, texts, variables, limits and
// repeated runs. Tables go through RunTable, so a failing row is the text "!" plus message, while
// tests of variables compile once and then pass arrays of TCalcItem to Compute or ComputeN. Some
// tests start an evaluation from inside another on the same instance, which must leave the outer
// one intact. The last test runs the same expressions with the plain-number path on and off and
// demands equal results.
TEST(Interpreter, NumbersAndTexts)
{
    TArtFormula f;
    // "+" adds when both sides read as numbers and joins the texts otherwise, while "-" insists on
    // numbers. Comparison follows the same idea: "10" < "9" is false because 10 and 9 are
    // compared, though as texts it would be true. Numbers are written with at most 15 significant
    // digits, so 0.1 + 0.2 shows as 0.3.
    RunTable(f, {
        {"\"1\"+\"2\"", "3"},
        {"\"a\"+1", "a1"},
        {"1+\"a\"", "1a"},
        {"1@2", "12"},
        {"1.5@'x'", "1.5x"},
        {"\"abc\" = \"ABC\"", "1"},
        {"\"10\" < \"9\"", "0"},          // both read as numbers
        {"\"b\" > \"a\"", "1"},
        {"\"abc\" < \"abd\"", "1"},
        {"\"ab\" < \"abc\"", "1"},
        {"'a' <> 'A'", "0"},
        {"'x' >= 1", "1"},               // as texts: "X" after "1"
        {"\"abc\" - 1", "!'abc' is not a valid floating point value"},
        {"-'x'", "!'x' is not a valid floating point value"},
        {"' 12 ' * 2", "24"},
        {"1E20 @ ''", "1E20"},
        {"0.1 + 0.2", "0.3"},
        {"1/3", "0.333333333333333"},
        {"\"\" - 1", "!'' is not a valid floating point value"},
    });
    f.CaseSensitiveString = true;
    EXPECT_EQ(Eval(f, "\"abc\" = \"ABC\""), "0");
    EXPECT_EQ(Eval(f, "'B' < 'a'"), "1");   // ordinal
    // An empty text now counts as 0 in arithmetic, so the row that failed above gives -1.
    f.ZeroEmptyString = true;
    EXPECT_EQ(Eval(f, "\"\" - 1"), "-1");
}

TEST(Interpreter, IntegerAndLogicalOperators)
{
    TArtFormula f;
    RunTable(f, {
        {"7 \\ 2", "3"},
        {"-7 \\ 2", "-3"},
        {"-7 % 2", "-1"},
        {"7 % -2", "1"},
        {"7.9 \\ 2", "3"},
        {"7 \\ 0.5", "!Division by zero"},   // 0.5 truncates to 0
        {"1 % 0", "!Division by zero"},
        {"1E19 \\ 1", "!Invalid floating point operation"},
        {"1 << 4", "16"},
        {"-1 >> 60", "15"},
        {"!!0", "-1"},
        {"1 << 63", "-9.22337203685478E18"},
        {"1 << 64", "0"},                    // every bit shifted out
        {"-1 >> 64", "0"},
        {"1 << -1", "0"},
        {"12 && 10", "8"},
        {"12 || 3", "15"},
        {"0 & \"abc\"", "0"},                // the right side is not read
        {"1 & \"abc\"", "!'abc' is not a valid floating point value"},
        {"1 | \"abc\"", "1"},
        {"0 | \"abc\"", "!'abc' is not a valid floating point value"},
        {"2 & 3", "1"},
        {"1 XOR 1", "0"},
        {"0 XOR 5", "1"},
        {"IF 'abc' THEN 1 ELSE 2 ENDD", "1"},   // a text that is no number counts as true
        {"IF '0' THEN 1 ELSE 2 ENDD", "2"},
    });
}

TEST(Interpreter, FloatingPointFailures)
{
    TArtFormula f;
    // Zero divided by zero is an invalid operation, any other number divided by zero a division
    // error, and 0^-1 belongs to the second kind since it means 1/0. Overflow is reported when
    // finite operands give a result too large for a double. A negative base with a fractional
    // exponent has no real result and is invalid.
    RunTable(f, {
        {"1/0", "!Floating point division by zero"},
        {"0/0", "!Invalid floating point operation"},
        {"0^-1", "!Floating point division by zero"},
        {"0^0", "1"},
        {"(-8)^(1/3)", "!Invalid floating point operation"},
        {"2^0.5", "1.4142135623731"},
        {"1E308*10", "!Floating point overflow"},
        {"-1E308-1E308", "!Floating point overflow"},
        {"10^400", "!Floating point overflow"},
        {"SQRT(-1)", "!Invalid floating point operation"},
        {"ATANH(1)", "INF"},                       // defined as infinity
        {"ATANH(1) + 1", "INF"},                   // an infinite operand is no new failure
    });
}

TEST(Interpreter, WildcardMasks)
{
    TArtFormula f;
    // LIKE and == are the same mask test. "*" has to try later matches as well: in 'abcabcabcx'
    // any abc before the final x will do. The number in a mask error is a position counted from 1;
    // for the unclosed '[ab' it is 4, one past the end. A long run of stars is refused at position
    // 31.
    RunTable(f, {
        {"\"abc\" LIKE \"a*\"", "1"},
        {"\"abc\" LIKE \"A*\"", "0"},             // letter case matters
        {"\"abc\" == \"?b?\"", "1"},
        {"'abc' like '*c'", "1"},
        {"'abc' like '*b'", "0"},
        {"'aXbYc' like 'a*b*c'", "1"},
        {"'' like '*'", "1"},
        {"'a' like ''", "0"},
        {"'abcabcabcx' like '*abc*x'", "1"},
        {"'b' like '[a-c]'", "1"},
        {"'d' like '[a-c]'", "0"},
        {"'d' like '[!a-c]'", "1"},
        {"'x' like '[z-a]'", "0"},                // a reversed range adds nothing
        {"'-' like '[a-]'", "!'[a-]' is an invalid mask at (4)"},
        {"'a' like '[ab'", "!'[ab' is an invalid mask at (4)"},
        {"\"abc\" LIKE \"[\"", "!'[' is an invalid mask at (2)"},
        {"'a' like '[]'", "!'[]' is an invalid mask at (2)"},
        {"'a' like '[-a]'", "!'[-a]' is an invalid mask at (2)"},
        {"12 like '1?'", "1"},
        {"'x' like '*******************************'", "!'*******************************' is an invalid mask at (31)"},
        {"'x' like '******************************x'", "1"},
    });
}

TEST(Interpreter, Variables)
{
    TArtFormula f;
    // The values passed to a run are matched to these names by position, so the arrays below must
    // follow the same order. Compiled once, the code is run with numbers, 2 * 3 + 4 = 10, and then
    // with a text as z, where "+" joins "6" and "a".
    f.Compile("x * y + z", 3, {"x", "y", "z"});
    TCalcItem v[3] = {TCalcItem::Number(2), TCalcItem::Number(3), TCalcItem::Number(4)};
    EXPECT_EQ(f.ComputeN(v), 10);
    v[2] = TCalcItem::String("a");
    EXPECT_EQ(f.Compute(v), "6a");
    // assignments reach the caller's values
    f.Compile("$x := $x * 10", 1, {"x"});
    TCalcItem w[1] = {TCalcItem::Number(5)};
    EXPECT_EQ(f.ComputeN(w), 50);
    // The run writes into the caller's array: 5 * 10 now stands in w[0]. A caller that needs its
    // inputs again must pass a copy.
    EXPECT_EQ(w[0].data, 50);

    TArtFormula g;
    // Without AutoCreateVars a variable has to be defined before use, and defining it twice is an
    // error. Names ignore letter case, and the counting row goes 1, 2, 3 and back to 2.
    RunTable(g, {
        {"SET('v', 5)", "!Variable v does not exists"},
        {"VAL('v')", "!Variable v does not exists"},
        {"INC('v')", "!Variable v does not exists"},
        {"begin define('v', 1); define('v', 2) end", "!Variable v already exists"},
        {"begin define('v', 'a'); $v @ 'b' end", "ab"},
        {"begin define('v', 1); inc('v'); inc('v'); dec('v') end", "2"},
        {"begin define('v', 1); exists('V') + exists('w') end", "1"},
        {"exists('v')", "0"},                     // variables of a run end with it
    });
    // SET now creates v and also yields the assigned value, so the sum is 5 + 5.
    g.AutoCreateVars = true;
    EXPECT_EQ(Eval(g, "SET('v', 5) + $v"), "10");
}

TEST(Interpreter, StackGrowsBeyondItsFirstCapacity)
{
    // Builds one call with the arguments 1 to 500. They are all on the stack together before MAX
    // runs, so the stack has to grow while keeping the values already there.
    QString e = "MAX(";
    for (int i = 1; i <= 500; ++i)
        e += QString::number(i) + (i < 500 ? "," : ")");
    TArtFormula f;
    f.FastPath = false;   // the value stack, not the plain-number one
    EXPECT_EQ(Eval(f, e), "500");
    EXPECT_GE(f.Calc().Capacity(), 500);
}

TEST(Interpreter, Limits)
{
    TArtFormula f;
    f.MaxLoopPasses = 1000;
    EXPECT_EQ(Eval(f, "while 1 do 0 wend"), "!Too many loop passes");
    EXPECT_EQ(Eval(f, "repeat 0 until 0)"), "!Too many loop passes");
    // 999 passes stay below the limit of 1000, so a loop that ends in time is not affected.
    EXPECT_EQ(Eval(f, "begin var 'i'); while $i < 999 do $i++ wend end"), "999");
    // Raised so that the text limit below is the one that stops the next loop.
    f.MaxLoopPasses = 1'000'000;
    f.AutoCreateVars = true;
    f.MaxTextLength = 1 << 16;
    // The text starts with 2 characters and doubles each pass: 15 passes reach 65536, the limit
    // set above, and the next would need 131072.
    EXPECT_EQ(Eval(f, "begin $s := 'ab'; while 1 do $s := $s @ $s wend end"), "!Out of memory");
    EXPECT_EQ(Eval(f, "STRINGOFCHAR('x', 1E12)"), "!Out of memory");
}

TEST(Interpreter, StepModeStop)
{
    TArtFormula f;
    f.SetStep(true);
    int steps = 0;
    f.OnStep = [&](TArtFormula &a) {
        // Asks for a stop at every fiftieth step and not only once, because the counter runs on
        // and the second run below needs its own stop.
        if (++steps % 50 == 0)
            a.SetStop(true);
    };
    f.Compile("while 1 do 0 wend");
    // A stopped run is not a failure: it gives an empty text or 0, no exception and no error code.
    EXPECT_EQ(f.Compute(), "");
    EXPECT_EQ(f.ComputeN(), 0);
    EXPECT_EQ(f.Error(), ER_Ok);
    // The stop request is cleared after the run; otherwise the next evaluation would be stopped as
    // well.
    EXPECT_FALSE(f.Stop());
}

TEST(Interpreter, NestedEvaluationKeepsTheRunningOne)
{
    TArtFormula f;
    QString inner;
    // The callback evaluates on the instance that is calling it, so compiled code, position and
    // stack of the outer formula must be kept aside and restored.
    f.AddUserFunction("nest", 0, false, false, {}, [&](TFormulaCalc &) {
        inner = f.ComputeStr("2 + 3 * MAX(1, 2)");
        // a failing nested evaluation leaves the running one alone too
        EXPECT_THROW(f.ComputeStr("1 +"), FormulaException);
        return TCalcItem::Number(inner.toDouble());
    });
    // When nest() runs, 10 and 1 are still waiting on the outer stack. The inner formula gives 2 +
    // 3 * 2 = 8, and the outer one goes on to 10 * 9 + 3 = 93.
    EXPECT_EQ(Eval(f, "10 * (1 + nest()) + MIN(4, 3)"), "93");
    EXPECT_EQ(inner, "8");

    // the real road: a dialog of INPUT lets a timer evaluate on the same instance
    struct Prompt : TUserPrompt {
        TArtFormula *f = nullptr;
        QString seen;
        void ShowMessage(const QString &, Kind) override {}
        bool AskYesNo(const QString &, Kind, bool) override { return false; }
        bool InputQuery(const QString &, const QString &, QString &value) override
        {
            // Compiles and runs another formula while INPUT is still waiting for its answer.
            seen = f->ComputeStr("IF 1 THEN 'timer' ENDIF");
            value = "7";
            return true;
        }
    } prompt;
    prompt.f = &f;
    SetUserPrompt(&prompt);
    // The entered text "7" is read as a number, giving 1 + 70; the nested run has not disturbed
    // the waiting 1.
    EXPECT_EQ(Eval(f, "1 + INPUT() * 10"), "71");
    EXPECT_EQ(prompt.seen, "timer");
    SetUserPrompt(nullptr);
}

TEST(Interpreter, ReturnAndBlocks)
{
    TArtFormula f;
    f.AutoCreateVars = true;
    // RETURN ends the whole formula, not just the enclosing block: the "+1" is never applied, and
    // the loop that would run on for ever is left with 3 * 100.
    RunTable(f, {
        {"RETURN(5)+1", "5"},
        {"begin $i := 0; while 1 do begin $i++; if $i = 3 then return($i * 100) endif end wend end", "300"},
        {"BLOCK(1, 'two')", "two"},
    });
}

TEST(Interpreter, NumericFastPathGivesTheSameResults)
{
    // Includes expressions that fail for some or all values of a, because both paths must also
    // agree on the error message.
    const char *exprs[] = {
        "a*b+c", "(a+b)*(c-a)/2+a^2", "(a > b) & (c < 10)", "a > b & c < 10", "a = 2 | b <> 3",
        "IF a > b THEN a - b ELSE b - a ENDD", "SQRT(a*a + b*b)", "MAX(a, b, c) + MIN(a, b, c)",
        "SUM(a, b, c) / AVG(a, b, c)", "BLOCK(a, b, c)", "IFF(a - 2, b, c)", "ROUND(a / 3, 2)",
        "TRUNC(c / 7, 3)", "a \\ 2 + c % 2", "-a ^ 2", "!a + !!b", "a XOR 0", "(a && 3) || (b bxor 1)",
        "c << 2 >> 1", "a / (b - b)", "(a - a) / (b - b)", "a \\ (b - b)", "LOG(a - a)", "SQRT(-a)",
        "ATANH(a - 1)", "0 ^ -a", "a ^ 0.5", "EXP(c * 1000)", "1E19 \\ a",
        "begin var 'i'); while $i < 5 do $i++ wend end",   // texts: the full path
        "LOOP(0, 1) + TILL(a, 1) + SERIES(0, 0, 0, 0)", "RETURN(a) + 1", "SIN(a) + COS(b) * TAN(c)",
        "ASINH(a) + ACOSH(b) + FRAC(c / 3) + INT(-c / 2) + ABS(-a) + SIGN(b - 9)",
    };
    int usedFast = 0;
    for (const char *e : exprs) {
        // One path is switched off and the other left at its default, so any difference comes from
        // the path taken.
        TArtFormula fast, full;
        full.FastPath = false;
        const QStringList names = {"a", "b", "c"};
        for (double a : {1.0, 2.0, -3.5}) {
            // Each engine gets its own array, since a run may write into the values it is given.
            TCalcItem v1[3] = {TCalcItem::Number(a), TCalcItem::Number(2), TCalcItem::Number(7)};
            TCalcItem v2[3] = {TCalcItem::Number(a), TCalcItem::Number(2), TCalcItem::Number(7)};
            QString r1, r2;
            try {
                // the second run of a compiled code takes the fast path
                fast.Compile(e, 3, names);
                // The first run works on a copy, so the second one starts from the original
                // values.
                TCalcItem w[3] = {v1[0], v1[1], v1[2]};
                // A failure of the first run is swallowed here on purpose: otherwise the second
                // run, whose message is to be compared, would not take place.
                try {
                    fast.Compute(w);
                } catch (const FormulaException &) {
                }
                r1 = fast.Compute(v1);
            } catch (const FormulaException &x) {
                r1 = "!" + x.Message();
            }
            // Stands outside the try block, so expressions that end in an error are counted too.
            usedFast += fast.Global().fast ? 1 : 0;
            try {
                r2 = full.ComputeStr(e, v2, names);
            } catch (const FormulaException &x) {
                r2 = "!" + x.Message();
            }
            EXPECT_EQ(r1, r2) << e << " a=" << a;
        }
    }
    // Each expression runs for three values of a. The count guards against a comparison that
    // passes only because the fast path was never taken.
    EXPECT_EQ(usedFast, 3 * (int(std::size(exprs)) - 1));   // all but the one with texts
    // the fast code is made at the second run of a compiled code
    TArtFormula f;
    TCalcItem one[1] = {TCalcItem::Number(1)};
    f.Compile("a * 2 + MAX(a, 1)", 1, {"a"});
    f.ComputeN(one);
    EXPECT_FALSE(f.Global().fast);
    f.ComputeN(one);
    EXPECT_TRUE(f.Global().fast);
    // A new compilation starts over. This one joins texts, so even its second run makes no fast
    // code.
    f.Compile("a @ 'x'", 1, {"a"});
    f.Compute(one);
    EXPECT_EQ(f.Compute(one), "1x");
    EXPECT_FALSE(f.Global().fast);
    // a text input takes the full path with its own rules
    f.Compile("a + 1", 1, {"a"});
    // The expression itself is purely numeric, but the input is a text, so "+" has to join and
    // give "x1".
    TCalcItem t[1] = {TCalcItem::String("x")};
    EXPECT_EQ(f.Compute(t), "x1");
}
