// The program's evaluator over real variables: names bound as operands,
// the program's failure texts, the compile cache, alarm texts.
#include "app/cycle/CalcEvaluator.h"
#include "common/Clock.h"
#include "database/vars/Var.h"
#include "expression/Formula.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace tv;

// Evaluates formulas against a handful of variables and compares numbers, failure texts and
// compile counts. The fixture connects the variables and the program's own names to one formula
// engine, and its eval helper folds a result into a single string. Values are bound as operands
// and not pasted into the formula text, which is why a formula stays compiled while its variables
// change, and why a value that looks like code stays a plain text. The last cases cover the limit
// of the compile cache and the formulas in braces inside alarm texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
// gtest finds PrintTo through the namespace of its argument, so the overload has to stand where
// QString is declared, also when Qt is built inside a namespace.
QT_END_NAMESPACE

namespace {

struct CalcFixture : ::testing::Test {
    tvtest::ProgramFolder folder;
    TVars vars;
    TProgramNames names;
    TArtFormula calc;
    // Declared after calc and names, which it is built on, so it is destroyed before them.
    std::unique_ptr<TCalcEvaluator> ev;
    quint16 jelzo = 0;
    // The index matches the list given to SetPlcErrors: PLC0 is without error and PLC1 has one.
    std::vector<bool> plcErrors{false, true};
    bool mapShown = true;

    void SetUp() override
    {
        TClock::SetTestTime(QDateTime(QDate(2026, 3, 2), QTime(12, 30, 0)));
        calc.SetVarNameLiterals(calc.VarNameLiterals() + ExtendedVarNameLiterals());
        names.SetVars(&vars);
        names.Source.JelzoW = [this] { return jelzo; };
        names.Source.PlcCount = [this] { return int(plcErrors.size()); };
        names.Source.PlcError = [this](int i) { return bool(plcErrors[size_t(i)]); };
        names.SetPlcErrors({"PLC0", "PLC1"});
        ev = std::make_unique<TCalcEvaluator>(calc, names);
        ev->MapTabShown = [this] { return mapShown; };
        ev->ShowError = [this](const QString &s) { shown << s; };
        add(1, "A", "B", 2.5);
        add(2, "", "x", 10);
        add(3, "", "y", -2);
        add(4, "", "big", 1e20);
        vars.Sort();
    }
    void TearDown() override { TClock::UseSystemClock(); }

    TVar *add(int id, const char *block, const char *name, TVarValue value)
    {
        TVarRow row;
        row.ID = id;
        row.Block = QString::fromUtf8(block);
        row.ValueName = QString::fromUtf8(name);
        row.TypeI = 2;
        row.Scale = 1;
        TVar *v = vars.Add(row, false);
        // The value is set after the variable is added; the returned pointer lets a test change it
        // later.
        v->Value = value;
        return v;
    }

    // The value as text, or the Unknown text when anything was reported.
    QString eval(const QString &expr, TCalcOutcome *o = nullptr)
    {
        QString unknown;
        TCalcOutcome local;
        const double v = ev->CalcValueOf("Teszt", "V", unknown, expr, o ? o : &local);
        // A reported text hides the number. Tests that need both, such as a value with a note
        // beside it, call CalcValueOf themselves.
        return unknown.isEmpty() ? FloatToStr(v) : unknown;
    }

