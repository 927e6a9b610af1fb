// The chart and table dialog opened by the designer's double click: the kind
// defaults, the interval keys, the first variable (also from the variable
// table generator), the definitions' round trip and their counts.
#include "PropertyDialogFixture.h"
#include "designer/ChartFormView.h"
#include "designer/NewValsFormView.h"
#include "maps/WidgetTestMain.h"
#include "maps/runtime/TableControl.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

using namespace tv;

namespace {

// Drives the chart and table dialog on a stored control row: a test opens it, changes it through
// its widgets or SetFirstVariable, closes it with ok or cancel, then reads the row back. SetUp
// leaves one row of ControlType 8 and kind 4, bound to the variable Tab.V_0. Tests that need other
// stored values rewrite that row with sql before open, because the dialog works through the shared
// ControlsT data set. answers receives true after an accepted OK and false after cancel, and stays
// empty while the dialog turns OK down.
class ChartForm : public tvtest::PropertyDialogFixture {
protected:
    void SetUp() override
    {
        PropertyDialogFixture::SetUp();
        first = addVariable("Tab", "V_0");
        // Alignment holds the ID of the first variable, not its name. For a table, CaptionValueMax
        // is the number of columns and CaptionValueMin the number of rows, here 5 and 2.
        ctl = addControl({{"ControlType", "8"}, {"DisplayContent", 4}, {"Alignment", first},
                          {"CaptionValueMax", "5"}, {"CaptionValueMin", "2"}});
    }
    void sql(const QString &q)
    {
        exec(q);
        // The statement changes the table behind the open data set; without the requery the dialog
        // would start from the old values.
        dm->ControlsT->Requery();
    }
    QComboBox *list(TChartFormView *d, const char *n) { return d->findChild<QComboBox *>(n); }
    int ctl = 0, first = 0;
};

TEST_F(ChartForm, KindsWriteTheirDefaultsAndSwitchTheEditors)
{
    // The X limits and CaptionValueMin get values first, so that finding them null after open
    // proves the dialog cleared them. 24 is not one of the interval keys, hence the index -1
    // below.
    sql("update controls set DisplayContent=2, XMinimum=3, XMaximum=4, XIncrement=5, CaptionValueMin='7', "
        "Intervall=24 where ID=" + QString::number(ctl));
    auto *d = open<TChartFormView>(ctl);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Grafikon beállításai");
    // Kind 2 clears the X limits again on every show; an unknown interval shows empty.
    EXPECT_TRUE(dm->ControlsT->FieldByName("XMinimum")->IsNull());
    EXPECT_TRUE(dm->ControlsT->FieldByName("CaptionValueMin")->IsNull());
    EXPECT_EQ(dm->ControlsT->FieldByName("HorizontalDim")->AsString(), "óra:perc");
    EXPECT_EQ(d->IntervalList->currentIndex(), -1);
    EXPECT_TRUE(d->IntervalList->isEnabled());
    EXPECT_FALSE(d->findChild<QWidget *>("XAxisBox")->isEnabled());
    // "24 óra" stores the time window's key of one day, "1 óra" 0.0417.
    d->IntervalList->setCurrentIndex(5);
    // setCurrentIndex does not emit activated, which Qt keeps for the user's choice, so the test
    // emits it by hand.
    emit d->IntervalList->activated(5);
    EXPECT_DOUBLE_EQ(dm->ControlsT->FieldByName("Intervall")->AsFloat(), 1.0);
    d->IntervalList->setCurrentIndex(0);
    emit d->IntervalList->activated(0);
    // The key is 1/24 of a day rounded to four decimals; the exact quotient 0.041666... would fail
    // this comparison.
    EXPECT_DOUBLE_EQ(dm->ControlsT->FieldByName("Intervall")->AsFloat(), 0.0417);
    // "Paraméter beállítás 1 nap függvényében": one day in five-minute steps.
    choose(d, "KindList", "Paraméter beállítás 1 nap függvényében");
    EXPECT_EQ(d->KindPages->currentIndex(), TChartFormView::ChartPage);
    // A day has 1440 minutes, and 1440 / 5 = 288 steps.
    EXPECT_DOUBLE_EQ(dm->ControlsT->FieldByName("XIncrement")->AsFloat(), 1.0 / 288.0);
    EXPECT_DOUBLE_EQ(dm->ControlsT->FieldByName("XMaximum")->AsFloat(), 1.0);
    EXPECT_TRUE(dm->ControlsT->FieldByName("XDateTime")->AsBoolean());
    EXPECT_EQ(dm->ControlsT->FieldByName("CaptionValueMin")->AsString(), "5");
    EXPECT_FALSE(d->IntervalList->isEnabled());
    EXPECT_TRUE(d->findChild<QWidget *>("BreakPointBox")->isEnabled());
    choose(d, "KindList", "Paraméter beállítás egyéb");
    EXPECT_TRUE(d->findChild<QWidget *>("XAxisBox")->isEnabled());
    EXPECT_TRUE(dm->ControlsT->FieldByName("XCanSame")->AsBoolean());
    // "3D" stores "1" or "0".
    QTest::mouseClick(d->Chart3DBox, Qt::LeftButton, {}, QPoint(6, d->Chart3DBox->height() / 2));
    choose(d, "KindList", "Táblázat");
    EXPECT_EQ(d->KindPages->currentIndex(), TChartFormView::TablePage);
    ok(d);
    EXPECT_EQ(answers, QList<bool>{true});
    EXPECT_EQ(column(ctl, "DisplayContent").toInt(), 4);
    // The click on "3D" wrote this value. It was aimed 6 pixels from the left edge because a check
    // box reacts over its indicator and text, and the centre of a wide one can lie outside both.
    EXPECT_EQ(column(ctl, "Rotation").toString(), "1");
    // The interval chosen under kind 2 outlives the later kinds, even those that disable its list.
    EXPECT_DOUBLE_EQ(column(ctl, "Intervall").toDouble(), 0.0417);
    EXPECT_EQ(undoTitles().last(), "Objektum módosítása: Gra");
}

TEST_F(ChartForm, DefinitionsRoundTripAndFollowTheirCounts)
{
    // One definition per line, ended by CR LF, with eight tab-separated fields: the caption is
    // first, the type third, the relation fifth, the size seventh and the read-only flag last. C,
    // D and E have a caption alone, to show that short lines are accepted.
    const QString stored = QString::fromUtf8("Temp\t°C\t-2\t\t<\t\t60\tFalse\r\n") + "B\t\t\t\t-\t\t0\tTrue\r\n"
                           + "C\r\nD\r\nE\r\n";
    sql("update controls set Caption='" + stored + "', CaptionValue='R1\tu\t-1\th\t>\t\t20\tTrue\r\nR2' where ID="
        + QString::number(ctl));
    auto *d = open<TChartFormView>(ctl);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ColDefs->RecordCount(), 5);
    EXPECT_EQ(d->RowDefs->RecordCount(), 2);
    // Going down to 3 drops D and E; going back to 5 appends two blank records instead of
    // restoring them.
    choose(d, "ColCountList", "3");
    EXPECT_EQ(d->ColDefs->RecordCount(), 3);
    choose(d, "ColCountList", "5");
    EXPECT_EQ(d->ColDefs->RecordCount(), 5);
    ok(d);
    ASSERT_EQ(answers, QList<bool>{true});
    // The first line as stored; the dropped and re-added ones come back empty.
    const QString caption = column(ctl, "Caption").toString();
    EXPECT_TRUE(caption.startsWith(QString::fromUtf8("Temp\t°C\t-2\t\t<\t\t60\tFalse\r\nB\t\t\t\t-\t\t0\tTrue\r\nC\t")))
        << caption.toStdString();
    // An added column starts with type -1, relation "-", size 0 and not read-only.
    EXPECT_TRUE(caption.endsWith("\t\t-1\t\t-\t\t0\tFalse\r\n\t\t-1\t\t-\t\t0\tFalse\r\n")) << caption.toStdString();
    // A short stored line is filled out with empty fields and False, not with the defaults of an
    // added record: R2 keeps an empty type where a new one would have -1.
    EXPECT_EQ(column(ctl, "CaptionValue").toString(), "R1\tu\t-1\th\t>\t\t20\tTrue\r\nR2\t\t\t\t\t\t\tFalse\r\n");
    // The run-time table reads what the dialog wrote.
    const TTableDesc t = ParseTableDesc(caption, column(ctl, "CaptionValue").toString(), 5, 2);
    ASSERT_EQ(t.Cols.size(), 5);
    EXPECT_EQ(t.Cols[0].Caption, "Temp");
    EXPECT_EQ(t.Cols[0].Type, -2);
    EXPECT_EQ(t.Cols[0].Size, 60);
    EXPECT_TRUE(t.Cols[1].ReadOnly);
    EXPECT_EQ(t.Rows[0].Relacio, ">");
}

