#pragma once
// A chart control of a map page or of a pop-up chart window as the runtime
// passes reach it: live points, the push's parameter graphs, the sliding trend
// windows. The widget layer's map chart implements it; runtime code gets it
// with dynamic_cast from the control FindControlByID (or a pop-up) gives.

#include "charts/runtime/GrafikonLine.h"
#include "charts/runtime/MapChartHistory.h"
#include <QList>

namespace tv {

class TVar;
class TVars;

class TMapChartHandle {
public:
    virtual ~TMapChartHandle() = default;
    // Tag: the Controls.ID of the row (a pop-up chart: its variable's ID).
    virtual int ControlID() const = 0;
    // DisplayContent: 0, 1 parameter graphs, 2 live, 3 logged values with trend.
    virtual int Kind() const = 0;

    // Series in the chart's order: the variable lines 0 .. N-1 first, then
    // kind 0's break-point lines and its "now" line, then the min/max
    // markers and the cursor. Indexes outside 0 .. SeriesCount()-1 are ignored.
    virtual int SeriesCount() const = 0;
    // N, the variable lines.
    virtual int LineCount() const = 0;
    virtual bool IsLineSeries(int k) const = 0;
    virtual TChartPoints SeriesPoints(int k) const = 0;
    virtual void AddPoint(int k, TDateTime x, double y) = 0;
    virtual void SetSeriesPoints(int k, const TChartPoints &points) = 0;
    // Drops the points of series k before t, keeping the last of them.
    virtual void DropPointsBefore(int k, TDateTime t) = 0;

    virtual double LeftMinimum() const = 0;
    virtual double LeftMaximum() const = 0;
    virtual void SetBottomRange(double min, double max) = 0;
    virtual bool BottomDateTime() const = 0;

    // The trend widgets of kind 3 (false when missing).
    virtual bool HasTrendButton() const = 0;
    virtual bool TrendDown() const = 0;
    virtual bool HasIntervalCombo() const = 0;
    // The combo's IdoValue in days; false when it cannot be read.
    virtual bool IntervalValue(double &days) const = 0;
    virtual void SetIntervalValue(double days) = 0;
    // Each picker present shows start, without firing its change handler.
    virtual void SetPickersQuietly(TDateTime start) = 0;

    // --- the trend widgets' handlers and the cursor ----------------------------
    // Both pickers exist.
    virtual bool HasPickers() const = 0;
    // The date picker's day plus the time picker's time of day; false when a
    // picker is missing.
    virtual bool PickerStart(TDateTime &start) const = 0;
    virtual void SetLeftAutomatic() = 0;
    // The left and right axes to min..max, automatic scaling off.
    virtual void SetLeftRange(double min, double max) = 0;
    // A date-time bottom axis's labels in that pattern (other axes keep theirs).
    virtual void SetBottomDateTimeFormat(const QString &pattern) = 0;
    // Replaces the minimum and maximum markers (none when !mm.Has).
    virtual void SetMinMaxMarkers(const TMinMax &mm) = 0;
    virtual void RemoveMinMaxMarkers() = 0;
    virtual double BottomMinimum() const = 0;
    virtual double BottomMaximum() const = 0;
    // x in the bottom axis's own label format.
    virtual QString BottomLabel(double x) const = 0;
    // The cursor line: its points (the foot first) and the label at its foot;
    // made when missing.
    virtual void ShowCursor(const TChartPoints &points, const QString &label) = 0;
    // Takes the cursor off the chart (it stays owned by the chart).
    virtual void RemoveCursor() = 0;
    // The cursor series while it is on the chart, else null.
    virtual QObject *CursorSeries() const = 0;
};

// The variables a chart's lines show, one per line: the variable whose ID is
// firstID, then each next one by TVars::Next (within its block when inBlock),
// at most count of them. Empty when the first is missing; shorter when the
// variables run out.
QList<TVar *> MapChartVariables(const TVars &vars, int firstID, int count, bool inBlock);

} // namespace tv
