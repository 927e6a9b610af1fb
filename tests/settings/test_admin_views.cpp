// The PLC and variable administration's windows offscreen, through their
// real widgets: the PLC dialog's pages, labels and presets, the variable
// dialog staying open on a refused name, the block dialog's offsets, the
// variable grid's colours, comma, selection and the current-values wheel.
#include "AdminFixture.h"
#include "settings/AdminDialogViews.h"
#include "settings/AdminPages.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace tv;

namespace {

// Visibility is part of the match, so a dialog that was closed but not yet destroyed is not found.
// The result is also null when the name fits but the class does not.
template <class W> W *Open(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return qobject_cast<W *>(w);
    return nullptr;
}

// Setting the index from code does not emit activated, so the signal is sent by hand for forms
// that react only to a user's choice. A missing text ends this helper alone; the calling test runs
// on.
void Choose(QComboBox *c, const QString &text)
{
    const int i = c->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    c->setCurrentIndex(i);
    emit c->activated(i);   // as a user's choice
}

// Selects the old content first so that the keys replace it instead of adding to it. A spin box is
// not a QLineEdit, hence the two casts.
void Type(QWidget *w, const QString &text)
{
    if (auto *spin = qobject_cast<QSpinBox *>(w))
        spin->selectAll();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->selectAll();
    QTest::keyClicks(w, text);
}

// Runs the same commands as the base fixture but with the real windows, so plcForm, moveForm and
// closing are not used by these tests.
struct AdminViews : tvtest::AdminFixture {
    QStringList builderFields;
    void SetUp() override
    {
        AdminFixture::SetUp();
        // Comes after the base SetUp, whose recording hooks would otherwise still be the ones
        // answering the commands.
        InstallAdminDialogs(nullptr, [this] { return p.mf->AdminHost(); }, &p.mf->NewValueForm,
                            [this](const QString &field, std::function<void(bool)> done) {
                                // Stands in for the expression builder: it notes which field asked
                                // and reports a cancel at once, so the field keeps its value.
                                builderFields << field;
                                done(false);
                            });
    }
    void TearDown() override
    {
        // Deleting one dialog can delete another that is its child. The QPointer of that child
        // then turns null, and deleting null does nothing. The list is gathered first because the
        // set of top-level widgets changes during deletion.
        QList<QPointer<QDialog>> dialogs;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w))
                dialogs << d;
        for (const QPointer<QDialog> &d : dialogs)
            delete d.data();
        // Last, because the dialogs work on data of the project that this stops.
        AdminFixture::TearDown();
    }
};

