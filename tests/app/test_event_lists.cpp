// The events page and the event settings page on a real project (SQLite
// files made by the data module's start-up), through their real widgets.
#include "app/alarms/EventStore.h"
#include "app/core/MainForm.h"
#include "app/core/events/EventLists.h"
#include "app/core/events/EventSettings.h"
#include "app/core/expression_builder/ExpressionForm.h"
#include "app/core/export/XlsxExport.h"
#include "app/ui/Application.h"
#include "app/ui/CycleViews.h"
#include "app/ui/GridPrinter.h"
#include "app/ui/MainFormView.h"
#include "app/ui/events/EventSettingsView.h"
#include "app/ui/events/EventsPageView.h"
#include "common/Clock.h"
#include "common/Log.h"
#include "controls/DbPathEdits.h"
#include "common/Win1250.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/dataset/PartialQuery.h"
#include "support/MainWindowProject.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tv;

// Checks the two rule functions apart from any grid. Acknowledged comes before alarm, and alarm
// before switched on; a row that meets none of them has no style.
TEST(EventRows, ColoursByRule)
{
    const Variant N, T(true), F(false), when("2026-05-01 10:00:00");
    struct Case {
        Variant alarm, ack;
        TRowStyle style;
    } alarms[] = {
        {N, N, TRowStyle::None},
        {T, N, TRowStyle::AlarmLine},
        {T, F, TRowStyle::AlarmLine},   // a Boolean false is not an acknowledgement
        {T, T, TRowStyle::AckLine},     // acknowledged wins over alarm
        {F, T, TRowStyle::AckLine},
    };
    for (const Case &c : alarms)
        EXPECT_EQ(AlarmRowStyle(c.alarm, c.ack), c.style) << c.alarm.toString().toStdString() << "/"
                                                          << c.ack.toString().toStdString();
    // Events hold the time of acknowledgement instead of a Boolean, so a date counts as
    // acknowledged while null and an empty string do not.
    struct ECase {
        Variant on, alarm, ack;
        TRowStyle style;
    } events[] = {
        {N, N, N, TRowStyle::None},
        {T, N, N, TRowStyle::OnEventLine},
        {T, T, N, TRowStyle::AlarmLine},
        {T, T, when, TRowStyle::AckLine},
        {F, F, when, TRowStyle::AckLine},
        {N, N, Variant(QString()), TRowStyle::None},
    };
    for (const ECase &c : events)
        EXPECT_EQ(EventRowStyle(c.on, c.alarm, c.ack), c.style);
    // Colours are numbers with red in the lowest byte: 33023 is 0x0080FF, that is red 255, green
    // 128, blue 0, the orange the grid test expects.
    EXPECT_EQ(RowStyleColors(TRowStyle::OnEventLine).Background, 33023);
    EXPECT_EQ(RowStyleColors(TRowStyle::AlarmLine).Text, 0xFFFFFF);
}

