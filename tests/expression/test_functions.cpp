// The built-in functions.

#include "FormulaTestUtil.h"
#include "common/Clock.h"
#include "common/UiHooks.h"

#include <gtest/gtest.h>

using namespace tv;

// Evaluates the built-in functions through formula text and compares the resulting text, so the
// conversion of numbers to text is checked along with the functions. Most tests hand a table to
// RunTable, which runs all rows on one instance; a row that must fail expects "!" and the message.
// Settings changed on that instance apply to the evaluations after them. The clock and the user
// prompt live outside the instance, so the tests that replace them put them back at the end. The
// first test pins table positions, because a shifted entry would make compiled code call another
// function.
TEST(Functions, TableOrderIsFixed)
{
    // compiled code names built-ins by index; "$" references rely on these
    const auto &t = BuiltinFunctions();
    // A fatal check, so that a shorter table stops the test before the fixed indexes below read
    // past its end.
    ASSERT_EQ(t.size(), 76u);
    EXPECT_EQ(t[0].name, "SET");
    EXPECT_EQ(t[1].name, "VAL");
    EXPECT_EQ(t[5].name, "INC");
    EXPECT_EQ(t[6].name, "DEC");
    EXPECT_EQ(t[29].name, "MAX");
    EXPECT_EQ(t[52].name, "DATE");
    EXPECT_EQ(t[73].name, "TRUNC");
    EXPECT_EQ(t[75].name, "HEX");
}

TEST(Functions, Statistics)
{
    TArtFormula f;
    // The eight values have the mean 5 and squared deviations that sum to 32. VARIANCE divides by
    // n - 1, 32/7 = 4.571..., and VARIANCEP by n, 32/8 = 4; the STDDEV pair are their roots. With
    // a single value n - 1 is 0, hence the error. The values near 1E9 have squares near 1E18,
    // beyond the exact integers of a double, so subtracting sums of squares could lose the answer
    // 1. COUNT skips empty texts but counts the number 0.
    RunTable(f, {
        {"MAX(3, 7, 5)", "7"},
        {"MIN(3, 7, 5)", "3"},
        {"MAX(-1)", "-1"},
        {"MIN(3, \"x\")", "!'x' is not a valid floating point value"},
        {"MAX()", "!Not enough parameters"},
        {"SUM()", "!Not enough parameters"},
        {"CONCAT(\"a\", 1, \"b\")", "a1b"},
        {"COUNT(\"\", \"a\", 0)", "2"},
        {"SUM(1, 2, 3.5)", "6.5"},
        {"SUM('1', 2)", "3"},
        {"AVG(1, 2, 3, 4)", "2.5"},
        {"SUMOFSQUARES(1, 2, 3)", "14"},
        {"VARIANCE(2, 4, 4, 4, 5, 5, 7, 9)", "4.57142857142857"},
        {"VARIANCEP(2, 4, 4, 4, 5, 5, 7, 9)", "4"},
        {"STDDEVP(2, 4, 4, 4, 5, 5, 7, 9)", "2"},
        {"STDDEV(2, 4, 4, 4, 5, 5, 7, 9)", "2.1380899352994"},
        {"STDDEV(0.1, 0.1, 0.1)", "0"},               // never a negative root
        {"VARIANCE(1E9 + 1, 1E9 + 2, 1E9 + 3)", "1"},
        {"VARIANCE(5)", "!Invalid floating point operation"},
        {"STDDEV(5)", "!Invalid floating point operation"},
        {"VARIANCEP(5)", "0"},
        {"BLOCK(1, 2, 3)", "3"},
        {"BLOCK()", "0"},
        {"DEFINES('a', 'b') + $a + $b", "2"},
    });
}

TEST(Functions, Rounding)
{
    TArtFormula f;
    // A negative digit count rounds to the left of the point, so -2 takes 1234 to 1200. Digits
    // beyond what the value holds leave it unchanged, as with 40 places. TRUNC and INT cut towards
    // zero, so -2.567 becomes -2.56 and not -2.57. A negative value that rounds to zero shows as
    // "0", without a sign.
    RunTable(f, {
        {"ROUND(1.25, 1)", "1.3"},
        {"ROUND(-2.5, 0)", "-3"},
        {"ROUND(1234, -2)", "1200"},
        // halves by the float's actual value: the double nearest 2.345 lies
        // a little above it, the one nearest 1.005 a little below
        {"ROUND(2.345, 2)", "2.35"},
        {"ROUND(1.005, 2)", "1"},
        {"ROUND(1.375, 2)", "1.38"},   // an exact half
        {"ROUND(-1.375, 2)", "-1.38"},
        {"ROUND(1E300, 2)", "1E300"},
        {"ROUND(123.456, 40)", "123.456"},
        {"ROUND(0.5, 0)", "1"},
        {"ROUND(2.5, 0)", "3"},        // halves away from zero, not to even
        {"ROUND(2.5)", "3"},
        {"ROUND(-0.4)", "0"},
        {"TRUNC(2.567, 1)", "2.5"},
        {"TRUNC(2.567)", "2"},
        {"TRUNC(-2.567, 2)", "-2.56"},
        {"TRUNC(123456789.987654, 3)", "123456789.987"},   // double precision
        {"TRUNC(1.5, 400)", "!Invalid floating point operation"},
        {"INT(-2.7)", "-2"},
        {"FRAC(2.75)", "0.75"},
        {"INT(1E300)", "1E300"},
    });
}