TEST_F(AdminViews, PlcDialogPagesLabelsAndPresets)
{
    // The command edits the current row, so the cursor is placed on the fixture's PLC first.
    ASSERT_TRUE(Dm->PlcT->Locate("ID", Variant(plc)));
    p.mf->PlcModBtnClick();
    auto *d = Open<TPlcEditFormView>("PlcEditForm");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Plc adatai");
    EXPECT_EQ(d->PageControl->currentIndex(), int(TPlcEditPage::Empty));   // the internal PLC

    auto *type = d->findChild<QComboBox *>("CommTypeI");
    Choose(type, "FINS TCP");
    EXPECT_EQ(d->PageControl->currentIndex(), int(TPlcEditPage::Fins));
    QWidget *fins = d->Page(int(TPlcEditPage::Fins));
    // The label follows the typed number in hexadecimal: 31 is 1 * 16 + 15, shown as 0x1F.
    Type(fins->findChild<QSpinBox *>("DA1"), "31");
    EXPECT_EQ(fins->findChild<QLabel *>("DA1Label")->text(), "0x1F");

    Choose(type, "Modbus TCP");
    QWidget *eth = d->Page(int(TPlcEditPage::Ethernet));
    EXPECT_EQ(d->PageControl->currentWidget(), eth);
    // Picking a manufacturer fills in the register offset and the largest request, without either
    // being typed.
    Choose(eth->findChild<QComboBox *>("Manufacturer"), "Wago");
    EXPECT_EQ(eth->findChild<QSpinBox *>("RegOffs")->value(), 12288);
    EXPECT_EQ(eth->findChild<QSpinBox *>("MaxRegNo")->value(), 125);
    Choose(eth->findChild<QComboBox *>("DWordOrderLH"), "Kisebb helyiérték a nagyobb címen");

    QTest::mouseClick(d->findChild<QPushButton *>("OkBtn"), Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    // The saved row mixes both pages: 31 was typed on the FINS page before the switch to Modbus
    // TCP and is still stored. The type is saved as 3, and the word order chosen by its text as 0.
    EXPECT_EQ(tvtest::Project::Rows(Dm->Connection, QString("SELECT CommTypeI, DA1, RegOffs, DWordOrderLH FROM Plc WHERE ID=%1").arg(plc))
                  .value(0),
              (QVariantList{3, 31, 12288, 0}));
}

TEST_F(AdminViews, VariableDialogStaysOpenOnARefusedName)
{
    Var("Minta", "Sablon", 10);
    Reload();
    QList<bool> closed;
    // The callback collects its answers in a list, so a call made for the refused attempt would
    // show up as an extra entry.
    p.mf->UjValueBtnClick({}, [&closed](bool ok) { closed << ok; });
    auto *d = Open<TNewValueFormView>("NewValueForm");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->findChild<QSpinBox *>("Multi")->isVisibleTo(d));
    auto *name = d->findChild<QLineEdit *>("ValueName");
    // The space makes the name unacceptable: OK gives one message and leaves the dialog open with
    // its input.
    Type(name, "a b");
    QTest::mouseClick(d->findChild<QPushButton *>("OkBtn"), Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(pf.prompt.messages.size(), 1);
    // The "..." of Minimum opens the builder on that field.
    QTest::mouseClick(d->findChild<QPushButton *>("MinimumBtn"), Qt::LeftButton);
    EXPECT_EQ(builderFields, QStringList{"Minimum"});
    // Coils make it a bit variable.
    Choose(d->findChild<QComboBox *>("FCode"), "%M");
    EXPECT_TRUE(d->findChild<QSpinBox *>("BitNo")->isEnabled());
    // A decimal comma is accepted here; the row read back below holds 0.5.
    Type(d->findChild<QLineEdit *>("Scale"), "0,5");
    Type(name, "Uj");
    QTest::mouseClick(d->findChild<QPushButton *>("OkBtn"), Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    // One entry only: the refused OK did not report a result.
    EXPECT_EQ(closed, QList<bool>{true});
    EXPECT_EQ(tvtest::Project::Rows(Dm->Connection, "SELECT TypeI, FCode, Scale FROM ValuesSets WHERE ValueName='Uj'")
                  .value(0),
              (QVariantList{1, 1, 0.5}));
}

TEST_F(AdminViews, BlockDialogOffsetsFollowTheAddresses)
{
    // The block's lowest address is 100, so typing 200 as the new start gives an offset of 200 -
    // 100 = 100, and OK moves Level to 200.
    const int id = Var("Tank", "Level", 100);
    Reload();
    ASSERT_TRUE(Current(id));
    p.mf->MoveValuesBtnClick();
    auto *d = Open<TMoveValsFormView>("MoveValsForm");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Változó blokk módosítás");
    Type(d->findChild<QSpinBox *>("WordNo3"), "200");
    EXPECT_EQ(d->findChild<QSpinBox *>("Offset3")->value(), 100);
    QTest::mouseClick(d->findChild<QPushButton *>("OkBtn"), Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(Vars(), QStringList{"Tank.Level@200"});
}

TEST_F(AdminViews, VariableGridColoursCommaAndSelection)
{
    const int a = Var("T", "A", 1, 3, TValueTypeCode::Single), b = Var("T", "B", 2, 3, TValueTypeCode::Int16);
    const int c = Var("T", "C", 3, 1, TValueTypeCode::Bit);
    Reload();
    TValuesSetPage page(nullptr);
    page.ValuesSetView->setModel(TValuesSetPage::GridModel(Dm->ValuesSetsT, &page));
    page.show();
    QAbstractItemModel *m = page.ValuesSetView->model();
    // Finds a variable's row by ID, since the grid need not list rows in the order they were
    // inserted. It relies on grid rows and table rows having the same numbers. An unknown ID gives
    // -1, which makes an invalid index.
    auto rowOf = [&](int id) {
        for (int r = 0; r < m->rowCount(); ++r)
            if (Dm->ValuesSetsT->FieldValue(r, Dm->ValuesSetsT->FieldByName("ID")->Index()).toInt() == id)
                return r;
        return -1;
    };
    // The colour depends on the value type: Single is yellow, Bit is green, and Int16 sets no
    // brush and keeps the view's own background.
    EXPECT_EQ(m->data(m->index(rowOf(a), 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 128));
    EXPECT_FALSE(m->data(m->index(rowOf(b), 0), Qt::BackgroundRole).isValid());
    EXPECT_EQ(m->data(m->index(rowOf(c), 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(192, 220, 192));

    // A comma typed in the grid's editor arrives as a point.
    const int scaleCol = [&] {
        for (int i = 0; i < m->columnCount(); ++i)
            if (m->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString() == "Scale")
                return i;
        return -1;
    }();
    ASSERT_GE(scaleCol, 0);
    const QModelIndex cell = m->index(rowOf(b), scaleCol);
    page.ValuesSetView->setCurrentIndex(cell);
    page.ValuesSetView->edit(cell);
    // The line edit exists only while the cell is being edited, so it is looked up after edit()
    // and not before.
    auto *editor = page.ValuesSetView->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "2,5");
    EXPECT_EQ(editor->text(), "2.5");

    // Selected rows in the order chosen.
    page.ValuesSetView->clearSelection();
    // C is selected before A although A was inserted first, so a result in row order would fail
    // the comparison.
    page.ValuesSetView->selectionModel()->select(m->index(rowOf(c), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    page.ValuesSetView->selectionModel()->select(m->index(rowOf(a), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(page.SelectedIDs(), (QList<int>{c, a}));
}

TEST_F(AdminViews, PlcGridGreysUnusedCells)
{
    // Type 1 is a serial PLC. The update bypasses the loaded table, so the grid would still judge
    // the old type without the Reload.
    Exec("UPDATE Plc SET CommTypeI=1 WHERE ID=?", {plc});
    Reload();
    TPlcPage page(nullptr);
    page.PlcView->setModel(TPlcPage::GridModel(Dm->PlcT, &TMainForm::PlcCellInvisible, &page));
    QAbstractItemModel *m = page.PlcView->model();
    // Columns are looked up by caption. A caption that is missing yields 0, so a renamed header
    // would silently test the first column.
    QHash<QString, int> col;
    for (int i = 0; i < m->columnCount(); ++i)
        col.insert(m->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), i);
    EXPECT_TRUE(m->data(m->index(0, col.value("IP cím")), Qt::BackgroundRole).isValid());   // serial: no IP
    EXPECT_FALSE(m->data(m->index(0, col.value("Soros port")), Qt::BackgroundRole).isValid());
}

// With 200 rows in a view 200 pixels high there is plenty to scroll. An angle of -120 is one notch
// downwards, and the scroll bar counts rows, so a system setting of 3 lines must leave it at 3.
TEST(CardWheel, MovesTheFirstRowByTheSystemStep)
{
    QTableView view;
    QStandardItemModel model(200, 1);
    view.setModel(&model);
    view.resize(200, 200);
    InstallCardWheel(&view);
    view.show();
    QWheelEvent down(QPointF(10, 10), view.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &down);
    EXPECT_EQ(view.verticalScrollBar()->value(), QApplication::wheelScrollLines());
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform when the application object is built, so this has to come before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
