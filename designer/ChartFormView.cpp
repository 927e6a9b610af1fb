/*
 * Edits one chart element, which is either a curve chart or a table of values, on the row held by
 * Binder. The kind chooses the page and which axis editors are enabled. The table's column and row
 * definitions live in two memory tables while the dialog is open: Showing parses them from the
 * Caption and CaptionValue texts, the grids edit them, and OkWork writes them back for the table
 * kind only. The first variable is also kept outside the Binder, as text in FirstVarEdit, and
 * OkWork turns it into the variable ID stored in Alignment. Interval, reading order and the 3D box
 * have hand-made controls, which follow the Binder's changed signal.
 */
#include "designer/ChartFormView.h"

#include "app/core/MainForm.h"
#include "app/core/expression_builder/ExpressionForm.h"
#include "common/UiHooks.h"
#include "controls/TorzsEditDialog.h"
#include "database/Dm.h"
#include "database/TorzsEdit.h"
#include "database/dataset/DataSet.h"
#include "database/dataset/DataSetModel.h"
#include "database/vars/Var.h"
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace tv {

namespace {

// Model columns of a definition table (its field order).
enum { DefFejlec, DefSize, DefDimenzio, DefVarType, DefRelacio, DefSgszveg, DefSchema, DefReadOnly };

// A grid column of codes shown and chosen by their texts; a code without a
// text shows as stored.
class TCodeDelegate : public QStyledItemDelegate {
public:
    // The items are a copy taken at construction, so later changes of their source do not reach a
    // grid that is already built.
    TCodeDelegate(QList<TCodeItem> items, QObject *parent) : QStyledItemDelegate(parent), items_(std::move(items)) {}
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        // ItemIndex gives a negative number for an unknown code, and the base class then formats
        // the raw value.
        const int i = ItemIndex(items_, Variant::fromQVariant(value));
        return i >= 0 ? items_[i].Text : QStyledItemDelegate::displayText(value, locale);
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *c = new QComboBox(parent);
        // Items are added in list order, so the combo index is also the index in items_.
        // setEditorData and setModelData both rely on this.
        for (const TCodeItem &i : items_)
            c->addItem(i.Text);
        return c;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // A code without an item selects nothing in the combo, and setModelData then writes
        // nothing. Opening and closing the editor therefore leaves an unknown code as it was.
        static_cast<QComboBox *>(editor)->setCurrentIndex(
            ItemIndex(items_, Variant::fromQVariant(index.data(Qt::EditRole))));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const int i = static_cast<QComboBox *>(editor)->currentIndex();
        // The code is stored, not the text: choosing the third entry writes items_[2].Code.
        if (i >= 0)
            model->setData(index, items_[i].Code.toQVariant(), Qt::EditRole);
    }

private:
    QList<TCodeItem> items_;
};

// Pairs each cell format code with its text for the delegate, in the order of
// ChartCellFormatCodes.
QList<TCodeItem> cellFormatItems()
{
    QList<TCodeItem> l;
    for (const TFieldCode &c : ChartCellFormatCodes())
        l.push_back({Variant(qint64(c.Code)), c.Item});
    return l;
}

// Caption schemas as code and text, the code being the ID. Without an open schema table or an ID
// column the list is empty, and the delegate shows the stored numbers.
QList<TCodeItem> captionSchemaItems()
{
    QList<TCodeItem> l;
    TDataSet *t = Dm ? Dm->CaptionSchemaT : nullptr;
    if (!t || !t->Active())
        return l;
    const TField *id = t->FindField(QStringLiteral("ID"));
    const TField *name = t->FindField(QStringLiteral("CaptionName"));
    const TField *caption = t->FindField(QStringLiteral("Caption"));
    if (!id)
        return l;
    for (int r = 0; r < t->RecordCount(); ++r) {
        QStringList text;
        // The text is the name and the first line of the caption. With CaptionName "Pump" and a
        // Caption of "Off" and "On" on two lines the entry reads "Pump Off". A column the table
        // does not have is left out.
        for (const TField *f : {name, caption})
            if (f)
                text << t->FieldValue(r, f->Index()).toString().section(QLatin1Char('\n'), 0, 0).trimmed();
        l.push_back({t->FieldValue(r, id->Index()), text.join(QLatin1Char(' '))});
    }
    return l;
}

} // namespace

