/*
 * Builds the chart tab and stands between its widgets and a TGrafikonPage: user actions are passed
 * to Page, and a TGrafikonChart handed to the view is drawn. ShowChart rebuilds the lines,
 * colours, axes and editors, while RefreshPoints replaces only the points, ranges and times as
 * long as the number of lines is unchanged. Both rely on Series holding one entry per chart line
 * in the same order. The updating_ flag is set while code fills the editors, so their signals do
 * not go back to Page as user input. Mouse moves are turned into axis values, and Page answers
 * with the read-out texts.
 */
#include "charts/ui/GrafikonView.h"

#include "charts/runtime/GrafikonPage.h"
#include "charts/ui/PlotLayer.h"
#include "common/Colors.h"
#include "database/Dm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tv {

namespace {

// Codes other than 1 and 2 fall back to a solid line, so an unexpected value still draws.
Qt::PenStyle PenStyleOf(int lineStyle)
{
    switch (lineStyle) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    default: return Qt::SolidLine;
    }
}

// A column of navigation buttons, centred on the chart's height.
QWidget *navColumn(QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *lay = new QVBoxLayout(w);
    lay->setContentsMargins(2, 0, 2, 0);
    lay->setSpacing(0);
    // Two equal stretches share the spare height above and below the buttons, which NavButton
    // inserts between them.
    lay->addStretch(1);
    lay->addStretch(1);
    return w;
}

QToolButton *NavButton(QWidget *column, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(column);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFixedSize(24, 24);
    // The cast is unchecked, so the column must come from navColumn. Inserting before the last
    // item keeps the buttons between the two stretches in call order: the first finds 2 items and
    // goes to index 1, the next finds 3 and goes to index 2.
    auto *lay = static_cast<QBoxLayout *>(column->layout());
    lay->insertWidget(lay->count() - 1, b);
    return b;
}

// A read-out label fills its own background: a child Qt counts as opaque
// (auto-filled) is cut out of the chart's paint region, and the chart's
// buffers then go through a clip of many rectangles, much slower than one.
class TReadOutLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *e) override
    {
        // The temporary painter ends with this statement. It must be gone before QLabel opens its
        // own, because a widget can have only one active painter, and the background has to lie
        // under the text.
        QPainter(this).fillRect(rect(), palette().brush(backgroundRole()));
        QLabel::paintEvent(e);
    }
};

QLabel *ReadOutLabel(QWidget *parent, const char *name)
{
    auto *l = new TReadOutLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->hide();
    return l;
}

// Range of the points of the lines on one axis, padded a little; none: 0..1.
bool AutoRange(const TGrafikonChart &c, bool left, double &mn, double &mx)
{
    // Stays false until the first point seeds mn and mx, so the values passed in by the caller
    // have no influence on the result.
    bool any = false;
    for (const TGrafikonLine &l : c.Lines) {
        // Lines of style 3 take no part in the scale. Active is not looked at, so a line switched
        // off in the legend still counts and the axis does not jump when it is toggled.
        if (l.LeftAxis != left || l.GStyle == 3)
            continue;
        for (const TChartPoint &p : l.Points) {
            if (l.GStyle == 2 && !any) {
                mn = mx = 0;   // bars stand on zero
                any = true;
            }
            if (!any) {
                mn = mx = p.Y;
                any = true;
            }
            mn = std::min(mn, p.Y);
            mx = std::max(mx, p.Y);
        }
    }
    if (!any) {
        mn = 0;
        mx = 1;
        return false;
    }
    // Five percent is added at each end: 10..30 becomes 9..31. A flat line has no height to take a
    // share of, so its value is used, with at least 1: all points at 100 give 95..105, all at 0
    // give -1..1. The range therefore never collapses to nothing.
    const double pad = mx > mn ? (mx - mn) * 0.05 : std::max(1.0, std::abs(mx) * 0.05);
    mn -= pad;
    mx += pad;
    return true;
}

} // namespace

