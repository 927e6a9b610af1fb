#include "charts/ui/PlotLayer.h"

#include "charts/runtime/ChartMath.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace tv {

QColor ChartColor(TColor c, int transparency)
{
    QColor q = QColor::fromRgba(ColorToRgba(c));
    q.setAlpha(255 * (100 - transparency) / 100);
    return q;
}

// A pie of one slice per row of its line (the values' size), in the plot
// area's middle.
class TPlotPie : public QCPAbstractItem {
public:
    TPlotPie(QCustomPlot *plot, const TPlotLine *line) : QCPAbstractItem(plot), line_(line) {}
    double selectTest(const QPointF &, bool, QVariant * = nullptr) const override { return -1; }

protected:
    void draw(QCPPainter *p) override
    {
        static const QColor colors[] = {0x209fdf, 0x99ca53, 0xf6a625, 0x6d5fd5, 0xbf593e};
        double total = 0;
        for (const TChartPoint &r : line_->Data)
            total += std::abs(r.Y);
        if (total <= 0)
            return;
        const QRectF area = clipRect();
        const double d = std::min(area.width(), area.height()) * 0.7;
        const QRectF pie(area.center() - QPointF(d / 2, d / 2), QSizeF(d, d));
        p->setPen(QPen(Qt::white, 1));
        double at = 90 * 16;   // from twelve o'clock, clockwise
        int i = 0;
        for (const TChartPoint &r : line_->Data) {
            const double span = -std::abs(r.Y) / total * 360 * 16;
            p->setBrush(colors[i++ % 5]);
            p->drawPie(pie, int(std::lround(at)), int(std::lround(span)));
            at += span;
        }
    }

private:
    const TPlotLine *line_;
};

void TPlotGraph::draw(QCPPainter *p)
{
    if (FillToBottom && !data()->isEmpty() && brush().style() != Qt::NoBrush) {
        // The visible rows and one beyond each side, closed along the bottom.
        auto begin = data()->findBegin(keyAxis()->range().lower);
        auto end = data()->findEnd(keyAxis()->range().upper);
        QPolygonF poly;
        poly.reserve(int(end - begin) + 2);
        for (auto it = begin; it != end; ++it)
            poly << coordsToPixels(it->key, it->value);
        if (!poly.isEmpty()) {
            const double bottom = valueAxis()->axisRect()->rect().bottom() + 1;
            poly << QPointF(poly.last().x(), bottom) << QPointF(poly.first().x(), bottom);
            applyFillAntialiasingHint(p);
            p->setPen(Qt::NoPen);
            p->setBrush(brush());
            p->drawPolygon(poly);
        }
        const QBrush fill = brush();
        setBrush(Qt::NoBrush);   // the line alone over the fill
        QCPGraph::draw(p);
        setBrush(fill);
    } else {
        QCPGraph::draw(p);
    }
    if (!PointLabels || data()->isEmpty())
        return;
    const auto begin = data()->findBegin(keyAxis()->range().lower);
    const auto end = data()->findEnd(keyAxis()->range().upper);
    p->setClipRect(parentPlot()->viewport());   // labels at the plot's edges stay whole
    p->setPen(pen().color());
    const QFontMetrics fm(p->font());
    for (auto it = begin; it != end; ++it) {
        const QPointF at = coordsToPixels(it->key, it->value);
        const QString text = QString::number(it->value);
        p->drawText(QPointF(at.x() - fm.horizontalAdvance(text) / 2.0, at.y() - 4), text);
    }
}

QString TPlotTicker::LabelOf(double v) const { return dateTime_ ? FormatDateTime(format_, v) : FormatFloat(format_, v); }

void TPlotTicker::SetFormat(const QString &format, bool dateTime)
{
    format_ = format;
    dateTime_ = dateTime;
    labels_.clear();
}

QString TPlotTicker::getTickLabel(double tick, const QLocale &, QChar, int)
{
    auto it = labels_.constFind(tick);
    if (it != labels_.constEnd())
        return *it;
    if (labels_.size() >= 256)   // a chart scrolled far: keep the set small
        labels_.clear();
    return *labels_.insert(tick, LabelOf(tick));
}

QVector<double> TPlotTicker::createTickVector(double, const QCPRange &range)
{
    const QList<double> ticks = AxisTicks(range.lower, range.upper, MaxTicks, dateTime_);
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
    ticker_->SetFormat(format, false);
    axis_->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
}

