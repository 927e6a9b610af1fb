/*
 * Drives the main window through its page changes and checks what each change leaves behind: which
 * dataset a grid is bound to, which edits are stored, how tabs are placed and which page ends up
 * current. After a first test on plain functions, each test builds a Window, which starts the
 * project, puts the view on its main form and parks it on NevjegyTab. Clicks then go through the
 * tab bar as mouse events, and the results are read back from the widgets and the shared Dm
 * datasets. Because Dm and MainForm are global, LogIn and SetSetting are called only once a Window
 * exists.
 */
#include "app/alarms/AlarmForm.h"
#include "app/core/MainForm.h"
#include "app/core/MapScreens.h"
#include "app/core/WindowMessages.h"
#include "app/ui/Application.h"
#include "app/ui/CycleViews.h"
#include "app/ui/MainFormView.h"
#include "app/ui/pages/PagesView.h"
#include "app/ui/pages/TabBar.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/dataset/DataSetModel.h"
#include "maps/MapPages.h"
#include "plc/ui/PlcViews.h"
#include "support/LoginDriver.h"
#include "support/MainWindowProject.h"
#include "support/TestEnv.h"
#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocalSocket>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tv;

namespace {
// Skips the login dialog by overwriting the current UserNowT record. The level doubles as the ID,
// so logins with different levels are also different users. The record is posted before the main
// form is told to work out the permissions again, so that it finds the new values.
void LogIn(int rights, const QString &name = "kezelo")
{
    TDataSet &u = *Dm->UserNowT;
    u.Edit();
    u.FieldByName("ID")->SetAsInteger(rights);
    u.FieldByName("UserNev")->SetAsString(name);
    u.FieldByName("Rights")->SetAsInteger(rights);
    u.Post();
    MainForm->BeallitasokEngedelyezese();
}

// Posts at once, so the setting is stored but not yet applied to the window; the tests leave the
// settings page afterwards to have that done.
void SetSetting(const char *name, const Variant &v)
{
    Dm->SettingsT->Edit();
    Dm->SettingsT->FieldByName(name)->SetValue(v);
    Dm->SettingsT->Post();
}

// The member order matters: the program folder is created before the project that runs in it and,
// as members die in reverse order, removed after it.
struct Window {
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject p;
    std::unique_ptr<TMainFormView> view;

    Window()
    {
        // Has to come first, since the view below is constructed on p.mf.
        p.Start();
        view = std::make_unique<TMainFormView>(p.mf.get());
        InstallCycleView(view.get());
        // A fixed start page, so that a click on another tab is a real page change.
        view->Pages->setCurrentWidget(view->Page("NevjegyTab"));
        // Size and show give the tab bar a laid-out geometry, which Click relies on to find its
        // target.
        view->resize(1000, 700);
        view->show();
    }
    ~Window()
    {
        // The view was given a pointer to the main form, so it is destroyed before the project
        // stops.
        view.reset();
        p.Stop();
    }
    QString Current() const { return view->Pages->currentWidget()->objectName(); }
    // A click on the page's tab, as the user does it.
    void Click(const char *page)
    {
        QTabBar *bar = view->Pages->tabBar();
        const QRect r = bar->tabRect(view->Pages->indexOf(view->Page(page)));
        // Qt gives an empty rectangle for an index without a visible tab, so a page hidden by the
        // user's rights fails here. The assertion leaves only this helper, not the calling test,
        // which is why callers also check Current().
        ASSERT_TRUE(r.isValid()) << page;
        QTest::mouseClick(bar, Qt::LeftButton, {}, r.center());
    }
    // Follows grid, model and dataset by object name. Null stands for an unbound grid, but also
    // for a missing one or one with a foreign model.
    TDataSet *Bound(const char *grid) const
    {
        auto *v = view->findChild<QAbstractItemView *>(grid);
        auto *m = v ? qobject_cast<TDataSetModel *>(v->model()) : nullptr;
        return m ? m->DataSet() : nullptr;
    }
    // The page becomes the parent and so owns the grid; the object name is what the binding goes
    // by.
    QTableView *AddGrid(const char *page, const char *name)
    {
        auto *g = new QTableView(view->findChild<QWidget *>(page));
        g->setObjectName(name);
        return g;
    }
};
} // namespace

