#pragma once
// Numeric fast path of TArtFormula (see FormulaFast.cpp) and the numeric
// helpers that it shares with the built-in functions.

#include "expression/Formula.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tv {

struct FastOp {
    uint8_t op = 0;
    uint8_t fn = 0;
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
// False when the run leaves the plain-number world: the caller then runs
// the full interpreter.
bool RunFastCode(const TFastCode &code, const TCalcItem *vars, std::vector<double> &stack, qint64 maxLoops,
                 double &result);

double FormulaRoundTo(double x, int decimals);
double FormulaTruncTo(double x, int decimals);
double FormulaAtanh(double x);

} // namespace tv
