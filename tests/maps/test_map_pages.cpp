/*
 * Checks how map pages are built from the database and how current values are pushed into them.
 * SetZoom decides which maps get a page, builds their controls and registers them in MapControls
 * and ClockControls; TerkepFrissites then brings visibility, blinking, position, text and colour
 * up to date on the widgets already there. Rows, variables and colour schemas are therefore set up
 * before SetZoom, while values and columns may change between two pushes. Two flags alter a push
 * and are set back by the tests: MapRefreshBusy stops it, and TervezoModStatus switches to the
 * designer's view.
 */
#include "MapFixture.h"
#include "common/Clock.h"
#include "common/Colors.h"
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace tv;
using tvtest::Row;

namespace {
class MapPages : public tvtest::MapFixture {};

// A page outside the tabs gives index -1, which reads as not visible, so the tests assert first
// that the page exists.
bool tabVisible(QTabWidget *tabs, QWidget *page) { return tabs->isTabVisible(tabs->indexOf(page)); }
} // namespace

TEST_F(MapPages, PageDecisionAndContainer)
{
    // OnlyPopup without a Tree gets no page, OnlyPopup inside a tree gets a page with a hidden
    // tab, and OnlyTreeRoot gets no page.
    const int popup = addMap("Felugró", {{"OnlyPopup", true}});
    const int popupInTree = addMap("Fában", {{"OnlyPopup", true}, {"Tree", map1}});
    const int root = addMap("Gyökér", {{"OnlyTreeRoot", true}});
    mf->SetZoom(100);
    QWidget *page = pages->FindMapPage(1, map1);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(tabVisible(tabs.get(), page));
    EXPECT_EQ(box(map1)->objectName(), "Box");
    EXPECT_EQ(pages->FindMapPage(1, popup), nullptr);   // pop-up only, outside the designer
    ASSERT_NE(pages->FindMapPage(1, popupInTree), nullptr);
    EXPECT_FALSE(tabVisible(tabs.get(), pages->FindMapPage(1, popupInTree)));
    EXPECT_EQ(pages->FindMapPage(1, root), nullptr);
}

TEST_F(MapPages, ParentOnlyClearedWhenItsRowIsGone)
{
    // Type 9 is unknown, so this row stays in the table without a widget. It separates the two
    // cases below: orphan names a parent whose row does not exist, kept names one that exists but
    // was not built.
    const int unbuilt = addControl({{"ControlType", "9"}});
    const int orphan = addControl({{"ParentID", 987654}, {"ZOrder", 1}});
    const int kept = addControl({{"ParentID", unbuilt}, {"ZOrder", 2}});
    const int noType = addControl({{"ControlType", ""}});
    mf->SetZoom(100);
    // Both land on the page itself.
    EXPECT_NE(control(map1, name(map1, orphan)), nullptr);
    EXPECT_NE(control(map1, name(map1, kept)), nullptr);
    EXPECT_EQ(column(orphan, "ParentID").toString(), "");
    EXPECT_EQ(column(kept, "ParentID").toString(), QString::number(unbuilt));   // the layout survives
    const QString mapName = dm->MapsT->FieldByName("MapName")->AsString();
    EXPECT_TRUE(errors.contains("Hibás ControlTipus kód. Map: " + mapName + " ID:" + QString::number(unbuilt)));
    EXPECT_TRUE(errors.contains("Hiba a térképre helyezéskor. Map: " + mapName + " ID:" + QString::number(noType)));
    EXPECT_EQ(mf->MapControls.FindID(unbuilt), nullptr);
}

TEST_F(MapPages, BadRowsAreSkippedAndThePageIsBuilt)
{
    // A radius that is not a number drops the whole control, while a font name that does not exist
    // still leaves a text panel with its caption.
    const int broken = addControl({{"Sebesseg", "kerek"}});
    const int noFont = addControl({{"FontName", "NincsIlyenBetu"}, {"Caption", "szöveg"}});
    const int fine = addControl({{"Caption", "jó"}});
    mf->SetZoom(100);
    EXPECT_EQ(control(map1, name(map1, broken)), nullptr);   // nothing half-built stays
    EXPECT_EQ(mf->MapControls.FindID(broken), nullptr);
    auto *t = qobject_cast<TBlinkText *>(control(map1, name(map1, noFont)));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Caption(), "szöveg");
    EXPECT_NE(control(map1, name(map1, fine)), nullptr);
    EXPECT_EQ(mf->MapControls.FindID(fine)->MapID, map1);
}