void TPlotAxis::SetDateTimeFormat(const QString &format)
{
    ticker_->SetFormat(format, true);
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

// A thin solid line in one polyline call per run between gaps: the fast
// polyline hint (for the joins of wide lines) would hand every segment to
// the painter on its own, which costs most of a repaint of long thin lines.
void TPlotGraph::drawLinePlot(QCPPainter *p, const QVector<QPointF> &lines) const
{
    const QPen pen = p->pen();
    if (pen.widthF() > 1 || pen.style() != Qt::SolidLine || p->modes().testFlag(QCPPainter::pmVectorized)) {
        QCPGraph::drawLinePlot(p, lines);
        return;
    }
    if (pen.style() == Qt::NoPen || pen.color().alpha() == 0)
        return;
    applyDefaultAntialiasingHint(p);
    QPen cosmetic = pen;
    cosmetic.setWidth(0);
    p->setPen(cosmetic);
    qsizetype start = 0;
    const qsizetype n = lines.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && !qIsNaN(lines[end].x()) && !qIsNaN(lines[end].y()))
            ++end;
        if (end - start > 1)
            p->drawPolyline(lines.constData() + start, int(end - start));
        start = end + 1;
    }
    p->setPen(pen);
}

TPlotLine::TPlotLine(QCustomPlot *plot, QCPAxis *x, QCPAxis *y, QObject *parent, int style)
    : QObject(parent), Graph(new TPlotGraph(x, y)), Style(style)
{
    Graph->setProperty("TPlotLine", QVariant::fromValue(static_cast<QObject *>(this)));
    Graph->setAdaptiveSampling(true);
    if (Style == Pie) {
        Graph->setLineStyle(QCPGraph::lsNone);
        Graph->setVisible(false);
        pie_ = new TPlotPie(plot, this);
    }
}

TPlotLine::~TPlotLine() = default;

void TPlotLine::changed()
{
    if (auto *v = qobject_cast<TPlotView *>(Graph->parentPlot()))
        v->LayerChanged(Graph->layer());
    else
        Graph->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
}

// A pie draws through its own item; its graph stays hidden.
bool TPlotLine::isVisible() const { return pie_ ? pie_->visible() : Graph->visible(); }

void TPlotLine::setVisible(bool on)
{
    if (pie_)
        pie_->setVisible(on);
    else
        Graph->setVisible(on);
    changed();
}

void TPlotLine::SetPen(const QPen &pen)
{
    Graph->setPen(pen);
    Graph->FillToBottom = Style == Area;
    if (Style == Area || Style == Bar)
        Graph->setBrush(pen.color());
}

void TPlotLine::SetPointsVisible(bool on)
{
    Graph->setScatterStyle(on ? QCPScatterStyle(QCPScatterStyle::ssDisc, 7) : QCPScatterStyle());
}

int TPlotLine::SliceCount() const { return pie_ ? int(Data.size()) : 0; }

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
    if (!slide(rows)) {
        Data = rows;
        redrawRows();
    }
    changed();
}

void TPlotLine::redrawRows()
{
    if (Style == Pie)
        Graph->data()->clear();
    else
        replaceDrawn(Style == Bar ? BarOutline(Data) : Stairs ? StepPoints(Data, InvertedStairs) : Data);
}

// The rows of a live window one step on are mostly the rows drawn now: some
// dropped at the front, the closing row at the end replaced, new ones
// appended. The rows they share stay in the container; only the rest changes.
bool TPlotLine::slide(const TChartPoints &rows)
{
    if (Style != Line && Style != Area)
        return false;
    if (Stairs || Data.isEmpty() || rows.isEmpty() || Graph->data()->size() != Data.size())
        return false;
    // The container holds Data in its order only if Data is sorted. Read
    // through a const reference: Data shares its rows with the page's line.
    const TChartPoints &data = Data;
    const double x0 = rows.first().X;
    qsizetype i = -1;
    for (qsizetype k = 0; k < data.size(); ++k) {
        if (k > 0 && !(data[k - 1].X <= data[k].X))
            return false;
        if (i < 0 && data[k].X >= x0)
            i = k;
    }
    if (i < 0)
        return false;
    qsizetype kept = 0;
    while (i + kept < data.size() && kept < rows.size() && data[i + kept] == rows[kept])
        ++kept;
    if (kept == 0)
        return false;
    const double last = data[i + kept - 1].X;
    // Rows after the kept ones go by key: none of them may share the last kept key.
    if (i + kept < data.size() && !(data[i + kept].X > last))
        return false;
    QVector<QCPGraphData> tail;
    tail.reserve(rows.size() - kept);
    double prev = last;
    for (qsizetype k = kept; k < rows.size(); ++k) {
        if (!(rows[k].X >= prev))
            return false;
        prev = rows[k].X;
        tail.append(QCPGraphData(rows[k].X, rows[k].Y));
    }
    Graph->data()->removeBefore(x0);
    if (i + kept < data.size())
        Graph->data()->removeAfter(last);
    Graph->data()->add(tail, true);
    Data = rows;
    return true;
}

