// The compiler: code layout, error codes and messages, user constants and
// functions, modules and programs.

#include "FormulaTestUtil.h"
#include "common/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace tv;

namespace {

// Compiles short formulas and small programs on a TArtFormula and checks the code text, the error
// code, message and position, or the evaluated result. Results mostly pass through Eval, which
// turns a thrown FormulaException into "!" plus its message, so success and failure are both
// compared as text. Constants, functions, modules and programs stay registered in their instance,
// so a test first registers them and then evaluates on the same object. Each test therefore starts
// with a fresh instance, and the order of calls inside a test matters.
QString Num(double d)
{
    // A number in compiled code is the mark 254 followed by the raw bits of the double in four
    // 16-bit units. The bits are copied, not converted, so the comparison is exact and the unit
    // order is that of the machine's memory: on a little-endian one Num(1) is 254, 0, 0, 0,
    // 0x3FF0.
    char16_t w[4];
    std::memcpy(w, &d, sizeof d);
    QString s(QChar(254));
    for (char16_t c : w)
        s += QChar(c);
    return s;
}

} // namespace

TEST(Compiler, PostfixCode)
{
    TArtFormula f;
    // Operands come before their operator, and 2*3 binds tighter, so its 42 precedes the 43 of the
    // addition. In the calls below, 245 is followed by the function's index in the built-in table,
    // 73 for TRUNC and 29 for MAX, so reordering that table breaks these expectations.
    EXPECT_EQ(f.Compile("1+2*3"), Num(1) + Num(2) + Num(3) + QChar(42) + QChar(43) + QChar(224));
    // the missing second argument of TRUNC is compiled as the number 0
    EXPECT_EQ(f.Compile("TRUNC(2.5)"),
              Num(2.5) + Num(0) + QChar(245) + QChar(73) + QChar(2) + QChar(224));
    // a variable-count call carries its count as a number and 65535
    EXPECT_EQ(f.Compile("MAX(1)"), Num(1) + Num(1) + QChar(245) + QChar(29) + QChar(65535) + QChar(224));
}

TEST(Compiler, ErrorCodes)
{
    struct Case {
        const char *expr;
        TFormulaError error;
        const char *message;
    };
    // Messages that name an identifier quote it as it was written, while a missing bracket is
    // reported by the character that was expected. An empty place counts as a missing parameter
    // when the function has no default for it, as in TRUNC(,2).
    const Case cases[] = {
        {"SIN(1,2)", ER_RIGHT, "\")\" expected"},
        {"SIN()", ER_NOTENOUGH, "Not enough parameters"},
        {"SIN", ER_LEFT, "\"(\" expected"},
        {"SIN 1", ER_LEFT, "\"(\" expected"},
        {"TRUNC(,2)", ER_NOTENOUGH, "Not enough parameters"},
        {"MAX(1,,2)", ER_NOTENOUGH, "Not enough parameters"},
        {"MAX(1,)", ER_NOTENOUGH, "Not enough parameters"},
        {"MAX 1", ER_LEFT, "\"(\" expected"},
        {"RND(1)", ER_RIGHT, "\")\" expected"},
        {"1 2", ER_SYNTAX, "Syntax error"},
        {"(1", ER_RIGHT, "\")\" expected"},
        {"((1)", ER_RIGHT, "\")\" expected"},
        {")", ER_SYNTAX, "Syntax error"},
        {"1)", ER_SYNTAX, "Syntax error"},
        {"1+", ER_SYNTAX, "Syntax error"},
        {"abc", ER_UNKNOWN, "Unknown identifier 'abc'"},
        {"SIN(abc", ER_UNKNOWN, "Unknown identifier 'abc'"},   // the first error wins
        {"3 # 4", ER_SYNTAX, "Syntax error"},
        {"2 ~ 3", ER_ILLEGAL, "Illegal character '~'"},
    };
    // One instance serves the whole table, so every failing compilation has to replace the error
    // left by the case before it.
    TArtFormula f;
    for (const Case &c : cases) {
        // Test reports a failure by its return value and leaves code and message in the instance;
        // Compile on the same text throws the same message.
        EXPECT_FALSE(f.Test(c.expr)) << c.expr;
        EXPECT_EQ(f.Error(), c.error) << c.expr;
        EXPECT_EQ(f.ErrorMessage(), c.message) << c.expr;
        try {
            f.Compile(c.expr);
            // Reached only when Compile does not throw; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << c.expr;
        } catch (const FormulaException &e) {
            EXPECT_EQ(e.Message(), c.message) << c.expr;
        }
        // the error stays until the next compilation
        EXPECT_EQ(f.Error(), c.error) << c.expr;
    }
    // Forms that must stay legal: an empty last place where a default exists, RND with or without
    // brackets, IFF without its third argument and BLOCK with none. A closing ";" in MAX is
    // accepted, although the closing "," of MAX(1,) above is an error.
    for (const char *ok : {"TRUNC(2.567)", "TRUNC(2.567,)", "RND", "RND()", "IFF(1,5)", "BLOCK()", "MAX(1;2;)"})
        EXPECT_TRUE(f.Test(ok)) << ok;
    // A successful Test clears the error left over from the failing table.
    EXPECT_EQ(f.Error(), ER_Ok);
}

