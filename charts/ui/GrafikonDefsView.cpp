/*
 * Builds the widgets with which the user edits chart definitions and wires their buttons to a
 * TGrafikonDefs object, which carries out the clicks. The editors work on the current row of
 * Dm->GrafikonT, fetched anew through chartRow at each use: LoadEditors copies the row into them,
 * and fieldEdited writes one changed value back. The loading_ flag keeps the two directions apart,
 * so that filling the editors is not taken for an edit. TGrafikonSetTools needs a fully built
 * TGrafikonView, because it extends that view's button bar and settings panel. Printing redraws
 * the view's chart through PrintChart.
 */
#include "charts/ui/GrafikonDefsView.h"
#include "charts/runtime/GrafikonDefs.h"
#include "charts/ui/PlotLayer.h"
#include "charts/ui/GrafikonView.h"
#include "controls/ColorComboBox.h"
#include "controls/NamedWidgets.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/dataset/DataSetModel.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace tv {

namespace {
// Lines switched off are drawn in the disabled colours.
class TLineStyleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *o, const QModelIndex &index) const override
    {
        // The base call comes first because it fills the palette and state from the model; run
        // afterwards, it could put the model's own text colour back.
        QStyledItemDelegate::initStyleOption(o, index);
        // The cast gives null for a model of another type, and such rows keep their normal look.
        // The view row is used directly as the dataset row, so the grid must show the
        // TDataSetModel itself, with no sorting proxy between.
        const auto *m = qobject_cast<const TDataSetModel *>(index.model());
        if (m && m->DataSet() && !TGrafikonDefs::LineShown(*m->DataSet(), index.row())) {
            // Both changes touch only the paint option. The model's item flags stay as they are,
            // so a greyed line can still be selected and modified.
            o->palette.setColor(QPalette::Text, o->palette.color(QPalette::Disabled, QPalette::Text));
            o->state &= ~QStyle::State_Enabled;
        }
    }
};

// Gives the chart definition table only if it exists, is open and has a row; otherwise null, which
// callers must test. The pointer belongs to Dm and is not kept between calls, so a table that was
// closed in the meantime is noticed.
TDataSet *chartRow()
{
    return Dm && Dm->GrafikonT && Dm->GrafikonT->Active() && !Dm->GrafikonT->IsEmpty() ? Dm->GrafikonT : nullptr;
}
} // namespace

// The page keeps defs without owning it, and the click handlers use it unchecked, so it must
// outlive the page. With the page as context object, the connections end when the page is
// destroyed.
TSetGrafikonPage::TSetGrafikonPage(TGrafikonDefs *defs, QWidget *parent) : QWidget(parent), defs_(defs)
{
    setObjectName(QStringLiteral("SetGrafikonPage"));
    auto *lay = new QVBoxLayout(this);
    SetGrafikonView = DataSetGrid(this, "SetGrafikonView");
    lay->addWidget(SetGrafikonView, 1);
    auto *bar = new QHBoxLayout;
    UjGrafikonBtn = NamedButton(this, "UjGrafikonBtn", QStringLiteral("Új grafikon"));
    ModGrafikonBtn = NamedButton(this, "ModGrafikonBtn", QStringLiteral("Módosít"));
    DelGrafikonBtn = NamedButton(this, "DelGrafikonBtn", QStringLiteral("Töröl"));
    GrafikonUpBtn = NamedButton(this, "GrafikonUpBtn", QStringLiteral("Feljebb"));
    GrafikonDownBtn = NamedButton(this, "GrafikonDownBtn", QStringLiteral("Lejjebb"));
    BitBtn1 = NamedButton(this, "BitBtn1", QStringLiteral("Jobb lépték beállítása minden grafikon vonalra"));
    for (QPushButton *b : {UjGrafikonBtn, ModGrafikonBtn, DelGrafikonBtn, GrafikonUpBtn, GrafikonDownBtn, BitBtn1})
        bar->addWidget(b);
    bar->addStretch(1);
    lay->addLayout(bar);
    connect(UjGrafikonBtn, &QPushButton::clicked, this, [this] { defs_->UjGrafikonBtnClick(); });
    connect(ModGrafikonBtn, &QPushButton::clicked, this, [this] { defs_->ModGrafikonBtnClick(); });
    connect(DelGrafikonBtn, &QPushButton::clicked, this, [this] { defs_->DelGrafikonBtnClick(); });
    connect(GrafikonUpBtn, &QPushButton::clicked, this, [this] { defs_->GrafikonUpBtnClick(); });
    connect(GrafikonDownBtn, &QPushButton::clicked, this, [this] { defs_->GrafikonDownBtnClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { defs_->BitBtn1Click(); });
}

void TSetGrafikonPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (SetGrafikonView->selectionModel())
        connect(SetGrafikonView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this] { defs_->SetGrafikonViewFocusedRecordChanged(); }, Qt::UniqueConnection);
    // The selection signal reports only later moves, so the row that already has the focus is
    // reported by hand each time the page appears.
    defs_->SetGrafikonViewFocusedRecordChanged();
}