// Page is used by the handlers without a check and is not owned here, so it must be valid as long
// as the view can receive input.
TGrafikonView::TGrafikonView(TGrafikonPage *page, QWidget *mapsArea, QWidget *parent)
    : QWidget(parent), Page(page)
{
    setObjectName(QStringLiteral("GrafikonView"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);

    auto *bar = new QHBoxLayout;
    GrafikonStartTime = new QDateTimeEdit(this);
    GrafikonStartTime->setObjectName(QStringLiteral("GrafikonStartTime"));
    GrafikonEndTime = new QDateTimeEdit(this);
    GrafikonEndTime->setObjectName(QStringLiteral("GrafikonEndTime"));
    for (QDateTimeEdit *e : {GrafikonStartTime, GrafikonEndTime}) {
        e->setDisplayFormat(QStringLiteral("yyyy.MM.dd. HH:mm:ss"));
        e->setCalendarPopup(true);
    }
    Intervallum = new QComboBox(this);
    Intervallum->setObjectName(QStringLiteral("Intervallum"));
    EmphaSized = new QComboBox(this);
    EmphaSized->setObjectName(QStringLiteral("EmphaSized"));
    GrafikonMinMaxCheckBox = new QCheckBox(QStringLiteral("Min/Max"), this);
    GrafikonMinMaxCheckBox->setObjectName(QStringLiteral("GrafikonMinMaxCheckBox"));
    StartGrafikonBtn = new QPushButton(QStringLiteral("Start grafikon"), this);
    StartGrafikonBtn->setObjectName(QStringLiteral("StartGrafikonBtn"));
    GrafikonExportBtn = new QPushButton(QStringLiteral("Export"), this);
    GrafikonExportBtn->setObjectName(QStringLiteral("GrafikonExportBtn"));
    DelGrafikonBtn2 = new QPushButton(QStringLiteral("Törlés"), this);
    DelGrafikonBtn2->setObjectName(QStringLiteral("DelGrafikonBtn2"));
    for (QWidget *w : std::initializer_list<QWidget *>{GrafikonStartTime, GrafikonEndTime, Intervallum, EmphaSized,
                                                       GrafikonMinMaxCheckBox, StartGrafikonBtn, GrafikonExportBtn,
                                                       DelGrafikonBtn2})
        bar->addWidget(w);
    bar->addStretch(1);
    lay->addLayout(bar);

    GrafikonSetPanel = new QWidget(this);
    GrafikonSetPanel->setObjectName(QStringLiteral("GrafikonSetPanel"));
    // A second start button with the same handler as StartGrafikonBtn, for use from inside the
    // settings panel, which starts hidden.
    BitBtn9 = new QPushButton(QStringLiteral("Start grafikon"), GrafikonSetPanel);
    BitBtn9->setObjectName(QStringLiteral("BitBtn9"));
    (new QHBoxLayout(GrafikonSetPanel))->addWidget(BitBtn9);
    GrafikonSetPanel->hide();
    lay->addWidget(GrafikonSetPanel);

    auto *body = new QHBoxLayout;
    GrafTree = new QTreeWidget(this);
    GrafTree->setObjectName(QStringLiteral("GrafTree"));
    GrafTree->setHeaderHidden(true);
    GrafTree->hide();
    body->addWidget(GrafTree);
    auto *right = new QVBoxLayout;
    Legend = new TLegendChecks(this);
    Legend->setObjectName(QStringLiteral("Legend"));
    right->addWidget(Legend);
    DBChart1 = new TPlotView(this);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    DBChart1->ZoomEnabled = true;
    // Room for the read-out labels at either edge.
    DBChart1->plotLayout()->setMargins(QMargins(30, 10, 20, 20));
    // These wrappers are kept as plain pointers and deleted in the destructor; the axes inside
    // them belong to the chart.
    BottomAxis = new TPlotAxis(DBChart1->xAxis);
    LeftAxis = new TPlotAxis(DBChart1->yAxis);
    RightAxis = new TPlotAxis(DBChart1->yAxis2);
    // The right axis is hidden by default in the plot library, and lines may be scaled on it.
    DBChart1->yAxis2->setVisible(true);
    BottomAxis->SetDateTimeFormat(QStringLiteral("HH:NN"));
    DBChart1->xAxis->setTickLabelRotation(-90);
    // Removes only the axis base line; ticks and labels have pens and colours of their own, set in
    // ShowChart.
    for (TPlotAxis *a : {BottomAxis, LeftAxis, RightAxis})
        a->Axis()->setBasePen(Qt::NoPen);
    // The navigation buttons sit in a column at each edge of the chart, outside
    // it: the read-out labels run along the chart's edges at the mouse's height
    // and would cover them.
    auto *chartRow = new QHBoxLayout;
    chartRow->setSpacing(0);
    auto *leftNav = navColumn(this), *rightNav = navColumn(this);
    chartRow->addWidget(leftNav);
    chartRow->addWidget(DBChart1, 1);
    chartRow->addWidget(rightNav);
    right->addLayout(chartRow, 1);
    GrafikonMinMaxPanel = new QWidget(this);
    GrafikonMinMaxPanel->setObjectName(QStringLiteral("GrafikonMinMaxPanel"));
    // Five fixed rows, one per value, and no columns yet: FillMinMaxGrid adds one column per
    // record. The row headers must stay in the order of its field list.
    GMinMaxGrid = new QTableWidget(5, 0, GrafikonMinMaxPanel);
    GMinMaxGrid->setObjectName(QStringLiteral("GMinMaxGrid"));
    GMinMaxGrid->setVerticalHeaderLabels(
        {QStringLiteral("Graf"), QStringLiteral("Most"), QStringLiteral("Max"), QStringLiteral("Átlag"), QStringLiteral("Min")});
    GMinMaxGrid->verticalHeader()->setFixedWidth(53);
    GMinMaxGrid->horizontalHeader()->hide();
    GMinMaxGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // All five rows at the style's row height, and room for the scroll bar of many lines.
    GMinMaxGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The height is fixed, so it has to include everything: with rows of 24, a frame of 1 and a
    // scroll bar of 14 it is 120 + 2 + 14 = 136 pixels.
    GMinMaxGrid->setFixedHeight(5 * GMinMaxGrid->verticalHeader()->defaultSectionSize() + 2 * GMinMaxGrid->frameWidth()
                                + GMinMaxGrid->horizontalScrollBar()->sizeHint().height());
    (new QVBoxLayout(GrafikonMinMaxPanel))->addWidget(GMinMaxGrid);
    GrafikonMinMaxPanel->hide();
    right->addWidget(GrafikonMinMaxPanel);
    body->addLayout(right, 1);
    lay->addLayout(body, 1);

    GrafikonFirstBtn = NavButton(leftNav, "GrafikonFirstBtn", QStringLiteral("|<"), QStringLiteral("Első"));
    GrafikonRewindBtn = NavButton(leftNav, "GrafikonRewindBtn", QStringLiteral("<<"), QStringLiteral("10 intervallum vissza"));
    GrafikonPrevBtn = NavButton(leftNav, "GrafikonPrevBtn", QStringLiteral("<"), QStringLiteral("Előző"));
    GrafikonLeftBtn = NavButton(leftNav, "GrafikonLeftBtn", QStringLiteral("‹"), QStringLiteral("Balra"));
    GrafikonRightBtn = NavButton(rightNav, "GrafikonRightBtn", QStringLiteral("›"), QStringLiteral("Jobbra"));
    GrafikonNextBtn = NavButton(rightNav, "GrafikonNextBtn", QStringLiteral(">"), QStringLiteral("Következő"));
    GrafikonForwardBtn = NavButton(rightNav, "GrafikonForwardBtn", QStringLiteral(">>"), QStringLiteral("10 intervallum előre"));
    GrafikonLastBtn = NavButton(rightNav, "GrafikonLastBtn", QStringLiteral(">|"), QStringLiteral("Utolsó"));
    // Children of the chart, so mouseMoved can place them directly in the chart's own coordinates.
    AYLabel = ReadOutLabel(DBChart1, "AYLabel");
    BYLabel = ReadOutLabel(DBChart1, "BYLabel");
    AXLabel = ReadOutLabel(DBChart1, "AXLabel");

    connect(GrafikonFirstBtn, &QToolButton::clicked, this, [this] { Page->GrafikonFirstBtnClick(); });
    connect(GrafikonRewindBtn, &QToolButton::clicked, this, [this] { Page->GrafikonRewindBtnClick(); });
    connect(GrafikonPrevBtn, &QToolButton::clicked, this, [this] { Page->GrafikonPrevBtnClick(); });
    connect(GrafikonLeftBtn, &QToolButton::clicked, this, [this] { Page->GrafikonLeftBtnClick(); });
    connect(GrafikonRightBtn, &QToolButton::clicked, this, [this] { Page->GrafikonRightBtnClick(); });
    connect(GrafikonNextBtn, &QToolButton::clicked, this, [this] { Page->GrafikonNextBtnClick(); });
    connect(GrafikonForwardBtn, &QToolButton::clicked, this, [this] { Page->GrafikonForwardBtnClick(); });
    connect(GrafikonLastBtn, &QToolButton::clicked, this, [this] { Page->GrafikonLastBtnClick(true); });
    connect(StartGrafikonBtn, &QPushButton::clicked, this, [this] { Page->StartGrafikonBtnClick(); });
    connect(BitBtn9, &QPushButton::clicked, this, [this] { Page->StartGrafikonBtnClick(); });
    connect(GrafikonExportBtn, &QPushButton::clicked, this, [this] { Page->GrafikonExportBtnClick(); });
    // Setting the time from code fires this signal too; the updating_ test lets only the user's
    // changes reach Page.
    connect(GrafikonStartTime, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &t) {
        if (!updating_)
            Page->SetStartTime(DateTimeFromQ(t));
    });
    connect(GrafikonEndTime, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &t) {
        if (!updating_)
            Page->SetEndTime(DateTimeFromQ(t));
    });
    // The index is -1 when nothing is selected, and there is no item data to pass on then.
    connect(Intervallum, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!updating_ && i >= 0)
            Page->SetIntervallum(Intervallum->itemData(i).toDouble());
    });
    connect(EmphaSized, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (updating_ || i < 0)
            return;
        const int id = EmphaSized->itemData(i).toInt();
        // The blank first entry carries 0, which means no emphasised line and is passed on as an
        // empty optional.
        Page->SetEmphaSized(id > 0 ? std::optional<int>(id) : std::nullopt);
    });
    connect(GrafikonMinMaxCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_)
            Page->SetMinMax(on);
    });
    connect(DBChart1, &TPlotView::mouseDown, this, [this] { Page->MouseDown(); });
    connect(DBChart1, &TPlotView::mouseUp, this, [this] { Page->MouseUp(); });
    // The read-out labels show from the first move, with their texts.
    connect(DBChart1, &TPlotView::mouseLeft, this, [this] {
        Page->MouseLeave();
        for (QLabel *l : {AYLabel, BYLabel, AXLabel})
            l->hide();
    });
    connect(DBChart1, &TPlotView::mouseMoved, this, &TGrafikonView::mouseMoved);
    connect(DBChart1, &TPlotView::zoomed, this, [this] { Page->Zoomed(); });
    connect(DBChart1, &TPlotView::undoZoomed, this, [this] { Page->UndoZoomed(); });
    // Page gets the line's Tag rather than the pointer, because the TPlotLine objects are replaced
    // at every ShowChart.
    connect(DBChart1, &TPlotView::clickSeries, this, [this](TPlotLine *s) { Page->ClickSeries(s->Tag); });
    connect(Legend, &TLegendChecks::clickLegend, this,
            [this](TPlotLine *s) { Page->ClickLegend(s->Tag, s->isVisible()); });
    buildTrees(mapsArea);
}

