// The chart tab's navigation, the delayed start, the tab switch, the live
// refresh and the mouse read-out.
#include "charts/runtime/ChartMath.h"
#include "charts/runtime/GrafikonDefs.h"
#include "charts/runtime/GrafikonPage.h"
#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "database/Dm.h"
#include "database/tables/ChartTabs.h"
#include "database/Connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace tv {

namespace {

constexpr double kMinute = 1.0 / 1440;

TField *F(TDataSet *d, const char *name) { return d->FieldByName(QLatin1String(name)); }
bool Editing(TDataSet *d) { return d->State() == DataSetState::Edit || d->State() == DataSetState::Insert; }
// A row already being edited or inserted keeps its pending changes; they go out with the next
// post.
void EditRow(TDataSet *d)
{
    if (!Editing(d))
        d->Edit();
}
// The window length in days; a null counts as one day.
double Intervallum(TDataSet *g) { return F(g, "Intervallum")->IsNull() ? 1 : F(g, "Intervallum")->AsFloat(); }

} // namespace

// Gates the three forward moves. GrafikonLastBtnClick puts the end ten minutes past now, so after
// it they do nothing until that time has gone by.
bool TGrafikonPage::EndBeforeNow() const
{
    TDataSet *g = Row();
    return g && F(g, "EndTime")->AsDateTime() < TClock::Now();
}

// Shifts are in days. The backward moves switch Trend off, since the start timer and the tab
// switch would otherwise pull the window back to the present; the forward moves leave Trend as it
// is.
void TGrafikonPage::MoveWindow(double dStart, double dEnd, bool trendOff)
{
    TDataSet *g = Row();
    if (!g)
        return;
    EditRow(g);
    F(g, "StartTime")->SetAsDateTime(F(g, "StartTime")->AsDateTime() + dStart);
    F(g, "EndTime")->SetAsDateTime(F(g, "EndTime")->AsDateTime() + dEnd);
    if (trendOff)
        F(g, "Trend")->SetAsBoolean(false);
    PostRow();
    StartGrafikonBtnClick();
}

void TGrafikonPage::GrafikonFirstBtnClick()
{
    TDataSet *g = Row();
    if (!g || !Dm->ConnectData)
        return;
    QList<int> ids;
    // A failure here is silent: with no IDs collected, the window stays where it is.
    try {
        QSqlQuery q = Dm->ConnectData->Prepare(
            QStringLiteral("select ValueID from GrafikonLines where GrafikonID=? and ValueID is not null order by ID"));
        q.addBindValue(F(g, "ID")->AsInteger());
        if (q.exec())
            while (q.next())
                ids.append(q.value(0).toInt());
    } catch (const std::exception &) {
    }
    if (ids.isEmpty())
        return;
    const TSqlText sql = EarliestTimeSql(ids, Dm->ConnectData->Dialect());
    TDateTime first = 0;
    bool found = false;
    try {
        QSqlQuery q = Dm->ConnectData->Prepare(sql.Text);
        for (const QVariant &v : sql.Values)
            q.addBindValue(v);
        if (!q.exec())
            throw EDatabaseError(q.lastError().text());
        // Nulls and unreadable times are passed over; the first readable one ends the loop.
        while (!found && q.next()) {
            const QVariant v = q.value(0);
            if (v.typeId() == QMetaType::QDateTime) {
                first = DateTimeFromQ(v.toDateTime());
                found = true;
            } else {
                found = SqlDialect::parseStoredDateTime(v.toString(), first);
            }
        }
    } catch (const std::exception &e) {
        ErrorInfo(QString::fromUtf8(e.what()) + QStringLiteral("\r\r") + sql.Text);
        return;
    }
    if (!found)
        return;   // nothing logged: the window stays
    EditRow(g);
    F(g, "StartTime")->SetAsDateTime(first);
    // With an interval of 1 day and the first row at 100, the window becomes 100 to about 101.007,
    // the interval plus ten minutes.
    F(g, "EndTime")->SetAsDateTime(first + Intervallum(g) + 10 * kMinute);
    F(g, "Trend")->SetAsBoolean(false);
    PostRow();
    StartGrafikonBtnClick();
}

