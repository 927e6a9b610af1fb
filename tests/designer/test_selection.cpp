// The designer's overlay on a real project's page: rubber band, drags and
// key moves written back into the Controls rows (zoomed, scrolled, inside a
// tab sheet), Alt sizing, the working area, a page control's tab under the
// overlay, and the hint editor.
#include "../maps/MapFixture.h"
#include "controls/KvScrollBox.h"
#include "database/dataset/DataSet.h"
#include "designer/DesignPanel.h"
#include "designer/DesignerWidgets.h"
#include "designer/HintEditForm.h"
#include "designer/Resizer.h"
#include "designer/actions/DesignerActions.h"
#include "maps/BuildContext.h"
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace tv;
using tvtest::Row;

namespace {

// Sends mouse and key events to the designer's overlay and compares the live widget, the selection
// and the stored Controls row. A test adds its rows first; build then makes the widgets from them
// and turns the overlay on, so a row added later has no widget until the next build. Overlay
// positions are zoomed screen pixels, while the stored columns are unzoomed page units. Most
// expected numbers follow from that conversion. Snapping starts switched off, so a test that wants
// the grid turns it on itself.
class Selection : public tvtest::MapFixture {
protected:
    void SetUp() override
    {
        MapFixture::SetUp();
        logIn(100);
        actions = std::make_unique<TDesignerActions>(mf.get());
        widgets = new TDesignerWidgets(mf.get(), actions.get(), pages);
        widgets->DesignPanel->SnapToGridBtn->setChecked(false);
    }
    void TearDown() override
    {
        // actions was built on mf, so it goes before the base class takes its own objects down.
        actions.reset();
        MapFixture::TearDown();
    }
    // Builds the pages at that zoom and enters the page in designer mode.
    void build(double zoom = 1.0)
    {
        // The zoom must be set before the controls are inserted, as they are made at that scale:
        // at 1.5 a stored 10 becomes x 15.
        mf->FZoom = zoom;
        pages->InsertMapControls(1, true);
        tabs->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tabs.get()));
        tabs->setCurrentWidget(pages->FindMapPage(1, map1));
        // The page is made current and the flag set before the page change handler runs; after
        // that the overlay is active. A failing ASSERT in here ends build, not the calling test.
        mf->TervezoModStatus = true;
        mf->cxMapPagesChange();
        ASSERT_TRUE(ov()->Active());
    }
    TcyResizer *ov() { return widgets->cyResizer1; }
    QWidget *live(int id) { return widgets->ActiveControl(id); }
    // The middle of a control (clear of the handles), in overlay pixels.
    QPoint in(int id) { return ov()->RectOf(live(id)).center(); }
    // A press on a control's middle moves it, on a handle sizes it, on bare page draws a band. The
    // row is written by the time this returns.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(ov(), Qt::LeftButton, mods, from);
        QTest::mouseMove(ov(), to);
        QTest::mouseRelease(ov(), Qt::LeftButton, mods, to);
    }
    int stored(int id, const char *col) { return column(id, col).toInt(); }
    QList<int> selected() { return pages->SelectedControlTags(); }
    void setMapSize(int w, int h)
    {
        // SQL changes the row behind the dataset, hence the requery. Call this before build, so
        // that the page is laid out at the new size.
        exec(QStringLiteral("update maps set Width=%1, Height=%2 where id=%3").arg(w).arg(h).arg(map1));
        dm->MapsT->Requery();
    }

    std::unique_ptr<TDesignerActions> actions;
    TDesignerWidgets *widgets = nullptr;
};

// a spans x 10 to 70 and y 10 to 40, b x 100 to 160 at the same height. A band down to y 30
// crosses both but encloses neither; down to y 50 it takes in a, and b as well once x reaches 200.
TEST_F(Selection, RubberBandTouchingOrEnclosing)
{
    const int a = addControl({{"Xpoz", 10}, {"YPoz", 10}});    // 60 x 30
    const int b = addControl({{"Xpoz", 100}, {"YPoz", 10}});
    const int c = addControl({{"Xpoz", 300}, {"YPoz", 300}});
    build();
    struct Case {
        bool touching;
        QPoint from, to;
        QList<int> expected;
    } cases[] = {
        {true, {5, 5}, {120, 30}, {a, b}},     // touches both, encloses none
        {false, {5, 5}, {120, 30}, {}},
        {false, {5, 5}, {120, 50}, {a}},       // only a lies wholly inside
        {false, {5, 5}, {200, 50}, {a, b}},
        {true, {400, 400}, {250, 250}, {c}},   // drawn upwards
    };
    for (const Case &k : cases) {
        widgets->DesignPanel->SelectOption->setChecked(k.touching);
        // The selection of the previous case must not mix into this one.
        ov()->Clear();
        drag(k.from, k.to);
        EXPECT_EQ(selected(), k.expected) << k.touching << " " << k.to.x() << "," << k.to.y();
    }
    // Nothing moved: no row was written.
    EXPECT_EQ(stored(a, "Xpoz"), 10);
}