TChartFormView::TChartFormView(const TPropertyDialogContext &ctx)
    : TPropertyFrame(ctx, QStringLiteral("TChartForm"), QStringLiteral("Grafikon beállításai"))
{
    KeepPlacement = false;
    // The definition tables must exist and be open before buildWorkTab, which hands them to the
    // grid models. As children of the dialog they live as long as the grids do.
    ColDefs = new TMemTable(QStringLiteral("ColDefsT"), this);
    RowDefs = new TMemTable(QStringLiteral("RowDefsT"), this);
    DefineChartDefTable(*ColDefs, QStringLiteral("Width"));
    DefineChartDefTable(*RowDefs, QStringLiteral("Height"));
    ColDefs->Open();
    RowDefs->Open();

    auto *lay = new QVBoxLayout(this);
    MainTabs = new QTabWidget(this);
    MainTabs->setObjectName(QStringLiteral("MainTabs"));
    MainTabs->addTab(buildWorkTab(), QStringLiteral("Működés"));
    MainTabs->addTab(buildLookTab(), QStringLiteral("Látvány"));
    lay->addWidget(MainTabs, 1);
    lay->addLayout(OkCancel());
    // The interval combo and the two order buttons are not Binder fields, so they have to be set
    // again by hand whenever the row changes.
    connect(&Binder, &TRowBinder::changed, this, [this] {
        showInterval();
        showReadingOrder();
    });
}

TChartFormView::~TChartFormView() = default;

QWidget *TChartFormView::buildWorkTab()
{
    auto *page = new QWidget;
    auto *form = TPropertyFrame::GrowingForm(page);
    auto field = [](const char *n) { return TChartForm::Field(QString::fromLatin1(n)); };

    auto *first = new QWidget(page);
    auto *fl = new QHBoxLayout(first);
    fl->setContentsMargins(0, 0, 0, 0);
    auto *box = new TExpressionEdit(first);
    box->setObjectName(QStringLiteral("FirstVarBox"));
    FirstVarEdit = box->Edit;
    FirstVarEdit->setObjectName(QStringLiteral("FirstVarEdit"));
    // Typing is blocked, so the text changes only through SetFirstVariable, which also runs the
    // check that goes with it.
    FirstVarEdit->setReadOnly(true);
    box->Button->setObjectName(QStringLiteral("FirstVarBtn"));
    connect(box, &TExpressionEdit::builderRequested, this, &TChartFormView::FirstVarBuilder);
    NewTableBtn = new QPushButton(QStringLiteral("Új változó táblázat"), first);
    NewTableBtn->setObjectName(QStringLiteral("NewTableBtn"));
    connect(NewTableBtn, &QPushButton::clicked, this, &TChartFormView::NewTableBtnClick);
    FirstVarResult = new QLabel(first);
    FirstVarResult->setObjectName(QStringLiteral("FirstVarResult"));
    fl->addWidget(box, 1);
    fl->addWidget(NewTableBtn);
    form->addRow(QStringLiteral("Első változó"), first);
    form->addRow(FirstVarResult);
    AddField(field("VarsInBlockBox"), form);
    auto *kindList = static_cast<QComboBox *>(AddField(field("KindList"), form));
    // The page follows the user's choice at once. applyKind takes the kind from the Binder, so the
    // field's own write has to come first.
    connect(kindList, &QComboBox::activated, this, [this] { applyKind(); });

    KindPages = new QStackedWidget(page);
    KindPages->setObjectName(QStringLiteral("KindPages"));
    // The chart page goes in first and the table page second, as applyKind selects them by the
    // ChartPage and TablePage indexes.
    KindPages->addWidget(buildChartPage());
    KindPages->addWidget(buildTablePage());
    form->addRow(KindPages);

    AddField(field("FejlecEdit"), form);
    AddField(field("RightsEdit"), form);
    form->addRow(QStringLiteral("Súgó"), HintMemo(page));
    AddField(field("AllPageBox"), form);
    return page;
}

