#include "charts/ui/PlotLayer.h"

#include "charts/runtime/ChartMath.h"

namespace tv {

QString TPlotTicker::LabelOf(double v) const { return DateTime ? FormatDateTime(Format, v) : FormatFloat(Format, v); }

QVector<double> TPlotTicker::createTickVector(double, const QCPRange &range)
{
    const QList<double> ticks = AxisTicks(range.lower, range.upper, MaxTicks, DateTime);
    return QVector<double>(ticks.begin(), ticks.end());
}

TPlotAxis::TPlotAxis(QCPAxis *axis) : axis_(axis), ticker_(new TPlotTicker)
{
    axis_->setTicker(ticker_);
    axis_->setSubTicks(false);
    axis_->grid()->setSubGridVisible(false);
    axis_->setRange(0, 1);
}

void TPlotAxis::SetNumberFormat(const QString &format)
{
    ticker_->Format = format;
    ticker_->DateTime = false;
    axis_->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
}

void TPlotAxis::SetDateTimeFormat(const QString &format)
{
    ticker_->Format = format;
    ticker_->DateTime = true;
    axis_->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
}

QStringList TPlotAxis::Labels() const
{
    QVector<double> ticks;
    QVector<QString> labels;
    ticker_->generate(axis_->range(), QLocale(), QLatin1Char('g'), 6, ticks, nullptr, &labels);
    return QStringList(labels.begin(), labels.end());
}

void TPlotAxis::setRange(double min, double max)
{
    if (min == axis_->range().lower && max == axis_->range().upper)
        return;
    axis_->setRange(min, max);
    axis_->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
}

TPlotLine::TPlotLine(QCustomPlot *plot, QCPAxis *x, QCPAxis *y, QObject *parent)
    : QObject(parent), Graph(plot->addGraph(x, y))
{
    Graph->setAdaptiveSampling(true);
}

void TPlotLine::SetInLegend(bool on)
{
    inLegend_ = on;
    if (on)
        Graph->addToLegend();
    else
        Graph->removeFromLegend();
}

void TPlotLine::SetData(const TChartPoints &rows)
{
    Data = rows;
    const TChartPoints drawn = Stairs ? StepPoints(rows, InvertedStairs) : rows;
    QVector<double> keys, values;
    keys.reserve(drawn.size());
    values.reserve(drawn.size());
    bool sorted = true;
    for (const TChartPoint &p : drawn) {
        sorted = sorted && (keys.isEmpty() || keys.last() <= p.X);
        keys.append(p.X);
        values.append(p.Y);
    }
    Graph->setData(keys, values, sorted);
    Graph->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
}

void TPlotLine::Append(double x, double y)
{
    Data.append({x, y});
    if (Stairs) {
        SetData(Data);
        return;
    }
    Graph->addData(x, y);
    Graph->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
}

TPlotMark::TPlotMark(TPlotView *plot, TPlotLine *line, QPointF value, const QString &text)
    : QCPAbstractItem(plot), at_(createPosition(QStringLiteral("at"))), value_(value), text_(text)
{
    setClipToAxisRect(false);
    at_->setAxes(line->Graph->keyAxis(), line->Graph->valueAxis());
    at_->setCoords(value);
}

QPointF TPlotMark::Anchor() const { return at_->pixelPosition(); }

void TPlotMark::draw(QCPPainter *p)
{
    const QPointF a = Anchor();
    if (!QRectF(parentPlot()->axisRect()->rect()).adjusted(-1, -1, 1, 1).contains(a))
        return;
    PaintAt(p, a, text_);
}

TPlotView::TPlotView(QWidget *parent) : QCustomPlot(parent)
{
    setMouseTracking(true);
    setAntialiasedElements(QCP::aeNone);
    setNoAntialiasingOnDrag(true);
    // Wide lines as separate segments: the joins of a polyline cost most of a repaint.
    setPlottingHint(QCP::phFastPolylines, true);
}

void TPlotView::SetTitle(const QString &text, const QFont &font)
{
    if (text.isEmpty()) {
        if (title_) {
            plotLayout()->remove(title_);
            plotLayout()->simplify();
            title_ = nullptr;
        }
        return;
    }
    if (!title_) {
        plotLayout()->insertRow(0);
        title_ = new QCPTextElement(this);
        plotLayout()->addElement(0, 0, title_);
        plotLayout()->setRowStretchFactor(0, 0.001);
    }
    title_->setText(text);
    title_->setFont(font);
    Changed();
}

void TPlotView::LegendOnTop()
{
    axisRect()->insetLayout()->take(legend);
    // A grid cell gives its element the whole width: empty cells either side
    // keep the legend centred and only as wide as its entries.
    auto *row = new QCPLayoutGrid;
    const int at = title_ ? 1 : 0;
    plotLayout()->insertRow(at);
    plotLayout()->addElement(at, 0, row);
    plotLayout()->setRowStretchFactor(at, 0.001);
    row->addElement(0, 0, new QCPLayoutElement(this));
    row->addElement(0, 1, legend);
    row->addElement(0, 2, new QCPLayoutElement(this));
    row->setColumnStretchFactors({1, 0.001, 1});
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setBorderPen(Qt::NoPen);
    legend->setBrush(Qt::NoBrush);   // marks above the plot stay visible
    legend->setVisible(true);
}

TPlotMark *TPlotView::AddMark(TPlotLine *line, QPointF value, const QString &text)
{
    auto *m = new TPlotMark(this, line, value, text);
    Marks.append(m);
    Changed();
    return m;
}

void TPlotView::RemoveMark(TPlotMark *&m)
{
    if (!m)
        return;
    Marks.removeOne(m);
    removeItem(m);
    m = nullptr;
    Changed();
}

void TPlotView::ClearMarks()
{
    for (TPlotMark *m : Marks)
        removeItem(m);
    Marks.clear();
    Changed();
}

void TPlotView::mousePressEvent(QMouseEvent *e)
{
    emit mouseDown(e->position().toPoint());
    QCustomPlot::mousePressEvent(e);
}

void TPlotView::mouseMoveEvent(QMouseEvent *e)
{
    emit mouseMoved(e->position().toPoint());
    QCustomPlot::mouseMoveEvent(e);
}

void TPlotView::mouseReleaseEvent(QMouseEvent *e)
{
    emit mouseUp(e->position().toPoint());
    QCustomPlot::mouseReleaseEvent(e);
}

void TPlotView::enterEvent(QEnterEvent *e)
{
    emit mouseEntered();
    QCustomPlot::enterEvent(e);
}

void TPlotView::leaveEvent(QEvent *e)
{
    emit mouseLeft();
    QCustomPlot::leaveEvent(e);
}

} // namespace tv
