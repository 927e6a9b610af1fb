/*
 * Checks that the main window follows its core form: the tests change or call TMainForm and read
 * the effect from the widgets of TMainFormView. The view takes a pointer to the core, so it is
 * declared after it and destroyed first. Each test has its own program folder, and the last one
 * also uses its list of reported errors. FormCreate comes before any check of the splash or the
 * inner pages, and the first FormActivate ends the splash.
 */
#include "app/core/MainForm.h"
#include "app/ui/Application.h"
#include "app/ui/LogoBox.h"
#include "app/ui/MainFormView.h"
#include "app/ui/windows/HelpKeys.h"
#include "charts/runtime/ChartScreens.h"
#include "charts/ui/GrafikonView.h"
#include "database/dataset/DataSet.h"
#include "support/TestEnv.h"
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace tv;

TEST(MainWindow, ShowsErrorLineSplashAndPages)
{
    tvtest::ProgramFolder pf;
    TMainForm core;
    TMainFormView view(&core);
    view.FormCreate();
    ASSERT_NE(view.LogoBox, nullptr);
    core.SetInf("Adatbázis megnyitása", 3);
    EXPECT_EQ(view.LogoBox->InfoText(), "Adatbázis megnyitása");
    EXPECT_EQ(view.LogoBox->Progress(), 3);

    // The error line is a single line, so the carriage return in the message has to turn into a
    // space.
    core.WErrorInfo("Az adatbázis nem nyitható meg!\rnincs fájl");
    EXPECT_EQ(view.ErrorInfo->text(), "Az adatbázis nem nyitható meg! nincs fájl");
    EXPECT_EQ(view.Pages->tabText(view.Pages->indexOf(view.Page("TerkepTab"))), "  Térkép   ");
    EXPECT_FALSE(view.Pages->isTabVisible(view.Pages->indexOf(view.Page("WeatherTab"))));
    // count() includes hidden tabs, so this number changes when a settings page is added or
    // removed, not when one is hidden.
    EXPECT_EQ(view.SetPages->count(), 17);
    // The chart tab's widgets are the main window's chart screens.
    EXPECT_EQ(core.ChartScreens, static_cast<TChartScreens *>(view.GrafikonView));

    // The test has not shown the window; the picture must still come out at exactly this size.
    view.resize(640, 480);
    ASSERT_TRUE(view.SaveScreenshotJpeg(pf.path("shot.jpg")));
    QImage shot(pf.path("shot.jpg"));
    EXPECT_EQ(shot.size(), QSize(640, 480));

    // Activating the core frees the view's splash and clears the pointer, so LogoBox must not be
    // used after this.
    core.FormActivate();
    EXPECT_EQ(view.LogoBox, nullptr);   // freed at the end of the first activation
    EXPECT_EQ(view.Pages->currentWidget(), view.Page("NevjegyTab"));
}

// The two times are assigned with no refresh call afterwards, so the style has to deliver the
// current values whenever it is asked. Two different pairs rule out a fixed or remembered value.
TEST(MainWindow, ToolTipTimingFollowsTheMainForm)
{
    tvtest::ProgramFolder pf;
    TMainForm core;
    TMainFormView view(&core);
    QLabel styled;
    // Qt gives such a widget a style object of its own, so it is queried separately from the
    // application's style.
    styled.setStyleSheet("color: blue;");   // a widget with its own style sheet follows too
    for (const auto &[pause, hide] : {std::pair{200, 3000}, std::pair{1234, 4321}}) {
        core.HintPause = pause;
        core.HintHidePause = hide;
        EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), pause);
        EXPECT_EQ(styled.style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, &styled), pause);
        EXPECT_EQ(styled.style()->styleHint(QStyle::SH_ToolTip_FallAsleepDelay, nullptr, &styled), hide);
    }
}

TEST(MainWindow, AboutPageHasItsInnerPagesWithoutTabs)
{
    tvtest::ProgramFolder pf;
    TMainForm core;
    TMainFormView view(&core);
    view.FormCreate();
    auto *inner = view.Page("NevjegyTab")->findChild<QTabWidget *>("NevjegyPages");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner, view.NevjegyPages);
    EXPECT_EQ(inner->currentIndex(), 0);
    view.resize(800, 600);
    view.show();
    // Checked only after show(), because before that every child reports itself as not visible.
    EXPECT_FALSE(inner->tabBar()->isVisible());
    auto *history = inner->widget(0)->findChild<QTextEdit *>("HistoryEdit");
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->isVisible());
    // The text on the inner page and the tab widget around it give different keywords, so the
    // nearer one must win.
    EXPECT_EQ(HelpKeywordOfWidget(history), "topic3");
    EXPECT_EQ(HelpKeywordOfWidget(inner), "topic2");
}

// The fixed map tree sits beside the map pages, not over their tabs.
TEST(MainWindow, MapTreePanelBesideTheMapPages)
{
    tvtest::ProgramFolder pf;
    TMainForm core;
    TMainFormView view(&core);
    view.resize(1000, 700);
    view.Pages->setCurrentWidget(view.Page("TerkepTab"));
    view.show();
    TTreeSetup s;
    s.Maps.PanelVisible = true;
    s.Maps.Width = 180;
    s.Roots = {TTreeNode{"Térképek", {TTreeNode{"Kazánház", {}}}}, TTreeNode{"Grafikonok", {}}};
    view.GrafikonView->ShowTrees(s);
    QWidget *panel = view.GrafikonView->MapsTreePanel;
    // The layout settles in the event loop, so the geometry is read only once the panel is visible
    // and has a real height.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible() && panel->height() > 300; }, 2000))
        << panel->height();
    // Both rectangles are mapped to window coordinates, as positions relative to different parents
    // could not be compared.
    const QRect tree(panel->mapTo(&view, QPoint(0, 0)), panel->size());
    const QRect pagesRect(view.MapPages->mapTo(&view, QPoint(0, 0)), view.MapPages->size());
    EXPECT_FALSE(tree.intersects(pagesRect));
    EXPECT_EQ(tree.width(), 180);
    // QRect::right() is left + width - 1: a panel at 0 with width 180 ends at 179, so the pages
    // may start at 180.
    EXPECT_LT(tree.right(), pagesRect.left());
}

TEST(MainWindow, UnhandledExceptionReachesTheErrorLine)
{
    tvtest::ProgramFolder pf;
    QObject target;
    QObject::connect(&target, &QObject::objectNameChanged, [] { throw tv::EDatabaseError("elveszett kapcsolat"); });
    // Queued, so the exception is thrown while an event is being delivered and not directly into
    // the test body. Setting the name from empty to "x" is what emits the signal.
    QMetaObject::invokeMethod(&target, [&] { target.setObjectName("x"); }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    // Reaching this line shows that the exception did not leave processEvents().
    ASSERT_EQ(pf.errors.size(), 1);
    EXPECT_EQ(pf.errors[0], "NEM KEZELT KIVÉTEL!!! elveszett kapcsolat");
}

int main(int argc, char **argv)
{
    // One application object serves all the tests and has to outlive their widgets.
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