QWidget *TChartFormView::buildChartPage()
{
    auto *page = new QWidget;
    auto *lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    auto field = [](const char *n) { return TChartForm::Field(QString::fromLatin1(n)); };
    // Returns the box together with its form layout, so that the box can be named or placed while
    // fields go into the layout.
    auto group = [&](const QString &title, QWidget *parent = nullptr) {
        auto *g = new QGroupBox(title, parent ? parent : page);
        return std::make_pair(g, TPropertyFrame::GrowingForm(g));
    };

    auto [curves, cf] = group(QStringLiteral("Grafikonok"));
    AddField(field("ChartCountList"), cf);
    AddField(field("CaptionMemo"), cf);
    Chart3DBox = new QCheckBox(QStringLiteral("3D"), curves);
    Chart3DBox->setObjectName(QStringLiteral("Chart3DBox"));
    // Rotation holds "1" or "0" here.
    connect(Chart3DBox, &QCheckBox::clicked, this, [this](bool on) {
        Binder.Write(QStringLiteral("Rotation"), Variant(on ? QStringLiteral("1") : QStringLiteral("0")));
    });
    connect(&Binder, &TRowBinder::changed, Chart3DBox, [this] {
        // Only the exact text "1" ticks the box; an empty value or any other number shows as
        // unticked and stays in the row until the user clicks.
        Chart3DBox->setChecked(Binder.Text(QStringLiteral("Rotation")).trimmed() == QLatin1String("1"));
    });
    cf->addRow(Chart3DBox);
    AddField(field("ReadOnlyBox"), cf);
    lay->addWidget(curves);

    auto [breaks, bf] = group(QStringLiteral("Töréspontok"));
    // applyKind finds this box and XAxisBox by object name and uses the result without a null
    // test, so a renamed box must be renamed there as well.
    breaks->setObjectName(QStringLiteral("BreakPointBox"));
    AddField(field("BreakCountList"), bf);
    AddField(field("FixToresPontEdit"), bf);
    AddField(field("XCanSameBox"), bf);
    lay->addWidget(breaks);

    auto [y, yf] = group(QStringLiteral("Y tengely"));
    for (const char *n : {"VerticalDimEdit", "YMinimumEdit", "YMaximumEdit", "YIncrementEdit", "YDateTimeBox"})
        AddField(field(n), yf);
    lay->addWidget(y);

    auto [x, xf] = group(QStringLiteral("X tengely"));
    // The X editors sit in one box that the kind switches as a whole.
    auto *xEditors = new QWidget(x);
    xEditors->setObjectName(QStringLiteral("XAxisBox"));
    auto *xef = TPropertyFrame::GrowingForm(xEditors);
    xef->setContentsMargins(0, 0, 0, 0);
    for (const char *n : {"HorizontalDimEdit", "XMinimumEdit", "XMaximumEdit", "XIncrementEdit", "XDateTimeBox"})
        AddField(field(n), xef);
    xf->addRow(xEditors);
    // The combo stands outside XAxisBox because the kind enables it separately from the other X
    // editors.
    IntervalList = new QComboBox(x);
    IntervalList->setObjectName(QStringLiteral("IntervalList"));
    for (const TCodeItem &i : ChartIntervalItems())
        IntervalList->addItem(i.Text);
    // The combo was filled from ChartIntervalItems in the same order, so its index picks the code.
    // The code is written before applyKind, which then works on the row with the new interval.
    connect(IntervalList, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < ChartIntervalItems().size())
            Binder.Write(QStringLiteral("Intervall"), ChartIntervalItems()[i].Code);
        applyKind();
    });
    xf->addRow(QStringLiteral("X idő intervallum"), IntervalList);
    lay->addWidget(x);
    lay->addStretch(1);
    return page;
}

