// The shape dialog opened by the designer's double click or a tool on a real
// project: its field edits, one undoable step on OK, Cancel leaving all.
#include "designer/DialogFixture.h"
#include "maps/WidgetTestMain.h"
#include "common/IniFile.h"
#include "controls/BlinkShape.h"
#include "designer/PolygonFormView.h"
#include "designer/ShapeFormView.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

using namespace tv;

namespace {

// Opens the shape dialog on a stored shape or through a tool, works its editors as a user would,
// and compares the Controls row, the live figure and the undo titles before and after. OK must
// write the edits as one step that undo and redo can cross; Cancel must leave rows, widget and
// undo list untouched. The fixture's answers and newIDs lists record how each dialog ended.
class ShapeDialog : public tvtest::DialogFixture {
protected:
    QComboBox *combo(TPropertyFrame *d, const char *n) { return qobject_cast<QComboBox *>(d->Editor(n)); }
};

TEST_F(ShapeDialog, FieldEditsReachTheirColumnsAfterOk)
{
    const int id = shape({{"ControlType2", 0}});
    struct Case {
        const char *editor;
        QString input;   // a list's item, a box's "1"/"0", an edit's text
        const char *column;
        QString stored;
    };
    // ShapeList comes first because the chosen shape decides which page of editors is shown, and
    // the page is checked after the loop.
    const Case cases[] = {
        {"ShapeList", "Ív csővel", "DisplayContent", "105"},   // the 7th item stores 105
        {"BendDirList", "Lentről jobbra", "ControlType2", "3"},
        {"GradientList", "Átlós vissza", "Alignment", "3"},
        {"FrameEdit", "7", "YIncrement", "7"},
        {"ReductionEdit", "0,5", "XIncrement", "0.5"},          // "," read as "."
        {"BendSpeedEdit", "Tank.Speed*2", "Maximum", "Tank.Speed*2"},
        {"BendPipeOnlyCheck", "1", "Karima", "True"},
        {"VisibleEdit", "1", "Visible", "1"},
        {"ColorMinEdit", "2.5", "ColorValueMin", "2.5"},
        {"AllPageCheck", "1", "AllPage", "True"},
    };
    auto *d = open<TShapeFormView>(id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Alakzat tulajdonságok");
    for (const Case &c : cases) {
        // The editor's class picks the way it is driven: list, check box, or line edit for the
        // rest. The box is clicked near its left end, where the indicator is.
        QWidget *w = d->Editor(c.editor);
        ASSERT_NE(w, nullptr) << c.editor;
        if (auto *cb = qobject_cast<QComboBox *>(w))
            choose(d, c.editor, c.input);
        else if (auto *ch = qobject_cast<QCheckBox *>(w))
            QTest::mouseClick(ch, Qt::LeftButton, {}, QPoint(4, ch->height() / 2));
        else
            type(qobject_cast<QLineEdit *>(w), c.input);
    }
    EXPECT_EQ(d->Pages->currentIndex(), int(TShapeForm::Page::BendPipe));
    ok(d);
    EXPECT_EQ(answers, QList<bool>{true});
    for (const Case &c : cases)
        EXPECT_EQ(column(id, c.column).toString(), c.stored) << c.editor;
}

// The dump taken up front is the reference for both halves: Cancel must leave it equal, and undo
// after OK must bring it back.
TEST_F(ShapeDialog, OkIsOneUndoableStepCancelLeavesAll)
{
    const int id = shape({{"Color1", 255}, {"Hint", "régi"}});
    pages->InsertMapControls(1, true);
    const std::string before = dump();
    QWidget *live = box(map1)->FindComponent(name(map1, id, "Alakzat"));
    auto *d = open<TShapeFormView>(id);
    ASSERT_NE(d, nullptr);
    type(d->LineEdit("FillEdit"), "50");
    choose(d, "ShapeList", "Ellipszis");
    cancel(d);
    EXPECT_EQ(answers, QList<bool>{false});
    EXPECT_EQ(dump(), before);
    // The same pointer shows that Cancel did not rebuild the control.
    EXPECT_EQ(box(map1)->FindComponent(name(map1, id, "Alakzat")), live) << "same widget";
    EXPECT_TRUE(undoTitles().isEmpty());

    d = open<TShapeFormView>(id);
    choose(d, "ShapeList", "Ellipszis");
    ok(d);
    EXPECT_EQ(undoTitles(), QStringList{"Objektum módosítása: Ala"});
    EXPECT_EQ(column(id, "DisplayContent").toInt(), 1);
    auto *fig = qobject_cast<TBlinkShape *>(box(map1)->FindComponent(name(map1, id, "Alakzat")));
    ASSERT_NE(fig, nullptr);
    EXPECT_EQ(fig->Shape(), tst_Circle);
    mf->UndoBtnClick();
    EXPECT_EQ(dump(), before);
    // The figure is looked up by name again, since the pointer from before the undo may no longer
    // be the live widget.
    fig = qobject_cast<TBlinkShape *>(box(map1)->FindComponent(name(map1, id, "Alakzat")));
    ASSERT_NE(fig, nullptr);
    EXPECT_EQ(fig->Shape(), tst_Rectangle);
    mf->RedoBtnClick();
    EXPECT_EQ(column(id, "DisplayContent").toInt(), 1);
}

TEST_F(ShapeDialog, ToolMadeShapeIsNewObjectAndCancelDropsTheRow)
{
    const int rows = scalar("select count(*) from controls");
    auto *d = create<TShapeFormView>(2);
    ASSERT_NE(d, nullptr);
    cancel(d);
    // A dropped object is reported as ID 0, and the row count is back where it started.
    EXPECT_EQ(newIDs, QList<int>{0});
    EXPECT_EQ(scalar("select count(*) from controls"), rows);
    d = create<TShapeFormView>(2);
    ASSERT_NE(d, nullptr);
    ok(d);
    // One entry after the second dialog too, so the 0 of the cancelled one is no longer in the
    // list.
    ASSERT_EQ(newIDs.size(), 1);
    EXPECT_GT(newIDs[0], 0);
    // A single title for two dialogs: the cancelled one left no undo step.
    EXPECT_EQ(undoTitles(), QStringList{"Új objektum"});
}

} // namespace

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