void TPlotLine::replaceDrawn(const TChartPoints &drawn)
{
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
}

void TPlotLine::Append(double x, double y)
{
    Data.append({x, y});
    if (Stairs || Style == Bar || Style == Pie)
        redrawRows();   // steps, bars and pies are drawn from all the rows
    else
        Graph->addData(x, y);
    changed();
}

TPlotMark::TPlotMark(TPlotView *plot, TPlotLine *line, QPointF value, const QString &text)
    : QCPAbstractItem(plot), at_(createPosition(QStringLiteral("at"))), value_(value), text_(text)
{
    setClipToAxisRect(false);
    setLayer(plot->MarkLayer());
    at_->setAxes(line->Graph->keyAxis(), line->Graph->valueAxis());
    at_->setCoords(value);
}

QPointF TPlotMark::Anchor() const { return at_->pixelPosition(); }

QRectF TPlotMark::bounds() const { return QRectF(parentPlot()->viewport()).adjusted(1, 1, -2, -2); }

bool TPlotMark::shown(QPointF a) const
{
    return QRectF(parentPlot()->axisRect()->rect()).adjusted(-1, -1, 1, 1).contains(a);
}

void TPlotMark::draw(QCPPainter *p)
{
    const QPointF a = Anchor();
    if (shown(a))
        PaintAt(p, a, text_, bounds());
}

QRect TPlotMark::Extent() const
{
    const QPointF a = Anchor();
    if (!shown(a))
        return {};
    // The arrow from the point and the framed box; a pixel more for the
    // pens and the rounding.
    const QRectF arrow = QRectF(a, QPointF(a.x(), a.y() - ArrowLength)).normalized();
    return (TextRectAt(a, text_, bounds()) | arrow).toAlignedRect().adjusted(-2, -2, 2, 2);
}

// The paint buffer of the marks' layer. A few marks cover a small part of
// the plot: the buffer clears and hands to the widget only the rectangle
// drawn in since its last clear, not a full-size picture at each repaint.
// Outside that rectangle it is transparent, so the picture is the same.
class TExtentBuffer : public QCPPaintBufferPixmap {
public:
    explicit TExtentBuffer(TPlotView *view)
        : QCPPaintBufferPixmap(view->QCustomPlot::viewport().size(), view->bufferDevicePixelRatio()), view_(view)
    {
    }
    QCPPainter *startPainting() override
    {
        drawn_ |= view_->DrawnExtent(this);
        return QCPPaintBufferPixmap::startPainting();
    }
    void draw(QCPPainter *p) const override
    {
        const QRect r = drawn_ & QRect(QPoint(), mSize);
        if (r.isEmpty() || !p || !p->isActive())
            return;
        // The source in the pixmap's own pixels.
        p->drawPixmap(QPointF(r.topLeft()), mBuffer, device(r));
    }
    void clear(const QColor &color) override
    {
        if (whole_ || color.alpha() != 0) {
            QCPPaintBufferPixmap::clear(color);
            whole_ = color.alpha() != 0;   // a coloured buffer is drawn whole
        } else if (!drawn_.isEmpty()) {
            QPainter p(&mBuffer);   // in widget pixels: the painter scales by the buffer's ratio
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(drawn_, Qt::transparent);
        }
        drawn_ = whole_ ? QRect(QPoint(), mSize) : QRect();
    }

protected:
    void reallocateBuffer() override
    {
        QCPPaintBufferPixmap::reallocateBuffer();
        whole_ = true;   // a new pixmap holds anything
    }

private:
    QRectF device(const QRect &r) const
    {
        return QRectF(QPointF(r.topLeft()) * mDevicePixelRatio, QSizeF(r.size()) * mDevicePixelRatio);
    }
    TPlotView *view_;
    QRect drawn_;
    bool whole_ = true;
};