// The wrappers go while the chart still exists, since child widgets are destroyed only later, by
// the QWidget base.
TGrafikonView::~TGrafikonView()
{
    delete BottomAxis;
    delete LeftAxis;
    delete RightAxis;
}

// Empties the chart before a rebuild. Marks are attached to lines and go first, then the drawn
// items and graphs, and finally the TPlotLine objects. Pointers to lines kept elsewhere, as in
// Legend, are stale until they are rebuilt.
void TGrafikonView::clearSeries()
{
    DBChart1->ClearMarks();
    DBChart1->clearItems();   // the pies
    DBChart1->clearGraphs();
    qDeleteAll(Series);
    Series.clear();
}

void TGrafikonView::showEditors(const TGrafikonChart &c)
{
    // Clearing and refilling the boxes fires their change signals, which would otherwise send
    // half-filled values to Page.
    updating_ = true;
    GrafikonStartTime->setDateTime(DateTimeToQ(c.StartTime));
    GrafikonEndTime->setDateTime(DateTimeToQ(c.EndTime));
    Intervallum->clear();
    for (const auto &[text, value] : c.Intervals)
        Intervallum->addItem(text, value);
    // An interval that is not in the list gives index -1, which leaves the box without a
    // selection.
    Intervallum->setCurrentIndex(Intervallum->findData(c.Intervallum));
    EmphaSized->clear();
    EmphaSized->addItem(QString(), 0);
    for (const TGrafikonLine &l : c.Lines)
        if (l.Typ == 0)
            EmphaSized->addItem(l.Title, l.Tag);
    // findData gives -1 for a line that is no longer offered; max turns that into 0, the blank
    // entry.
    EmphaSized->setCurrentIndex(std::max(0, EmphaSized->findData(c.EmphaSized)));
    GrafikonMinMaxCheckBox->setChecked(c.MinMax);
    updating_ = false;
}

