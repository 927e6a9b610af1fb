// The value display dialog opened by the designer's double click and driven
// through its widgets: fields into Controls, the variable page over the
// variable's own row, the page choice, the read-only switch, OK and Cancel.
#include "PropertyDialogFixture.h"
#include "designer/ValueFormView.h"
#include "designer/runtime/VariableNames.h"
#include "maps/WidgetTestMain.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

using namespace tv;

namespace {

// Drives the value display dialog over two tables at once: the control's row in Controls and the
// row of the variable its caption names in ValuesSets. The control has its own copies of seven of
// the variable's settings, and whether they agree decides which limits page opens. The page that
// is current at OK decides whether the variable is stored and copied into the control, or its
// pending edit is dropped. SetUp starts with a control that names Tank.Level but does not share
// its settings; sameAsVariable makes the two agree.
class ValueForm : public tvtest::PropertyDialogFixture {
protected:
    void SetUp() override
    {
        PropertyDialogFixture::SetUp();
        // These seven settings are the ones compared with the control; sameAsVariable repeats
        // their values, so the two must be changed together.
        level = addVariable("Tank", "Level", {{"Minimum", "0"}, {"Maximum", "10"}, {"VarType", -3},
                                             {"Prefix", "L="}, {"Suffix", "m"}, {"ReadOnly", true}, {"Rights", 5}});
        temp = addVariable("Tank", "Temp");
        ctl = addControl({{"ControlType", "4"}, {"CaptionValue", "Tank.Level"}, {"TextAlignment", 0x13},
                          {"Alignment", 0}, {"DisplayContent", 0}});
    }
    // The names differ between the tables: VarType pairs with ValueFormat, Prefix with EloTag and
    // Suffix with UtoTag.
    void sameAsVariable(int id)
    {
        sql("update controls set Minimum='0', Maximum='10', ValueFormat=-3, EloTag='L=', UtoTag='m', "
             "ReadOnly=1, Rights=5 where ID=" + QString::number(id));
    }
    // Rows changed behind the datasets' back are read again.
    void sql(const QString &q)
    {
        exec(q);
        dm->ControlsT->Requery();
        dm->ValuesSetsT->Requery();
    }
    QLineEdit *edit(TValueFormView *d, const char *name) { return d->LineEdit(QString::fromLatin1(name)); }
    // findChild matches both the object name and the class, so a wrong W gives null even if the
    // name exists.
    template <class W> W *w(TValueFormView *d, const char *name) { return d->findChild<W *>(QString::fromLatin1(name)); }
    // A click on a check box's indicator (its middle may lie beyond the text).
    static void tick(QCheckBox *b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }
    int level = 0, temp = 0, ctl = 0;
};

TEST_F(ValueForm, FieldEditsReachTheirColumnsOnOk)
{
    // The row starts with TextAlignment 0x13. The high digit holds the value's alignment and the
    // low one the header's, so centring the value turns 1 into 2 and must keep the 3.
    TValueFormView *d = open<TValueFormView>(ctl);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Érték kijelző");
    // Value alignment centre on 0x13 (right header, left value): 0x23.
    QTest::mouseClick(w<QToolButton>(d, "ValueAlignCenter"), Qt::LeftButton);
    EXPECT_TRUE(w<QToolButton>(d, "ValueAlignCenter")->isChecked());
    EXPECT_TRUE(w<QToolButton>(d, "HeaderAlignRight")->isChecked());
    // "Lekerekített téglalap" 2; "Interpolált" 8 shows its tab.
    auto *shape = w<QComboBox>(d, "ShapeList");
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it.
    shape->setCurrentIndex(2);
    emit shape->activated(2);
    auto *gradient = w<QComboBox>(d, "GradientList");
    EXPECT_FALSE(d->MainTabs->isTabVisible(TValueFormView::InterpolationTab));
    gradient->setCurrentIndex(8);
    emit gradient->activated(8);
    EXPECT_TRUE(d->MainTabs->isTabVisible(TValueFormView::InterpolationTab));
    gradient->setCurrentIndex(3);
    emit gradient->activated(3);
    EXPECT_FALSE(d->MainTabs->isTabVisible(TValueFormView::InterpolationTab));
    tick(w<QCheckBox>(d, "RotationBox"));
    type(edit(d, "FejlecEdit"), "Szint");
    // A bad number is reported beside the field but does not block OK; the column is still empty
    // afterwards.
    type(edit(d, "Font2SizeEdit"), "abc");
    EXPECT_EQ(d->FieldError("Font2SizeEdit"), "Érvénytelen szám: abc");
    // Written at once: CaptionToColor ticked, the caption copies into ColorValue as typed.
    tick(w<QCheckBox>(d, "CaptionToColorBox"));
    ASSERT_TRUE(dm->ControlsT->FieldByName("CaptionToColor")->AsBoolean());
    QLineEdit *caption = edit(d, "CaptionValueEdit");
    caption->setFocus();
    // Selecting the old text makes the typed keys replace it instead of adding to it.
    caption->selectAll();
    QTest::keyClicks(caption, "Tank.Temp");
    EXPECT_EQ(dm->ControlsT->FieldByName("ColorValue")->AsString(), "Tank.Temp");
    EXPECT_EQ(edit(d, "ColorValueEdit")->text(), "Tank.Temp");
    EXPECT_TRUE(press(d, true));
    EXPECT_TRUE(answers.value(0));
    // From here on the stored row is read, not the dataset's buffer.
    EXPECT_EQ(column(ctl, "TextAlignment").toInt(), 0x23);
    EXPECT_EQ(column(ctl, "DisplayContent").toInt(), 2);
    EXPECT_EQ(column(ctl, "Alignment").toInt(), 3);
    EXPECT_EQ(column(ctl, "Rotation").toString(), "90");
    EXPECT_EQ(column(ctl, "Fejlec").toString(), "Szint");
    EXPECT_EQ(column(ctl, "Font2Size").toString(), "");
    EXPECT_EQ(column(ctl, "CaptionValue").toString(), "Tank.Temp");
    EXPECT_EQ(column(ctl, "ColorValue").toString(), "Tank.Temp");
    EXPECT_EQ(titles("UndoLevel").last(), "Objektum módosítása: Val");
}

// Starts with all seven equal, then breaks one pair and finally changes which variables the
// caption names. Each dialog is cancelled, so the next starts from the row as the SQL left it.
TEST_F(ValueForm, OpensOnTheVariablesPageOnlyWhenAllSevenPairsAgree)
{
    sameAsVariable(ctl);
    TValueFormView *d = open<TValueFormView>(ctl);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->LimitsTabs->isTabVisible(TValueFormView::VariablePage));
    EXPECT_EQ(d->LimitsTabs->currentIndex(), TValueFormView::VariablePage);
    EXPECT_EQ(edit(d, "VarPrefixEdit")->text(), "L=");
    EXPECT_TRUE(d->CaptionResult->text().startsWith("OK: ")) << d->CaptionResult->text().toStdString();
    press(d, false);