TEST(Compiler, ErrorPosition)
{
    TArtFormula f;
    EXPECT_FALSE(f.Test("1 +\n  2 + abc"));
    EXPECT_EQ(f.ErrLine(), 2);
    // Columns and text positions count from 1 and point just past the name. The second line has
    // six characters before abc, which fills columns 7 to 9, so the column is 10; the first line
    // with its line break adds 4, which makes the text position 14.
    EXPECT_EQ(f.ErrPos(), 10);      // column after the name
    EXPECT_EQ(f.ErrStrPos(), 14);
    // positions count in the text as written, not in the replaced one
    EXPECT_FALSE(f.Test("IF 1 THEN x ENDIF"));
    EXPECT_EQ(f.ErrorMessage(), "Unknown identifier 'x'");
    // "IF 1 THEN " has ten characters and x is the eleventh, so the position after it is 12.
    EXPECT_EQ(f.ErrStrPos(), 12);
}

TEST(Compiler, TestUsedVars)
{
    TArtFormula f;
    // With this switch on, a declared variable that the expression does not use is an error: y is
    // missing from x+1, while x+y uses both.
    f.TestUsedVars = true;
    EXPECT_FALSE(f.Test("x+1", 2, {"x", "y"}));
    EXPECT_EQ(f.Error(), ER_VARS);
    EXPECT_EQ(f.ErrorMessage(), "Variable not used");
    EXPECT_TRUE(f.Test("x+y", 2, {"x", "y"}));
}

TEST(Compiler, UserConstants)
{
    TArtFormula f;
    f.AddUserConstant("Limit", "40 + 2");
    // The replaced text reads 40 + 2 * 2, so the multiplication takes only the 2 and gives 44. A
    // constant with operators needs brackets at the place of use, as in the next line, to count as
    // one value.
    EXPECT_EQ(Eval(f, "limit * 2"), "44");   // the text is put in place, not its value
    EXPECT_EQ(Eval(f, "(LIMIT) * 2"), "84");
    try {
        // Names are compared without regard to letter case, and the message shows the upper-case
        // form.
        f.AddUserConstant("limit", "1");
        ADD_FAILURE();
    } catch (const FormulaException &e) {
        EXPECT_EQ(e.Message(), "Constant \"LIMIT\" already defined");
    }
    f.AddUserConstant("Other", "1", true);   // test only: nothing is added
    EXPECT_EQ(Eval(f, "other"), "!Unknown identifier 'other'");
    // constants that expand into themselves end in an error, not a hang
    f.AddUserConstant("LOOPA", "LOOPB");
    // Registering such a pair is accepted; the failure comes when a formula uses one of them, so
    // the expansion itself has to be bounded. GROW below differs in that its text gets longer with
    // every replacement.
    f.AddUserConstant("LOOPB", "LOOPA");
    EXPECT_EQ(Eval(f, "loopa"), "!Syntax error");
    f.AddUserConstant("GROW", "GROW+1");
    EXPECT_EQ(Eval(f, "grow"), "!Syntax error");
}