    QStringList shown;
};

struct Case {
    const char *expr;
    const char *expected;
};

TEST_F(CalcFixture, NamesBindAsOperandsAndFailuresUseTheProgramsTexts)
{
    // Worked from the fixture's values: A.B+1 is 2.5+1, and big/10000000000000000000 is 1e20/1e19
    // = 10. The PLC sum is 1 + 0*10 = 1 and would be 10 with the two PLCs swapped. The clock
    // stands on Monday, 2 March, so sv_Day*100+sv_Month is 2*100+3 = 203. In 2e5 and $0FF the
    // letters are taken for the start of a name, so e5 and FF are reported as unknown.
    const Case cases[] = {
        {"A.B+1", "3.5"},
        {"x-y", "12"},   // y binds as the number -2, not as the text "-2"
        {"x+y", "8"},
        {"x-(y)", "12"},
        {"big/10000000000000000000", "10"},
        {"sv_Time", "Hibás eredmény: sv_Time; 12:30:00"},
        {"'sv_Time'", "Hibás eredmény: 'sv_Time'; 12:30:00"},
        {"'12:30'", "Hibás eredmény: '12:30'; 12:30"},
        {"max(1,2)", "Ismeretlen változó: max"},
        {"LOG(10)", "Ismeretlen változó: LOG"},
        {"ln(10)", "2.30258509299405"},
        {"IF 1 THEN 2 ENDIF", "Ismeretlen változó: IF"},
        {"ISBLANK(1)", "Hiba változó kiszámításakor! Unknown identifier 'ISBLANK' Teszt V=ISBLANK(1)"},
        {"True & Hamis", "0"},
        {"sv_PlcError.PLC1 + sv_PlcError.PLC0*10", "1"},
        {"sv_PlcError", "1"},
        {"nope1 + nope2", "Ismeretlen változó: nope1"},
        {"2e5", "Ismeretlen változó: e5"},
        {"$0FF", "Ismeretlen változó: FF"},
        {"sv_Day*100+sv_Month", "203"},
        {"sv_DayOfTheWeek", "1"},
        {"x {y} + 1", "11"},
        {"x {unknownname} + 1", "Ismeretlen változó: unknownname"},
        {"1/0", "Hiba változó kiszámításakor! Floating point division by zero Teszt V=1/0"},
        {"", "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eval(QString::fromUtf8(c.expr)), QString::fromUtf8(c.expected)) << c.expr;
}

TEST_F(CalcFixture, HostileValueTextsStayOperands)
{
    TVar *s = add(10, "", "s", TVarValue(QString()));
    vars.Sort();
    // Pasted into the formula, some of these would change its meaning: "1 OR 1" in "s = 1" would
    // read "1 OR 1 = 1" and be true, while the bound text differs from 1 and gives 0.
    const char *hostile[] = {"'", ")", "1 OR 1", "LOOP(1,1)", "MSG('x')", "x' + 1 + '", "}", "1)+(2"};
    for (const char *h : hostile) {
        s->Value = TVarValue(QString::fromUtf8(h));
        // a value text reads "," as "." (the decimal comma of older values)
        const QString text = QString::fromUtf8(h).replace(',', '.');
        // alone: the text is the result, never code
        EXPECT_EQ(eval("s"), "Hibás eredmény: s; " + text) << h;
        // compared: a text operand
        EXPECT_EQ(eval("s = 1"), "0") << h;
        // inside a quoted literal: the value joins the literal's text
        EXPECT_EQ(eval("'<s>'"), "Hibás eredmény: '<s>'; <" + text + ">") << h;
    }
    // a number text binds as its number; a quoted one keeps its text
    s->Value = TVarValue(QStringLiteral("007"));
    EXPECT_EQ(eval("s+1"), "8");
    EXPECT_EQ(eval("'s'"), "7");   // "007" read as a number at the end
    EXPECT_EQ(eval("'s' = '007'"), "1");
    // zero characters of a String stay part of its text (letters inside
    // quotes would be taken for names)
    s->Value = TVarValue(QString::fromLatin1("12\0", 3));
    // The length 3 given to fromLatin1 keeps the zero character. '12'#0 spells the same three
    // characters in a formula, while '12' is one shorter and so not equal.
    EXPECT_EQ(eval("s = '12'#0"), "1");
    EXPECT_EQ(eval("s = '12'"), "0");
}

TEST_F(CalcFixture, LookupNotesDoNotDependOnThePageShown)
{
    TVar *b = vars.GetVarByName("A.B");
    // A PLC error is a note and not a failure: the variable's value still counts, 2.5*2 = 5, with
    // reported set and failed clear.
    b->PlcError = true;
    for (bool map : {true, false}) {
        mapShown = map;
        QString unknown;
        TCalcOutcome o;
        const double v = ev->CalcValueOf("Teszt", "V", unknown, "A.B*2", &o);
        EXPECT_EQ(v, 5.0);
        EXPECT_FALSE(o.failed);
        EXPECT_TRUE(o.reported);
        EXPECT_EQ(unknown, "plc hiba") << map;
    }
    b->PlcError = false;
    // A variable without a value counts as 0, so A.B+1 gives 1 and the note tells why.
    b->Value = TVarValue::Null();
    QString unknown;
    TCalcOutcome o;
    EXPECT_EQ(ev->CalcValueOf("Teszt", "V", unknown, "A.B+1", &o), 1.0);
    EXPECT_FALSE(o.failed);
    EXPECT_EQ(unknown, "A.B nincs értéke.");
}

TEST_F(CalcFixture, OutcomeTellsCompileFailureFromRunFailure)
{
    // One outcome object goes through all four runs, so the last check also shows that failed is
    // cleared again by a good run.
    TCalcOutcome o;
    eval("x +* 2", &o);
    EXPECT_TRUE(o.failed);
    EXPECT_FALSE(o.compiled);
    eval("x/0", &o);
    EXPECT_TRUE(o.failed);
    EXPECT_TRUE(o.compiled);
    // An unknown name does not stop the compile; it is counted as a failure of the run.
    eval("nope", &o);
    EXPECT_TRUE(o.failed);
    EXPECT_TRUE(o.compiled);
    eval("x*2", &o);
    EXPECT_FALSE(o.failed);
}

TEST_F(CalcFixture, CompiledOnceAndRenamesRebind)
{
    TFormulaBinder &b = ev->Binder();
    const int start = b.CompileCount();
    TVar *x = vars.GetVarByName("x");
    for (int i = 0; i < 5; ++i) {
        // Only the value changes between the rounds, so one compile serves all five. For i = 3 the
        // result is 3*2-2 = 4; the loop leaves x at 4, which gives the 6 expected further down.
        x->Value = TVarValue(double(i));
        EXPECT_EQ(eval("x*2+y"), FloatToStr(i * 2 - 2));
    }
    EXPECT_EQ(b.CompileCount(), start + 1);
    EXPECT_EQ(eval("z+1"), "Ismeretlen változó: z");
    add(20, "", "z", 41);
    EXPECT_EQ(eval("z+1"), "42");
    // a new variable re-binds names but the code stays
    EXPECT_EQ(eval("x*2+y"), "6");
    // Two texts, two compiles: x*2+y and z+1. The code of z+1 was kept from its failed run and
    // worked as soon as z existed.
    EXPECT_EQ(b.CompileCount(), start + 2);
    // deleted: the name is unknown again, nothing stale is read
    vars.DeleteID(20);
    EXPECT_EQ(eval("z+1"), "Ismeretlen változó: z");
    // a PLC list rebuild renames the PLC error names
    names.SetPlcErrors({"Other"});
    // The flags have to shrink together with the names, since a name's index is used to read them:
    // Other is index 0 and reads true.
    plcErrors = {true};
    EXPECT_EQ(eval("sv_PlcError.PLC1"), "Ismeretlen változó: sv_PlcError.PLC1");
    EXPECT_EQ(eval("sv_PlcError.Other"), "1");
}

TEST(CalcCache, StaysWithinItsCapacity)
{
    TVars vars;
    TProgramNames names;
    names.SetVars(&vars);
    TArtFormula calc;
    TCalcEvaluator ev(calc, names, 8);
    QString text;
    // Gives eleven different texts, "1", "1+", "1+2" and so on, against a capacity of 8. Those
    // ending in an operator are not complete formulas.
    for (char c : QByteArray("1+2*3-4/5+6")) {
        text += QLatin1Char(c);
        QString u;
        ev.CalcValueOf("", "", u, text);
    }
    EXPECT_LE(ev.Binder().CachedCount(), 8);
    // the recent ones stay compiled
    const int n = ev.Binder().CompileCount();
    QString u;
    ev.CalcValueOf("", "", u, text);
    EXPECT_EQ(ev.Binder().CompileCount(), n);
}

TEST_F(CalcFixture, AlarmTextsAndNameLists)
{
    EXPECT_EQ(ev->ExpandAlarmText("Szint: {A.B*2} m"), "Szint: 5 m");
    EXPECT_EQ(ev->ExpandAlarmText("{x} és {y}"), "10 és -2");
    EXPECT_EQ(ev->ExpandAlarmText("Nincs { vége"), "Nincs { vége");
    // One part that gives no number leaves the whole text as it was written: {x} stays too,
    // although x is known.
    EXPECT_EQ(ev->ExpandAlarmText("{'szöveg'} {x}"), "{'szöveg'} {x}");
    EXPECT_EQ(ev->ExpandAlarmText("{nope} {x}"), "{nope} {x}");

    QStringList exist, system, unknown;
    ev->GetVarListFromExp("A.B + sv_Hour*ABS(x) - q + x", exist, system, unknown);
    // Names are listed in the order they appear and once for each use, so x comes twice. ABS is a
    // function and appears in none of the lists.
    EXPECT_EQ(exist, QStringList({"A.B", "x", "x"}));
    EXPECT_EQ(system, QStringList({"sv_Hour"}));
    EXPECT_EQ(unknown, QStringList({"q"}));
}

} // namespace
