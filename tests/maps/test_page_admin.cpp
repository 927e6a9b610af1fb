// Page management on a real project: new page with the page dialog driven
// through its widgets, the dialog's refusals, delete in one transaction,
// moves, the parent-page list, and the tree placement controls.
#include "MapFixture.h"
#include "WidgetTestMain.h"
#include "app/ui/MapsSetPage.h"
#include "database/dataset/DataSetModel.h"
#include "designer/MapFormView.h"
#include "maps/BuildContext.h"
#include "maps/PopupMapFormView.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTableView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace tv;
using tvtest::Row;

namespace {

// Runs the page buttons without leaving a dialog waiting for an operator. ShowMapForm builds the
// real dialog, clicks its buttons at once and records the outcome, so a test sets typed, calls a
// click handler and then reads stayedOpen and the two states.
class PageAdmin : public tvtest::MapFixture {
protected:
    void SetUp() override
    {
        MapFixture::SetUp();
        // Builds the tabs once the fixture has its project, since the tests look pages up in pages
        // and tabs.
        pages->InsertMapControls(1, true);
        // The dialog as the operator fills it: OK, and Cancel when it stays open.
        mf->ShowMapForm = [this](TDataSet &maps, std::function<void(bool)> done) {
            TMapFormView d(maps);
            // Taken before a widget is touched, so it holds the state in which the click handler
            // handed the dataset over.
            stateWhenShown = maps.State();
            if (typed)
                d.MapName->setText(*typed);
            QTest::mouseClick(d.findChild<QPushButton *>("OkBtn"), Qt::LeftButton);
            // A refused OK leaves result() at its initial value, which is not Accepted; that is
            // how a refusal is recognised here.
            stayedOpen = d.result() != QDialog::Accepted;
            // Read before Cancel is clicked, because cancelling ends the edit: with a taken name
            // this holds Insert, while MapsT is back in Browse once the handler returns.
            stateAfterOk = maps.State();
            if (stayedOpen)
                QTest::mouseClick(d.findChild<QPushButton *>("CancelBtn"), Qt::LeftButton);
            done(d.result() == QDialog::Accepted);
        };
    }
    // Counts with a query of its own, so an unsaved row in MapsT is not included and the current
    // row of MapsT does not move.
    int mapCount()
    {
        TSqlQuery q("C", dm->Connection);
        q.SetSQL("select count(*) from maps");
        q.Open();
        return int(q.Fields(0)->AsInteger());
    }
    // Without a value the caption stays as the dialog filled it. An empty string is a value: it is
    // set over the caption and clears it.
    std::optional<QString> typed;
    bool stayedOpen = false;
    DataSetState stateWhenShown = DataSetState::Browse, stateAfterOk = DataSetState::Browse;
};

TEST_F(PageAdmin, NewPageTakesTheDefaultsAndGetsItsTab)
{
    // Storing the last resolution's ID in Settings ties the expected size to a known row: the new
    // page must take its Width and Height from there.
    dm->FelbontasT->Last();
    const int screen = int(dm->FelbontasT->FieldByName("ID")->AsInteger());
    const int screenWidth = int(dm->FelbontasT->FieldByName("Width")->AsInteger());
    dm->SettingsT->Edit();
    dm->SettingsT->FieldByName("Felbontas")->SetAsInteger(screen);
    dm->SettingsT->Post();
    typed = "Új lap";
    mf->NewPageBtnClick();
    EXPECT_EQ(stateWhenShown, DataSetState::Insert);
    EXPECT_FALSE(stayedOpen);
    TDataSet &m = *dm->MapsT;
    // Locate also makes the new page the current row, and the field checks below read from it.
    ASSERT_TRUE(m.Locate("MapName", Variant(QString("Új lap"))));
    EXPECT_EQ(m.FieldByName("X")->AsInteger(), 20);
    EXPECT_EQ(m.FieldByName("Y")->AsInteger(), 20);
    EXPECT_EQ(m.FieldByName("Width")->AsInteger(), screenWidth);
    EXPECT_EQ(m.FieldByName("Height")->AsInteger(),
              dm->FelbontasT->Lookup("ID", {Variant(screen)}, "Height").toInt());
    EXPECT_TRUE(m.FieldByName("Tree")->IsNull());
    EXPECT_FALSE(m.FieldByName("OnlyPopup")->AsBoolean());
    // Looked up by the new row's ID, so the handler must have stored the page and built its sheet
    // before it returned.
    QWidget *sheet = pages->FindMapPage(1, int(m.FieldByName("ID")->AsInteger()));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(tabs->tabText(tabs->indexOf(sheet)), "Új lap");
    EXPECT_NE(pages->BoxOf(sheet), nullptr);
}

TEST_F(PageAdmin, AnEmptyCaptionOrATakenNameKeepsTheDialogOpenAndStoresNothing)
{
    // The refused empty caption leaves this count as it is, and addMap then raises it by one; the
    // refused "Foglalt" must add nothing more, hence before + 1 at the end.
    const int before = mapCount();
    typed = "";
    mf->NewPageBtnClick();
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(pf.prompt.messages.contains("A fejléc nincs kitöltve!"));
    EXPECT_EQ(mapCount(), before);

    addMap("Foglalt");
    typed = "Foglalt";
    mf->NewPageBtnClick();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(stateAfterOk, DataSetState::Insert);   // the row stays unsaved in the dialog
    EXPECT_TRUE(errors.contains("Már van térkép lap ezzel a névvel: Foglalt"));
    EXPECT_EQ(mapCount(), before + 1);
    // Cancel has dropped the pending row, so the dataset is free for the next command although OK
    // had left it in Insert.
    EXPECT_EQ(dm->MapsT->State(), DataSetState::Browse);
}

TEST(MapFormRules, CheckBoxesFollowEachOther)
{
    struct Case { bool popup, root, popupEnabled, noCloseEnabled; };
    for (const Case &c : {Case{false, false, true, false}, Case{true, false, true, true},
                          Case{true, true, false, false}, Case{false, true, false, false}}) {
        // The four cases are all combinations of the two inputs. OnlyPopup is enabled while root
        // is off, and NoClosePopup needs popup on and root off: popup and root both on disable the
        // two boxes.
        const TMapForm::TBoxes b = TMapForm::CheckBoxRules(c.popup, c.root);
        EXPECT_EQ(b.OnlyPopupEnabled, c.popupEnabled);
        EXPECT_EQ(b.NoClosePopupEnabled, c.noCloseEnabled);
    }
}

TEST_F(PageAdmin, DeleteTakesRowControlsAndTabTogetherAndAFailureKeepsBoth)
{
    const int doomed = addMap("Törlendő");
    // Hangs below the doomed page through Tree, to show at the end what the delete does to a
    // sub-page.
    const int child = addMap("Al", {{"Tree", doomed}});
    addControl({{"MapID", doomed}});
    // A control marked AllPage still belongs to the page in its MapID, so it counts, and goes,
    // with that page: two controls in all.
    addControl({{"MapID", doomed}, {"AllPage", true}});
    pages->InsertMapControls(1, true);
    ASSERT_NE(pages->FindMapPage(1, doomed), nullptr);
    auto controlsOf = [&](int id) {
        TSqlQuery q("C", dm->Connection);
        q.SetSQL("select count(*) from controls where mapid=" + QString::number(id));
        q.Open();
        return int(q.Fields(0)->AsInteger());
    };

    // The page's delete fails after its controls' delete: both are kept.
    exec("create trigger nodel before delete on maps begin select raise(abort, 'locked'); end");
    pf.prompt.answerYes = true;
    // The handler works on the current row of MapsT, so the doomed page must be current before the
    // button is clicked.
    dm->MapsT->Locate("ID", Variant(doomed));
    mf->DelPageBtnClick();
    EXPECT_TRUE(dm->MapsT->Locate("ID", Variant(doomed)));
    // Two controls still stored means that their delete was rolled back together with the page's;
    // without a shared transaction this would be 0.
    EXPECT_EQ(controlsOf(doomed), 2);
    EXPECT_NE(pages->FindMapPage(1, doomed), nullptr);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().startsWith("Hiba a térkép lap törlésekor."));