TEST_F(Selection, DragsStoreUnzoomedPositions)
{
    const int a = addControl({{"Xpoz", 10}, {"YPoz", 10}});
    build(1.5);
    ASSERT_EQ(live(a)->x(), 15);
    struct Case {
        int left, expected;
    } cases[] = {{300, 200}, {301, 201}, {45, 30}};
    for (const Case &k : cases) {
        const QPoint from = in(a);
        // Each case starts where the last one left the control, so the second drags by a single
        // pixel, which must still count as a move.
        drag(from, from + QPoint(k.left - live(a)->x(), 0));
        ASSERT_EQ(live(a)->x(), k.left);
        EXPECT_EQ(stored(a, "Xpoz"), k.expected) << k.left;
        EXPECT_EQ(stored(a, "YPoz"), 10);
        EXPECT_EQ(stored(a, "Width"), 60);   // 90 screen pixels back to 60
    }
    // The status text names the page position under the mouse.
    QTest::mouseMove(ov(), QPoint(301, 30));
    EXPECT_EQ(mf->StatusInfoText, "X:201  Y:20");
}

TEST_F(Selection, ScrollCountsOnlyForControlsOnThePage)
{
    const int onPage = addControl({{"Xpoz", 300}, {"YPoz", 200}});
    const int far = addControl({{"Xpoz", 1500}, {"YPoz", 1200}});   // makes the page scroll
    const int pc = addControl({{"Xpoz", 400}, {"YPoz", 100}, {"Width", 300}, {"Height", 200},
                               {"ControlType2", 2}, {"Caption", "Egy\nKettő"}});
    const int inTab = addControl({{"Xpoz", 10}, {"YPoz", 10}, {"ParentID", pc}, {"ParentPageIndex", 0}});
    setMapSize(2000, 2000);
    build();
    (void)far;
    TKvScrollBox *b = box(map1);
    // The control stored at 300, 200 now shows at 200, 150. The drag takes it to 240, 170, and
    // adding the scroll back gives 340, 220.
    b->ScrollTo(100, 50);
    ASSERT_EQ(b->HorzScrollPosition(), 100);
    ASSERT_EQ(live(onPage)->x(), 200);

    drag(in(onPage), in(onPage) + QPoint(40, 20));
    EXPECT_EQ(stored(onPage, "Xpoz"), 340);
    EXPECT_EQ(stored(onPage, "YPoz"), 220);

    // A control on a tab sheet keeps its place relative to the sheet.
    ov()->Clear();
    drag(in(inTab), in(inTab) + QPoint(20, 10));
    EXPECT_EQ(selected(), QList<int>{inTab});
    // 10 + 20, with no scroll added; counting the page's scroll here would give 130.
    EXPECT_EQ(stored(inTab, "Xpoz"), 30);
    EXPECT_EQ(stored(inTab, "YPoz"), 20);
    EXPECT_EQ(stored(pc, "Xpoz"), 400);
}

// The corner of a 60 x 30 control is pulled 60 to the right and not down. Free sizing gives 120 x
// 30, Alt raises the height to 120, and Alt+Ctrl keeps 2:1, so 120 wide becomes 60 high.
TEST_F(Selection, AltKeepsSquareAndAltCtrlTheJoiningRatio)
{
    struct Case {
        Qt::KeyboardModifiers mods;
        int w, h;
    } cases[] = {
        {Qt::AltModifier | Qt::ControlModifier, 120, 60},
        {Qt::AltModifier, 120, 120},
        {Qt::NoModifier, 120, 30},
    };
    for (const Case &k : cases) {
        const int id = addControl({{"Xpoz", 40}, {"YPoz", 40}});
        build();
        QTest::mouseClick(ov(), Qt::LeftButton, {}, in(id));
        ASSERT_EQ(selected(), QList<int>{id});
        // The bottom-right handle, 60 pixels to the right.
        const QPoint corner = ov()->RectOf(live(id)).topLeft() + QPoint(60, 30);
        drag(corner, corner + QPoint(60, 0), k.mods);
        EXPECT_EQ(live(id)->size(), QSize(k.w, k.h)) << int(k.mods);
        EXPECT_EQ(stored(id, "Width"), k.w);
        EXPECT_EQ(stored(id, "Height"), k.h);
        // The next case puts its control at the same place and builds again, so the old row and
        // the active overlay go first.
        exec("delete from controls");
        ov()->Deactivate();
    }
}

