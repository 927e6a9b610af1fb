/*
 * Draws a map chart's series and keeps its axes, trend widgets, markers and measuring cursor in
 * step with them. Points arrive by a position in series_, which holds the series in the order they
 * were added; lines_ holds the variable lines alone, and these alone drive the automatic scaling.
 * The variable lines must therefore be added first, so that their positions match in both lists. A
 * fixed range switches the scaling of its axis off. User actions leave through the callbacks,
 * while changes made by code to the pickers and the combo are kept silent.
 */
#include "charts/ui/MapChartView.h"
#include "charts/ui/PlotLayer.h"
#include "controls/Abra.h"
#include <QComboBox>
#include <QDateEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QToolButton>
#include <cmath>

namespace tv {

const TColor TMapChartView::Palette[15] = {0xD21F00, 0x0102E0, 0x02661E, 0x7ECDE8, 0xACABAF,
                                           0xD9D0A4, 0x3C3B3D, 0x31DD95, 0x01009E, 0x74F7DC,
                                           0xFDFD45, 0x748ED1, 0x91D8A0, 0x657AD5, 0xD99596};

namespace {
// TColor keeps blue in the high byte, so this is red A6, green CA, blue F0. Convert with ToQColor
// before giving it to Qt.
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clMoneyGreen = 0xC0DCC0;

// A fixed size for the trend widgets, which follow neither the row's font nor the zoom.
QFont widgetFont()
{
    QFont f;
    f.setPointSize(9);
    return f;
}
} // namespace

TMapChartView::TMapChartView(int kind, QWidget *parent)
    : TPlotView(parent), BottomAxis(new TPlotAxis(xAxis)), LeftAxis(new TPlotAxis(yAxis)),
      RightAxis(new TPlotAxis(yAxis2)), kind_(kind)
{
    // QCustomPlot hides this axis by default. The variable lines are plotted against it, while the
    // vertical lines and the cursor use yAxis, so the two must share one range.
    yAxis2->setVisible(true);
    xAxis->setTickLabelRotation(-90);
    // Room for the markers' and the cursor's boxes on their 32-pixel arrows.
    axisRect()->setMinimumMargins(QMargins(4, 40, 4, 48));
    LegendOnTop();
}

// Frees just the wrappers created in the constructor; the axes they wrap belong to QCustomPlot.
TMapChartView::~TMapChartView()
{
    delete BottomAxis;
    delete LeftAxis;
    delete RightAxis;
}

// An unset Tag property reads as 0.
int TMapChartView::ControlID() const { return property("Tag").toInt(); }

// Each new series goes to the end of series_, so the order of the calls fixes the positions used
// by AddPoint and the other handle methods.
TPlotLine *TMapChartView::newLine(QCPAxis *y, int tag, const QColor &color)
{
    auto *s = new TPlotLine(this, xAxis, y, this);
    s->Tag = tag;
    QPen pen(color);
    pen.setWidth(3);
    s->Graph->setPen(pen);
    series_ << s;
    return s;
}

TPlotLine *TMapChartView::AddLine(const QString &title, const TChartPoints &points)
{
    // The colours start again after 15 lines: the sixteenth finds 15 lines, 15 % 15 is 0, and it
    // takes the first colour.
    TPlotLine *s = newLine(yAxis2, mctVariable, ToQColor(Palette[lines_.size() % 15]));
    s->Typ = 0;
    s->setName(title);
    s->SetInLegend(true);
    s->SetData(points);
    lines_ << s;
    autoRange();
    return s;
}

// The ends are copied from the left range at the time of the call and do not follow later changes,
// so set the range first. The line is not in lines_ and has no effect on scaling.
TPlotLine *TMapChartView::AddVerticalLine(double x, TColor color, int tag)
{
    TPlotLine *s = newLine(yAxis, tag, ChartColor(color, 50));
    s->SetInLegend(false);
    s->SetData({{x, LeftMinimum()}, {x, LeftMaximum()}});
    return s;
}

// Ignored on an axis that does not show times; an unchanged pattern is skipped.
void TMapChartView::SetBottomDateTimeFormat(const QString &pattern)
{
    if (BottomAxis->IsDateTime() && BottomAxis->Format() != pattern)
        BottomAxis->SetDateTimeFormat(pattern);
}

void TMapChartView::SetLeftRange(double min, double max)
{
    // Stays off until SetLeftAutomatic; without this the next new point could replace the given
    // range.
    leftAuto_ = false;
    LeftAxis->setRange(min, max);
    RightAxis->setRange(min, max);
}

// No method here turns the bottom scaling on again, so after the first call the caller has to move
// the range itself.
void TMapChartView::SetBottomFixed(double min, double max)
{
    bottomAuto_ = false;
    BottomAxis->setRange(min, max);
}

// Goes through all points of the variable lines, so its cost grows with the history. Without any
// points the left range becomes 0 to 1 and the bottom range stays as it is.
void TMapChartView::autoRange()
{
    bool any = false;
    double ymn = 0, ymx = 1, xmn = 0, xmx = 1;
    for (TPlotLine *l : lines_)
        for (const TChartPoint &p : l->Data) {
            if (!any) {
                ymn = ymx = p.Y;
                xmn = xmx = p.X;
                any = true;
            }
            ymn = std::min(ymn, p.Y);
            ymx = std::max(ymx, p.Y);
            xmn = std::min(xmn, p.X);
            xmx = std::max(xmx, p.X);
        }
    if (leftAuto_) {
        if (any) {
            // Leaves 5 percent free above and below: 10 to 30 becomes 9 to 31. A flat line has no
            // span, so its own size is used, with at least 1: a constant 50 gives 47.5 to 52.5, a
            // constant 0 gives -1 to 1.
            const double pad = ymx > ymn ? (ymx - ymn) * 0.05 : std::max(1.0, std::abs(ymx) * 0.05);
            ymn -= pad;
            ymx += pad;
        }
        if (LeftAxis->min() != ymn || LeftAxis->max() != ymx) {
            LeftAxis->setRange(ymn, ymx);
            RightAxis->setRange(ymn, ymx);
        }
    }
    // The time range gets no padding, and a single moment is skipped because it would make a range
    // of zero width.
    if (bottomAuto_ && any && xmx > xmn && (BottomAxis->min() != xmn || BottomAxis->max() != xmx))
        BottomAxis->setRange(xmn, xmx);
}

void TMapChartView::seriesChanged(TPlotLine *s)
{
    if (lines_.contains(s))
        autoRange();
}

int TMapChartView::SeriesCount() const { return int(series_.size()); }

// True for every existing position, with markers and the cursor included, since all series are of
// the same type.
bool TMapChartView::IsLineSeries(int k) const { return at(k); }

TChartPoints TMapChartView::SeriesPoints(int k) const
{
    TPlotLine *s = at(k);
    return s ? s->Data : TChartPoints();
}

void TMapChartView::AddPoint(int k, TDateTime x, double y)
{
    TPlotLine *s = at(k);
    if (!s)
        return;
    s->Append(x, y);
    if (lines_.contains(s)) {
        // The full pass of autoRange runs only when the new point falls outside a range that
        // scales itself; points inside cost no more than the append. Despite its name, right also
        // covers a time before the left edge.
        const bool outside = leftAuto_ && (y < LeftAxis->min() || y > LeftAxis->max());
        const bool right = bottomAuto_ && (x < BottomAxis->min() || x > BottomAxis->max());
        if (outside || right)
            autoRange();
    }
}

void TMapChartView::SetSeriesPoints(int k, const TChartPoints &points)
{
    TPlotLine *s = at(k);
    if (!s)
        return;
    s->SetData(points);
    seriesChanged(s);
}

// Expects the points in ascending time. The last point before t is kept so that the line still
// enters from the left edge: with times 1, 2, 3, 4 and t = 3.5, first is 3, two points go, and 3
// and 4 remain.
void TMapChartView::DropPointsBefore(int k, TDateTime t)
{
    TChartPoints points = SeriesPoints(k);
    qsizetype first = 0;
    while (first < points.size() && points.at(first).X < t)
        ++first;
    if (first <= 1)
        return;   // nothing older than the last one before t
    points.remove(0, first - 1);
    SetSeriesPoints(k, points);
}

double TMapChartView::LeftMinimum() const { return LeftAxis->min(); }
double TMapChartView::LeftMaximum() const { return LeftAxis->max(); }
double TMapChartView::BottomMinimum() const { return BottomAxis->min(); }
double TMapChartView::BottomMaximum() const { return BottomAxis->max(); }
QString TMapChartView::BottomLabel(double x) const { return BottomAxis->LabelOf(x); }

void TMapChartView::SetBottomRange(double min, double max) { SetBottomFixed(min, max); }

bool TMapChartView::BottomDateTime() const { return BottomAxis->IsDateTime(); }

// Rescales at once rather than waiting for the next point.
void TMapChartView::SetLeftAutomatic()
{
    leftAuto_ = true;
    autoRange();
}

// --- trend widgets --------------------------------------------------------------

void TMapChartView::AddTrendWidgets(int id, TDateTime start, double intervall,
                                    const QList<QPair<QString, double>> &intervals)
{
    const QString n = QString::number(id);
    date_ = new QDateEdit(this);
    date_->setObjectName(QStringLiteral("DateSetting_") + n);
    date_->setDisplayFormat(QStringLiteral("yyyy.MM.dd."));   // the program's dates, not the machine locale's
    date_->setToolTip(QStringLiteral("Kezdő dátum"));
    date_->setCalendarPopup(true);
    time_ = new QTimeEdit(this);
    time_->setObjectName(QStringLiteral("TimeSetting_") + n);
    time_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    time_->setToolTip(QStringLiteral("Kezdő idő"));
    trend_ = new QToolButton(this);
    trend_->setObjectName(QStringLiteral("TrendButton_") + n);
    trend_->setText(QStringLiteral("Trend"));
    trend_->setCheckable(true);
    trend_->setChecked(true);
    trend_->setToolTip(QStringLiteral("Ha be van nyomva, az aktuális értékeket mutatja, ha nincs, akkor a "
                                      "kezdőidőpont módosítva van."));
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("IntervallCombo_") + n);
    combo_->setToolTip(QStringLiteral("A grafikonon kijelzett idő intervallum, a kezdő időponttól kezdve."));
    combo_->setMaxVisibleItems(16);
    for (const auto &[text, value] : intervals)
        combo_->addItem(text, value);
    for (QWidget *w : {static_cast<QWidget *>(date_.data()), static_cast<QWidget *>(time_.data()),
                       static_cast<QWidget *>(trend_.data()), static_cast<QWidget *>(combo_.data())}) {
        SetTagOn(w, id);
        w->setFont(widgetFont());
    }
    // The values are set before the signals are connected, so building the widgets does not call
    // OnIntervallChanged.
    SetPickersQuietly(start);
    SetIntervalValue(intervall);
    placeTrendWidgets();

