/*
 * Shows the generator's settings and column list as editors and passes them back to Form, which
 * does the actual work. The constructor and fillGrid copy Form into the widgets. ReadEditors
 * copies the widgets back and rebuilds the column list from scratch, so it must run before Form is
 * asked for anything that depends on the user's input. Edits to the row count or a text cell
 * refresh the register count, and a new PLC or address space refreshes the start address. Closing
 * with OK goes through done, which can refuse and leave the window open.
 */
#include "designer/NewValsFormView.h"

#include "app/core/MainForm.h"
#include "common/ErrorLine.h"
#include "common/HelpKeywords.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/tables/CodeSets.h"
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace tv {

namespace {

// The blank item carries an invalid QVariant, which codeOf turns back into null. An unknown lookup
// name adds no codes, so the list then holds at most the blank item.
void fillCodes(QComboBox *c, const QString &lookup, bool withEmpty)
{
    if (withEmpty)
        c->addItem(QString(), QVariant());
    if (const TLookupTable *t = FindLookupTable(lookup))
        for (const TLookupRow &r : t->rows)
            c->addItem(r.text, QVariant(qint64(r.code.toInt())));
}

Variant codeOf(const QComboBox *c)
{
    // Invalid both for the blank item and when nothing is selected, so either one reads as null.
    const QVariant v = c->currentData();
    return v.isValid() ? Variant(v.toLongLong()) : Variant();
}

// A whole number typed in; null when empty or not one.
Variant wholeOf(const QLineEdit *e)
{
    bool ok = false;
    // Spaces around the number are accepted: " 12 " gives 12, while "", "1.5" and "12a" give null.
    const qint64 n = e->text().trimmed().toLongLong(&ok);
    return ok ? Variant(n) : Variant();
}

} // namespace

TNewValsFormView::TNewValsFormView(TMainForm *core, QWidget *parent) : QDialog(parent), core_(core)
{
    setObjectName(QStringLiteral("TNewValsForm"));
    setWindowTitle(QStringLiteral("Új változó táblázat"));
    // Must run before the widgets are built, because the selections, the count label and the grid
    // below are filled from Form.
    Form.FormCreate();

    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    PlcList = new QComboBox(this);
    PlcList->setObjectName(QStringLiteral("PlcList"));
    if (Dm && Dm->PlcT && Dm->PlcT->Active()) {
        TDataSet &p = *Dm->PlcT;
        const int id = p.FieldByName(QStringLiteral("ID"))->Index();
        const int name = p.FieldByName(QStringLiteral("Name"))->Index();
        for (int r = 0; r < p.RecordCount(); ++r)
            PlcList->addItem(p.FieldValue(r, name).toString(), QVariant(p.FieldValue(r, id).toInt()));
    }
    // No selection when the PLC is null, and also when its ID is not in the list, since findData
    // then returns -1. ReadEditors turns that back into a null PLCID.
    PlcList->setCurrentIndex(Form.NewVals.PLCID.isNull() ? -1 : PlcList->findData(QVariant(Form.NewVals.PLCID.toInt())));
    form->addRow(QStringLiteral("PLC"), PlcList);
    BlockEdit = new QLineEdit(this);
    BlockEdit->setObjectName(QStringLiteral("BlockEdit"));
    BlockEdit->setMaxLength(20);
    form->addRow(QStringLiteral("Block"), BlockEdit);
    SpaceList = new QComboBox(this);
    SpaceList->setObjectName(QStringLiteral("SpaceList"));
    fillCodes(SpaceList, QStringLiteral("FCodeT"), false);
    SpaceList->setCurrentIndex(SpaceList->findData(QVariant(qint64(Form.NewVals.FCode.toInt()))));
    form->addRow(QStringLiteral("Címtér"), SpaceList);
    StartEdit = new QLineEdit(this);
    StartEdit->setObjectName(QStringLiteral("StartEdit"));
    form->addRow(QStringLiteral("Kezdő cím"), StartEdit);
    RowCountEdit = new QLineEdit(this);
    RowCountEdit->setObjectName(QStringLiteral("RowCountEdit"));
    form->addRow(QStringLiteral("Töréspontok/ Sorok száma"), RowCountEdit);
    form->addRow(new QLabel(QStringLiteral("grafikon táblázatoknál a grafikonok számának megfelelően kell megadni"), this));
    form->addRow(new QLabel(QStringLiteral("paraméter grafikonoknál +1-et elé kell tenni, az időtengelynek."), this));
    CountLabel = new QLabel(Form.CountLabel(), this);
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    form->addRow(CountLabel);
    lay->addLayout(form);

    lay->addWidget(new QLabel(QStringLiteral("Oszlop nevek"), this));
    Grid = new QTableWidget(0, ColCount, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("Változó/Oszlop név"), QStringLiteral("Adattípus"),
                                     QStringLiteral("Mentés"), QStringLiteral("Skála"),
                                     QStringLiteral("Kijelzés formátum"), QStringLiteral("Előtag"),
                                     QStringLiteral("Dimenzió")});
    Grid->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(Grid, 1);
    // Fills the grid before the connections below exist and after the editors that ReadEditors
    // needs have been created.
    fillGrid();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("OKÉ"), this);
    ok->setObjectName(QStringLiteral("OkBtn"));
    auto *cancel = new QPushButton(QStringLiteral("Mégse"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // activated fires on a user's choice but not on setCurrentIndex, so selecting an entry from
    // code does not recalculate the start address.
    connect(PlcList, &QComboBox::activated, this, [this] { plcOrSpaceChanged(); });
    connect(SpaceList, &QComboBox::activated, this, [this] { plcOrSpaceChanged(); });
    connect(RowCountEdit, &QLineEdit::textChanged, this, [this] { updateCount(); });
    connect(Grid, &QTableWidget::cellChanged, this, [this] { updateCount(); });
    resize(820, 560);
}

void TNewValsFormView::fillGrid()
{
    // Without the block, setItem would emit cellChanged and reach ReadEditors through updateCount.
    // That would clear Form.Oszlop while c still refers into it, and would read combo boxes from
    // rows that have none yet.
    const QSignalBlocker block(Grid);
    Grid->setRowCount(int(Form.Oszlop.size()));
    for (int r = 0; r < Form.Oszlop.size(); ++r) {
        const TNewValsColumn &c = Form.Oszlop[r];
        Grid->setItem(r, ColName, new QTableWidgetItem(c.Oszlop));
        auto combo = [&](int col, const QString &lookup, const Variant &v) {
            auto *box = new QComboBox(Grid);
            fillCodes(box, lookup, true);
            // Null selects the blank item at index 0. A code missing from the lookup gives -1, so
            // the box shows no selection and reads back as null.
            box->setCurrentIndex(v.isNull() ? 0 : box->findData(QVariant(qint64(v.toInt()))));
            Grid->setCellWidget(r, col, box);
        };
        combo(ColType, QStringLiteral("ValueTypeT"), c.TypeI);
        combo(ColSave, QStringLiteral("SaveFlagT"), c.SaveFlag);
        combo(ColFormat, QStringLiteral("TableFormatT"), c.VarType);
        auto *scale = new QComboBox(Grid);
        // Editable, so the listed factors are only suggestions; ReadEditors parses the text and
        // not the selected index.
        scale->setEditable(true);
        scale->addItems({QString(), QStringLiteral("1"), QStringLiteral("0.1"), QStringLiteral("0.001"),
                         QStringLiteral("0.0001"), QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("1000")});
        scale->setEditText(c.Scale.isNull() ? QString() : c.Scale.toString());
        Grid->setCellWidget(r, ColScale, scale);
        Grid->setItem(r, ColPrefix, new QTableWidgetItem(c.Prefix));
        Grid->setItem(r, ColSuffix, new QTableWidgetItem(c.Suffix));
    }
}

// Reads all rows even after a bad scale and returns the first error found, so Form always ends up
// with one column per grid row. A column whose scale cannot be parsed keeps the Scale of a new
// TNewValsColumn.
QString TNewValsFormView::ReadEditors()
{
    QString error;
    Form.NewVals.PLCID = PlcList->currentIndex() < 0 ? Variant() : Variant(qint64(PlcList->currentData().toInt()));
    Form.NewVals.Block = BlockEdit->text().trimmed();
    Form.NewVals.FCode = codeOf(SpaceList);
    Form.NewVals.StartAddress = wholeOf(StartEdit);
    Form.NewVals.RowCount = wholeOf(RowCountEdit);
    Form.Oszlop.clear();
    for (int r = 0; r < Grid->rowCount(); ++r) {
        TNewValsColumn c;
        // A cell without an item yields a null pointer, which is read as empty text.
        auto text = [&](int col) { return Grid->item(r, col) ? Grid->item(r, col)->text() : QString(); };
        c.Oszlop = text(ColName);
        c.TypeI = codeOf(static_cast<QComboBox *>(Grid->cellWidget(r, ColType)));
        c.SaveFlag = codeOf(static_cast<QComboBox *>(Grid->cellWidget(r, ColSave)));
        c.VarType = codeOf(static_cast<QComboBox *>(Grid->cellWidget(r, ColFormat)));
        QString scale = static_cast<QComboBox *>(Grid->cellWidget(r, ColScale))->currentText().trimmed();
        scale.replace(QLatin1Char(','), QLatin1Char('.'));
        if (!scale.isEmpty()) {
            bool ok = false;
            const double v = scale.toDouble(&ok);
            if (ok)
                c.Scale = Variant(v);
            else if (error.isEmpty() && !c.Oszlop.trimmed().isEmpty())
                error = QStringLiteral("Érvénytelen szám: ") + scale;
        }
        c.Prefix = text(ColPrefix).left(20);
        c.Suffix = text(ColSuffix).left(20);
        Form.Oszlop << c;
    }
    return error;
}

void TNewValsFormView::updateCount()
{
    // The error text is dropped on purpose of flow here: a half-typed scale must not raise a
    // message while editing, and done checks it again on OK.
    ReadEditors();
    CountLabel->setText(Form.CountLabel());
}

void TNewValsFormView::plcOrSpaceChanged()
{
    // Form must know the newly chosen PLC and space before it works out the start address. Only
    // StartEdit is written back; it has no change handler, so this cannot loop.
    ReadEditors();
    Form.PlcOrSpaceChanged();
    StartEdit->setText(Form.NewVals.StartAddress.isNull() ? QString() : QString::number(Form.NewVals.StartAddress.toInt()));
}

void TNewValsFormView::done(int r)
{
    // Both accept and reject end up here. Once the window has finished, another call must not run
    // the generator or the callback again.
    if (finished_)
        return;
    if (r == QDialog::Accepted) {
        const QString bad = ReadEditors();
        if (!bad.isEmpty()) {
            UserPrompt().ShowMessage(bad, TUserPrompt::Kind::Warning);
            return;
        }
        // FormClose may change the column list, so the count is kept for comparison; the grid is
        // refilled when it differs, even if closing is refused.
        const qsizetype columns = Form.Oszlop.size();
        bool close = false;
        try {
            close = Form.FormClose(true);
        } catch (const std::exception &e) {
            // An exception is shown to the user and close stays false, so the window remains open
            // with its input.
            ErrorInfo(ExceptionText(e));
        }
        if (Form.Oszlop.size() != columns)
            fillGrid();
        if (!close)
            return;
    }
    // Set only after the refusals above, so that OK can be tried again after a correction.
    finished_ = true;
    QDialog::done(r);
    // The callback is moved into a local before it is called, and it gets 0 as the variable ID on
    // cancel.
    if (auto f = std::move(Finished))
        f(r == QDialog::Accepted, r == QDialog::Accepted ? Form.FirstVarId : 0);
}

void TNewValsFormView::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F1) {
        // F1 is consumed even without a main form, so it does not travel on to the base class.
        if (core_)
            core_->HH(HelpKeyword(QStringLiteral("TNewValsForm")));
        return;
    }
    QDialog::keyPressEvent(e);
}

void OpenNewValsForm(TMainForm *core, QWidget *parent, std::function<void(bool ok, int firstVarId)> done)
{
    auto *f = new TNewValsFormView(core, parent);
    f->setAttribute(Qt::WA_DeleteOnClose);
    // Set before open, which returns at once; from then on the dialog deletes itself when it
    // closes.
    f->Finished = std::move(done);
    f->open();
}

} // namespace tv
