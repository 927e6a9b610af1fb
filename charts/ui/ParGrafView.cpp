/*
 * Builds a modal window in which the user edits parameter curves by dragging on a chart or typing
 * in a table, or else just views other charts enlarged. The curve data stays in the TParGrafForm:
 * mouse handlers turn pixels into axis values and pass them to Press, Move and Release, and the
 * table's delegate passes typed values to SetCell. The form's tableChanged signal leads back to
 * refreshChart, which redraws curves, markers and labels from the form, so chart and table share
 * one source. Curve k has the same index in Series, SpeedButtons, CurveColors and the form. Saving
 * hands the form's table to the opener's callback, whose answer decides whether the window closes.
 */
#include "charts/ui/ParGrafView.h"
#include "charts/ui/PlotLayer.h"
#include "common/ErrorLine.h"
#include "common/FormPlacement.h"
#include "common/UiHooks.h"
#include "database/dataset/DataSet.h"
#include "database/dataset/DataSetModel.h"
#include <QCloseEvent>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

namespace tv {

namespace {
// The constructor reads the window's placement under this key and closeEvent writes it there, so
// both must use the same one.
const QString Section = QStringLiteral("TParGrafForm");
// The curves' colours, curve 1 first.
constexpr TColor CurveColors[ParGrafMaxCurves] = {0x0000FF, 0x008000, 0x00C0C0, 0xFF0000, 0xFF00FF, 0x808000,
                                                  0x800000, 0x000080, 0x00FF00, 0x008080, 0x800080, 0x808080};

// The grid's editors: spin boxes within the vertical range by YIncrement for
// the curves, by XIncrement for V00, a time of day for Time; the Index
// column in the disabled style.
class TParGrafDelegate : public QStyledItemDelegate {
public:
    TParGrafDelegate(TParGrafForm *form, TDataSetModel *model, QObject *parent)
        : QStyledItemDelegate(parent), form_(form), model_(model)
    {
    }
    // The editor is chosen by the field's name, not by the column's position. A null result means
    // that the cell gets no editor.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const QString name = fieldName(index);
        if (name == QLatin1String("Time")) {
            if (index.row() >= form_->MaxToresPont)
                return nullptr;   // 24:00 follows 0:00
            auto *e = new QTimeEdit(parent);
            e->setDisplayFormat(QStringLiteral("HH:mm"));
            return e;
        }
        auto *e = new QDoubleSpinBox(parent);
        // Set before the range, because QDoubleSpinBox rounds its limits and its value to the
        // decimals in force. A cell holding 1.23456 is therefore edited as 1.235.
        e->setDecimals(3);
        const TParGrafSettings &s = form_->Settings();
        if (name == QLatin1String("V00")) {
            e->setRange(-1e9, 1e9);
            // An increment of zero or less falls back to 1, otherwise the arrows would do nothing
            // or run backwards.
            e->setSingleStep(form_->XIncrement > 0 ? form_->XIncrement : 1);
        } else if (s.YMin && s.YMax) {
            // The form's limits apply only when both settings are there; one alone leaves the wide
            // range below.
            e->setRange(form_->YMin, form_->YMax);
            e->setSingleStep(form_->YIncrement > 0 ? form_->YIncrement : 1);
        } else {
            e->setRange(-1e9, 1e9);
            e->setSingleStep(form_->YIncrement > 0 ? form_->YIncrement : 1);
        }
        return e;
    }
    // Times are day fractions: 0.25 * 86400 = 21600 seconds, shown as 06:00. Rounding comes before
    // the cast so that a fraction just under a whole minute doesn't show the minute before. The
    // modulo brings 1.0, the day's end, back to 00:00, since QTime has no 24:00.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const int r = index.row();
        if (auto *t = qobject_cast<QTimeEdit *>(editor))
            t->setTime(QTime(0, 0).addSecs(int(std::lround(form_->RowX(r) * 86400.0)) % 86400));
        else if (auto *d = qobject_cast<QDoubleSpinBox *>(editor))
            d->setValue(model_->data(index, Qt::EditRole).toDouble());
    }
    // Values go to the form's SetCell and not to the model passed in, so typed changes take the
    // form's own path. Column -1 stands for the X value, which is Time or V00; the curves count
    // from 0, so V01 gives 0 and V12 gives 11.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        const QString name = fieldName(index);
        const int k = name == QLatin1String("Time") || name == QLatin1String("V00") ? -1 : name.mid(1).toInt() - 1;
        if (auto *t = qobject_cast<QTimeEdit *>(editor))
            form_->SetCell(index.row(), -1, t->time().msecsSinceStartOfDay() / 86400000.0);
        else if (auto *d = qobject_cast<QDoubleSpinBox *>(editor))
            form_->SetCell(index.row(), k, d->value());
    }
    void initStyleOption(QStyleOptionViewItem *o, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(o, index);
        if (fieldName(index) == QLatin1String("Index"))
            o->palette.setColor(QPalette::Text, o->palette.color(QPalette::Disabled, QPalette::Text));
    }