// Becomes a child of the view and is deleted with it. The view's DelGrafikonBtn2, GrafikonSetPanel
// and BitBtn9 must exist by now, as they are used here without a check.
TGrafikonSetTools::TGrafikonSetTools(TGrafikonView *view, TGrafikonDefs *defs) : QObject(view), view_(view), defs_(defs)
{
    setObjectName(QStringLiteral("GrafikonSetTools"));
    // The tab's bar: after "Törlés".
    QHBoxLayout *bar = nullptr;
    // The view does not expose its button bar, so the bar is found as the horizontal layout that
    // holds DelGrafikonBtn2; indexOf gives -1 for a layout without it.
    for (QHBoxLayout *l : view->findChildren<QHBoxLayout *>())
        if (l->indexOf(view->DelGrafikonBtn2) >= 0)
            bar = l;
    GrafikonSetBtn = NamedButton(view, "GrafikonSetBtn", QStringLiteral("Beállítások"));
    GrafikonSetBtn->setCheckable(true);
    NyomtatBtn = NamedButton(view, "NyomtatBtn", QStringLiteral("Nyomtat"));
    if (bar) {
        // Both buttons go in at the same index, so the second pushes the first to the right. With
        // DelGrafikonBtn2 at 7, NyomtatBtn enters at 8 and moves to 9 when GrafikonSetBtn takes 8.
        const int at = bar->indexOf(view->DelGrafikonBtn2) + 1;
        bar->insertWidget(at, NyomtatBtn);
        bar->insertWidget(at, GrafikonSetBtn);
    }

    QWidget *panel = view->GrafikonSetPanel;
    auto *old = panel->layout();
    // Created without a parent because the panel still has its first layout and a widget accepts
    // only one. The old layout has to be deleted before setLayout can install this one.
    auto *lay = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    auto *form = new QFormLayout;
    GrafikonName = new QLineEdit(panel);
    GrafikonName->setObjectName(QStringLiteral("GrafikonName"));
    GrafikonName->setMaxLength(30);
    auto spin = [panel](const char *name) {
        auto *s = new QDoubleSpinBox(panel);
        s->setObjectName(QString::fromLatin1(name));
        // A new spin box allows only 0 to 99.99 and would clamp stored axis limits outside that;
        // the wide range lets negative and large limits through.
        s->setRange(-1e12, 1e12);
        s->setDecimals(3);
        return s;
    };
    MinimumLeft = spin("MinimumLeft");
    MaximumLeft = spin("MaximumLeft");
    MinimumRight = spin("MinimumRight");
    MaximumRight = spin("MaximumRight");
    Dim3 = new QCheckBox(QStringLiteral("3D"), panel);
    Dim3->setObjectName(QStringLiteral("Dim3"));
    auto colour = [panel](const char *name) {
        auto *c = new TColorComboBox(panel);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    BackGroundColor = colour("BackGroundColor");
    ForeColor = colour("ForeColor");
    GridColor = colour("GridColor");
    GridLeftColor = colour("GridLeftColor");
    form->addRow(QStringLiteral("Grafikon"), GrafikonName);
    form->addRow(QStringLiteral("Bal minimum"), MinimumLeft);
    form->addRow(QStringLiteral("Bal maximum"), MaximumLeft);
    form->addRow(QStringLiteral("Jobb minimum"), MinimumRight);
    form->addRow(QStringLiteral("Jobb maximum"), MaximumRight);
    form->addRow(Dim3);
    form->addRow(QStringLiteral("Háttér"), BackGroundColor);
    form->addRow(QStringLiteral("Betűszín"), ForeColor);
    form->addRow(QStringLiteral("Rács szín jobb lépték"), GridColor);
    form->addRow(QStringLiteral("Rács szín bal"), GridLeftColor);
    top->addLayout(form);
    GrafikonLinesView = DataSetGrid(panel, "GrafikonLinesView");
    GrafikonLinesView->setItemDelegate(new TLineStyleDelegate(GrafikonLinesView));
    top->addWidget(GrafikonLinesView, 1);
    lay->addLayout(top, 1);
    auto *buttons = new QHBoxLayout;
    GrafikonApplyBtn = NamedButton(panel, "GrafikonApplyBtn", QStringLiteral("Alkalmaz"));
    GrafikonAddLineBtn = NamedButton(panel, "GrafikonAddLineBtn", QStringLiteral("Új változó"));
    GrafikonModLineBtn = NamedButton(panel, "GrafikonModLineBtn", QStringLiteral("Módosít"));
    GrafikonDelLineBtn = NamedButton(panel, "GrafikonDelLineBtn", QStringLiteral("Töröl"));
    GrafLineUpBtn = NamedButton(panel, "GrafLineUpBtn", QStringLiteral("Feljebb"));
    GrafLineUpBtn->hide();
    BitBtn14 = NamedButton(panel, "BitBtn14", QStringLiteral("Új grafikon"));
    BitBtn15 = NamedButton(panel, "BitBtn15", QStringLiteral("Törlés"));
    // BitBtn9 was made by the view and sits in the panel's old layout; adding it here moves it to
    // the end of the new row, so it survives the removal of that layout.
    for (QPushButton *b : {GrafikonApplyBtn, GrafikonAddLineBtn, GrafikonModLineBtn, GrafikonDelLineBtn, GrafLineUpBtn,
                           BitBtn14, BitBtn15, view->BitBtn9})
        buttons->addWidget(b);
    buttons->addStretch(1);
    lay->addLayout(buttons);
    delete old;   // it held BitBtn9 alone; the button itself stays
    panel->setLayout(lay);

    // The button's checked state decides whether the panel is visible. On opening, the editors are
    // filled from the current row before defs_ hears of the change; on closing, only defs_ is
    // told.
    connect(GrafikonSetBtn, &QPushButton::toggled, this, [this](bool on) {
        view_->GrafikonSetPanel->setVisible(on);
        if (on)
            LoadEditors();
        defs_->GrafikonSetBtnClick(on);
    });
    // Checking the button sends the request down the same path as a user's click. If the panel is
    // open already nothing happens, so the editors are not reloaded.
    connect(defs_, &TGrafikonDefs::setPanelOpenRequested, this, [this] {
        if (!GrafikonSetBtn->isChecked())
            GrafikonSetBtn->setChecked(true);
    });
    connect(view->DelGrafikonBtn2, &QPushButton::clicked, this, [this] { defs_->DelGrafikonBtn2Click(); });
    connect(BitBtn15, &QPushButton::clicked, this, [this] { defs_->DelGrafikonBtn2Click(); });
    connect(BitBtn14, &QPushButton::clicked, this, [this] { defs_->UjGrafikonBtn2Click(); });
    // The editors are read again after applying, so they show what the row now holds rather than
    // what was typed.
    connect(GrafikonApplyBtn, &QPushButton::clicked, this, [this] {
        defs_->GrafikonApplyBtnClick();
        LoadEditors();
    });
    connect(GrafikonAddLineBtn, &QPushButton::clicked, this, [this] { defs_->GrafikonAddLineBtnClick(); });
    connect(GrafikonModLineBtn, &QPushButton::clicked, this, [this] { defs_->GrafikonModLineBtnClick(); });
    connect(GrafikonDelLineBtn, &QPushButton::clicked, this, [this] { defs_->GrafikonDelLineBtnClick(); });
    connect(GrafLineUpBtn, &QPushButton::clicked, this, [this] { defs_->GrafLineUpBtnClick(); });
    connect(NyomtatBtn, &QPushButton::clicked, this, [this] {
        // The dialog's open() returns at once, so the printer cannot be a local variable. It lives
        // until the finished handler, which runs on accept and on cancel alike and deletes it
        // after any printing; the dialog deletes itself.
        auto *printer = new QPrinter(QPrinter::HighResolution);
        auto *dialog = new QPrintDialog(printer, view_);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, this, [this, printer](int r) {
            if (r == QDialog::Accepted)
                PrintChart(*printer);
            delete printer;
        });
        dialog->open();
    });

    // textEdited fires for typing only, not for setText. The spin boxes, check box and colour
    // boxes below have signals that can also fire when code sets a value, which is why fieldEdited
    // needs the loading_ test.
    connect(GrafikonName, &QLineEdit::textEdited, this, [this](const QString &t) { fieldEdited("Grafikon", t); });
    const QList<QPair<QDoubleSpinBox *, const char *>> spins = {
        {MinimumLeft, "MinimumLeft"}, {MaximumLeft, "MaximumLeft"}, {MinimumRight, "MinimumRight"}, {MaximumRight, "MaximumRight"}};
    // The init capture copies the column name pointer, since a structured binding cannot be
    // captured directly in C++17. The pointer stays valid after the list is gone because it refers
    // to a string literal.
    for (const auto &[s, f] : spins)
        connect(s, &QDoubleSpinBox::valueChanged, this, [this, f = f](double v) { fieldEdited(f, v); });
    connect(Dim3, &QCheckBox::toggled, this, [this](bool on) { fieldEdited("Dim3", on); });
    const QList<QPair<TColorComboBox *, const char *>> colours = {
        {BackGroundColor, "BackGroundColor"}, {ForeColor, "ForeColor"}, {GridColor, "GridColor"}, {GridLeftColor, "GridLeftColor"}};
    for (const auto &[c, f] : colours)
        connect(c, &TColorComboBox::valueChanged, this, [this, f = f](TColor v) { fieldEdited(f, int(v)); });
}

