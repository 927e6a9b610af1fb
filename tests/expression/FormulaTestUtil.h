#pragma once
// Evaluation helpers shared by the expression tests: a result is the text
// of the value, a failure "!" followed by its message.

#include "expression/Formula.h"

#include <QString>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>

namespace tv {

inline QString Eval(TArtFormula &f, const QString &expr)
{
    try {
        return f.ComputeStr(expr);
    } catch (const FormulaException &e) {
        return QLatin1Char('!') + e.Message();
    }
}

inline QString Eval(const QString &expr)
{
    TArtFormula f;
    return Eval(f, expr);
}

struct EvalCase {
    const char *expr;
    const char *expected;
};

inline std::ostream &operator<<(std::ostream &os, const EvalCase &c)
{
    return os << c.expr;
}

// Each expression of the table gives its expected text (or "!" + message).
inline void RunTable(TArtFormula &f, std::initializer_list<EvalCase> cases)
{
    for (const EvalCase &c : cases)
        EXPECT_EQ(Eval(f, QString::fromUtf8(c.expr)), QString::fromUtf8(c.expected)) << c.expr;
}

} // namespace tv

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
