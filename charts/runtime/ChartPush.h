#pragma once
// What the runtime passes do to a map chart through its handle: the value
// push's live points and parameter graphs, and the sliding trend window of
// the data-saving pass. No widgets: the chart is reached as TMapChartHandle.

#include "charts/runtime/GrafikonLine.h"
#include <QHash>
#include <QList>
#include <array>

namespace tv {

class TMapChartHandle;
class TVar;

// The number a variable puts on a chart line; false when it has no value
// or its value is no number (no point is drawn).
bool ChartValueOf(const TVar *v, double &out);

// A live chart (kind 2): series k < lineCount gets (now, value) of the next
// variable of `lines` while it is a line series (other series take none); a variable
// without a numeric value gives no point but is used up. On a date-time
// axis the window follows now (now - interval .. now + 2 minutes) and
// points before now - interval go, the last of them kept so the line still
// enters the window; an interval not above 0 counts as one day.
void PushLivePoints(TMapChartHandle &chart, int lineCount, const QList<TVar *> &lines, TDateTime now,
                    double intervalDays);

// The break points of parameter graphs (kinds 0 and 1), at most 12 curves of
// 12 points, kept per chart: entries whose variables ran out keep their
// values from the chart's previous push.
constexpr int MaxParamCurves = 12;
constexpr int MaxParamPoints = 12;
struct TParamGraphBuffer {
    std::array<double, MaxParamPoints> X{};
    std::array<std::array<double, MaxParamPoints>, MaxParamCurves> Y{};
};
using TParamGraphBuffers = QHash<int, TParamGraphBuffer>;

// How many variables a parameter graph reads: the X values, then each curve's Y values.
int ParamGraphVarCount(int curves, int points);
// Fills the buffer from `vars` (in that order; a missing value reads 0) and
// draws curve k into series k: kind 0 counts X in minutes of the day on a
// time axis and closes each curve at the day's end with its first value.
// Then the fixed break points: the i-th offset m draws series curves + i as
// a vertical line at X(m) over the left axis, unless it already stands there.
void PushParameterGraph(TMapChartHandle &chart, const QList<TVar *> &vars, int kind, int curves, int points,
                        const QList<int> &fixOffsets, TParamGraphBuffer &buffer);

// Points of a line older than the trend window are dropped once more than
// this many have gathered (the last of them stays).
constexpr int TrendTrimBatch = 60;
// The trend window of a chart whose trend button is down: now - interval ..
// now + 2 minutes, the pickers (when `pickers`) showing the start without
// firing, the lines trimmed. An unreadable interval becomes 1 day, written
// back. False when the chart has no trend button or combo, or the button is up.
bool SlideTrendWindow(TMapChartHandle &chart, TDateTime now, bool pickers);

} // namespace tv