TEST_F(MapPages, ZoomPlacesAndWritesBackSizes)
{
    const int placed = addControl({{"Xpoz", 101}, {"YPoz", 101}});
    const int unsized = addControl({{"Width", Variant()}, {"Height", Variant()}});
    mf->SetZoom(150);
    // 101 * 1.5 = 151.5, which is rounded to 152. At 51% further down, 101 * 0.51 = 51.51 gives
    // 52.
    EXPECT_EQ(control(map1, name(map1, placed))->x(), 152);
    QWidget *u = control(map1, name(map1, unsized));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(column(unsized, "Width").toInt(), int(Round(u->width() / 1.5)));
    EXPECT_EQ(column(unsized, "Height").toInt(), int(Round(u->height() / 1.5)));

    // The same percent rebuilds nothing; "50%" asks 51 and keeps the old mark.
    QPointer<QWidget> before = control(map1, name(map1, placed));
    // QPointer turns null when its widget is deleted, so it tells a rebuild from a page left
    // alone.
    mf->SetZoom(150);
    EXPECT_EQ(before.data(), control(map1, name(map1, placed)));
    QAction *fifty = nullptr, *oneFifty = nullptr;
    for (QAction *a : pages->ZoomMenu()->actions()) {
        if (a->text() == "50%")
            fifty = a;
        if (a->text() == "150%")
            oneFifty = a;
    }
    ASSERT_TRUE(fifty && oneFifty);
    EXPECT_TRUE(oneFifty->isChecked());
    fifty->trigger();
    EXPECT_DOUBLE_EQ(mf->FZoom, 0.51);
    EXPECT_TRUE(before.isNull());   // rebuilt
    EXPECT_EQ(control(map1, name(map1, placed))->x(), 52);
    EXPECT_TRUE(oneFifty->isChecked());
    EXPECT_EQ(pages->ZoomMenu()->actions().size(), 10);

    // A zoom of 0 is refused.
    mf->SetZoom(0);
    // Sizes are divided by the zoom when they are written back, so 0 is turned down and the last
    // good zoom stays.
    EXPECT_DOUBLE_EQ(mf->FZoom, 0.51);
    EXPECT_TRUE(errors.last().startsWith("Hibás nagyítás"));
}

TEST_F(MapPages, AllPageControlsAndClocks)
{
    const int map2 = addMap("Második");
    const int everywhere = addControl({{"AllPage", true}});
    const int clock = addControl({{"ControlType2", 8}, {"Caption", "hh:nn"}});
    mf->SetZoom(100);
    EXPECT_NE(control(map1, name(map1, everywhere)), nullptr);
    // The copy on the second page still carries the name made from map1, the map its row belongs
    // to.
    EXPECT_NE(control(map2, name(map1, everywhere)), nullptr);
    // One entry for the ID, the one built last.
    ASSERT_NE(mf->MapControls.FindID(everywhere), nullptr);
    EXPECT_EQ(mf->MapControls.FindID(everywhere)->Parent, box(map2)->viewport());

    auto *c = qobject_cast<TBlinkText *>(control(map1, name(map1, clock)));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Caption(), FormatDateTime("hh:nn", TClock::Now()));
    EXPECT_EQ(mf->ClockControls.Count(), 1);
    // TimeText supplies the text for a pattern, so a function with a fixed result makes the
    // refresh visible without waiting for the time to change.
    mf->ClockControls.TimeText = [](const QString &p) { return "most " + p; };
    mf->ClockControls.RefresClocks();
    EXPECT_EQ(c->Caption(), "most hh:nn");
    QPointer<TBlinkText> old = c;
    mf->SetZoom(120);   // the rebuild replaces the entry: still one
    EXPECT_EQ(mf->ClockControls.Count(), 1);
    EXPECT_TRUE(old.isNull());
    // The entry must point to the new widget, as the old one was deleted in the rebuild.
    EXPECT_NE(mf->ClockControls.FindID(clock)->Clock, nullptr);
}

