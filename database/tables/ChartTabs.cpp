/*
 * Turns the rows of an open dataset into captioned tabs; a closed one gives an empty list.
 */
#include "database/tables/ChartTabs.h"

#include "database/dataset/DataSet.h"

namespace tv {

QList<TChartTab> ChartTabs(TDataSet &grafikon)
{
    QList<TChartTab> tabs;
    if (!grafikon.Active())
        return tabs;
    TField *name = grafikon.FieldByName(QStringLiteral("Grafikon"));
    TField *onlyRoot = grafikon.FieldByName(QStringLiteral("OnlyTreeRoot"));
    TField *id = grafikon.FieldByName(QStringLiteral("ID"));
    for (int i = 0; i < grafikon.RecordCount(); ++i) {
        // Skipping keeps i counting, so tab position and Row drift apart: with row 1 skipped, tab
        // 1 carries Row 2.
        if (grafikon.FieldValue(i, onlyRoot->Index()).toBool())
            continue;
        const QString text = grafikon.FieldValue(i, name->Index()).toString();
        tabs.append({i, text.isEmpty() ? QStringLiteral("ID:") + grafikon.FieldValue(i, id->Index()).toString() : text});
    }
    return tabs;
}

} // namespace tv
