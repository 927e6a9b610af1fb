// Map charts: the names other parts call, forwarded to the chart logic.
#include "app/core/MainForm.h"
#include "charts/runtime/MapChart.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "maps/runtime/MapRuntime.h"
#include <cmath>

namespace tv {

int TMainForm::MapChartLineCount(const QString &expression, const QString &chartName, const QString &caption)
{
    QString unknown;
    bool failed = false;
    const double n = CalcValueOf(caption, chartName, unknown, expression, &failed);
    if (failed || !std::isfinite(n))
        return 0;
    return int(std::lround(n));
}

QList<TVar *> TMainForm::MapChartVars(const TDataSet &row)
{
    if (!Vars)
        return {};
    const TField *first = row.FindField(QStringLiteral("Alignment"));
    if (!first || first->IsNull())
        return {};
    const TField *inBlock = row.FindField(QStringLiteral("VarsInBlock"));
    const int n = MapChartLineCount(row.FieldByName(QStringLiteral("CaptionValueMax"))->AsString(), ControlName(row));
    return MapChartVariables(*Vars, int(first->AsInteger()), n, inBlock && inBlock->AsBoolean());
}

} // namespace tv