TEST_F(MapPages, ValueDependentTextAtCreation)
{
    addVar(501, "B", "x", 2);
    const int t = addControl({{"ControlType2", 6}, {"Caption", "egy\r\nkettő\r\nhárom"}, {"CaptionValue", "B.x"}});
    mf->SetZoom(100);
    auto *panel = qobject_cast<TBlinkText *>(control(map1, name(map1, t)));
    ASSERT_NE(panel, nullptr);
    // Lines count from 0, so the value 2 picks the third, and the build does this before the first
    // push.
    EXPECT_EQ(panel->Caption(), "három");
    EXPECT_EQ(mf->MapControls.FindID(t)->VarID, 501);
    EXPECT_TRUE(mf->MapControls.FindID(t)->Info.startsWith("X:10 Y:10\r\nB.x"));
}

// --- the value push --------------------------------------------------------------

TEST_F(MapPages, VisibilityBlinkAndErrorMark)
{
    addVar(501, "B", "x", 2);
    const int always = addControl({});
    const int zero = addControl({{"Visible", "0"}});
    const int failing = addControl({{"Visible", "nincsilyen"}});
    const int blinking = addControl({{"Blink", "B.x"}});
    mf->SetZoom(100);
    auto *f = qobject_cast<TBlinkText *>(control(map1, name(map1, failing)));
    // Blinking is switched on by hand so that the push has something to stop. The expression in
    // Visible cannot be worked out, and that counts as hidden.
    f->SetBlinking(1);
    mf->TerkepFrissites();
    // isVisibleTo asks whether the control would show if its box did, so the tabs need not be on
    // screen.
    EXPECT_TRUE(control(map1, name(map1, always))->isVisibleTo(box(map1)));
    EXPECT_FALSE(control(map1, name(map1, zero))->isVisibleTo(box(map1)));
    EXPECT_FALSE(f->isVisibleTo(box(map1)));
    EXPECT_EQ(f->Blinking(), 0);   // hidden: its blinking stops
    auto *b = qobject_cast<TAbra *>(control(map1, name(map1, blinking)));
    EXPECT_EQ(b->Blinking(), 2);
    EXPECT_EQ(b->TimerInterval(), 1000);

    // Visible again, with a failing blink expression: the error mark and the text in the hint.
    exec("update controls set visible='1', blink='nincsilyen', hint='Tipp' where id=" + QString::number(failing));
    // The push reads the changed row itself, so no rebuild is needed. A failing blink expression,
    // unlike a failing Visible, leaves the control on view and adds its message below the hint.
    mf->TerkepFrissites();
    EXPECT_TRUE(f->isVisibleTo(box(map1)));
    EXPECT_TRUE(f->ErrorFlag());
    EXPECT_EQ(f->toolTip(), "Tipp\r\nIsmeretlen változó: nincsilyen");
}