void TGrafikonPage::GrafikonRewindBtnClick()
{
    if (TDataSet *g = Row())
        MoveWindow(-10 * Intervallum(g), -10 * Intervallum(g), true);
}

void TGrafikonPage::GrafikonPrevBtnClick()
{
    if (TDataSet *g = Row())
        MoveWindow(-Intervallum(g), -Intervallum(g), true);
}

// A tenth of the window: 2.4 hours when the interval is one day.
void TGrafikonPage::GrafikonLeftBtnClick()
{
    if (TDataSet *g = Row())
        MoveWindow(-Intervallum(g) / 10, -Intervallum(g) / 10, true);
}

void TGrafikonPage::GrafikonRightBtnClick()
{
    if (TDataSet *g = Row(); g && EndBeforeNow())
        MoveWindow(Intervallum(g) / 10, Intervallum(g) / 10, false);
}

void TGrafikonPage::GrafikonNextBtnClick()
{
    if (TDataSet *g = Row(); g && EndBeforeNow())
        MoveWindow(Intervallum(g), Intervallum(g), false);
}

// The check looks at the end before the move, so the new window may reach past now.
void TGrafikonPage::GrafikonForwardBtnClick()
{
    if (TDataSet *g = Row(); g && EndBeforeNow())
        MoveWindow(10 * Intervallum(g), 10 * Intervallum(g), false);
}

// The window runs from one interval before now to ten minutes after it. The live refresh passes
// false because it replaces the points itself and needs no full rebuild.
void TGrafikonPage::GrafikonLastBtnClick(bool rebuild)
{
    TDataSet *g = Row();
    if (!g)
        return;
    const TDateTime now = TClock::Now();
    EditRow(g);
    F(g, "EndTime")->SetAsDateTime(now + 10 * kMinute);
    F(g, "StartTime")->SetAsDateTime(now - Intervallum(g));
    PostRow();
    if (rebuild)
        StartGrafikonBtnClick();
}

// --- the tab's editors ----------------------------------------------------------

void TGrafikonPage::RestartStartTimer()
{
    // Stopping first restarts the full delay, so a run of quick edits leads to one rebuild after
    // the last of them.
    GrafikonStartTimer->stop();
    GrafikonStartTimer->start();
}

// The row is left in edit state; the timer's tick posts it and rebuilds the chart.
void TGrafikonPage::SetStartTime(TDateTime t)
{
    if (TDataSet *g = Row()) {
        EditRow(g);
        F(g, "StartTime")->SetAsDateTime(t);
        RestartStartTimer();
    }
}

void TGrafikonPage::SetEndTime(TDateTime t)
{
    if (TDataSet *g = Row()) {
        EditRow(g);
        F(g, "EndTime")->SetAsDateTime(t);
        RestartStartTimer();
    }
}

// Only the stored length changes here. With Trend on, the tick recomputes the start from it;
// otherwise the window keeps its bounds until a move that uses the length.
void TGrafikonPage::SetIntervallum(double days)
{
    if (TDataSet *g = Row()) {
        EditRow(g);
        F(g, "Intervallum")->SetAsFloat(days);
        RestartStartTimer();
    }
}

// No ID stores a null, meaning no emphasised line; the tick carries the choice over to
// GrafikonLines.
void TGrafikonPage::SetEmphaSized(std::optional<int> lineId)
{
    if (TDataSet *g = Row()) {
        EditRow(g);
        if (lineId)
            F(g, "EmphaSized")->SetAsInteger(*lineId);
        else
            F(g, "EmphaSized")->Clear();
        RestartStartTimer();
    }
}

// Unlike the other editors this posts at once and updates the view directly, without the delayed
// rebuild.
void TGrafikonPage::SetMinMax(bool on)
{
    TDataSet *g = Row();
    if (!g)
        return;
    EditRow(g);
    F(g, "MinMax")->SetAsBoolean(on);
    PostRow();
    Chart.MinMax = on;
    if (View)
        View->ShowMinMax(on, Chart.BackColor);
}