TEST(PageChange, StoredPositionsAndTabIndexes)
{
    // Expected results for one stored number. Among these cases 8 is the valid one that hides the
    // tabs, while 9 and -1 are rejected and must leave a plain, visible top placement.
    struct Case {
        int value;
        bool valid, hidden, rotated;
        TTabSide side;
    };
    const Case cases[] = {{0, true, false, false, TTabSide::Top},   {1, true, false, true, TTabSide::Top},
                          {3, true, false, true, TTabSide::Bottom}, {4, true, false, false, TTabSide::Left},
                          {7, true, false, true, TTabSide::Right},  {8, true, true, false, TTabSide::Top},
                          {9, false, false, false, TTabSide::Top},  {-1, false, false, false, TTabSide::Top}};
    for (const Case &c : cases) {
        // A fresh placement for each case, so that no field can pass with a value left from the
        // previous one.
        TTabPlacement p;
        EXPECT_EQ(TabPlacementOf(c.value, p), c.valid) << c.value;
        EXPECT_EQ(p.Hidden, c.hidden) << c.value;
        EXPECT_EQ(p.Rotated, c.rotated) << c.value;
        EXPECT_EQ(p.Side, c.side) << c.value;
    }
    // an event list tab index equal to the tab count is no tab either
    EXPECT_EQ(EventTabIndex(3, 4), 3);
    // With 4 tabs the usable indexes are 0 to 3, so 4 as well as -1 falls back to the first tab.
    EXPECT_EQ(EventTabIndex(4, 4), 0);
    EXPECT_EQ(EventTabIndex(-1, 4), 0);
}

TEST(PageChange, GridsAreBoundOnlyWhileTheirPageShows)
{
    Window w;
    // Checks the binding table itself first: each dataset name in it must belong to a child object
    // of Dm.
    for (const TGridBinding &b : GridBindings())
        EXPECT_NE(Dm->findChild<TDataSet *>(b.DataSet), nullptr) << b.DataSet;
    // grids that the settings pages create later follow by their names
    w.AddGrid("PLCTab", "PlcView");
    // Both grids must exist before the click below, because the page change is what looks them up
    // and binds them.
    w.AddGrid("DataMonitorTab", "MonitorView");
    LogIn(100);

    w.Click("SettingsTab");
    ASSERT_EQ(w.Current(), "SettingsTab");
    EXPECT_EQ(w.Bound("PlcView"), Dm->PlcT);
    EXPECT_EQ(w.Bound("MonitorView"), Dm->MonitorT);
    EXPECT_EQ(w.Bound("ValuesNowView"), nullptr);

    w.Click("AktualTab");
    EXPECT_EQ(w.Bound("ValuesNowView"), Dm->ValuesNowT);
    EXPECT_EQ(w.Bound("PlcView"), nullptr);
    EXPECT_EQ(w.Bound("MonitorView"), Dm->MonitorT);   // the data monitor grids stay bound

    w.Click("AlarmTab");
    // Open needs a statement, so one is supplied only if showing the events page has not set any.
    if (Dm->EventQ->SQL().isEmpty())
        Dm->EventQ->SetSQL("select * from Events order by ID DESC");
    // Opened explicitly, as the check after the next click would prove nothing about a query that
    // was never active.
    Dm->EventQ->Open();
    w.Click("NevjegyTab");
    EXPECT_FALSE(Dm->EventQ->Active());   // leaving the events page closes the event query
    EXPECT_EQ(w.Bound("ValuesNowView"), nullptr);

    // the help page opens the manual and is never the current page
    QSignalSpy changes(w.view->Pages, &QTabWidget::currentChanged);
    w.Click("HelpTab");
    EXPECT_EQ(w.Current(), "NevjegyTab");
    EXPECT_EQ(changes.count(), 0);
}

