#pragma once
// The chart layer of the chart page, the map charts, the pop-up charts and
// the curve editor, drawn by QCustomPlot: it keeps a line's points in a
// sorted container (an appended point costs no path rebuild) and draws
// everything once per queued replot. Axes with the program's label formats,
// lines carrying the series' fields (line, area, bars or pie), a legend of
// check boxes, marks (a text box on an arrow from a point) and a view that
// reports the mouse in widget positions, with the zoom rectangle (dragged to
// the right and down zooms, dragged back to the left undoes the zoom).

#include "charts/ui/MarkLook.h"
#include "charts/ui/Series.h"
#include "common/DelphiFmt.h"
#include <QPointer>
#include <functional>
#include <qcustomplot.h>

class QCheckBox;
class QHBoxLayout;

namespace tv {

// A chart colour with its transparency (percent) as alpha.
QColor ChartColor(TColor c, int transparency = 0);

// Ticks on round values (AxisTicks) labelled by our formats: FormatFloat
// ("#0.#####") or, for date-time axes, FormatDateTime of TDateTime days.
// A live step slides the range by a fraction of a tick, so most labels
// recur: they are kept by tick value until the format changes.
class TPlotTicker : public QCPAxisTicker {
public:
    QString Format() const { return format_; }
    bool DateTime() const { return dateTime_; }
    void SetFormat(const QString &format, bool dateTime);
    int MaxTicks = 10;
    QString LabelOf(double v) const;

protected:
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override;
    QVector<double> createSubTickVector(int, const QVector<double> &) override { return {}; }
    QString getTickLabel(double tick, const QLocale &, QChar, int) override;

private:
    QString format_ = QStringLiteral("#0.#####");
    bool dateTime_ = false;
    QHash<double, QString> labels_;
};

// One axis of a plot with our ticker.
class TPlotAxis {
public:
    explicit TPlotAxis(QCPAxis *axis);
    QCPAxis *Axis() const { return axis_; }
    void SetNumberFormat(const QString &format);
    void SetDateTimeFormat(const QString &format);
    bool IsDateTime() const { return ticker_->DateTime(); }
    QString Format() const { return ticker_->Format(); }
    QString LabelOf(double v) const { return ticker_->LabelOf(v); }
    // The labels the axis shows for its range now.
    QStringList Labels() const;
    double min() const { return axis_->range().lower; }
    double max() const { return axis_->range().upper; }
    void setRange(double min, double max);

private:
    QCPAxis *axis_;
    QSharedPointer<TPlotTicker> ticker_;
};

// A graph that can write each point's value above it and fill down to the
// bottom of the plot (an area; QCPGraph fills to the value zero).
class TPlotGraph : public QCPGraph {
public:
    TPlotGraph(QCPAxis *x, QCPAxis *y) : QCPGraph(x, y) {}
    bool PointLabels = false;
    bool FillToBottom = false;

protected:
    void draw(QCPPainter *p) override;
    void drawLinePlot(QCPPainter *p, const QVector<QPointF> &lines) const override;
};

class TPlotPie;

// A line of a plot: a graph with the series' fields, the Tag and whether the
// legend lists it. The graph is drawn in key order. By Style: a line, an
// area down to zero, bars at their times (one rectangle per row) or a pie of
// one slice per row.
class TPlotLine : public QObject, public TSeriesFields {
    Q_OBJECT
public:
    // Areas fill down to the bottom of the plot, bars stand on zero.
    enum TStyle { Line = 0, Area = 1, Bar = 2, Pie = 3 };
    TPlotLine(QCustomPlot *plot, QCPAxis *x, QCPAxis *y, QObject *parent, int style = Line);
    ~TPlotLine() override;
    TPlotGraph *Graph;
    const int Style;
    int Tag = 0;
    bool InLegend() const { return inLegend_; }
    void SetInLegend(bool on);
    QString name() const { return Graph->name(); }
    void setName(const QString &n) { Graph->setName(n); }
    bool isVisible() const;
    void setVisible(bool on);
    // The line's colour and pen; areas and bars are filled with the colour.
    QColor color() const { return Graph->pen().color(); }
    void SetPen(const QPen &pen);
    bool PointLabelsVisible() const { return Graph->PointLabels; }
    void SetPointLabelsVisible(bool on) { Graph->PointLabels = on; }
    void SetPointsVisible(bool on);
    // The points drawn (steps, bar outlines), in key order.
    int DrawnCount() const { return Graph->data()->size(); }
    QPointF DrawnAt(int i) const { return {Graph->data()->at(i)->key, Graph->data()->at(i)->value}; }
    int SliceCount() const;
    // Data becomes the rows, drawn as they are or, with Stairs, as steps. A
    // window slid over the same rows only drops the rows before it and
    // appends the new ones.
    void SetData(const TChartPoints &rows);
    // One more row at the end of Data.
    void Append(double x, double y);

private:
    void changed();
    void redrawRows();
    bool slide(const TChartPoints &rows);
    void replaceDrawn(const TChartPoints &drawn);
    bool inLegend_ = true;
    TPlotPie *pie_ = nullptr;
};

// The legend: one check box per line the legend lists, in the line's
// colour; a check box switches its line on and off.
class TLegendChecks : public QWidget {
    Q_OBJECT
public:
    explicit TLegendChecks(QWidget *parent = nullptr);
    void Rebuild(const QList<TPlotLine *> &lines);
    QCheckBox *Box(const TPlotLine *l) const;
signals:
    void clickLegend(TPlotLine *l);

private:
    QHBoxLayout *lay_;
    QList<QPair<const TPlotLine *, QCheckBox *>> boxes_;
};

class TPlotView;

// A mark: a text box at the end of an arrow drawn from a point of a line
// (arrow length in pixels, upwards; negative downwards).
class TPlotMark : public QCPAbstractItem, public TMarkLook {
public:
    TPlotMark(TPlotView *plot, TPlotLine *line, QPointF value, const QString &text);
    QString Text() const { return text_; }
    QPointF Value() const { return value_; }
    QPointF Anchor() const;   // the point, in widget coordinates
    QRectF TextRect() const { return TextRectAt(Anchor(), text_, bounds()); }
    // What draw() covers, in widget pixels; empty when the point is off the plot.
    QRect Extent() const;
    double selectTest(const QPointF &, bool, QVariant * = nullptr) const override { return -1; }

protected:
    void draw(QCPPainter *p) override;

private:
    QRectF bounds() const;   // the chart's widget, less its border pixel
    bool shown(QPointF anchor) const;
    QCPItemPosition *at_;
    QPointF value_;
    QString text_;
};

class TPlotView : public QCustomPlot {
    Q_OBJECT
public:
    explicit TPlotView(QWidget *parent = nullptr);
    // The widget the mouse works on (the view itself, as a chart view's viewport).
    QWidget *viewport() { return this; }
    QRect PlotArea() const { return axisRect()->rect(); }
    QString Title() const { return title_ ? title_->text() : QString(); }
    void SetTitle(const QString &text, const QFont &font);
    // The legend in a row above the plot, its entries side by side.
    void LegendOnTop();
    QList<TPlotMark *> Marks;
    TPlotMark *AddMark(TPlotLine *line, QPointF value, const QString &text);
    void RemoveMark(TPlotMark *&m);
    void ClearMarks();
    // A repaint once the current event is handled, however many changes come.
    void Changed() { replot(QCustomPlot::rpQueuedReplot); }
    // The layer of the marks and the measuring cursor: it keeps its own
    // buffer, so moving them draws neither lines nor axes again.
    QCPLayer *MarkLayer() const { return layer(QStringLiteral("overlay")); }
    // What lies on `l` changed: a layer with its own buffer is drawn again
    // alone once the current event is handled; any other: Changed().
    void LayerChanged(QCPLayer *l);
    // Lays the plot out for its size and ranges now (positions are read
    // before the queued repaint has run).
    void Layout()
    {
        setViewport(rect());
        updateLayout();
    }
    // Layout() while a repaint is still queued: positions follow the ranges now.
    void LayoutIfQueued() const
    {
        if (mReplotQueued)
            const_cast<TPlotView *>(this)->Layout();
    }
    // The zoom rectangle: on for the chart page and enlarged charts.
    QColor ZoomPenColor = Qt::black;
    bool ZoomEnabled = false;
    bool Zoomed() const { return zoomed_; }
    void UndoZoom();
    // The line whose graph is g; null for none.
    TPlotLine *LineOf(const QCPAbstractPlottable *g) const;
    // Where the layers drawing into buffer b draw now, in widget pixels: the
    // marks' boxes and arrows; the whole plot for anything else.
    QRect DrawnExtent(const QCPAbstractPaintBuffer *b) const;
signals:
    void zoomed();
    void undoZoomed();
    void clickSeries(TPlotLine *l);
    void mouseDown(QPoint pos);
    void mouseUp(QPoint pos);
    void mouseMoved(QPoint pos);
    void mouseEntered();
    void mouseLeft();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    // Marks come and go without making the other layers' buffers stale.
    void changeMarks(const std::function<void()> &change);
    void zoomTo(const QRect &band);
    QCPTextElement *title_ = nullptr;
    // The ranges before the first zoom, axis by axis.
    QList<QPair<QCPAxis *, QCPRange>> unzoomed_;
    QPoint origin_, band_;
    bool dragging_ = false, banding_ = false, zoomed_ = false, replottedSinceLayer_ = false;
    QList<QPointer<QCPLayer>> queuedLayers_;   // buffered layers to draw once the event is handled
};

} // namespace tv