    // One differing prefix out of seven pairs is enough to open the control's own page.
    sql("update controls set EloTag='X' where ID=" + QString::number(ctl));
    d = open<TValueFormView>(ctl);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->LimitsTabs->currentIndex(), TValueFormView::OwnPage);
    press(d, false);

    // No variable named: the variable page is hidden. Two named: the first.
    sql("update controls set CaptionValue='12 + 3' where ID=" + QString::number(ctl));
    d = open<TValueFormView>(ctl);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->LimitsTabs->isTabVisible(TValueFormView::VariablePage));
    type(edit(d, "CaptionValueEdit"), "Tank.Temp + Tank.Level");
    EXPECT_TRUE(d->LimitsTabs->isTabVisible(TValueFormView::VariablePage));
    // Temp is named first in the caption, so the variables dataset stands on it, although Level
    // was added earlier.
    EXPECT_EQ(dm->ValuesSetsT->FieldByName("ID")->AsInteger(), temp);
    press(d, false);
}

TEST_F(ValueForm, OkFromTheVariablePageStoresTheVariableThenCopiesIt)
{
    sameAsVariable(ctl);
    // Starts Decimals at 0 so that the 2 expected after OK can only come from the copying: format
    // -3 gives two decimals.
    sql("update controls set Decimals=0 where ID=" + QString::number(ctl));
    const int undoValuesBefore = int(titles("UndoValuesLevel").size());
    TValueFormView *d = open<TValueFormView>(ctl);
    ASSERT_NE(d, nullptr);
    type(edit(d, "VarSuffixEdit"), "cm");
    EXPECT_TRUE(press(d, true));
    EXPECT_EQ(varColumn(level, "Suffix"), "cm");
    EXPECT_EQ(dm->ValuesSetsT->State(), DataSetState::Browse);
    EXPECT_EQ(column(ctl, "UtoTag").toString(), "cm");
    EXPECT_EQ(column(ctl, "ValueFormat").toInt(), -3);
    EXPECT_EQ(column(ctl, "Decimals").toInt(), 2);
    EXPECT_EQ(column(ctl, "Minimum").toString(), "0");
    const QStringList values = titles("UndoValuesLevel");
    // The variable's change takes one level in its own undo table, beside the control's level in
    // UndoLevel.
    ASSERT_EQ(values.size(), undoValuesBefore + 1);
    EXPECT_EQ(values.last(), "Objektum módosítása: Val");
    EXPECT_EQ(titles("UndoLevel").last(), "Objektum módosítása: Val");

    // Format -1 gives no decimals.
    sql("update ValuesSets set VarType=-1 where ID=" + QString::number(level));
    d = open<TValueFormView>(ctl);
    ASSERT_NE(d, nullptr);
    // The control still holds format -3 while the variable now has -1, so the pairs disagree and
    // the variable page has to be chosen by hand.
    d->LimitsTabs->setCurrentIndex(TValueFormView::VariablePage);
    press(d, true);
    EXPECT_EQ(column(ctl, "ValueFormat").toInt(), -1);
    EXPECT_EQ(column(ctl, "Decimals").toInt(), 0);
}