// Pending edits are posted after every change; a refusing rule speaks for
// itself, any other failure is reported and ends that change.
TEST(PageChange, PendingEditsPostedAndFailuresReported)
{
    Window w;
    LogIn(100);
    Dm->MapsT->First();
    const QString taken = Dm->MapsT->FieldByName("MapName")->AsString();
    // The new record takes a name that already exists and is left unposted, so the post made by
    // the page change is refused. The page still changes, and the message is the rule's own text
    // without a prefix.
    Dm->MapsT->Append();
    Dm->MapsT->FieldByName("MapName")->SetAsString(taken);
    w.Click("AktualTab");
    EXPECT_EQ(w.Current(), "AktualTab");
    EXPECT_EQ(w.p.mf->ErrorInfoText(), "Már van térkép lap ezzel a névvel: " + taken);
    // Drops the refused record, which would otherwise still be pending at the next page change.
    Dm->MapsT->Cancel();

    // leaving the settings stores a pending settings edit and applies it
    TAlarmForm alarm;
    alarm.FormCreate(false);
    w.Click("SettingsTab");
    // Two tables are left in edit on purpose. Leaving the settings page must post both, and the
    // alarm form must pick up its new flag without being created again.
    Dm->SettingsT->Edit();
    Dm->SettingsT->FieldByName("AlarmWindowStayOnTop")->SetAsBoolean(true);
    Dm->PlcT->Edit();
    Dm->PlcT->FieldByName("IP")->SetAsString("127.0.0.1");
    w.Click("NevjegyTab");
    EXPECT_EQ(Dm->PlcT->State(), DataSetState::Browse);
    EXPECT_EQ(Dm->SettingsT->State(), DataSetState::Browse);
    EXPECT_TRUE(alarm.StayOnTop());
    Dm->MapsT->Edit();
    Dm->MapsT->FieldByName("Color")->SetAsInteger(255);
    // With the table gone, the pending MapsT edit fails in the database and not in a rule. That
    // failure gets the general prefix in its message, yet the new page stays current.
    Dm->Connection->Execute("DROP TABLE Maps");
    w.Click("AktualTab");
    EXPECT_EQ(w.Current(), "AktualTab");
    EXPECT_TRUE(w.p.mf->ErrorInfoText().startsWith("Hiba onPagesChange: ")) << w.p.mf->ErrorInfoText().toStdString();
}

