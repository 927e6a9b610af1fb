// The monitor and stack pages and the stack viewer's window through their
// real widgets (offscreen): names and captions, the lines' multiple
// selection, the window opened without a modal wait, its grid and "Excel".
#include "MonitorFixture.h"
#include "charts/formsui/FormWindowsView.h"
#include "charts/reports/DataMonitorPage.h"
#include "charts/reports/StackViewer.h"
#include "charts/ui/ReportPageViews.h"
#include "database/Dm.h"
#include "database/dataset/DataSetModel.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace tv;
using namespace tvtest;

namespace {

QString Caption(QWidget *w, const char *name)
{
    auto *b = w->findChild<QPushButton *>(QString::fromLatin1(name));
    return b ? b->text() : QStringLiteral("<none>");
}

} // namespace

TEST_F(MonitorFixture, PagesCarryTheirButtonsAndGrids)
{
    TDataMonitorPage monitor(*w.mf);
    TStackPage stack(*w.mf);
    TDataMonitorTabView m(monitor);
    TStackTabView s(stack);
    const struct {
        QWidget *page;
        const char *name, *caption;
    } cases[] = {
        {&m, "NewMonitorBtn", "Új Monitor csoport"}, {&m, "EditMonitorBtn", "Javít"}, {&m, "BitBtn2", "Töröl"},
        {&m, "TestMonitorBtn", "Teszt fájl"}, {&m, "UjMonitorLineBtn", "Változó hozzáadás"},
        {&m, "DelMonitorLineBtn", "Töröl"}, {&s, "BitBtn3", "Új verem tároló"}, {&s, "BitBtn4", "Javít"},
        {&s, "BitBtn7", "Töröl"}, {&s, "BitBtn10", "Verem szint hozzáadás"}, {&s, "BitBtn16", "Javít"},
        {&s, "BitBtn11", "Töröl"}, {&s, "BitBtn5", "Teszt fájl"},
    };
    // The captions are UTF-8 literals with accented letters, so they go through fromUtf8 before
    // the comparison. The object name alone tells the three "Töröl" buttons apart.
    for (const auto &c : cases)
        EXPECT_EQ(Caption(c.page, c.name), QString::fromUtf8(c.caption)) << c.name;
    for (const char *grid : {"MonitorView", "MonitorLineView"})
        EXPECT_TRUE(m.findChild<QTableView *>(grid)) << grid;
    for (const char *grid : {"StackView", "StackFldView"})
        EXPECT_TRUE(s.findChild<QTableView *>(grid)) << grid;
}

TEST_F(MonitorFixture, SelectedLinesAreDeletedTogether)
{
    Variable(11, "X");
    // The monitor and its lines go in by plain SQL, past the open data sets. The highest ID is the
    // new monitor's, as it is read straight after the insert.
    const int id = [&] {
        Design()->Execute("INSERT INTO Monitor (MonitorName) VALUES ('M')");
        const int m = Design()->ScalarValue("SELECT max(ID) FROM Monitor").toInt();
        for (int v : {11, 12, 13, 14})
            Design()->Execute("INSERT INTO MonitorLine (MonitorID, ValueID) VALUES (?, ?)", {m, v});
        return m;
    }();
    // The open data set has not seen the rows inserted by SQL, so it is read again before Locate
    // looks for the new ID. The view further down must then show this monitor's four lines.
    w.dm->MonitorT->Requery();
    ASSERT_TRUE(w.dm->MonitorT->Locate("ID", Variant(qint64(id))));
    TDataMonitorPage page(*w.mf);
    TDataMonitorTabView view(page);
    view.MonitorLineView->setModel(new TDataSetModel(w.dm->MonitorLineT, view.MonitorLineView));
    // The view is shown before the clicks so that its rows are laid out and visualRect gives real
    // places to click on.
    view.show();
    ASSERT_EQ(view.MonitorLineView->model()->rowCount(), 4);
    // Ctrl+click picks the second and the fourth row.
    auto click = [&](int row, Qt::KeyboardModifiers mod) {
        // visualRect counts in the viewport's coordinates, so the click goes to the viewport and
        // not to the table view itself.
        const QRect r = view.MonitorLineView->visualRect(view.MonitorLineView->model()->index(row, 0));
        QTest::mouseClick(view.MonitorLineView->viewport(), Qt::LeftButton, mod, r.center());
    };
    // Rows count from 0: the plain click selects row 1 (value 12), and Ctrl adds row 3 (value 14)
    // without dropping the first. One press of the button must delete both, leaving 11 and 13.
    click(1, Qt::NoModifier);
    click(3, Qt::ControlModifier);
    QTest::mouseClick(view.DelMonitorLineBtn, Qt::LeftButton);
    // Read back from the database and not from the grid, so a row gone only from the view would
    // not pass.
    const auto left = Project::Rows(Design(), "SELECT ValueID FROM MonitorLine WHERE MonitorID = "
                                                  + QString::number(id) + " ORDER BY ID");
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0][0].toInt(), 11);
    EXPECT_EQ(left[1][0].toInt(), 13);
    EXPECT_TRUE(pf.prompt.questions.isEmpty());
}

TEST_F(MonitorFixture, StackWindowOpensUnblockedAndExports)
{
    // The appended record stays current, so its ID can be read at once. That ID is part of the
    // name of the table holding the stack's rows.
    w.dm->StackT->AppendRecord({{"StackName", Variant(QStringLiteral("S"))}});
    const int sid = int(w.dm->StackT->FieldByName("ID")->AsInteger());
    Data()->Execute("INSERT INTO stackt" + QString::number(sid) + " (Idopont, KeyValue, Value0) VALUES (?, 5, 7)",
                    {SqlDialect::storedDateTime(Day(9, 8), true)});
    auto q = std::make_unique<TSqlQuery>("StackQ", Data());
    q->SetSQL(StackAllSql(sid));
    q->SetFieldDefs(StackViewFields(nullptr));   // no level: Value0 alone of the values
    q->Open();
    // Through the window layer the main window holds.
    TFormWindowsView windows(nullptr);
    // The query moves into the form and the form into the window layer, so q is null from here on
    // and the rows live as long as their window.
    windows.ShowStackForm(std::make_unique<TStackForm>(std::move(q), sid, "1", "9"));
    QPointer<TStackFormView> win;
    // The window is found among the application's top-level widgets. The QPointer turns null by
    // itself when the window is deleted, which the end of the test relies on.
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *v = qobject_cast<TStackFormView *>(t))
            win = v;
    ASSERT_TRUE(win);
    EXPECT_TRUE(win->isVisible());
    EXPECT_FALSE(win->isModal());
    EXPECT_EQ(win->windowTitle(), "Verem adatok");
    QAbstractItemModel *model = win->cxGrid4->model();
    EXPECT_EQ(model->rowCount(), 1);
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, (QStringList{"id", "KeyValue", "Value0", "Idopont"}));

    // The name must be set before the click: the prompt answers with it at once, in place of a
    // file dialog.
    pf.prompt.saveFileName = pf.path("v.xlsx");
    QTest::mouseClick(win->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(QFileInfo(pf.path("v.xlsx")).isFile());
    EXPECT_TRUE(XlsxRows(pf.path("v.xlsx")).startsWith("('id', 'KeyValue', 'Value0', 'Idopont')\n(1, 5, 7, datetime"));

    win->close();
    // Closing only queues the deletion, and no event loop runs here to carry it out, so the
    // deferred deletes are sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(win);   // freed with its rows
}

int main(int argc, char **argv)
{
    // Qt reads the platform when the application object is built, so the variable must be set
    // before it. Real widgets need a QApplication.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
