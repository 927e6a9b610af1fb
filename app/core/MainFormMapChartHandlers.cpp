// The handlers of map charts and pop-up charts: the trend button, the
// interval and start pickers, and the measuring cursor.
#include "app/core/MainForm.h"
#include "charts/runtime/ChartMath.h"
#include "charts/runtime/MapChart.h"
#include "common/Clock.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include <algorithm>

namespace tv {

namespace {

// Serves the charts on the map screens by turning a QObject into a TMapChartHandle and finding the
// dataset row that configures it. The trend button and the pickers take their time span from the
// row's Intervall, set the axis and then load the lines through loadLines. The cursor handlers
// share a drag state: the press fills MoveGrafikonCount, MoveSerie, MoveChart and MoveGrafikon,
// and the move and release handlers work from these. Errors in the button and picker handlers are
// shown to the user, while those in the cursor handlers are swallowed.
const QString kPickersMissing = QStringLiteral("A dátum vagy az idő beállító komponens nem található!");

// The chart's row: a pop-up chart window's own row, else the Controls row
// of its Tag (a chart on a pop-up map is a Controls row too).
TDataSet *chartRow(TMainForm &mf, QObject *chart, bool *popup = nullptr)
{
    if (popup)
        *popup = false;
    for (TPopupMapForm *f : mf.Popups.PopupMapList) {
        if (!f->Grafikon || !f->Window || !f->ControlsT)
            continue;
        // The walk goes up the parents because the chart can sit at any depth inside the pop-up's
        // window.
        for (QObject *o = chart; o; o = o->parent())
            if (o == f->Window->WindowObject()) {
                if (popup)
                    *popup = true;
                // An empty pop-up table gives a null row, but popup is already true, so the caller
                // still knows where the chart lives.
                return f->ControlsT->IsEmpty() ? nullptr : f->ControlsT.get();
            }
    }
    auto *handle = dynamic_cast<TMapChartHandle *>(chart);
    if (!handle || !Dm || !Dm->ControlsT || !Dm->ControlsT->Active())
        return nullptr;
    // Locate moves the shared ControlsT, and the result is that table standing on the found
    // record. The row is therefore valid only until something else moves ControlsT.
    return Dm->ControlsT->Locate(QStringLiteral("ID"), Variant(handle->ControlID())) ? Dm->ControlsT : nullptr;
}

// The value is subtracted from and added to TDateTime directly, so it is counted in days: 0.25 is
// six hours.
double rowIntervall(const TDataSet &row) { return row.FieldByName(QStringLiteral("Intervall"))->AsFloat(); }

TMinMax loadLines(TMainForm &mf, TMapChartHandle &chart, const QList<TVar *> &vars, const TMapChartHistoryArgs &a,
                  bool firstMinMax)
{
    return LoadMapChartLines(chart, vars, a, firstMinMax, [&mf](const QString &e) { mf.WErrorInfo(e); });
}

void fillCursor(TMainForm &mf, TMapChartHandle &chart, double x)
{
    QList<TChartPoints> lines;
    // The smaller count wins: with MoveGrafikonCount 3 and two series in the chart, two lines are
    // measured.
    for (int i = 0; i < std::min(mf.MoveGrafikonCount, chart.SeriesCount()); ++i)
        lines << chart.SeriesPoints(i);
    chart.ShowCursor(MapChartCursorPoints(x, chart.LeftMinimum(), lines), chart.BottomLabel(x));
}

} // namespace

void TMainForm::TrendButtonClick(QObject *Sender)
{
    // The sender is the button, and the chart is its parent.
    auto *chart = dynamic_cast<TMapChartHandle *>(Sender ? Sender->parent() : nullptr);
    if (!chart)
        return;
    try {
        TDataSet *row = chartRow(*this, Sender->parent());
        if (!chart->HasPickers()) {
            WErrorInfo(kPickersMissing);
            return;
        }
        if (!row || !chart->TrendDown())
            return;   // released: the chart keeps its points
        // The clock is read once, so the pickers, the axis and the loaded history share the same
        // start. At 12:00 with an Intervall of 0.25, all three begin at 06:00.
        const TDateTime now = TClock::Now();
        const double intervall = rowIntervall(*row);
        const TDateTime start = now - intervall;
        chart->SetPickersQuietly(start);
        chart->SetBottomRange(start, now + MapChartTwoMinutes);
        TMapChartHistoryArgs a;
        a.Start = start;
        a.LastBefore = false;
        a.ReportWindowErrors = false;
        loadLines(*this, *chart, MapChartVars(*row), a, false);
    } catch (const std::exception &e) {
        WErrorInfo(QString::fromUtf8(e.what()));
    }
}

void TMainForm::GrafikonIntervallChanged(QObject *Sender)
{
    QObject *chartObject = Sender ? Sender->parent() : nullptr;
    auto *chart = dynamic_cast<TMapChartHandle *>(chartObject);
    if (!chart)
        return;
    try {
        TDataSet *row = chartRow(*this, chartObject);
        if (!row || !Vars)
            return;
        const TField *first = row->FindField(QStringLiteral("Alignment"));
        // A row whose first variable is missing or unknown ends the handler before the row or the
        // chart is touched.
        if (!first || first->IsNull() || !Vars->GetVarByID(int(first->AsInteger())))
            return;
        // A picked interval is stored in the row; a picker leaves it.
        double picked = 0;
        // IntervalValue fills picked before the comparison reads it, so the order of these
        // conditions matters. An unchanged interval causes no write to the table.
        if (Sender->objectName().startsWith(QStringLiteral("IntervallCombo_")) && chart->IntervalValue(picked) &&
            picked != rowIntervall(*row)) {
            row->Edit();
            row->FieldByName(QStringLiteral("Intervall"))->SetAsFloat(picked);
            row->Post();
        }
        const double intervall = rowIntervall(*row);
        const bool live = chart->TrendDown();
        // With the trend down, the window follows the clock: the pickers are moved first, and
        // PickerStart below then reads that new start back.
        if (live)
            chart->SetPickersQuietly(TClock::Now() - intervall);
        TDateTime start = 0;
        if (!chart->PickerStart(start)) {
            WErrorInfo(kPickersMissing);
            return;
        }
        const TMapChartWindow w = MapChartStartWindow(start, intervall);
        chart->SetBottomRange(w.Min, w.Max);
        chart->SetLeftAutomatic();
        chart->RemoveMinMaxMarkers();
        TMapChartHistoryArgs a;
        a.Start = start;
        // A live chart gets no End. A stopped one ends one interval after its start: 08:00 with an
        // Intervall of 0.5 loads up to 20:00.
        if (!live)
            a.End = start + intervall;
        a.ReportWindowErrors = false;
        a.CloseAt = start + intervall;
        // The old markers were removed above, so those shown come from the lines loaded here.
        chart->SetMinMaxMarkers(loadLines(*this, *chart, MapChartVars(*row), a, true));
    } catch (const std::exception &e) {
        WErrorInfo(QString::fromUtf8(e.what()));
    }
}

void TMainForm::ChartMouseDown(QObject *Sender, double X, double Y)
{
    auto *chart = dynamic_cast<TMapChartHandle *>(Sender);
    if (!chart)
        return;
    // A press outside the axes takes the cursor away and starts no drag; a press exactly on an
    // edge still counts as inside.
    if (Y > chart->LeftMaximum() || Y < chart->LeftMinimum() || X < chart->BottomMinimum() ||
        X > chart->BottomMaximum()) {
        chart->RemoveCursor();
        return;
    }
    bool popup = false;
    TDataSet *row = nullptr;
    try {
        row = chartRow(*this, Sender, &popup);
    } catch (const std::exception &) {
        row = nullptr;
    }
    // A pop-up chart, or one without a row, is measured on one line; otherwise the row's variable
    // count is used. It must be set before fillCursor, which reads it.
    MoveGrafikonCount = popup ? 1 : row ? int(MapChartVars(*row).size()) : 1;
    fillCursor(*this, *chart, X);
    MoveSerie = chart->CursorSeries();
    MoveChart = Sender;
    MoveGrafikon = true;
}

void TMainForm::ChartMouseMove(QObject *Sender, double X)
{
    Q_UNUSED(Sender);
    if (!MoveGrafikon)
        return;
    // The drag ends with its chart (a pop-up closed under it).
    auto *chart = dynamic_cast<TMapChartHandle *>(MoveChart.data());
    if (!chart || !MoveSerie) {
        MoveGrafikon = false;
        return;
    }
    try {
        // A drag past the edge stays on the edge: with an axis from 10 to 20, an X of 25 is
        // measured at 20.
        fillCursor(*this, *chart, std::clamp(X, chart->BottomMinimum(), chart->BottomMaximum()));
    } catch (const std::exception &) {
        MoveGrafikon = false;
    }
}

void TMainForm::ChartMouseUp(QObject *Sender, double X)
{
    Q_UNUSED(Sender);
    if (!MoveGrafikon)
        return;
    // Cleared before the last redraw, so the drag is over even if that redraw throws.
    MoveGrafikon = false;
    auto *chart = dynamic_cast<TMapChartHandle *>(MoveChart.data());
    if (!chart || !MoveSerie)
        return;
    try {
        fillCursor(*this, *chart, std::clamp(X, chart->BottomMinimum(), chart->BottomMaximum()));
    } catch (const std::exception &) {
    }
}

void TMainForm::ChartMouseLeave(QObject *Sender)
{
    // Only the drawing goes; MoveGrafikon stays set, so a drag in progress shows the cursor again
    // at its next move.
    if (auto *chart = dynamic_cast<TMapChartHandle *>(Sender))
        chart->RemoveCursor();
}

double TMainForm::InterpolateLineSeries(const TMapChartHandle *chart, int k, double XValue)
{
    // A missing chart or an index outside its series gives 0.
    if (!chart || k < 0 || k >= chart->SeriesCount())
        return 0;
    const TChartPoints points = chart->SeriesPoints(k);
    return InterpolateSeriesRange(points, 0, int(points.size()) - 1, XValue, false, false);
}

} // namespace tv