TEST(PageChange, SettingsPagesBindTheirGridsFilterUsersAndPostEveryEdit)
{
    Window w;
    // The two users lie on either side of the editor's level of 90: the filter has to keep 50 and
    // drop 95.
    for (int rights : {50, 95})
        Dm->UserT->AppendRecord({{"UserNev", QString("u%1").arg(rights)}, {"Rights", rights}});
    LogIn(90);
    w.AddGrid("UserTab", "UserView");
    w.AddGrid("CaptionsTab", "CaptionsView");
    w.Click("SettingsTab");
    // Switches the inner tabs directly and not by mouse; Qt emits the same currentChanged signal
    // either way.
    auto setPage = [&](const char *name) { w.view->SetPages->setCurrentWidget(w.view->findChild<QWidget *>(name)); };
    setPage("UserTab");
    EXPECT_EQ(w.Bound("UserView"), Dm->UserT);
    EXPECT_EQ(w.Bound("CaptionsView"), nullptr);
    // The row loop below would pass on an empty result, so the table must at least be open.
    ASSERT_TRUE(Dm->UserT->Active());
    EXPECT_EQ(Dm->UserT->Filter(), "Rights<90");
    for (int i = 0; i < Dm->UserT->RecordCount(); ++i)
        EXPECT_LT(Dm->UserT->FieldValue(i, Dm->UserT->FieldByName("Rights")->Index()).toInt(), 90);
    setPage("CaptionsTab");
    EXPECT_EQ(w.Bound("CaptionsView"), Dm->CaptionSchemaT);
    EXPECT_EQ(w.Bound("UserView"), nullptr);
    // The filter sits on the shared UserT and not on the grid, so it has to be taken off when the
    // page is left. This is the way out through another settings page; the outer tab is tried
    // next.
    EXPECT_FALSE(Dm->UserT->Filtered());
    setPage("UserTab");
    w.Click("NevjegyTab");   // leaving the settings from the users page
    EXPECT_FALSE(Dm->UserT->Filtered());

    // A failing post is reported and stays in edit; the later ones still post.
    Dm->CaptionSchemaT->AppendRecord({{"CaptionName", "a"}, {"Caption", "b"}});
    // The trigger aborts each UPDATE on this one table, which gives a post that fails while the
    // other tables remain writable.
    Dm->Connection->Execute(
        "CREATE TRIGGER refuse BEFORE UPDATE ON CaptionSchema BEGIN SELECT RAISE(ABORT, 'nem szabad'); END");
    Dm->CaptionSchemaT->Edit();
    Dm->CaptionSchemaT->FieldByName("Caption")->SetAsString("c");
    Dm->ColorSchemaT->First();
    Dm->ColorSchemaT->Edit();
    Dm->ColorSchemaT->FieldByName("SchemaName")->SetAsString("Új név");
    // Called directly, with two edits pending: the one on CaptionSchemaT must fail without keeping
    // the one on ColorSchemaT from being stored.
    w.p.mf->SetPagesChange();
    EXPECT_EQ(Dm->CaptionSchemaT->State(), DataSetState::Edit);
    EXPECT_EQ(Dm->ColorSchemaT->State(), DataSetState::Browse);
    // Asks the database itself, since the dataset's state alone would not show that the row was
    // written.
    EXPECT_EQ(Dm->Connection->ScalarValue("SELECT count(*) FROM ColorSchema WHERE SchemaName = 'Új név'").toInt(), 1);
    EXPECT_TRUE(w.p.mf->ErrorInfoText().contains("nem szabad")) << w.p.mf->ErrorInfoText().toStdString();
    // The trigger is still in place, so this edit can only be thrown away.
    Dm->CaptionSchemaT->Cancel();

    // The scan period follows the stored scan time when its editor is left.
    for (const auto &[sec, ms] : {std::pair{0.05, 100}, std::pair{0.25, 250}, std::pair{1.0, 1000}}) {
        // Left unposted, because ScanTimeSpinExit has to store the value before it takes it over.
        // Seconds become milliseconds, but not below 100 in these cases: 0.05 s would be 50 ms and
        // gives 100, while 0.25 s gives 250.
        Dm->SettingsT->Edit();
        Dm->SettingsT->FieldByName("ScanTimeSec")->SetAsFloat(sec);
        w.p.mf->ScanTimeSpinExit();
        EXPECT_EQ(w.p.mf->ScanTime, ms) << sec;
        EXPECT_EQ(Dm->SettingsT->State(), DataSetState::Browse);
    }
}

