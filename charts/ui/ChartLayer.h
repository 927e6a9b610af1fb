#pragma once
// What the charts need beyond Qt Charts, shared by the chart page and the map
// charts: axes with the program's label formats, a legend of check boxes,
// marks (a text box on an arrow from a point), and a chart view with the
// zoom rectangle (dragged to the right and down zooms, dragged back to the
// left undoes the zoom).

#include "charts/ui/MarkLook.h"
#include "common/DelphiFmt.h"
#include <QCategoryAxis>
#include <QChartView>
#include <QGraphicsItem>
#include <QWidget>
#include <functional>

class QCheckBox;
class QHBoxLayout;

namespace tv {

// A chart colour with its transparency (percent) as alpha.
QColor ChartColor(TColor c, int transparency = 0);

// A value axis whose labels sit on round ticks and are written by a format of
// our own: FormatFloat ("#0.#####") or, for date-time axes, FormatDateTime of
// TDateTime values ("HH:NN", "DD. HH:NN").
class TFormattedAxis : public QCategoryAxis {
    Q_OBJECT
public:
    explicit TFormattedAxis(QObject *parent = nullptr);
    void SetNumberFormat(const QString &format);
    void SetDateTimeFormat(const QString &format);
    bool IsDateTime() const { return dateTime_; }
    QString Format() const { return format_; }
    QString LabelOf(double v) const;
    int MaxTicks = 10;

private:
    void rebuild();
    QString format_ = QStringLiteral("#0.#####");
    bool dateTime_ = false;
    bool rebuilding_ = false;
};

// The legend: one check box per series the legend lists, in the series'
// colour; a check box switches its series on and off.
class TLegendChecks : public QWidget {
    Q_OBJECT
public:
    explicit TLegendChecks(QWidget *parent = nullptr);
    void Rebuild(QChart *chart);
    QCheckBox *Box(QAbstractSeries *s) const;
signals:
    void clickLegend(QAbstractSeries *s);

private:
    QHBoxLayout *lay_;
    QList<QPair<QAbstractSeries *, QCheckBox *>> boxes_;
};

// A mark: a text box at the end of an arrow drawn from a point of a series
// (arrow length in pixels, upwards; negative downwards).
class TMarkItem : public QGraphicsItem, public TMarkLook {
public:
    TMarkItem(QChart *chart, QAbstractSeries *series, QPointF value, const QString &text);
    QString Text() const { return text_; }
    QPointF Value() const { return value_; }
    QPointF Anchor() const;   // the point, in chart coordinates
    QRectF boundingRect() const override;
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override;
    void Relayout() { prepareGeometryChange(); update(); }

private:
    QRectF textRect() const { return TextRectAt(Anchor(), text_); }
    QChart *chart_;
    QAbstractSeries *series_;
    QPointF value_;
    QString text_;
};

class TChartLayerView : public QChartView {
    Q_OBJECT
public:
    explicit TChartLayerView(QWidget *parent = nullptr);
    QColor ZoomPenColor = Qt::black;
    bool ZoomEnabled = true;   // a drag zooms (map charts: off)
    bool Zoomed() const { return zoomed_; }
    // Adds a series to the chart, attached to the axes given, wiring its click.
    void AddSeries(QAbstractSeries *s, QAbstractAxis *x, QAbstractAxis *y, QAbstractAxis *y2 = nullptr);
    void ClearSeries();   // removes and frees every series and mark
    QList<TMarkItem *> Marks;
    TMarkItem *AddMark(QAbstractSeries *s, QPointF value, const QString &text);
    void ClearMarks();
    void UndoZoom();
signals:
    void zoomed();
    void undoZoomed();
    void mouseDown(QPoint pos);
    void mouseUp(QPoint pos);
    void mouseMoved(QPoint pos);
    void mouseEntered();
    void mouseLeft();
    void clickSeries(QAbstractSeries *s);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void relayoutMarks();
    QGraphicsRectItem *band_ = nullptr;
    QPoint origin_;
    bool dragging_ = false;
    bool zoomed_ = false;
};

} // namespace tv
