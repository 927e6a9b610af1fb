// The expression language: tokens, textual constants, grammar, precedence.

#include "FormulaTestUtil.h"

#include <gtest/gtest.h>

using namespace tv;

// Each row pairs an expression with the text it must give; in these tables an expected text
// opening with "!" is an error message. Several rows would change under another binding: 2+3@4 is
// (2+3)@4 = "54", and 1 + 2 XOR 0 is 3 XOR 0 = 1, where a tighter XOR would give 1 + 1 = 2. In 0 |
// 1 + 1 the sum comes first and 0 | 2 gives 1, so "|" is logical, not bitwise.
TEST(Language, PrecedenceAndGrouping)
{
    TArtFormula f;
    RunTable(f, {
        {"1+2*3", "7"},
        {"(1+2)*3", "9"},
        {"2^3^2", "64"},          // left to right
        {"-2^2", "-4"},           // "^" binds tighter than the prefix minus
        {"-2*3+1", "-5"},
        {"2*-3", "-6"},
        {"10-4-3", "3"},
        {"100/10/5", "2"},
        {"1+2=3", "1"},
        {"2+3@4", "54"},          // "@" sits with "+"
        // "&" is multiplicative: 3>1 & 5<2 reads 3 > (1 & 5) < 2
        {"3>1 & 5<2", "1"},
        {"(3>1) & (5<2)", "0"},
        // "|" lies between addition and the comparisons: 2 = (1 | 1)
        {"2 = 1 | 1", "0"},
        {"(2 = 1) | 1", "1"},
        {"0 | 1 + 1", "1"},
        {"1 + 2 XOR 0", "1"},
        {"!0", "1"},
        {"!5", "0"},
        {"! !5", "-6"},           // "! !" is the bitwise NOT
        {"+5", "5"},
        {"-(1+2)", "-3"},
        {"2 SHR 3", "16"},        // SHR is the left shift
        {"16 SHL 2", "4"},
        {"6 band 3", "2"},
        {"6 bor 3", "7"},
        {"5 bxor 1", "4"},
        {"bnot 0", "-1"},
        {"5 div 2", "2"},
        {"7 mod 4", "3"},
        {"1 and 0", "0"},
        {"0 or 1", "1"},
        {"not 0", "1"},
        {"TRUE + true", "2"},
        {"FALSE", "0"},
        {"ln(1)", "0"},
        {"PI > 3.14159 & PI < 3.1416", "1"},
        {"'abc' == 'a*'", "1"},
        {"MAX(1;2;)", "2"},       // ";" is ",", ";)" is ")"
    });
}

// Two equal signs join into one token even across a blank or a comment, so a signed right operand
// needs parentheses after a sign of its own kind.
TEST(Language, SignTokens)
{
    TArtFormula f;
    RunTable(f, {
        {"5 - -3", "!Syntax error"},   // "- -" forms the token --
        {"5 + +3", "!Syntax error"},
        {"5 - {c} -3", "!Syntax error"},
        {"5 - (-3)", "8"},
        {"5+(+3)", "8"},
        {"--3", "!Syntax error"},
    });
}

// Hexadecimal needs a digit right after "$" and holds 32 bits, read as signed: $0FFFFFFFF is -1,
// while the nine digits after the 0 in $0123456789 no longer fit. Decimal output keeps 15
// significant digits. For #65601, 65601 - 65536 = 65, the code of "A".
TEST(Language, NumbersAndTexts)
{
    TArtFormula f;
    RunTable(f, {
        {"1.", "1"},
        {".5", "!Syntax error"},
        {"1E20", "1E20"},
        {"1.5E-7", "1.5E-7"},
        {"0.00005", "0.00005"},
        {"123456789012345678", "1.23456789012346E17"},
        {"1E", "!Syntax error"},
        {"1E+", "!Syntax error"},
        {"1E999", "!Syntax error"},
        {"$0FF", "255"},
        {"$0FFFFFFFF", "-1"},
        {"$0123456789", "!Syntax error"},
        {"$FF", "!Variable FF does not exists"},   // a reference, not a number
        {"'ab'#13#10\"c\"", "ab\r\nc"},
        {"'it''s'", "it's"},
        {"\"say \"\"hi\"\"\"", "say \"hi\""},
        {"#65#66", "AB"},
        {"#65601", "A"},                           // low 16 bits
        {"3 # 4", "!Syntax error"},
        {"'abc", "!Syntax error"},
        {"'{x}'", "{x}"},
        {"'a//b'", "a//b"},
    });
    // Set after the table, because a row there needs ".5" to fail under the default setting.
    f.NoLeadingZero = true;
    EXPECT_EQ(Eval(f, ".5"), "0.5");
}

