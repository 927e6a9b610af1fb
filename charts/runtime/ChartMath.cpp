/*
 * Turns a line's points into the corners of a stepped curve, reads a line's value at a given x and
 * picks round tick positions for an axis. The functions keep no state between calls and leave
 * their inputs unchanged. Reading a value expects the points in ascending X, because the scan runs
 * from the left and stops at the first point past x.
 */
#include "charts/runtime/ChartMath.h"

#include <cmath>

namespace tv {

TChartPoints StepPoints(const TChartPoints &rows, bool inverted)
{
    TChartPoints out;
    if (rows.isEmpty())
        return out;
    out.reserve(rows.size() * 2 - 1);
    out.append(rows.first());
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const TChartPoint &prev = rows[i - 1];
        const TChartPoint &p = rows[i];
        // The extra corner between two points: (0,5), (10,7) becomes (0,5), (10,5), (10,7), or
        // inverted (0,5), (0,7), (10,7).
        out.append(inverted ? TChartPoint{prev.X, p.Y} : TChartPoint{p.X, prev.Y});
        out.append(p);
    }
    return out;
}

double InterpolateSeriesRange(const TChartPoints &pts, int start, int end, double x, bool stairs,
                              bool invertedStairs)
{
    const int n = int(pts.size());
    if (n == 0)
        return 0;
    if (n == 1)
        return pts[0].Y;
    start = std::max(0, start);
    end = std::min(end, n - 1);
    // k stops at the first point strictly right of x, so x lies between k - 1 and k: with X at 0,
    // 10, 20 and x = 10, k is 2.
    int k = start;
    while (k <= end && !(pts[k].X > x))
        ++k;
    if (k == 0)
        return pts[0].Y;
    if (k >= n)
        k = n - 1;
    if (stairs)
        return invertedStairs ? pts[k].Y : pts[k - 1].Y;
    const double dx = pts[k].X - pts[k - 1].X;
    if (dx != 0)
        return pts[k - 1].Y + (x - pts[k - 1].X) * (pts[k].Y - pts[k - 1].Y) / dx;
    return x >= pts[k].X ? 0 : pts[k].Y;
}

double InterpolateLineSeries(const TGrafikonLine *line, double x)
{
    if (!line)
        return 0;
    const bool stairs = line->GStyle <= 1 && (line->Stairs || line->AvgType > 0);
    return InterpolateSeriesRange(line->Points, 0, int(line->Points.size()) - 1, x, stairs, line->InvertedStairs);
}

QList<double> AxisTicks(double min, double max, int maxCount, bool dateTime)
{
    QList<double> ticks;
    if (!(max > min) || !std::isfinite(min) || !std::isfinite(max) || maxCount < 1)
        return ticks;
    const double span = max - min;
    double step = 0;
    if (dateTime) {
        static const double steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800,
                                       21600, 43200, 86400, 172800, 604800, 1209600, 2592000};
        step = steps[std::size(steps) - 1] / 86400.0;
        // The finest step that fits wins: one day with maxCount 10 rejects 7200 s (12 steps) and
        // takes 10800 s (8 steps).
        for (double s : steps)
            if (span / (s / 86400.0) <= maxCount) {
                step = s / 86400.0;
                break;
            }
        while (span / step > maxCount)
            step *= 2;
    } else {
        // Span 100 with maxCount 8 gives raw 12.5 and mag 10, so the step becomes 20.
        const double raw = span / maxCount;
        const double mag = std::pow(10.0, std::floor(std::log10(raw)));
        step = mag * 10;
        for (double m : {1.0, 2.0, 5.0, 10.0})
            if (mag * m >= raw) {
                step = mag * m;
                break;
            }
    }
    // Whole multiples of the step; a date-time step on local wall time, as
    // TDateTime already is.
    const double first = std::ceil(min / step - 1e-9) * step;
    // The small tolerance keeps a tick that rounding has pushed just past max.
    for (double v = first; v <= max + step * 1e-9 && ticks.size() <= maxCount + 1; v += step)
        ticks.append(std::abs(v) < step * 1e-9 ? 0.0 : v);
    return ticks;
}

} // namespace tv