TEST_F(MapPages, PushIntoShapesValueDisplaysAndTexts)
{
    TVar *x = addVar(501, "B", "x", 50);
    const int shape = addControl({{"ControlType", "2"}, {"DisplayContent", 0}, {"Rotating", "90"},
                                  {"CaptionValue", "B.x"}, {"VarPoz", true}, {"VarXPoz", "33"}});
    const int value = addControl({{"ControlType", "4"}, {"CaptionValue", "B.x"}, {"ValueFormat", -3},
                                  {"EloTag", "T="}, {"UtoTag", " C"}, {"Fejlec", "Hőfok"}});
    // B.x - 50 is 0 at first and picks the first line; with B.x at 51 it is 1 and picks the
    // second.
    const int text = addControl({{"ControlType2", 6}, {"Caption", "a\r\nb"}, {"CaptionValue", "B.x - 50"}});
    mf->SetZoom(100);
    auto *s = qobject_cast<TBlinkShape *>(control(map1, name(map1, shape, "Alakzat")));
    ASSERT_NE(s, nullptr);
    auto *v = qobject_cast<TBlinkText *>(control(map1, name(map1, value, "Value")));
    ASSERT_NE(v, nullptr);

    mf->TerkepFrissites();
    EXPECT_EQ(s->Rotation(), 90);
    EXPECT_EQ(s->FillRatio(), 50);
    // 67 is the diagonal of the 60 by 30 control, the square root of 4500 rounded, so the square
    // has room for the figure at any angle.
    EXPECT_EQ(s->size(), QSize(67, 67));   // turned: squared on its origin after the move
    mf->TerkepFrissites();
    EXPECT_EQ(s->x(), 33);
    EXPECT_EQ(v->Caption(), "T=50.00 C");
    EXPECT_EQ(v->Fejlec(), "Hőfok");
    auto *t = qobject_cast<TBlinkText *>(control(map1, name(map1, text)));
    EXPECT_EQ(t->Caption(), "a");

    // Unchanged values rebuild no image.
    tabs->show();
    // Images are made when a figure is painted, so the tabs are shown and the box is grabbed
    // first. Without that the count would stay at 0 and the comparison below would prove nothing.
    QApplication::processEvents();
    box(map1)->grab();
    ASSERT_GT(v->Rebuilds(), 0);   // the page did paint its figures
    const qint64 rebuilds = TMapPages::FigureRebuilds();
    mf->TerkepFrissites();
    box(map1)->grab();
    EXPECT_EQ(TMapPages::FigureRebuilds(), rebuilds);

    x->Value = TVarValue(51.0);
    mf->TerkepFrissites();
    EXPECT_EQ(t->Caption(), "b");
    EXPECT_EQ(v->Caption(), "T=51.00 C");

    // Busy: a refresh inside a refresh returns at once.
    x->Value = TVarValue(50.0);
    // Setting the flag by hand acts like a refresh already under way. The caption still says 51
    // although B.x is 50 again, which proves that nothing was pushed.
    pages->MapRefreshBusy = true;
    mf->TerkepFrissites();
    EXPECT_EQ(v->Caption(), "T=51.00 C");
    pages->MapRefreshBusy = false;

    // Designer mode: the shown page is not refreshed; figures go back to their origin.
    mf->TervezoModStatus = true;
    mf->TerkepFrissites();
    EXPECT_EQ(v->Caption(), "T=51.00 C");
    mf->TervezoModStatus = false;
}

// The push keeps the page's rows from one pass to the next; a row written
// since, through the program's connection or by another one on the file,
// is read again.
TEST_F(MapPages, PushReadsRowsWrittenSinceThePreviousPush)
{
    const int text = addControl({{"ControlType2", 6}, {"Caption", "a\r\nb\r\nc"}, {"CaptionValue", "0"}});
    mf->SetZoom(100);
    auto *t = qobject_cast<TBlinkText *>(control(map1, name(map1, text)));
    ASSERT_NE(t, nullptr);
    mf->TerkepFrissites();
    EXPECT_EQ(t->Caption(), "a");
    // With nothing written in between, this pass can run on the kept rows and must give the same
    // text.
    mf->TerkepFrissites();
    EXPECT_EQ(t->Caption(), "a");

    exec("update controls set CaptionValue='1' where id=" + QString::number(text));
    mf->TerkepFrissites();
    EXPECT_EQ(t->Caption(), "b");

    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-pc");
        // The second connection opens the same database file, so the program's own connection has
        // no part in this write.
        other.setDatabaseName(dm->Connection->Database().databaseName());
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("update controls set CaptionValue='2' where id=" + QString::number(text)));
    }
    // Qt wants no database or query object of a connection left when it is removed; the inner
    // block above has already destroyed other and q.
    QSqlDatabase::removeDatabase("other-pc");
    mf->TerkepFrissites();
    EXPECT_EQ(t->Caption(), "c");
}

