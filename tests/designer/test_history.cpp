// Undo and redo of map edits on a real project and its history file: the
// worked sequence, round trips with links between rows, a change after an
// undo, a missing level, failed and early snapshots, a damaged file, and
// the built page following the rows.
#include "DesignerFixture.h"
#include "maps/WidgetTestMain.h"
#include "common/ProgramDir.h"
#include "database/Dm.h"
#include <QFile>

using namespace tv;
using tvtest::Row;

namespace {

class History : public tvtest::DesignerFixture {};

TEST_F(History, WorkedSequenceStepsBackAndForth)
{
    const int id = addControl({{"Xpoz", 0}});
    for (int change = 1; change <= 5; ++change)
        move(id, change * 10);
    EXPECT_EQ(mf->UndoLevel, 5);
    // (action, counter after, Xpoz after, level rows after)
    struct Step { bool undo; int level; int x; int rows; };
    const Step steps[] = {
        {true, 5, 40, 6},    // level 6 taken ("Visszavonás"), level 5 restored
        {true, 4, 30, 6},
        {false, 5, 40, 6},
        {false, 6, 50, 6},
        {false, 6, 50, 6},   // nothing above the newest level
    };
    for (const Step &s : steps) {
        s.undo ? mf->UndoBtnClick() : mf->RedoBtnClick();
        EXPECT_EQ(mf->UndoLevel, s.level);
        EXPECT_EQ(positions().value(id), s.x);
        EXPECT_EQ(scalar("select count(*) from UndoDb.UndoLevel"), s.rows);
    }
    EXPECT_EQ(scalar("select count(*) from UndoDb.UndoLevel where Operation='Visszavonás'"), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(History, NothingToUndoOrRedo)
{
    const int id = addControl({{"Xpoz", 7}});
    mf->UndoBtnClick();   // level 0
    EXPECT_EQ(mf->UndoLevel, 0);
    move(id, 8);
    mf->RedoBtnClick();   // right after a change
    EXPECT_EQ(mf->UndoLevel, 1);
    EXPECT_EQ(positions().value(id), 8);
}

TEST_F(History, RoundTripKeepsEveryRowWithItsIDAndLinks)
{
    // Gaps in the IDs, a page control with a child on its second tab, another map's row.
    const int gap = addControl({{"Xpoz", 1}});
    const int pc = addControl({{"ControlType2", 2}, {"Caption", "A\nB"}, {"Width", 200}, {"Height", 100}});
    const int child = addControl({{"ParentID", pc}, {"ParentPageIndex", 1}, {"Xpoz", 5}});
    const int other = addMap("Másik");
    addControl({{"MapID", other}, {"Visible", QString(300, 'x')}});
    exec("delete from controls where id=" + QString::number(gap));
    const std::string before = dump();

    // Each kind of change, undone, redone and undone again.
    const QStringList changes = {
        "delete from controls",
        "update controls set Xpoz=Xpoz+50, Width=Width+1",
        "update controls set ParentID=null",
        "insert into controls (MapID, ControlType, Xpoz, Width, Height) values (" + QString::number(map1) + ", '2', 3, 9, 9)",
    };
    for (const QString &change : changes) {
        mf->MakeUndo("x");
        exec(change);
        const std::string after = dump();
        mf->UndoBtnClick();
        EXPECT_EQ(dump(), before) << change.toStdString();
        EXPECT_EQ(column(child, "ParentID").toInt(), pc);
        mf->RedoBtnClick();
        EXPECT_EQ(dump(), after) << change.toStdString();
        mf->UndoBtnClick();
        EXPECT_EQ(dump(), before) << change.toStdString();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(History, ChangeAfterUndoReplacesTheReusedLevel)
{
    const int id = addControl({{"Xpoz", 0}});
    move(id, 10);        // level 1: 0
    move(id, 20);        // level 2: 10
    mf->UndoBtnClick();  // level 3: 20; back to 10, counter 2
    ASSERT_EQ(positions().value(id), 10);
    move(id, 99);        // level 3 again: 10, the old level 3 gone
    EXPECT_EQ(mf->UndoLevel, 3);
    EXPECT_EQ(scalar("select count(*) from UndoDb.UndoLevel where UndoLevel>=3"), 1);
    mf->RedoBtnClick();  // nothing above
    EXPECT_EQ(positions().value(id), 99);
    mf->UndoBtnClick();  // level 4 taken (99), back to 10
    EXPECT_EQ(positions().value(id), 10);
    mf->RedoBtnClick();  // the change after the undo, not the state it replaced
    EXPECT_EQ(positions().value(id), 99);
    mf->UndoBtnClick();
    mf->UndoBtnClick();  // level 2: 10
    mf->UndoBtnClick();  // level 1: 0
    EXPECT_EQ(positions().value(id), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(History, MissingLevelMovesTheCounterOnly)
{
    const int id = addControl({{"Xpoz", 0}});
    move(id, 10);
    move(id, 20);
    exec("drop table UndoDb.Undo2");
    mf->UndoBtnClick();   // level 3 taken; level 2 missing
    EXPECT_EQ(mf->UndoLevel, 2);
    EXPECT_EQ(positions().value(id), 20);
    mf->UndoBtnClick();
    EXPECT_EQ(positions().value(id), 0);
}

TEST_F(History, FailedSnapshotLeavesNoPartialLevel)
{
    const int id = addControl({{"Xpoz", 0}});
    move(id, 10);   // level 1
    // Level 2 cannot get its table: the level row must not stay either.
    exec("create view UndoDb.Undo2 as select 1 as ID");
    move(id, 20);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().startsWith("A visszavonás mentés nem sikerült. Nem lehet visszavonni a műveletet. Hiba:"));
    EXPECT_EQ(mf->UndoLevel, 1);
    EXPECT_EQ(scalar("select count(*) from UndoDb.UndoLevel"), 1);
    EXPECT_EQ(positions().value(id), 20);   // the edit went ahead
    exec("drop view UndoDb.Undo2");
    mf->UndoBtnClick();   // level 2 taken now (20), level 1 restored
    EXPECT_EQ(positions().value(id), 0);
    EXPECT_EQ(scalar("select count(*) from controls"), 1);
}

TEST_F(History, PageFollowsTheRowsAndNothingStaysSelected)
{
    const int moved = addControl({{"Xpoz", 10}, {"Caption", "a"}});
    const int edited = addControl({{"Xpoz", 100}, {"Caption", "b"}});
    const int removed = addControl({{"Xpoz", 200}});
    pages->RebuildActivePage(true);
    QWidget *movedW = control(map1, name(map1, moved));
    ASSERT_NE(movedW, nullptr);
    mf->MakeUndo("x");
    exec("update controls set Xpoz=40 where id=" + QString::number(moved));
    exec("update controls set Caption='c' where id=" + QString::number(edited));
    exec("delete from controls where id=" + QString::number(removed));
    pages->FollowControlRows({moved}, {edited}, {}, {removed});
    ASSERT_EQ(control(map1, name(map1, moved)), movedW);
    EXPECT_EQ(movedW->x(), 40);
    EXPECT_EQ(control(map1, name(map1, removed)), nullptr);
    view.Select({moved});

    ASSERT_NE(mf->MapControls.FindID(moved), nullptr);
    mf->MapControls.FindID(moved)->Info = "X:40 Y:10\r\nBlock1.x";   // as a variable's figure labels itself

    mf->UndoBtnClick();
    EXPECT_EQ(control(map1, name(map1, moved)), movedW);   // moved in place, not rebuilt
    EXPECT_EQ(movedW->x(), 10);
    EXPECT_EQ(mf->MapControls.FindID(moved)->Info, "X:10 Y:10\r\nBlock1.x");   // the overlay's label follows
    ASSERT_NE(control(map1, name(map1, removed)), nullptr);   // built again
    EXPECT_NE(mf->MapControls.FindID(removed), nullptr);
    EXPECT_TRUE(view.sel.IsEmpty());
}

TEST_F(History, PagesNotShownFollowToo)
{
    const int other = addMap("Második");
    const int id = addControl({{"MapID", other}, {"Xpoz", 10}});
    ASSERT_TRUE(dm->MapsT->Locate("ID", other));
    pages->InsertMapControls(1, false);
    QWidget *w = control(other, name(other, id));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(tabs->currentWidget(), pages->FindMapPage(1, other));
    move(id, 70);
    pages->FollowControlRows({id}, {}, {}, {});
    ASSERT_EQ(w->x(), 70);
    mf->UndoBtnClick();
    EXPECT_EQ(control(other, name(other, id)), w);
    EXPECT_EQ(w->x(), 10);
}

TEST_F(History, VariableSnapshotOpensTheHistoryFirst)
{
    // Before designer mode opened the file (the variable commands run first).
    actions.reset();
    mf->TervezoModStatus = false;
    actions = std::make_unique<TDesignerActions>(mf.get(), &view);
    const int vars = scalar("select count(*) from ValuesSets");
    mf->MakeUndoValues("Új változó");
    EXPECT_EQ(mf->UndoValuesLevel, 1) << errors.join("\n").toStdString();
    EXPECT_EQ(scalar("select count(*) from UndoDb.UndoValues1"), vars);
    EXPECT_EQ(scalar("select count(*) from UndoDb.UndoPlc1"), scalar("select count(*) from Plc"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // One restore serves the variable levels too.
    exec("delete from ValuesSets");
    ASSERT_TRUE(actions->History().Restore(TDesignHistory::TKind::Values, 1));
    EXPECT_EQ(scalar("select count(*) from ValuesSets"), vars);
}

class DamagedHistory : public tvtest::DesignerFixture {
protected:
    void beforeDesign() override
    {
        dm->UndoConnection->Close();
        QFile file(TDesignHistory::FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, '\x5a'));
    }
};

TEST_F(DamagedHistory, IsReportedAndEditsGoAhead)
{
    const int id = addControl({{"Xpoz", 1}});
    const std::string before = dump();
    mf->MakeUndo("Move object");
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().startsWith("A visszavonás mentés nem sikerült. Nem lehet visszavonni a műveletet. Hiba:"))
        << errors.last().toStdString();
    EXPECT_EQ(dump(), before);
    exec("update controls set Xpoz=2 where id=" + QString::number(id));
    mf->UndoBtnClick();
    EXPECT_EQ(positions().value(id), 2);   // nothing restored over it
    view.Select({id});
    actions->toolDeleteBtnClick();         // the edit itself goes ahead
    EXPECT_EQ(scalar("select count(*) from controls where id=" + QString::number(id)), 0);
}

} // namespace

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