void TGrafikonView::scaleAxes(const TGrafikonChart &c)
{
    // An unset, empty or reversed time range leaves the bottom axis where it is.
    if (c.BottomSet && c.BottomMax > c.BottomMin)
        BottomAxis->setRange(c.BottomMin, c.BottomMax);
    // The given limits are the starting point, and AutoRange overwrites both when the axis is
    // automatic. If no line on the axis has points, the range is 0..1.
    double mn = c.Left.Min, mx = c.Left.Max;
    if (c.Left.Automatic)
        AutoRange(c, true, mn, mx);
    LeftAxis->setRange(mn, mx);
    // mn and mx still hold the left axis's final limits here, padding included, so both axes read
    // exactly the same.
    if (c.RightMirrorsLeft) {
        RightAxis->setRange(mn, mx);
    } else {
        mn = c.Right.Min;
        mx = c.Right.Max;
        if (c.Right.Automatic)
            AutoRange(c, false, mn, mx);
        RightAxis->setRange(mn, mx);
    }
}

void TGrafikonView::ShowChart(const TGrafikonChart &c)
{
    clearSeries();
    // Undoing the zoom changes the axis ranges, so it has to happen before scaleAxes sets those of
    // the new chart.
    if (DBChart1->Zoomed())
        DBChart1->UndoZoom();
    // Kept in a member because the cells of the min/max grid are painted with the same background.
    back_ = ChartColor(c.BackColor);
    DBChart1->setBackground(back_);
    DBChart1->ZoomPenColor = ChartColor(c.ForeColor);
    const QColor fore = ChartColor(c.ForeColor);
    for (TPlotAxis *a : {BottomAxis, LeftAxis, RightAxis}) {
        a->Axis()->setTickLabelColor(fore);
        a->Axis()->setTickPen(QPen(fore, 0));
    }
    auto grid = [](TPlotAxis *a, TColor color) {
        a->Axis()->grid()->setPen(QPen(ChartColor(color), 0));   // width 0: one pixel at any zoom
    };
    grid(BottomAxis, c.GridColor);
    grid(RightAxis, c.GridColor);
    grid(LeftAxis, c.GridLeftColor);
    // The plot library hides the grid of the right axis by default, so the colour set above would
    // not show without this.
    DBChart1->yAxis2->grid()->setVisible(true);
    BottomAxis->SetDateTimeFormat(c.BottomFormat);
    scaleAxes(c);
    for (const TGrafikonLine &l : c.Lines) {
        // No line on the right axis: the right axis shows the left's scale (scaleAxes).
        QCPAxis *y = l.LeftAxis ? DBChart1->yAxis : DBChart1->yAxis2;
        // Styles outside 1..3 are drawn as style 0, so a value of 5 gives the same as 0.
        auto *s = new TPlotLine(DBChart1, DBChart1->xAxis, y, this, l.GStyle >= 1 && l.GStyle <= 3 ? l.GStyle : 0);
        SetTypes(s, l.Typ, l.ID, l.AvgType, l.TimeOffset, l.Offset);
        // Steps apply only to styles up to 1; for the others the setting is ignored.
        s->Stairs = l.GStyle <= 1 && l.Stairs;
        s->InvertedStairs = l.InvertedStairs;
        s->Tag = l.Tag;
        s->SetInLegend(l.InLegend);
        s->setName(l.Title);
        const QColor color = ChartColor(l.Color, l.Transparency);
        // Lines of Typ 2 are solid whatever LineStyle says; the rest follow PenStyleOf.
        s->SetPen(QPen(color, l.PenWidth(), l.Typ == 2 ? Qt::SolidLine : PenStyleOf(l.LineStyle)));
        // A line that is switched off is still created, only hidden. That keeps Series in step
        // with c.Lines and lets the legend switch it on without a rebuild.
        s->setVisible(l.Active);
        s->SetData(l.Points);
        Series.append(s);
    }
    // Legend was built from lines that clearSeries has deleted, so it must be rebuilt from the new
    // list.
    Legend->Rebuild(Series);
    showEditors(c);
}