    exec("drop trigger nodel");
    pf.prompt.answerYes = false;   // "No" deletes nothing
    mf->DelPageBtnClick();
    EXPECT_EQ(controlsOf(doomed), 2);
    pf.prompt.answerYes = true;
    dm->MapsT->Locate("ID", Variant(doomed));
    mf->DelPageBtnClick();
    EXPECT_FALSE(dm->MapsT->Locate("ID", Variant(doomed)));
    EXPECT_EQ(controlsOf(doomed), 0);
    EXPECT_EQ(pages->FindMapPage(1, doomed), nullptr);
    ASSERT_TRUE(dm->MapsT->Locate("ID", Variant(child)));
    EXPECT_EQ(dm->MapsT->FieldByName("Tree")->AsInteger(), doomed);   // sub-pages keep Tree
}

TEST_F(PageAdmin, UpAndDownSwapIndexesAndMoveTheTab)
{
    const int second = addMap("Második");
    pages->InsertMapControls(1, true);
    TDataSet &m = *dm->MapsT;
    m.First();
    // Fixes the starting order: the fixture's page first, the added one last. Their indexes are
    // kept in a and b, and the rest of the test follows how these change owners.
    ASSERT_EQ(m.FieldByName("ID")->AsInteger(), map1);
    const int a = int(m.FieldByName("MapIndex")->AsInteger());
    // A page at the end of the list has no neighbour to swap with, so its index must stay as it
    // is.
    mf->UpPageBtnClick();   // already first
    EXPECT_EQ(m.FieldByName("MapIndex")->AsInteger(), a);
    m.Last();
    const int b = int(m.FieldByName("MapIndex")->AsInteger());
    mf->DownPageBtnClick();   // already last
    EXPECT_EQ(m.FieldByName("MapIndex")->AsInteger(), b);

    mf->UpPageBtnClick();   // the second page moves up
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_EQ(m.FieldByName("ID")->AsInteger(), second);   // the dataset stays on it
    EXPECT_EQ(m.FieldByName("MapIndex")->AsInteger(), a);
    // The other half of the swap: map1 now holds b. Giving the moved page index a without this
    // would leave two pages with the same index.
    ASSERT_TRUE(m.Locate("ID", Variant(map1)));
    EXPECT_EQ(m.FieldByName("MapIndex")->AsInteger(), b);
    EXPECT_EQ(TagOf(tabs->widget(0)), second);
    // Going to the first row now finds the second page, so the dataset's own order follows
    // MapIndex after the move, not just the tabs.
    m.First();
    EXPECT_EQ(m.FieldByName("ID")->AsInteger(), second);
}