TPlotView::TPlotView(QWidget *parent) : QCustomPlot(parent)
{
    // The buffers the replot's set-up finds in place: the lines' and axes'
    // and, for the marks' layer above them, one drawn only where marks are.
    mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(
        new QCPPaintBufferPixmap(QCustomPlot::viewport().size(), bufferDevicePixelRatio())));
    mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(new TExtentBuffer(this)));
    setMouseTracking(true);
    setAntialiasedElements(QCP::aeNone);
    setNoAntialiasingOnDrag(true);
    // A replot marks the widget for the window's next paint instead of
    // painting at once: a pass that changes many charts paints the window once.
    setPlottingHint(QCP::phImmediateRefresh, false);
    connect(this, &QCustomPlot::beforeReplot, this, [this] { replottedSinceLayer_ = true; });
    // Wide lines as separate segments: the joins of a polyline cost most of a repaint.
    setPlottingHint(QCP::phFastPolylines, true);
    connect(this, &QCustomPlot::plottableClick, this, [this](QCPAbstractPlottable *p) {
        if (TPlotLine *l = LineOf(p))
            emit clickSeries(l);
    });
}

void TPlotView::LayerChanged(QCPLayer *l)
{
    if (!l || l->mode() != QCPLayer::lmBuffered) {
        Changed();
        return;
    }
    replottedSinceLayer_ = false;   // what changed after a full replot still needs drawing
    if (queuedLayers_.contains(l))
        return;
    queuedLayers_.append(l);
    if (queuedLayers_.size() > 1)
        return;   // the call queued for the first draws them all
    QMetaObject::invokeMethod(
        this,
        [this] {
            const QList<QPointer<QCPLayer>> layers = std::exchange(queuedLayers_, {});
            // A full replot still to come, or one run since, draws the layers too.
            if (mReplotQueued || replottedSinceLayer_)
                return;
            for (QCPLayer *layer : layers)
                if (layer)
                    layer->replot();
        },
        Qt::QueuedConnection);
}

QRect TPlotView::DrawnExtent(const QCPAbstractPaintBuffer *b) const
{
    // The layers' buffers as the replot hands them out: the logical layers
    // share one, a buffered layer has its own, the next logical ones a new one.
    const QRect whole = QCustomPlot::viewport();
    QRect r;
    int at = 0;
    for (int i = 0; i < layerCount(); ++i) {
        QCPLayer *l = layer(i);
        const bool buffered = l->mode() == QCPLayer::lmBuffered;
        if (buffered)
            ++at;
        if (at < mPaintBuffers.size() && mPaintBuffers.at(at).data() == b) {
            if (!buffered)
                return whole;
            for (QCPLayerable *c : l->children()) {
                if (!c->realVisibility())
                    continue;
                if (auto *sel = qobject_cast<QCPSelectionRect *>(c); sel && !sel->isActive())
                    continue;
                auto *m = dynamic_cast<TPlotMark *>(c);
                if (!m)
                    return whole;
                r |= m->Extent();
            }
        }
        if (buffered && i + 1 < layerCount() && layer(i + 1)->mode() == QCPLayer::lmLogical)
            ++at;
    }
    return r;
}

TPlotLine *TPlotView::LineOf(const QCPAbstractPlottable *g) const
{
    return g ? qobject_cast<TPlotLine *>(g->property("TPlotLine").value<QObject *>()) : nullptr;
}

void TPlotView::UndoZoom()
{
    for (const auto &[axis, range] : unzoomed_)
        axis->setRange(range);
    unzoomed_.clear();
    zoomed_ = false;
    Changed();
    emit undoZoomed();
}

void TPlotView::zoomTo(const QRect &band)
{
    LayoutIfQueued();
    const QRect r = band.normalized().intersected(PlotArea());
    if (r.width() <= 1 || r.height() <= 1)
        return;
    for (QCPAxis *a : axisRect()->axes()) {
        if (!zoomed_)
            unzoomed_.append({a, a->range()});
        const bool across = a->orientation() == Qt::Horizontal;
        a->setRange(QCPRange(a->pixelToCoord(across ? r.left() : r.bottom()),
                             a->pixelToCoord(across ? r.right() : r.top())));
    }
    zoomed_ = true;
    Changed();
    emit zoomed();
}

