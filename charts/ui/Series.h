#pragma once
// The series of chart pages, map charts and pop-up charts: Qt Charts series
// carrying the line's five fields. X values are TDateTime days (local wall
// time, as stored): the axes format them, so no point needs a time-zone
// look-up.

#include "charts/runtime/GrafikonLine.h"
#include <QAreaSeries>
#include <QLineSeries>
#include <QPieSeries>

namespace tv {

struct TSeriesFields {
    int Typ = 0;            // 0 a line, 1 value labels, 2 emphasis shadow; map charts use more
    double Offset = 0;
    double TimeOffset = 0;  // days
    int AvgType = 0;
    int ID = 0;             // ValuesSets ID
    // The rows the series shows (never its drawn step points).
    TChartPoints Data;
    bool Stairs = false, InvertedStairs = false;
};

class TMyLineSeries : public QLineSeries, public TSeriesFields {
    Q_OBJECT
public:
    explicit TMyLineSeries(QObject *parent = nullptr) : QLineSeries(parent) {}
};

// An area down to zero under its line.
class TMyAreaSeries : public QAreaSeries, public TSeriesFields {
    Q_OBJECT
public:
    explicit TMyAreaSeries(QObject *parent = nullptr);
};

// Bars at their times on the date-time axis (Qt's bar series places bars by
// category): an area whose outline is one rectangle per row.
class TMyBarSeries : public QAreaSeries, public TSeriesFields {
    Q_OBJECT
public:
    explicit TMyBarSeries(QObject *parent = nullptr);
};

// One slice per row.
class TMyPieSeries : public QPieSeries, public TSeriesFields {
    Q_OBJECT
public:
    explicit TMyPieSeries(QObject *parent = nullptr) : QPieSeries(parent) {}
};

// A new series by style: 1 area, 2 bar, 3 pie, other values a line. Not yet
// added to a chart.
QAbstractSeries *CreateSerie(int style, QObject *owner = nullptr);
// Stores the five fields in one of the four classes; other series are left alone.
void SetTypes(QAbstractSeries *s, int typ, int id, int avgType, double timeOffset, double offset);
// The fields of one of the four classes; null for other series.
TSeriesFields *SeriesFields(QAbstractSeries *s);
// The series' rows, drawn as the class draws them (steps, bars, slices), in one replace.
void SetSeriesData(QAbstractSeries *s, const TChartPoints &rows);
// The line a series draws on (the upper line of an area or bar series).
QXYSeries *SeriesLine(QAbstractSeries *s);

// The series' Tag (GrafikonLines.ID; map charts' own marks) and whether the
// legend lists it; kept as properties so any series has them.
int SeriesTag(const QAbstractSeries *s);
void SetSeriesTag(QAbstractSeries *s, int tag);
bool SeriesInLegend(const QAbstractSeries *s);
void SetSeriesInLegend(QAbstractSeries *s, bool on);

// Bar rectangles: half the smallest gap between rows wide on each side
// (a lone row: a tenth of an hour).
TChartPoints BarOutline(const TChartPoints &rows);

} // namespace tv