TEST_F(PageAdmin, ParentPageListLeavesOutThePageAndSubPages)
{
    const int top = addMap("Felső");
    addMap("Alsó", {{"Tree", top}});
    dm->MapsT->Locate("ID", Variant(top));
    // Called by hand after Locate, as TreeMapsQ has to be filled for the page that is current now.
    mf->MapsViewFocusedRecordChanged();
    QStringList names;
    for (int i = 0; i < dm->TreeMapsQ->RecordCount(); ++i)
        names << dm->TreeMapsQ->FieldValue(i, 1).toString();
    // A page placed under itself or under its own sub-page would close a loop in the tree, so
    // neither is offered; the unrelated map1 is.
    EXPECT_FALSE(names.contains("Felső"));
    EXPECT_FALSE(names.contains("Alsó"));
    EXPECT_TRUE(names.contains(dm->MapsT->Lookup("ID", {Variant(map1)}, "MapName").toString()));
}

TEST_F(PageAdmin, ChangingAnOpenFramelessPopupMovesIt)
{
    const int m = addMap("Kint", {{"OnlyPopup", true}, {"NoClosePopup", true}});
    mf->Popups.PopupMap(false, m);
    ASSERT_EQ(mf->Popups.PopupMapList.size(), 1);
    // Taken before the edit and read after it, so the change has to move this same window object,
    // not close it and open another.
    auto *w = dynamic_cast<TPopupMapFormView *>(mf->Popups.PopupMapList.first()->Window);
    // Replaces the fixture's callback, which types just a caption: here the place and size go in
    // through the spin boxes.
    mf->ShowMapForm = [](TDataSet &maps, std::function<void(bool)> done) {
        TMapFormView d(maps);
        d.X->setValue(33);
        d.Y->setValue(44);
        d.Width->setValue(300);
        d.Height->setValue(200);
        QTest::mouseClick(d.findChild<QPushButton *>("OkBtn"), Qt::LeftButton);
        done(d.result() == QDialog::Accepted);
    };
    dm->MapsT->Locate("ID", Variant(m));
    mf->ModPageBtnClick();
    EXPECT_EQ(w->Place().topLeft(), QPoint(33, 44));
    EXPECT_EQ(w->OuterSize(), QSize(300, 200));
}