// The cheap update for new data. Titles, colours, styles and the other editors are not touched, so
// a change in those needs ShowChart even if the number of lines is the same.
void TGrafikonView::RefreshPoints(const TGrafikonChart &c)
{
    // Lines are matched by position, which works only with equal counts; otherwise everything is
    // rebuilt.
    if (Series.size() != c.Lines.size()) {
        ShowChart(c);
        return;
    }
    scaleAxes(c);
    for (int i = 0; i < Series.size(); ++i)
        Series[i]->SetData(c.Lines[i].Points);
    updating_ = true;
    GrafikonStartTime->setDateTime(DateTimeToQ(c.StartTime));
    GrafikonEndTime->setDateTime(DateTimeToQ(c.EndTime));
    updating_ = false;
}

void TGrafikonView::ShowValueLabels(const QList<TValueLabel> &labels)
{
    // Each call replaces the earlier labels, so an empty list just removes them.
    DBChart1->ClearMarks();
    for (const TValueLabel &v : labels) {
        TPlotLine *s = nullptr;
        // A label belongs to the line with its Tag and Typ 0; lines of another Typ may carry the
        // same Tag and are passed over.
        for (TPlotLine *x : Series)
            if (x->Tag == v.Tag && x->Typ == 0)
                s = x;
        // A label whose line is not in the chart is dropped, as is one on a pie, which has no X
        // and Y position to point at.
        if (!s || s->Style == TPlotLine::Pie)
            continue;
        TPlotMark *m = DBChart1->AddMark(s, QPointF(v.X, v.Y), v.Text);
        m->TextColor = ChartColor(v.Color);
        m->ArrowColor = Qt::black;
        m->ArrowLength = 12;
        m->Font.setBold(true);
        // Ten points at 96 dpi as a pixel size: 960 / 72 is 13 in whole numbers.
        m->Font.setPixelSize(10 * 96 / 72);
    }
}