TEST_F(ChartForm, TheFirstVariableMustNameAVariable)
{
    auto *d = open<TChartFormView>(ctl);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FirstVarEdit->text(), "Tab.V_0");
    EXPECT_TRUE(d->FirstVarEdit->isReadOnly());
    // A variable without a block is addressed by its name alone, with no dot.
    const int other = addVariable("", "Solo");
    d->SetFirstVariable("Solo");
    // A name no variable has: the new-variable command is offered, then the message.
    d->NewVariable = [](const QString &, std::function<void()> next) { next(); };
    d->SetFirstVariable("Tab.Missing");
    ok(d);
    // OK was refused and the dialog is still open, which lets the test correct the variable and
    // press OK again below.
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(pf.prompt.messages.value(0), "Nem adta meg az első változót");
    d->SetFirstVariable("Solo");
    ok(d);
    EXPECT_EQ(answers, QList<bool>{true});
    EXPECT_EQ(column(ctl, "Alignment").toInt(), other);
}

TEST_F(ChartForm, TheTableGeneratorGivesTheFirstVariable)
{
    // Connects the main window's hook to the real generator and hands on the callback through
    // which the dialog learns the new variable.
    mf->NewValsForm = [this](std::function<void(bool, int)> done) { OpenNewValsForm(mf.get(), nullptr, done); };
    auto *d = open<TChartFormView>(ctl);
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(d->NewTableBtn, Qt::LeftButton);
    TNewValsFormView *g = nullptr;
    // The generator is a window of its own, so it is looked for among the visible top-level
    // widgets.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *x = qobject_cast<TNewValsFormView *>(w); x && x->isVisible())
            g = x;
    ASSERT_NE(g, nullptr);
    // The snapshot of the variables exists as soon as the generator opens, before anything is
    // created.
    EXPECT_EQ(titles("UndoValuesLevel").last(), "Új változó táblázat");
    g->BlockEdit->setText("Par");
    g->StartEdit->setText("500");
    QTest::keyClicks(g->RowCountEdit, "3");
    g->Grid->item(0, TNewValsFormView::ColName)->setText("Set");
    g->Grid->item(1, TNewValsFormView::ColName)->setText("Act");
    // Two named entries, Set and Act, times 3 rows.
    EXPECT_EQ(g->CountLabel->text(), "6 regiszter");
    QTest::mouseClick(g->findChild<QPushButton *>("OkBtn"), Qt::LeftButton);
    EXPECT_EQ(pf.prompt.messages, QStringList());
    // The name is built from the block, the entry and a row index from 0; the first one created
    // goes back to the dialog.
    EXPECT_EQ(d->FirstVarEdit->text(), "Par.Set_0");
    ok(d);
    ASSERT_EQ(answers, QList<bool>{true});
    EXPECT_EQ(column(ctl, "Alignment").toInt(),
              dm->Connection->ScalarValue("select ID from ValuesSets where Block='Par' and ValueName='Set_0'").toInt());
}

TEST_F(ChartForm, CancelLeavesTheRowAsItWas)
{
    // Choosing a kind and a count writes into the open row at once, so the full dump shows whether
    // cancel takes back each of those writes.
    const std::string rows = dump();
    auto *d = open<TChartFormView>(ctl);
    ASSERT_NE(d, nullptr);
    choose(d, "KindList", "Paraméter beállítás 1 nap függvényében");
    choose(d, "ColCountList", "1");
    cancel(d);
    EXPECT_EQ(answers, QList<bool>{false});
    EXPECT_EQ(dump(), rows);
    EXPECT_EQ(dm->ControlsT->State(), DataSetState::Browse);
}

} // namespace

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