TEST_F(MapPages, DesignerPushRestoresOriginsAndFindByID)
{
    const int t = addControl({{"Xpoz", 40}, {"YPoz", 50}, {"Visible", "0"}, {"Rotation", "90"}});
    mf->SetZoom(100);
    auto *panel = qobject_cast<TBlinkText *>(control(map1, name(map1, t)));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(pages->FindControlByID(t), panel);
    EXPECT_EQ(pages->FindControlByID(987654), nullptr);
    // The look-up's kept statement does not outlive the connection's opening.
    dm->Connection->Close();
    dm->Connection->Open();
    EXPECT_EQ(pages->FindControlByID(t), panel);
    // Flag and bounds are spoiled on purpose, so the checks below show that the designer push puts
    // them back.
    panel->SetErrorFlag(true);
    panel->SetBounds(0, 0, 5, 5);
    mf->TervezoModStatus = true;
    TSqlQuery row("Row", dm->Connection);
    row.SetSQL("select * from controls where id=" + QString::number(t));
    row.Open();
    // Called directly with the one row, because in designer mode TerkepFrissites does not refresh
    // the shown page.
    pages->SetMapControlValue(row, box(map1));
    EXPECT_FALSE(panel->ErrorFlag());
    EXPECT_EQ(panel->geometry(), QRect(40, 50, 60, 30));   // back to its origin, not turned
    EXPECT_TRUE(panel->isVisibleTo(box(map1)));          // the designer shows everything
    mf->TervezoModStatus = false;
}

TEST_F(MapPages, OneScreenGetsNoMonitorWindows)
{
    dm->SettingsT->Edit();
    // Three monitors are asked for, but the number of screens decides: with a single one, windows
    // 2 and 3 are not made and monitor 2 has no pages.
    dm->SettingsT->FieldByName("Monitors")->SetAsInteger(3);
    dm->SettingsT->Post();
    mf->SetZoom(100);
    EXPECT_EQ(pages->MonitorForm(2), nullptr);
    EXPECT_EQ(pages->MonitorForm(3), nullptr);
    EXPECT_EQ(pages->MapPagesOf(2), nullptr);
}

TEST_F(MapPages, ColourSchemaColoursTextPanels)
{
    addVar(501, "B", "x", 25);
    TMemTable row("ColorSchemaT");
    row.SetFieldDefs({IntField("ID"), IntField("MaxColors"), IntField("Back1"), IntField("Back2"), IntField("BackTwo1"),
                      IntField("BackTwo2"), IntField("Font1"), IntField("Font2"), FloatField("Exchange1")});
    row.Open();
    row.AppendRecord({{"ID", 7}, {"MaxColors", 2}, {"Back1", 0x0000FF}, {"Back2", 0x00FFFF}, {"BackTwo1", 0},
                      {"BackTwo2", 0xFFFFFF}, {"Font1", 0xFF0000}, {"Font2", 0xFF0000}, {"Exchange1", 100}});
    mf->ColorSchemaList->Add(row);
    const int t = addControl({{"ColorSchema", 7}, {"ColorValue", "B.x"}, {"ColorValueMin", "0"},
                              {"ColorValueMax", "100"}});
    const int unknown = addControl({{"ColorSchema", 8}, {"ColorValue", "B.x"}, {"ColorValueMin", "0"},
                                    {"ColorValueMax", "100"}, {"Color1", 0x123456}});
    mf->SetZoom(100);
    mf->TerkepFrissites();
    auto *panel = qobject_cast<TBlinkText *>(control(map1, name(map1, t)));
    // 25 lies a quarter of the way from 0 to 100, so the colours are mixed at 0.25: Back1 with
    // Back2 for the first colour, BackTwo1 with BackTwo2 for the second. Both font colours are
    // equal, so that check does not depend on the ratio.
    EXPECT_EQ(panel->AbraColor(), GradientColor(0x0000FF, 0x00FFFF, 0.25f));
    EXPECT_EQ(panel->ToColor(), GradientColor(0, 0xFFFFFF, 0.25f));
    EXPECT_EQ(panel->FontColor(), 0xFF0000);
    // A schema that does not exist leaves the row's own colours.
    EXPECT_EQ(qobject_cast<TBlinkText *>(control(map1, name(map1, unknown)))->AbraColor(), 0x123456);
}

int main(int argc, char **argv)
{
    // The pages are widgets, so the application object has to exist before the first test builds
    // one.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