// Covers both ways of not storing the edit: Cancel on the variable page, and OK after switching to
// the control's own page.
TEST_F(ValueForm, AVariableEditNotStoredFromItsPageIsDropped)
{
    sameAsVariable(ctl);
    const QString controlsBefore = QString::fromStdString(dump());
    for (const bool ok : {false, true}) {
        TValueFormView *d = open<TValueFormView>(ctl);
        ASSERT_NE(d, nullptr);
        type(edit(d, "VarPrefixEdit"), "Dropped");
        // Typing alone puts the variable's row into edit state, so something is pending that
        // closing the dialog has to discard.
        EXPECT_EQ(dm->ValuesSetsT->State(), DataSetState::Edit);
        if (ok)
            d->LimitsTabs->setCurrentIndex(TValueFormView::OwnPage);
        EXPECT_TRUE(press(d, ok)) << ok;
        EXPECT_EQ(dm->ValuesSetsT->State(), DataSetState::Browse) << ok;
        EXPECT_EQ(varColumn(level, "Prefix"), "L=") << ok;
        // The next posting of the variables stores nothing of it.
        TDataSet &vs = *dm->ValuesSetsT;
        ASSERT_TRUE(vs.Locate("ID", level));
        vs.Edit();
        // Changes another column, so that this post does write the row; a prefix left in the
        // buffer would go along with it.
        vs.FieldByName("LongName")->SetAsString(ok ? "after ok" : "after cancel");
        vs.Post();
        EXPECT_EQ(varColumn(level, "Prefix"), "L=") << ok;
    }
    EXPECT_EQ(QString::fromStdString(dump()), controlsBefore) << "the control's own columns did not change";
}