// Without a current row the editors simply keep what they show.
void TGrafikonSetTools::LoadEditors()
{
    TDataSet *g = chartRow();
    if (!g)
        return;
    // Held during the whole fill. Without it each setter could write back into the row, for
    // instance a limit of 1.23456 rounded to 1.235 by the three decimals of the spin box.
    loading_ = true;
    GrafikonName->setText(g->FieldByName(QStringLiteral("Grafikon"))->AsString());
    MinimumLeft->setValue(g->FieldByName(QStringLiteral("MinimumLeft"))->AsFloat());
    MaximumLeft->setValue(g->FieldByName(QStringLiteral("MaximumLeft"))->AsFloat());
    MinimumRight->setValue(g->FieldByName(QStringLiteral("MinimumRight"))->AsFloat());
    MaximumRight->setValue(g->FieldByName(QStringLiteral("MaximumRight"))->AsFloat());
    Dim3->setChecked(g->FieldByName(QStringLiteral("Dim3"))->AsBoolean());
    BackGroundColor->SetValue(TColor(g->FieldByName(QStringLiteral("BackGroundColor"))->AsInteger()));
    ForeColor->SetValue(TColor(g->FieldByName(QStringLiteral("ForeColor"))->AsInteger()));
    GridColor->SetValue(TColor(g->FieldByName(QStringLiteral("GridColor"))->AsInteger()));
    GridLeftColor->SetValue(TColor(g->FieldByName(QStringLiteral("GridLeftColor"))->AsInteger()));
    loading_ = false;
}

