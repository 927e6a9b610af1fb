#include "app/core/MainForm.h"
#include "support/TestEnv.h"
#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace tv;

TEST(Startup, ScanTimeFromSetting)
{
    EXPECT_EQ(ScanTimeFromSetting(0.05), 100);
    EXPECT_EQ(ScanTimeFromSetting(1.5), 1500);
    EXPECT_EQ(ScanTimeFromSetting(0), 100);
    EXPECT_EQ(ScanTimeFromSetting(0.5), 500);
    EXPECT_EQ(ScanTimeFromSetting(-3), 100);
}

TEST(Startup, CommandLineCommunicationMode)
{
    struct Case { QStringList params; TCommMode mode; };
    const Case cases[] = {
        {{}, TCommMode::OnLine},
        {{"offline", "ONLINE"}, TCommMode::OnLine},
        {{"OFFLINE"}, TCommMode::OffLine},
        {{"x", "SiMuLaToR"}, TCommMode::Simulator},
        {{"ONLINE", "simulator"}, TCommMode::Simulator},
        {{"a", "b", "OFFLINE"}, TCommMode::OnLine},   // only the first two count
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommModeFromParams(c.params), c.mode) << c.params.join(' ').toStdString();
}

TEST(Startup, FirstActivationRunsOnceAndMakesBlockFolder)
{
    tvtest::ProgramFolder pf;
    TMainForm mf({"OFFLINE"});
    mf.FormCreate();
    EXPECT_TRUE(QDir(pf.path("LOG")).exists());
    const TDateTime started = mf.StartUpTime;
    int splashes = 0;
    QObject::connect(&mf, &TMainForm::splashInfo, [&](const QString &, int) { ++splashes; });
    mf.FormActivate();
    EXPECT_FALSE(mf.FirstActivation);
    EXPECT_EQ(mf.CommMode, TCommMode::OffLine);
    EXPECT_TRUE(QDir(pf.path("Blocks")).exists());
    EXPECT_EQ(mf.BlockDir, pf.path("Blocks"));
    EXPECT_TRUE(mf.Timer1->isActive());
    EXPECT_EQ(splashes, 6);
    mf.FormActivate();   // later activations: the short prologue only
    EXPECT_EQ(splashes, 6);
    EXPECT_EQ(mf.StartUpTime, started);   // run time counts from the process start
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