TEST_F(ValueForm, CancelLeavesRowAndControlAsTheyWere)
{
    pages->InsertMapControls(1, true);
    // The widget's name is built from the map's and the control's ID; the pointer is compared at
    // the end to show that Cancel did not rebuild it.
    QWidget *before = control(map1, "Value_" + QString::number(map1) + '_' + QString::number(ctl));
    const std::string rows = dump();
    const int levels = int(titles("UndoLevel").size());
    TValueFormView *d = open<TValueFormView>(ctl);
    ASSERT_NE(d, nullptr);
    type(edit(d, "FejlecEdit"), "Elvetve");
    QTest::mouseClick(w<QToolButton>(d, "HeaderAlignLeft"), Qt::LeftButton);
    EXPECT_TRUE(press(d, false));
    // The default of true makes a missing answer fail as well.
    EXPECT_FALSE(answers.value(0, true));
    EXPECT_EQ(dump(), rows);
    EXPECT_EQ(titles("UndoLevel").size(), levels);
    EXPECT_EQ(dm->ControlsT->State(), DataSetState::Browse);
    EXPECT_EQ(control(map1, "Value_" + QString::number(map1) + '_' + QString::number(ctl)), before);
}

// The jump list and the rights box take turns in the dialog: ticking read-only swaps them, and
// unticking swaps them back.
TEST_F(ValueForm, ReadOnlyShowsTheJumpListWritableTheRights)
{
    TValueFormView *d = open<TValueFormView>(ctl);
    ASSERT_NE(d, nullptr);
    auto *own = w<QCheckBox>(d, "ReadOnlyBox");
    ASSERT_FALSE(own->isChecked());
    EXPECT_FALSE(d->JumpList->isVisible());
    EXPECT_TRUE(d->RightsBox->isVisible());
    EXPECT_EQ(d->JumpTargetLabelW->text(), "Jogok");
    // Makes sure the control's own page is showing, as the box cannot be clicked on a hidden one.
    d->LimitsTabs->setCurrentIndex(TValueFormView::OwnPage);
    tick(own);
    EXPECT_TRUE(d->JumpList->isVisible());
    EXPECT_FALSE(d->RightsBox->isVisible());
    tick(own);
    EXPECT_FALSE(d->JumpList->isVisible());
    EXPECT_TRUE(d->RightsBox->isVisible());
    // F1 asks the main window for the dialog's keyword.
    EXPECT_EQ(d->HelpKeyword(), "értékkijelzőobjektumtulajdonságok");
    press(d, false);
}

// The dialogs' variable list joins "Block.Name" only when asked for it; a
// renamed variable shows its new name whether or not the old ones were read.
TEST_F(ValueForm, VariableListFollowsARename)
{
    TVariableNamesModel &m = VariableNames();
    TDataSet &vs = *dm->ValuesSetsT;
    for (const bool namesReadBefore : {true, false}) {
        // A different name in each round makes both renames real changes: Level becomes Szint,
        // then Magassag.
        const QString name = namesReadBefore ? "Szint" : "Magassag";
        ASSERT_GE(m.RowOfID(level), 0);
        (void)m.index(m.RowOfID(level), 1).data();   // what a look-up list reads
        if (namesReadBefore)
            EXPECT_EQ(m.FullName(m.RowOfID(temp)), "Tank.Temp");
        ASSERT_TRUE(vs.Locate("ID", level));
        vs.Edit();
        vs.FieldByName("ValueName")->SetAsString(name);
        vs.Post();
        // The row is found by ID again instead of reusing a number from before the rename.
        const int row = m.RowOfID(level);
        ASSERT_GE(row, 0);
        EXPECT_EQ(m.index(row, 0).data().toString(), "Tank." + name) << namesReadBefore;
        EXPECT_EQ(m.FullName(row), "Tank." + name) << namesReadBefore;
        // The other variable of the same block must keep its name.
        EXPECT_EQ(m.FullName(m.RowOfID(temp)), "Tank.Temp") << namesReadBefore;
    }
}

} // namespace

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