    connect(date_, &QDateEdit::dateChanged, this, [this] {
        if (OnIntervallChanged)
            OnIntervallChanged(date_);
    });
    connect(time_, &QTimeEdit::timeChanged, this, [this] {
        if (OnIntervallChanged)
            OnIntervallChanged(time_);
    });
    // activated comes from a user's pick and not from setCurrentIndex. The value is stored before
    // the callback, so a handler that asks IntervalValue gets the new one; an entry without data
    // leaves the old value.
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        const QVariant v = combo_->itemData(index);
        if (v.isValid())
            intervalValue_ = v.toDouble();
        if (OnIntervallChanged)
            OnIntervallChanged(combo_);
    });
    connect(trend_, &QToolButton::clicked, this, [this] {
        if (OnTrendButtonClick)
            OnTrendButtonClick(trend_);
    });
}

void TMapChartView::SetTagOn(QObject *o, int tag) { o->setProperty("Tag", tag); }

void TMapChartView::placeTrendWidgets()
{
    // Resize events also reach charts that have no trend widgets, or not all of them yet.
    if (!date_ || !time_ || !trend_ || !combo_)
        return;
    const bool titled = !Title().isEmpty();
    const int h = time_->sizeHint().height();
    date_->setGeometry(4, 4, 100, date_->sizeHint().height());
    // With a title, the time goes under the date to leave the middle free; otherwise beside it.
    // QRect::right is the last pixel inside, hence the + 1: 103 + 1 + 4 puts the time at x = 108.
    if (titled)
        time_->setGeometry(date_->x(), date_->geometry().bottom() + 1 + 2, 90, h);
    else
        time_->setGeometry(date_->geometry().right() + 1 + 4, 4, 90, h);
    trend_->setGeometry(width() - 56 - 4, 4, 56, h);
    if (titled)
        combo_->setGeometry(trend_->x(), trend_->geometry().bottom() + 1 + 2, 64, h);
    else
        combo_->setGeometry(trend_->x() - 4 - 64, 4, 64, h);
    for (QWidget *w : {static_cast<QWidget *>(date_.data()), static_cast<QWidget *>(time_.data()),
                       static_cast<QWidget *>(trend_.data()), static_cast<QWidget *>(combo_.data())})
        w->raise();
}

