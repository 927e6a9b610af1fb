/*
 * Resolves a run of variables for a chart; a count of zero or less skips even the lookup of
 * firstID.
 */
#include "charts/runtime/MapChart.h"
#include "database/vars/Var.h"

namespace tv {

QList<TVar *> MapChartVariables(const TVars &vars, int firstID, int count, bool inBlock)
{
    QList<TVar *> out;
    for (TVar *v = count > 0 ? vars.GetVarByID(firstID) : nullptr; v && out.size() < count; v = vars.Next(v, inBlock))
        out << v;
    return out;
}

} // namespace tv
