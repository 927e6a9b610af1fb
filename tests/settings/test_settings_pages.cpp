// The settings tab's pages through the real main window, offscreen: the
// colour schema editors, rights refusals, the users' "Tiltás", command
// lists and the saved-set chooser a map button opens without waiting.
#include "app/core/MainForm.h"
#include "app/ui/CycleViews.h"
#include "app/ui/MainFormView.h"
#include "app/ui/SettingsExtras.h"
#include "common/FontText.h"
#include "app/ui/windows/RuntimeWindows.h"
#include "controls/BarGraph.h"
#include "controls/BlinkGauge.h"
#include "controls/ColorComboBox.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "settings/pages/SettingsPages.h"
#include "support/MainWindowProject.h"
#include "support/ScriptedEditor.h"
#include "support/TestEnv.h"
#include <QApplication>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace tv;

namespace {

// Builds the real main window on a project of its own and leaves it on the settings tab, logged in
// with rights 100. A test turns to a page, clicks buttons by their object names and compares the
// datasets, the database and the message line. Prompts and record editing are answered by
// `pf.prompt` and `editor`, so no dialog waits for a user. It is a plain object rather than a test
// fixture: each test creates one first, and its destructor takes the window down before the
// project.
struct Window {
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject p;
    tvtest::ScriptedEditor editor;
    std::unique_ptr<TMainFormView> view;