QWidget *TChartFormView::buildTablePage()
{
    auto *page = new QWidget;
    auto *form = TPropertyFrame::GrowingForm(page);
    auto field = [](const char *n) { return TChartForm::Field(QString::fromLatin1(n)); };
    auto *rbr = static_cast<QCheckBox *>(AddField(field("RowByRowBox"), form));
    rbr->setToolTip(QStringLiteral("Alapértelmezés hogy oszlopról ozlopra olvassa be a változókat. Fentről lefelé, "
                                   "aztán a következő oszlop fentről lefelé..."));
    auto *order = new QWidget(page);
    auto *ol = new QHBoxLayout(order);
    ol->setContentsMargins(0, 0, 0, 0);
    RowByRowBtn = new QToolButton(order);
    RowByRowBtn->setObjectName(QStringLiteral("RowByRowBtn"));
    RowByRowBtn->setText(QStringLiteral("Sorról sorra"));
    ColByColBtn = new QToolButton(order);
    ColByColBtn->setObjectName(QStringLiteral("ColByColBtn"));
    ColByColBtn->setText(QStringLiteral("Oszlopról oszlopra"));
    // Two buttons stand for one Boolean: the row button writes true, the column button false.
    for (QToolButton *b : {RowByRowBtn, ColByColBtn}) {
        b->setCheckable(true);
        ol->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, b] {
            Binder.Write(QStringLiteral("RowByRow"), Variant(b == RowByRowBtn));
            // A click on a checkable button flips it, so a second click on the active one would
            // leave neither checked. Setting both from the stored value puts that right even when
            // the value did not change.
            showReadingOrder();
        });
    }
    ol->addStretch(1);
    form->addRow(order);
    auto *settings = static_cast<QComboBox *>(AddField(field("RowSettingsList"), form));
    connect(settings, &QComboBox::activated, this, [this] { applyRowSettings(); });

    DefTabs = new QTabWidget(page);
    DefTabs->setObjectName(QStringLiteral("DefTabs"));
    // Builds one definition tab: the count list on top and the grid below. view is a reference to
    // the member, so ColGrid or RowGrid is set here and applyRowSettings can use it later.
    auto grid = [this](const char *listName, TMemTable *defs, QTableView *&view, const char *viewName) {
        auto *p = new QWidget;
        auto *pf = TPropertyFrame::GrowingForm(p);
        auto *count = static_cast<QComboBox *>(AddField(TChartForm::Field(QString::fromLatin1(listName)), pf));
        connect(count, &QComboBox::activated, this, [this] { applyCounts(); });
        view = new QTableView(p);
        view->setObjectName(QString::fromLatin1(viewName));
        view->setModel(new TDataSetModel(defs, view));
        view->horizontalHeader()->setStretchLastSection(true);
        // A view does not take ownership of its column delegates; giving them the view as parent
        // is what frees them.
        view->setItemDelegateForColumn(DefVarType, new TCodeDelegate(cellFormatItems(), view));
        view->setItemDelegateForColumn(DefRelacio, new TCodeDelegate(ChartRelationItems(), view));
        view->setItemDelegateForColumn(DefSchema, new TCodeDelegate(captionSchemaItems(), view));
        QTableView *v = view;
        connect(view, &QTableView::doubleClicked, this, [this, v] { EditDefinition(v); });
        pf->addRow(view);
        return p;
    };
    // Columns are tab 0 and rows tab 1, and applyRowSettings switches between them by these
    // numbers.
    DefTabs->addTab(grid("ColCountList", ColDefs, ColGrid, "ColGrid"), QStringLiteral("Oszlopok"));
    DefTabs->addTab(grid("RowCountList", RowDefs, RowGrid, "RowGrid"), QStringLiteral("Sorok"));
    form->addRow(DefTabs);
    return page;
}

QWidget *TChartFormView::buildLookTab()
{
    auto *page = new QWidget;
    auto *lay = new QVBoxLayout(page);
    auto group = [&](const QString &title, std::initializer_list<const char *> names) {
        auto *g = new QGroupBox(title, page);
        auto *f = TPropertyFrame::GrowingForm(g);
        for (const char *n : names)
            AddField(TChartForm::Field(QString::fromLatin1(n)), f);
        lay->addWidget(g);
    };
    group(QStringLiteral("Színek"), {"Color1Combo", "Color2Combo", "Color3Combo", "Color4Combo", "NoFrameBox"});
    group(QStringLiteral("Betűtípus"), {"FontNameList", "FontSizeEdit", "BoldBox", "ItalicBox"});
    lay->addStretch(1);
    return page;
}

