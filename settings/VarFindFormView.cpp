/*
 * Shows the variable picker as a dialog over TVarFindForm, which holds the rows, the picks and the
 * line settings. Filter texts and selection changes go from the widgets to the logic at once; most
 * line settings move only in showLine() and takeLine(). An answer is therefore built by calling
 * takeLine() first and Result() after it, both for the add button, which leaves the window open,
 * and in done(), which closes it. Window position and size are kept in the ini file between uses.
 */
#include "settings/VarFindFormView.h"
#include "common/IniFile.h"
#include "controls/ColorComboBox.h"
#include "controls/FilterRow.h"
#include "database/tables/CodeSets.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace tv {

namespace {
const QString Section = QStringLiteral("TVarFindForm");

// Stores the code as item data, which selectData() and takeLine() use. An unknown table leaves the
// box empty.
void fillLookup(QComboBox *box, const QString &table)
{
    if (const TLookupTable *t = FindLookupTable(table))
        for (const TLookupRow &r : t->rows)
            box->addItem(r.text, r.code.toQVariant());
}

// Compares as numbers, so an integer code 3 matches a stored 3.0. If no item matches, the box
// keeps its present choice.
void selectData(QComboBox *box, const QVariant &v)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toDouble() == v.toDouble()) {
            box->setCurrentIndex(i);
            return;
        }
}
} // namespace

