#pragma once
// Pure arithmetic of the chart layer: step lines, reading a line's value at a
// time, and axis ticks. The widget layer and the map charts share it.

#include "charts/runtime/GrafikonLine.h"
#include <QList>

namespace tv {

// The points a stepped line draws: the value holds until the next point
// (inverted: the next value starts at the previous point).
TChartPoints StepPoints(const TChartPoints &rows, bool inverted);

// The value of points[start..end] at x: no points 0, one point its value;
// before the first point its value; a stepped line the left point's value
// (inverted: the right one's); otherwise linear, continuing the slope of the
// last two points beyond the last one.
double InterpolateSeriesRange(const TChartPoints &points, int start, int end, double x, bool stairs,
                              bool invertedStairs);
// The value of a line at x (0 for no line).
double InterpolateLineSeries(const TGrafikonLine *line, double x);

// Tick positions of an axis from min to max, at most about maxCount of them,
// on round steps: 1, 2, 5 × 10^n for values; for date-times (days) on whole
// seconds, minutes, hours and days.
QList<double> AxisTicks(double min, double max, int maxCount, bool dateTime);

} // namespace tv
