#pragma once
// Numeric fast path of TArtFormula (see FormulaFast.cpp) and the numeric
// helpers that it shares with the built-in functions.

#include "expression/Formula.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace tv {

struct FastOp {
    uint8_t op = 0;
    uint8_t fn = 0;
    uint16_t b = 0;   // left variable of the fused two-operand ops
    int32_t a = 0;
    double v = 0;
};

struct TFastCode {
    std::vector<FastOp> ops;
    int maxDepth = 0;
    QString source;   // the compiled text it was made from
};

// Null when the code is not purely numeric.
std::shared_ptr<const TFastCode> BuildFastCode(const QString &code, int varCount);

// x^y; the square as x*x (exact as pow, and much faster); NaN for 0^-n,
// which the full rules turn into "Floating point division by zero".
inline double FormulaPow(double x, double y)
{
    if (y == 2)
        return x * x;
    if (x == 0 && y < 0)
        return NAN;
    return std::pow(x, y);
}
double FormulaRoundTo(double x, int decimals);
double FormulaTruncTo(double x, int decimals);
double FormulaAtanh(double x);

} // namespace tv
