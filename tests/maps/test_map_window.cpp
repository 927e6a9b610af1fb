// The map tab of the main window: pages built at start-up at the stored zoom,
// and the zoom submenu driven through its keyboard shortcut.
#include "app/core/MainForm.h"
#include "app/ui/MainFormView.h"
#include "common/IniFile.h"
#include "controls/KvScrollBox.h"
#include "database/ColorSchema.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "maps/MapPages.h"
#include "support/TestEnv.h"
#include "StartedWindow.h"
#include "designer/MapFormView.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tv;

using Started = tvtest::StartedWindow;

TEST(MapWindow, StartupBuildsPagesAndShortcutZooms)
{
    Started st;
    TMainForm &core = st.core;
    TMainFormView &view = st.view;
    TDm &dm = st.dm;
    // The zoom has to be posted before the window is shown, because the first activation builds
    // the pages with it. The table holds percent and the form a factor: 120 becomes 1.2.
    dm.SettingsT->Edit();
    dm.SettingsT->FieldByName("Zoom")->SetAsInteger(120);
    dm.SettingsT->Post();

    view.show();   // the first activation builds the pages
    // Activation finishes from the event loop, so the test has to keep events running instead of
    // checking straight after show().
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.FirstActivation; }, 10000));
    EXPECT_DOUBLE_EQ(core.FZoom, 1.2);
    ASSERT_EQ(view.MapPages->count(), 1);   // the project's default page
    auto *pages = dynamic_cast<TMapPages *>(core.MapScreens);
    ASSERT_NE(pages, nullptr);
    TKvScrollBox *box = pages->BoxOf(view.MapPages->widget(0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(view.Pages->currentWidget(), view.Page("TerkepTab"));   // the first page the user may see

    // Kept for the end of the test, where the same action must have lost its check mark. The menu
    // therefore has to keep its actions through a zoom.
    QAction *checked = nullptr;
    for (QAction *a : pages->ZoomMenu()->actions())
        if (a->isChecked())
            checked = a;
    ASSERT_NE(checked, nullptr);
    EXPECT_EQ(checked->text(), "120%");
    EXPECT_EQ(pages->TerkepMenu()->actions().first()->text(), "Nagyítás");

    view.Pages->setCurrentWidget(view.Page("TerkepTab"));
    view.activateWindow();
    // Qt delivers shortcuts only to the active window, so the key press has to wait for the
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(view.MapPages->isVisible());
    ASSERT_TRUE(view.MapPages->isEnabled());
    // Ctrl+F9 selects 90%, which gives the factor 0.9.
    QTest::keyClick(view.MapPages, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(core.FZoom, 0.9);
    EXPECT_EQ(checked->isChecked(), false);
}

TEST(MapWindow, StartupOpensFramelessPopupsAndShowsTheFirstAllowedPage)
{
    Started st;
    TMainForm &core = st.core;
    TMainFormView &view = st.view;
    TDm &dm = st.dm;
    // The first page needs rights nobody has; the second is open to all.
    dm.MapsT->First();
    dm.MapsT->Edit();
    dm.MapsT->FieldByName("Rights")->SetAsString("90");
    dm.MapsT->Post();
    dm.MapsT->AppendRecord({{"MapName", "Nyitott"}, {"Color", 0xFFFFFF}});
    // AppendRecord leaves the cursor on the new row, so its ID can be read here.
    const int open = int(dm.MapsT->FieldByName("ID")->AsInteger());
    dm.MapsT->AppendRecord({{"MapName", "Mindig kint"}, {"Color", 0xFFFFFF}, {"OnlyPopup", true}, {"NoClosePopup", true}});
    const int fixed = int(dm.MapsT->FieldByName("ID")->AsInteger());
    dm.MapsT->Requery();

    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.FirstActivation; }, 10000));
    EXPECT_EQ(view.Pages->currentWidget(), view.Page("TerkepTab"));
    auto *pages = dynamic_cast<TMapPages *>(core.MapScreens);
    ASSERT_NE(pages, nullptr);
    // The tabs must start on the second row, as the first asks for rights 90. The 1 stands for the
    // main window; extra monitors count from 2.
    EXPECT_EQ(view.MapPages->currentWidget(), pages->FindMapPage(1, open));
    ASSERT_EQ(core.Popups.PopupMapList.size(), 1);
    // The popup carries the ID of its map row in Tag, which ties it to the third row.
    EXPECT_EQ(core.Popups.PopupMapList.first()->Tag, fixed);
    EXPECT_TRUE(core.Popups.PopupMapList.first()->NoClose);
}

TEST(MapWindow, PageDialogRenamesAndRecoloursTheTab)
{
    Started st;
    TMainForm &core = st.core;
    TMainFormView &view = st.view;
    TDm &dm = st.dm;
    dm.MainWindow = &core;   // the table rules reach the window, as at start-up
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.FirstActivation; }, 10000));
    auto *pages = dynamic_cast<TMapPages *>(core.MapScreens);
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(view.MapPages->count(), 1);
    // Remembered to prove that the dialog changes the existing tab in place instead of building a
    // new one.
    QWidget *sheet = view.MapPages->widget(0);
    // The dialog edits the row under the cursor, so the cursor has to be on the row of the tab
    // that is checked.
    dm.MapsT->First();
    ASSERT_EQ(view.MapPages->tabText(0), dm.MapsT->FieldByName("MapName")->AsString());

    // The operator types a new caption and picks red in the page dialog.
    core.ShowMapForm = [](TDataSet &maps, std::function<void(bool)> done) {
        // The dialog is never executed: it is filled in and its OK button clicked directly, so no
        // modal loop blocks the test.
        TMapFormView d(maps);
        d.MapName->setText("Átnevezett lap");
        // TColor keeps red in the low byte, so 0x0000FF is red and not blue. findData gives -1 for
        // a missing colour, which the next check catches.
        d.Color->setCurrentIndex(d.Color->findData(QVariant::fromValue<qlonglong>(0x0000FF)));
        EXPECT_GE(d.Color->currentIndex(), 0);
        QTest::mouseClick(d.findChild<QPushButton *>("OkBtn"), Qt::LeftButton);
        // Called before the lambda returns, so the result can be checked right after
        // ModPageBtnClick.
        done(d.result() == QDialog::Accepted);
    };
    core.ModPageBtnClick();
    ASSERT_EQ(view.MapPages->count(), 1);
    EXPECT_EQ(view.MapPages->widget(0), sheet);
    EXPECT_EQ(view.MapPages->tabText(0), "Átnevezett lap");
    // A child widget paints its palette's Window colour only with this flag set; the palette alone
    // would not show.
    EXPECT_TRUE(sheet->autoFillBackground());
    EXPECT_EQ(sheet->palette().color(QPalette::Window), QColor(Qt::red));
    ASSERT_NE(pages->BoxOf(sheet), nullptr);
    EXPECT_EQ(pages->BoxOf(sheet)->Color(), TColor(0x0000FF));
}

int main(int argc, char **argv)
{
    // Has to exist before any test creates a widget, and to outlive the whole run.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