// The background is stored before the fill because the cells take it from back_. The grid is
// filled even when the panel is hidden, so it is up to date when it appears.
void TGrafikonView::ShowMinMax(bool visible, TColor backColor)
{
    back_ = ChartColor(backColor);
    GrafikonMinMaxPanel->setVisible(visible);
    FillMinMaxGrid();
}

// Shows the table turned on its side: each record becomes a column and each of five fields a row.
void TGrafikonView::FillMinMaxGrid()
{
    TDataSet *t = Dm ? Dm->GMinMaxT : nullptr;
    // Connected once per table. The handlers call this same method, so connecting at every fill
    // would add another pair each time and multiply the work.
    if (t && t != minMaxTable_) {
        // The grid follows the table: the value update writes "Most" into it.
        minMaxTable_ = t;
        connect(t, &TDataSet::rowChanged, this, [this] { FillMinMaxGrid(); });
        connect(t, &TDataSet::layoutChanged, this, [this] { FillMinMaxGrid(); });
    }
    // With no table or a closed one the columns are removed, and the row headers remain.
    if (!t || !t->Active()) {
        GMinMaxGrid->setColumnCount(0);
        return;
    }
    // Listed in the order of the row headers set in the constructor, from "Graf" to "Min".
    static const char *fields[] = {"Grafikon", "Now", "Maximum", "AvgValue", "Minimum"};
    const int n = t->RecordCount();
    GMinMaxGrid->setColumnCount(n);
    TField *color = t->FieldByName(QStringLiteral("Color"));
    for (int c = 0; c < n; ++c) {
        const Variant col = t->FieldValue(c, color->Index());
        for (int r = 0; r < 5; ++r) {
            TField *f = t->FieldByName(QLatin1String(fields[r]));
            const Variant v = t->FieldValue(c, f->Index());
            QString text;
            // A null value leaves the cell empty instead of showing 0. The first row is a name and
            // stays text; the others are numbers with at most three decimals.
            if (!v.isNull())
                text = r == 0 ? v.toString() : FormatFloat(QStringLiteral("#0.###"), v.toDouble());
            auto *item = new QTableWidgetItem(text);
            item->setBackground(back_);
            if (!col.isNull())
                item->setForeground(ChartColor(TColor(col.toInt())));
            // The grid takes ownership of the item and deletes the one it replaces, so refilling
            // does not pile up cells.
            GMinMaxGrid->setItem(r, c, item);
        }
    }
}

