// The creator of map charts (ControlType '8' rows but the table), registered
// with the map screens so that maps/ never links the charts.
#include "app/core/MainForm.h"
#include "charts/runtime/MapChartHistory.h"
#include "charts/ui/MapChartView.h"
#include "charts/ui/ParGrafView.h"
#include "common/Clock.h"
#include "common/Log.h"
#include "controls/Abra.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "maps/BuildContext.h"
#include "maps/EntryForms.h"
#include "maps/MapPages.h"
#include "maps/runtime/MapRuntime.h"
#include <stdexcept>

namespace tv {

namespace {

// The size comes in points but is set in pixels. Qt rejects pixel sizes of 0 or less, so a tiny or
// missing font size still gives 1 pixel.
QFont sizedFont(const QString &family, bool bold, bool italic, double points)
{
    QFont f = MapFont(family, bold, italic);
    f.setPixelSize(std::max(1, PointsToPixels(points)));
    return f;
}

// Reads the text and the length in days of each interval from IntervallT for the trend combo.
// Without a data module or an open table the list is empty and the combo gets no entries.
QList<QPair<QString, double>> intervals()
{
    QList<QPair<QString, double>> out;
    if (!Dm || !Dm->IntervallT || !Dm->IntervallT->Active())
        return out;
    TDataSet &t = *Dm->IntervallT;
    const int text = t.FieldByName(QStringLiteral("IdoStr"))->Index();
    const int value = t.FieldByName(QStringLiteral("IdoValue"))->Index();
    for (int i = 0; i < t.RecordCount(); ++i)
        out.append({t.FieldValue(i, text).toString(), t.FieldValue(i, value).toDouble()});
    return out;
}

// The callbacks are members of the view and the connections use it as context, so both end with
// it. core is captured as a bare pointer and must outlive the view. Mouse positions become axis
// values when the event fires, so they follow the range shown at that moment.
void bindHandlers(TMainForm *core, TMapChartView *view)
{
    view->OnIntervallChanged = [core](QObject *sender) { core->GrafikonIntervallChanged(sender); };
    view->OnTrendButtonClick = [core](QObject *sender) { core->TrendButtonClick(sender); };
    view->OnDblClick = [core, view] { core->ChartDblClick(HitOf(view)); };
    QObject::connect(view, &TPlotView::mouseDown, view, [core, view](QPoint pos) {
        const QPointF v = view->ValueAt(pos);
        core->ChartMouseDown(view, v.x(), v.y());
    });
    QObject::connect(view, &TPlotView::mouseMoved, view,
                     [core, view](QPoint pos) { core->ChartMouseMove(view, view->ValueAt(pos).x()); });
    QObject::connect(view, &TPlotView::mouseUp, view,
                     [core, view](QPoint pos) { core->ChartMouseUp(view, view->ValueAt(pos).x()); });
    QObject::connect(view, &TPlotView::mouseLeft, view, [core, view] { core->ChartMouseLeave(view); });
    // OnChartScroll has no behaviour: nothing is bound to scrolling.
}

} // namespace

// The order of the steps matters: the left range is set before the vertical lines, which copy it,
// and the variable lines are added before any other series, because series are addressed by
// position.
QWidget *InsertChartControl(TMainForm *core, TBuildContext &ctx)
{
    const int kind = ctx.i("DisplayContent");
    auto *view = new TMapChartView(kind, ctx.Parent);
    // Handed to ctx before the remaining steps, so the view can already be reached there if one of
    // them fails.
    ctx.created = view;
    view->setObjectName(ControlName(ctx.row));
    const int id = ctx.ID();
    SetTag(view, id);
    const QString name = view->objectName();
    const double zoom = ctx.zoom;
    const QString family = ctx.s("FontName");
    const bool bold = ctx.b("Bold"), italic = ctx.b("Italic");
    const int fontSize = ctx.i("FontSize");
    const double intervall = ctx.f("Intervall")->AsFloat();
    const bool xDateTime = ctx.b("XDateTime");
    auto calc = [&](const QString &label, const char *column) {
        QString err;
        return core->MapCalcValueOf(name, label, err, ctx.s(column));
    };

    // Legend, axes and title.
    view->legend->setFont(sizedFont(family, bold, italic, double(RoundHalfAway(fontSize * 3.0 / 4.0))));
    // The zoom is applied before rounding: size 10 at zoom 1.5 gives 15, then 11.25 points. The
    // legend font above leaves the zoom out and stays at 8 points for size 10.
    const double axisPoints = Round(fontSize * zoom) * 3.0 / 4.0;
    view->BottomAxis->Axis()->setTickLabelFont(sizedFont(family, false, false, axisPoints));
    if (xDateTime)
        view->BottomAxis->SetDateTimeFormat(MapChartTimeFormat(intervall));
    view->BottomAxis->Axis()->setLabel(ctx.s("HorizontalDim"));
    const bool xRange = !ctx.isNull("XMinimum") && !ctx.isNull("XMaximum");
    if (kind == 0 && xRange)
        view->SetBottomFixed(ctx.f("XMinimum")->AsFloat(), ctx.f("XMaximum")->AsFloat());
    for (TPlotAxis *a : {view->LeftAxis, view->RightAxis}) {
        a->Axis()->setTickLabelFont(sizedFont(family, false, true, axisPoints));
        a->Axis()->setLabel(ctx.s("VerticalDim"));
    }
    // Setting the range switches off scaling by the data, so both limits must be present; with
    // either one null the axis keeps following the points.
    if ((kind == 0 || kind == 1) && !ctx.isNull("YMaximum") && !ctx.isNull("YMinimum"))
        view->SetLeftRange(calc(QStringLiteral("Grafikon minimum"), "YMinimum"),
                           calc(QStringLiteral("Grafikon maximum"), "YMaximum"));
    const QString title = ctx.s("Fejlec");
    view->SetTitle(title, sizedFont(family, bold, italic, Round(fontSize * zoom)));
    // Rotation (3D) is drawn flat.

    // The start and the bottom range.
    const TDateTime now = TClock::Now();
    TDateTime start = now;
    // A time axis of any kind but 0 opens on a window worked out from now and the interval, which
    // takes precedence over XMinimum and XMaximum. In the other cases the start stays at now.
    if (xDateTime && kind != 0) {
        const TMapChartWindow w = MapChartOpenWindow(now, intervall);
        start = w.Start;
        view->SetBottomFixed(w.Min, w.Max);
    } else if (xRange) {
        view->SetBottomFixed(ctx.f("XMinimum")->AsFloat(), ctx.f("XMaximum")->AsFloat());
    }

    // One line per variable.
    const QList<TVar *> vars = core->MapChartVars(ctx.row);
    const QStringList captions = CaptionLines(ctx.s("Caption"));
    // The lines start empty; kind 3 fills them just below. A variable without a caption line gets
    // a numbered title: with two captions and three variables the third line is Grafikon3.
    for (int i = 0; i < vars.size(); ++i)
        view->AddLine(i < captions.size() ? captions[i] : QStringLiteral("Grafikon") + QString::number(i + 1), {});
    if (kind == 3) {
        TMapChartHistoryArgs a;
        a.Start = start;
        a.CloseAt = now;
        // The markers after the lines: line n stays series n for the live points.
        view->SetMinMaxMarkers(
            LoadMapChartLines(*view, vars, a, true, [core](const QString &e) { core->WErrorInfo(e); }));
    }

    // Place and size.
    const int left = Zoomed(ctx.i("Xpoz"), zoom) + ctx.offX;
    const int top = Zoomed(ctx.i("YPoz"), zoom) + ctx.offY;
    if (!ctx.isNull("Width") && !ctx.isNull("Height")) {
        view->setGeometry(left, top, Zoomed(ctx.i("Width"), zoom), Zoomed(ctx.i("Height"), zoom));
    } else {
        const int w = 400, h = 250;   // the chart's own default, above the 20 x 10 floor
        view->setGeometry(left, top, w, h);
        // The default size goes back into the row without the zoom, so the next opening finds both
        // values and takes the branch above.
        ctx.row.Edit();
        ctx.f("Width")->SetAsInteger(Unzoomed(w, zoom));
        ctx.f("Height")->SetAsInteger(Unzoomed(h, zoom));
        ctx.row.Post();
    }
    bindHandlers(core, view);

    if (kind == 3)
        view->AddTrendWidgets(id, start, intervall, intervals());

    if (kind == 0) {
        if (!ctx.isNull("FixToresPont")) {
            const TField *first = ctx.row.FindField(QStringLiteral("Alignment"));
            const bool inBlock = ctx.b("VarsInBlock");
            // One line per offset, so the push finds break point i at series N + i;
            // past the last variable the last one stands, without variables none.
            for (int k : FixBreakPointOffsets(ctx.s("FixToresPont"))) {
                // An offset counts from the row's first variable: k = 2 asks for three variables
                // and uses the last of them. A negative offset counts as 0.
                const QList<TVar *> upTo =
                    first && !first->IsNull() && core->Vars
                        ? MapChartVariables(*core->Vars, int(first->AsInteger()), std::max(k, 0) + 1, inBlock)
                        : QList<TVar *>();
                TPlotLine *line =
                    view->AddVerticalLine(upTo.isEmpty() ? 0 : upTo.last()->AsDouble(), 0x000080, mctBreakPoint);
                // The line is emptied rather than left out, so the break points after it keep
                // their series positions.
                if (upTo.isEmpty())
                    line->SetData({});
            }
        }
        view->BottomAxis->SetDateTimeFormat(QStringLiteral("hh:nn"));
        // Only the fraction of the day is used, as the axis shows a time of day: 18:00 stands at
        // 0.75. Being added last, this line does not shift the break points.
        view->AddVerticalLine(now - std::floor(now), 0x0080FF, mctNow);
    }
    return view;
}

// Stores two function addresses and builds nothing itself. It has to run before a map page asks
// for a chart.
void RegisterMapCharts()
{
    TMapPages::SetChartCreator(&InsertChartControl);
    SetParGrafOpener(&OpenParGrafForm);
}

} // namespace tv