TEST_F(Selection, AltCtrlOnAControlThatJoinedWithoutHeightKeepsItsSize)
{
    const int id = addControl({{"Xpoz", 40}, {"YPoz", 40}});
    build();
    live(id)->resize(0, 30);
    // The control joins at 0 x 30, which gives no usable ratio, and the later resize does not
    // supply one. The Alt+Ctrl key step must then change the width alone, from 60 to 61.
    ASSERT_TRUE(ov()->Insert(live(id)));
    ov()->update();
    // Made 30 high and 60 wide by the keys, then Alt+Ctrl: no ratio from a side of 0.
    live(id)->resize(60, 30);
    QTest::keyClick(ov(), Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
    EXPECT_EQ(live(id)->size(), QSize(61, 30));
}

// Ctrl with an arrow moves and Shift sizes, by 4 with snapping on and by 1 without. The cases
// build on each other: after x has gone 40, 44, 43, the snapped sizing adds 4 to the height
// without pulling x back to the grid.
TEST_F(Selection, KeysMoveAndSizeAndAreStoredOnKeyUp)
{
    const int id = addControl({{"Xpoz", 40}, {"YPoz", 40}});
    build();
    QTest::mouseClick(ov(), Qt::LeftButton, {}, in(id));
    struct Case {
        bool snap;
        Qt::Key key;
        Qt::KeyboardModifier mod;
        int x, y, w, h;
    } cases[] = {
        {true, Qt::Key_Right, Qt::ControlModifier, 44, 40, 60, 30},
        {true, Qt::Key_Down, Qt::ControlModifier, 44, 44, 60, 30},
        {false, Qt::Key_Left, Qt::ControlModifier, 43, 44, 60, 30},
        {true, Qt::Key_Down, Qt::ShiftModifier, 43, 44, 60, 34},
        {false, Qt::Key_Right, Qt::ShiftModifier, 43, 44, 61, 34},
    };
    for (const Case &k : cases) {
        widgets->DesignPanel->SnapToGridBtn->setChecked(k.snap);
        const Qt::Key modKey = k.mod == Qt::ControlModifier ? Qt::Key_Control : Qt::Key_Shift;
        // The modifier is pressed and released as a key of its own: the widget is checked while it
        // is held, the columns after it comes up.
        QTest::keyPress(ov(), modKey, k.mod);
        QTest::keyClick(ov(), k.key, k.mod);
        EXPECT_EQ(live(id)->geometry(), QRect(k.x, k.y, k.w, k.h));
        QTest::keyRelease(ov(), modKey, k.mod);
        EXPECT_EQ(stored(id, "Xpoz"), k.x);
        EXPECT_EQ(stored(id, "YPoz"), k.y);
        EXPECT_EQ(stored(id, "Width"), k.w);
        EXPECT_EQ(stored(id, "Height"), k.h);
    }
    QTest::keyClick(ov(), Qt::Key_Escape);
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(Selection, KeyMovesAreStepsThatUndoAndRedoByKeys)
{
    const int id = addControl({{"Xpoz", 40}, {"YPoz", 40}});
    mf->FZoom = 1;
    pages->InsertMapControls(1, true);
    tabs->show();
    tabs->activateWindow();
    // An exposed window is not enough here, because keyboard focus needs an active one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(tabs.get()));
    tabs->setCurrentWidget(pages->FindMapPage(1, map1));
    // Designer mode by its switch, as the menu does it.
    mf->Admin100 = true;
    mf->ActivePageName = "TerkepTab";
    mf->TervezoModClick(true);
    ASSERT_TRUE(mf->TervezoModStatus);
    ASSERT_TRUE(ov()->Active());
    widgets->DesignPanel->SnapToGridBtn->setChecked(true);
    const int before = mf->UndoLevel;

    // Five changes by the keys: each one level, taken at key up before the row is stored.
    for (int k = 1; k <= 5; ++k) {
        QTest::mouseClick(ov(), Qt::LeftButton, {}, in(id));
        QTest::keyPress(ov(), Qt::Key_Control, Qt::ControlModifier);
        QTest::keyClick(ov(), Qt::Key_Right, Qt::ControlModifier);
        QTest::keyRelease(ov(), Qt::Key_Control, Qt::ControlModifier);
        ASSERT_EQ(stored(id, "Xpoz"), 40 + 4 * k);
        ASSERT_EQ(mf->UndoLevel, before + k);
    }
    // A click after the moves takes no further level.
    QTest::mouseClick(ov(), Qt::LeftButton, {}, in(id));
    EXPECT_EQ(mf->UndoLevel, before + 5);

    auto key = [&](Qt::KeyboardModifiers mods) {
        ov()->setFocus();
        QTest::keyClick(ov(), Qt::Key_Z, mods);
    };
    const Qt::KeyboardModifiers undo = Qt::ControlModifier, redo = Qt::ControlModifier | Qt::ShiftModifier;
    // From 60, two undos give 56 and 52, two redos give 56 and 60, and the third redo finds
    // nothing left to apply.
    struct Step {
        Qt::KeyboardModifiers mods;
        int x;
    } steps[] = {{undo, 56}, {undo, 52}, {redo, 56}, {redo, 60}, {redo, 60}};
    for (const Step &st : steps) {
        key(st.mods);
        EXPECT_EQ(stored(id, "Xpoz"), st.x);
        ASSERT_NE(live(id), nullptr);
        EXPECT_EQ(live(id)->x(), st.x);
        EXPECT_TRUE(selected().isEmpty());
    }
    tv::TSqlQuery q("L", dm->UndoConnection);
    // Two undos and three redos add one level in all, the last row after the five moves.
    q.SetSQL("select Operation from UndoLevel order by UndoLevel");
    q.Open();
    QStringList ops;
    for (q.First(); !q.Eof(); q.Next())
        ops << q.Fields(0)->AsString();
    EXPECT_EQ(ops, QStringList({"Move object", "Move object", "Move object", "Move object", "Move object",
                                "Visszavonás"}));
}

// At zoom 0.5 the control is 30 x 15 pixels. Its right edge stops at 500, so its left is 470,
// stored as 940; its bottom stops at 400, so its top is 385, stored as 770.
TEST_F(Selection, WorkingAreaIsThePageZoomedLessTheScroll)
{
    const int id = addControl({{"Xpoz", 100}, {"YPoz", 100}});
    setMapSize(1000, 800);
    build(0.5);
    EXPECT_EQ(ov()->MaxWidth, 500);
    EXPECT_EQ(ov()->MaxHeight, 400);
    // Dragged far right and down: it stops at the page's edge.
    drag(in(id), in(id) + QPoint(700, 700));
    // QRect::right() is left + width - 1, hence the + 1.
    EXPECT_EQ(live(id)->geometry().right() + 1, 500);
    EXPECT_EQ(stored(id, "Xpoz"), 940);
    EXPECT_EQ(stored(id, "YPoz"), 770);
}

TEST_F(Selection, AClickOnAPageControlsTabSwitchesIt)
{
    const int pc = addControl({{"Xpoz", 20}, {"YPoz", 20}, {"Width", 300}, {"Height", 200},
                               {"ControlType2", 2}, {"Caption", "Egy\nKettő"}});
    build();
    auto *tw = qobject_cast<QTabWidget *>(live(pc));
    ASSERT_NE(tw, nullptr);
    ASSERT_EQ(tw->currentIndex(), 0);
    const QRect second = tw->tabBar()->tabRect(1);
    // tabRect is in the tab bar's own coordinates, so the bar's place on the overlay is added.
    const QPoint at = ov()->RectOf(tw->tabBar()).topLeft() + second.center();
    QTest::mouseClick(ov(), Qt::LeftButton, {}, at);
    EXPECT_EQ(tw->currentIndex(), 1);
    EXPECT_EQ(selected(), QList<int>{pc});   // the page control itself is selected
    EXPECT_EQ(stored(pc, "Xpoz"), 20);
}

TEST_F(Selection, HintEditorCancelRestoresTheHint)
{
    const int id = addControl({{"Hint", "régi"}});
    // Cancel has to run first: OK leaves the new text in the row, and a later Cancel would then
    // restore that instead of the old hint.
    for (const bool ok : {false, true}) {
        ASSERT_TRUE(dm->ControlsT->Locate("ID", id));
        // The edit is opened before the form and posted after it by the caller, so Cancel must put
        // the old text back into the field itself.
        dm->ControlsT->Edit();
        THintEditForm form(*dm->ControlsT);
        form.open();
        form.Memo->setPlainText("új súgó");
        EXPECT_EQ(dm->ControlsT->FieldByName("Hint")->AsString(), "új súgó");   // edits the field directly
        (ok ? form.OkBtn : form.CancelBtn)->click();
        EXPECT_FALSE(form.isVisible());
        dm->ControlsT->Post();
        EXPECT_EQ(column(id, "Hint").toString(), ok ? "új súgó" : "régi") << ok;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Widgets need a QApplication, so it is made before any test runs.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