void TGrafikonPage::GrafikonStartTimerTimer()
{
    GrafikonStartTimer->stop();
    // This comes before PostRow, so a tick while a new definition is being inserted does not post
    // the unfinished row.
    if ((Host.Closing && Host.Closing()) || GrafikonInserting)
        return;
    PostRow();
    TDataSet *g = Row();
    // Pending edits are already posted by now, even if the chart tab is not the active one. A host
    // function that is not set does not block the build.
    if ((Host.PagesEnabled && !Host.PagesEnabled()) || (Host.ChartTabActive && !Host.ChartTabActive()) || !g
        || GrafikonPageChanging || GrafikonBuilding)
        return;
    if (F(g, "Trend")->AsBoolean()) {
        const TDateTime now = TClock::Now();
        EditRow(g);
        F(g, "StartTime")->SetAsDateTime(now - Intervallum(g));
        F(g, "EndTime")->SetAsDateTime(now + 10 * kMinute);
        if (!PostRow()) {
            // Closing and reopening drops the edit that could not be posted. The row has to be
            // fetched again, and it may be gone if the reopening failed.
            try {
                g->Close();
                g->Open();
            } catch (const std::exception &) {
            }
            g = Row();
            if (!g)
                return;
        }
    }
    // The emphasised line is stored on the lines; a failure leaves them as
    // they are, said on the error line, and the chart is drawn all the same.
    try {
        // All of the chart's lines are cleared before one is set, so a previously emphasised line
        // does not keep its flag. A null EmphaSized leaves them all cleared.
        Dm->ConnectData->Execute(QStringLiteral("Update GrafikonLines set emphasized=0 where GrafikonID=?"),
                                 {F(g, "ID")->AsInteger()});
        if (!F(g, "EmphaSized")->IsNull())
            Dm->ConnectData->Execute(QStringLiteral("Update GrafikonLines set emphasized=1 where ID=?"),
                                     {F(g, "EmphaSized")->AsInteger()});
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba a kiemelt grafikon vonal mentésekor. ") + QString::fromUtf8(e.what()));
    }
    // The updates above went straight to the database, so the open dataset must be reread to see
    // the new flags.
    try {
        if (Dm->GrafikonLinesT) {
            if (Dm->GrafikonLinesT->Active())
                Dm->GrafikonLinesT->Requery();
            else
                Dm->GrafikonLinesT->Open();
        }
    } catch (const std::exception &) {
    }
    StartGrafikonBtnClick();
}

void TGrafikonPage::GrafikonPagesChange()
{
    // While this is set, a tick of the start timer does not build the chart. The local object
    // clears it on every way out, early returns and exceptions included.
    GrafikonPageChanging = true;
    struct Reset {
        bool &b;
        ~Reset() { b = false; }
    } reset{GrafikonPageChanging};
    TDataSet *g = Dm ? Dm->GrafikonT : nullptr;
    if (!g || !g->Active())
        return;
    try {
        // Pending edits belong to the old tab's row and must be posted before the record changes.
        PostRow();
        const QList<TChartTab> tabs = ChartTabs(*g);
        if (TabIndex < 0 || TabIndex >= tabs.size())
            return;
        g->DisableControls();
        // Row counts from 0 and the record number from 1: a tab with Row 2 is record 3.
        g->SetRecNo(tabs[TabIndex].Row + 1);
        g->EnableControls();
        if (View)
            View->SetDeleteVisible(ChartRightsReach(Host.UserRights ? Host.UserRights() : QString(), F(g, "Rights")->AsString()));
        // A trend chart is first moved up to the present; the others open on their stored window.
        if (F(g, "Trend")->AsBoolean())
            GrafikonLastBtnClick(true);
        else
            StartGrafikonBtnClick();
    } catch (const std::exception &e) {
        ErrorInfo(QString::fromUtf8(e.what()));
    }
    if (TDataSet *row = Row(); row && View) {
        View->SelectChartInTrees(F(row, "Grafikon")->AsString());
        View->ShowMinMax(F(row, "MinMax")->AsBoolean(), Chart.BackColor);
    }
}