TEST_F(PageAdmin, TreeSelectorsEnableTheirSpinsAndTheChartTreeCopiesTheMapTree)
{
    TMapsSetPage page(mf.get());
    page.Bind();
    // Selector 1 leaves just the width adjustable; selector 2 frees position and size, all four
    // spins.
    page.MapsTreeV->setCurrentIndex(1);
    EXPECT_TRUE(page.MapsTreeW->isEnabled());
    EXPECT_FALSE(page.MapsTreeX->isEnabled());
    EXPECT_FALSE(page.MapsTreeH->isEnabled());
    page.MapsTreeV->setCurrentIndex(2);
    for (QSpinBox *s : {page.MapsTreeX, page.MapsTreeY, page.MapsTreeW, page.MapsTreeH})
        EXPECT_TRUE(s->isEnabled());
    EXPECT_EQ(dm->SettingsT->FieldByName("Tree")->AsInteger(), 2);
    page.MapsTreeW->setValue(234);
    // The copy takes the map tree's selector, 2, and its width, 234, into the GrafTree fields.
    // While it is in force the chart tree's own controls are locked, so the two cannot drift
    // apart.
    page.GrafTreeEqualMap->setChecked(true);
    EXPECT_EQ(dm->SettingsT->FieldByName("GrafTree")->AsInteger(), 2);
    EXPECT_EQ(dm->SettingsT->FieldByName("GrafTreeWidth")->AsInteger(), 234);
    EXPECT_FALSE(page.GrafTreeV->isEnabled());
    EXPECT_FALSE(page.GrafTreeW->isEnabled());
    EXPECT_FALSE(page.GrafikonTreeFontBtn->isEnabled());
    page.GrafTreeEqualMap->setChecked(false);
    EXPECT_TRUE(page.GrafTreeV->isEnabled());
    EXPECT_TRUE(page.GrafTreeW->isEnabled());
}

TEST_F(PageAdmin, TreeSizingShrinksTheMapTreeAndGivesItsHeightBack)
{
    TMapsSetPage page(mf.get());
    page.Bind();
    page.MapsTreeV->setCurrentIndex(2);
    page.MapsTreeH->setValue(250);
    // Reads the table through the connection, not through SettingsT, so a height that is set but
    // not yet posted would fail the checks.
    auto stored = [&] { return dm->Connection->ScalarValue("SELECT TreeHeight FROM Settings").toInt(); };
    page.MapsTreeSizing->setChecked(true);
    EXPECT_EQ(stored(), 30);
    // Switching the sizing off must bring back the 250 from before it was switched on, so that
    // height has to be remembered while 30 is stored.
    page.MapsTreeSizing->setChecked(false);
    EXPECT_EQ(stored(), 250);
    // The chart tree's box acts on the map tree's sizing too.
    dm->SettingsT->Edit();
    // Sets the map tree's flag through the dataset; the chart tree's box, checked next, then takes
    // the map tree's height from 250 to 30, in the table and in the spin.
    dm->SettingsT->FieldByName("TreeSizing")->SetAsBoolean(true);
    dm->SettingsT->Post();
    page.GrafTreeSizing->setChecked(true);
    EXPECT_EQ(stored(), 30);
    EXPECT_EQ(page.MapsTreeH->value(), 30);
}

TEST_F(PageAdmin, TheParentPageColumnShowsOnlyWithAMapTree)
{
    TMapsSetPage page(mf.get());
    page.Bind();
    auto *model = qobject_cast<TDataSetModel *>(page.MapsView->model());
    ASSERT_NE(model, nullptr);
    int tree = -1;
    // View columns and dataset fields are numbered apart, so FieldIndex translates before the name
    // is compared. If tree stays -1 the column is missing and the test stops.
    for (int c = 0; c < model->columnCount(); ++c)
        if (dm->MapsT->Fields(model->FieldIndex(c))->FieldName() == "Tree")
            tree = c;
    ASSERT_GE(tree, 0);
    // Returns to 0 at the end, so hiding is checked on a column that was visible and not just as
    // the starting state.
    for (const auto &[selector, shown] : {std::pair{0, false}, std::pair{1, true}, std::pair{2, true}, std::pair{0, false}}) {
        page.MapsTreeV->setCurrentIndex(selector);
        EXPECT_EQ(page.MapsView->isColumnHidden(tree), !shown) << selector;
    }
}

} // namespace

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }

