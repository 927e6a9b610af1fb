// The live chart fed by the real data logger: after every saving pass the
// refresh shows what a full rebuild shows.
#include "ChartFixture.h"
#include "app/logging/DataLogger.h"
#include "database/vars/Var.h"

#include <QCoreApplication>

using namespace tv;
using namespace tvtest;

TEST_F(ChartFixture, RefreshAfterSavingPassesEqualsARebuild)
{
    Variable(501, "Nyomás");
    TVarRow r;
    r.ID = 501;
    r.ValueName = "Nyomás";
    r.SaveFlag = 0;   // a row on every change
    r.Scale = 1;
    TVar *v = p.vars.Add(r, false);
    p.vars.Sort();
    v->ResetSavedData(p.dm->ConnectData);
    TDataLogger log;
    log.Vars = &p.vars;
    log.Data = p.dm->ConnectData;
    log.Design = p.dm->Connection;
    log.SavingPC = true;
    log.OldMin = TClock::NowQ().time().minute();
    int refreshes = 0;
    log.Hooks.RefreshChartPage = [&] {
        page.WMGrafikonRefresh();
        ++refreshes;
    };

    const int g = Chart("Élő", At(10, 11), At(10, 12, 10), 1.0 / 24, true);
    LineOpts off;
    off.offset = 0.5;
    const int l = Line(g, 501, off);
    v->Value = 1.0;
    log.AdatMentes();
    page.StartGrafikonBtnClick();
    for (int i = 0; i < 5; ++i) {
        TClock::AdvanceTestTime(20000);
        v->Value = i % 2 ? TVarValue::Null() : TVarValue(double(i));
        log.AdatMentes();
    }
    ASSERT_GT(refreshes, 0);
    page.WMGrafikonRefresh();   // the message after the last pass
    const TChartPoints refreshed = LineOf(l)->Points;
    page.StartGrafikonBtnClick();
    EXPECT_EQ(refreshed, LineOf(l)->Points);
    EXPECT_EQ(refreshed.first().Y, 1.5);   // the offset is added
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