void TGrafikonPage::WMGrafikonRefresh()
{
    // A zoomed chart is left alone, so live data does not move the part the user is looking at.
    if (GrafikonZoomed)
        return;
    try {
        TDataSet *g = Row();
        if (!g || !F(g, "Trend")->AsBoolean())
            return;
        TDateTime now = TClock::Now();
        const TDateTime end = F(g, "EndTime")->AsDateTime();
        // Only a window ending within half an hour of now is followed: at 12:00, an end from 11:30
        // to 12:30.
        if (!(now - 30 * kMinute <= end && end <= now + 30 * kMinute))
            return;
        // Once now has passed the end, the window moves on and gains ten minutes of room, so the
        // following refreshes leave it in place until those are used up.
        if (end < now)
            GrafikonLastBtnClick(false);
        Chart.StartTime = F(g, "StartTime")->AsDateTime();
        Chart.EndTime = F(g, "EndTime")->AsDateTime();
        now = TClock::Now();
        for (TGrafikonLine &l : Chart.Lines) {
            // Averaged lines keep their buckets; a failing line is skipped.
            if (l.Typ != 0 || l.AvgType > 0 || !Dm->ConnectData)
                continue;
            try {
                ApplyRefreshed(l, RefreshRawLine(l, now));
            } catch (const std::exception &) {
            }
        }
        Chart.BottomSet = true;
        Chart.BottomMin = Chart.StartTime;
        // The axis stops at now, so the ten minutes of room at the end are not drawn as empty
        // space.
        Chart.BottomMax = std::min(Chart.EndTime, now);
        if (View)
            View->RefreshPoints(Chart);
        GrafikonMinMax();
    } catch (const std::exception &) {
    }
}

