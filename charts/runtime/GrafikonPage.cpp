/*
 * Turns the current Grafikon row into a chart and hands it to the screen. A rebuild first settles
 * pending edits of the row, then reads its colours, axes and time window, then loads the lines,
 * and last derives the min/max table from the loaded points. Chart is the state these steps share,
 * so their order matters: the lines need the window, and the table needs the lines. A line whose
 * query fails is reported and stays without points, while the others still load.
 */
#include "charts/runtime/GrafikonPage.h"

#include "charts/runtime/ChartMath.h"
#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "database/Dm.h"
#include "database/tables/ChartTabs.h"
#include "database/vars/Var.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>

namespace tv {

namespace {

// A TDateTime counts days, hence the division by the 86400 seconds of a day.
constexpr double kThreeSeconds = 3.0 / 86400;
constexpr TColor clBtnFace = TColor(0xFF00000Fu);
constexpr TColor clBtnText = TColor(0xFF000012u);
constexpr TColor clSilver = 0x00C0C0C0;
constexpr TColor kShadowColor = 0x0000FF80;   // red 128, green 255, blue 0 (TColor is BGR)

TField *F(TDataSet *d, const char *name) { return d->FieldByName(QLatin1String(name)); }

bool Editing(TDataSet *d) { return d->State() == DataSetState::Edit || d->State() == DataSetState::Insert; }

QString Msg(const std::exception &e) { return QString::fromUtf8(e.what()); }

} // namespace

// Takes the smallest time of each table and sorts these, so the first row of the result is the
// earliest. A table without rows yields null and is filtered out. Ids 3 and 7 give two selects
// joined by one union; the list must hold at least one id, or the outer select has nothing between
// its parentheses.
TSqlText EarliestTimeSql(const QList<int> &valueIds, const SqlDialect &dialect)
{
    TSqlText r;
    QString parts;
    for (int id : valueIds) {
        if (!parts.isEmpty())
            parts += QStringLiteral(" union ");
        parts += QStringLiteral("select min( idopont) as idopont from ") + QStringLiteral(" Saved") + QString::number(id);
    }
    // "idopont>1" is a date comparison (any text passes it in SQLite): the
    // bound is TDateTime 1 as the dialect binds a date-time.
    if (dialect.isSqlServer())
        r.Text = QStringLiteral("select idopont from (") + parts
                 + QStringLiteral(") as T where idopont is not null and (idopont>?) order by idopont");
    else
        r.Text = QStringLiteral("select idopont from (") + parts
                 + QStringLiteral(") where idopont is not null and (idopont>?) order by idopont");
    // Either form of the text holds exactly one "?", so one value is bound however many ids there
    // are.
    r.Values << dialect.dateTimeValue(1);
    return r;
}

TGrafikonPage::TGrafikonPage(QObject *parent) : QObject(parent), GrafikonStartTimer(new QTimer(this))
{
    // With a single shot, starting the timer again while it runs begins the 150 ms anew, so a
    // burst of edits ends in one timeout.
    GrafikonStartTimer->setInterval(150);
    GrafikonStartTimer->setSingleShot(true);
    connect(GrafikonStartTimer, &QTimer::timeout, this, &TGrafikonPage::GrafikonStartTimerTimer);
}

TDataSet *TGrafikonPage::Row() const
{
    if (!Dm || !Dm->GrafikonT || !Dm->GrafikonT->Active() || Dm->GrafikonT->IsEmpty())
        return nullptr;
    return Dm->GrafikonT;
}

// Also returns false when there is no row. A row that is not being edited counts as success, with
// nothing written.
bool TGrafikonPage::PostRow()
{
    TDataSet *g = Row();
    if (!g)
        return false;
    try {
        if (Editing(g))
            g->Post();
        return true;
    } catch (const std::exception &) {
        // Drops the refused edits and reloads the stored data, so that later reads do not see
        // values the database rejected. A second failure is swallowed, because callers rely on the
        // bool and do not expect an exception.
        try {
            g->Cancel();
            g->Requery();
        } catch (const std::exception &) {
        }
        return false;
    }
}

// --- building ---------------------------------------------------------------

void TGrafikonPage::StartGrafikonBtnClick()
{
    // A callback that is not installed does not block the build: the tab then counts as active and
    // the window as not closing.
    if ((Host.ChartTabActive && !Host.ChartTabActive()) || (Host.Closing && Host.Closing()))
        return;
    GrafikonBuilding = true;
    // Clears the flag on every way out, including an exception thrown by a build step.
    struct Reset {
        bool &b;
        ~Reset() { b = false; }
    } reset{GrafikonBuilding};
    PostRow();
    Labels.clear();
    // The rows kept for live refreshes belong to the lines about to be replaced.
    live_.clear();
    BuildChart();
    GrafikonMinMax();
    if (View) {
        View->ShowChart(Chart);
        View->ShowMinMax(Chart.MinMax, Chart.BackColor);
    }
}

void TGrafikonPage::RemoveGrafikons()
{
    PostRow();
    // Runs from the end, so that a removal does not shift the indexes still to come. Only the
    // lines go; the chart's axes and colours stay.
    for (int i = int(Chart.Lines.size()) - 1; i >= 0; --i)
        RemoveGrafikon(i);
    Labels.clear();
    if (View) {
        View->ShowValueLabels(Labels);
        View->ShowChart(Chart);
    }
}

void TGrafikonPage::RemoveGrafikon(int i)
{
    if (i >= 0 && i < Chart.Lines.size())
        Chart.Lines.removeAt(i);
}

// Chart.StartTime and Chart.EndTime must already be read from the row. Newest is not filled here
// and keeps its zeros.
TGrafikonQueryArgs TGrafikonPage::LineArgs(const TGrafikonLine &l, TDateTime now) const
{
    TGrafikonQueryArgs a;
    a.ID = l.ID;
    a.TimeOffset = l.TimeOffset;
    a.Offset = l.Offset;
    a.StartTime = Chart.StartTime;
    a.EndTime = Chart.EndTime;
    a.Now = now;
    return a;
}

void TGrafikonPage::BuildChart()
{
    // These values outlive the reset of Chart: the left axis returns when there is no row, the
    // bottom axis when the row has no usable window.
    const TAxisRange keepLeft = Chart.Left;
    const bool hadBottom = Chart.BottomSet;
    const TDateTime keepMin = Chart.BottomMin, keepMax = Chart.BottomMax;
    Chart = TGrafikonChart();
    if (Dm && Dm->IntervallT && Dm->IntervallT->Active())
        for (int i = 0; i < Dm->IntervallT->RecordCount(); ++i)
            Chart.Intervals.append({Dm->IntervallT->FieldValue(i, F(Dm->IntervallT, "IdoStr")->Index()).toString(),
                                    Dm->IntervallT->FieldValue(i, F(Dm->IntervallT, "IdoValue")->Index()).toDouble()});
    TDataSet *g = Row();
    if (!g) {
        Chart.Left = keepLeft;
        return;
    }
    auto colorOr = [g](const char *name, TColor def) {
        TField *f = F(g, name);
        return f->IsNull() ? def : TColor(f->AsInteger());
    };
    Chart.BackColor = colorOr("BackGroundColor", clBtnFace);
    Chart.ForeColor = colorOr("ForeColor", clBtnText);
    Chart.GridColor = colorOr("GridColor", clSilver);
    Chart.GridLeftColor = colorOr("GridLeftColor", clSilver);
    // A fixed range needs both bounds. If either field is null, the range stays as TAxisRange
    // initialises it.
    auto axis = [g](const char *mn, const char *mx) {
        TAxisRange r;
        if (!F(g, mn)->IsNull() && !F(g, mx)->IsNull()) {
            r.Automatic = false;
            r.Min = F(g, mn)->AsFloat();
            r.Max = F(g, mx)->AsFloat();
        }
        return r;
    };
    Chart.Left = axis("MinimumLeft", "MaximumLeft");
    Chart.Right = axis("MinimumRight", "MaximumRight");
    Chart.Name = F(g, "Grafikon")->AsString();
    Chart.StartTime = F(g, "StartTime")->AsDateTime();
    Chart.EndTime = F(g, "EndTime")->AsDateTime();
    Chart.Intervallum = F(g, "Intervallum")->IsNull() ? 1 : F(g, "Intervallum")->AsFloat();
    Chart.EmphaSized = int(F(g, "EmphaSized")->AsInteger());
    Chart.Trend = F(g, "Trend")->AsBoolean();
    Chart.MinMax = F(g, "MinMax")->AsBoolean();
    const TDateTime now = TClock::Now();
    // Both times must be filled and the start strictly before the end; equal times count as no
    // window.
    const bool window = !F(g, "StartTime")->IsNull() && !F(g, "EndTime")->IsNull() && Chart.StartTime < Chart.EndTime;
    if (window) {
        Chart.BottomSet = true;
        Chart.BottomMin = Chart.StartTime;
        // The axis ends at the present when the window reaches beyond it. At 14:30:00, an end of
        // 18:00 gives 14:30:03 and an end of 12:00 gives 12:00:03.
        Chart.BottomMax = (Chart.EndTime > now ? now : Chart.EndTime) + kThreeSeconds;
    } else if (hadBottom) {
        // A reversed or empty window leaves the bottom axis as it was.
        Chart.BottomSet = true;
        Chart.BottomMin = keepMin;
        Chart.BottomMax = keepMax;
    }
    // Up to one day the hour and minute suffice; a span of 7 days needs the day number too.
    Chart.BottomFormat = Chart.Intervallum <= 1 ? QStringLiteral("HH:NN") : QStringLiteral("DD. HH:NN");
    Chart.Dim3 = F(g, "Dim3")->AsBoolean();
    if (!Dm->ConnectData)
        return;
    try {
        QSqlQuery q = Dm->ConnectData->Prepare(
            QStringLiteral("select * from grafikonlines where grafikonid=? order by emphasized desc, id"));
        q.addBindValue(F(g, "ID")->AsInteger());
        if (!q.exec())
            throw EDatabaseError(q.lastError().text());
        // Copies all records before loading any line, because each line runs its own queries on
        // the same connection and this one should be read to its end by then.
        QList<QSqlRecord> rows;
        while (q.next())
            rows.append(q.record());
        bool rightUsed = false;
        for (const QSqlRecord &rec : rows) {
            // Checked before each line, since loading can take long; lines already loaded stay in
            // the chart.
            if (Host.Closing && Host.Closing())
                break;
            if (rec.value(QStringLiteral("ID")).isNull())
                continue;
            // A reversed or empty window leaves the lines empty.
            AddGrafikonLine(rec, Chart.Name, window ? now : -1);
            // The last entry is the line itself, because AddGrafikonLine appends an emphasis
            // shadow before its line.
            rightUsed = rightUsed || !Chart.Lines.last().LeftAxis;
        }
        Chart.RightMirrorsLeft = !rightUsed;
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba a grafikon lekérdezésben. ") + Chart.Name + QStringLiteral(", ") + Msg(e));
    }
}

void TGrafikonPage::AddGrafikonLine(const QSqlRecord &rec, const QString &chartName, TDateTime now)
{
    auto v = [&rec](const char *name) { return rec.value(QLatin1String(name)); };
    TGrafikonLine l;
    l.Typ = 0;
    // Tag identifies the line's record and ID the logged variable, so two lines of the same
    // variable still differ by Tag.
    l.Tag = v("ID").toInt();
    l.ID = v("ValueID").toInt();
    l.Offset = v("Offset").toDouble();
    l.TimeOffset = v("TimeOffset").toDouble();
    l.AvgType = v("Average").toInt();
    l.GStyle = v("GStyle").toInt();
    l.LineWidth = v("LineWidth").isNull() ? 1 : v("LineWidth").toInt();
    l.LineStyle = v("LineStyle").toInt();
    l.LeftAxis = v("LeftAxis").toBool();
    l.Color = TColor(v("Color").toLongLong());
    l.Active = v("Visible").toBool();
    // A line with an average type is drawn in steps whatever its Stair field says.
    l.Stairs = v("Stair").toBool() || l.AvgType > 0;
    l.InvertedStairs = v("Invert").toBool();
    l.EmphaSized = v("EmphaSized").toBool();

    // The legend shows the variable's long name, or block and name; a line
    // whose variable is no longer logged is named by its ID.
    QString valueName;
    TDataSet *saved = Dm->SavedFieldsT;
    const QList<Variant> key{Variant(qint64(l.ID))};
    // Looking up the ID by itself tests whether the variable exists: null means no such row.
    if (saved && saved->Active() && !saved->Lookup(QStringLiteral("ID"), key, QStringLiteral("ID")).isNull()) {
        valueName = saved->Lookup(QStringLiteral("ID"), key, QStringLiteral("ValueName")).toString();
        const QString longName = saved->Lookup(QStringLiteral("ID"), key, QStringLiteral("LongName")).toString();
        const QString block = saved->Lookup(QStringLiteral("ID"), key, QStringLiteral("Block")).toString();
        // Block "Boiler" and name "Temp" give "Boiler.Temp", unless a long name is filled.
        l.Title = !longName.isEmpty() ? longName : (block.isEmpty() ? valueName : block + QLatin1Char('.') + valueName);
    } else {
        l.Title = QStringLiteral("ID:") + QString::number(l.ID);
        valueName = l.Title;
    }

    // A negative now means there is no usable window: nothing is queried, but the line is still
    // appended, without points. The connection was checked by BuildChart.
    if (now >= 0) {
        const TGrafikonQueryArgs args = LineArgs(l, now);
        try {
            l.Points = LoadGrafikonLine(*Dm->ConnectData, args, l.AvgType);
        } catch (const std::exception &e) {
            // The error stays with the line and goes no further, so BuildChart continues with the
            // next record.
            l.Error = Msg(e);
            ErrorInfo(QStringLiteral("Hiba a grafikon lekérdezésben. ") + chartName + QLatin1Char(',') + valueName
                      + QStringLiteral(", ") + l.Error + QStringLiteral(",  ")
                      + GrafikonSQL(args, Dm->ConnectData->Dialect()).Text);
        }
    }
    if (l.EmphaSized) {
        // Copied after loading, so the shadow has the same points and Tag. Typ 2 keeps it out of
        // GrafikonMinMax.
        TGrafikonLine shadow = l;
        shadow.Typ = 2;
        shadow.InLegend = false;
        shadow.Color = kShadowColor;
        shadow.Transparency = 50;
        shadow.LineStyle = 0;
        Chart.Lines.append(shadow);
    }
    Chart.Lines.append(l);
}

void TGrafikonPage::GrafikonMinMax()
{
    TDataSet *t = Dm ? Dm->GMinMaxT : nullptr;
    if (!t)
        return;
    // Keeps attached controls from following each appended row until EnableControls below.
    t->DisableControls();
    t->Close();
    t->Open();
    t->EmptyTable();
    for (const TGrafikonLine &l : Chart.Lines) {
        // Only the lines themselves: value labels and emphasis shadows are
        // drawings, and a shadow's row would hide the line's own "Most".
        if (l.Typ != 0 || l.Points.isEmpty())
            continue;
        // Starts from the first point instead of zero: points -5 and -2 must give a maximum of -2.
        // The average is the plain mean of the points, not weighted by time, so 10, 10 and 40 give
        // 20.
        double mn = l.Points.first().Y, mx = mn, sum = 0;
        for (const TChartPoint &p : l.Points) {
            mn = std::min(mn, p.Y);
            mx = std::max(mx, p.Y);
            sum += p.Y;
        }
        // Stays an empty Variant when the variable is not found, so the row is still written
        // without a present value.
        Variant now;
        if (Dm->Vars)
            if (TVar *var = Dm->Vars->GetVarByID(l.ID))
                now = Variant(var->AsDouble());
        t->AppendRecord({{QStringLiteral("ValueId"), Variant(qint64(l.ID))},
                         {QStringLiteral("Grafikon"), Variant(l.Title.left(30))},
                         {QStringLiteral("Maximum"), Variant(mx)},
                         {QStringLiteral("Minimum"), Variant(mn)},
                         {QStringLiteral("AvgValue"), Variant(sum / double(l.Points.size()))},
                         {QStringLiteral("Color"), Variant(qint64(l.Color))},
                         {QStringLiteral("Now"), now}});
    }
    // The cursor returns to the first row before the controls wake up.
    t->First();
    t->EnableControls();
}

} // namespace tv
