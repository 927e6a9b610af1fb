/*
 * Shows two logic forms as dialogs and passes the user's choices back to them. The import dialog
 * fills its column boxes from the chosen sheet's headers, and on accept gathers the boxes into a
 * mapping, stores it in the form and closes the form. The same-address dialog puts a table model
 * directly over its form, so cell edits and button presses go straight there and the form's
 * listChanged refreshes the table. InstallVarFileWindows() must run before either form asks to be
 * shown through these openers. Both dialogs delete themselves on closing and take their form with
 * them.
 */
#include "settings/VarFilesView.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tv {

namespace {

// The chosen sheet's cells.
class TSheetModel : public QAbstractTableModel {
public:
    explicit TSheetModel(QObject *parent) : QAbstractTableModel(parent) {}
    // Keeps only the pointer, so the sheet must stay alive while it is shown; null gives an empty
    // table. The reset makes the view read the headers and size again.
    void SetSheet(const TWorkbookSheet *s)
    {
        beginResetModel();
        sheet_ = s;
        endResetModel();
    }
    // A table's cells have no children, hence 0 for a valid parent here and in the other counts.
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() || !sheet_ ? 0 : int(sheet_->Rows.size()); }
    int columnCount(const QModelIndex &p = {}) const override
    {
        return p.isValid() || !sheet_ ? 0 : int(sheet_->Headers.size());
    }
    QVariant data(const QModelIndex &i, int role) const override
    {
        return role == Qt::DisplayRole && sheet_ ? QVariant(sheet_->Cell(i.row(), i.column())) : QVariant();
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        // Sections count from 0 and the header row is the sheet's row 1, so the first data row
        // shows 2.
        if (o == Qt::Vertical)
            return s + 2;   // the sheet's own row numbers
        return sheet_ && s < sheet_->Headers.size() ? QVariant(sheet_->Headers[s]) : QVariant();
    }

private:
    const TWorkbookSheet *sheet_ = nullptr;
};

// The same-address list; edits go to the form.
class TSameModel : public QAbstractTableModel {
public:
    TSameModel(TSameForm *form, QObject *parent) : QAbstractTableModel(parent), form_(form)
    {
        // A reset also drops the view's selection and current cell, so row numbers taken before a
        // listChanged must not be used after it. With the model as context, the connection ends
        // when the model is destroyed.
        QObject::connect(form, &TSameForm::listChanged, this, [this] {
            beginResetModel();
            endResetModel();
        });
    }
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : form_->RowCount(); }
    int columnCount(const QModelIndex &p = {}) const override
    {
        return p.isValid() ? 0 : int(TSameForm::ColumnFields().size());
    }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QVariant();
        // Both roles give the same value, so an editor opens with what the cell shows.
        return form_->Value(i.row(), i.column());
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        return o == Qt::Horizontal && role == Qt::DisplayRole ? QVariant(TSameForm::ColumnCaption(s)) : QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex &i) const override
    {
        const Qt::ItemFlags f = QAbstractTableModel::flags(i);
        return TSameForm::ColumnEditable(i.column()) ? f | Qt::ItemIsEditable : f;
    }
    bool setData(const QModelIndex &i, const QVariant &v, int role) override
    {
        // The form decides whether the value is taken, and its answer tells the view whether the
        // edit succeeded.
        return role == Qt::EditRole && form_->SetValue(i.row(), i.column(), v);
    }

private:
    TSameForm *form_;
};

} // namespace

// ---- "Változók importálása" -------------------------------------------------