TEST(EventRows, ExcelNames)
{
    // A name ending in .xls in either case gets one x, .xlsx is kept, and another ending or none
    // has .xlsx appended, so a.b.csv becomes a.b.csv.xlsx.
    const std::pair<const char *, const char *> cases[] = {
        {"/x/lista.xls", "/x/lista.xlsx"}, {"/x/lista.XLS", "/x/lista.XLSx"}, {"/x/lista.xlsx", "/x/lista.xlsx"},
        {"/x/lista", "/x/lista.xlsx"},     {"/x/a.b.csv", "/x/a.b.csv.xlsx"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(XlsxFileName(in), out) << in;
}

namespace {

// Runs a program to its end, for at most 60 seconds, and returns its output followed by its error
// text. A program that cannot start gives an empty string, so the caller's comparison fails
// instead of the test hanging.
QString RunTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// Builds the main window with the cycle view and event pages over a fresh project, with two users
// and three groups. Tests write rows straight into the database, open the page with ShowEvents()
// and then read the dataset or the grid. The preview and the opening of exported files are
// replaced by recorders, so clicks can be checked by what they ask for.
class EventPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the view is built on the project's main form, and the pages are
        // installed into the view before they can be looked up in it.
        p.Start();
        view = std::make_unique<TMainFormView>(p.mf.get());
        InstallCycleView(view.get());
        InstallEventPages(view.get());
        page = view->findChild<TEventsPageView *>();
        ASSERT_NE(page, nullptr);
        // Records the caption instead of opening a preview window; the print test puts the real
        // preview back for its last step.
        page->ShowPreview = [this](const TGridPrinter &printer) { previews << printer.Caption; };
        // The hook is shared beyond this fixture and the lambda holds this, so TearDown() clears
        // it before the fixture goes.
        ExportOpenFile() = [this](const QString &f) {
            opened << f;
            return true;
        };
        // 95 may see and delete user events but is refused in the event settings, which take 100;
        // 40 may do neither.
        users = {AddUser("Kovács Éva", 95), AddUser("Nagy Péter", 40)};
        // The third name contains a quote and an SQL condition, so a filter built from the name
        // instead of the ID would break or return the wrong rows.
        for (const char *g : {"Kazán", "Szivattyú", "Tűz' OR 1=1 --"})
            Dm->EventGroupT->AppendRecord({{"EventGroup", Variant(QString::fromUtf8(g))}});
        // Collects the IDs in table order, so groups[0] is "Kazán" and belongs to tab 1, since tab
        // 0 shows all events.
        for (Dm->EventGroupT->First(); !Dm->EventGroupT->Eof(); Dm->EventGroupT->Next())
            groups << Dm->EventGroupT->FieldByName("ID")->AsInteger();
        view->resize(1000, 700);
        view->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        ExportOpenFile() = nullptr;
        // The view goes before the project stops, because it works on the project's form and
        // datasets.
        view.reset();
        p.Stop();
    }
    // Returns the ID read from the posted row; events and alarms refer to users by it.
    qint64 AddUser(const QString &name, int rights)
    {
        TDataSet &u = *Dm->UserT;
        u.Append();
        u.FieldByName("UserNev")->SetAsString(name);
        u.FieldByName("Rights")->SetAsInteger(rights);
        u.Post();
        return u.FieldByName("ID")->AsInteger();
    }
    // Writes the current user's row directly, without a login dialog. The call at the end makes
    // the form apply the new rights; without it the controls would keep the state of the previous
    // user.
    void LogIn(qint64 id, int rights, const QString &name)
    {
        TDataSet &u = *Dm->UserNowT;
        u.Edit();
        u.FieldByName("ID")->SetAsInteger(id);
        u.FieldByName("Rights")->SetAsInteger(rights);
        u.FieldByName("UserNev")->SetAsString(name);
        u.Post();
        p.mf->BeallitasokEngedelyezese();
    }
    // Inserts behind the dataset's back, so an open list learns of the row through a refresh or a
    // reload. Times go up by a minute from 10:01, and the 60th call wraps to 10:00. The returned
    // ID is the highest in the table, which is the row just added.
    qint64 AddEvent(qint64 group, const QString &text, QVariant on, QVariant alarm, QVariant ack = {},
                    QVariant link = {}, QVariant ackUser = {})
    {
        Dm->ConnectData->Execute(
            "INSERT INTO Events (ATime, EventStr, EventGroupID, ItIsOn, Alarm, Acknowledge, LinkID, AckUser) "
            "VALUES (?,?,?,?,?,?,?,?)",
            {QStringLiteral("2026-05-01 10:%1:00").arg(++minute % 60, 2, 10, QLatin1Char('0')), text, group, on,
             alarm, ack, link, ackUser});
        return Dm->ConnectData->ScalarValue("SELECT MAX(ID) FROM Events").toInt();
    }
    // The main page is chosen first, then its sub-page, and the events are processed so that the
    // grids are bound before a test reads them.
    void ShowEvents(int subPage)
    {
        view->Pages->setCurrentWidget(view->Page("AlarmTab"));
        page->AlarmPages->setCurrentIndex(subPage);
        QApplication::processEvents();
    }
    // Walks the list from the top and leaves the cursor at its end, so a test that needs a current
    // row has to set it after this call.
    QList<qint64> ShownIDs()
    {
        QList<qint64> ids;
        for (Dm->EventQ->First(); !Dm->EventQ->Eof(); Dm->EventQ->Next())
            ids << Dm->EventQ->FieldByName("ID")->AsInteger();
        return ids;
    }
    // Looks the column up by field name, so column order does not matter. A field the grid does
    // not show yields "<no column>", which tests also use to prove that a column is hidden.
    QString Cell(QTableView *v, int row, const char *field)
    {
        auto *m = qobject_cast<TDataSetModel *>(v->model());
        for (int c = 0; m && c < m->columnCount(); ++c)
            if (m->DataSet()->Fields(m->FieldIndex(c))->FieldName() == QLatin1String(field))
                return m->data(m->index(row, c), Qt::DisplayRole).toString();
        return "<no column>";
    }
    // The list as its print button prints it, into a PDF file.
    QString PrintPdf(TEventLists::TList list, const QString &name)
    {
        const QString file = pf.path(name);
        // The output goes to a file in the program folder, so no printer is needed. Setup() gets
        // the printer before Print() paints on it, because the page layout has to stand before the
        // first page begins.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        const TGridPrinter gp = page->Printer(list);
        gp.Setup(printer);
        gp.Print(&printer);
        return file;
    }
    // The model is asked instead of the screen. Column 0 is enough here, as the tests look for the
    // colour of a row.
    QColor Background(QTableView *v, int row)
    {
        return v->model()->data(v->model()->index(row, 0), Qt::BackgroundRole).value<QBrush>().color();
    }

    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject p;
    std::unique_ptr<TMainFormView> view;
    TEventsPageView *page = nullptr;
    QStringList previews, opened;
    QList<qint64> users, groups;
    // Counts the events added by AddEvent() and sets their minute.
    int minute = 0;
};

// Four events over three groups show that a tab filters by its group and that the list runs from
// newest to oldest. The group dataset follows the chosen tab.
TEST_F(EventPagesTest, TabsFollowGroupsAndEachShowsItsOwnEvents)
{
    const qint64 a = AddEvent(groups[0], "Kazán hiba", true, false);
    const qint64 b = AddEvent(groups[1], "Szivattyú áll", true, true);
    const qint64 c = AddEvent(groups[0], "Kazán újra", false, false);
    const qint64 d = AddEvent(groups[2], "Tűz", true, true);
    ShowEvents(1);
    QStringList tabs;
    for (int i = 0; i < page->EventViewPages->count(); ++i)
        tabs << page->EventViewPages->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Minden esemény", "Kazán", "Szivattyú", "Tűz' OR 1=1 --"}));
    // Tab 0 mixes all the groups: the four events come in reverse order of insertion.
    EXPECT_EQ(ShownIDs(), QList<qint64>({d, c, b, a}));

    page->EventViewPages->setCurrentIndex(1);
    EXPECT_EQ(ShownIDs(), QList<qint64>({c, a}));   // newest first
    EXPECT_EQ(Dm->EventGroupT->FieldByName("ID")->AsInteger(), groups[0]);
    page->EventViewPages->setCurrentIndex(3);        // the group's ID is bound, never its name
    EXPECT_EQ(ShownIDs(), QList<qint64>({d}));
    EXPECT_EQ(Cell(page->AlarmsView, 0, "EventGroupID"), "Tűz' OR 1=1 --");

    // an index at the count of tabs falls back to all events
    p.mf->EventLists()->EventViewPagesChange(4);
    EXPECT_EQ(p.mf->EventLists()->TabIndex, 0);
    EXPECT_EQ(ShownIDs().size(), 4);

    // a deleted group's tab goes when the sub-page is shown again
    Dm->EventGroupT->Last();
    // With one of three groups gone, two group tabs and the one for all events remain. The
    // sub-page is left and shown again because the tabs are rebuilt on showing it.
    Dm->EventGroupT->Delete();
    page->AlarmPages->setCurrentIndex(0);
    page->AlarmPages->setCurrentIndex(1);
    EXPECT_EQ(page->EventViewPages->count(), 3);

    // leaving the page closes EventQ and unbinds the grids
    view->Pages->setCurrentWidget(view->Page("NevjegyTab"));
    EXPECT_FALSE(Dm->EventQ->Active());
    EXPECT_EQ(page->AlarmsView->model(), nullptr);
    EXPECT_EQ(page->AlarmView->model(), nullptr);
}

// Events form pairs through LinkID: a switch-off row holds the ID of its switch-on row, and the
// switch-on row then gets its own ID there. An event still on has none.
TEST_F(EventPagesTest, BeKiPairsAndTheRefreshKeepsTheRow)
{
    const qint64 on1 = AddEvent(groups[0], "Egyes be", true, false);
    const qint64 on2 = AddEvent(groups[0], "Kettes be", true, false);
    const qint64 off1 = AddEvent(groups[0], "Egyes ki", false, false, {}, on1);
    Dm->ConnectData->Execute("UPDATE Events SET LinkID=? WHERE ID=?", {on1, on1});
    const qint64 off2 = AddEvent(groups[0], "Kettes ki", false, false, {}, on2);
    Dm->ConnectData->Execute("UPDATE Events SET LinkID=? WHERE ID=?", {on2, on2});
    const qint64 open = AddEvent(groups[0], "Hármas be", true, false);
    ShowEvents(1);
    QTest::mouseClick(page->EventsSortByLinkID, Qt::LeftButton);
    // Sorted by pairs, the newest pair comes first with its switch-off row on top. The event
    // without a pair goes last, although it is the newest of all.
    EXPECT_EQ(ShownIDs(), QList<qint64>({off2, on2, off1, on1, open}));
    // a tab change keeps the pressed sort
    page->EventViewPages->setCurrentIndex(1);
    EXPECT_EQ(ShownIDs(), QList<qint64>({off2, on2, off1, on1, open}));
    EXPECT_TRUE(page->EventsSortByLinkID->isChecked());

    // the operator stands on "Egyes ki"; two new events arrive
    page->AlarmsView->setCurrentIndex(page->AlarmsView->model()->index(2, 0));
    ASSERT_EQ(Dm->EventQ->FieldByName("ID")->AsInteger(), off1);
    AddEvent(groups[0], "Új 1", true, false);
    AddEvent(groups[0], "Új 2", true, false);
    // The real timer runs here, with up to 5 seconds allowed; 7 rows are the 5 old ones and the 2
    // new ones.
    p.mf->EventRefreshTimer->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dm->EventQ->RecordCount() == 7; }, 5000));
    EXPECT_EQ(Dm->EventQ->FieldByName("ID")->AsInteger(), off1);
    EXPECT_EQ(Cell(page->AlarmsView, page->AlarmsView->currentIndex().row(), "ID"), QString::number(off1));

    QTest::mouseClick(page->EventsSortByTimeBtn, Qt::LeftButton);
    // The IDs are consecutive, so open + 2 is "Új 2", the last event added.
    EXPECT_EQ(ShownIDs().first(), open + 2);

    // away from the page the timer reloads nothing
    view->Pages->setCurrentWidget(view->Page("NevjegyTab"));
    AddEvent(groups[0], "Új 3", true, false);
    // The handler is called directly, since waiting for the timer could not prove that nothing
    // happens.
    p.mf->EventRefreshTimerTimer();
    EXPECT_FALSE(Dm->EventQ->Active());
}

