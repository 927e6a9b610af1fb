// Page navigation on a real project: the rights check on every change of the
// map pages with the login that does not wait, the immediate push, designer
// showing, tree navigation, and the helper tables.
#include "MapFixture.h"
#include "WidgetTestMain.h"
#include "controls/BlinkText.h"
#include "maps/BuildContext.h"
#include "common/Colors.h"
#include "maps/runtime/Navigation.h"
#include "support/LoginDriver.h"
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace tv;
using tvtest::Row;

namespace {

// Map fixture whose login dialog is replaced by a recorder: a request only raises the counter and
// stores the callback. The test then plays the user by calling pendingLogin with true for a login
// or false for Cancel, at the moment it chooses.
class Navigation : public tvtest::MapFixture {
protected:
    void SetUp() override
    {
        // The base has to run first, since it provides the main form changed below.
        MapFixture::SetUp();
        mf->AsyncLoginDialog = [this](std::function<void(bool)> done) {
            ++logins;
            pendingLogin = std::move(done);
        };
        mf->ActivePageName = "TerkepTab";
    }
    QWidget *page(int id) { return pages->FindMapPage(1, id); }
    int logins = 0;
    // Empty until the first request, and calling an empty function throws, so tests wait for the
    // logins counter before they answer.
    std::function<void(bool)> pendingLogin;
};

TEST_F(Navigation, APageAboveTheRightsIsRefusedAndOpensAfterTheLogin)
{
    logIn(10);
    const int high = addMap("Főnöki", {{"Rights", "90"}});
    addVar(5, "K", "Hő", 20);
    const int value = addControl({{"MapID", high}, {"ControlType", "4"}, {"CaptionValue", "K.Hő"}});
    // Builds the tabs from the rows, so it has to come after the maps and controls are added;
    // page() finds a new map only from here on.
    pages->InsertMapControls(1, true);
    tabs->setCurrentWidget(page(map1));
    ASSERT_EQ(tabs->currentWidget(), page(map1));

    tabs->setCurrentWidget(page(high));
    EXPECT_EQ(tabs->currentWidget(), page(map1));   // refused at once
    // The refusal is immediate but the login is asked for later, from the event loop. The page
    // change itself therefore does not wait for the user.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logins == 1; }, 2000));
    pendingLogin(false);   // Cancel: the old page stays
    EXPECT_EQ(tabs->currentWidget(), page(map1));

    tabs->setCurrentWidget(page(high));
    ASSERT_TRUE(QTest::qWaitFor([&] { return logins == 2; }, 2000));
    // The new rights have to be in force before the callback reports success, because the page is
    // then opened under the rights of that moment.
    logIn(95);
    // Set while the page is still closed, so the text below can show 21 only if opening the page
    // pushes the value.
    mf->Vars->GetVarByID(5)->Value = TVarValue(21.0);
    pendingLogin(true);
    ASSERT_EQ(tabs->currentWidget(), page(high));
    // Its values are pushed at once, before any scan.
    auto *text = qobject_cast<TBlinkText *>(box(high)->Controls().value(0));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->Caption().contains("21")) << text->Caption().toStdString();
    // The tag of the text is the ID of its control row.
    EXPECT_EQ(TagOf(text), value);

    // The real dialog, answered with keys: the page opens after the login.
    tabs->setCurrentWidget(page(map1));
    logIn(10);
    InstallLoginDialogs(mf.get(), nullptr);
    // The user has exactly the 90 the page asks for: equal rights are enough.
    tvtest::AddLoginUser("fonok", "Felso-90", 90);
    tabs->setCurrentWidget(page(high));
    EXPECT_EQ(tabs->currentWidget(), page(map1));
    ASSERT_TRUE(QTest::qWaitFor([] { return tvtest::ShownLoginDialog() != nullptr; }, 2000));
    ASSERT_TRUE(tvtest::AnswerLogin("fonok", "Felso-90"));
    EXPECT_EQ(tabs->currentWidget(), page(high));
}

TEST_F(Navigation, CancelWithNoPageLeftShowsTheAboutTab)
{
    dm->MapsT->Locate("ID", Variant(map1));
    dm->MapsT->Edit();
    dm->MapsT->FieldByName("Rights")->SetAsString("50");
    dm->MapsT->Post();
    const int other = addMap("Másik", {{"Rights", "60"}});
    pages->InsertMapControls(1, true);
    // The page is opened while the rights still allow it and only then are they lowered to 10. The
    // test so stands on a page the user may no longer see.
    tabs->setCurrentWidget(page(map1));
    logIn(10);
    QSignalSpy requested(mf.get(), &TMainForm::activePageRequested);
    tabs->setCurrentWidget(page(other));
    ASSERT_TRUE(QTest::qWaitFor([&] { return logins == 1; }, 2000));
    // Cancel would normally keep the old page, but that asks for 50 and the other for 60. With
    // nothing left to show, the form requests the about tab.
    pendingLogin(false);
    ASSERT_FALSE(requested.isEmpty());
    EXPECT_EQ(requested.last().at(0).toString(), "NevjegyTab");
}

