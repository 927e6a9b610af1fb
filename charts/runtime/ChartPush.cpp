/*
 * Feeds map charts through their handle. A live chart gets at most one new point for each line
 * series, a parameter graph is redrawn whole from a buffer the caller keeps between pushes, and a
 * chart in trend mode has its window moved along with the time. Variables are handed out by
 * position: a running index walks the list, so the list's order decides which series gets which
 * value.
 */
#include "charts/runtime/ChartPush.h"
#include "charts/runtime/MapChart.h"
#include "charts/runtime/MapChartHistory.h"
#include "database/vars/Var.h"
#include <algorithm>

namespace tv {

namespace {
constexpr double OneMinute = 1.0 / 1440;
} // namespace

// out is also written when the conversion fails, so a caller may use it only after a true result.
bool ChartValueOf(const TVar *v, double &out)
{
    if (!v || !v->Value.HasValue())
        return false;
    bool ok = false;
    out = v->Value.ToDouble(&ok);
    return ok;
}

void PushLivePoints(TMapChartHandle &chart, int lineCount, const QList<TVar *> &lines, TDateTime now,
                    double intervalDays)
{
    const int series = std::min(chart.SeriesCount(), lineCount);
    int next = 0;
    QList<int> fed;
    for (int k = 0; k < series && next < lines.size(); ++k) {
        // Skipping here leaves next where it is: if series 0 is no line and series 1 is, lines[0]
        // goes to series 1.
        if (!chart.IsLineSeries(k))
            continue;
        double y = 0;
        if (ChartValueOf(lines[next++], y))
            chart.AddPoint(k, now, y);
        // Noted even when no point was added, so a line whose variable has no value still loses
        // its old points below.
        fed << k;
    }
    if (!chart.BottomDateTime())
        return;
    const double span = intervalDays > 0 ? intervalDays : 1.0;
    chart.SetBottomRange(now - span, now + MapChartTwoMinutes);
    for (int k : fed)
        chart.DropPointsBefore(k, now - span);
}

// Uses the same limits as PushParameterGraph, so the count matches what that reads: 3 curves of 5
// points need 5 * (3 + 1) = 20 variables.
int ParamGraphVarCount(int curves, int points)
{
    curves = std::clamp(curves, 0, MaxParamCurves);
    points = std::clamp(points, 0, MaxParamPoints);
    return points * (curves + 1);
}

void PushParameterGraph(TMapChartHandle &chart, const QList<TVar *> &vars, int kind, int curves, int points,
                        const QList<int> &fixOffsets, TParamGraphBuffer &buffer)
{
    curves = std::clamp(curves, 0, MaxParamCurves);
    points = std::clamp(points, 0, MaxParamPoints);
    int next = 0;
    // The next variable's value into `slot`; a slot without a variable keeps its value.
    auto take = [&](double &slot, double scale) {
        if (next >= vars.size())
            return;
        const TVar *v = vars[next++];
        const bool has = v->Value.HasValue();
        slot = has ? v->Value.ToDouble() * scale : 0.0;
    };
    // Minutes become a fraction of the day, the unit of the time axis: 720 is stored as 0.5.
    const double xScale = kind == 0 ? OneMinute : 1.0;
    for (int j = 0; j < points; ++j)
        take(buffer.X[j], xScale);
    for (int k = 0; k < curves; ++k)
        for (int j = 0; j < points; ++j)
            take(buffer.Y[k][j], 1.0);

    const int series = chart.SeriesCount();
    for (int k = 0; k < curves && k < series; ++k) {
        if (!chart.IsLineSeries(k))
            continue;
        TChartPoints line;
        line.reserve(points + 1);
        for (int j = 0; j < points; ++j)
            line.append({buffer.X[j], buffer.Y[k][j]});
        if (kind == 0)
            line.append({1.0, buffer.Y[k][0]});   // the first break point again at the day's end
        chart.SetSeriesPoints(k, line);
    }

    for (int i = 0; i < fixOffsets.size(); ++i) {
        const int m = fixOffsets[i];
        // The fixed lines follow the curves: with 3 curves, the first offset belongs to series 3.
        const int k = curves + i;
        if (k >= series || !chart.IsLineSeries(k) || m < 0 || m >= MaxParamPoints)
            continue;
        const double x = buffer.X[m];
        const TChartPoints now = chart.SeriesPoints(k);
        if (!now.isEmpty() && now.first().X == x)
            continue;
        chart.SetSeriesPoints(k, {{x, chart.LeftMinimum()}, {x, chart.LeftMaximum()}});
    }
}

bool SlideTrendWindow(TMapChartHandle &chart, TDateTime now, bool pickers)
{
    if (!chart.HasTrendButton() || !chart.HasIntervalCombo() || !chart.TrendDown())
        return false;
    double interval = 1.0;
    if (!chart.IntervalValue(interval)) {
        // Set again because the failed read may have changed it.
        interval = 1.0;
        chart.SetIntervalValue(1.0);
    }
    chart.SetBottomRange(now - interval, now + MapChartTwoMinutes);
    // Live points would pile up for as long as the chart stays in trend
    // mode; the window's older points go in batches (each drop redraws a line).
    for (int k = 0; k < chart.LineCount(); ++k) {
        const TChartPoints points = chart.SeriesPoints(k);
        qsizetype older = 0;
        // Stops at the first point inside the window, so it relies on ascending X.
        while (older < points.size() && points.at(older).X < now - interval)
            ++older;
        if (older > TrendTrimBatch)
            chart.DropPointsBefore(k, now - interval);
    }
    if (pickers)
        chart.SetPickersQuietly(now - interval);
    return true;
}

} // namespace tv
