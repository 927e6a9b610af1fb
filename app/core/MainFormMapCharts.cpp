// Map charts: the names other parts call, forwarded to the chart logic.
#include "app/core/MainForm.h"
#include "charts/runtime/MapChart.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "maps/runtime/MapRuntime.h"
#include <cmath>

namespace tv {

// Works out which variables a map chart draws: the line count expression is evaluated and rounded
// first, then MapChartVariables gets that count with the first variable's ID from Alignment. The
// row overload reads these settings from the dataset and passes them on.
int TMainForm::MapChartLineCount(const QString &expression, const QString &chartName, const QString &caption)
{
    QString unknown;
    bool failed = false;
    const double n = CalcValueOf(caption, chartName, unknown, expression, &failed);
    if (failed || !std::isfinite(n))
        return 0;
    // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 lines.
    return int(std::lround(n));
}

QList<TVar *> TMainForm::MapChartVars(const Variant &alignment, const QString &lineCount, const QString &chartName,
                                      bool inBlock)
{
    if (!Vars || alignment.isNull())
        return {};
    return MapChartVariables(*Vars, int(alignment.toInt()), MapChartLineCount(lineCount, chartName), inBlock);
}

QList<TVar *> TMainForm::MapChartVars(const TDataSet &row)
{
    const TField *first = row.FindField(QStringLiteral("Alignment"));
    if (!first)
        return {};
    const TField *inBlock = row.FindField(QStringLiteral("VarsInBlock"));
    // A row without a VarsInBlock field is treated as not in a block.
    return MapChartVars(first->Value(), row.FieldByName(QStringLiteral("CaptionValueMax"))->AsString(),
                        ControlName(row), inBlock && inBlock->AsBoolean());
}

} // namespace tv
