#pragma once
// The chart layer drawn by QCustomPlot, for charts that take live points:
// QCustomPlot keeps a line's points in a sorted container (an appended point
// costs no path rebuild) and draws everything once per queued replot, where
// Qt Charts rebuilds a line's path and its hit shape on each data or range
// change. Same pieces as the Qt Charts layer: axes with the program's label
// formats, lines carrying the series' fields, marks (a text box on an arrow
// from a point) and a view that reports the mouse in widget positions.

#include "charts/ui/MarkLook.h"
#include "charts/ui/Series.h"
#include "common/DelphiFmt.h"
#include <qcustomplot.h>

namespace tv {

// Ticks on round values (AxisTicks) labelled by our formats: FormatFloat
// ("#0.#####") or, for date-time axes, FormatDateTime of TDateTime days.
class TPlotTicker : public QCPAxisTicker {
public:
    QString Format = QStringLiteral("#0.#####");
    bool DateTime = false;
    int MaxTicks = 10;
    QString LabelOf(double v) const;

protected:
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override;
    QVector<double> createSubTickVector(int, const QVector<double> &) override { return {}; }
    QString getTickLabel(double tick, const QLocale &, QChar, int) override { return LabelOf(tick); }
};

// One axis of a plot with our ticker.
class TPlotAxis {
public:
    explicit TPlotAxis(QCPAxis *axis);
    QCPAxis *Axis() const { return axis_; }
    void SetNumberFormat(const QString &format);
    void SetDateTimeFormat(const QString &format);
    bool IsDateTime() const { return ticker_->DateTime; }
    QString Format() const { return ticker_->Format; }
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

// A line of a plot: a QCPGraph with the series' fields, the Tag and whether
// the legend lists it. The graph is drawn in key order.
class TPlotLine : public QObject, public TSeriesFields {
    Q_OBJECT
public:
    TPlotLine(QCustomPlot *plot, QCPAxis *x, QCPAxis *y, QObject *parent);
    QCPGraph *Graph;
    int Tag = 0;
    bool InLegend() const { return inLegend_; }
    void SetInLegend(bool on);
    QString name() const { return Graph->name(); }
    void setName(const QString &n) { Graph->setName(n); }
    // Data becomes the rows, drawn as they are or, with Stairs, as steps.
    void SetData(const TChartPoints &rows);
    // One more row at the end of Data.
    void Append(double x, double y);

private:
    bool inLegend_ = true;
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
    QRectF TextRect() const { return TextRectAt(Anchor(), text_); }
    double selectTest(const QPointF &, bool, QVariant * = nullptr) const override { return -1; }

protected:
    void draw(QCPPainter *p) override;

private:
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
signals:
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

private:
    QCPTextElement *title_ = nullptr;
};

} // namespace tv