// Each change of the saved events must reach the shown list through the
// partial refresh, and the list then equals a full reload of the same tab and
// sort: same rows, order, texts and current row.
TEST_F(EventPagesTest, RefreshReadsBackEachChangeAsAFullReloadWould)
{
    // 3 000 events over three blocks of IDs, in two groups; every 11th acknowledged.
    Dm->ConnectData->Execute(
        QString("insert into Events (ATime, EventStr, EventGroupID, EventExpID, Alarm, ItIsOn, LinkID, Acknowledge, "
                "AckUser) with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                "select datetime('2026-01-01', '+' || i || ' seconds'), 'Esemény ' || i, "
                "case when i % 2 = 0 then %1 else %2 end, i % 5, i % 7 = 0, i % 2, "
                "case when i % 4 = 3 then null else i - (1 - i % 2) end, "
                "case when i % 11 = 0 then datetime('2026-02-01', '+' || i || ' minutes') end, "
                "case when i % 11 = 0 then %3 end from n")
            .arg(groups[0])
            .arg(groups[1])
            .arg(users[0]));
    // Opened after the bulk insert, so the list starts complete and the cases below differ from it
    // just by their own change.
    ShowEvents(1);
    TEventLists *lists = p.mf->EventLists();
    TEventStore store;
    // Writes through the event store, as a running program would: the value returned for the
    // switch-on event links the switch-off event to it, and Flush() puts both into the database. A
    // failing ASSERT leaves just this lambda, not the test.
    auto engineWrites = [&](const QString &text, int expId, bool off) {
        auto on = store.AddEventOn(TClock::Now(), text, int(groups[0]), expId, true);
        if (off)
            store.AddEventOff(TClock::Now(), text + " ki", int(groups[0]), expId, on);
        ASSERT_TRUE(store.Flush(Dm->ConnectData, {}));
    };
    // Writes to the database directly, so the open list can learn of the change by its refresh
    // alone.
    auto sql = [](const QString &s, const QVariantList &v = {}) { Dm->ConnectData->Execute(s, v); };
    // Turns the list into comparable text: one line per row with the displayed fields, and the
    // current row's ID at the end. Two equal snapshots therefore agree in rows, order, texts and
    // cursor.
    auto snapshot = [] {
        QStringList rows;
        TDataSet *q = Dm->EventQ;
        for (int r = 0; r < q->RecordCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < q->FieldCount(); ++f)
                cells << q->DisplayTextAt(r, f);
            rows << cells.join('|');
        }
        rows << "current " + q->FieldByName("ID")->AsString();
        return rows;
    };
    // One change with the tab and sort it is watched under. The shows flag tells whether the list
    // has to differ afterwards.
    struct Case {
        const char *name;
        int tab;   // 0 all events, 1 the first group
        TEventSort sort;
        std::function<void()> change;
        bool shows = true;   // false: the change lies outside the tab
    };
    // The changes add up, as the database is not reset between cases. The row numbers rest on the
    // generated data: 1518 and 2200 are multiples of 11 and so already acknowledged, while 1501 is
    // not. 1518 is even and therefore lies in the first group, which tab 1 shows.
    const Case cases[] = {
        {"new switch-on row", 0, TEventSort::Time, [&] { engineWrites("Szint magas", 3, false); }},
        {"switch-off links an old row", 0, TEventSort::BeKi,
         [&] {
             // Rows whose number gives 3 on division by 4 have no link, so the lowest is ID 3. It
             // lies far from the newest rows, which makes the refresh read back an old block
             // besides the new one.
             const qint64 old = Dm->ConnectData->ScalarValue("SELECT MIN(ID) FROM Events WHERE LinkID IS NULL").toInt();
             sql("INSERT INTO Events (ATime, EventStr, EventGroupID, ItIsOn, LinkID) VALUES "
                 "('2026-06-01 08:00:00', 'Régi ki', ?, 0, ?)", {groups[0], old});
             sql("UPDATE Events SET LinkID=? WHERE ID=?", {old, old});
         }},
        {"acknowledgement", 0, TEventSort::Time,
         [&] { sql("UPDATE Events SET Acknowledge='2026-06-01 09:00:00', AckUser=? WHERE ID=1501", {users[1]}); }},
        {"acknowledgement given again", 1, TEventSort::Time,
         [&] { sql("UPDATE Events SET Acknowledge='2026-06-01 09:00:07' WHERE ID=1518"); }},
        {"acknowledgement taken back", 0, TEventSort::BeKi,
         [&] { sql("UPDATE Events SET Acknowledge=NULL, AckUser=NULL WHERE ID=2200"); }},
        {"deleted row in the middle", 0, TEventSort::Time, [&] { sql("DELETE FROM Events WHERE ID=1700"); }},
        {"deleted newest row", 1, TEventSort::BeKi,
         [&] { sql("DELETE FROM Events WHERE ID=(SELECT MAX(ID) FROM Events)"); }},
        {"old rows cleaned up", 0, TEventSort::Time, [&] { sql("DELETE FROM Events WHERE ID < 1100"); }},
        {"changed condition writes its new text", 1, TEventSort::Time,
         [&] { engineWrites("Nyomás > 8 bar (módosított feltétel)", 4, true); }},
        {"renamed variable in the next event", 0, TEventSort::BeKi,
         [&] { engineWrites("Kazan1.Homerseklet_uj magas", 2, true); }},
        {"event of another group", 1, TEventSort::Time,
         [&] {
             // The row belongs to the second group while tab 1 shows the first, so the refreshed
             // list must equal the earlier one.
             sql("INSERT INTO Events (ATime, EventStr, EventGroupID, ItIsOn) VALUES ('2026-06-01 10:00:00', 'Más', ?, 1)",
                 {groups[1]});
         },
         false},
    };
    for (const Case &c : cases) {
        lists->EventViewPagesChange(c.tab);
        c.sort == TEventSort::BeKi ? lists->EventsSortByLinkIDClick() : lists->EventsSortByTimeBtnClick();
        // Record 40 puts the cursor among the newer rows, away from the rows that the cases
        // delete. A refresh that lost the position would change the last line of the snapshot.
        Dm->EventQ->SetRecNo(40);
        const QStringList before = snapshot();
        c.change();
        lists->Refresh();
        const QStringList refreshed = snapshot();
        // At least one block must have been read; otherwise the change went unnoticed. A change
        // outside the tab is left open here.
        if (c.shows)
            EXPECT_GE(lists->EventRefresh().LastBlocksRead(), 1) << c.name;
        lists->EventViewPagesChange(c.tab);   // reopened: the full reload
        // Reopening moves the cursor, so it is put back to the refreshed list's row before the
        // comparison. "current " has 8 characters, and mid(8) leaves the ID behind it.
        Dm->EventQ->Locate("ID", Variant(refreshed.last().mid(8).toLongLong()));
        EXPECT_EQ(refreshed, snapshot()) << c.name;
        // Guards the comparison above: a change that had no effect would make both lists equal and
        // pass unseen. The list must differ from its earlier state exactly when shows is true.
        EXPECT_EQ(refreshed != before, c.shows) << c.name;
    }

    // Right after opening, the digests of the rows held equal the database's.
    for (int tab : {0, 1}) {
        // Zero blocks right after opening means that the digests computed from the loaded rows
        // agree with those from the database. If they differed in form, each refresh would read
        // unchanged blocks again.
        lists->EventViewPagesChange(tab);
        lists->Refresh();
        EXPECT_EQ(lists->EventRefresh().LastBlocksRead(), 0) << tab;
    }

    // Nothing changed: no block is read and the grid is not reset.
    QSignalSpy layout(Dm->EventQ, &TDataSet::layoutChanged);
    const QStringList same = snapshot();
    lists->Refresh();
    EXPECT_EQ(lists->EventRefresh().LastBlocksRead(), 0);
    EXPECT_EQ(layout.count(), 0);
    EXPECT_EQ(snapshot(), same);
}

