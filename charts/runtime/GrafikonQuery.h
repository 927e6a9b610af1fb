#pragma once
// The statement that reads one chart line from a variable's log table: the
// last row before the window, the rows inside it and a closing row carrying
// the value in force to the window's right edge. Built as text plus bound
// values; the table name comes only from the integer ID.

#include "common/DelphiFmt.h"
#include "database/SqlDialect.h"
#include <QString>
#include <QSqlQuery>
#include <QVariantList>

namespace tv {

class TConnection;

struct TSqlText {
    QString Text;
    QVariantList Values;   // positional, in the order of the "?" marks
};

// The newest row of a log table (Time 0 and ID 0 when the table is empty).
struct TNewestRow {
    TDateTime Time = 0;
    qint64 ID = 0;
};

struct TGrafikonQueryArgs {
    int ID = 0;               // ValuesSets ID: table Saved<ID>
    double TimeOffset = 0;    // days
    double Offset = 0;        // added to every value
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;
    TDateTime Now = 0;
    TNewestRow Newest;
};

// " Saved<ID> ": the table piece with the statement's blanks around it.
QString GrafikonTablePiece(int id);
// "( avalue ) as AValue" / "( avalue + ?) as AValue" (offset bound).
QString ValueOffsetSql(double offset, QVariantList &values);
// "idopont", or the time shifted by the whole minutes of timeOffset.
QString TimeOffsetSql(double timeOffset, const SqlDialect &dialect);
// The bound start (StartTime - x) and end (EndTime - x; with capAtNow at most
// now, then + 3 s) date-times, as the dialect binds them (milliseconds kept).
QVariant GrafikonStartTimeSql(const TGrafikonQueryArgs &a, double x, const SqlDialect &dialect);
QVariant GrafikonEndTimeSql(const TGrafikonQueryArgs &a, bool capAtNow, double x, const SqlDialect &dialect);

// The whole statement (pure: the newest row is given).
TSqlText GrafikonSQL(const TGrafikonQueryArgs &a, const SqlDialect &dialect);

// Prepares, binds and runs a statement forward only; throws EDatabaseError.
QSqlQuery ExecSqlText(TConnection &data, const TSqlText &sql);

// Reads the newest row of Saved<id>; throws EDatabaseError (missing table...).
TNewestRow GrafikonNewestRow(TConnection &data, int id);

} // namespace tv