void TGrafikonView::SetDeleteVisible(bool visible) { DelGrafikonBtn2->setVisible(visible); }

void TGrafikonView::ValuesAt(QPoint pos, double &x, double &yLeft, double &yRight) const
{
    // A layout still waiting to run would leave the axes with old pixel positions, and the
    // conversion below would give wrong values.
    DBChart1->LayoutIfQueued();
    x = DBChart1->xAxis->pixelToCoord(pos.x());
    // One height gives two values, one per scale: halfway up, with the left axis at 0..100 and the
    // right at 0..10, they are 50 and 5.
    yLeft = DBChart1->yAxis->pixelToCoord(pos.y());
    yRight = DBChart1->yAxis2->pixelToCoord(pos.y());
}

void TGrafikonView::mouseMoved(QPoint pos)
{
    // While a mouse button is held the labels stay as they are and Page is not asked for values.
    if (Page->ChartMouseButtonDown)
        return;
    double x = 0, yl = 0, yr = 0;
    ValuesAt(pos, x, yl, yr);
    const TReadOut r = Page->MouseMove(x, yl, yr);
    if (!r.Visible) {
        for (QLabel *l : {AYLabel, BYLabel, AXLabel})
            l->hide();
        return;
    }
    AYLabel->setText(r.A);
    // The label is sized to its new text before it is moved, because the position depends on its
    // size. At mouse height 200, a label 16 high starts at 192 and so is centred on the mouse.
    AYLabel->adjustSize();
    AYLabel->move(2, pos.y() - AYLabel->height() / 2);
    // The left label can be off by itself while the other two are shown.
    AYLabel->setVisible(r.AVisible);
    BYLabel->setText(r.B);
    BYLabel->adjustSize();
    // Aligned to the right edge with a gap of 2: in a chart 800 wide, a label of 50 starts at 748.
    BYLabel->move(DBChart1->width() - BYLabel->width() - 2, pos.y() - BYLabel->height() / 2);
    BYLabel->show();
    AXLabel->setText(r.X);
    AXLabel->adjustSize();
    // Centred under the mouse and kept 2 pixels above the chart's lower edge, whatever the mouse's
    // height.
    AXLabel->move(pos.x() - AXLabel->width() / 2, DBChart1->height() - AXLabel->height() - 2);
    AXLabel->show();
}

} // namespace tv
