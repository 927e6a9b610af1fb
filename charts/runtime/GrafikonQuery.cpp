/*
 * Builds and runs the statements that read a variable's log table. GrafikonSQL joins three selects
 * from the small text helpers, and each "?" must get its value in the same order as the text
 * grows, since ExecSqlText binds by position. GrafikonNewestRow reads the row that lets
 * GrafikonSQL choose how to find the closing value.
 */
#include "charts/runtime/GrafikonQuery.h"

#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/tables/ObjectTables.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace tv {

namespace {

constexpr double kThreeSeconds = 3.0 / 86400.0;

} // namespace

QString GrafikonTablePiece(int id) { return QLatin1Char(' ') + SavedTableName(id) + QLatin1Char(' '); }

// Appends a value only when it also writes a "?", so call it once for each select, just as its
// text is added.
QString ValueOffsetSql(double offset, QVariantList &values)
{
    if (offset == 0)
        return QStringLiteral("( avalue ) as AValue");
    values << offset;
    return QStringLiteral("( avalue + ?) as AValue");
}

QString TimeOffsetSql(double timeOffset, const SqlDialect &dialect)
{
    // Cuts towards zero: half a day gives 720 minutes, 90 seconds give 1, and 20 seconds give 0,
    // which leaves the column unshifted. The finite test must come before the cast to qint64,
    // which is undefined for infinity or NaN.
    const double m = std::trunc(timeOffset * 24 * 60);
    if (timeOffset == 0 || m == 0 || !std::isfinite(m))
        return QStringLiteral("idopont");
    return dialect.addMinutes(QStringLiteral("idopont"), QString::number(qint64(m)), true);
}

QVariant GrafikonStartTimeSql(const TGrafikonQueryArgs &a, double x, const SqlDialect &dialect)
{
    return dialect.dateTimeValue(a.StartTime - x);
}

// The three seconds are added only with capAtNow. A negative x moves the end later.
QVariant GrafikonEndTimeSql(const TGrafikonQueryArgs &a, bool capAtNow, double x, const SqlDialect &dialect)
{
    TDateTime t = a.EndTime - x;
    if (capAtNow)
        t = std::min(t, a.Now) + kThreeSeconds;
    return dialect.dateTimeValue(t);
}

TSqlText GrafikonSQL(const TGrafikonQueryArgs &a, const SqlDialect &dialect)
{
    // SQLite refuses parenthesised members of a compound select, so its form
    // has none; both get "union all" (the members never overlap in a way that
    // a duplicate removal would mend, and it spares a sort).
    const bool ms = dialect.isSqlServer();
    const QString t = GrafikonTablePiece(a.ID);
    const QString tx = TimeOffsetSql(a.TimeOffset, dialect);
    const QString unionAll = ms ? QStringLiteral(" union  all ") : QStringLiteral(" union all ");
    TSqlText r;
    QVariantList &v = r.Values;
    QString &s = r.Text;
    if (ms)
        s += QLatin1Char('(');
    // The row before the window gives the line a value from its left edge. It is found by the
    // highest id, not the latest time. The where clauses compare stored times; the time offset
    // changes only the time returned.
    s += QStringLiteral(" select ") + ValueOffsetSql(a.Offset, v) + QStringLiteral(", ") + tx
         + QStringLiteral(" as idopont, id as id from ") + t + QStringLiteral(" Where id= (select max(id) from ") + t
         + QStringLiteral(" Where idopont <?)");
    v << GrafikonStartTimeSql(a, 0, dialect);
    s += unionAll;
    s += QStringLiteral(" select ") + ValueOffsetSql(a.Offset, v) + QStringLiteral(", ") + tx
         + QStringLiteral(" as idopont, id as id from ") + t + QStringLiteral(" Where idopont>=?")
         + QStringLiteral(" and idopont<= ?");
    v << GrafikonStartTimeSql(a, 0, dialect) << GrafikonEndTimeSql(a, true, 0, dialect);
    s += unionAll;
    // The closing row: the value in force at the window's end, drawn there.
    // When rows exist at or after the end, that is the newest row at or
    // before it (none: no closing row), not the table's newest row.
    s += ms ? QStringLiteral(" (select ") : QStringLiteral(" select ");
    s += ValueOffsetSql(a.Offset, v) + QStringLiteral(", ? as idopont, id as id from ") + t;
    // Passing -TimeOffset yields EndTime + TimeOffset, so the closing row moves with the shifted
    // rows: one day of offset puts it one day after the end. Its value follows the offset's, as in
    // the text. Both branches below add one more, making 5 values in all, or 8 with a value
    // offset.
    v << GrafikonEndTimeSql(a, false, -a.TimeOffset, dialect);
    if (a.Newest.Time < a.EndTime) {
        s += QStringLiteral(" Where id= ?");
        v << a.Newest.ID;
    } else {
        s += QStringLiteral(" Where id= (select max(id) from ") + t + QStringLiteral(" Where idopont <=?)");
        v << GrafikonEndTimeSql(a, false, 0, dialect);
    }
    // The two brackets close the last select and the whole union. Sorting by id after time keeps
    // rows of equal time in log order.
    if (ms)
        s += QStringLiteral(")) order by idopont, id ");
    else
        s += QStringLiteral(" order by idopont, id");
    return r;
}

QSqlQuery ExecSqlText(TConnection &data, const TSqlText &sql)
{
    QSqlQuery q = data.Prepare(sql.Text);
    // Must be set before exec; it spares Qt from caching rows already passed. The returned query
    // stands before its first row.
    q.setForwardOnly(true);
    for (const QVariant &v : sql.Values)
        q.addBindValue(v);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    return q;
}

TNewestRow GrafikonNewestRow(TConnection &data, int id)
{
    const QString t = GrafikonTablePiece(id);
    QSqlQuery q = data.Prepare(QStringLiteral("select idopont as idopont, ID as ID from ") + t
                               + QStringLiteral(" where id = (select max(id) from ") + t + QStringLiteral(")"));
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    TNewestRow r;
    if (q.next()) {
        const QVariant tv = q.value(0);
        // The time may arrive as a date-time or as text, depending on the driver, so both are
        // converted.
        if (tv.typeId() == QMetaType::QDateTime)
            r.Time = DateTimeFromQ(tv.toDateTime());
        else
            SqlDialect::parseStoredDateTime(tv.toString(), r.Time);
        r.ID = q.value(1).toLongLong();
    }
    return r;
}

} // namespace tv
