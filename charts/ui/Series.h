#pragma once
// The fields a chart line carries on the chart page, map charts and pop-up
// charts. X values are TDateTime days (local wall time, as stored): the axes
// format them, so no point needs a time-zone look-up.

#include "charts/runtime/GrafikonLine.h"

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

// Stores the five fields.
void SetTypes(TSeriesFields *f, int typ, int id, int avgType, double timeOffset, double offset);

// Bar rectangles: half the smallest gap between rows wide on each side
// (a lone row: a tenth of an hour).
TChartPoints BarOutline(const TChartPoints &rows);

} // namespace tv