// A row without a kind gives -1, which applyKind keeps apart from the real kind 0.
int TChartFormView::kind() const
{
    const Variant k = Binder.Value(QStringLiteral("DisplayContent"));
    return k.isNull() ? -1 : int(k.toInt());
}

QString TChartFormView::FirstVariable() const { return FirstVarEdit->text().trimmed(); }

// Every change of the first variable goes through here, so that the result label always belongs to
// the text shown.
void TChartFormView::SetFirstVariable(const QString &text)
{
    FirstVarEdit->setText(text);
    CheckEdit(FirstVarEdit, FirstVarResult);
}

void TChartFormView::FirstVarBuilder()
{
    // The answer comes through a callback, and the dialog may be gone by then. The guarded pointer
    // turns null in that case and the text is dropped.
    QPointer<TChartFormView> self(this);
    EditExpressionText(FirstVariable(), true, [self](bool ok, const QString &text) {
        if (self && ok)
            self->SetFirstVariable(text.trimmed());
    });
}

// Has the main form create a table of variables and takes the first of them as the chart's first
// variable. A cancelled run, or an ID that is not positive, keeps the present one.
void TChartFormView::NewTableBtnClick()
{
    if (!Core())
        return;
    QPointer<TChartFormView> self(this);
    Core()->UjValueTableBtnClick([self](bool ok, int firstVarId) {
        if (self && ok && firstVarId > 0)
            self->SetFirstVariable(FirstVariableText(Variant(qint64(firstVarId))));
    });
}

void TChartFormView::EditDefinition(QTableView *grid)
{
    auto *model = qobject_cast<TDataSetModel *>(grid->model());
    if (!model || !model->DataSet())
        return;
    TDataSet *defs = model->DataSet();
    // Without a selected row, or with one past the end of the table, nothing opens.
    const int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : -1;
    if (row < 0 || row >= defs->RecordCount())
        return;
    // Brings the dataset's current record to the grid row before the editor receives the dataset.
    // For row 2 that is First and then two steps of Next; without it the dataset could still stand
    // on another definition.
    defs->First();
    for (int i = 0; i < row; ++i)
        defs->Next();
    // The dialog only gets a reference to the editor, and open() returns at once. The finished
    // slot holds a shared copy, which keeps the editor alive until the dialog deletes itself on
    // closing.
    auto editor = std::make_shared<TTorzsEdit>();
    editor->SetTabTable(defs);
    auto *d = new TTorzsEditDialog(*editor, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("DefinitionEditor"));
    d->Start();
    connect(d, &QDialog::finished, this, [editor, grid] { grid->viewport()->update(); });
    d->open();
}

void TChartFormView::applyKind()
{
    const int k = kind();
    // The row is changed only while it is being edited and the kind is one of 0 to 3. The editors
    // are refreshed because ApplyChartKind works on the dataset and not through them. The page and
    // the enabled boxes are set in either case, also for kind -1.
    if (Binder.DataSet() && Binder.DataSet()->IsEditing() && k >= 0 && k <= 3) {
        ApplyChartKind(*Binder.DataSet(), k);
        RefreshEditors();
    }
    const TChartKindEditors e = ChartKindEditors(k);
    KindPages->setCurrentIndex(e.ChartPage ? ChartPage : TablePage);
    findChild<QWidget *>(QStringLiteral("XAxisBox"))->setEnabled(e.XEditors);
    findChild<QWidget *>(QStringLiteral("BreakPointBox"))->setEnabled(e.BreakPoints);
    IntervalList->setEnabled(e.Interval);
}

// Shows only the grid columns that the chosen row setting uses and brings the matching tab
// forward. A missing setting counts as 0.
void TChartFormView::applyRowSettings()
{
    const Variant v = Binder.Value(QStringLiteral("RowSettings"));
    const TChartGridColumns g = ChartGridColumns(v.isNull() ? 0 : int(v.toInt()));
    ColGrid->setColumnHidden(DefDimenzio, !g.ColumnFormat);
    ColGrid->setColumnHidden(DefVarType, !g.ColumnFormat);
    ColGrid->setColumnHidden(DefSgszveg, !g.ColumnHelp);
    // In the row grid one flag governs all three columns, while the column grid has a separate
    // flag for the help text.
    for (int c : {DefDimenzio, DefVarType, DefSgszveg})
        RowGrid->setColumnHidden(c, !g.RowFormat);
    DefTabs->setCurrentIndex(g.RowsPage ? 1 : 0);
}