// Returns the points of a line that is not averaged. The rows already read are kept per Tag in
// live_, so a normal refresh fetches only those with a higher ID and then trims, shifts and sorts
// in memory.
TChartPoints TGrafikonPage::RefreshRawLine(const TGrafikonLine &l, TDateTime now)
{
    const TGrafikonQueryArgs a = LineArgs(l, now);
    TLiveRows *lr = nullptr;
    for (TLiveRows &x : live_)
        if (x.Tag == l.Tag)
            lr = &x;
    if (!lr) {
        live_.append(TLiveRows());
        lr = &live_.last();
        lr->Tag = l.Tag;
    }
    TConnection &c = *Dm->ConnectData;
    const QString t = GrafikonTablePiece(l.ID);
    // Kept statements: each refresh of a line binds and runs the same text.
    const bool first = lr->LastId < 0 || a.StartTime < lr->Start;
    const QString head = QStringLiteral("select avalue, idopont, id from ") + t;
    // The inner select finds the highest ID logged before the window, whose value is in force at
    // its start. If there is none, coalesce gives 0 and reading begins with the first row.
    TKeptQuery kept = c.Kept(head
                             + (first ? QStringLiteral(" where id >= coalesce((select max(id) from ") + t
                                            + QStringLiteral(" where idopont <?), 0) order by id")
                                      : QStringLiteral(" where id > ? order by id")));
    QSqlQuery &q = *kept;
    if (first) {
        // First refresh after a build (or a window that moved back): from the
        // row before the window on.
        lr->Rows.clear();
        lr->Start = a.StartTime;
        q.bindValue(0, GrafikonStartTimeSql(a, 0, c.Dialect()));
    } else {
        q.bindValue(0, lr->LastId);
    }
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    while (q.next()) {
        // Null rows are kept too: a null as the newest row must be able to suppress the closing
        // point below.
        TLiveRow r{0, 0, q.value(0).isNull(), q.value(2).toLongLong()};
        r.V = q.value(0).toDouble();
        const QVariant tv = q.value(1);
        if (tv.typeId() == QMetaType::QDateTime)
            r.T = DateTimeFromQ(tv.toDateTime());
        else if (!SqlDialect::parseStoredDateTime(tv.toString(), r.T))
            continue;
        lr->Rows.append(r);
        lr->LastId = std::max(lr->LastId, r.ID);
    }
    // A table without rows must not look unread for ever; from 0 on, the next refresh asks only
    // for new IDs.
    if (lr->LastId < 0)
        lr->LastId = 0;
    // The bounds as the full statement compares them: at the millisecond
    // text the logger stores.
    auto bound = [](const QVariant &v) {
        TDateTime x = 0;
        SqlDialect::parseStoredDateTime(v.toString(), x);
        return x;
    };
    // The SQLite form is used whatever the connection's dialect, because these bounds are parsed
    // here and not sent to the server.
    const TDateTime start = bound(GrafikonStartTimeSql(a, 0, SqlDialect::sqlite()));
    const TDateTime upper = bound(GrafikonEndTimeSql(a, true, 0, SqlDialect::sqlite()));
    const TDateTime end = bound(GrafikonEndTimeSql(a, false, 0, SqlDialect::sqlite()));
    // Slide: of the rows before the window only the last one stays.
    qsizetype k = 0;
    // With a start of 10:00 and rows at 9:40, 9:50 and 10:05, k is 2 and one row is removed; 9:50
    // stays to give the value at the left edge.
    while (k < lr->Rows.size() && lr->Rows[k].T < start)
        ++k;
    if (k > 1)
        lr->Rows.remove(0, k - 1);
    const bool rowBefore = !lr->Rows.isEmpty() && lr->Rows.first().T < start;
    // The offset in days is cut to whole minutes: 0.01 day is 14.4 minutes and shifts by 14.
    const qint64 minutes = qint64(std::trunc(l.TimeOffset * 24 * 60));
    auto shifted = [minutes](TDateTime x) {
        if (minutes == 0 || !std::isfinite(double(minutes)))
            return x;
        TDateTime y = 0;
        // Going through the stored text rounds the shifted time to the precision of the logged
        // times.
        SqlDialect::parseStoredDateTime(SqlDialect::storedDateTime(x + double(minutes) / 1440, true), y);
        return y;
    };
    struct P {
        TChartPoint p;
        qint64 id;
    };
    QVector<P> pts;
    pts.reserve(lr->Rows.size() + 1);
    for (qsizetype i = 0; i < lr->Rows.size(); ++i) {
        const TLiveRow &r = lr->Rows[i];
        const bool inside = r.T >= start && r.T <= upper;
        // The one row before the window is let through as well, so the line enters from the left
        // instead of starting at its first row inside.
        if (r.Null || !(inside || (i == 0 && rowBefore)))
            continue;
        pts.append({{shifted(r.T), l.Offset == 0 ? r.V : r.V + l.Offset}, r.ID});
    }
    // The closing row: the newest row at or before the end, at the end.
    const TLiveRow *closing = nullptr;
    for (qsizetype i = lr->Rows.size() - 1; i >= 0 && !closing; --i)
        if (lr->Rows[i].T <= end)
            closing = &lr->Rows[i];
    // This extends the last value to the window's end, so a variable that has not changed lately
    // still reaches it. If the newest row is null, the line ends at its last point.
    if (closing && !closing->Null)
        pts.append({{bound(GrafikonEndTimeSql(a, false, -l.TimeOffset, SqlDialect::sqlite())),
                     l.Offset == 0 ? closing->V : closing->V + l.Offset},
                    closing->ID});
    // Equal times fall back on the ID. The closing point shares its row's ID and was appended
    // last, so the stable sort keeps it behind that row.
    const auto before = [](const P &x, const P &y) { return x.p.X < y.p.X || (x.p.X == y.p.X && x.id < y.id); };
    // Rows come by ID, which is mostly time order: the check is cheaper than the sort.
    if (!std::is_sorted(pts.begin(), pts.end(), before))
        std::stable_sort(pts.begin(), pts.end(), before);
    TChartPoints out;
    out.reserve(pts.size());
    for (const P &p : pts)
        out.append(p.p);
    return out;
}

void TGrafikonPage::ApplyRefreshed(TGrafikonLine &line, const TChartPoints &pts)
{
    line.Points = pts;
    for (TGrafikonLine &s : Chart.Lines)
        if (s.Typ == 2 && s.Tag == line.Tag)
            s.Points = pts;   // the shadow shares its line's rows
}

// --- mouse ------------------------------------------------------------------------