    Window()
    {
        // The view is built on the main form, so the project has to be started first.
        p.Start();
        view = std::make_unique<TMainFormView>(p.mf.get());
        InstallCycleView(view.get());
        view->resize(1100, 800);
        view->show();
        SetRecordEditorHook(&editor);
        p.LogIn(100);
        // Comes after the login, so the tab is entered with full rights.
        view->Pages->setCurrentWidget(view->Page("SettingsTab"));
    }
    ~Window()
    {
        // The hook points at a member of this object, so it must be cleared before that member
        // goes.
        SetRecordEditorHook(nullptr);
        // The view uses the main form and therefore has to go before Stop.
        view.reset();
        p.Stop();
    }
    void ShowPage(const char *name) { view->SetPages->setCurrentWidget(view->findChild<QWidget *>(name)); }
    QPushButton *Button(const char *name) { return view->findChild<QPushButton *>(name); }
    void Click(const char *name)
    {
        QPushButton *b = Button(name);
        // A wrong name fails with that name instead of crashing on a null pointer. The assertion
        // leaves Click, not the test that called it.
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

TEST(SettingsPages, ColorSlotsFollowMaxColorsAndAnEscapeRereadsTheRow)
{
    Window w;
    w.ShowPage("ColorsTab");
    auto *page = w.view->findChild<TColorsSetPage *>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Dm->ColorSchemaT->Active() && !Dm->ColorSchemaT->IsEmpty());
    // Read before the first change, because the loop below alters the field in the edited row.
    const int stored = int(Dm->ColorSchemaT->FieldByName("MaxColors")->AsInteger());
    struct Case {
        int m;
        int lastSlot;   // slots 3..lastSlot enabled
        int lastPoint;  // switch points 1..lastPoint enabled
    };
    // Slots 0 to 2 and slot 11 are enabled for every count. With 5 colours, slots 3 to 5 join
    // them, along with switch points 1 to 3: two points fewer than colours. With 2 colours there
    // are no switch points.
    for (const Case &c : {Case{2, 2, 0}, Case{5, 5, 3}, Case{10, 10, 8}}) {
        page->MaxColors->setValue(c.m);
        for (int s = 0; s < 12; ++s)
            for (int r = 0; r < 4; ++r)
                EXPECT_EQ(page->ColorEdit(r, s)->isEnabled(), s < 3 || s == 11 || s <= c.lastSlot)
                    << "m " << c.m << " slot " << s;
        // Switch points count from 1, unlike the slots, which count from 0.
        for (int k = 1; k <= 8; ++k)
            EXPECT_EQ(page->ExchangeEdit(k)->isEnabled(), k <= c.lastPoint) << "m " << c.m << " point " << k;
    }
    // Changing the number put the row into edit without posting it, so there is something for
    // Escape to cancel.
    EXPECT_EQ(Dm->ColorSchemaT->State(), DataSetState::Edit);
    // Escape cancels the in-place edit: the editors show the stored row again.
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(Dm->ColorSchemaT->State(), DataSetState::Browse);
    EXPECT_EQ(page->MaxColors->value(), stored);
    // A typed test value moves both samples.
    page->Spin->setValue(75);
    // The spin box has to drive the gauge directly; no button is pressed in between.
    EXPECT_DOUBLE_EQ(w.view->findChild<TBlinkGauge *>("TGauge")->Position(), 75);
}

TEST(SettingsPages, RefusedCommandsChangeNothingAndSayWhy)
{
    Window w;
    // Logging in again with 90 takes the administrator flag away while the window is open.
    w.p.LogIn(90);
    ASSERT_FALSE(w.p.mf->Admin100);
    const int schemas = Dm->ColorSchemaT->RecordCount();
    for (const auto &[page, button] : {std::pair{"ColorsTab", "NewColorSchemaBtn"},
                                       std::pair{"CommandListTab", "NewCommandListBtn"},
                                       std::pair{"ReceptTab", "UjReceptBtn"}}) {
        // Empties the message line, so each button has to produce the refusal itself and cannot
        // pass on the previous one's text.
        w.p.mf->WErrorInfo(QString());
        w.ShowPage(page);
        w.Click(button);
        EXPECT_EQ(w.p.mf->ErrorInfoText(), "Ehhez nincs jogosultsága.") << button;
    }
    EXPECT_EQ(Dm->ColorSchemaT->RecordCount(), schemas);
    // Browse shows that no insert was begun and left open; the row count alone would not tell.
    EXPECT_EQ(Dm->ColorSchemaT->State(), DataSetState::Browse);
    EXPECT_EQ(Dm->CommandListT->RecordCount(), 0);
    EXPECT_EQ(Dm->ReceptT->RecordCount(), 0);
}

TEST(SettingsPages, UsersBlockAndCommandListsTakeTheirCommands)
{
    Window w;
    Dm->UserT->AppendRecord({{"UserNev", "kezelő"}, {"Rights", 20}});
    w.ShowPage("UserTab");
    // The button acts on the current row, so the new user has to be selected first.
    ASSERT_TRUE(Dm->UserT->Locate("UserNev", "kezelő"));
    w.Click("UserAccessDeniedBtn");
    EXPECT_TRUE(Dm->UserT->FieldByName("AccessDenied")->AsBoolean());
    // The dataset could show a change that was not posted, so the table is asked as well.
    EXPECT_EQ(Dm->Connection->ScalarValue("SELECT AccessDenied FROM Users WHERE UserNev = 'kezelő'").toInt(), 1);

    w.ShowPage("CommandListTab");
    w.editor.fill = [](TDataSet &t) { t.FieldByName("Name")->SetAsString("Reggel"); };
    w.Click("NewCommandListBtn");
    // The new list is the current row after the command, which gives the ID its commands are
    // attached to.
    const int list = int(Dm->CommandListT->FieldByName("ID")->AsInteger());
    Dm->CommandsT->AppendRecord({{"CommandID", list}, {"CommandText", "a"}});
    Dm->CommandsT->AppendRecord({{"CommandID", list}, {"CommandText", "b"}});
    // Counts in the database, so it shows whether the command rows are really gone and not just
    // filtered out of view.
    auto commands = [&] {
        return Dm->Connection->ScalarValue("SELECT count(*) FROM CommandsT WHERE CommandID = ?", {list}).toInt();
    };
    w.pf.prompt.answerYes = false;
    // After No, both the list and its two commands have to remain.
    w.Click("DelCommandListBtn");
    EXPECT_EQ(commands(), 2);
    EXPECT_EQ(Dm->CommandListT->RecordCount(), 1);
    w.pf.prompt.answerYes = true;
    w.Click("DelCommandListBtn");
    // Deleting the list takes its two commands along, so none is left without a list.
    EXPECT_EQ(commands(), 0);
    EXPECT_EQ(Dm->CommandListT->RecordCount(), 0);
}

TEST(SettingsPages, RecipeGridsNameTheVariablesByBlockAndName)
{
    Window w;
    Dm->ValuesSetsT->AppendRecord({{"PlcID", 1}, {"Block", "Kazán"}, {"ValueName", "Hőfok"},
                                   {"LongName", "Kazán hőfok"}, {"TypeI", 1}, {"FCode", 3}, {"WordNo", 100}});
    const int var = int(Dm->ValuesSetsT->FieldByName("ID")->AsInteger());
    Dm->ReceptT->AppendRecord({{"Recept", "R"}});
    const int recipe = int(Dm->ReceptT->FieldByName("ID")->AsInteger());
    // The recipe tables store just the variable's ID; block, name and address in the grids have to
    // be looked up from the row above.
    Dm->ReceptVarT->AppendRecord({{"ReceptID", recipe}, {"VarID", var}});
    Dm->SaveReceptT->AppendRecord({{"ReceptID", recipe}, {"Nev", "első"}});
    const int set = int(Dm->SaveReceptT->FieldByName("ID")->AsInteger());
    Dm->SaveReceptVarT->AppendRecord({{"SaveReceptID", set}, {"VarID", var}, {"AValue", "21.5"}});
    // Entering the settings tab binds its grids.
    w.view->Pages->setCurrentWidget(w.view->Page("NevjegyTab"));
    // The window already stood on this tab when it was built, so it had to be left first for this
    // to count as entering it.
    w.view->Pages->setCurrentWidget(w.view->Page("SettingsTab"));
    w.ShowPage("ReceptTab");
    // The shown cells of the first row, left to right.
    auto shown = [&](const char *grid) {
        QStringList cells;
        auto *v = w.view->findChild<QTableView *>(grid);
        // A grid that is missing or not yet bound gives an empty list, which fails the comparison
        // instead of crashing.
        if (!v || !v->model())
            return cells;
        for (int c = 0; c < v->model()->columnCount(); ++c)
            if (!v->isColumnHidden(c))
                cells << v->model()->index(0, c).data().toString();
        return cells;
    };
    // The last cell is the word number 100. The grid of saved values below shows the long name and
    // the value in its place.
    EXPECT_EQ(shown("ReceptVarView"), QStringList({"Kazán", "Hőfok", "100"}));
    EXPECT_EQ(shown("SaveReceptVarView"), QStringList({"Kazán", "Hőfok", "Kazán hőfok", "21.5"}));
}

TEST(SettingsPages, MapButtonChoosesASavedSetWithoutWaiting)
{
    Window w;
    Dm->ReceptT->AppendRecord({{"Recept", "R"}});
    const int recipe = int(Dm->ReceptT->FieldByName("ID")->AsInteger());
    Dm->SaveReceptT->AppendRecord({{"ReceptID", recipe}, {"Nev", "első"}});
    Dm->SaveReceptT->AppendRecord({{"ReceptID", recipe}, {"Nev", "második"}});
    int chosen = 0;
    QString name;
    // The name is read inside the callback, which proves that the chosen set is the current row at
    // the moment the callback runs.
    w.p.mf->SelectRecept([&] {
        ++chosen;
        name = Dm->SaveReceptT->FieldByName("Nev")->AsString();
    });
    // The call came back at once; the chooser is open and answers later.
    EXPECT_EQ(chosen, 0);
    auto *chooser = w.view->findChild<TSelReceptFormView *>();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser));
    // Chooses by moving the dataset's current row, as selecting a row in the grid would.
    Dm->SaveReceptT->Locate("Nev", "második");
    QTest::mouseClick(chooser->OkBtn, Qt::LeftButton);
    // OK runs the callback exactly once, and before the click returns.
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(name, "második");
    // Cancel chooses nothing.
    w.p.mf->SelectRecept([&] { ++chosen; });
    chooser = w.view->findChild<TSelReceptFormView *>();
    // The first chooser may still exist as a hidden child, and findChild could return that one.
    // The visible one is the chooser just opened.
    for (TSelReceptFormView *c : w.view->findChildren<TSelReceptFormView *>())
        if (c->isVisible())
            chooser = c;
    QTest::mouseClick(chooser->CancelBtn, Qt::LeftButton);
    // Still 1 from the first chooser: Cancel closes the second without calling back.
    EXPECT_EQ(chosen, 1);
}