TEST(PageChange, SimulatorPageNeedsAnAdministratorAndKeepsItsRow)
{
    Window w;
    auto *page = w.view->findChild<TSimulatorPage *>();
    ASSERT_NE(page, nullptr);
    LogIn(90);
    // the menu key of a hidden page is refused by the check itself
    QTest::mouseClick(page->SimulatorBtn, Qt::LeftButton);
    EXPECT_EQ(w.p.mf->CommMode, TCommMode::OnLine);
    // The refused click must not leave the simulator button pressed: the buttons go back to the
    // mode that is really in force.
    EXPECT_TRUE(page->OnLineBtn->isChecked());
    // The menu action is a second way to the page and has to be refused like the button.
    w.view->findChild<QAction *>("Szimultor2")->trigger();
    EXPECT_EQ(w.Current(), "NevjegyTab");
    EXPECT_EQ(w.Bound("SimulatorGridView"), nullptr);

    LogIn(100);
    // Closed beforehand, so that the Active check below shows the mode switch itself opening the
    // table.
    Dm->SimulatorT->Close();
    QTest::mouseClick(page->SimulatorBtn, Qt::LeftButton);
    EXPECT_EQ(w.p.mf->CommMode, TCommMode::Simulator);
    EXPECT_TRUE(Dm->SimulatorT->Active());
    TDataSet &sim = *Dm->SimulatorT;
    for (int i = 0; i < 2; ++i) {
        sim.Append();
        sim.FieldByName("ValueName")->SetAsString(QString("Sim%1").arg(i));
        sim.Post();
    }
    w.Click("SimulatorTab");
    ASSERT_EQ(w.Current(), "SimulatorTab");
    EXPECT_EQ(w.Bound("SimulatorCardView"), Dm->SimulatorT);
    ASSERT_EQ(w.Bound("SimulatorGridView"), Dm->SimulatorT);
    QHeaderView *h = page->SimulatorGridView->horizontalHeader();
    QStringList shown;
    // Walks the header in visual order and translates each position to a logical column and then
    // to a field. The list therefore holds the columns as the user sees them, left to right,
    // without the hidden ones.
    for (int v = 0; v < h->count(); ++v)
        if (!page->SimulatorGridView->isColumnHidden(h->logicalIndex(v)))
            shown << static_cast<TDataSetModel *>(page->SimulatorGridView->model())
                         ->DataSet()
                         ->Fields(static_cast<TDataSetModel *>(page->SimulatorGridView->model())
                                      ->FieldIndex(h->logicalIndex(v)))
                         ->FieldName();
    EXPECT_EQ(shown, TSimulatorPage::GridFields);

    // the filter row hides rows without the text
    QTest::keyClicks(page->FilterRow, "sim1");
    int visible = 0;
    for (int r = 0; r < page->SimulatorGridView->model()->rowCount(); ++r)
        visible += page->SimulatorGridView->isRowHidden(r) ? 0 : 1;
    EXPECT_EQ(visible, 1);

    // Makes Sim0 current before the page is left; its ID is what the return to the page is checked
    // against.
    ASSERT_TRUE(sim.Locate("ValueName", Variant("Sim0")));
    const qint64 id = sim.FieldByName("ID")->AsInteger();
    w.Click("NevjegyTab");
    EXPECT_EQ(w.Bound("SimulatorCardView"), nullptr);
    // Moves the shared cursor while the page is away, so the return has to seek the remembered row
    // and cannot just keep the current one.
    sim.First();
    w.Click("AktualTab");   // another change while the page is away remembers nothing
    w.Click("SimulatorTab");
    EXPECT_EQ(sim.FieldByName("ID")->AsInteger(), id);   // the row left is current again
}

