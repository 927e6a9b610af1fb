// Entering and leaving designer mode on a real project: the rights, pages of
// pop-up-only maps, pop-ups closed and reopened, the backup, the kept
// snapshots, the zoom, and the variable commands' request.
#include "DesignerFixture.h"
#include "maps/WidgetTestMain.h"
#include "common/Clock.h"
#include "common/Log.h"
#include "app/core/events/EventLists.h"
#include "controls/Abra.h"
#include "database/Dm.h"
#include "maps/runtime/PopupMaps.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace tv;
using tvtest::Row;

namespace {

class DesignMode : public tvtest::MapFixture {
protected:
    void SetUp() override
    {
        MapFixture::SetUp();
        mf->Popups.Vars = mf->Vars;
        popupOnly = addMap("Csak felugró", {{"OnlyPopup", true}});
        fixed = addMap("Rögzített", {{"OnlyPopup", true}, {"NoClosePopup", true}});
        inTree = addMap("Fában", {{"OnlyPopup", true}, {"Tree", 1}});
        pages->InsertMapControls(1, true);
        actions = std::make_unique<TDesignerActions>(mf.get(), &view);
    }
    void TearDown() override
    {
        actions.reset();
        DesignerMode = false;
        MapFixture::TearDown();
    }
    bool tabShown(int mapID)
    {
        QWidget *sheet = pages->FindMapPage(1, mapID);
        return sheet && tabs->isTabVisible(tabs->indexOf(sheet));
    }
    int popupsOpen() { return int(mf->Popups.PopupMapList.size()); }
    int popupOnly = 0, fixed = 0, inTree = 0;
    tvtest::SelectionView view;
    std::unique_ptr<TDesignerActions> actions;
};

TEST_F(DesignMode, OnlyAnAdministratorEntersByAnyPath)
{
    mf->Admin100 = false;
    mf->DesignStartBtnClick();
    mf->EnterDesign();
    mf->TervezoModClick();
    EXPECT_FALSE(mf->TervezoModStatus);
    EXPECT_FALSE(DesignerMode);
    EXPECT_FALSE(tabShown(popupOnly));
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(log.readAll()).count("nincs rendszergazda jogosults"), 3);
}

TEST_F(DesignMode, EnterBuildsEveryPageAndClosesPopupsLeaveRestores)
{
    mf->Popups.PopupMap(false, popupOnly);
    mf->Popups.PopupMap(false, fixed);
    ASSERT_EQ(popupsOpen(), 2);
    ASSERT_EQ(pages->FindMapPage(1, popupOnly), nullptr);   // a pop-up-only map has no page yet
    mf->Admin100 = true;
    mf->HandleEventTimer->start();
    mf->DesignStartBtnClick();
    ASSERT_TRUE(mf->TervezoModStatus);
    EXPECT_TRUE(DesignerMode);
    EXPECT_FALSE(mf->HandleEventTimer->isActive());
    EXPECT_EQ(popupsOpen(), 0);
    for (int id : {map1, popupOnly, fixed, inTree})
        EXPECT_TRUE(tabShown(id)) << id;
    EXPECT_TRUE(Dm->ClipBoardT->Active());

    tabs->setCurrentWidget(pages->FindMapPage(1, popupOnly));
    const TDateTime before = TClock::Now();
    mf->DesignStopBtnClick();
    EXPECT_FALSE(mf->TervezoModStatus);
    EXPECT_FALSE(DesignerMode);
    EXPECT_GE(mf->TervezoModLastTime, before);
    EXPECT_FALSE(tabShown(popupOnly));
    EXPECT_FALSE(tabShown(fixed));
    EXPECT_TRUE(tabShown(inTree));
    EXPECT_TRUE(tabShown(map1));
    EXPECT_TRUE(tabs->isTabVisible(tabs->currentIndex()));   // the hidden active page gave way
    ASSERT_EQ(popupsOpen(), 1);   // the map that is never closed opens again
    EXPECT_EQ(mf->Popups.PopupMapList.first()->Tag, fixed);
    EXPECT_FALSE(Dm->ClipBoardT->Active());
    // The design database's backup comes beside the window's thread.
    QTRY_VERIFY_WITH_TIMEOUT(errors.join('\n').contains("Adatbázis mentés: "), 10000);
    EXPECT_FALSE(QDir(DbPath + "BACKUP").entryList(QDir::Files).isEmpty());
}

TEST_F(DesignMode, LeavingKeepsAtMost200Snapshots)
{
    mf->Admin100 = true;
    mf->EnterDesign();
    for (int i = 0; i < 201; ++i)
        mf->MakeUndo("Move object");
    mf->DesignStopBtnClick();
    QStringList names = Dm->UndoConnection->TableNames().filter(QRegularExpression("^Undo\\d+$"));
    // At most 200 remain, the newest ones (the data module's trim leaves 199 of a gapless run).
    EXPECT_LE(names.size(), 200);
    EXPECT_GE(names.size(), 199);
    EXPECT_FALSE(names.contains("Undo2"));
    EXPECT_TRUE(names.contains("Undo3") && names.contains("Undo201"));
    QTRY_VERIFY_WITH_TIMEOUT(errors.join('\n').contains("Adatbázis mentés"), 10000);
}

TEST_F(DesignMode, ZoomAndRebuildLeaveDesignerModeFirst)
{
    mf->Admin100 = true;
    mf->EnterDesign();
    mf->SetZoom(150);
    EXPECT_FALSE(mf->TervezoModStatus);
    EXPECT_FALSE(tabShown(popupOnly));
    mf->EnterDesign();
    pages->RebuildAll();
    EXPECT_FALSE(mf->TervezoModStatus);
    QTRY_VERIFY_WITH_TIMEOUT(errors.join('\n').count("Adatbázis mentés") == 2, 10000);
}

TEST_F(DesignMode, RecordCommandsAskForDesignerMode)
{
    mf->Admin100 = true;
    mf->UjValueBtnClick();   // no variable dialog here: it prepares and stops
    EXPECT_EQ(mf->UndoValuesLevel, 1);   // its snapshot came before the mode
    QTRY_VERIFY_WITH_TIMEOUT(mf->TervezoModStatus, 5000);
    mf->DesignStopBtnClick();
    // The events page's record delete asks the same way.
    ASSERT_TRUE(mf->EventLists()->EnterDesign);
    mf->EventLists()->EnterDesign();
    EXPECT_FALSE(mf->TervezoModStatus);   // queued, as the window message is
    QTRY_VERIFY_WITH_TIMEOUT(mf->TervezoModStatus, 5000);
}

} // namespace

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
