#include "app/core/MainForm.h"
#include "app/ui/Application.h"
#include "app/ui/LogoBox.h"
#include "app/ui/MainFormView.h"
#include "charts/ui/GrafikonView.h"
#include "database/dataset/DataSet.h"
#include "support/TestEnv.h"
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTabWidget>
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

    core.WErrorInfo("Az adatbázis nem nyitható meg!\rnincs fájl");
    EXPECT_EQ(view.ErrorInfo->text(), "Az adatbázis nem nyitható meg! nincs fájl");
    EXPECT_EQ(view.Pages->tabText(view.Pages->indexOf(view.Page("TerkepTab"))), "  Térkép   ");
    EXPECT_FALSE(view.Pages->isTabVisible(view.Pages->indexOf(view.Page("WeatherTab"))));
    EXPECT_EQ(view.SetPages->count(), 17);
    // The chart tab's widgets are the main window's chart screens.
    EXPECT_EQ(core.ChartScreens, static_cast<TChartScreens *>(view.GrafikonView));

    view.resize(640, 480);
    ASSERT_TRUE(view.SaveScreenshotJpeg(pf.path("shot.jpg")));
    QImage shot(pf.path("shot.jpg"));
    EXPECT_EQ(shot.size(), QSize(640, 480));

    core.FormActivate();
    EXPECT_EQ(view.LogoBox, nullptr);   // freed at the end of the first activation
    EXPECT_EQ(view.Pages->currentWidget(), view.Page("NevjegyTab"));
}

TEST(MainWindow, UnhandledExceptionReachesTheErrorLine)
{
    tvtest::ProgramFolder pf;
    QObject target;
    QObject::connect(&target, &QObject::objectNameChanged, [] { throw tv::EDatabaseError("elveszett kapcsolat"); });
    QMetaObject::invokeMethod(&target, [&] { target.setObjectName("x"); }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    ASSERT_EQ(pf.errors.size(), 1);
    EXPECT_EQ(pf.errors[0], "NEM KEZELT KIVÉTEL!!! elveszett kapcsolat");
}

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