TEST(Functions, Arithmetic)
{
    TArtFormula f;
    // HEX fills 64 bits and reads them as signed, so sixteen F digits give -1 and a seventeenth
    // digit is an error. The SIGN row joins the texts "-1", "0" and "1". ATANH at -1 yields -INF
    // as a value, while LOG(0) is an error, and arguments outside the domain, such as ATANH(2),
    // are invalid operations. IFF without its third argument gives 0 when the condition is false.
    RunTable(f, {
        {"SIN(0) + COS(0) + TAN(0)", "1"},
        {"LOG(1)", "0"},
        {"LG(1000)", "3"},
        {"EXP(0)", "1"},
        {"SQRT(16)", "4"},
        {"ABS(-3)", "3"},
        {"SIGN(-5) @ SIGN(0) @ SIGN(2)", "-101"},
        {"ATAN(0) + ASIN(0) + ACOS(1)", "0"},
        {"ASINH(0) + ACOSH(1) + ATANH(0)", "0"},
        {"COSH(0) + SINH(0) + TANH(0)", "1"},
        {"ATANH(-1)", "-INF"},
        {"ATANH(2)", "!Invalid floating point operation"},
        {"LOG(0)", "!Floating point division by zero"},
        {"LOG(-1)", "!Invalid floating point operation"},
        {"ASIN(2)", "!Invalid floating point operation"},
        {"EXP(1000)", "!Floating point overflow"},
        {"HEX(\"FF\")", "255"},
        {"HEX('ff') + 1", "256"},
        {"HEX(\"FFFFFFFFFFFFFFFF\")", "-1"},
        {"HEX('1FFFFFFFFFFFFFFFF')", "!'1FFFFFFFFFFFFFFFF' is not a valid integer value"},
        {"HEX('xyz')", "!'xyz' is not a valid integer value"},
        {"HEX('')", "!'' is not a valid integer value"},
        {"IFF(0, \"yes\", \"no\")", "no"},
        {"IFF(1, 5)", "5"},
        {"IFF(0, 5)", "0"},
        {"ISNUMBER('12')", "1"},
        {"ISNUMBER('x')", "0"},
        {"ISNUMBER(5)", "1"},
        {"(RND >= 0) & (RND() < 1)", "1"},
        {"RANDOMIZE", "0"},
    });
}

TEST(Functions, Texts)
{
    TArtFormula f;
    // Positions count from 1; MIDSTR treats a start of 0 as 1, shortens a length that runs past
    // the end, and gives an empty text for a start beyond it. CHR maps a byte through the code
    // page while CODE returns the Unicode value, so the two are not inverse for accented letters.
    // 256 + 66 is 322, whose low byte 66 is B. STRINGOFCHAR repeats just the first character; a
    // left-out text means a space, but an empty one gives nothing.
    RunTable(f, {
        {"MIDSTR(\"abcdef\", 2, 3)", "bcd"},
        {"MIDSTR('abc', 0, 2)", "ab"},
        {"MIDSTR('abc', 3, 10)", "c"},
        {"MIDSTR('abc', 4, 1)", ""},
        {"RIGHTSTR(\"abc\", 5)", "abc"},
        {"RIGHTSTR('abc', 2)", "bc"},
        {"LEFTSTR(\"abc\", 0)", ""},
        {"LEFTSTR('abc', 2)", "ab"},
        {"POS(\"B\", \"abc\")", "2"},
        {"POS('x', 'abc')", "0"},
        {"LENGTH('ab' @ #13)", "3"},
        {"LENGTH(12.5)", "4"},
        {"TRIM(#9' a b '#13#10)", "a b"},
        {"TRIMLEFT('  a ') @ '|'", "a |"},
        {"TRIMRIGHT('  a ') @ '|'", "  a|"},
        {"UPPERCASE('árvíz a')", "ÁRVÍZ A"},
        {"LOWERCASE('ŐSZ')", "ősz"},
        {"CHR(65)", "A"},
        {"CHR(225)", "á"},                 // Windows-1250
        {"CHR(138)", "Š"},
        {"CHR(251)", "ű"},
        {"CHR(256 + 66)", "B"},            // the low byte
        {"CODE('A')", "65"},
        {"CODE('ő')", "337"},
        {"CODE('')", "0"},
        {"STRINGOFCHAR('ab', 3)", "aaa"},
        {"STRINGOFCHAR(, 3)", "   "},
        {"STRINGOFCHAR('', 3)", ""},
        {"STRINGOFCHAR('x', -1)", ""},
    });
    // POS follows this switch: without it "B" is found in "abc" at position 2, with it there is no
    // match.
    f.CaseSensitiveString = true;
    EXPECT_EQ(Eval(f, "POS(\"B\", \"abc\")"), "0");
}

