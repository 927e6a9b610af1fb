#pragma once
// The chart control of map pages and pop-up chart windows: one line per
// shown variable, kind 3's trend widgets, kind 0's break-point and "now"
// lines, the minimum and maximum markers and the measuring cursor. Drawn by
// QCustomPlot: a live point is appended without rebuilding the line, and a
// saving pass over many charts repaints each once. Runtime code reaches it as
// a TMapChartHandle; the main window's handlers are bound by the creator.

#include "charts/runtime/MapChart.h"
#include "charts/ui/PlotLayer.h"
#include "common/DelphiFmt.h"
#include <QPointer>
#include <functional>
#include <memory>

#include <QComboBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <QToolButton>

namespace tv {

// Series tags of a map chart.
enum TMapChartTag { mctVariable = 0, mctBreakPoint = 1, mctNow = 2, mctMinMax = 2, mctCursor = 3 };

class TMapChartView : public TPlotView, public TMapChartHandle {
    Q_OBJECT
public:
    explicit TMapChartView(int kind, QWidget *parent = nullptr);
    ~TMapChartView() override;

    TPlotAxis *BottomAxis, *LeftAxis, *RightAxis;
    // The 15 colours of the lines, in order.
    static const TColor Palette[15];

    // --- building ---------------------------------------------------------------
    // A variable line: Typ 0, Tag 0, listed, width 3, the palette's colour.
    TPlotLine *AddLine(const QString &title, const TChartPoints &points);
    // A vertical line at x over the left axis range (kind 0).
    TPlotLine *AddVerticalLine(double x, TColor color, int tag);
    void SetLeftRange(double min, double max) override;   // automatic scaling off
    void SetBottomDateTimeFormat(const QString &pattern) override;
    void SetBottomFixed(double min, double max);   // automatic scaling off
    // The trend widgets of kind 3, placed for the title's visibility.
    void AddTrendWidgets(int id, TDateTime start, double intervall, const QList<QPair<QString, double>> &intervals);
    QDateEdit *DateSetting() const { return date_; }
    QTimeEdit *TimeSetting() const { return time_; }
    QToolButton *TrendButton() const { return trend_; }
    QComboBox *IntervallCombo() const { return combo_; }
    // Plot coordinates of a widget position: x on the bottom axis, y on the left.
    QPointF ValueAt(QPoint pos) const;
    QPoint PositionOf(double x, double y) const;
    QList<TPlotLine *> Lines() const { return lines_; }
    // Every series in the chart's order (the handle's indexes).
    QList<TPlotLine *> AllSeries() const { return series_; }

    // Handlers the creator binds: the picked interval or a picker changed (the
    // sender), the trend button clicked, the double click.
    std::function<void(QObject *sender)> OnIntervallChanged;
    std::function<void(QObject *sender)> OnTrendButtonClick;
    std::function<void()> OnDblClick;

    // --- TMapChartHandle ------------------------------------------------------------
    int ControlID() const override;
    int Kind() const override { return kind_; }
    int SeriesCount() const override;
    int LineCount() const override { return int(lines_.size()); }
    bool IsLineSeries(int k) const override;
    TChartPoints SeriesPoints(int k) const override;
    void AddPoint(int k, TDateTime x, double y) override;
    void SetSeriesPoints(int k, const TChartPoints &points) override;
    void DropPointsBefore(int k, TDateTime t) override;
    double LeftMinimum() const override;
    double LeftMaximum() const override;
    void SetBottomRange(double min, double max) override;
    bool BottomDateTime() const override;
    bool HasTrendButton() const override { return trend_; }
    bool TrendDown() const override;
    bool HasIntervalCombo() const override { return combo_; }
    bool IntervalValue(double &days) const override;
    void SetIntervalValue(double days) override;
    void SetPickersQuietly(TDateTime start) override;
    bool HasPickers() const override { return date_ && time_; }
    bool PickerStart(TDateTime &start) const override;
    void SetLeftAutomatic() override;
    void SetMinMaxMarkers(const TMinMax &mm) override;
    void RemoveMinMaxMarkers() override;
    double BottomMinimum() const override;
    double BottomMaximum() const override;
    QString BottomLabel(double x) const override;
    void ShowCursor(const TChartPoints &points, const QString &label) override;
    void RemoveCursor() override;
    QObject *CursorSeries() const override;

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    TPlotLine *at(int k) const { return k >= 0 && k < series_.size() ? series_.at(k) : nullptr; }
    TPlotLine *newLine(QCPAxis *y, int tag, const QColor &color);
    void seriesChanged(TPlotLine *s);
    void autoRange();
    void placeTrendWidgets();
    static void SetTagOn(QObject *o, int tag);

    int kind_;
    QList<TPlotLine *> series_;
    QList<TPlotLine *> lines_;
    bool leftAuto_ = true, bottomAuto_ = true;
    QPointer<QDateEdit> date_;
    QPointer<QTimeEdit> time_;
    QPointer<QToolButton> trend_;
    QPointer<QComboBox> combo_;
    double intervalValue_ = 1;   // the combo's one-row table (IdoValue)
    bool hasIntervalValue_ = false;
    QList<QPair<TPlotLine *, TPlotMark *>> markers_;
    TPlotLine *cursor_ = nullptr;
    TPlotMark *cursorMark_ = nullptr;
};

// The map chart of a Controls row, named and placed by the row (map pages,
// pop-up charts); null for a failed chart. Registered with the map screens by
// RegisterMapCharts, which also installs the parameter curve editor.
struct TBuildContext;
class TMainForm;
QWidget *InsertChartControl(TMainForm *core, TBuildContext &ctx);
void RegisterMapCharts();

} // namespace tv
