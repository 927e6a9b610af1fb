/*
 * Builds the chart pieces on top of Qt Charts: axes that rewrite their labels when their range
 * moves, a check box legend, marks pinned to series points and a view with its own drag zoom. A
 * mark stores a value, not a position, and works out its place from the chart when asked. The view
 * therefore lays its marks out again after a zoom, a resize, a new plot area or replaced points.
 * Press, move and release share origin_, dragging_ and band_ to turn a left drag into a zoom or
 * its undoing.
 */
#include "charts/ui/ChartLayer.h"

#include "charts/runtime/ChartMath.h"
#include "charts/ui/Series.h"

#include <QAreaSeries>
#include <QCheckBox>
#include <QGraphicsRectItem>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QXYSeries>

namespace tv {

QColor ChartColor(TColor c, int transparency)
{
    QColor q = QColor::fromRgba(ColorToRgba(c));
    // 25 percent transparency gives 255 * 75 / 100 = 191; the percentage has to stay within 0 to
    // 100.
    q.setAlpha(255 * (100 - transparency) / 100);
    return q;
}

TFormattedAxis::TFormattedAxis(QObject *parent) : QCategoryAxis(parent)
{
    setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    connect(this, &QValueAxis::rangeChanged, this, [this] { rebuild(); });
}

void TFormattedAxis::SetNumberFormat(const QString &format)
{
    format_ = format;
    dateTime_ = false;
    rebuild();
}

void TFormattedAxis::SetDateTimeFormat(const QString &format)
{
    format_ = format;
    dateTime_ = true;
    rebuild();
}

QString TFormattedAxis::LabelOf(double v) const
{
    return dateTime_ ? FormatDateTime(format_, v) : FormatFloat(format_, v);
}

void TFormattedAxis::rebuild()
{
    // setRange below can raise rangeChanged, which is connected to this method; the flag stops it
    // from calling itself.
    if (rebuilding_)
        return;
    rebuilding_ = true;
    const double lo = min(), hi = max();
    QStringList used;
    QList<double> ends;
    for (double t : AxisTicks(lo, hi, MaxTicks, dateTime_)) {
        QString label = LabelOf(t);
        while (used.contains(label))
            label += QChar(0x200B);   // labels must differ; an invisible mark keeps the text
        used << label;
        ends << t;
    }
    // A slid window mostly keeps its ticks: each category removed or added
    // lays the axis out again, so the same ones stay.
    bool same = categoriesLabels() == used;
    // Equal labels can still stand at other values when the format rounds the difference away, so
    // the positions are compared too.
    for (qsizetype i = 0; same && i < used.size(); ++i)
        same = endValue(used[i]) == ends[i];
    if (!same) {
        for (const QString &l : categoriesLabels())
            remove(l);
        // QCategoryAxis takes a category only if its label is new and its end lies above the one
        // before, so the ticks have to come in rising order.
        for (qsizetype i = 0; i < used.size(); ++i)
            append(used[i], ends[i]);
    }
    setStartValue(lo);
    setRange(lo, hi);
    rebuilding_ = false;
}

TLegendChecks::TLegendChecks(QWidget *parent) : QWidget(parent), lay_(new QHBoxLayout(this))
{
    lay_->setContentsMargins(4, 0, 4, 0);
    lay_->addStretch(1);
}

QCheckBox *TLegendChecks::Box(QAbstractSeries *s) const
{
    for (const auto &b : boxes_)
        if (b.first == s)
            return b.second;
    return nullptr;
}

// The boxes keep plain series pointers, so this has to run again once series leave the chart. A
// box gets its state before its signal is connected, so building the legend emits no clickLegend.
void TLegendChecks::Rebuild(QChart *chart)
{
    for (const auto &b : boxes_)
        delete b.second;
    boxes_.clear();
    int at = 0;
    for (QAbstractSeries *s : chart->series()) {
        if (!SeriesInLegend(s))
            continue;
        auto *box = new QCheckBox(s->name(), this);
        box->setChecked(s->isVisible());
        QColor c;
        if (QXYSeries *l = SeriesLine(s))
            c = l->color();
        if (c.isValid())
            box->setStyleSheet(QStringLiteral("QCheckBox { color: %1; }").arg(c.name()));
        connect(box, &QCheckBox::toggled, this, [this, s](bool on) {
            s->setVisible(on);
            emit clickLegend(s);
        });
        lay_->insertWidget(at++, box);
        boxes_.append({s, box});
    }
}

TMarkItem::TMarkItem(QChart *chart, QAbstractSeries *series, QPointF value, const QString &text)
    : QGraphicsItem(chart), chart_(chart), series_(series), value_(value), text_(text)
{
    setZValue(20);
}

QPointF TMarkItem::Anchor() const { return chart_->mapToPosition(value_, series_); }

QRectF TMarkItem::boundingRect() const
{
    const QPointF a = Anchor();
    // The point counts as a 1 by 1 rectangle because united() ignores a null one, and the point
    // would then be left out of the area.
    return textRect().united(QRectF(a, QSizeF(1, 1))).adjusted(-2, -2, 2, 2);
}

void TMarkItem::paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QPointF a = Anchor();
    // A mark whose point has moved out of the plot is not drawn; the extra pixel keeps points on
    // the border.
    if (!chart_->plotArea().adjusted(-1, -1, 1, 1).contains(a))
        return;
    PaintAt(p, a, text_);
}