TEST(Compiler, UserFunctions)
{
    TArtFormula f;
    auto twice = [](TFormulaCalc &c) { return TCalcItem::Number(c.TopN() * 2); };
    // Runs a registration and returns the message it threw, or a null string when nothing was
    // thrown, so a wrongly accepted name fails the comparison.
    auto message = [](const std::function<void()> &fn) {
        try {
            fn();
        } catch (const FormulaException &e) {
            return e.Message();
        }
        return QString();
    };
    // A new name is checked against built-in functions, constants and earlier user functions, each
    // clash with its own wording. The third argument is false here; passing true, as for SQRT at
    // the end, lets the new function take the place of the built-in.
    EXPECT_EQ(message([&] { f.AddUserFunction("sin", 1, false, false, {}, twice); }),
              "Function \"SIN\" already defined");
    EXPECT_EQ(message([&] { f.AddUserFunction("true", 1, false, false, {}, twice); }),
              "Constant \"TRUE\" already defined");
    f.AddUserFunction("Twice", 1, false, false, {}, twice);
    EXPECT_EQ(message([&] { f.AddUserFunction("TWICE", 1, false, false, {}, twice); }),
              "User Function \"TWICE\" already defined");
    EXPECT_EQ(Eval(f, "twice(21)"), "42");

    // defaults fill empty places; the function sees its own name
    QString seen;
    f.AddUserFunction("pair", 2, false, false, {TCalcItem::Required(), TCalcItem::String("-")},
                      [&](TFormulaCalc &c) {
                          // Items are counted from the top of the stack, so ItemS(0) is the last
                          // argument and ItemS(1) the first. For pair(1) they are the default "-"
                          // and "1", which gives "1-". The name arrives in upper case although it
                          // was registered in lower case.
                          seen = c.Parent()->FunctionName();
                          return TCalcItem::String(c.ItemS(1) + c.ItemS(0));
                      });
    EXPECT_EQ(Eval(f, "pair(1)"), "1-");
    EXPECT_EQ(seen, "PAIR");
    // Required() marks a place without a default, so leaving the first one empty fails even though
    // the second is given.
    EXPECT_EQ(Eval(f, "pair(,2)"), "!Not enough parameters");

    // a replaced built-in
    f.AddUserFunction("SQRT", 1, true, false, {}, twice);
    EXPECT_EQ(Eval(f, "sqrt(16)"), "32");
}

TEST(Compiler, Modules)
{
    TArtFormula f;
    // The fourth argument makes the entry a module, and the returned item is the handle its
    // members are attached to. The default of 1 for its parameter is what lets later formulas
    // write tank without brackets.
    FTableItem *m = f.AddUserFunction("Tank", 1, false, true, {TCalcItem::Number(1)}, nullptr);
    QString module;
    int level = 0;
    // The module's argument is pushed before the member's, so it lies deepest. For
    // tank(2).volume(3, 4) items 0, 1 and 2 are 4, 3 and 2, and the product is 24.
    f.AddModuleFunction(m, "volume", false, false,
                        [&](TFormulaCalc &c) {
                            module = c.Parent()->ModuleName();
                            // the member's two arguments, then the module's own one
                            return TCalcItem::Number(c.ItemN(0) * c.ItemN(1) * c.ItemN(2));
                        },
                        2);
    // An assignment to tank.level is compiled as a call of setlevel with the new value on top.
    // Returning that item makes the assignment itself yield 7.
    f.AddModuleFunction(m, "setlevel", false, false,
                        [&](TFormulaCalc &c) {
                            level = int(c.TopN());
                            return c.Item(0);
                        },
                        1);
    // A module can be a member of another one; its functions then see the dotted path TANK.PUMP as
    // their module name.
    FTableItem *sub = f.AddModuleFunction(m, "pump", false, true, nullptr, 0);
    f.AddModuleFunction(sub, "on", false, false,
                        [&](TFormulaCalc &c) {
                            module = c.Parent()->ModuleName();
                            return TCalcItem::String("on");
                        },
                        0);
    EXPECT_EQ(Eval(f, "tank(2).volume(3, 4)"), "24");
    EXPECT_EQ(module, "TANK");
    EXPECT_EQ(Eval(f, "tank.pump.on() @ '!'"), "on!");
    EXPECT_EQ(module, "TANK.PUMP");
    EXPECT_EQ(Eval(f, "tank.level := 7"), "7");
    EXPECT_EQ(level, 7);
    EXPECT_EQ(Eval(f, "tank.nothing(1)"), "!Unknown identifier 'nothing'");
    EXPECT_EQ(Eval(f, "tank.5"), "!Syntax error");
    // A module name alone has no value, so it must be followed by a member.
    EXPECT_EQ(Eval(f, "tank"), "!Syntax error");
    try {
        // Member names are also compared without letter case, and a duplicate is refused within
        // its module.
        f.AddModuleFunction(m, "VOLUME", false, false, nullptr, 0);
        ADD_FAILURE();
    } catch (const FormulaException &e) {
        EXPECT_EQ(e.Message(), "Function \"VOLUME\" already defined");
    }
}

