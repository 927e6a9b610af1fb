/*
 * Checks the rights rules on two levels. The first three tests pass plain strings and flags to
 * UserHasRight, MapMayStay and ComputeRights and compare the results, with no window or database
 * involved. The last one starts the project, builds the main window and checks that
 * BeallitasokEngedelyezese carries the rights over to tabs, buttons, communication mode and the
 * user list. The logged-in user is the current UserNowT record, so LogIn may run only after the
 * project has started, and nothing in the window follows until the rights are applied.
 */
#include "app/core/MainForm.h"
#include "app/core/pages/Rights.h"
#include "app/ui/Application.h"
#include "app/ui/MainFormView.h"
#include "app/ui/CycleViews.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "support/MainWindowProject.h"
#include "support/TestEnv.h"
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace tv;

TEST(Rights, UserHasRight)
{
    // Two conditions must both hold: the user's level reaches the needed one, and the groups are
    // equal if one is asked for. Level 100 skips the group check. Levels are strings, so blanks
    // around a number are tolerated: " 70 " is met by 70.
    struct Case {
        const char *need, *needGroup, *user, *userGroup;
        bool ok;
    } cases[] = {
        {"abc", "", "", "", true},        // non-numeric level counts as 0, also for nobody
        {"", "", "", "", true},
        {"10", "", "", "", false},        // nobody has rights 0
        {"50", "", "50", "", true},
        {"80", "", "50", "", false},
        {"0", "A", "90", "a", false},     // groups compare case-sensitively
        {"0", "A", "90", "A", true},
        {"100", "B", "100", "A", true},   // the administrator passes any group
        {" 70 ", "", "70", "", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UserHasRight(c.need, c.needGroup, c.user, c.userGroup), c.ok)
            << c.need << "/" << c.needGroup << " user " << c.user << "/" << c.userGroup;
}

TEST(Rights, MapMayStayAfterRightsChange)
{
    EXPECT_FALSE(MapMayStay("80", "", "50", ""));
    EXPECT_TRUE(MapMayStay("", "", "", ""));
    EXPECT_TRUE(MapMayStay("100", "X", "100", ""));    // administrator without group
    // Differs from UserHasRight, where level 100 passes any group: here the administrator is
    // exempt only without a group of his own, so Y against X fails.
    EXPECT_FALSE(MapMayStay("0", "X", "100", "Y"));    // with a group the map's group counts
    EXPECT_TRUE(MapMayStay("50", "Y", "60", "Y"));
}

TEST(Rights, StateByLevelAndSettings)
{
    // The first line of flags is input, the second the expected state. The row with 95 shows that
    // the maps-only setting does not take the settings page from a level of 90 or more, while an
    // empty level loses it.
    struct Case {
        const char *rights;
        bool usersEdit, eventsUnder90, onlyMaps;
        bool admin100, admin90, userTab, alarmTab, settingsTab, aktualTab, simulatorTab, userEventPanel;
    } cases[] = {
        {"", false, false, false, false, false, false, false, true, false, false, false},
        {"", false, true, true, false, false, false, true, false, false, false, false},
        {"40", true, false, false, false, false, false, false, true, false, false, false},
        {"60", false, false, false, false, false, false, false, true, false, false, false},
        {"60", true, false, false, false, false, true, false, true, false, false, false},
        {"95", false, false, true, false, true, true, true, true, false, false, true},
        {"100", false, false, true, true, true, true, true, true, true, true, true},
    };
    for (const Case &c : cases) {
        TRightsInput in;
        in.Rights = c.rights;
        in.UsersEditUsers = c.usersEdit;
        in.EventsTabsVisibleUneder90 = c.eventsUnder90;
        in.OnlyMapsAndGraphs = c.onlyMaps;
        const TRightsState s = ComputeRights(in);
        // Adds the level to any failure message, since the checks below do not name their row.
        SCOPED_TRACE(std::string("rights ") + c.rights);
        EXPECT_EQ(s.Admin100, c.admin100);
        EXPECT_EQ(s.Admin90, c.admin90);
        // value() gives false for a missing key, so here an unlisted widget counts the same as a
        // hidden one.
        EXPECT_EQ(s.Visible.value("UserTab"), c.userTab);
        EXPECT_EQ(s.Visible.value("AlarmTab"), c.alarmTab);
        EXPECT_EQ(s.Visible.value("SettingsTab"), c.settingsTab);
        EXPECT_EQ(s.Visible.value("AktualTab"), c.aktualTab);
        EXPECT_EQ(s.Visible.value("SimulatorTab"), c.simulatorTab);
        EXPECT_EQ(s.Visible.value("UserEventPanel"), c.userEventPanel);
        // Only level 100 sees the user list unfiltered; everyone below it gets a filter.
        EXPECT_EQ(s.UsersFilter.isEmpty(), c.admin100);
    }
    TRightsInput none;
    // No login counts as level 0, and the same "below your own level" rule then gives a filter
    // that no level from 0 up can match.
    EXPECT_EQ(ComputeRights(none).UsersFilter, "Rights<0");
    // The default of true makes a missing entry fail, so the key must be present and explicitly
    // false.
    EXPECT_FALSE(ComputeRights(none).Visible.value("CommandListTab", true));
}

namespace {
// Only stores the record; unlike a real login it does not apply the rights, so the test can set
// the communication mode in between.
void LogIn(int rights, const QString &group = {})
{
    TDataSet &u = *Dm->UserNowT;
    u.Edit();
    u.FieldByName("ID")->SetAsInteger(1);
    u.FieldByName("Rights")->SetAsInteger(rights);
    u.FieldByName("UserGroup")->SetAsString(group);
    u.Post();
}
} // namespace

TEST(Rights, AppliedToTheWindowByObjectName)
{
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject p;
    p.Start();
    TMainFormView view(p.mf.get());
    TDataSet &users = *Dm->UserT;
    // One user at the editor's own level of 99 and one below it. The comparison is strict, so 99
    // must vanish from the list and only 50 remain.
    for (int r : {99, 50}) {
        users.Append();
        users.FieldByName("UserNev")->SetAsString(QString("u%1").arg(r));
        users.FieldByName("Rights")->SetAsInteger(r);
        users.FieldByName("AccessDenied")->SetAsBoolean(false);
        users.Post();
    }
    InstallCycleView(&view);
    // The users page is made current on both tab levels, the outer pages and the settings pages,
    // before the rights are applied, as the user list is checked as that page shows it.
    view.Pages->setCurrentWidget(view.Page("SettingsTab"));
    view.SetPages->setCurrentIndex(view.SetPages->indexOf(view.SetPages->findChild<QWidget *>("UserTab")));

    // widgets another part of the window creates later follow by their names
    auto *reboot = view.findChild<QPushButton *>("RebootBtn");
    ASSERT_NE(reboot, nullptr);
    // Set before the rights are applied, to show that they switch a running simulation back to
    // OnLine at 99.
    p.mf->CommMode = TCommMode::Simulator;
    LogIn(99);
    p.mf->BeallitasokEngedelyezese();
    EXPECT_EQ(p.mf->CommMode, TCommMode::OnLine);   // only an administrator keeps simulating
    EXPECT_TRUE(reboot->isHidden());
    EXPECT_FALSE(view.Pages->isTabVisible(view.Pages->indexOf(view.Page("SimulatorTab"))));
    EXPECT_TRUE(view.SetPages->isTabVisible(view.SetPages->indexOf(view.SetPages->findChild<QWidget *>("UserTab"))));
    QStringList seen;
    // Moves through the dataset with its cursor, which visits only the rows the filter lets
    // through.
    for (users.First(); !users.Eof(); users.Next())
        seen << users.FieldByName("UserNev")->AsString();
    EXPECT_EQ(seen, QStringList({"u50"}));   // only users below the editor

    LogIn(100);
    // Has to be set again, because the first pass switched the mode to OnLine; this time level 100
    // must keep it.
    p.mf->CommMode = TCommMode::Simulator;
    p.mf->BeallitasokEngedelyezese();
    EXPECT_EQ(p.mf->CommMode, TCommMode::Simulator);
    EXPECT_FALSE(reboot->isHidden());
    EXPECT_TRUE(view.Pages->isTabVisible(view.Pages->indexOf(view.Page("SimulatorTab"))));
    EXPECT_FALSE(users.Filtered());
    p.Stop();
}

int main(int argc, char **argv)
{
    // Must exist before the last test builds its window, as Qt widgets need an application object.
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