TChartLayerView::TChartLayerView(QWidget *parent) : QChartView(new QChart, parent)
{
    setRubberBand(QChartView::NoRubberBand);
    setMouseTracking(true);
    setRenderHint(QPainter::Antialiasing, false);
    chart()->legend()->hide();
    connect(chart(), &QChart::plotAreaChanged, this, [this] { relayoutMarks(); });
}

void TChartLayerView::AddSeries(QAbstractSeries *s, QAbstractAxis *x, QAbstractAxis *y, QAbstractAxis *y2)
{
    // The series joins the chart first, as attachAxis works only for a series and an axis of the
    // same chart.
    chart()->addSeries(s);
    if (x)
        s->attachAxis(x);
    if (y)
        s->attachAxis(y);
    if (y2)
        s->attachAxis(y2);
    auto click = [this, s] { emit clickSeries(s); };
    if (auto *xy = qobject_cast<QXYSeries *>(s))
        connect(xy, &QXYSeries::clicked, this, click);
    else if (auto *area = qobject_cast<QAreaSeries *>(s))
        connect(area, &QAreaSeries::clicked, this, click);
    if (QXYSeries *line = SeriesLine(s))
        connect(line, &QXYSeries::pointsReplaced, this, [this] { relayoutMarks(); });
}

void TChartLayerView::ClearSeries()
{
    // Marks go first, since they map their point through a series that removeAllSeries deletes.
    ClearMarks();
    chart()->removeAllSeries();
}

TMarkItem *TChartLayerView::AddMark(QAbstractSeries *s, QPointF value, const QString &text)
{
    auto *m = new TMarkItem(chart(), s, value, text);
    Marks.append(m);
    return m;
}

void TChartLayerView::ClearMarks()
{
    qDeleteAll(Marks);
    Marks.clear();
}

void TChartLayerView::relayoutMarks()
{
    for (TMarkItem *m : Marks)
        m->Relayout();
}

void TChartLayerView::UndoZoom()
{
    chart()->zoomReset();
    zoomed_ = false;
    relayoutMarks();
    emit undoZoomed();
}

void TChartLayerView::mousePressEvent(QMouseEvent *e)
{
    emit mouseDown(e->position().toPoint());
    if (e->button() == Qt::LeftButton && ZoomEnabled) {
        origin_ = e->position().toPoint();
        dragging_ = true;
    }
    QChartView::mousePressEvent(e);
}

void TChartLayerView::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    // A move of up to 3 pixels, across plus down, still counts as a click: (2, 1) draws no band,
    // (2, 2) does.
    if (dragging_ && (pos - origin_).manhattanLength() > 3) {
        if (!band_) {
            band_ = new QGraphicsRectItem(chart());
            band_->setZValue(30);
        }
        band_->setPen(QPen(ZoomPenColor, 1, Qt::DotLine));
        band_->setRect(QRectF(mapToScene(origin_), mapToScene(pos)).normalized());
    }
    emit mouseMoved(pos);
    QChartView::mouseMoveEvent(e);
}

void TChartLayerView::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (dragging_ && e->button() == Qt::LeftButton) {
        dragging_ = false;
        delete band_;
        band_ = nullptr;
        const QPoint d = pos - origin_;
        // Measured from the press, a release at (-20, 5) undoes the zoom, (40, 30) zooms in and
        // (40, -30) does nothing. The view's pixels go through the scene to the chart's
        // coordinates, and what lies outside the plot is cut off.
        if (d.manhattanLength() > 3) {
            if (d.x() < 0) {
                UndoZoom();
            } else if (d.y() > 0) {
                const QRectF r = QRectF(chart()->mapFromScene(mapToScene(origin_)),
                                        chart()->mapFromScene(mapToScene(pos)))
                                     .normalized()
                                     .intersected(chart()->plotArea());
                if (r.width() > 1 && r.height() > 1) {
                    chart()->zoomIn(r);
                    zoomed_ = true;
                    relayoutMarks();
                    emit zoomed();
                }
            }
        }
    }
    emit mouseUp(pos);
    QChartView::mouseReleaseEvent(e);
}

void TChartLayerView::enterEvent(QEnterEvent *e)
{
    emit mouseEntered();
    QChartView::enterEvent(e);
}

void TChartLayerView::leaveEvent(QEvent *e)
{
    emit mouseLeft();
    QChartView::leaveEvent(e);
}

void TChartLayerView::resizeEvent(QResizeEvent *e)
{
    QChartView::resizeEvent(e);
    relayoutMarks();
}

} // namespace tv