TEST_F(Navigation, ACaptionWithoutARowIsRefused)
{
    pages->InsertMapControls(1, true);
    // A tab with no row in the maps table. The row is looked up by the tab's caption, which is why
    // the error names it.
    auto *stray = new QWidget;
    tabs->addTab(stray, "Idegen");
    tabs->setCurrentWidget(stray);
    EXPECT_NE(tabs->currentWidget(), stray);
    EXPECT_TRUE(errors.contains("map name Idegen not found!")) << errors.join('|').toStdString();
}

TEST_F(Navigation, PagesDisabledChangesUnchecked)
{
    logIn(10);
    const int high = addMap("Zárt", {{"Rights", "90"}});
    pages->InsertMapControls(1, true);
    // With the pages disabled the rights check is skipped: a login of 10 opens a page that asks
    // for 90.
    mf->PagesEnabled = [] { return false; };
    tabs->setCurrentWidget(page(high));
    EXPECT_EQ(tabs->currentWidget(), page(high));
    // A login request would arrive through the event loop, so without this wait a count of 0 would
    // prove nothing.
    QTest::qWait(10);
    EXPECT_EQ(logins, 0);
}

TEST_F(Navigation, DesignerChangeShowsHiddenControlsAndColoursTheOverlay)
{
    const int other = addMap("Fehér");   // white
    const int hidden = addControl({{"MapID", other}, {"Visible", "0"}, {"Caption", "rejtett"}});
    pages->InsertMapControls(1, true);
    tabs->setCurrentWidget(page(map1));
    pages->TerkepFrissites();
    tabs->setCurrentWidget(page(other));
    // The refresh applies the Visible column, and "0" hides the control. It works on the current
    // page, so the page has to be selected first.
    pages->TerkepFrissites();
    QWidget *c = box(other)->FindComponent(name(other, hidden));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isHidden());
    // The designer state takes effect on a page change, so the test leaves the page, switches the
    // mode on and comes back.
    tabs->setCurrentWidget(page(map1));
    mf->TervezoModStatus = true;
    tabs->setCurrentWidget(page(other));
    EXPECT_FALSE(c->isHidden());
    // White darkened to 40 % (f = Round(3.5) = 4 of 10): 255 * 4 div 10 = 0x66.
    EXPECT_EQ(mf->ResizerColor, TColor(0x666666));
    EXPECT_EQ(mf->ResizerWorkColor, TColor(0xFFFFFF));
    EXPECT_EQ(mf->HintPause, 200);
    EXPECT_EQ(mf->HintHidePause, 3000);
    EXPECT_EQ(mf->HintShortPause, 20);
}

TEST(NavigationTables, OverlayColourAndTreeSpins)
{
    // Light pages get a darker overlay (each channel * 4 div 10), darker
    // pages a lighter one (+ (255 - channel) * 4 div 10).
    EXPECT_EQ(OverlayColor(0xFFFFFF), TColor(0x666666));
    // The division drops the remainder: 253 * 4 = 1012, div 10 gives 101 = 0x65.
    EXPECT_EQ(OverlayColor(0xFDFDFD), TColor(0x656565));
    // Lightened: 128 + (127 * 4 div 10) = 128 + 50 = 178 = 0xB2.
    EXPECT_EQ(OverlayColor(0x808080), TColor(0xB2B2B2));
    struct Case { int kind; bool x, y, w, h; };
    // Kind 0 enables no field, kind 1 the width alone and kind 2 all four.
    for (const Case &c : {Case{0, false, false, false, false}, Case{1, false, false, true, false},
                          Case{2, true, true, true, true}}) {
        const TTreeSpins s = TreeSpinsEnabled(c.kind);
        EXPECT_EQ(std::tuple(s.X, s.Y, s.W, s.H), std::tuple(c.x, c.y, c.w, c.h)) << c.kind;
    }
}