bool TMapChartView::TrendDown() const { return trend_ && trend_->isChecked(); }

// Returns the stored value, not the combo's selection, so an interval missing from the list
// survives. Without a combo, days is left untouched.
bool TMapChartView::IntervalValue(double &days) const
{
    if (!combo_)
        return false;
    days = intervalValue_;
    return true;
}

void TMapChartView::SetIntervalValue(double days)
{
    intervalValue_ = days;
    if (!combo_)
        return;
    const QSignalBlocker block(combo_);
    int found = -1;
    // Intervals are fractions of a day and may differ in the last digits, so they are compared
    // with a tolerance. With no match the index stays -1 and the combo shows no selection.
    for (int i = 0; i < combo_->count(); ++i)
        if (std::abs(combo_->itemData(i).toDouble() - days) < 1e-9)
            found = i;
    combo_->setCurrentIndex(found);
}

// dateChanged and timeChanged also fire on changes made by code; unblocked, they would call
// OnIntervallChanged as if the user had picked a new start.
void TMapChartView::SetPickersQuietly(TDateTime start)
{
    const QDateTime t = DateTimeToQ(start);
    if (date_) {
        const QSignalBlocker block(date_);
        date_->setDate(t.date());
    }
    if (time_) {
        const QSignalBlocker block(time_);
        time_->setTime(t.time());
    }
}

