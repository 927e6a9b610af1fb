// Map windows on extra monitors, on an offscreen platform with two screens.
#include "MapFixture.h"
#include "WidgetTestMain.h"
#include "maps/MonitorForm.h"
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>

using namespace tv;

namespace {
class Monitors : public tvtest::MapFixture {};
} // namespace

TEST_F(Monitors, ThreeAskedTwoScreensGiveOneMonitorWindow)
{
    if (QGuiApplication::screens().size() != 2)
        GTEST_SKIP() << "two screens";
    dm->SettingsT->Edit();
    dm->SettingsT->FieldByName("Monitors")->SetAsInteger(3);
    dm->SettingsT->Post();
    const int t = addControl({{"Caption", "monitor"}});
    mf->SetZoom(100);
    TMonitorForm *second = pages->MonitorForm(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pages->MonitorForm(3), nullptr);
    EXPECT_EQ(second->MonitorID(), 2);
    EXPECT_EQ(second->geometry(), QGuiApplication::screens()[1]->geometry());
    // Its pages are built like the main window's, its clocks and texts its own.
    QWidget *page = pages->FindMapPage(2, map1);
    ASSERT_NE(page, nullptr);
    EXPECT_NE(pages->BoxOf(page)->FindComponent(name(map1, t)), nullptr);
    pages->ShowMonitorWindows();
    EXPECT_TRUE(second->isVisible());

    // SetMonitorID outside the screens leaves the window where it is.
    const QRect where = second->geometry();
    second->SetMonitorID(3);
    EXPECT_EQ(second->MonitorID(), 2);
    EXPECT_EQ(second->geometry(), where);
    // 1 is a monitor but not one of the extra windows: only the number changes.
    second->SetMonitorID(1);
    EXPECT_EQ(second->MonitorID(), 1);
    EXPECT_EQ(second->geometry(), where);
    second->SetMonitorID(2);

    // A rebuild frees and re-creates the monitor window.
    QPointer<TMonitorForm> old = second;
    mf->SetZoom(120);
    EXPECT_TRUE(old.isNull());
    EXPECT_NE(pages->MonitorForm(2), nullptr);
}

TEST_F(Monitors, ThreeScreensGiveEachMonitorWindowItsScreen)
{
    if (QGuiApplication::screens().size() != 3)
        GTEST_SKIP() << "three screens";
    dm->SettingsT->Edit();
    dm->SettingsT->FieldByName("Monitors")->SetAsInteger(3);
    dm->SettingsT->Post();
    mf->SetZoom(100);
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int n : {2, 3}) {
        TMonitorForm *form = pages->MonitorForm(n);
        ASSERT_NE(form, nullptr) << n;
        EXPECT_EQ(form->geometry(), screens[n - 1]->geometry()) << n;
    }
    pages->ShowMonitorWindows();
    EXPECT_TRUE(pages->MonitorForm(3)->isVisible());
    // The second window moved to the third screen and back.
    TMonitorForm *second = pages->MonitorForm(2);
    second->SetMonitorID(3);
    EXPECT_EQ(second->geometry(), screens[2]->geometry());
    second->SetMonitorID(2);
    EXPECT_EQ(second->geometry(), screens[1]->geometry());
    second->SetMonitorID(4);
    EXPECT_EQ(second->MonitorID(), 2);
}

TEST_F(Monitors, ClocksOnBothWindowsKeepTicking)
{
    dm->SettingsT->Edit();
    dm->SettingsT->FieldByName("Monitors")->SetAsInteger(2);
    dm->SettingsT->Post();
    const int clock = addControl({{"ControlType2", 8}, {"Caption", "hh:nn:ss"}});
    mf->SetZoom(100);
    auto *mainClock = qobject_cast<TBlinkText *>(box(map1)->FindComponent(name(map1, clock)));
    auto *monClock = qobject_cast<TBlinkText *>(pages->BoxOf(pages->FindMapPage(2, map1))->FindComponent(name(map1, clock)));
    ASSERT_TRUE(mainClock && monClock);
    EXPECT_EQ(mf->ClockControls.Count(), 2);
    mf->ClockControls.TimeText = [](const QString &) { return QStringLiteral("tick"); };
    mf->ClockControls.RefresClocks();
    EXPECT_EQ(mainClock->Caption(), "tick");
    EXPECT_EQ(monClock->Caption(), "tick");
}

int main(int argc, char **argv)
{
    return tvtest::RunWidgetTests(argc, argv, qEnvironmentVariableIntValue("TV_TEST_SCREENS") == 3 ? 3 : 2);
}