TEST_F(Navigation, FindRightMapSkipsTreeOnlyAndForbiddenRows)
{
    logIn(40, "Üzem");
    exec("delete from maps");
    // The delete went straight to the database, so the open table has to be read again to lose its
    // old rows.
    dm->MapsT->Requery();
    // MapIndex puts the unsuitable rows first, each failing for one reason: tree only, too high
    // rights, another group. A search that missed one of these checks would stop too early.
    addMap("Gyökér", {{"OnlyTreeRoot", true}, {"MapIndex", 1}});
    addMap("Tiltott", {{"Rights", "50"}, {"MapIndex", 2}});
    addMap("Másik csoport", {{"UserGroup", "Iroda"}, {"MapIndex", 3}});
    const int ok = addMap("Szabad", {{"Rights", "40"}, {"UserGroup", "Üzem"}, {"MapIndex", 4}});
    ASSERT_TRUE(mf->FindRightMap());
    // The search leaves the table's cursor on the row it found.
    EXPECT_EQ(dm->MapsT->FieldByName("ID")->AsInteger(), ok);
    // Now the last row fails as well, since it asks for 40, and nothing is found.
    logIn(10, "Üzem");
    EXPECT_FALSE(mf->FindRightMap());
}

TEST_F(Navigation, TreeNodesChangePagesAndTreeOnlyNodesChangeNothing)
{
    const int root = addMap("Csak fa", {{"OnlyTreeRoot", true}});
    const int target = addMap("Cél");
    Q_UNUSED(root);
    pages->InsertMapControls(1, true);
    tabs->setCurrentWidget(page(map1));
    QSignalSpy follow(mf.get(), &TMainForm::mapTreeSelectRequested);
    mf->TreeNodeChosen(true, false, false, "Térképek", "Csak fa");
    EXPECT_EQ(tabs->currentWidget(), page(map1));
    // Drops what the first call may have sent, so the checks below see only the second.
    follow.clear();
    mf->TreeNodeChosen(true, true, false, "Térképek", "cél");   // case-blind
    EXPECT_EQ(tabs->currentWidget(), page(target));
    ASSERT_FALSE(follow.isEmpty());
    // The signal passes on the text as it was given, "cél", not the stored caption "Cél".
    EXPECT_TRUE(follow.contains(QVariantList{QString("cél")}));
    QSignalSpy tabsAsked(mf.get(), &TMainForm::activePageRequested);
    mf->ActivePageName = "TerkepTab";
    mf->TreeNodeChosen(false, true, true, QString(), "Grafikonok");
    ASSERT_EQ(tabsAsked.size(), 1);
    EXPECT_EQ(tabsAsked.first().at(0).toString(), "GrafikonTab");
    mf->ActivePageName = "AlarmTab";   // a box switches only between the two
    mf->TreeNodeChosen(false, true, true, QString(), "Grafikonok");
    EXPECT_EQ(tabsAsked.size(), 1);
}

TEST(NavigationTables, LocValuesSetsTFoldsCaseBeyondAscii)
{
    TMemTable t("ValuesSetsT");
    t.SetFieldDefs({FieldDef{"ID", FieldType::Integer}, FieldDef{"Block", FieldType::String, 30},
                    FieldDef{"ValueName", FieldType::String, 50}});
    t.Open();
    t.AppendRecord({{"ID", 1}, {"Block", "KAZÁN"}, {"ValueName", "HŐMÉRSÉKLET"}});
    t.AppendRecord({{"ID", 2}, {"Block", "a"}, {"ValueName", "b.c"}});
    t.AppendRecord({{"ID", 3}, {"Block", "Ő"}, {"ValueName", "Szint"}});
    struct Case { const char *name; int id; };
    // A name is split at its first dot, so "A.B.C" means block "a" and value "b.c". With no dot it
    // is matched against the value name alone, and "b" fails because part of a name is not enough.
    for (const Case &c : {Case{"kazán.hőmérséklet", 1}, Case{"A.B.C", 2}, Case{"hőmérséklet", 1},
                          Case{"szint", 3}, Case{"ő.SZINT", 3}, Case{"kazán.nincs", 0}, Case{"b", 0}}) {
        const bool found = LocValuesSetsT(QString::fromUtf8(c.name), t);
        EXPECT_EQ(found, c.id != 0) << c.name;
        // On success the cursor stands on the matching row, which is how the caller gets the ID.
        if (found)
            EXPECT_EQ(t.FieldByName("ID")->AsInteger(), c.id) << c.name;
    }
}

