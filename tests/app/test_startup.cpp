#include "app/core/MainForm.h"
#include "database/Dm.h"
#include "expression/Formula.h"
#include "database/dataset/DataSet.h"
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

TEST(Rights, LoginNeededForControl)
{
    struct Case { QString required, user; bool enterNeed, needed; };
    const Case cases[] = {
        {"0", "", false, false},  {"0", "", true, true},    {"0", "10", true, false},
        {"50", "40", false, true}, {"50", "50", false, false}, {"50", "", false, true},
        {"", "", false, false},   {"", "", true, true},     {"100", "100", true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LoginNeededForControl(c.required, c.user, c.enterNeed), c.needed)
            << c.required.toStdString() << "/" << c.user.toStdString() << "/" << c.enterNeed;
    // Without a login dialog a needed login is refused; a cancelled one too.
    TMainForm mf;
    EXPECT_TRUE(mf.UserOkForComp("0", nullptr));
    EXPECT_FALSE(mf.UserOkForComp("50", nullptr));
    mf.LoginDialog = [](QObject *) { return false; };
    EXPECT_FALSE(mf.UserOkForComp("50", nullptr));
}

TEST(Startup, ChartTabCaptions)
{
    TMemTable g("GrafikonT");
    g.SetFieldDefs({IntField("ID"), TextField("Grafikon", 30), BoolField("OnlyTreeRoot")});
    g.Open();
    g.AppendRecord({{"ID", 1}, {"Grafikon", ""}, {"OnlyTreeRoot", true}});   // a tree-only first row gets no tab either
    g.AppendRecord({{"ID", 2}, {"Grafikon", "Kazán"}, {"OnlyTreeRoot", false}});
    g.AppendRecord({{"ID", 3}, {"Grafikon", "Csak fa"}, {"OnlyTreeRoot", true}});
    g.AppendRecord({{"ID", 4}, {"Grafikon", ""}, {"OnlyTreeRoot", false}});
    EXPECT_EQ(ChartTabCaptions(g), QStringList({"Kazán", "ID:4"}));
}

TEST(Startup, FirstActivationOnTheDefaultProject)
{
    tvtest::ProgramFolder pf;
    TMainForm mf;
    mf.FormCreate();
    TDm dm;
    dm.Vars = mf.Vars;
    dm.ColorSchemaList = mf.ColorSchemaList;
    dm.DataModuleCreate();
    QStringList tabs;
    QObject::connect(&mf, &TMainForm::chartTabsChanged, [&](const QStringList &c) { tabs = c; });
    mf.FormActivate();

    EXPECT_EQ(mf.ScanTime, 500);   // the default row holds 0.5 s
    EXPECT_TRUE(mf.Calc->VarNameLiterals().contains(QChar(0x0151)));   // ő
    EXPECT_TRUE(mf.Calc->VarNameLiterals().contains('.'));
    EXPECT_EQ(tabs, QStringList({"Grafikon 1."}));
    EXPECT_EQ(dm.SettingsT->FieldByName("Zoom")->AsInteger(), 100);
    EXPECT_EQ(dm.SettingsT->FieldByName("RestartHours")->AsInteger(), 72);
    EXPECT_EQ(dm.SettingsT->FieldByName("PlcStatError")->AsFloat(), 90.0);
    dm.UserEventT->Requery();
    ASSERT_GE(dm.UserEventT->RecordCount(), 1);
    EXPECT_TRUE(dm.UserEventT->Locate("UserEvent", Variant("Program start..")));
    EXPECT_TRUE(pf.errors.isEmpty()) << pf.errors.join('|').toStdString();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
