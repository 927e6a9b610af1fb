#pragma once
// A chart line as the runtime sees it: the fields a series carries, how it is
// drawn, and its points (time as TDateTime, value with the offset added).

#include "charts/runtime/GrafikonQuery.h"
#include <QVector>

namespace tv {

struct TChartPoint {
    TDateTime X = 0;
    double Y = 0;
    bool operator==(const TChartPoint &o) const { return X == o.X && Y == o.Y; }
};
using TChartPoints = QVector<TChartPoint>;

// Bucket averaging of a line's rows, fed in time order one row at a time:
// only the buckets are kept, never the rows. A value is weighted by the time
// from the previous row to its own; a bucket without a row carries the value
// in force at its start. Buckets wholly before `windowStart` collapse into the
// last of them (a row from long ago makes no run of empty buckets).
class TAverager {
public:
    // avgType 1 hourly, 2 daily, 3 weekly (buckets on whole multiples of the
    // length from the TDateTime epoch, a Saturday).
    explicit TAverager(int avgType, TDateTime windowStart = -1e9);
    void Add(TDateTime t, double v);
    TChartPoints Finish();
    static double BucketLength(int avgType);

private:
    void closeBucket();

    double s_;
    qint64 n_ = 0;   // index of the current bucket
    TDateTime windowStart_;
    bool started_ = false;
    TDateTime cur_ = 0, end_ = 0, prev_ = 0, lastT_ = 0;
    double sum_ = 0, weight_ = 0, inForce_ = 0, lastV_ = 0, lastAvg_ = 0;
    bool haveAvg_ = false;
    TChartPoints out_;
};

// The averaged set of rows already in time order (nulls left out by the caller).
TChartPoints MakeAverageDataSet(int avgType, const TChartPoints &rows, TDateTime windowStart = -1e9);

struct TGrafikonLine {
    // The fields every series kind carries.
    int Typ = 0;              // 0 a line of the definition, 1 value labels, 2 emphasis shadow
    double Offset = 0;
    double TimeOffset = 0;    // days
    int AvgType = 0;          // 0 none, 1 hourly, 2 daily, 3 weekly
    int ID = 0;               // the variable's ValuesSets ID
    int Tag = 0;              // GrafikonLines.ID

    QString Title;
    int GStyle = 0;           // 0 line, 1 area, 2 bar, 3 pie
    int LineWidth = 1;
    int LineStyle = 0;        // 0 solid, 1 dashed, 2 dotted, other solid
    bool LeftAxis = true;
    TColor Color = 0;
    bool Active = true;
    bool Stairs = false;      // averaged lines always draw as steps
    bool InvertedStairs = false;
    bool EmphaSized = false;
    bool InLegend = true;     // the shadow is not listed
    int Transparency = 0;     // percent (the shadow: 50)
    int PenWidth() const { return Typ == 2 ? LineWidth + 8 : LineWidth; }
    TChartPoints Points;      // the data rows (never the drawn step points)
    QString Error;            // the query's failure, empty when it ran
};

// The time of a log row as the driver gives it (a date-time, or the
// logger's stored text); false when it is neither.
bool LogRowTime(const QVariant &time, TDateTime &t);

// Runs the line's statement and reads its rows (nulls skipped), through the
// averaging when avgType > 0. Throws EDatabaseError (missing table, ...).
TChartPoints LoadGrafikonLine(TConnection &data, const TGrafikonQueryArgs &args, int avgType);
// The statement LoadGrafikonLine runs (the newest row read first).
TSqlText GrafikonLineSql(TConnection &data, TGrafikonQueryArgs args);

} // namespace tv