bool TMapChartView::PickerStart(TDateTime &start) const
{
    if (!date_ || !time_)
        return false;
    const QDate d = date_->date();
    // Whole days plus the fraction of the day: 06:00 is 21600000 ms, which adds 0.25.
    start = EncodeDate(d.year(), d.month(), d.day()) + time_->time().msecsSinceStartOfDay() / 86400000.0;
    return true;
}

// --- markers and cursor -------------------------------------------------------------

void TMapChartView::RemoveMinMaxMarkers()
{
    // The mark goes before the series it is attached to, and the graph is removed while the series
    // object can still name it.
    for (auto it = markers_.rbegin(); it != markers_.rend(); ++it) {
        RemoveMark(it->second);
        series_.removeOne(it->first);
        removeGraph(it->first->Graph);
        delete it->first;
    }
    markers_.clear();
    Changed();
}

// The old pair is always removed first, so there is never more than one; a result without values
// just clears it.
void TMapChartView::SetMinMaxMarkers(const TMinMax &mm)
{
    RemoveMinMaxMarkers();
    if (!mm.Has)
        return;
    auto add = [this](TColor color, int arrow, double x, double y, const QString &label) {
        TPlotLine *s = newLine(yAxis2, mctMinMax, ChartColor(color, 20));
        s->Typ = 1;
        s->SetInLegend(false);
        // One point alone draws no line, so the disc is what makes the marker visible.
        s->Graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 7));
        s->SetData({{x, y}});
        TPlotMark *mark = AddMark(s, QPointF(x, y), label);
        mark->ArrowLength = arrow;
        mark->Box = QBrush(ToQColor(clSkyBlue));
        markers_.append({s, mark});
    };
    add(0x008000, -32, mm.MinTime, mm.Min, MapChartMinLabel(mm.Min));
    add(0x800000, 32, mm.MaxTime, mm.Max, MapChartMaxLabel(mm.Max));
}

