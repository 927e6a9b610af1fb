// The value push of chart controls: the axis range, a live chart's points
// and the parameter graphs with their fixed break points.
#include "app/core/MainForm.h"
#include "charts/runtime/ChartPush.h"
#include "charts/runtime/MapChart.h"
#include "common/Clock.h"
#include "common/DelphiFmt.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "maps/BuildContext.h"
#include "maps/PushKinds.h"
#include <cmath>

namespace tv {

// Pushes the axis range and then the points of one chart row. Alignment holds the ID of the row's
// first variable; without that variable nothing is pushed, not even the range.
void PushChartValues(TMainForm *core, TBuildContext &ctx, QWidget *control, const TPushCalc &calc,
                     TParamGraphBuffers &buffers)
{
    auto *chart = dynamic_cast<TMapChartHandle *>(control);
    if (!chart || !core->Vars || ctx.isNull("Alignment") || !core->Vars->GetVarByID(ctx.i("Alignment")))
        return;
    if (!ctx.isNull("YMinimum") && !ctx.isNull("YMaximum")) {
        const double min = calc("YMinimum", QStringLiteral("YMinimum"));
        const double max = calc("YMaximum", QStringLiteral("YMaximum"));
        // Equal or reversed limits, such as 10 and 10, leave the axis as it was. NaN fails every
        // comparison, so it is tested separately and still reaches the chart.
        if (max > min || std::isnan(min) || std::isnan(max))
            chart->SetLeftRange(min, max);
    }
    const int kind = ctx.i("DisplayContent");
    if (kind == 2) {
        const int n = core->MapChartLineCount(ctx.s("CaptionValueMax"), control->objectName());
        const QList<TVar *> lines = MapChartVariables(*core->Vars, ctx.i("Alignment"), n, ctx.b("VarsInBlock"));
        if (lines.isEmpty())
            return;
        // A row without an interval pushes 0.
        const double interval = ctx.isNull("Intervall") ? 0.0 : ctx.f("Intervall")->AsFloat();
        PushLivePoints(*chart, n, lines, TClock::Now(), interval);
    } else if (kind == 0 || kind == 1) {
        // Both counts are calculated values, so they are rounded to whole numbers before they
        // determine how many variables are fetched.
        const int curves = int(Round(calc("CaptionValueMax", QStringLiteral("Grafikonok száma"))));
        const int points = int(Round(calc("CaptionValueMin", QStringLiteral("Törés pontok száma"))));
        const QList<int> fixed = ctx.isNull("FixToresPont") ? QList<int>() : FixBreakPointOffsets(ctx.s("FixToresPont"));
        const QList<TVar *> vars = MapChartVariables(*core->Vars, ctx.i("Alignment"),
                                                     ParamGraphVarCount(curves, points), ctx.b("VarsInBlock"));
        // The buffer belongs to the caller and is chosen by row ID, so each chart row finds its
        // own buffer again at the next push.
        PushParameterGraph(*chart, vars, kind, curves, points, fixed, buffers[ctx.ID()]);
        chart->SetBottomDateTimeFormat(QStringLiteral("hh:nn"));
    }
}

} // namespace tv
