#pragma once
// The logged history of map chart lines: the statements (table names from
// integers, date-times bound in the stored form with their seconds), the row
// in force at the window's start, the window rows, the first line's minimum
// and maximum, and the value readings of the measuring cursor.

#include "charts/runtime/GrafikonQuery.h"
#include "charts/runtime/GrafikonLine.h"
#include <QStringList>
#include <functional>
#include <optional>

namespace tv {

class TConnection;
class TMapChartHandle;
class TVar;

// The first line's extremes. Seeded by the first point read, so a line
// without a row before its window still gets real labels; no point, none.
struct TMinMax {
    bool Has = false;
    double Min = 0, Max = 0;
    TDateTime MinTime = 0, MaxTime = 0;
    // Starts both at (t, v) (the row in force at the start).
    void Seed(TDateTime t, double v);
    // A value at or below the minimum takes it (the later of equal ones), a
    // value above the maximum takes it (the earlier of equal ones).
    void Add(TDateTime t, double v);
};

// "select * from Saved<ID> where idopont= (Select max(idopont) from Saved<ID>
// where idopont<= ?)": the rows in force at `at`.
TSqlText MapChartLastBeforeSql(int id, TDateTime at, const SqlDialect &dialect);
// "select * from Saved<ID> where idopont>= ?" (and "idopont<= ?" with an end).
TSqlText MapChartWindowSql(int id, TDateTime start, std::optional<TDateTime> end, const SqlDialect &dialect);
// Runs a statement and reads (idopont, AValue) as points; rows without a
// value are left out. Throws EDatabaseError.
TChartPoints ReadMapChartRows(TConnection &data, const TSqlText &sql);
// The error-line texts of a failed history query: "Grafikon query hiba: " +
// the failure, and for a missing table "Nem mentett változó! ID:" + the ID +
// two blanks + the long name.
QStringList MapChartQueryErrors(const QString &failure, int id, const QString &longName);

struct TMapChartHistoryArgs {
    int ID = 0;
    QString LongName;
    TDateTime Start = 0;
    bool LastBefore = true;               // read the row in force at Start first
    std::optional<TDateTime> End;         // upper bound of the window rows
    bool ReportWindowErrors = true;       // false: a failing window query is silent
    std::optional<TDateTime> CloseAt;     // a closing point there with the last value
    bool MinMax = false;                  // follow the extremes (the first line)
};

struct TMapChartHistory {
    TChartPoints Points;
    TMinMax MinMax;
    QStringList Errors;                   // for the error line, in order
};

TMapChartHistory LoadMapChartHistory(TConnection &data, const TMapChartHistoryArgs &args);
// The saved-data connection while it is open; otherwise null and one log
// line (the lines stay empty, nothing is asked of a closed database).
TConnection *MapChartData();
// Line i of the chart gets the history of vars[i] (Start, End, CloseAt and
// LastBefore from `a`), empty while the saved-data database is closed; the
// query messages go to `report`. The first line's extremes when firstMinMax.
TMinMax LoadMapChartLines(TMapChartHandle &chart, const QList<TVar *> &vars, TMapChartHistoryArgs a,
                          bool firstMinMax, const std::function<void(const QString &)> &report);

// The cursor: its foot at (x, bottom) and one reading per line.
TChartPoints MapChartCursorPoints(double x, double bottom, const QList<TChartPoints> &lines);

// The window a chart opens with: S = now - interval; the bottom range S ..
// now + 2 minutes. Labels "hh:nn" up to a day, else "mm.dd. hh:nn".
struct TMapChartWindow {
    TDateTime Start = 0;
    double Min = 0, Max = 0;
};
TMapChartWindow MapChartOpenWindow(TDateTime now, double intervall);
// The window of a chosen start: Start .. Start + interval + 2 minutes.
TMapChartWindow MapChartStartWindow(TDateTime start, double intervall);
QString MapChartTimeFormat(double intervall);
constexpr double MapChartTwoMinutes = 2.0 / 1440.0;

// "Min: #0.###" / "Max: #0.###" with a point as decimal separator.
QString MapChartMinLabel(double v);
QString MapChartMaxLabel(double v);

} // namespace tv
