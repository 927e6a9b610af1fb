/*
 * Classifies characters and tokens for reading formula text: the character helpers fold case and
 * test digits, while Level and IsBinary sort codes into operator ranks and two-operand operators.
 * Single-character operators have the same value as their instruction code ('+' and fc::ADD are
 * both 43), so one int can carry either. Nothing here keeps state.
 */
#pragma once
// Scanner helpers and token codes shared by the component's configuration
// and its compiler (internal to the engine).

#include "expression/FormulaState.h"

namespace tv::formula_scan {

inline QString AsciiUpper(const QString &s)
{
    QString r = s;
    // Non-const data() detaches the copy, so s keeps its text; letters outside a-z and the length
    // stay unchanged.
    char16_t *d = reinterpret_cast<char16_t *>(r.data());
    for (qsizetype i = 0; i < r.size(); ++i)
        if (d[i] >= 'a' && d[i] <= 'z')
            d[i] = char16_t(d[i] - 32);
    return r;
}

inline bool IsDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
inline bool IsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

// Tokens beside the instruction codes and plain characters.
enum Tok : int {
    T_FAIL = -1,
    T_END = 0,
    // Starts above the highest instruction code, 254, so keyword tokens cannot collide with one.
    T_INC = 1000,
    T_DEC,
    T_ASSIGN,
    T_GLOBAL,
    T_CONST,
    T_SUBKW,
    T_PI,
    T_CONDITION,
    T_LOOP,
    T_TILL,
    T_SERIES,
    T_RETURN,
    T_IDENT,   // a plain name (program headers, module members)
};

// Tighter operators get lower ranks: POW 2, MUL 4, ADD 5, comparisons 7.
inline int Level(char16_t code)
{
    switch (code) {
    case fc::CALL: case fc::USERCALL: case fc::MODCALL:
        return 1;
    case fc::POW:
        return 2;
    case fc::NOT: case fc::BNOT: case fc::NEG:
        return 3;
    case fc::MOD: case fc::AND: case fc::MUL: case fc::DIVIDE: case fc::IDIV:
    case fc::BAND: case fc::SHIFTRIGHT: case fc::SHIFTLEFT:
        return 4;
    case fc::ADD: case fc::SUB: case fc::CONCAT:
        return 5;
    case fc::OR: case fc::BOR: case fc::BXOR: case fc::XOR:
        return 6;
    case fc::LT: case fc::EQ: case fc::GT: case fc::LIKE: case fc::LE: case fc::GE: case fc::NE:
        return 7;
    case fc::LPAREN: case fc::RPAREN:
        return 8;
    default:
        return 100;
    }
}

// Unary NOT, BNOT and NEG yield false; '-' yields true even where it is a sign, since position is
// unknown here.
inline bool IsBinary(int tok)
{
    switch (tok) {
    case '%': case '&': case '*': case '+': case '-': case '/': case '<': case '=': case '>':
    case '@': case '\\': case '^': case '|':
    case fc::LIKE: case fc::BAND: case fc::BOR: case fc::BXOR: case fc::SHIFTRIGHT: case fc::SHIFTLEFT:
    case fc::XOR: case fc::LE: case fc::GE: case fc::NE:
        return true;
    default:
        return false;
    }
}

inline constexpr int kMaxReplacements = 20000;
inline constexpr int kMaxInput = 16 * 1024 * 1024;

} // namespace tv::formula_scan