TReadOut TGrafikonPage::MouseMove(TDateTime x, double yLeft, double yRight)
{
    TReadOut r;
    if (Chart.Lines.isEmpty())
        return r;
    r.Visible = true;
    // The first line found on each side decides which axes have a read-out.
    const TGrafikonLine *left = nullptr, *right = nullptr;
    for (const TGrafikonLine &l : Chart.Lines) {
        if (!left && l.LeftAxis)
            left = &l;
        if (!right && !l.LeftAxis)
            right = &l;
    }
    const bool rightShown = right || (Chart.RightMirrorsLeft && left);
    r.AVisible = left;
    r.A = FormatFloat(QStringLiteral(",#0.##"), yLeft) + QStringLiteral(" \u25BA");
    // Without a line on the right axis, the right read-out repeats the left value.
    r.B = QStringLiteral("\u25C4 ") + FormatFloat(QStringLiteral(",#0.##"), rightShown && right ? yRight : yLeft);
    r.X = FormatDateTime(QStringLiteral("YYYY.MM.DD. HH:NN:SS"), x);
    // The time text above keeps the real mouse position; only the labels are held inside the axis.
    // The inner max is needed because std::clamp is undefined when the upper bound is below the
    // lower.
    if (Chart.BottomSet)
        x = std::clamp(x, Chart.BottomMin, std::max(Chart.BottomMin, Chart.BottomMax));
    // Moving the mouse straight up or down changes no label, so the interpolation is skipped.
    if (x != GrafikonLabelX) {
        GrafikonLabelX = x;
        NewGrafikonLabels();
    }
    return r;
}

void TGrafikonPage::NewGrafikonLabels()
{
    Labels.clear();
    for (const TGrafikonLine &l : Chart.Lines) {
        if (l.Typ != 0 || !l.InLegend || !l.Active)
            continue;
        const double v = InterpolateLineSeries(&l, GrafikonLabelX);
        // The points include the offset, so it is taken off for the text but not for the position:
        // a stored 20 with Offset 5 is labelled 20 at height 25.
        QString text = FormatFloat(QStringLiteral("#0.###"), v - l.Offset);
        // The arrow marks a line shifted in time: 20-> for a positive offset, <-20 for a negative
        // one.
        if (l.TimeOffset > 0)
            text += QStringLiteral("->");
        else if (l.TimeOffset < 0)
            text = QStringLiteral("<-") + text;
        Labels.append({l.Tag, l.LeftAxis, GrafikonLabelX, v, text, l.Color});
    }
    if (View)
        View->ShowValueLabels(Labels);
}

void TGrafikonPage::Zoomed()
{
    // From here on WMGrafikonRefresh returns at once, so the zoomed section stays still.
    GrafikonZoomed = true;
    GrafikonMinMax();
}

// The chart's own flag changes first and keeps its new state even if storing Visible fails. Active
// also decides whether the line gets value labels and is exported.
void TGrafikonPage::ClickLegend(int tag, bool on)
{
    for (TGrafikonLine &l : Chart.Lines)
        if (l.Tag == tag && l.Typ == 0)
            l.Active = on;
    TDataSet *lines = Dm ? Dm->GrafikonLinesT : nullptr;
    try {
        if (lines && lines->Active() && lines->Locate(QStringLiteral("ID"), {Variant(qint64(tag))})) {
            lines->Edit();
            F(lines, "Visible")->SetAsBoolean(on);
            lines->Post();
        }
    } catch (const std::exception &e) {
        ErrorInfo(QString::fromUtf8(e.what()));
    }
}

void TGrafikonPage::ClickSeries(int tag)
{
    // A negative tag stands for the same line: -12 and 12 both look up ID 12.
    const int id = std::abs(tag);
    TDataSet *lines = Dm ? Dm->GrafikonLinesT : nullptr;
    TDataSet *g = Row();
    // Besides checking that the line exists, Locate leaves it as the current row of the lines
    // dataset.
    if (!g || !lines || !lines->Active() || !lines->Locate(QStringLiteral("ID"), {Variant(qint64(id))}))
        return;
    try {
        EditRow(g);
        F(g, "EmphaSized")->SetAsInteger(id);
        PostRow();
    } catch (const std::exception &e) {
        ErrorInfo(QString::fromUtf8(e.what()));
    }
    // The tick that follows writes the emphasis to the lines and rebuilds the chart.
    RestartStartTimer();
}

} // namespace tv