TEST(Functions, Dates)
{
    TArtFormula f;
    // A date is a number of days with 1899-12-30 as 0, and the fraction is the time of day: .75 of
    // 24 hours is 18:00. 1.5 / 86400 is one and a half seconds, hence 500 milliseconds. Before day
    // 0 the fraction still counts forward from midnight, so -0.25 is 6 o'clock and not 18. A
    // fraction in a year is dropped, so 2024.9 is tested as 2024.
    RunTable(f, {
        {"DAYOFWEEK(ENCODEDATE(2024, 1, 1))", "1"},   // a Monday
        {"DAYOFWEEK(ENCODEDATE(2024, 1, 7))", "7"},
        {"ISLEAPYEAR(1900)", "0"},
        {"ISLEAPYEAR(2000)", "1"},
        {"ISLEAPYEAR(2024.9)", "1"},
        {"ENCODEDATE(1899, 12, 30)", "0"},
        {"ENCODEDATE(2024, 3, 15)", "45366"},
        {"ENCODEDATE(2024, 2, 30)", "!Invalid argument to date encode"},
        {"ENCODEDATE(2023, 2, 29)", "!Invalid argument to date encode"},
        {"ENCODEDATE(0, 1, 1)", "!Invalid argument to date encode"},
        {"YEAR(45366.75) @ '-' @ MONTH(45366.75) @ '-' @ DAY(45366.75)", "2024-3-15"},
        {"HOUR(45366.75) @ ':' @ MINUTE(45366.75) @ ':' @ SECOND(45366.75)", "18:0:0"},
        {"MILLISECOND(ENCODEDATE(2024,1,1) + 1.5 / 86400)", "500"},
        {"HOUR(-0.25)", "6"},                          // before 1899-12-30
        {"YEAR(1E10)", "!Invalid floating point operation"},
        {"FORMATDATE('yyyy-mm-dd hh:nn', 45366.75)", "2024-03-15 18:00"},
        {"FORMATDATE(, 45366.75)", "2024.03.15. 18:00:00"},
        {"DATE('2024.03.15.')", "45366"},
        {"DATE('2024.03.15. 18:00')", "45366.75"},
        {"DATE('tomorrow')", "!'tomorrow' is not a valid date and time"},
    });
    // A fixed clock makes NOW an exact value, the same 45366.75 as in the table.
    TClock::SetTestTime(QDateTime(QDate(2024, 3, 15), QTime(18, 0)));
    EXPECT_EQ(Eval(f, "NOW"), "45366.75");
    EXPECT_EQ(Eval(f, "HOUR(NOW())"), "18");
    // The test time is static state of TClock; left in place, it would freeze the clock for the
    // tests that run afterwards.
    TClock::UseSystemClock();
}

