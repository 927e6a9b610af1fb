/*
 * Installs two callbacks that set a map chart's left range and bottom label format, passing over
 * widgets of other kinds.
 */
#include "charts/ui/ChartPushAxes.h"
#include "charts/ui/MapChartView.h"
#include "maps/PushKinds.h"

namespace tv {

void RegisterChartPushAxes()
{
    TChartPushAxes &axes = ChartPushAxes();
    axes.SetLeftRange = [](QWidget *chart, double min, double max) {
        if (auto *v = qobject_cast<TMapChartView *>(chart))
            v->SetLeftRange(min, max);
    };
    axes.SetBottomFormat = [](QWidget *chart, const QString &pattern) {
        // Only a date-time axis has date-time labels to format.
        auto *v = qobject_cast<TMapChartView *>(chart);
        // SetDateTimeFormat rebuilds the labels, so a pattern already in use is left alone.
        if (v && v->BottomAxis->IsDateTime() && v->BottomAxis->Format() != pattern)
            v->BottomAxis->SetDateTimeFormat(pattern);
    };
}

} // namespace tv