TEST(Compiler, Programs)
{
    TArtFormula f;
    // Declarations may be separated by a comma or just by a line break. A later SUB can use
    // earlier ones, the globals and the constants, and b=10 gives a parameter its default.
    f.CompileProgram("SUB sq(x) x*x,\n"
                     "FUNCTION cube(x) x*sq(x)\n"
                     "PROCEDURE add(a, b=10) a+b\n"
                     "GLOBAL g = 5, h\n"
                     "SUB addg(x) x + g + h\n"
                     "CONST k = 40 + 2\n"
                     "SUB kk() k\n"
                     "{ recursion keeps each call's parameters }\n"
                     "SUB fact(n) IF n <= 1 THEN 1 ELSE fact(n - 1) * n ENDD");
    // Only SUB, FUNCTION and PROCEDURE entries count: sq, cube, add, addg, kk and fact.
    EXPECT_EQ(f.SubFormulaCount(), 6);
    TCalcItem three[1] = {TCalcItem::Number(3)};
    // RunSub calls a compiled sub directly with values from the host, and the name's letter case
    // does not matter: 3 * sq(3) is 27.
    EXPECT_EQ(f.RunSub("CUBE", three), "27");
    EXPECT_EQ(Eval(f, "sq(4) + 1"), "17");
    EXPECT_EQ(Eval(f, "add(1)"), "11");
    EXPECT_EQ(Eval(f, "add(1, 2)"), "3");
    EXPECT_EQ(Eval(f, "add()"), "!Not enough parameters");
    EXPECT_EQ(Eval(f, "addg(1)"), "6");
    EXPECT_EQ(Eval(f, "kk()"), "42");
    EXPECT_EQ(Eval(f, "(k) + 1"), "43");
    // The body multiplies by n after the inner call has returned, so the result is right only if
    // each call has its own n.
    EXPECT_EQ(Eval(f, "fact(10)"), "3628800");

    TCalcItem none[1];
    EXPECT_THROW(f.RunSub("cube", {}), FormulaException);
    try {
        f.RunSub("nope", none);
        ADD_FAILURE();
    } catch (const FormulaException &e) {
        EXPECT_EQ(e.Message(), "Unknown identifier 'nope'");
    }
    // The missing throw is already covered by EXPECT_THROW above, so this block checks only the
    // text.
    try {
        f.RunSub("cube", {});
    } catch (const FormulaException &e) {
        EXPECT_EQ(e.Message(), "Not enough parameters");
    }

    struct Bad {
        const char *program;
        const char *message;
    };
    // The same instance goes through all the failing programs. f is declared again after failed
    // attempts and still reports its own error, so a failed program does not keep the name
    // occupied. A program consists of declarations, hence a bare 1 + 2 is refused.
    for (const Bad &b : {Bad{"SUB sin(x) x", "Identifier already defined 'sin'"},
                         Bad{"SUB f(x, x) x", "Identifier already defined 'x'"},
                         Bad{"SUB 5", "Syntax error"},
                         Bad{"SUB f(x) x +", "Syntax error"},
                         Bad{"SUB f(x) y", "Unknown identifier 'y'"},
                         Bad{"CONST k =", "Syntax error"},
                         Bad{"1 + 2", "Syntax error"}}) {
        try {
            f.CompileProgram(b.program);
            ADD_FAILURE() << b.program;
        } catch (const FormulaException &e) {
            EXPECT_EQ(e.Message(), b.message) << b.program;
        }
    }
}