TEST(Functions, FormattingUsesTheRegionalSettings)
{
    TArtFormula f;   // Hungarian settings unless told otherwise
    // In the FORMAT mask "." and "," are placeholders, and the output takes the separators of the
    // settings: a decimal comma and a no-break space. The part after ";" formats negative values
    // without adding a minus sign. FORMATF has one argument with index 0, so %0: may use it
    // repeatedly, while a second plain %.2f finds no argument and fails.
    RunTable(f, {
        {"FORMAT('0.00', 3.14159)", "3,14"},
        {"FORMAT('#,##0.0', 1234.56)", "1\u00A0234,6"},
        {"FORMAT('0.0;(0.0)', -2)", "(2,0)"},
        {"FORMATF('%.2f', 3.14159)", "3,14"},
        {"FORMATF('x=%0:.1f y=%0:.3f', 1.5)", "x=1,5 y=1,500"},
        {"FORMATF('%e', 1000)", "1,00000000000000E+003"},
        {"FORMATF('100%%', 1)", "100%"},
        {"FORMATF('%d', 1)", "!Format '%d' invalid or incompatible with argument"},
        {"FORMATF('%s', 1)", "!Format '%s' invalid or incompatible with argument"},
        {"FORMATF('%.2f %.2f', 1)", "!Format '%.2f %.2f' invalid or incompatible with argument"},
        {"FORMATF('%*.2f', 1)", "!Format '%*.2f' invalid or incompatible with argument"},
        {"FORMATF('%', 1)", "!Format '%' invalid or incompatible with argument"},
        {"1.5 @ ''", "1.5"},   // the engine's own conversions keep "."
    });
    // The dot settings get a thousand separator of their own and are assigned to this instance, so
    // the same masks now give "," and "." in the output.
    TFormatSettings us = DotFormatSettings();
    us.ThousandSeparator = QLatin1Char(',');
    f.SystemSettings = us;
    EXPECT_EQ(Eval(f, "FORMAT('#,##0.0', 1234.56)"), "1,234.6");
    EXPECT_EQ(Eval(f, "FORMATF('%.2f', 3.14159)"), "3.14");
}

TEST(Functions, InputAndMsgGoThroughThePrompt)
{
    // Stands in for the dialogs: it records what the script passed and answers at once, so no
    // window opens.
    struct Prompt : TUserPrompt {
        QString caption, prompt, text;
        int flags = -1;
        bool answer = true;
        void ShowMessage(const QString &, Kind) override {}
        bool AskYesNo(const QString &, Kind, bool) override { return answer; }
        bool InputQuery(const QString &c, const QString &p, QString &value) override
        {
            caption = c;
            prompt = p;
            text = value;
            // The value is overwritten even when the answer is false. The cancelled INPUT() below
            // must therefore take its empty result from the return value and not from this text.
            value = "entered";
            return answer;
        }
        int MessageBoxFlags(const QString &t, const QString &c, int f) override
        {
            text = t;
            caption = c;
            flags = f;
            return answer ? 6 : 7;
        }
    } p;
    // Only the address of the local object is handed over, so it has to be withdrawn before p goes
    // out of scope.
    SetUserPrompt(&p);
    TArtFormula f;
    // Without arguments INPUT supplies its own caption and prompt and an empty start value; the
    // three checks below pin them.
    EXPECT_EQ(Eval(f, "INPUT()"), "entered");
    EXPECT_EQ(p.caption, "Input value");
    EXPECT_EQ(p.prompt, "Value:");
    EXPECT_EQ(p.text, "");
    EXPECT_EQ(Eval(f, "INPUT('Cap', 'Ask', 'def')"), "entered");
    EXPECT_EQ(p.text, "def");
    p.answer = false;
    EXPECT_EQ(Eval(f, "INPUT()"), "");   // cancelled
    EXPECT_EQ(Eval(f, "MSG('Hello')"), "7");
    EXPECT_EQ(p.caption, "Message");
    EXPECT_EQ(p.flags, 0);
    EXPECT_EQ(Eval(f, "MSG('q', 'c', 4 + 32)"), "7");
    // 4 + 32 reaches the prompt as the sum 36, so the script's flags are passed on unchanged, and
    // the prompt's answer comes back as the result of MSG.
    EXPECT_EQ(p.flags, 36);
    EXPECT_EQ(Eval(f, "MSG()"), "!Not enough parameters");
    SetUserPrompt(nullptr);

    // the default mapping onto the plain prompt
    struct Plain : TUserPrompt {
        int asked = 0, shown = 0;
        void ShowMessage(const QString &, Kind) override { ++shown; }
        // Counts the question and answers yes, since the counter is above 0 after the increment.
        bool AskYesNo(const QString &, Kind, bool) override { return ++asked > 0; }
        bool InputQuery(const QString &, const QString &, QString &) override { return false; }
    } plain;
    SetUserPrompt(&plain);
    // Without flags the text is merely shown and the result is 1. Flags 4 and 1 both become a
    // yes/no question, and a yes is returned as 6 for the first and as 1 for the second, so one
    // message and two questions are counted.
    EXPECT_EQ(Eval(f, "MSG('a')"), "1");
    EXPECT_EQ(Eval(f, "MSG('a', 'b', 4)"), "6");
    EXPECT_EQ(Eval(f, "MSG('a', 'b', 1)"), "1");
    EXPECT_EQ(plain.shown, 1);
    EXPECT_EQ(plain.asked, 2);
    SetUserPrompt(nullptr);
}