TEST_F(Navigation, GetVarListFromControlByType)
{
    TMemTable row("Row");
    // Takes the field list of the real controls table, so the column names are checked against it.
    row.SetFieldDefs(dm->ControlsT->FieldDefs());
    row.Open();
    TMemTable vars("ValuesSetsT");
    vars.SetFieldDefs({FieldDef{"ID", FieldType::Integer}, FieldDef{"Block", FieldType::String, 30},
                       FieldDef{"ValueName", FieldType::String, 50}});
    vars.Open();
    vars.AppendRecord({{"ID", 77}, {"Block", "B"}, {"ValueName", "Első"}});
    const char *const all[] = {"CaptionValue", "Visible",  "Blink",    "ColorValue", "Rotating",   "Sebesseg",
                               "Reverse",      "SectorHiHi", "CaptionValueMin", "CaptionValueMax", "Minimum",
                               "Maximum",      "SectorLow", "SectorHi", "SectorLoLo", "Rotation"};
    struct Case { const char *type; int type2; QStringList columns; };
    // The expected lists fix the order as well as the choice of columns. Type 1 reads CaptionValue
    // only with the second type 6; with 0 the caption does not count as a variable.
    const Case cases[] = {
        {"1", 0, {"Visible", "Blink", "ColorValue"}},
        {"1", 6, {"CaptionValue", "Visible", "Blink", "ColorValue"}},
        {"2", 0, {"CaptionValue", "Visible", "Blink", "ColorValue", "Rotating", "Sebesseg", "Reverse", "SectorHiHi"}},
        {"3", 0, {"CaptionValue", "Visible", "Blink", "ColorValue"}},
        {"4", 0, {"CaptionValue", "Visible", "Blink", "ColorValue", "CaptionValueMin", "CaptionValueMax", "Minimum", "Maximum"}},
        {"7", 0, {"CaptionValue", "Visible", "Blink", "ColorValue", "CaptionValueMin", "CaptionValueMax", "SectorLow",
                  "SectorHi", "SectorLoLo", "SectorHiHi"}},
        {"6", 0, {"CaptionValue", "Visible", "Blink", "ColorValue", "Reverse", "Rotating", "Rotation", "Sebesseg"}},
    };
    // The splitter names each column's text back: the columns and their order show.
    auto split = [](const QString &e, QStringList &, QStringList &, QStringList &u) { u << e; };
    for (const Case &c : cases) {
        row.EmptyTable();
        row.Append();
        for (const char *col : all)
            if (TField *f = row.FindField(col))
                f->SetAsString(col);
        row.FieldByName("ControlType")->SetAsString(c.type);
        row.FieldByName("ControlType2")->SetAsInteger(c.type2);
        row.Post();
        // The results are appended to these lists, so each case needs fresh ones.
        QStringList exist, system, unknown;
        GetVarListFromControl(row, &vars, split, exist, system, unknown);
        EXPECT_EQ(unknown, c.columns) << c.type << '/' << c.type2;
    }
    row.EmptyTable();
    // Type 8 names its variable by ID in Alignment: 77 is found in the value table and comes back
    // as "B.Első". CaptionValue is not read, or "x" would turn up among the unknown names.
    row.AppendRecord({{"ControlType", "8"}, {"Alignment", 77}, {"CaptionValue", "x"}});
    QStringList exist, system, unknown;
    GetVarListFromControl(row, &vars, split, exist, system, unknown);
    EXPECT_EQ(exist, QStringList{"B.Első"});
    EXPECT_TRUE(unknown.isEmpty());
}

TEST_F(Navigation, VarFormButtonMessages)
{
    // This control has a system variable and an unknown name. Only the system message may appear,
    // so it takes precedence.
    const int sys = addControl({{"Visible", "sv_Time"}, {"CaptionValue", "felirat"}});
    const int none = addControl({{"CaptionValue", "semmi"}});
    // Messages from the setup would spoil the counts below.
    pf.prompt.messages.clear();
    mf->VarFormBtnClick(QList<int>{sys});
    ASSERT_EQ(pf.prompt.messages.size(), 1);
    EXPECT_TRUE(pf.prompt.messages[0].startsWith("Rendszer változókat nem lehet módosítani.\n"));
    mf->VarFormBtnClick(QList<int>{none});
    ASSERT_EQ(pf.prompt.messages.size(), 2);
    // The names that were not found follow the message on a line of their own.
    EXPECT_EQ(pf.prompt.messages[1], "Nincs deklarált változó a kiválsztott objektumban.\nsemmi");
    mf->VarFormBtnClick(QList<int>{});   // no selection: nothing
    EXPECT_EQ(pf.prompt.messages.size(), 2);
}

} // namespace

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