TEST(Compiler, RecursionAndNestingLimits)
{
    TArtFormula f;
    // The sub never stops calling itself; the depth limit has to turn this into a FormulaException
    // before the real stack runs out.
    f.CompileProgram("SUB r(n) r(n + 1)");
    EXPECT_EQ(Eval(f, "r(0)"), "!Stack overflow");
    EXPECT_EQ(Eval(f, "1 + 1"), "2");   // the instance is usable afterwards

    // Nested brackets are limited during compilation: 5000 levels are refused as a syntax error,
    // while 200 must still work.
    const QString deep = QString(5000, QLatin1Char('(')) + "1" + QString(5000, QLatin1Char(')'));
    EXPECT_EQ(Eval(f, deep), "!Syntax error");
    const QString shallow = QString(200, QLatin1Char('(')) + "1" + QString(200, QLatin1Char(')'));
    EXPECT_EQ(Eval(f, shallow), "1");
    // long operator chains need no recursion
    QString sum = "0";
    for (int i = 0; i < 20000; ++i)
        sum += "+1";
    EXPECT_EQ(Eval(f, sum), "20000");
}

TEST(Compiler, LineMarks)
{
    TArtFormula f;
    f.StoreLines = true;
    EXPECT_TRUE(f.Compile("1 +\n2").contains(QChar(219)));
    EXPECT_EQ(Eval(f, "1 +\n2 *\n'a'"), "!'a' is not a valid floating point value");
    EXPECT_EQ(f.ErrLine(), 3);
    EXPECT_EQ(Eval(f, "1 +\n2"), "3");
}

TEST(Compiler, LoadLang)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("lang.ini");
    {
        // The inner scope closes the file, which writes out its buffer, before LoadLang reads it.
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[ArtFormula]\ncSyntaxError=Szintaktikai hiba\ncUnknownIdentifier=\n");
    }
    TArtFormula f;
    int loaded = 0;
    f.OnLoadLang = [&](TArtFormula &) { ++loaded; };
    f.LoadLang(ini);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(Eval(f, "1 2"), "!Szintaktikai hiba");
    EXPECT_EQ(Eval(f, "abc"), "!Unknown identifier 'abc'");   // an empty value keeps the built-in text
    // The message is put together from the expected character and this one translated word. Keys
    // are found regardless of letter case, and GetLocalString falls back to its second argument
    // for an unknown key.
    f.SetLocalString("CEXPECTED", "kell");
    EXPECT_EQ(Eval(f, "(1"), "!\")\" kell");
    EXPECT_EQ(f.GetLocalString("cexpected"), "kell");
    EXPECT_EQ(f.GetLocalString("nokey", "def"), "def");
}

TEST(Compiler, HostVariables)
{
    TArtFormula f;
    // Lets an undeclared name compile as a host variable. The callback is looked for only when the
    // value is needed, so its absence is an evaluation error.
    f.ExternGetVar = true;
    EXPECT_EQ(Eval(f, "x * 2"), "!GetVarValue not set!");
    // The host delivers text, and the operators decide how to read it: "21" is a number in x * 2
    // but stays text in x @ 'y'. The index counts from 0, so arr gives 1, 2, 3.
    f.GetVarValue = [](const QString &name, int i, QString &v, bool) {
        v = name == "arr" ? QString::number(i + 1) : QStringLiteral("21");
    };
    EXPECT_EQ(Eval(f, "x * 2"), "42");
    EXPECT_EQ(Eval(f, "x @ 'y'"), "21y");
    // The $ form reads the engine's own variables and does not ask the host.
    EXPECT_EQ(Eval(f, "$x"), "!Variable x does not exists");
    EXPECT_EQ(Eval(f, "SUM(arr, 10)"), "!GetVarsCount or GetVarValue not set!");
    // In a function with a variable argument count, a bare host name stands for all its elements,
    // so the engine must first ask how many there are. A count of 0 is an error, as the last
    // expression shows.
    f.GetVarsCount = [](const QString &name, int &count, bool) { count = name == "arr" ? 3 : 0; };
    EXPECT_EQ(Eval(f, "SUM(arr, 10)"), "16");   // 1 + 2 + 3 + 10
    EXPECT_EQ(Eval(f, "CONCAT(arr, '-', 9)"), "123-9");
    EXPECT_EQ(Eval(f, "MAX(empty)"), "!\"emptyreturns zero vars!");

    TArtFormula g;
    // With this switch an unknown bare name becomes its own text instead of an error.
    g.UnQuotedString = true;
    EXPECT_EQ(Eval(g, "abc @ 1"), "abc1");
}