private:
    // A column without a field gives an empty name, which matches none of the names compared with
    // it.
    QString fieldName(const QModelIndex &index) const
    {
        const int f = model_->FieldIndex(index.column());
        return f < 0 ? QString() : form_->GT->Fields(f)->FieldName();
    }
    TParGrafForm *form_;
    TDataSetModel *model_;
};
} // namespace

// Makes a half transparent marker line, still without points: transparency 50 gives alpha 255 * 50
// / 100 = 127. refreshChart gives it two points with the same X, so that it spans the vertical
// range.
TPlotLine *TParGrafFormView::verticalLine(TColor color, int tag)
{
    auto *s = new TPlotLine(Chart, Chart->xAxis, Chart->yAxis, Chart);
    QPen pen(ChartColor(color, 50));
    pen.setWidth(3);
    s->SetPen(pen);
    s->Tag = tag;
    return s;
}

// The form is moved into form_ before the pages are built, because the builders read its settings,
// curves and table.
TParGrafFormView::TParGrafFormView(std::unique_ptr<TParGrafForm> form, TParGrafDone done, QWidget *parent)
    : QDialog(parent, Qt::Window), form_(std::move(form)), done_(std::move(done))
{
    // Closing deletes the window together with the form and the callback, so it must be created
    // with new and not touched after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);   // modal without a loop of its own
    setObjectName(QStringLiteral("ParGrafForm"));
    setWindowTitle(ParGrafText::Caption);
    auto *lay = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    lay->addWidget(Pages);
    // All three pages are built for either kind of chart, so that their widget pointers are set
    // even when the page isn't used.
    buildGrafPage();
    buildTablePage();
    buildViewPage();
    // Parameter graphs edit; other charts are shown enlarged.
    if (form_->IsParameterGraph()) {
        Pages->addTab(GrafPage, QStringLiteral("Grafikon"));
        Pages->addTab(TablePage, QStringLiteral("Táblázat"));
        // The pages are children of the dialog, so one left out of the tabs has to be hidden, or
        // it would show up on top of the dialog.
        GrafPage2->hide();
    } else {
        Pages->addTab(GrafPage2, QStringLiteral("Grafikon"));
        GrafPage->hide();
        TablePage->hide();
    }
    // Connected after the tabs are added: adding the first one already changes the current index
    // and would run this too early.
    connect(Pages, &QTabWidget::currentChanged, this, [this] {
        Grid->setCurrentIndex(QModelIndex());   // an open editor posts its row
        refreshChart();
    });
    connect(form_.get(), &TParGrafForm::tableChanged, this, &TParGrafFormView::refreshChart);
    const QRect placed = ReadFormPlacement(Section);
    if (placed.isValid())
        setGeometry(placed);
    else
        resize(800, 560);
    refreshChart();
    // The first curve starts out selected. Passing false leaves the label mode as it is.
    if (!Series.isEmpty())
        SelectCurve(0, false);
}

TParGrafFormView::~TParGrafFormView()
{
    // These two have no Qt parent to delete them. They go here, while Chart and its axes still
    // exist; child widgets are deleted later, by the base class.
    delete BottomAxis;
    delete LeftAxis;
}