TEST(SettingsPages, FontButtonsStoreTheChosenFontAndScreenSizeOpensWithoutWaiting)
{
    Window w;
    InstallSettingsExtras(w.view.get());
    TDataSet &s = *Dm->SettingsT;
    // The font that the scripted font prompt hands back for each button below.
    w.pf.prompt.font = TFontDesc{"Liberation Serif", 14, 0x0000FF, true, false, false};
    // Fonts are stored as text, so the expected value is made by the same conversion.
    const QString text = FontToStr(w.pf.prompt.font);
    auto stored = [&](const char *f) { return s.FieldByName(f)->AsString(); };
    // Not the same as the map tree: the chart tree's button changes its own font only.
    s.Edit();
    s.FieldByName("GrafTreeEqualMap")->SetAsBoolean(false);
    s.Post();
    // Kept to show that the chart tree's button leaves the map tree's font alone.
    const QString mapTree = stored("TreeFont");
    w.ShowPage("SetGrafikonTab");
    w.Click("GrafikonPagesFontBtn");
    EXPECT_EQ(stored("GrafPagesFont"), text);
    w.ShowPage("TerkepSetTab");
    w.Click("GrafikonTreeFontBtn");
    EXPECT_EQ(stored("GrafTreeFont"), text);
    EXPECT_EQ(stored("TreeFont"), mapTree);
    // "Megegyezik a térképével": the chart tree's button sets both trees.
    s.FieldByName("GrafTreeEqualMap")->SetAsBoolean(true);
    // Back to the old font, so the checks below cannot pass on the value left by the first click.
    // No Edit is needed, because the clicks above left the row in edit.
    s.FieldByName("GrafTreeFont")->SetAsString(mapTree);
    // A different size gives a different text from the one stored before.
    w.pf.prompt.font.Size = 11;
    w.Click("GrafikonTreeFontBtn");
    EXPECT_EQ(stored("TreeFont"), FontToStr(w.pf.prompt.font));
    EXPECT_EQ(stored("GrafTreeFont"), FontToStr(w.pf.prompt.font));
    // The row waits for the next page change.
    EXPECT_EQ(s.State(), DataSetState::Edit);
    // Leaving a page posts the pending row; until then the new fonts exist only in the dataset.
    w.p.mf->SetPagesChange();
    EXPECT_EQ(s.State(), DataSetState::Browse);
    // Read from the table, to prove that the post reached the database.
    EXPECT_EQ(Dm->Connection->ScalarValue("SELECT TreeFont FROM Settings").toString(), FontToStr(w.pf.prompt.font));

    // "Képernyő méret": the list opens, the call returns, OK stores the row chosen.
    Dm->FelbontasT->Open();
    Dm->FelbontasT->AppendRecord({{"Felbontas", "1280x1024"}, {"Width", 1280}, {"Height", 1024}});
    // Read now, because the current row may change while the list is open; the row is found again
    // by this ID before OK.
    const int id = int(Dm->FelbontasT->FieldByName("ID")->AsInteger());
    w.Click("DisplaySizeBtn");
    auto *list = w.view->findChild<TFelbontasFormView *>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    Dm->FelbontasT->Locate("ID", id);
    QTest::mouseClick(list->OkBtn, Qt::LeftButton);
    // The settings store the ID of the chosen row, not its width and height.
    EXPECT_EQ(s.FieldByName("Felbontas")->AsInteger(), id);
}

} // namespace

// The widgets need a QApplication before the first of them is created, so it is set up here for
// the whole run and outlives every window the tests open.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Returns 0 when all the tests passed and 1 otherwise, which becomes the exit code of the
    // process.
    return RUN_ALL_TESTS();
}