// A long list opens with its newest rows only. Each change must still reach
// it through the refresh, whether it lands in the rows read or in the part
// not read yet, and the list read to its end equals a full reload.
TEST_F(EventPagesTest, PagedListMeetsEveryChangeAsAFullReloadWould)
{
    // Must stay well above the size of the first page, or the list would open complete and the
    // paging would go untested.
    constexpr int kRows = 12000;
    Dm->ConnectData->Execute(
        QString("insert into Events (ATime, EventStr, EventGroupID, EventExpID, Alarm, ItIsOn, LinkID, Acknowledge, "
                "AckUser) with recursive n(i) as (select 1 union all select i + 1 from n where i < %4) "
                "select datetime('2026-01-01', '+' || i || ' seconds'), 'Esemény ' || i, "
                "case when i % 2 = 0 then %1 else %2 end, i % 5, i % 7 = 0, i % 2, i - (1 - i % 2), "
                "case when i % 11 = 0 then datetime('2026-02-01', '+' || i || ' minutes') end, "
                "case when i % 11 = 0 then %3 end from n")
            .arg(groups[0])
            .arg(groups[1])
            .arg(users[0])
            .arg(kRows));
    ShowEvents(1);
    TEventLists *lists = p.mf->EventLists();
    // Typed for the reading of rows; the page floor belongs to TPartialQuery and is reached by a
    // cast below.
    TSqlQuery *q = Dm->EventQ;
    TEventStore store;
    // Writes a linked pair each time, so one call adds two rows to the first group.
    auto engineWrites = [&](const QString &text, int expId) {
        auto on = store.AddEventOn(TClock::Now(), text, int(groups[0]), expId, true);
        store.AddEventOff(TClock::Now(), text + " ki", int(groups[0]), expId, on);
        ASSERT_TRUE(store.Flush(Dm->ConnectData, {}));
    };
    auto sql = [](const QString &s, const QVariantList &v = {}) { Dm->ConnectData->Execute(s, v); };
    // Covers the rows held at the moment, without the current row, which the loop checks by
    // itself.
    auto rows = [q] {
        QStringList out;
        for (int r = 0; r < q->RecordCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < q->FieldCount(); ++f)
                cells << q->DisplayTextAt(r, f);
            out << cells.join('|');
        }
        return out;
    };
    // Reopening brings back the first page alone, so the rest is fetched before the rows are
    // taken. It also moves the cursor, which is why it comes last in a case.
    auto fullReload = [&](int tab) {
        lists->EventViewPagesChange(tab);
        q->FetchAll();
        return rows();
    };

    // Opened on its newest rows; the grid asks for the rest.
    lists->EventViewPagesChange(0);
    EXPECT_GT(q->RecordCount(), 0);
    // Fewer rows than the table holds, yet the model offers more: the list is open but not read to
    // its end.
    EXPECT_LT(q->RecordCount(), kRows);
    EXPECT_TRUE(page->AlarmsView->model()->canFetchMore({}));

    // One change, with the tab it is watched in and how far the list was read before it.
    struct Case {
        const char *name;
        int tab;     // 0 all events, 1 the first group
        int pages;   // pages read before the change (0: the first only)
        std::function<void()> change;
    };
    // High IDs lie in the rows already read and low ones in the part still unread: 11501 is held
    // at opening and 2001 is not. 11600 is even, so it belongs to the first group, which tab 1
    // shows.
    const Case cases[] = {
        {"new rows of the engine", 0, 0, [&] { engineWrites("Szint magas", 3); }},
        {"acknowledgement of a row held", 0, 0,
         [&] { sql("UPDATE Events SET Acknowledge='2026-06-01 09:00:00', AckUser=? WHERE ID=11501", {users[1]}); }},
        {"acknowledgement of a row not read yet", 0, 0,
         [&] { sql("UPDATE Events SET Acknowledge='2026-06-01 09:00:00', AckUser=? WHERE ID=2001", {users[1]}); }},
        {"acknowledgement in a page read later", 0, 1,
         [&] { sql("UPDATE Events SET Acknowledge='2026-06-01 09:30:00', AckUser=? WHERE ID=5001", {users[0]}); }},
        {"deletion of a row held", 1, 0, [&] { sql("DELETE FROM Events WHERE ID=11600"); }},
        {"deletion of rows not read yet", 0, 0, [&] { sql("DELETE FROM Events WHERE ID BETWEEN 3000 AND 3100"); }},
        {"deletion across the floor", 0, 1, [&] {
             // The floor is read when the change runs, after the extra page was fetched. The 21
             // IDs around it therefore lie on both sides of the border between held and unread
             // rows.
             sql("DELETE FROM Events WHERE ID BETWEEN ? AND ?",
                 {QVariant(static_cast<TPartialQuery *>(q)->PageFloor() - 10),
                  QVariant(static_cast<TPartialQuery *>(q)->PageFloor() + 10)});
         }},
        {"changed condition writes its new text", 1, 0,
         [&] { engineWrites("Nyomás > 8 bar (módosított feltétel)", 4); }},
        {"renamed variable in the next event", 0, 1, [&] { engineWrites("Kazan1.Homerseklet_uj magas", 2); }},
    };
    for (const Case &c : cases) {
        // The time sort is set before the tab is opened, because under the pair sort the list is
        // read whole and there would be no unread part.
        lists->EventsSortByTimeBtnClick();
        lists->EventViewPagesChange(c.tab);
        for (int i = 0; i < c.pages; ++i)
            q->FetchMore();
        q->SetRecNo(40);
        // The row and the floor are noted before the change: the refresh may neither move the
        // operator nor read further pages on its own.
        const qint64 current = q->FieldByName("ID")->AsInteger();
        const qint64 floor = static_cast<TPartialQuery *>(q)->PageFloor();
        c.change();
        lists->Refresh();
        // The rows held are the reload's down to the same floor, the
        // operator's row kept; read to the end, the whole list is.
        const QStringList held = rows();
        EXPECT_EQ(static_cast<TPartialQuery *>(q)->PageFloor(), floor) << c.name;
        EXPECT_EQ(q->FieldByName("ID")->AsInteger(), current) << c.name;
        // The order of these steps matters. The held rows were taken before this call completes
        // the list, and the reload comes after it, since it replaces the contents of the same
        // query.
        q->FetchAll();
        const QStringList refreshed = rows();
        const QStringList reloaded = fullReload(c.tab);
        EXPECT_EQ(refreshed, reloaded) << c.name;
        // The rows held after the refresh must be the beginning of the reloaded list, so nothing
        // is missing or left over inside the part already read.
        EXPECT_EQ(held, reloaded.mid(0, held.size())) << c.name;
        // A refresh after the rest was read finds nothing more to read.
        lists->Refresh();
        EXPECT_EQ(lists->EventRefresh().LastBlocksRead(), 0) << c.name;
    }

    // The Be-Ki sort, a search and the print need every row: read first.
    lists->EventViewPagesChange(0);
    const int total = int(Dm->ConnectData->ScalarValue("SELECT COUNT(*) FROM Events").toInt());
    ASSERT_LT(q->RecordCount(), total);
    // ID 5 is among the oldest rows and not on the first page. It can be found just by reading on,
    // and the record count then equals the table's.
    EXPECT_TRUE(q->Locate("ID", Variant(qint64(5)), 0));
    EXPECT_EQ(q->RecordCount(), total);
    lists->EventViewPagesChange(0);
    // Sorting a list that is partly read must give the same result as opening it under that sort.
    // Sorting the first page alone would leave pairs out.
    lists->EventsSortByLinkIDClick();
    const QStringList sortedAfter = rows();
    lists->EventViewPagesChange(0);   // opened under the sort: read whole
    EXPECT_EQ(rows(), sortedAfter);
    EXPECT_EQ(sortedAfter.size(), total);
    // The time sort has to return before the list is opened again, otherwise it would be read
    // whole and the print would prove nothing.
    lists->EventsSortByTimeBtnClick();
    lists->EventViewPagesChange(0);
    ASSERT_TRUE(lists->PrintEventViewBtnClick());
    EXPECT_EQ(page->AlarmsView->model()->rowCount(), total);
    // The Excel export of a list just opened writes every row as well.
    lists->EventViewPagesChange(0);
    // Makes sure the export starts from an incomplete list; the row count of the workbook then
    // shows that the rest was read first.
    ASSERT_LT(q->RecordCount(), total);
    pf.prompt.saveFileName = pf.path("lapozott.xlsx");
    ASSERT_EQ(lists->ExcelExportBtnClick(), TExportResult::Written);
    const QString lines = RunTool("/usr/bin/python3", {"-c", "import openpyxl,sys\n"
                                                         "print(openpyxl.load_workbook(sys.argv[1]).active.max_row)",
                                                   pf.path("lapozott.xlsx")});
    EXPECT_EQ(lines.trimmed().toInt(), total + 1);   // the header and every event
}