TEST(PageChange, TabPlacementsAndStatusBarFollowTheSettings)
{
    Window w;
    LogIn(100);
    struct Case {
        int map, graf, storedMap;
        QTabWidget::TabPosition mapPos;
        bool mapRotated, mapHidden;
        QTabBar::Shape grafShape;
        bool grafRotated, plcPanel;
    };
    // The rows depend on their order: 8 hides the map tabs but keeps side and rotation, so it
    // expects South and rotated from the row with 3 before it. Values outside the range, 9 for the
    // map and -1 for the graph, are stored back as 0.
    const Case cases[] = {
        {9, 5, 0, QTabWidget::North, false, false, QTabBar::RoundedWest, true, true},
        {3, 6, 3, QTabWidget::South, true, false, QTabBar::RoundedEast, false, false},
        {8, -1, 8, QTabWidget::South, true, true, QTabBar::RoundedNorth, false, true},   // 8: tabs hidden, side kept
        {4, 2, 4, QTabWidget::West, false, false, QTabBar::RoundedSouth, false, false},
    };
    auto *mapBar = static_cast<TTabBar *>(w.view->MapPages->tabBar());
    auto *grafBar = static_cast<TTabBar *>(w.view->GrafikonPages);
    for (const Case &c : cases) {
        // The settings page is entered first because leaving it is what applies the stored values.
        w.Click("SettingsTab");
        SetSetting("MapPagesErth", c.map);
        SetSetting("GrafPagesErth", c.graf);
        SetSetting("PlcStatusPanel", c.plcPanel);
        w.Click("NevjegyTab");
        EXPECT_EQ(Dm->SettingsT->FieldByName("MapPagesErth")->AsInteger(), c.storedMap) << c.map;
        EXPECT_EQ(Dm->SettingsT->FieldByName("GrafPagesErth")->AsInteger(), c.graf < 0 ? 0 : c.graf);
        EXPECT_EQ(w.view->MapPages->tabPosition(), c.mapPos) << c.map;
        EXPECT_EQ(mapBar->Turned(), c.mapRotated) << c.map;
        EXPECT_EQ(mapBar->isHidden(), c.mapHidden) << c.map;
        EXPECT_EQ(grafBar->shape(), c.grafShape) << c.graf;
        EXPECT_EQ(grafBar->Turned(), c.grafRotated) << c.graf;
        EXPECT_EQ(w.view->PlcStatus->isHidden(), !c.plcPanel);
    }
    // a rotated bar turns its tab sizes
    mapBar->addTab("Hosszú térkép név");
    // 1 means top and rotated. The long name would make an ordinary tab wider than high, so a
    // greater height shows that the tab size was turned as well.
    SetSetting("MapPagesErth", 1);
    w.Click("SettingsTab");
    w.Click("NevjegyTab");
    const QSize s = mapBar->tabRect(mapBar->count() - 1).size();
    EXPECT_GT(s.height(), s.width());
}

TEST(PageChange, MapPageFallsBackToLoginAndAboutPage)
{
    Window w;
    w.p.mf->SetZoom(100);
    Dm->MapsT->First();
    const int mapId = int(Dm->MapsT->FieldByName("ID")->AsInteger());
    Dm->MapsT->Edit();
    // The map now asks for level 80; the logins below stay under it with 50 and 60, pass it with
    // 90 and meet it exactly with 80.
    Dm->MapsT->FieldByName("Rights")->SetAsInteger(80);
    Dm->MapsT->Post();
    ASSERT_TRUE(w.p.mf->MapScreens->ShowMapPage(mapId));
    ASSERT_EQ(w.p.mf->ActiveMapID(), mapId);
    int dialogs = 0;
    // Stands in for the login dialog and returns true for a completed login. As 60 is still below
    // 80, the page must be refused after this single attempt, without asking again.
    w.p.mf->LoginDialog = [&](QObject *) {
        ++dialogs;
        LogIn(60);   // a user who still may not open it
        return true;
    };
    LogIn(50);
    w.Click("TerkepTab");
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(w.Current(), "NevjegyTab");

    LogIn(90);
    w.Click("TerkepTab");
    // The count stays at 1 because a user with 90 is let in without being asked to log in.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(w.Current(), "TerkepTab");

    // The real dialog: a login that gains the right opens the map page.
    w.Click("NevjegyTab");
    LogIn(50);
    InstallLoginDialogs(w.p.mf.get(), w.view.get());
    tvtest::AddLoginUser("fonok", "Terkep-80", 80);
    bool answered = false;
    // Arranged before the click, since it is the click that brings up the dialog to be answered.
    tvtest::AnswerNextLogin("fonok", "Terkep-80", &answered);
    w.Click("TerkepTab");
    EXPECT_TRUE(answered);
    EXPECT_EQ(Dm->UserNowT->FieldByName("UserNev")->AsString(), "fonok");
    EXPECT_EQ(w.Current(), "TerkepTab");
    EXPECT_EQ(w.p.mf->ActiveMapID(), mapId);
}