// Brings both definition tables to the chosen counts: CaptionValueMax holds the number of columns
// and CaptionValueMin the number of rows.
void TChartFormView::applyCounts()
{
    auto count = [this](const char *column) {
        bool ok = false;
        const int n = Binder.Text(QString::fromLatin1(column)).trimmed().toInt(&ok);
        // Empty or non-numeric text counts as 0, while " 4 " is trimmed and gives 4.
        return ok ? n : 0;
    };
    ResizeChartDefTable(*ColDefs, count("CaptionValueMax"));
    ResizeChartDefTable(*RowDefs, count("CaptionValueMin"));
}

void TChartFormView::showReadingOrder()
{
    if (!RowByRowBtn)
        return;
    const bool rowByRow = Binder.Value(QStringLiteral("RowByRow")).toBool();
    // Both buttons are set from the same value, so exactly one of them is checked.
    RowByRowBtn->setChecked(rowByRow);
    ColByColBtn->setChecked(!rowByRow);
}

void TChartFormView::showInterval()
{
    if (IntervalList)
        IntervalList->setCurrentIndex(ItemIndex(ChartIntervalItems(), Binder.Value(QStringLiteral("Intervall"))));
}

void TChartFormView::Showing()
{
    applyKind();
    CheckEdit(LineEdit(QStringLiteral("YMinimumEdit")));
    CheckEdit(LineEdit(QStringLiteral("YMaximumEdit")));
    // Alignment holds the variable's ID, so it is turned into text for the edit; OkWork does the
    // reverse.
    SetFirstVariable(FirstVariableText(Binder.Value(QStringLiteral("Alignment"))));
    // Caption describes the columns and CaptionValue the rows. Loading has to come before
    // applyCounts: with a count of 4 and two parsed definitions the table is filled first and then
    // resized to 4. In the other order the load would come after the resize.
    LoadChartDefTable(*ColDefs, ParseChartDefs(Binder.Text(QStringLiteral("Caption"))));
    LoadChartDefTable(*RowDefs, ParseChartDefs(Binder.Text(QStringLiteral("CaptionValue"))));
    applyRowSettings();
    applyCounts();
    showReadingOrder();
    showInterval();
}

QList<QLineEdit *> TChartFormView::UjValueEdits()
{
    // FirstVarEdit is given as a member because it was not made by AddField like the two limit
    // edits.
    return {LineEdit(QStringLiteral("YMinimumEdit")), LineEdit(QStringLiteral("YMaximumEdit")), FirstVarEdit};
}

bool TChartFormView::OkWork()
{
    // The name must belong to an existing variable. This is tested before anything is written, so
    // a refusal leaves the row as it was and returns false after the warning.
    const TVar *v = Dm && Dm->Vars ? Dm->Vars->GetVarByName(FirstVariable()) : nullptr;
    if (!v) {
        UserPrompt().ShowMessage(QStringLiteral("Nem adta meg az első változót"), TUserPrompt::Kind::Warning);
        return false;
    }
    Binder.Write(QStringLiteral("Alignment"), Variant(qint64(v->ID)));
    // Only the table kind stores its definitions. For the other kinds both columns are left alone,
    // since writing the grids there would replace what the row holds in them.
    if (kind() == TChartForm::TableKind) {
        Binder.Write(QStringLiteral("Caption"), Variant(ChartDefsText(ChartDefTableRows(*ColDefs))));
        Binder.Write(QStringLiteral("CaptionValue"), Variant(ChartDefsText(ChartDefTableRows(*RowDefs))));
    }
    return true;
}

void RegisterChartDialog()
{
    // Each opening gets a new dialog with its own definition tables, so unsaved grid changes do
    // not reach the next chart.
    RegisterPropertyDialog(TPropertyDialog::Chart, [](const TPropertyDialogContext &c, std::function<void(bool)> done) {
        OpenPropertyFrame(new TChartFormView(c), std::move(done));
    });
}

} // namespace tv
