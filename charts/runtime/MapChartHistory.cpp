/*
 * Turns saved rows into chart points. Loading one line runs up to two queries, first the row in
 * force at the window's start and then the window's own rows, and folds the values into the
 * extremes when asked. A query that throws becomes message texts, so one line's failure does not
 * stop the lines after it. A loop over the variables repeats this and hands each result to the
 * chart. The remaining functions are plain calculations for the cursor, the axis windows and the
 * labels.
 */
#include "charts/runtime/MapChartHistory.h"
#include "charts/runtime/ChartMath.h"
#include "charts/runtime/MapChart.h"
#include "database/vars/Var.h"
#include "common/Log.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/tables/ObjectTables.h"
#include <QSqlError>
#include <QSqlQuery>

namespace tv {

void TMinMax::Seed(TDateTime t, double v)
{
    Has = true;
    Min = Max = v;
    MinTime = MaxTime = t;
}

// The uneven comparisons decide ties: the values 5, 3, 3, 5 give a minimum at the third point and
// a maximum at the first.
void TMinMax::Add(TDateTime t, double v)
{
    if (!Has) {
        Seed(t, v);
        return;
    }
    if (v <= Min) {
        Min = v;
        MinTime = t;
    }
    if (v > Max) {
        Max = v;
        MaxTime = t;
    }
}

TSqlText MapChartLastBeforeSql(int id, TDateTime at, const SqlDialect &dialect)
{
    const QString t = SavedTableName(id);
    TSqlText r;
    // Several rows can share the newest time, so the result may hold more than one row; ordering
    // by id makes the last of them predictable.
    r.Text = QStringLiteral("select * from ") + t + QStringLiteral(" where idopont= (Select max(idopont) from ") + t +
             QStringLiteral(" where idopont<= ?) order by idopont, id");
    r.Values << dialect.dateTimeValue(at);
    return r;
}

TSqlText MapChartWindowSql(int id, TDateTime start, std::optional<TDateTime> end, const SqlDialect &dialect)
{
    TSqlText r;
    r.Text = QStringLiteral("select * from ") + SavedTableName(id) + QStringLiteral(" where idopont>= ?");
    r.Values << dialect.dateTimeValue(start);
    if (end) {
        r.Text += QStringLiteral(" and idopont<= ?");
        r.Values << dialect.dateTimeValue(*end);
    }
    r.Text += QStringLiteral(" order by idopont, id");
    return r;
}

TChartPoints ReadMapChartRows(TConnection &data, const TSqlText &sql)
{
    QSqlQuery q = ExecSqlText(data, sql);
    TChartPoints out;
    while (q.next()) {
        const QVariant value = q.value(QStringLiteral("AValue"));
        if (value.isNull())
            continue;
        TDateTime t = 0;
        // A row whose time cannot be read is skipped like one without a value; the rest of the
        // result is still used.
        if (!LogRowTime(q.value(QStringLiteral("idopont")), t))
            continue;
        out.append({t, value.toDouble()});
    }
    return out;
}

QStringList MapChartQueryErrors(const QString &failure, int id, const QString &longName)
{
    QStringList out{QStringLiteral("Grafikon query hiba: ") + failure};
    if (SqlDialect::isTableMissingText(failure))
        out << QStringLiteral("Nem mentett változó! ID:") + QString::number(id) + QStringLiteral("  ") + longName;
    return out;
}

TMapChartHistory LoadMapChartHistory(TConnection &data, const TMapChartHistoryArgs &a)
{
    TMapChartHistory h;
    const SqlDialect &d = data.Dialect();
    if (a.LastBefore) {
        try {
            // These points keep their own logged time, which may lie before Start, so the line
            // enters the window from the left.
            for (const TChartPoint &p : ReadMapChartRows(data, MapChartLastBeforeSql(a.ID, a.Start, d))) {
                h.Points.append(p);
                // Seed restarts both extremes for each row, so among rows with the same time the
                // last one by id counts.
                if (a.MinMax)
                    h.MinMax.Seed(p.X, p.Y);
            }
        } catch (const std::exception &e) {
            h.Errors << MapChartQueryErrors(QString::fromUtf8(e.what()), a.ID, a.LongName);
        }
    }
    // A separate try block: when the first query fails, the window rows are still read.
    try {
        for (const TChartPoint &p : ReadMapChartRows(data, MapChartWindowSql(a.ID, a.Start, a.End, d))) {
            h.Points.append(p);
            if (a.MinMax)
                h.MinMax.Add(p.X, p.Y);
        }
    } catch (const std::exception &e) {
        if (a.ReportWindowErrors)
            h.Errors << MapChartQueryErrors(QString::fromUtf8(e.what()), a.ID, a.LongName);
    }
    // Repeats the last value at CloseAt, which draws a level line to that time. Without points
    // there is no value to extend.
    if (a.CloseAt && !h.Points.isEmpty())
        h.Points.append({*a.CloseAt, h.Points.last().Y});
    return h;
}

TConnection *MapChartData()
{
    TConnection *data = Dm ? Dm->ConnectData : nullptr;
    if (data && data->Connected())
        return data;
    WriteLog(QStringLiteral("Grafikon: a mentett adatok adatbázisa nincs megnyitva, a vonalak üresek."));
    return nullptr;
}

// The arguments come by value because ID, LongName and MinMax are overwritten for each line; the
// window settings stay common to all lines.
TMinMax LoadMapChartLines(TMapChartHandle &chart, const QList<TVar *> &vars, TMapChartHistoryArgs a,
                          bool firstMinMax, const std::function<void(const QString &)> &report)
{
    TMinMax first;
    TConnection *data = vars.isEmpty() ? nullptr : MapChartData();
    for (int i = 0; i < vars.size(); ++i) {
        TMapChartHistory h;
        if (data) {
            a.ID = vars[i]->ID;
            a.LongName = vars[i]->LongName();
            a.MinMax = firstMinMax && i == 0;
            h = LoadMapChartHistory(*data, a);
        }
        for (const QString &e : h.Errors)
            report(e);
        // Also runs with an empty history, so a closed database clears the line's earlier points.
        chart.SetSeriesPoints(i, h.Points);
        if (i == 0)
            first = h.MinMax;
    }
    return first;
}

TChartPoints MapChartCursorPoints(double x, double bottom, const QList<TChartPoints> &lines)
{
    // The foot is entry 0, so the reading of line i is entry i + 1.
    TChartPoints out{{x, bottom}};
    for (const TChartPoints &l : lines)
        out.append({x, InterpolateSeriesRange(l, 0, int(l.size()) - 1, x, false, false)});
    return out;
}

TMapChartWindow MapChartOpenWindow(TDateTime now, double intervall)
{
    // Times are in days: at 100.0 with an interval of 0.5 the window starts at 99.5 and the axis
    // ends near 100.0014.
    return {now - intervall, now - intervall, now + MapChartTwoMinutes};
}

TMapChartWindow MapChartStartWindow(TDateTime start, double intervall)
{
    return {start, start, start + intervall + MapChartTwoMinutes};
}

QString MapChartTimeFormat(double intervall)
{
    return intervall <= 1 ? QStringLiteral("hh:nn") : QStringLiteral("mm.dd. hh:nn");
}

// The number is formatted on its own: a pattern with the caption inside
// puts the minus sign before the caption ("-Min: 49").
QString MapChartMinLabel(double v) { return QStringLiteral("Min: ") + FormatFloat(QStringLiteral("#0.###"), v); }
QString MapChartMaxLabel(double v) { return QStringLiteral("Max: ") + FormatFloat(QStringLiteral("#0.###"), v); }

} // namespace tv