// An editor's change goes into the row; "Alkalmaz" or closing the panel posts it.
void TGrafikonSetTools::fieldEdited(const char *field, const QVariant &value)
{
    TDataSet *g = chartRow();
    if (loading_ || !g)
        return;
    try {
        // The first change opens the row for editing; further changes find it already in an edit
        // or insert state and add to the same pending row.
        if (g->State() == DataSetState::Browse)
            g->Edit();
        g->FieldByName(QLatin1String(field))->SetValue(Variant::fromQVariant(value));
    } catch (const std::exception &) {
    }
}

void TGrafikonSetTools::PrintChart(QPrinter &printer)
{
    QPainter p(&printer);
    // The painter stays inactive when the printer cannot be started, and then nothing is drawn.
    if (!p.isActive())
        return;
    const QRect page = p.viewport();
    TPlotView *chart = view_->DBChart1;
    // The largest size with the chart's proportions that fits the page. A chart of 800 x 400 on a
    // page of 4000 x 6000 gives 4000 x 2000, hence scale 5. The pixmap is rendered at that scale
    // instead of being stretched afterwards, so text and lines stay sharp.
    const QSize size = chart->size().scaled(page.size(), Qt::KeepAspectRatio);
    // The chart's own layout, drawn at the page's scale.
    const double scale = chart->width() > 0 ? double(size.width()) / chart->width() : 1;
    p.drawPixmap(page.topLeft(), chart->toPixmap(chart->width(), chart->height(), scale));
}

} // namespace tv