// Extra closing braces are swallowed with the comment, and an unclosed "{" runs to the end of the
// text. An expression with nothing left after that is a syntax error, not an empty result.
TEST(Language, CommentsAndBlanks)
{
    TArtFormula f;
    RunTable(f, {
        {"1 {comment} + 2", "3"},
        {"1 {a}}} + 2", "3"},
        {"1 // rest\n+ 2", "3"},
        {"\t1\r\n+\n2 ", "3"},
        {"", "!Syntax error"},
        {"   {only a comment}  ", "!Syntax error"},
        {"// nothing", "!Syntax error"},
        {"1 {unclosed", "1"},
        {"1 ? 2", "!Illegal character '?'"},
        {"1 : 2", "!Syntax error"},
        {"1 ; 2", "!Syntax error"},
        {"1 2", "!Syntax error"},
        {"abc", "!Unknown identifier 'abc'"},
    });
    // An embedded U+0000 is no end mark: nothing after it is ignored.
    EXPECT_EQ(Eval(f, QStringLiteral("1") + QChar(0) + QStringLiteral("+x")),
              QStringLiteral("!Illegal character '") + QChar(0) + QLatin1Char('\''));
}

// ENDIF closes an IF without ELSE, whereas the form with ELSE needs ENDD. VAR and UNTIL bring
// their own opening parenthesis, hence the lone ")" after their operands. A loop used as a value
// gives its number of passes, and RETURN drops the rest of the expression, so "+ 1" is not applied
// to the 5.
TEST(Language, ControlForms)
{
    TArtFormula f;
    RunTable(f, {
        {"if 1 then 2 endif", "2"},
        {"IF 0 THEN 2 ENDIF", "0"},
        {"If 0 Then 2 Else 3 Endd", "3"},
        {"IF 1 THEN 2 ELSE 3 ENDIF", "!\")\" expected"},
        {"CONDITION(1, 'a', 'b')", "a"},
        {"CONDITION 1, 2, 3", "!\"(\" expected"},
        {"CONDITION(1, 2)", "!Not enough parameters"},
        {"CONDITION(1, 2, 3, 4)", "!\")\" expected"},
        {"begin var 'i'); while $i < 5 do $i := $i + 1 wend; $i end", "5"},
        {"begin var 's', 'i'); for $i := 1, $i <= 4, $i++ do $s := $s + $i next; $s end", "10"},
        {"begin var 'i'); repeat $i++ until $i >= 3); $i end", "3"},
        {"begin var 'i'); while $i < 3 do $i++ wend end", "3"},   // LOOP counts the passes
        {"LOOP(0, 1)", "0"},
        {"TILL(7, 1)", "1"},
        {"SERIES(0, 0, 0, 0)", "0"},
        {"RETURN(5) + 1", "5"},
        {"begin 1; 2 end", "2"},
    });
}

TEST(Language, References)
{
    TArtFormula f;
    // Lets "$x := 4" create x by assignment; the ControlForms rows declare their variables with
    // var instead.
    f.AutoCreateVars = true;
    // An indexed reference builds a variable name: $a[1, 2] joins the indexes with "_" and reads
    // a1_2, while $b[1 + 2] computes the index first and reads b3.
    RunTable(f, {
        {"$x := 4", "4"},
        {"begin $x := 4; $x++; $x end", "5"},
        {"begin $x := 4; $x-- end", "3"},
        {"begin define('a1_2', 7); $a[1, 2] end", "7"},
        {"begin define('b3', 8); $b[1 + 2] end", "8"},
        {"begin $('n' @ 1) := 9; $n1 end", "9"},
        {"begin $'q r' := 2; $'q r' * 3 end", "6"},
        {"$sin", "!Syntax error"},
        {"$5", "5"},                 // "$" and a digit: hexadecimal
        {"$ 5", "!Syntax error"},
        {"$a[1 2]", "!Syntax error"},
    });
}

TEST(Language, NamesAndVariables)
{
    TArtFormula f;
    // Values pair with names by position, so x is 2 and y is 3, and the sum is 2 * 3 + 0 + 0 = 6
    // whatever the case of the letters.
    TCalcItem vals[2] = {TCalcItem::Number(2), TCalcItem::Number(3)};
    EXPECT_EQ(f.ComputeStr("x * Y + SIN(0) + sin(0)", vals, {"X", "y"}), "6");
    // "." serves module calls only with the default name characters
    EXPECT_THROW(f.ComputeStr("x.y", vals, {"x", "y"}), FormulaException);
    // The message stays readable on the formula object after the exception.
    EXPECT_EQ(f.ErrorMessage(), "Syntax error");

    f.CaseSensitive = true;
    EXPECT_THROW(f.ComputeStr("X", vals, {"x", "y"}), FormulaException);
    EXPECT_EQ(f.ErrorMessage(), "Unknown identifier 'X'");
}

TEST(Language, ExtendedNameCharacters)
{
    TArtFormula f;
    // The extended characters are added to the current set, since setting them alone would drop
    // the default letters.
    f.SetVarNameLiterals(f.VarNameLiterals() + ExtendedVarNameLiterals());
    TCalcItem vals[2] = {TCalcItem::Number(2.5), TCalcItem::Number(4)};
    const QStringList names = {"A.B", QStringLiteral("árvíztűrő")};
    EXPECT_EQ(f.ComputeStr("A.B + 1", vals, names), "3.5");
    EXPECT_EQ(f.ComputeStr(QStringLiteral("árvíztűrő * 3"), vals, names), "12");
    // With "." now a name character, ".5" is read whole as an identifier, so the error differs
    // from the default "Syntax error".
    EXPECT_EQ(Eval(f, ".5"), "!Unknown identifier '.5'");
}
