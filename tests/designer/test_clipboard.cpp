// Copy, cut, delete and paste through the real clipboard file: placements
// in series, containers with their contents, new IDs and links, a damaged
// clipboard file and rows that cannot be pasted.
#include "DesignerFixture.h"
#include "maps/WidgetTestMain.h"
#include "common/Log.h"
#include "common/ProgramDir.h"
#include <QFile>

using namespace tv;
using tvtest::Row;

namespace {

class Clipboard : public tvtest::DesignerFixture {
protected:
    int rows(const QString &where = "1=1") { return scalar("select count(*) from controls where " + where); }
    int newest() { return scalar("select max(ID) from controls"); }
    int of(int id, const char *col) { return column(id, col).toInt(); }
};

TEST_F(Clipboard, PastesInSeriesByPlacement)
{
    const int id = addControl({{"Xpoz", 40}, {"YPoz", 50}, {"Width", 100}, {"Height", 20}});
    struct Case { int align; QList<QPair<int, int>> at; };
    const Case cases[] = {
        {1, {{140, 50}, {240, 50}, {340, 50}}},   // "Tőle jobbra" three times
        {0, {{44, 54}, {48, 58}}},                 // "x+4, y+4" twice
        {5, {{40, 50}, {40, 50}}},                 // "Nincs elhúzva", then "Mint az előbb"
        {3, {{40, 70}}},                           // "Alá"
    };
    for (const Case &c : cases) {
        view.Select({id});
        actions->toolCopyBtnClick();
        for (int i = 0; i < c.at.size(); ++i) {
            view.ClearSelection();
            actions->PasteItemClick(i == 0 ? c.align : -1);
            const int pasted = newest();
            EXPECT_EQ(of(pasted, "Xpoz"), c.at[i].first) << c.align;
            EXPECT_EQ(of(pasted, "YPoz"), c.at[i].second) << c.align;
            EXPECT_EQ(view.sel.IDs(), QList<int>{pasted});   // the pasted control ends selected
            EXPECT_NE(control(map1, name(map1, pasted)), nullptr);
        }
    }
    EXPECT_EQ(view.editMenus.count(false), view.editMenus.count(true));
    EXPECT_EQ(scalar("select count(*) from UndoDb.UndoLevel where Operation='Beillesztés'"), 8);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Clipboard, BlockStepIsItsWidthAndZOrderGoesOnTop)
{
    const int a = addControl({{"Xpoz", 0}, {"Width", 30}, {"Zorder", 7}});
    const int b = addControl({{"Xpoz", 50}, {"Width", 30}, {"Zorder", 3}});
    view.Select({a, b});
    actions->toolCopyBtnClick();
    view.ClearSelection();
    actions->PasteItemClick(1);
    ASSERT_EQ(rows(), 4);
    // The block is 80 wide; the old stacking order kept above every control.
    EXPECT_EQ(scalar("select Xpoz from controls where Zorder=8"), 130);
    EXPECT_EQ(scalar("select Xpoz from controls where Zorder=9"), 80);
}

TEST_F(Clipboard, ContainersGoWithTheirContentsAndPasteAsNewRows)
{
    // A page control, a chart on its second tab, a label inside the chart.
    const int pc = addControl({{"ControlType2", 2}, {"Caption", "A\nB"}, {"Width", 300}, {"Height", 200}});
    const int chart = addControl({{"ControlType", "8"}, {"ParentID", pc}, {"ParentPageIndex", 1}, {"Xpoz", 5}});
    const int label = addControl({{"ParentID", chart}, {"Xpoz", 6}});
    const int alone = addControl({{"Xpoz", 400}});
    const QString originals = QString("ID in (%1,%2,%3)").arg(pc).arg(chart).arg(label);

    view.Select({pc});
    actions->toolCopyBtnClick();
    EXPECT_EQ(int(Dm->ClipBoardT->RecordCount()), 3);
    EXPECT_TRUE(Dm->ClipBoardT->Locate("ID", label));   // clipboard rows keep the copied IDs

    view.ClearSelection();
    actions->PasteItemClick(5);
    ASSERT_EQ(rows(), 7);
    const int newPc = scalar("select ID from controls where ControlType2=2 and ID<>" + QString::number(pc));
    const int newChart = scalar("select ID from controls where ControlType='8' and ID<>" + QString::number(chart));
    const int newLabel = scalar("select max(ID) from controls where ParentID=" + QString::number(newChart));
    EXPECT_EQ(of(newChart, "ParentID"), newPc);
    EXPECT_EQ(of(newChart, "ParentPageIndex"), 1);
    EXPECT_GT(newLabel, 0);
    EXPECT_EQ(of(newLabel, "Xpoz"), 6);   // contents keep their place in the container
    EXPECT_EQ(rows("ParentID in (" + QString::number(pc) + "," + QString::number(chart) + ")"), 2);   // originals keep theirs

    // Cut and delete take the contents along, in one step each.
    view.Select({newPc});
    actions->toolDeleteBtnClick();
    EXPECT_EQ(rows(), 4);
    view.Select({pc});
    actions->toolCutBtnClick();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(rows(originals), 0);
    EXPECT_EQ(int(Dm->ClipBoardT->RecordCount()), 3);
    EXPECT_EQ(control(map1, name(map1, pc)), nullptr);
    EXPECT_EQ(mf->MapControls.FindID(label), nullptr);
    mf->UndoBtnClick();   // the cut comes back whole
    EXPECT_EQ(rows(originals), 3);
    (void)alone;
}

TEST_F(Clipboard, PasteIntoASelectedTabOrOntoThePage)
{
    const int pc = addControl({{"ControlType2", 2}, {"Caption", "A\nB"}, {"Width", 300}, {"Height", 200}});
    const int inner = addControl({{"ParentID", pc}, {"ParentPageIndex", 0}, {"Xpoz", 10}});
    view.Select({inner});
    actions->toolCopyBtnClick();

    view.SelectSheet(pc, 1);   // the second tab
    actions->PasteItemClick(1);
    int pasted = newest();
    EXPECT_EQ(of(pasted, "ParentID"), pc);
    EXPECT_EQ(of(pasted, "ParentPageIndex"), 1);
    EXPECT_EQ(of(pasted, "Xpoz"), 14);   // a step of 4 into a container

    view.ClearSelection();   // nothing selected: onto the page
    actions->PasteItemClick(5);
    pasted = newest();
    EXPECT_TRUE(column(pasted, "ParentID").toString().isEmpty());
}

TEST_F(Clipboard, NothingOutsideDesignerModeOrWithoutSelection)
{
    const int id = addControl({});
    actions->toolCopyBtnClick();   // empty selection
    EXPECT_EQ(int(Dm->ClipBoardT->RecordCount()), 0);
    view.Select({id});
    actions->toolCopyBtnClick();
    mf->TervezoModClick(false);
    ASSERT_FALSE(mf->TervezoModStatus);
    view.Select({id});
    actions->toolDeleteBtnClick();
    actions->PasteItemClick(1);
    EXPECT_EQ(rows(), 1);
}

TEST_F(Clipboard, BrokenRowsAreSkippedAndTheRestPastes)
{
    const int id = addControl({{"Xpoz", 10}});
    view.Select({id});
    actions->toolCopyBtnClick();
    Dm->ClipConnection->Execute("insert into ClipBoard (ID, ControlType, Xpoz, YPoz) values (900, '9', 1, 1)");
    Dm->ClipConnection->Execute("insert into ClipBoard (ID, ControlType, Xpoz, YPoz) values (901, '1', 'x', 1)");
    Dm->ClipBoardT->Requery();
    view.ClearSelection();
    actions->PasteItemClick(5);
    EXPECT_EQ(rows(), 2);
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log file is in the program's 8-bit code page: the plain part is compared.
    const QString text = QString::fromLatin1(log.readAll());
    EXPECT_EQ(text.count("sor kimarad. ID:"), 2) << text.toStdString();
    EXPECT_TRUE(text.contains("kimarad. ID:900") && text.contains("kimarad. ID:901"));
}

class DamagedClipboard : public tvtest::DesignerFixture {
protected:
    void beforeDesign() override
    {
        Dm->ClipBoardT->Close();
        Dm->ClipConnection->Close();
        QFile file(ProgramDir() + "ClipBoard.mdb");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, '\x5a'));
    }
};

TEST_F(DamagedClipboard, CutKeepsWhatItCouldNotStoreAndPasteSaysWhy)
{
    const int id = addControl({});
    view.Select({id});
    errors.clear();
    actions->toolCutBtnClick();
    EXPECT_EQ(scalar("select count(*) from controls"), 1);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().startsWith("Hiba a Clipboard tábla feltöltésekor.")) << errors.last().toStdString();
    errors.clear();
    actions->PasteItemClick(1);
    EXPECT_EQ(scalar("select count(*) from controls"), 1);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().startsWith("A beillesztés nem sikerült.")) << errors.last().toStdString();
    EXPECT_EQ(mf->UndoLevel, 0);   // the failed paste left no level behind
}

} // namespace

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