void TParGrafFormView::buildGrafPage()
{
    GrafPage = new QWidget(this);
    GrafPage->setObjectName(QStringLiteral("GrafPage"));
    auto *lay = new QVBoxLayout(GrafPage);
    Chart = new TPlotView(GrafPage);
    Chart->setObjectName(QStringLiteral("Chart"));
    // With zooming on, a left press would also start a zoom band, and here that drag moves points
    // or the time marker.
    Chart->ZoomEnabled = false;
    lay->addWidget(Chart, 1);
    // The selected curve is drawn on a layer above the others.
    Chart->addLayer(QStringLiteral("selected"), Chart->layer(QStringLiteral("main")));
    BottomAxis = new TPlotAxis(Chart->xAxis);
    LeftAxis = new TPlotAxis(Chart->yAxis);
    const TParGrafSettings &s = form_->Settings();
    if (form_->OneDayGraph || s.XDateTime)
        BottomAxis->SetDateTimeFormat(QStringLiteral("hh:nn"));
    if (s.YDateTime)
        LeftAxis->SetDateTimeFormat(QStringLiteral("hh:nn"));
    Chart->xAxis->setLabel(s.HorizontalDim);
    Chart->yAxis->setLabel(s.VerticalDim);

    // Curve buttons: one row of them up to six curves.
    auto *buttons = new QGridLayout;
    // GrafikonCount must not exceed ParGrafMaxCurves, because CurveColors is indexed by k
    // directly.
    for (int k = 0; k < form_->GrafikonCount; ++k) {
        auto *series = new TPlotLine(Chart, Chart->xAxis, Chart->yAxis, Chart);
        series->setName(form_->CurveTitle(k));
        series->SetPen(QPen(ChartColor(CurveColors[k]), 2));
        Series << series;
        auto *b = new QToolButton(GrafPage);
        b->setObjectName(QStringLiteral("SpeedButton%1").arg(k + 1));
        b->setText(form_->CurveTitle(k));
        b->setCheckable(true);
        // Buttons under the same parent exclude each other, so SelectCurve checks one and needn't
        // uncheck the rest.
        b->setAutoExclusive(true);
        QPalette p = b->palette();
        p.setColor(QPalette::ButtonText, ChartColor(CurveColors[k]));
        b->setPalette(p);
        b->setStyleSheet(QStringLiteral("color: %1").arg(ChartColor(CurveColors[k]).name()));
        // clicked comes from the user only, not from setChecked, so SelectCurve can check the
        // button without calling itself again.
        connect(b, &QToolButton::clicked, this, [this, k] { SelectCurve(k, true); });
        // Six buttons to a row: k = 7 goes to row 1, column 1.
        buttons->addWidget(b, k / 6, k % 6);
        SpeedButtons << b;
    }
    // Fixed counts rows from 1 and numbers outside the table are skipped. The marker remembers its
    // row from 0, so 3 is kept as 2, and refreshChart looks up that row's X each time, which lets
    // the marker follow the row.
    for (int f : form_->Settings().Fixed) {
        if (f < 1 || f > form_->RowCount())
            continue;
        auto *line = verticalLine(0x000080, 1);
        line->setProperty("Row", f - 1);
        FixedLines << line;
    }
    // For Kind 1 NowTimeSeries stays null, and every user of it has to test for that.
    if (form_->Settings().Kind != 1) {
        NowTimeSeries = verticalLine(0x0080FF, 2);
    }
    lay->addLayout(buttons);

    auto *row = new QHBoxLayout;
    auto button = [&](QWidget *page, const char *name, const QString &text) {
        auto *b = new QPushButton(text, page);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    LabelAllBtn = button(GrafPage, "LabelAllBtn", QStringLiteral("Címke mindre"));
    LabelSelBtn = button(GrafPage, "LabelSelBtn", QStringLiteral("Címke szelekt"));
    NoLabelBtn = button(GrafPage, "NoLabelBtn", QStringLiteral("Nincs címke"));
    for (QPushButton *b : {LabelAllBtn, LabelSelBtn, NoLabelBtn})
        row->addWidget(b);
    fileButtons(GrafPage, row, QString(), SaveBtn, SaveFileBtn, LoadFileBtn);
    lay->addLayout(row);
    connect(LabelAllBtn, &QPushButton::clicked, this, [this] { Labels = TLabels::All; refreshChart(); });
    connect(LabelSelBtn, &QPushButton::clicked, this, [this] { Labels = TLabels::Selected; refreshChart(); });
    connect(NoLabelBtn, &QPushButton::clicked, this, [this] { Labels = TLabels::None; refreshChart(); });

    // A child of Chart, so the mouse positions Chart reports can be used to place it without
    // conversion.
    MoveLabel = new QLabel(Chart);
    MoveLabel->setObjectName(QStringLiteral("MoveLabel"));
    MoveLabel->setAutoFillBackground(true);
    MoveLabel->hide();
    connect(Chart, &TPlotView::mouseDown, this, &TParGrafFormView::chartDown);
    connect(Chart, &TPlotView::mouseMoved, this, &TParGrafFormView::chartMoved);
    connect(Chart, &TPlotView::mouseUp, this, &TParGrafFormView::chartUp);
}

void TParGrafFormView::buildTablePage()
{
    TablePage = new QWidget(this);
    TablePage->setObjectName(QStringLiteral("TablePage"));
    auto *lay = new QVBoxLayout(TablePage);
    Grid = new QTableView(TablePage);
    Grid->setObjectName(QStringLiteral("Grid"));
    // The model shows the form's own dataset, not a copy of it.
    model_ = new TDataSetModel(form_->GT, Grid);
    Grid->setModel(model_);
    // setItemDelegate doesn't take ownership; the delegate is freed through Grid, its parent.
    Grid->setItemDelegate(new TParGrafDelegate(form_.get(), model_, Grid));
    Grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    Grid->verticalHeader()->hide();
    lay->addWidget(Grid, 1);
    auto *row = new QHBoxLayout;
    fileButtons(TablePage, row, QStringLiteral("2"), SaveBtn2, SaveFileBtn2, LoadFileBtn2);
    lay->addLayout(row);
}

// "Mentés a PLC-be", "Mentés fájlba", "Betöltés fájlból" of a page.
void TParGrafFormView::fileButtons(QWidget *page, QBoxLayout *row, const QString &suffix, QPushButton *&save,
                                   QPushButton *&saveFile, QPushButton *&loadFile)
{
    // The three pointers are references, so each page fills its own members while both pages'
    // buttons run the same slots. The suffix keeps the object names apart, as in SaveBtn and
    // SaveBtn2.
    save = new QPushButton(QStringLiteral("Mentés a PLC-be"), page);
    saveFile = new QPushButton(QStringLiteral("Mentés fájlba"), page);
    loadFile = new QPushButton(QStringLiteral("Betöltés fájlból"), page);
    save->setObjectName(QStringLiteral("SaveBtn") + suffix);
    saveFile->setObjectName(QStringLiteral("SaveFileBtn") + suffix);
    loadFile->setObjectName(QStringLiteral("LoadFileBtn") + suffix);
    for (QPushButton *b : {save, saveFile, loadFile})
        row->addWidget(b);
    connect(save, &QPushButton::clicked, this, &TParGrafFormView::SaveBtnClick);
    connect(saveFile, &QPushButton::clicked, this, &TParGrafFormView::SaveFileBtnClick);
    connect(loadFile, &QPushButton::clicked, this, &TParGrafFormView::LoadFileBtnClick);
}

// Fills the read-only page once from ViewSeries; refreshChart doesn't touch it afterwards. Without
// series only the empty plot and the close button remain, and viewX_ and viewY_ stay null.
void TParGrafFormView::buildViewPage()
{
    GrafPage2 = new QWidget(this);
    GrafPage2->setObjectName(QStringLiteral("GrafPage2"));
    auto *lay = new QVBoxLayout(GrafPage2);
    VChart = new TPlotView(GrafPage2);
    VChart->setObjectName(QStringLiteral("VChart"));
    VChart->ZoomEnabled = true;
    VChart->ZoomPenColor = QToolTip::palette().color(QPalette::ToolTipBase);
    lay->addWidget(VChart, 1);
    CloseBtn = new QPushButton(QStringLiteral("Bezár"), GrafPage2);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    lay->addWidget(CloseBtn, 0, Qt::AlignRight);
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    const QList<TParGrafViewSeries> &view = form_->Settings().ViewSeries;
    if (view.isEmpty())
        return;
    viewX_ = std::make_unique<TPlotAxis>(VChart->xAxis);
    viewY_ = std::make_unique<TPlotAxis>(VChart->yAxis);
    TPlotAxis *x = viewX_.get(), *y = viewY_.get();
    x->SetDateTimeFormat(QStringLiteral("hh:nn"));
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // The first point sets all four limits. Starting from the zeros instead would pull 0 into the
    // range: X values 5 and 9 must give 5 to 9, not 0 to 9.
    bool any = false;
    for (int k = 0; k < view.size(); ++k) {
        auto *s = new TPlotLine(VChart, VChart->xAxis, VChart->yAxis, VChart);
        s->setName(view[k].Title);
        // ViewSeries may hold more curves than there are colours, so the colours start over.
        s->SetPen(QPen(ChartColor(CurveColors[k % ParGrafMaxCurves]), 2));
        s->SetData(view[k].Points);
        for (const TChartPoint &p : view[k].Points) {
            x0 = any ? std::min(x0, p.X) : p.X;
            x1 = any ? std::max(x1, p.X) : p.X;
            y0 = any ? std::min(y0, p.Y) : p.Y;
            y1 = any ? std::max(y1, p.Y) : p.Y;
            any = true;
        }
    }
    if (any) {
        // A range needs some width: if every Y is 7, the axis runs from 7 to 8.
        x->setRange(x0, x1 > x0 ? x1 : x0 + 1);
        y->setRange(y0, y1 > y0 ? y1 : y0 + 1);
    }
}

// Redraws everything on the edit page from the form's present state. It keeps nothing between
// calls, so it can be called after any change of data, selection or label mode.
void TParGrafFormView::refreshChart()
{
    if (!form_->IsParameterGraph())
        return;
    BottomAxis->setRange(form_->BottomMin(), form_->BottomMax());
    LeftAxis->setRange(form_->LeftMin(), form_->LeftMax());
    const int rows = form_->RowCount();
    for (int k = 0; k < Series.size(); ++k) {
        TChartPoints points;
        for (int r = 0; r < rows; ++r)
            points.append({form_->RowX(r), form_->RowValue(r, k)});
        Series[k]->SetData(points);
        const bool selected = k == form_->SelectedSerie;
        Series[k]->SetPointLabelsVisible(Labels == TLabels::All || (Labels == TLabels::Selected && selected));
        Series[k]->SetPointsVisible(selected);
        QPen pen = Series[k]->Graph->pen();
        // The selected curve is opaque and the others half transparent; with no selection
        // (negative) all are opaque.
        pen.setColor(ChartColor(CurveColors[k], selected || form_->SelectedSerie < 0 ? 0 : 50));
        Series[k]->SetPen(pen);
    }
    for (TPlotLine *line : FixedLines) {
        const int r = line->property("Row").toInt();
        // The table may have fewer rows than when the marker was made; a marker whose row is gone
        // is drawn at 0.
        const double x = r < rows ? form_->RowX(r) : 0;
        line->SetData({{x, form_->LeftMin()}, {x, form_->LeftMax()}});
    }
    if (NowTimeSeries)
        NowTimeSeries->SetData({{form_->NowTime, form_->LeftMin()}, {form_->NowTime, form_->LeftMax()}});
    calcNowTime();
}

// The time marker's labels: its X at the foot, the value of every curve
// (or of the selected one) where it crosses them.
void TParGrafFormView::calcNowTime()
{
    // The marks are made anew on each call, so the old ones must go first or they would pile up
    // during a drag.
    Chart->ClearMarks();
    if (!NowTimeSeries)
        return;
    const double x = form_->NowTime;
    Chart->AddMark(NowTimeSeries, QPointF(x, form_->LeftMin()), form_->XText(x));
    QList<int> curves;
    // With All each curve gets a value label. In the other modes, None included, just the selected
    // curve does, or curve 0 when none is selected.
    if (Labels == TLabels::All)
        for (int k = 0; k < Series.size(); ++k)
            curves << k;
    else if (!Series.isEmpty())
        curves << std::max(0, form_->SelectedSerie);
    for (int k : curves)
        Chart->AddMark(NowTimeSeries, QPointF(x, form_->CurveValueAt(k, x)),
                       FormatFloat(QStringLiteral("#0.###"), form_->CurveValueAt(k, x)));
    if (curves.isEmpty())
        Chart->AddMark(NowTimeSeries, QPointF(x, form_->LeftMax()), QString());
}

void TParGrafFormView::SelectCurve(int k, bool fromButton)
{
    // The selection is frozen during a drag, so the curve being dragged can't change under the
    // mouse. Indexes out of range are ignored.
    if (form_->Grabbed() != TParGrafForm::TGrab::None || k < 0 || k >= Series.size())
        return;
    form_->SelectedSerie = k;
    if (fromButton)
        Labels = TLabels::Selected;
    SpeedButtons[k]->setChecked(true);
    // The selected curve is drawn over the others.
    for (int i = 0; i < Series.size(); ++i)
        Series[i]->Graph->setLayer(QLatin1String(i == k ? "selected" : "main"));
    refreshChart();
}

// The inverse of PosOf, apart from rounding to whole pixels. Both settle a queued layout first, so
// that the conversion uses the plot's current place and size.
QPointF TParGrafFormView::valueOf(QPoint pos) const
{
    Chart->LayoutIfQueued();
    return {Chart->xAxis->pixelToCoord(pos.x()), Chart->yAxis->pixelToCoord(pos.y())};
}

QPoint TParGrafFormView::PosOf(double x, double y) const
{
    Chart->LayoutIfQueued();
    return QPointF(Chart->xAxis->coordToPixel(x), Chart->yAxis->coordToPixel(y)).toPoint();
}

// Goes a third of the way into the margin under the plot, but at least 4 pixels: with height 400
// and the plot's bottom at 360 it is 40 / 3 = 13 pixels below the axis minimum.
QPoint TParGrafFormView::BelowPos(double x) const
{
    const QRect plot = Chart->PlotArea();
    return PosOf(x, form_->LeftMin()) + QPoint(0, std::max(4, int(Chart->height() - plot.bottom()) / 3));
}

TParGrafForm::TArea TParGrafFormView::areaOf(QPoint pos) const
{
    Chart->LayoutIfQueued();
    const QRect plot = Chart->PlotArea();
    // Tested before the plot itself and for any X, so the corners under the side margins count as
    // Below too.
    if (pos.y() > plot.bottom())
        return TParGrafForm::TArea::Below;
    return plot.contains(pos) ? TParGrafForm::TArea::Plot : TParGrafForm::TArea::Other;
}

// The curve drawn within 5 pixels of pos; -1 none.
int TParGrafFormView::curveAt(QPoint pos) const
{
    // Measures the distance to each segment between neighbouring rows, in pixels. t is the nearest
    // place along the segment, clamped to its ends: for a = (0, 0), b = (10, 0) and pos = (13, 4),
    // t = 1.3 becomes 1, the distance is that of (3, 4), which is 5, and it counts as a hit. Two
    // points on the same pixel give t = 0. Where curves cross, the lower index wins; a table with
    // fewer than two rows has no segments and gives -1.
    for (int k = 0; k < Series.size(); ++k)
        for (int r = 0; r + 1 < form_->RowCount(); ++r) {
            const QPointF a = PosOf(form_->RowX(r), form_->RowValue(r, k));
            const QPointF b = PosOf(form_->RowX(r + 1), form_->RowValue(r + 1, k));
            const QPointF ab = b - a, ap = QPointF(pos) - a;
            const double len = QPointF::dotProduct(ab, ab);
            const double t = len > 0 ? std::clamp(QPointF::dotProduct(ap, ab) / len, 0.0, 1.0) : 0.0;
            const QPointF d = QPointF(pos) - (a + t * ab);
            if (std::hypot(d.x(), d.y()) <= 5)
                return k;
        }
    return -1;
}

void TParGrafFormView::showMoveLabel(QPoint pos)
{
    // When a value is dragged while all labels are on, the point already shows its value, so the
    // moving label would repeat it.
    const bool valueShown = form_->Grabbed() == TParGrafForm::TGrab::Value && Labels == TLabels::All;
    if (valueShown) {
        MoveLabel->hide();
        return;
    }
    MoveLabel->setText(form_->MoveLabelText());
    MoveLabel->adjustSize();
    MoveLabel->move(pos + QPoint(-20, -30));
    MoveLabel->show();
    MoveLabel->raise();
}

// The curve is selected before Press, because SelectCurve refuses once something is grabbed and
// the press should act on the curve under the mouse. A press in the plot away from every curve
// selects curve 0. A further button pressed during a drag is ignored.
void TParGrafFormView::chartDown(QPoint pos)
{
    if (form_->Grabbed() != TParGrafForm::TGrab::None)
        return;
    const TParGrafForm::TArea area = areaOf(pos);
    if (area == TParGrafForm::TArea::Plot && !Series.isEmpty()) {
        const int k = curveAt(pos);
        SelectCurve(k >= 0 ? k : 0, false);
    }
    const QPointF v = valueOf(pos);
    if (form_->Press(v.x(), v.y(), area) != TParGrafForm::TGrab::None) {
        Chart->setCursor(Qt::SizeHorCursor);
        showMoveLabel(pos);
    }
}

// Also runs with no button down, where it only asks WouldGrab and shows by the cursor whether a
// press here would take hold. During a drag Move comes before the label, so that the text is read
// after the change.
void TParGrafFormView::chartMoved(QPoint pos)
{
    const QPointF v = valueOf(pos);
    if (form_->Grabbed() == TParGrafForm::TGrab::None) {
        const bool would = form_->WouldGrab(v.x(), v.y(), areaOf(pos)) != TParGrafForm::TGrab::None;
        Chart->setCursor(would ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return;
    }
    form_->Move(v.x(), v.y());
    showMoveLabel(pos);
}

void TParGrafFormView::chartUp(QPoint pos)
{
    if (form_->Grabbed() == TParGrafForm::TGrab::None)
        return;
    const QPointF v = valueOf(pos);
    form_->Release(v.x(), v.y());
    Chart->setCursor(Qt::ArrowCursor);
    // The label stays for a moment after the drop. With MoveLabel as the timer's context, the call
    // is dropped if the window is closed and deleted meanwhile.
    QTimer::singleShot(200, MoveLabel, &QWidget::hide);
}

void TParGrafFormView::SaveBtnClick()
{
    // Leaving the current cell makes an open editor post its value, so the table handed over below
    // includes it.
    Grid->setCurrentIndex(QModelIndex());
    // Without a callback the window simply closes. A callback that returns false keeps it open
    // with the edits intact.
    if (!done_ || done_(form_->Table(), QCursor::pos()))
        close();
}

void TParGrafFormView::SaveFileBtnClick()
{
    // Goes in as the suggested name and comes back as the chosen one.
    QString name = form_->LastFile();
    // Hiding isn't closing, so WA_DeleteOnClose doesn't act here. The window must be shown again
    // before the early return, or a cancelled choice would leave it hidden.
    hide();
    const bool chosen = UserPrompt().SaveFileName(QStringLiteral("Mentés fájlba"),
                                                  QStringLiteral("Paraméter fájl (*.params);;Minden fájl (*)"), name);
    show();
    if (!chosen)
        return;
    QString error;
    if (!form_->SaveToFile(name, error)) {
        const QString text = QStringLiteral("Hiba a paraméter grafikon fájl mentésekor.\r") + name + QStringLiteral("\r") + error;
        ErrorInfo(text);
        UserPrompt().ShowMessage(text, TUserPrompt::Kind::Error);
    }
}

void TParGrafFormView::LoadFileBtnClick()
{
    QString name = form_->LastFile();
    if (!UserPrompt().OpenFileName(QStringLiteral("Betöltés fájlból"),
                                   QStringLiteral("Paraméter fájl (*.params);;Minden fájl (*)"), name))
        return;
    QString error;
    form_->LoadFromFile(name, error);
}

// The close button and an accepted save both end here through close(), while the geometry can
// still be read.
void TParGrafFormView::closeEvent(QCloseEvent *e)
{
    WriteFormPlacement(Section, geometry());
    QDialog::closeEvent(e);
}

void OpenParGrafForm(std::unique_ptr<TParGrafForm> form, TParGrafDone done)
{
    QWidget *owner = nullptr;
    // Read before the form is moved into the view, after which form is null. If Control is no
    // widget or is gone, the window has no owner.
    if (auto *w = qobject_cast<QWidget *>(form->Settings().Control.data()))
        owner = w->window();
    auto *view = new TParGrafFormView(std::move(form), std::move(done), owner);
    // show() returns at once, so the caller learns the outcome only through done. The view is left
    // to delete itself on closing.
    view->show();
}

} // namespace tv