void TPlotView::paintEvent(QPaintEvent *e)
{
    QCustomPlot::paintEvent(e);
    if (!banding_)
        return;
    // Drawn over the buffered picture: dragging the band costs no replot.
    QPainter p(this);
    p.setPen(QPen(ZoomPenColor, 1, Qt::DotLine));
    p.drawRect(QRect(origin_, band_).normalized());
}

TLegendChecks::TLegendChecks(QWidget *parent) : QWidget(parent), lay_(new QHBoxLayout(this))
{
    lay_->setContentsMargins(4, 0, 4, 0);
    lay_->addStretch(1);
}

QCheckBox *TLegendChecks::Box(const TPlotLine *l) const
{
    for (const auto &b : boxes_)
        if (b.first == l)
            return b.second;
    return nullptr;
}

void TLegendChecks::Rebuild(const QList<TPlotLine *> &lines)
{
    for (const auto &b : boxes_)
        delete b.second;
    boxes_.clear();
    int at = 0;
    for (TPlotLine *l : lines) {
        if (!l->InLegend())
            continue;
        auto *box = new QCheckBox(l->name(), this);
        box->setChecked(l->isVisible());
        const QColor c = l->color();
        if (c.isValid())
            box->setStyleSheet(QStringLiteral("QCheckBox { color: %1; }").arg(c.name()));
        connect(box, &QCheckBox::toggled, this, [this, l](bool on) {
            l->setVisible(on);
            emit clickLegend(l);
        });
        lay_->insertWidget(at++, box);
        boxes_.append({l, box});
    }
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

namespace {
// A child coming to or leaving a layer flags the layers' buffers it passes
// as stale, and a stale buffer turns the next layer-only redraw into a full
// replot. A mark changes what its own layer shows only, and LayerChanged
// draws that layer again: the buffers fresh before stay fresh.
struct TBuffersKept {
    QList<QCPAbstractPaintBuffer *> fresh;
    explicit TBuffersKept(const QList<QSharedPointer<QCPAbstractPaintBuffer>> &all)
    {
        for (const auto &b : all)
            if (!b->invalidated())
                fresh << b.data();
    }
    ~TBuffersKept()
    {
        for (QCPAbstractPaintBuffer *b : fresh)
            b->setInvalidated(false);
    }
};
} // namespace

void TPlotView::changeMarks(const std::function<void()> &change)
{
    {
        TBuffersKept kept(mPaintBuffers);
        change();
    }
    LayerChanged(MarkLayer());
}

TPlotMark *TPlotView::AddMark(TPlotLine *line, QPointF value, const QString &text)
{
    TPlotMark *m = nullptr;
    changeMarks([&] {
        m = new TPlotMark(this, line, value, text);
        Marks.append(m);
    });
    return m;
}

void TPlotView::RemoveMark(TPlotMark *&m)
{
    if (!m)
        return;
    changeMarks([&] {
        Marks.removeOne(m);
        removeItem(m);
        m = nullptr;
    });
}

void TPlotView::ClearMarks()
{
    changeMarks([&] {
        for (TPlotMark *m : Marks)
            removeItem(m);
        Marks.clear();
    });
}

void TPlotView::mousePressEvent(QMouseEvent *e)
{
    emit mouseDown(e->position().toPoint());
    if (e->button() == Qt::LeftButton && ZoomEnabled) {
        origin_ = e->position().toPoint();
        dragging_ = true;
    }
    QCustomPlot::mousePressEvent(e);
}

void TPlotView::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (dragging_ && (banding_ || (pos - origin_).manhattanLength() > 3)) {
        banding_ = true;
        band_ = pos;
        update();
    }
    emit mouseMoved(pos);
    QCustomPlot::mouseMoveEvent(e);
}

void TPlotView::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (dragging_ && e->button() == Qt::LeftButton) {
        dragging_ = false;
        if (banding_) {
            banding_ = false;
            update();
        }
        const QPoint d = pos - origin_;
        if (d.manhattanLength() > 3) {
            if (d.x() < 0)
                UndoZoom();
            else if (d.y() > 0)
                zoomTo(QRect(origin_, pos));
        }
    }
    emit mouseUp(pos);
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