TEST(PageChange, StatusBarLoginThroughTheRealDialog)
{
    Window w;
    auto *label = w.view->findChild<QLabel *>("UserNameLabel");
    ASSERT_NE(label, nullptr);
    // Nobody logged in: a word to click, with room on the status bar.
    EXPECT_EQ(label->text(), "Belépés");
    // The layout may need a few event loop rounds; a click on a label without width would hit
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->isVisible() && label->width() > 0; }, 2000));
    tvtest::AddLoginUser("ugyeletes", "Ejszaka-1", 60);
    bool answered = false;
    tvtest::AnswerNextLogin("ugyeletes", "Ejszaka-1", &answered);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(answered);
    EXPECT_EQ(label->text(), "ugyeletes");
    // Leaving the dialog without OK logs out: the word comes back.
    QTimer::singleShot(0, [] {
        if (auto *d = tvtest::ShownLoginDialog())
            QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
    });
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(label->text(), "Belépés");
}

TEST(PageChange, MenusUserLabelAndMessages)
{
    Window w;
    auto *popup = w.view->findChild<QMenu *>("PopupMenu1");
    ASSERT_NE(popup, nullptr);
    QStringList keys;
    for (QAction *a : popup->actions())
        keys << a->shortcut().toString();
    EXPECT_EQ(keys, QStringList({"Alt+B", "Alt+A", "Alt+G", "Alt+T", "Alt+E", "Alt+N", "Alt+S"}));
    auto *maps = dynamic_cast<TMapPages *>(w.p.mf->MapScreens);
    ASSERT_NE(maps, nullptr);
    // Compares action pointers and not texts: the map menu must hold the very same actions, so
    // both menus share one state and one handler.
    for (QAction *a : popup->actions())
        EXPECT_TRUE(maps->TerkepMenu()->actions().contains(a)) << a->text().toStdString();

    LogIn(100, "gazda");
    w.view->findChild<QAction *>("Esemnyek2")->trigger();
    EXPECT_EQ(w.Current(), "AlarmTab");

    // the user name label: who is logged in, a click is the login
    auto *label = w.view->findChild<QLabel *>("UserNameLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "gazda");
    w.p.mf->LoginDialog = [](QObject *) {
        LogIn(40, "masik");
        return true;
    };
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(label->text(), "masik");

    // messages of other programs: only the two known numbers, each answered "0"
    TWindowMessages messages(*w.p.mf);
    // The socket path is derived from this lock file, and keeping it in the test's own folder
    // separates it from other instances.
    const QString lock = w.pf.path("peldany.lock");
    ASSERT_TRUE(messages.Listen(lock));
    const QFileInfo sock(TWindowMessages::SocketPath(lock));
    // Masks out the owner's bits and expects nothing to remain: neither the group nor others may
    // read or write the socket.
    EXPECT_EQ(sock.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    QSignalSpy hides(w.p.mf.get(), &TMainForm::hideRequested);
    QLocalSocket client;
    client.connectToServer(sock.filePath());
    ASSERT_TRUE(client.waitForConnected(2000));
    // Four lines go out in one write: a word, the two known numbers and an unknown one with a CR
    // before the line end. Only two answers may come back, and only one of the numbers hides the
    // window.
    client.write("hello\n1033\n1031\n1034\r\n");
    QByteArray answer;
    // Answers can arrive in pieces, so they are collected until two line ends are in or 3 seconds
    // pass. The wait also runs the event loop that the listener in this same process needs.
    QTest::qWaitFor([&] {
        answer += client.readAll();
        return answer.count('\n') >= 2;
    }, 3000);
    EXPECT_EQ(answer, "0\n0\n");
    EXPECT_EQ(hides.count(), 1);
    EXPECT_FALSE(w.view->isVisible());
}

int main(int argc, char **argv)
{
    // Qt widgets cannot be created without an application object, so it is set up before the tests
    // and outlives them.
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