TVarFindFormView::TVarFindFormView(const TVarFindOptions &options, TVarFindHost host, TVarFindDone done, QWidget *parent)
    : QDialog(parent), logic_(new TVarFindForm(options, std::move(host), this)), done_(std::move(done))
{
    setObjectName(QStringLiteral("VarFindForm"));
    if (options.FreeOnClose)
        setAttribute(Qt::WA_DeleteOnClose);
    // Runs before the caption, the edit mode and the panels' visibility are read from the logic
    // below.
    logic_->FormCreate();
    setWindowTitle(logic_->Caption());
    auto *lay = new QVBoxLayout(this);

    VarView = new QTableView(this);
    VarView->setObjectName(QStringLiteral("VarView"));
    // Names are listed in column order, so the column number sent by TextChanged can be passed to
    // SetFilter() as it is.
    QStringList names;
    for (int c = 0; c < TVarFindForm::ColCount; ++c)
        names << TVarFindForm::ColumnField(c);
    FilterRow = new TFilterRow(VarView, names, this);
    lay->addWidget(FilterRow);
    lay->addWidget(VarView, 1);
    VarView->setModel(logic_);
    VarView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // MultiSelection toggles a row with a plain click, so several can be collected without holding
    // a key.
    VarView->setSelectionMode(options.MultiSelect ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    VarView->setEditTriggers(logic_->Editable() ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                      QAbstractItemView::AnyKeyPressed
                                                : QAbstractItemView::NoEditTriggers);
    VarView->verticalHeader()->setDefaultSectionSize(VarView->fontMetrics().height() + 4);
    connect(FilterRow, &TFilterRow::TextChanged, this, [this](int c, const QString &t) {
        logic_->SetFilter(c, t);
    });
    // The model resets on every keystroke: the chosen rows are shown again.
    connect(logic_, &QAbstractItemModel::modelReset, this, [this] {
        // The reset has already cleared the view's selection, since this is connected after
        // setModel(). The blocker keeps the restored rows from being reported to the logic as new
        // picks. A pick hidden by the filter has no row and is skipped here, but remains a pick.
        const QSignalBlocker b(VarView->selectionModel());
        for (const TVarFindPick &p : logic_->Picks()) {
            const int row = logic_->RowOfId(p.ID);
            if (row >= 0)
                VarView->selectionModel()->select(logic_->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    });
    // The selection model is created by setModel(), so this connection must follow it; another
    // setModel() would leave it on the old object.
    connect(VarView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &on, const QItemSelection &off) {
                // A selected row arrives as one index per column, so only column 0 is counted.
                // Deselected rows are reported first: moving from row 2 to row 5 in single
                // selection drops 2 before adding 5.
                for (const QModelIndex &i : off.indexes())
                    if (i.column() == 0)
                        logic_->SetSelected(i.row(), false);
                for (const QModelIndex &i : on.indexes())
                    if (i.column() == 0)
                        logic_->SetSelected(i.row(), true);
            });
    connect(VarView, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        logic_->RowClicked(i.row());
        // RowClicked() may change the logic's line settings, so the panel is filled again after
        // it.
        showLine();
    });
    connect(VarView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (logic_->Editable())
            return;   // the plain list edits on a double click
        // The double-clicked row is made current before accept(), because done() builds the result
        // from the logic.
        logic_->SetCurrent(i.row());
        accept();
    });

    LinePanel = new QWidget(this);
    LinePanel->setObjectName(QStringLiteral("LinePanel"));
    auto *form = new QFormLayout(LinePanel);
    Color = new TColorComboBox(LinePanel);
    LineStyle = new QComboBox(LinePanel);
    fillLookup(LineStyle, QStringLiteral("LineStyleT"));
    LineWidth = new QSpinBox(LinePanel);
    LineWidth->setRange(1, 20);
    LeftAxis = new QCheckBox(QStringLiteral("Bal oldali léptéket használja"), LinePanel);
    Offset = new QDoubleSpinBox(LinePanel);
    Offset->setRange(-1e9, 1e9);
    Offset->setDecimals(3);
    Smooth = new QCheckBox(QStringLiteral("Kerekített töréspontokkal rajzoljon"), LinePanel);
    Average = new QComboBox(LinePanel);
    fillLookup(Average, QStringLiteral("AvgT"));
    TimeOffset = new QComboBox(LinePanel);
    fillLookup(TimeOffset, QStringLiteral("Intervall2T"));
    Stair = new QCheckBox(QStringLiteral("Lépcsős"), LinePanel);
    Invert = new QCheckBox(QStringLiteral("Inverz"), LinePanel);
    GStyle = new QSpinBox(LinePanel);
    GStyle->setRange(0, 10);
    Emphasized = new QCheckBox(QStringLiteral("Kiemelt"), LinePanel);
    form->addRow(QStringLiteral("Szín"), Color);
    form->addRow(QStringLiteral("Vonal stílus"), LineStyle);
    form->addRow(QStringLiteral("Vonal szélesség"), LineWidth);
    form->addRow(LeftAxis);
    form->addRow(QStringLiteral("Érték eltolás"), Offset);
    form->addRow(Smooth);
    form->addRow(QStringLiteral("Átlagérték"), Average);
    form->addRow(QStringLiteral("Idő eltolás"), TimeOffset);
    form->addRow(Stair);
    form->addRow(Invert);
    form->addRow(QStringLiteral("Grafikon stílus"), GStyle);
    form->addRow(Emphasized);
    lay->addWidget(LinePanel);
    LinePanel->setVisible(logic_->LinePanelVisible());
    connect(Stair, &QCheckBox::toggled, this, [this](bool on) {
        // Written at once, unlike the other line settings, so that InvertEnabled() is asked with
        // the new state.
        logic_->Line.Stair = on;
        Invert->setEnabled(logic_->InvertEnabled());
    });

    ButtonPanel = new QWidget(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    auto *buttons = new QHBoxLayout(ButtonPanel);
    buttons->addStretch(1);
    OkBtn = new QPushButton(QStringLiteral("OKÉ"), ButtonPanel);
    CancelBtn = new QPushButton(QStringLiteral("Mégse"), ButtonPanel);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    lay->addWidget(ButtonPanel);
    ButtonPanel->setVisible(logic_->ButtonPanelVisible());
    AddBtn = new QPushButton(QStringLiteral("Hozzáad"), this);
    AddBtn->setObjectName(QStringLiteral("AddBtn"));
    lay->addWidget(AddBtn, 0, Qt::AlignRight);
    AddBtn->setVisible(options.SingleAddButton);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Each press answers with the chosen rows; the picker stays open.
    connect(AddBtn, &QPushButton::clicked, this, [this] {
        // Result() is built from the logic, so the panel's values must be stored there first.
        // done_ is called without being moved, which leaves it usable for the next press.
        takeLine();
        if (done_ && !logic_->Picks().isEmpty())
            done_(logic_->Result());
        // Rows hidden by the filter are not selected in the view, so clearing the view alone would
        // not reach their picks; the logic is cleared as well.
        VarView->clearSelection();
        logic_->ClearSelection();
    });

    showLine();
    const int w = IniFile().ReadInteger(Section, QStringLiteral("Width"), 760);
    // The first opening is 620 high with the line panel and 460 without it; after that the saved
    // height applies to both.
    const int h = IniFile().ReadInteger(Section, QStringLiteral("Height"), logic_->LinePanelVisible() ? 620 : 460);
    resize(w, h);
    // With no saved position the default of -1 skips move() and leaves the placing to the window
    // system.
    if (IniFile().ReadInteger(Section, QStringLiteral("Left"), -1) >= 0)
        move(IniFile().ReadInteger(Section, QStringLiteral("Left")), IniFile().ReadInteger(Section, QStringLiteral("Top")));

    const int first = options.ExistLst.isEmpty() ? -1 : logic_->SetExistLst(options.ExistLst);
    if (!options.FilterOn)
        logic_->SetNameFilterOn(false);
    if (first >= 0)
        selectRow(logic_->RowOfId(logic_->IdAt(first)));
    else if (logic_->Current() >= 0)
        selectRow(logic_->Current());
}

void TVarFindFormView::selectRow(int row)
{
    // RowOfId() gives a negative row for an ID that is not shown; the selection then stays as it
    // is.
    if (row < 0)
        return;
    VarView->selectionModel()->select(logic_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    VarView->setCurrentIndex(logic_->index(row, 0));
    VarView->scrollTo(logic_->index(row, 0));
}

// Copies the logic's line into the panel. The spin boxes limit what they show, and takeLine()
// stores that: a width of 0 becomes 1, and an offset of 0.12345 becomes 0.123.
void TVarFindFormView::showLine()
{
    const TVarFindLine &l = logic_->Line;
    Color->SetValue(l.Color);
    selectData(LineStyle, l.LineStyle);
    LineWidth->setValue(l.LineWidth);
    LeftAxis->setChecked(l.LeftAxis);
    Offset->setValue(l.Offset);
    Smooth->setChecked(l.Smooth);
    selectData(Average, l.Average);
    selectData(TimeOffset, l.TimeOffset);
    {
        // Keeps the toggled handler from writing to Line while it is being shown; the Invert box
        // is therefore enabled or disabled explicitly below.
        const QSignalBlocker b(Stair);
        Stair->setChecked(l.Stair);
    }
    Invert->setChecked(l.Invert);
    Invert->setEnabled(logic_->InvertEnabled());
    GStyle->setValue(l.GStyle);
    Emphasized->setChecked(l.Emphasized);
}

void TVarFindFormView::takeLine()
{
    TVarFindLine &l = logic_->Line;
    l.Color = Color->Value();
    // A box with nothing chosen has no data and yields 0.
    l.LineStyle = LineStyle->currentData().toInt();
    l.LineWidth = LineWidth->value();
    l.LeftAxis = LeftAxis->isChecked();
    l.Offset = Offset->value();
    l.Smooth = Smooth->isChecked();
    l.Average = Average->currentData().toInt();
    l.TimeOffset = TimeOffset->currentData().toDouble();
    l.Stair = Stair->isChecked();
    l.Invert = Invert->isChecked();
    l.GStyle = GStyle->value();
    l.Emphasized = Emphasized->isChecked();
}

void TVarFindFormView::done(int r)
{
    // A nested or repeated call stops here, so FormClose() and the callback are not run a second
    // time.
    if (closing_)
        return;
    closing_ = true;
    // Runs on cancel too, as does the saving of the geometry; the logic needs the panel's values
    // before FormClose() and Result().
    takeLine();
    logic_->FormClose();
    IniFile().WriteInteger(Section, QStringLiteral("Left"), x());
    IniFile().WriteInteger(Section, QStringLiteral("Top"), y());
    IniFile().WriteInteger(Section, QStringLiteral("Width"), width());
    IniFile().WriteInteger(Section, QStringLiteral("Height"), height());
    // The result and the callback are moved into locals because QDialog::done() may start the
    // window's deletion. The callback comes last, when the dialog is already hidden, so it can
    // open another window; it is skipped on cancel or with no picks.
    const TVarFindResult res = logic_->Result();
    TVarFindDone cb = std::move(done_);
    QDialog::done(r);
    if (r == QDialog::Accepted && cb && !res.Picks.isEmpty())
        cb(res);
}

void InstallVarFind(std::function<TVarFindHost()> host, QWidget *parent)
{
    QPointer<QWidget> owner(parent);
    SetVarFindOpener([host, owner](const TVarFindOptions &options, TVarFindDone done) {
        // The host is asked for anew at each opening, so it reflects the state at that moment;
        // without a host function the picker gets a default one. A destroyed parent makes `owner`
        // null.
        auto *v = new TVarFindFormView(options, host ? host() : TVarFindHost{}, std::move(done), owner);
        // Returns before the user has chosen; the answer comes later through `done`.
        v->open();
    });
}

} // namespace tv