// Scrolled to its end, the grid reads the next page: rows are added below,
// the operator's row and the scroll position stay.
TEST_F(EventPagesTest, GridReadsTheNextPageAtItsEnd)
{
    Dm->ConnectData->Execute("insert into Events (ATime, EventStr, EventGroupID, ItIsOn) "
                             "with recursive n(i) as (select 1 union all select i + 1 from n where i < 9000) "
                             "select datetime('2026-01-01', '+' || i || ' seconds'), 'Esemény ' || i, 1, 1 from n");
    ShowEvents(1);
    QTableView *grid = page->AlarmsView;
    QAbstractItemModel *model = grid->model();
    // The first page's size is taken from the model, so the test does not depend on its value.
    const int first = model->rowCount();
    ASSERT_LT(first, 9000);
    grid->setCurrentIndex(model->index(10, 0));
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QScrollBar *bar = grid->verticalScrollBar();
    // Scrolling to the end makes the view ask for more rows while the events are processed. The
    // position is noted before that, to show that the added rows do not pull the view along.
    bar->setValue(bar->maximum());
    const int at = bar->value();
    QApplication::processEvents();
    EXPECT_GT(model->rowCount(), first);
    EXPECT_EQ(reset.count(), 0);
    // The rows must arrive as an insertion: a model reset would drop the current cell and the
    // scroll position.
    EXPECT_GE(inserted.count(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 10);
    // Record numbers count from 1 and grid rows from 0, so row 10 is record 11.
    EXPECT_EQ(Dm->EventQ->RecNo(), 11);
    EXPECT_EQ(bar->value(), at);
    // Row 0 shows event 9000, so row r shows 9000 - r. The row at index first is the first one of
    // the new page and must continue without a gap or a repeat.
    EXPECT_EQ(Cell(grid, first, "EventStr"), QStringLiteral("Esemény %1").arg(9000 - first));
}

TEST_F(EventPagesTest, ColoursAndNamesInTheGrids)
{
    // The user event logged below is stored under the current user, so the login has to come
    // first.
    LogIn(users[0], 95, "Kovács Éva");
    // The newest event is on top, so these three appear in reverse: acknowledged in row 0, alarm
    // in row 1, switched on in row 2.
    AddEvent(groups[0], "Bekapcsolt", true, QVariant());
    AddEvent(groups[0], "Riasztás", true, true);
    AddEvent(groups[1], "Nyugtázott riasztás", true, true, QStringLiteral("2026-05-01 11:00:00"), {}, users[0]);
    // This table keeps the acknowledgement as a Boolean, so a stored false has to stay red.
    Dm->ConnectData->Execute("INSERT INTO Alarms (Idopont, Message2, Alarm, Acknowledge, UserId) VALUES (?,?,?,?,?)",
                             {"2026-05-01 10:00:00", "Nem nyugtázott", true, false, QVariant()});
    Dm->ConnectData->Execute("INSERT INTO Alarms (Idopont, Message2, Alarm, Acknowledge, UserId) VALUES (?,?,?,?,?)",
                             {"2026-05-01 11:00:00", "Nyugtázott", true, true, users[1]});
    LogUserEvent("Belépés");
    ShowEvents(1);
    EXPECT_EQ(Background(page->AlarmsView, 0), QColor(Qt::yellow));
    // The tables hold IDs; the grid has to show the names of the user and the group instead.
    EXPECT_EQ(Cell(page->AlarmsView, 0, "AckUser"), "Kovács Éva");
    EXPECT_EQ(Cell(page->AlarmsView, 0, "EventGroupID"), "Szivattyú");
    EXPECT_EQ(Background(page->AlarmsView, 1), QColor(Qt::red));
    EXPECT_EQ(page->AlarmsView->model()->data(page->AlarmsView->model()->index(1, 0), Qt::ForegroundRole)
                  .value<QBrush>().color(), QColor(Qt::white));
    EXPECT_EQ(Background(page->AlarmsView, 2), QColor(255, 128, 0));
    // rows newest first: the acknowledged alarm is yellow, the other stays red
    EXPECT_EQ(Cell(page->AlarmView, 0, "Message2"), "Nyugtázott");
    EXPECT_EQ(Background(page->AlarmView, 0), QColor(Qt::yellow));
    EXPECT_EQ(Cell(page->AlarmView, 0, "UserId"), "Nagy Péter");
    EXPECT_EQ(Background(page->AlarmView, 1), QColor(Qt::red));
    EXPECT_EQ(Cell(page->UserEventView, 0, "UserID"), "Kovács Éva");
    // the user event panel follows the rights
    EXPECT_FALSE(page->UserEventPanel->isHidden());
    // hidden columns of the event list
    EXPECT_EQ(Cell(page->AlarmsView, 0, "ItIsOn"), "<no column>");
}

TEST_F(EventPagesTest, PrintedPagesHoldCaptionsRowsAndOrientation)
{
    LogIn(users[0], 95, "Kovács Éva");
    // Sixty events need two pages. Multiples of 5 are alarms and print red, 12 rows in all;
    // multiples of 3 that are not multiples of 5 are switched on and print orange, 16 rows.
    for (int i = 0; i < 60; ++i)
        AddEvent(groups[i % 2], QString("Esemény %1 árvíztűrő").arg(i), i % 3 == 0, i % 5 == 0);
    LogUserEvent("Nyomtatás próba");
    ShowEvents(1);
    QTest::mouseClick(page->PrintEventViewBtn, Qt::LeftButton);
    QTest::mouseClick(page->BitBtn17, Qt::LeftButton);
    QTest::mouseClick(page->RiasztasNyomtatBtn, Qt::LeftButton);
    // The captions appear in the order of the clicks, which ties each button to its own list.
    EXPECT_EQ(previews, QStringList({"Események", "Felhasználói események", "Riasztások"}));

    const QString pdf = PrintPdf(TEventLists::EventList, "esemenyek.pdf");
    const QString info = RunTool("pdfinfo", {pdf});
    // The event list is wide and prints on A4 landscape, about 842 by 595 points; the pattern
    // allows for rounding to 841. The user event list further down is portrait, with the two sizes
    // swapped.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+84[12][.\\d]* x 595[.\\d]* pts \\(A4\\)"))) << info.toStdString();
    const QString text = RunTool("pdftotext", {"-layout", pdf, "-"});
    for (const char *t : {"Események", "Időpont", "Esemény csoport", "Esemény 59 árvíztűrő", "Szivattyú"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << text.toStdString();

    // The page number with the total: the first of two pages.
    EXPECT_TRUE(text.contains(QRegularExpression("1 ?/ ?2")));
    const QString userPdf = PrintPdf(TEventLists::UserEventList, "felhasznalok.pdf");
    EXPECT_TRUE(RunTool("pdfinfo", {userPdf}).contains(QRegularExpression("Page size:\\s+595[.\\d]* x 84[12][.\\d]* pts")));
    EXPECT_TRUE(RunTool("pdftotext", {userPdf, "-"}).contains("Nyomtatás próba"));

    // row colours reach the paper: an alarm row prints red
    const QString png = pf.path("oldal");
    // The first page is drawn as an image at 40 dots per inch, enough to find filled rows. The
    // tool may pad the page number in the file name, hence the second name tried below.
    RunTool("pdftoppm", {"-r", "40", "-f", "1", "-l", "1", "-png", pdf, png});
    QImage image(png + "-1.png");
    if (image.isNull())
        image.load(png + "-01.png");
    ASSERT_FALSE(image.isNull());
    // Counts the pixels near pure red and near orange. The limits leave room for blended edges,
    // and a total above 50 needs a filled area, not a few stray dots.
    int red = 0, orange = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 230 && c.green() < 30 && c.blue() < 30;
            orange += c.red() > 230 && std::abs(c.green() - 128) < 20 && c.blue() < 30;
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(orange, 50);

    // the real preview opens without waiting and closes
    page->ShowPreview = [this](const TGridPrinter &printer) { printer.Preview(page); };
    QTest::mouseClick(page->RiasztasNyomtatBtn, Qt::LeftButton);
    // The click has already returned, so a dialog found here proves that the preview does not
    // block its caller.
    QPointer<QPrintPreviewDialog> d = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
    ASSERT_TRUE(d);
    d->reject();
    // Deferred deletion normally waits for the event loop, which does not run here. Sending those
    // events by hand lets the QPointer turn null if the dialog frees itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);
}

TEST_F(EventPagesTest, ExcelExportOverwriteQuestionAndFailure)
{
    LogIn(users[0], 95, "Kovács Éva");
    AddEvent(groups[0], "Első", true, true, QStringLiteral("2026-05-01 11:00:00"), {}, users[0]);
    AddEvent(groups[1], "Második", false, false);
    ShowEvents(1);
    // The chosen name ends in .xls; the file written, opened and remembered has to end in .xlsx.
    pf.prompt.saveFileName = pf.path("lista.xls");
    QTest::mouseClick(page->ExcelExportBtn, Qt::LeftButton);
    const QString file = pf.path("lista.xlsx");
    EXPECT_EQ(opened, QStringList({file}));
    EXPECT_EQ(IniFile().ReadString("EseményListaExcelExport", "FileName"), file);
    const QString rows = RunTool("/usr/bin/python3", {"-c", "import openpyxl,sys\n"
                                                        "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                                                        "for r in ws.iter_rows(values_only=True): print(r)",
                                                  file});
    // The newest event comes first: the second one at 10:02, then the first at 10:01. Dates and
    // Booleans have to arrive as typed cells, not as text, and missing values as empty cells.
    EXPECT_EQ(rows.toStdString(), "('Időpont', 'Esemény', 'Esemény csoport', 'Riasztás', 'Nyugtázva', 'Nyugtázta', 'ID', 'LinkID')\n"
                    "(datetime.datetime(2026, 5, 1, 10, 2), 'Második', 'Szivattyú', False, None, None, 2, None)\n"
                    "(datetime.datetime(2026, 5, 1, 10, 1), 'Első', 'Kazán', True, "
                    "datetime.datetime(2026, 5, 1, 11, 0), 'Kovács Éva', 1, None)\n");
    EXPECT_EQ(p.mf->ErrorInfoText(), "");

    // an existing file: No writes nothing, but the new name is kept
    const QString other = pf.path("masik.xlsx");
    {
        // The four letters serve as a mark: if they are still there after the No, the file was not
        // touched.
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("régi");
    }
    pf.prompt.saveFileName = other;
    pf.prompt.answerYes = false;
    QTest::mouseClick(page->RiasztasExcelExportBtn, Qt::LeftButton);
    EXPECT_EQ(pf.prompt.questions.value(0), "A fájl már létezik. Felülírható?\r" + other);
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("régi"));
    EXPECT_EQ(IniFile().ReadString("AlarmListaExcelExport", "FileName"), other);
    // Still the one file of the first export: a refused overwrite opens nothing.
    EXPECT_EQ(opened.size(), 1);

    // a target that cannot be replaced (a folder of that name) stays as it was
    const QString folder = pf.path("mappa.xlsx");
    // A folder with something in it cannot be replaced by a file, so the export fails at its last
    // step even though the answer was Yes.
    ASSERT_TRUE(QDir().mkpath(folder + "/benne"));
    pf.prompt.saveFileName = folder;
    pf.prompt.answerYes = true;
    QTest::mouseClick(page->BitBtn18, Qt::LeftButton);
    EXPECT_TRUE(p.mf->ErrorInfoText().startsWith("Excel export hiba: " + folder))
        << p.mf->ErrorInfoText().toStdString();
    EXPECT_TRUE(QDir(folder + "/benne").exists());
    // The pattern looks for hidden temporary files beside the target; a failed export must not
    // leave one behind.
    EXPECT_EQ(QDir(pf.path()).entryList({".mappa.xlsx*"}, QDir::Hidden | QDir::Files), QStringList());
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(EventPagesTest, UserEventDeletesFollowRightsAndTheConnection)
{
    for (const char *t : {"egy", "kettő", "három"})
        LogUserEvent(t);
    // Taken from the table rather than assumed to be three, as other actions may log user events
    // too.
    const int before = Dm->ConnectData->ScalarValue("SELECT COUNT(*) FROM UserEvent").toInt();
    LogIn(users[1], 40, "Nagy Péter");
    ShowEvents(2);
    EXPECT_TRUE(page->UserEventPanel->isHidden());
    // the hidden commands are refused by their logic too
    pf.prompt.answerYes = true;
    // The buttons are hidden, so the commands are called directly. They must refuse before asking,
    // which the empty question list shows, although the prompt would have answered Yes.
    EXPECT_FALSE(p.mf->EventLists()->UserEventsDelBtnClick());
    EXPECT_FALSE(p.mf->EventLists()->UserEventRecordDelBtnClick());
    EXPECT_FALSE(p.mf->EventLists()->Print(TEventLists::UserEventList));
    EXPECT_EQ(p.mf->EventLists()->Export(TEventLists::UserEventList), TExportResult::Cancelled);
    EXPECT_TRUE(pf.prompt.questions.isEmpty());
    EXPECT_EQ(Dm->ConnectData->ScalarValue("SELECT COUNT(*) FROM UserEvent").toInt(), before);

    LogIn(users[0], 95, "Kovács Éva");
    ShowEvents(2);
    EXPECT_FALSE(page->UserEventPanel->isHidden());
    page->UserEventView->setCurrentIndex(page->UserEventView->model()->index(0, 0));
    const qint64 first = Dm->UserEventT->FieldByName("ID")->AsInteger();
    // Deletes the current row alone. It asks nothing: the list of questions checked after the next
    // click holds a single entry, the one for deleting them all.
    QTest::mouseClick(page->UserEventRecordDelBtn, Qt::LeftButton);
    EXPECT_EQ(Dm->ConnectData->ScalarValue("SELECT COUNT(*) FROM UserEvent WHERE ID=?", {first}).toInt(), 0);
    EXPECT_EQ(Dm->ConnectData->ScalarValue("SELECT COUNT(*) FROM UserEvent").toInt(), before - 1);

    pf.prompt.answerYes = false;
    QTest::mouseClick(page->UserEventsDelBtn, Qt::LeftButton);
    EXPECT_EQ(pf.prompt.questions, QStringList({"Biztos?"}));
    EXPECT_EQ(Dm->ConnectData->ScalarValue("SELECT COUNT(*) FROM UserEvent").toInt(), before - 1);
    pf.prompt.answerYes = true;
    QTest::mouseClick(page->UserEventsDelBtn, Qt::LeftButton);
    EXPECT_EQ(Dm->ConnectData->ScalarValue("SELECT COUNT(*) FROM UserEvent").toInt(), 0);
    // The dataset must be open again after the mass deletion, or the grid would stay without data.
    EXPECT_TRUE(Dm->UserEventT->Active());
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is stored in Windows-1250, so it is decoded before the accented text is looked for.
    EXPECT_TRUE(FromWin1250(log.readAll()).contains("Felhasználói események törölve: Kovács Éva"));

    // a closed saved-data database: empty lists, deletes do nothing
    LogUserEvent("marad");
    // The page is left before the database closes, so that opening it again has to cope with a
    // closed connection.
    view->Pages->setCurrentWidget(view->Page("NevjegyTab"));
    Dm->ConnectData->Close();
    ShowEvents(1);
    EXPECT_EQ(page->AlarmsView->model()->rowCount(), 0);
    EXPECT_EQ(page->UserEventView->model()->rowCount(), 0);
    EXPECT_FALSE(p.mf->EventLists()->UserEventsDelBtnClick());
    EXPECT_FALSE(p.mf->EventLists()->UserEventRecordDelBtnClick());
    Dm->ConnectData->Open();
    // The row logged before the closing is still there, so the two refused deletions did nothing.
    EXPECT_EQ(Dm->ConnectData->ScalarValue("SELECT COUNT(*) FROM UserEvent").toInt(), 1);
}

TEST_F(EventPagesTest, EventSettingsCommandsNeedAnAdministrator)
{
    auto *settings = view->findChild<TEventSettingsView *>();
    ASSERT_NE(settings, nullptr);
    // This event belongs to the first group and is what makes its deletion ask the additional
    // question.
    AddEvent(groups[0], "Kazán hiba", true, false);
    QList<TEventExpFormMode> dialogs;
    // Stands in for the condition dialog: it notes the mode, reports a cancelled dialog and
    // returns true as one that was opened.
    p.mf->EventSettings()->EventExpForm = [&](TEventExpFormMode m, TDataSet *target, std::function<void(bool)> done) {
        EXPECT_EQ(target, Dm->EventExpT);
        dialogs << m;
        done(false);
        return true;
    };
    QStringList edited;
    // Records which field of which dataset would be edited, so no expression window opens.
    p.mf->EventSettings()->EditExpression = [&](TDataSet *ds, const QString &field) { edited << ds->Name() + "." + field; };
    view->Pages->setCurrentWidget(view->Page("SettingsTab"));
    view->SetPages->setCurrentWidget(view->SetPages->findChild<QWidget *>("cxTabSheet2"));
    QApplication::processEvents();
    ASSERT_NE(settings->EventGroupView->model(), nullptr);
    EXPECT_EQ(settings->EventGroupView->model()->rowCount(), 3);
    // the condition grid's columns in their order, the rest hidden
    auto *conds = qobject_cast<TDataSetModel *>(settings->EventSetView->model());
    ASSERT_NE(conds, nullptr);
    QStringList shown;
    QHeaderView *h = settings->EventSetView->horizontalHeader();
    // Goes through the header by visual position and converts to logical columns, so the names
    // come in the order the user sees them.
    for (int v = 0; v < h->count(); ++v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            shown << conds->DataSet()->Fields(conds->FieldIndex(h->logicalIndex(v)))->FieldName();
    EXPECT_EQ(shown, QStringList({"Inactive", "ID", "EventGroupID", "StrOn", "AlarmOn", "AlarmOnPhone", "StrOff",
                                  "AlarmOff", "AlarmOffPhone", "AlarmOnScan", "AlarmOffScan", "ExpOn", "ExpOff",
                                  "EventOff", "MapID"}));
    // the sound file comes from the program's chooser into the settings row
    pf.prompt.openFileName = pf.path("hangok/sziréna.wav");
    settings->AlarmSound->Button()->click();
    EXPECT_EQ(Dm->SettingsT->FieldByName("AlarmSound")->AsString(), pf.path("hangok/sziréna.wav"));

    LogIn(users[0], 95, "Kovács Éva");
    pf.prompt.answerYes = true;
    // Rights 95 are not enough here. Neither a question nor a dialog may appear, even though the
    // prompt is set to answer Yes.
    QTest::mouseClick(settings->DelEventBtn, Qt::LeftButton);
    QTest::mouseClick(settings->NewEventExpBtn, Qt::LeftButton);
    EXPECT_TRUE(pf.prompt.questions.isEmpty());
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(Dm->EventGroupT->RecordCount(), 3);

    LogIn(1, 100, "admin");
    // a group with saved events: asked first; No keeps it
    settings->EventGroupView->setCurrentIndex(settings->EventGroupView->model()->index(0, 0));
    pf.prompt.answerYes = false;
    QTest::mouseClick(settings->DelEventBtn, Qt::LeftButton);
    ASSERT_EQ(pf.prompt.questions.size(), 1);
    EXPECT_TRUE(pf.prompt.questions[0].startsWith("Ehhez az eseménycsoporthoz tartoznak események"));
    EXPECT_EQ(Dm->EventGroupT->RecordCount(), 3);
    // a group without: straight to the record editor's own question
    pf.prompt.questions.clear();
    pf.prompt.answerYes = true;
    settings->EventGroupView->setCurrentIndex(settings->EventGroupView->model()->index(1, 0));
    QTest::mouseClick(settings->DelEventBtn, Qt::LeftButton);
    ASSERT_EQ(pf.prompt.questions.size(), 1);
    // The second group has no saved events, so the one question comes from the record editor and
    // not from the check on events.
    EXPECT_FALSE(pf.prompt.questions[0].startsWith("Ehhez"));
    EXPECT_EQ(Dm->EventGroupT->RecordCount(), 2);
    // the group's saved events stay when it goes
    settings->EventGroupView->setCurrentIndex(settings->EventGroupView->model()->index(0, 0));
    // The first group goes this time, as the prompt now answers Yes. Its event has to remain in
    // the saved data.
    QTest::mouseClick(settings->DelEventBtn, Qt::LeftButton);
    EXPECT_EQ(Dm->ConnectData->ScalarValue("SELECT COUNT(*) FROM Events").toInt(), 1);

    QTest::mouseClick(settings->NewEventExpBtn, Qt::LeftButton);
    EXPECT_EQ(dialogs, QList<TEventExpFormMode>({TEventExpFormMode::New}));   // no condition row for Módosít yet
    QTest::mouseDClick(settings->NyugtazasFeltetel, Qt::LeftButton);
    QTest::mouseClick(settings->NyugtazasFeltetelButton, Qt::LeftButton);
    // A double click on the field and a click on its button lead to the same field, hence the two
    // equal entries.
    EXPECT_EQ(edited, QStringList({"SettingsT.AcknoledgeEvent", "SettingsT.AcknoledgeEvent"}));
}

// Follows the whole way from the double click to the settings row. EditExpression is left as
// installed, and the display of the builder alone is replaced.
TEST_F(EventPagesTest, AcknowledgeConditionGoesThroughTheBuilder)
{
    auto *settings = view->findChild<TEventSettingsView *>();
    ASSERT_NE(settings, nullptr);
    QString shownField;
    // Plays the user: it notes the field the form was opened for, enters a text and closes with
    // OK, which is what makes the builder write the text back.
    SetExpressionFormShow([&](TExpressionForm &form, std::function<void(bool)> closed) {
        shownField = form.FieldName;
        form.Text = QStringLiteral("Kazán.nyomás > 5");
        closed(true);
    });
    view->Pages->setCurrentWidget(view->Page("SettingsTab"));
    view->SetPages->setCurrentWidget(view->SetPages->findChild<QWidget *>("cxTabSheet2"));
    QApplication::processEvents();
    QTest::mouseDClick(settings->NyugtazasFeltetel, Qt::LeftButton);
    // The lambda refers to a local variable of this test, so it is removed as soon as the click is
    // done.
    SetExpressionFormShow(nullptr);
    EXPECT_EQ(shownField, "AcknoledgeEvent");
    EXPECT_EQ(Dm->SettingsT->FieldByName("AcknoledgeEvent")->AsString(), "Kazán.nyomás > 5");
}

} // namespace

int main(int argc, char **argv)
{
    // The application object has to exist before the first widget is made and to outlive the
    // tests.
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