TExcelImportFormView::TExcelImportFormView(TExcelImportForm *form, std::function<void(const QString &)> help,
                                           QWidget *parent)
    : QDialog(parent), form_(form), help_(std::move(help))
{
    setObjectName(QStringLiteral("ExcelImportForm"));
    setWindowTitle(QStringLiteral("Változók importálása"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Makes the dialog the form's owner: the form is destroyed with it and must not be deleted
    // elsewhere.
    form_->setParent(this);
    auto *top = new QVBoxLayout(this);

    auto *sheetRow = new QHBoxLayout;
    sheetRow->addWidget(new QLabel(QStringLiteral("Munkalap")));
    SheetBox = new QComboBox;
    SheetBox->setObjectName(QStringLiteral("SheetBox"));
    SheetBox->addItems(form_->SheetNames());
    sheetRow->addWidget(SheetBox, 1);
    top->addLayout(sheetRow);

    auto *map = new QGridLayout;
    map->addWidget(new QLabel(QStringLiteral("Oszlop felülírás a program adataiból")), 0, 2);
    // Row 0 holds the heading of the third column, so the targets start at 1: caption, column box,
    // then the fixed value if the target has one.
    int row = 1;
    for (const TImportTarget &t : ImportTargets()) {
        map->addWidget(new QLabel(t.Caption), row, 0);
        auto *col = new QComboBox;
        col->setObjectName(t.Field);
        ColumnBoxes.insert(t.Field, col);
        map->addWidget(col, row, 1);
        // The scale is typed rather than chosen, so it gets no entry in FixedBoxes. mapping()
        // reads ScaleEdit without a test, so ImportTargets() must contain a target with this Fixed
        // name.
        if (t.Fixed == QLatin1String("OScale")) {
            ScaleEdit = new QLineEdit;
            ScaleEdit->setObjectName(t.Fixed);
            map->addWidget(ScaleEdit, row, 2);
        } else if (!t.Fixed.isEmpty()) {
            auto *fixed = new QComboBox;
            fixed->setObjectName(t.Fixed);
            // The blank first item means no fixed value; mapping() relies on it being at index 0.
            // The codes travel as item data beside the shown texts.
            fixed->addItem(QString());
            for (const auto &[code, text] : TExcelImportForm::FixedChoices(t.Fixed))
                fixed->addItem(text, code.toQVariant());
            FixedBoxes.insert(t.Fixed, fixed);
            map->addWidget(fixed, row, 2);
        }
        ++row;
    }
    top->addLayout(map);

    ImportStatus = new QGroupBox(QStringLiteral("Import státusz"));
    ImportStatus->setObjectName(QStringLiteral("ImportStatus"));
    auto *statusLay = new QVBoxLayout(ImportStatus);
    const QStringList texts = TExcelImportForm::ImportStatusTexts();
    for (int i = 0; i < texts.size(); ++i) {
        auto *b = new QRadioButton(texts[i]);
        b->setChecked(i == TExcelImportForm::ImportStatusIndex);
        statusLay->addWidget(b);
    }
    ImportStatus->setEnabled(false);   // the import never checks addresses
    top->addWidget(ImportStatus);

    SheetView = new QTableView;
    SheetView->setObjectName(QStringLiteral("SheetView"));
    SheetView->setModel(new TSheetModel(SheetView));
    SheetView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    top->addWidget(SheetView, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("OKÉ"));
    CancelBtn = new QPushButton(QStringLiteral("Mégse"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    top->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Selected before the connection is made, so opening the dialog does not call SetSheet()
    // again; the showSheet() below does the first fill.
    SheetBox->setCurrentIndex(form_->Sheet());
    connect(SheetBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        form_->SetSheet(i);
        showSheet();
    });
    showSheet();
}

// Refills the column boxes for the form's current sheet. The preselected headers come from
// form_->Mapping, which this dialog writes only on accept, so choices made in the boxes and not
// yet accepted are replaced when the sheet changes.
void TExcelImportFormView::showSheet()
{
    const TWorkbookSheet *s = form_->CurrentSheet();
    static_cast<TSheetModel *>(SheetView->model())->SetSheet(s);
    for (auto it = ColumnBoxes.begin(); it != ColumnBoxes.end(); ++it) {
        QComboBox *box = it.value();
        box->clear();
        box->addItem(QString());
        if (s)
            box->addItems(s->Headers);
        // A header that this sheet lacks gives -1, which max() turns into 0, the blank item.
        box->setCurrentIndex(std::max(0, box->findText(form_->Mapping.Columns.value(it.key()), Qt::MatchExactly)));
    }
}

TExcelMapping TExcelImportFormView::mapping() const
{
    TExcelMapping m;
    // Each target gets an entry; a blank box stores an empty column name.
    for (auto it = ColumnBoxes.begin(); it != ColumnBoxes.end(); ++it)
        m.Columns.insert(it.key(), it.value()->currentText());
    for (auto it = FixedBoxes.begin(); it != FixedBoxes.end(); ++it)
        if (it.value()->currentIndex() > 0)
            m.Fixed.insert(it.key(), Variant::fromQVariant(it.value()->currentData()));
    bool ok = false;
    // A decimal comma is accepted: "0,1" is read as 0.1. Empty or unreadable text leaves OScale
    // out of the fixed values.
    const double scale = ScaleEdit->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (ok)
        m.Fixed.insert(QStringLiteral("OScale"), Variant(scale));
    return m;
}

void TExcelImportFormView::done(int r)
{
    // The mapping has to be in the form before FormClose(), and both must come before
    // QDialog::done(), which starts the deletion of the dialog and its form. Cancelling leaves the
    // form's Mapping as it was.
    if (r == QDialog::Accepted) {
        form_->Mapping = mapping();
        form_->FormClose(true);
    }
    QDialog::done(r);
}

void TExcelImportFormView::keyPressEvent(QKeyEvent *e)
{
    // Without a help function F1 gets the dialog's normal key handling.
    if (e->key() == Qt::Key_F1 && help_) {
        help_(TExcelImportForm::HelpKeyword());
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- "Egyező címek" ---------------------------------------------------------

TSameFormView::TSameFormView(TSameForm *form, std::function<void(const QString &)> help, QWidget *parent)
    : QDialog(parent), form_(form), help_(std::move(help))
{
    setObjectName(QStringLiteral("SameForm"));
    setWindowTitle(QStringLiteral("Egyező címek"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto *top = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    ModVarBtn = new QPushButton(QStringLiteral("Módosít"));
    ModVarBtn->setObjectName(QStringLiteral("ModVarBtn"));
    DelVarBtn = new QPushButton(QStringLiteral("Töröl"));
    DelVarBtn->setObjectName(QStringLiteral("DelVarBtn"));
    ToolButton8 = new QPushButton(QStringLiteral("Tovább keres..."));
    ToolButton8->setObjectName(QStringLiteral("ToolButton8"));
    CloseBtn = new QPushButton(QStringLiteral("Bezár"));
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    for (QPushButton *b : {ModVarBtn, DelVarBtn, ToolButton8, CloseBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    top->addLayout(buttons);
    ValuesSetView = new QTableView;
    ValuesSetView->setObjectName(QStringLiteral("ValuesSetView"));
    // The model holds a bare pointer to the form, so the form must outlive it; the destructor's
    // deferred deletion sees to that.
    ValuesSetView->setModel(new TSameModel(form_, ValuesSetView));
    ValuesSetView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ValuesSetView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ValuesSetView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed);
    top->addWidget(ValuesSetView, 1);
    resize(900, 300);

    connect(ModVarBtn, &QPushButton::clicked, this, [this] {
        const QModelIndex i = ValuesSetView->currentIndex();
        // With no current cell the first row is used.
        form_->ModVarBtnClick(i.isValid() ? i.row() : 0);
    });
    connect(DelVarBtn, &QPushButton::clicked, this, [this] { form_->DelVarBtnClick(selectedRows()); });
    connect(ToolButton8, &QPushButton::clicked, this, [this] { form_->ToolButton8Click(); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::close);
}

TSameFormView::~TSameFormView()
{
    // The form is not a child of this dialog, so it is released here; the QPointer is null if it
    // has already gone. deleteLater() waits for the event loop, which lets a form method still
    // running finish and the model go first.
    if (form_)
        form_->deleteLater();
}

QList<int> TSameFormView::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : ValuesSetView->selectionModel()->selectedRows())
        rows << i.row();
    // The selection model gives no useful row order, so the form gets the rows ascending: 5 and 2
    // arrive as 2, 5.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TSameFormView::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F1 && help_) {
        help_(TSameForm::HelpKeyword());
        return;
    }
    QDialog::keyPressEvent(e);
}

void InstallVarFileWindows(std::function<void(const QString &)> help, QWidget *parent)
{
    // Becomes null if the parent window is destroyed, in which case later dialogs open without a
    // parent instead of with a dangling pointer.
    QPointer<QWidget> owner(parent);
    ExcelImportFormShow() = [help, owner](TExcelImportForm *form) {
        auto *v = new TExcelImportFormView(form, help, owner);
        // open() returns at once, so the outcome reaches the form through done() and not through
        // this call. Nobody keeps the pointer; WA_DeleteOnClose frees the dialog.
        v->open();
    };
    SameFormShow() = [help, owner](TSameForm *form) {
        auto *v = new TSameFormView(form, help, owner);
        v->show();
    };
}

} // namespace tv
