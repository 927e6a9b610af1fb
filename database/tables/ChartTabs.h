#pragma once
// The chart tabs: one per Grafikon row without OnlyTreeRoot, in table order;
// a row without a name shows "ID:" + its ID. Start-up, the tab rebuild after
// an edit and the tab switch all count tabs by this list.

#include <QList>
#include <QString>

namespace tv {

class TDataSet;

struct TChartTab {
    int Row = 0;        // index in the dataset's current order
    QString Caption;
};

QList<TChartTab> ChartTabs(TDataSet &grafikon);

} // namespace tv