// Being listed in series_ is what counts as shown: a hidden cursor still exists but gives null
// here.
QObject *TMapChartView::CursorSeries() const
{
    return cursor_ && series_.contains(cursor_) ? cursor_ : nullptr;
}

// The first call creates the series and later ones reuse it. The box stands at the first point;
// with an empty list there is no box.
void TMapChartView::ShowCursor(const TChartPoints &points, const QString &label)
{
    if (!cursor_) {
        cursor_ = newLine(yAxis, mctCursor, ChartColor(0x008000, 20));
        cursor_->SetInLegend(false);
        cursor_->Graph->setLayer(MarkLayer());   // a moved cursor redraws its layer alone
    } else if (!CursorSeries()) {
        series_ << cursor_;   // back at the end of the chart's series
        cursor_->Graph->setVisible(true);
    }
    cursor_->SetData(points);
    RemoveMark(cursorMark_);
    if (!points.isEmpty()) {
        cursorMark_ = AddMark(cursor_, QPointF(points.first().X, points.first().Y), label);
        cursorMark_->ArrowLength = -32;
        cursorMark_->Box = QBrush(ToQColor(clMoneyGreen));
    }
}

// The series is hidden and kept for the next ShowCursor, not deleted. Taking it out of series_
// moves any series after it down by one position.
void TMapChartView::RemoveCursor()
{
    if (!CursorSeries())
        return;
    RemoveMark(cursorMark_);
    series_.removeOne(cursor_);
    cursor_->Graph->setVisible(false);
    LayerChanged(MarkLayer());
}

// --- mouse and layout ------------------------------------------------------------------

QPointF TMapChartView::ValueAt(QPoint pos) const
{
    // A pending layout would give coordinates for the old axis area, so it is carried out first.
    LayoutIfQueued();
    const QRect plot = PlotArea();
    // Without a plot area the conversion would divide by zero; the caller gets 0, 0 instead.
    if (plot.width() <= 0 || plot.height() <= 0)
        return {};
    return {xAxis->pixelToCoord(pos.x()), yAxis->pixelToCoord(pos.y())};
}

// The reverse of ValueAt, rounded to whole pixels, so converting there and back can be off by up
// to half a pixel.
QPoint TMapChartView::PositionOf(double x, double y) const
{
    LayoutIfQueued();
    return QPoint(qRound(xAxis->coordToPixel(x)), qRound(yAxis->coordToPixel(y)));
}

void TMapChartView::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (OnDblClick)
        OnDblClick();
    TPlotView::mouseDoubleClickEvent(e);
}

// The trend button and the combo are placed from the right edge and must be moved whenever the
// width changes.
void TMapChartView::resizeEvent(QResizeEvent *e)
{
    TPlotView::resizeEvent(e);
    placeTrendWidgets();
}

} // namespace tv
