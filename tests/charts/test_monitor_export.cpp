// The data monitor's file through the monitor page and the main window's
// forward: bytes of every CSV format, the xlsx read back by openpyxl, the
// folder rules, failures, the test button and the e-mail attachment through
// the real mail queue.
#include "MonitorFixture.h"
#include "app/cycle/Platform.h"
#include "app/notify/MailQueue.h"
#include "app/notify/Notifications.h"
#include "charts/reports/DataMonitorPage.h"
#include "charts/reports/MonitorExport.h"
#include "database/dataset/DataSet.h"
#include "settings/runtime/VarFindOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace tv;
using namespace tvtest;

namespace {

// Fixture for the monitor file tests. The page is registered with the main window, so a save asked
// of the main window passes through its forward before it reaches the page. The expected names end
// in 20260310_150000: now stands at 15:00 on 10 March, and the data window opens at 0:00 the day
// before.
struct MonitorExport : MonitorFixture {
    std::unique_ptr<TDataMonitorPage> page;
    void SetUp() override
    {
        MonitorFixture::SetUp();
        page = std::make_unique<TDataMonitorPage>(*w.mf);
        // The main window gets a bare pointer while the fixture keeps ownership, so the pointer
        // has to be cleared before the page goes.
        w.mf->ReportFiles = page.get();
        // 1 and 2 logged in the window, 4 only before it (its newest row
        // stands in), 5 never; 3 was deleted from the variable list.
        Variable(1, "A");
        // The ő is there for the encoding: it must come out as one byte in the CSV and as the same
        // letter in the xlsx.
        Variable(2, "Hőfok");
        Variable(4, "Negy");
        Variable(5, "Ures");
        Log(1, Day(8, 23, 59), 99);   // before yesterday 0:00: left out
        Log(1, Day(9), 1);
        Log(1, Day(10, 10), 1.5);
        Log(2, Day(9), 2);            // shares the row of 1's
        Log(2, Day(10, 11), -3.25);
        // Both rows lie before the window. The later one, 7 at 8:00, opens the file with its own
        // old time stamp, and its value is then carried down every later row.
        Log(4, Day(1, 7), 6);
        Log(4, Day(1, 8), 7);
    }
    void TearDown() override
    {
        // Unhook first, then destroy: the other order would leave the main window pointing at a
        // dead page.
        w.mf->ReportFiles = nullptr;
        page.reset();
        MonitorFixture::TearDown();
    }
    // Saves by way of the main window. An empty name means failure, with the reason in the error;
    // callers that don't need the reason may leave it out.
    QString Save(int id, QString *error = nullptr)
    {
        QString e;
        const QString f = w.mf->SaveMonitorCSV(id, e);
        if (error)
            *error = e;
        return f;
    }
    // The deleted variable 3 sits between two live ones, so a column wrongly kept for it would
    // shift the others. The files are expected to have columns for 1, 2, 4 and 5 alone.
    const QList<int> lines{1, 3, 2, 4, 5};
};

// The CSV all formats share, apart from the separator. A cell repeats the variable's last known
// value (1's 1.500 stands again at 11:00) and stays empty while there is none, as for 5
// throughout. Each line also ends with a separator.
QByteArray Expected(char sep)
{
    // The literal is split after \xF5 because a hex escape takes in every hex digit that follows,
    // and the f of "fok" is one.
    QByteArray s = "Idopont;B.A;B.H\xF5""fok;B.Negy;B.Ures;\r\n"
                   "01-03-2026 08:00:00;;;7.000;;\r\n"
                   "09-03-2026 00:00:00;1.000;2.000;7.000;;\r\n"
                   "10-03-2026 10:00:00;1.500;2.000;7.000;;\r\n"
                   "10-03-2026 11:00:00;1.500;-3.250;7.000;;\r\n";
    // Replacing throughout works because no name, date or number here contains a semicolon.
    s.replace(';', sep);
    return s;
}

} // namespace

// "1" selects the tab; "0", an empty text, a null and a text that is no number all come out with
// semicolons.
TEST_F(MonitorExport, CsvBytesOfEveryFormat)
{
    struct Case {
        QVariant formatum;
        char sep;
    } cases[] = {{"0", ';'}, {"1", '\t'}, {"", ';'}, {QVariant(), ';'}, {"x", ';'}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formatum.toString().toStdString());
        const int id = Monitor("Kazán", "Ki", 1, c.formatum, lines);
        QString error;
        const QString file = Save(id, &error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(file, pf.path("Ki/Kazán_20260310_150000.csv"));
        EXPECT_EQ(ReadAll(file), Expected(c.sep));
        // Each case gives the same file name, so the file is removed to make the next case write
        // its own. It also leaves the folder empty for the check after the loop.
        QFile::remove(file);
    }
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(pf.path("Ki")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(MonitorExport, XlsxForAnyOtherNumber)
{
    const int id = Monitor("Kazán", "", 1, "2", lines);
    QString error;
    const QString file = Save(id, &error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(file, pf.path("Kazán_20260310_150000.xlsx"));   // empty folder: the program folder
    // Cells keep their types: times are datetimes, 7 is a number and not the CSV's "7.000", and a
    // missing value is an empty cell, which openpyxl reads as None.
    EXPECT_EQ(XlsxRows(file),
              "('Idopont', 'B.A', 'B.Hőfok', 'B.Negy', 'B.Ures')\n"
              "(datetime.datetime(2026, 3, 1, 8, 0), None, None, 7, None)\n"
              "(datetime.datetime(2026, 3, 9, 0, 0), 1, 2, 7, None)\n"
              "(datetime.datetime(2026, 3, 10, 10, 0), 1.5, 2, 7, None)\n"
              "(datetime.datetime(2026, 3, 10, 11, 0), 1.5, -3.25, 7, None)\n");
}

TEST_F(MonitorExport, FolderRules)
{
    const QString outside = pf.path("abs/olut");
    // The unnamed QFile closes at the end of the statement, leaving an empty plain file under the
    // name.
    QFile(pf.path("foglalt")).open(QIODevice::WriteOnly);   // a file where the folder should be
    struct Case {
        QString mappa, folder, error;
    } cases[] = {
        {"Kimenet", pf.path("Kimenet"), ""},
        {"Ki\\Mon", pf.path("Ki/Mon"), ""},
        {"Ki\\Mon2\\", pf.path("Ki/Mon2"), ""},
        {"  ", pf.path(""), ""},
        {outside + "/", outside, ""},
        {"foglalt", "", "A monitor mentési mappája nem írható: " + pf.path("foglalt")},
        {"foglalt/al", "", "A monitor mentési mappája nem írható: " + pf.path("foglalt/al")},
        // nothing can be made there, whatever the permission bits say to the superuser
        {"/proc/self", "", "A monitor mentési mappája nem írható: /proc/self"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mappa.toStdString());
        const int id = Monitor("M", c.mappa, 1, "0", {1});
        QString error;
        const QString file = Save(id, &error);
        EXPECT_EQ(error, c.error);
        if (c.error.isEmpty()) {
            // Both sides are made absolute, so a trailing slash in the setting or in the expected
            // path makes no difference.
            EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(c.folder).absolutePath());
            EXPECT_TRUE(QFileInfo(file).isFile());
        } else {
            EXPECT_EQ(file, "");
        }
    }
}

TEST_F(MonitorExport, NameBecomesOneFileInItsFolder)
{
    // The name tries to climb two folders up. Its "../../" comes out as four underscores, and the
    // slash, colon and star as one each; the last underscore before the date belongs to the time
    // stamp.
    const int id = Monitor("../../x/y:z*", "Ki", 1, "0", {1});
    QString error;
    const QString file = Save(id, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(file, pf.path("Ki/____x_y_z__20260310_150000.csv"));
    EXPECT_TRUE(QFileInfo(file).isFile());
}

TEST_F(MonitorExport, Failures)
{
    Variable(6, "Naplozatlan", false);   // in the list, its log table missing
    QString error;
    // Variable 1 could be written, yet one unreadable line fails the whole file: no name is
    // returned, and the database's own message is passed on.
    EXPECT_EQ(Save(Monitor("Hiányos", "Ki", 1, "0", {1, 6}), &error), "");
    EXPECT_TRUE(error.contains("no such table", Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_EQ(Save(999, &error), "");
    EXPECT_EQ(error, "A monitor nem található: 999");
    // Without the chart subsystem installed the main window says so.
    w.mf->ReportFiles = nullptr;
    EXPECT_EQ(Save(Monitor("M", "Ki", 1, "0", {1}), &error), "");
    EXPECT_EQ(error, "A monitor fájl nem érhető el.");
}

TEST_F(MonitorExport, TestButtonOpensTheFileOrReports)
{
    QList<QUrl> opened;
    // Stands in for the desktop: it notes the address and reports success, so no program is
    // started. It refers to a local list and is therefore taken out again at the end.
    SetOpenUrlHandler([&](const QUrl &u) {
        opened << u;
        return true;
    });
    Monitor("Próba", "Ki", 1, "1", {1});
    // The button gets no ID and works on the current row of the monitor table, so the new monitor
    // must be made current first.
    ASSERT_TRUE(w.dm->MonitorT->Locate("MonitorName", Variant(QStringLiteral("Próba"))));
    page->TestMonitorBtnClick();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), pf.path("Ki/Próba_20260310_150000.csv"));
    EXPECT_TRUE(errorLine.isEmpty());

    QFile(pf.path("tele")).open(QIODevice::WriteOnly);
    Monitor("Rossz", "tele", 1, "1", {1});
    ASSERT_TRUE(w.dm->MonitorT->Locate("MonitorName", Variant(QStringLiteral("Rossz"))));
    page->TestMonitorBtnClick();
    // Still one: a failed save must not open anything, and the reason goes to the error line
    // instead.
    EXPECT_EQ(opened.size(), 1);
    ASSERT_FALSE(errorLine.isEmpty());
    EXPECT_EQ(errorLine.last(), "A monitor mentési mappája nem írható: " + pf.path("tele"));
    SetOpenUrlHandler({});
}

TEST_F(MonitorExport, PickedVariablesBecomeLinesInTheOrderChosen)
{
    const int id = Monitor("Sor", "Ki", 1, "0", {});
    ASSERT_TRUE(w.dm->MonitorT->Locate("ID", Variant(qint64(id))));
    TVarFindOptions asked;
    TVarFindDone answer;
    // The opener keeps the callback instead of answering at once, so the test can change the
    // current row between question and answer, as can happen while a picker is open.
    SetVarFindOpener([&](const TVarFindOptions &o, TVarFindDone d) {
        asked = o;
        answer = std::move(d);
    });
    page->UjMonitorLineBtnClick();
    ASSERT_TRUE(answer);
    EXPECT_EQ(asked.Mode, TVarFindMode::Monitor);
    EXPECT_TRUE(asked.MultiSelect);
    w.dm->MonitorT->First();   // the row moved meanwhile: the lines still go to the monitor asked for
    TVarFindResult r;
    // The picks are deliberately not in ascending order: 4, 1, 2 read back by line ID shows that
    // lines are added as chosen, not sorted by variable.
    r.Picks = {{4, "B", "Negy"}, {1, "B", "A"}, {2, "B", "Hőfok"}};
    answer(r);
    SetVarFindOpener({});
    const auto rows = Project::Rows(Design(), "SELECT ValueID FROM MonitorLine WHERE MonitorID = " + QString::number(id)
                                                  + " ORDER BY ID");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][0].toInt(), 4);
    EXPECT_EQ(rows[1][0].toInt(), 1);
    EXPECT_EQ(rows[2][0].toInt(), 2);

    // "Töröl" takes every selected line at once, without a question.
    ASSERT_TRUE(w.dm->MonitorT->Locate("ID", Variant(qint64(id))));
    const auto ids = Project::Rows(Design(), "SELECT ID FROM MonitorLine WHERE MonitorID = " + QString::number(id)
                                                 + " ORDER BY ID");
    // The button takes line IDs, not variable IDs. Removing the first and third lines leaves the
    // middle one, which holds variable 1.
    page->DelMonitorLineBtnClick({ids[0][0].toInt(), ids[2][0].toInt()});
    const auto left = Project::Rows(Design(), "SELECT ValueID FROM MonitorLine WHERE MonitorID = " + QString::number(id));
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0][0].toInt(), 1);
    EXPECT_TRUE(pf.prompt.questions.isEmpty());
}

TEST_F(MonitorExport, MailCarriesTheFileOrSaysWhyNot)
{
    TMailQueue *mail = w.mf->Notifications()->Mail;
    TDataSet *defs = w.dm->EmailTimeT;
    // Adds a mail definition carrying the monitor, runs the queue and returns the last stored
    // mail's text and attachment list.
    auto send = [&](int monitorId) {
        defs->AppendRecord({{"ID", Variant(qint64(defs->RecordCount() + 1))},
                            {"ToAddr", Variant(QStringLiteral("a@b.hu"))},
                            {"Uzenet", Variant(QStringLiteral("m"))},
                            {"MonitorID", Variant(qint64(monitorId))}});
        mail->MakeEmail({});
        return Project::Rows(Data(), "SELECT Uzenet, SentFiles FROM SentEmail ORDER BY ID").last();
    };
    // No folder: the program folder, which the attachment rule accepts.
    const auto ok = send(Monitor("Napi", "", 1, "0", {1, 2}));
    EXPECT_EQ(ok[0].toString(), "m\r\n");
    // A canonical path exists only for a file that exists, so it is worked out after the mail has
    // made the file.
    const QString file = QFileInfo(pf.path("Napi_20260310_150000.csv")).canonicalFilePath();
    EXPECT_EQ(ok[1].toString(), file + "\r\n");
    EXPECT_TRUE(ReadAll(file).startsWith("Idopont;B.A;B.H\xF5" "fok;\r\n"));

    QFile(pf.path("tele")).open(QIODevice::WriteOnly);
    // A failed monitor file does not hold back the mail: it is stored with the reason below its
    // text and no attachment.
    const auto failed = send(Monitor("Rossz", "tele", 1, "0", {1}));
    EXPECT_EQ(failed[0].toString(), "m\r\n\r\nEmail készítés monitor fájl hiba: A monitor mentési mappája nem írható: "
                                        + pf.path("tele"));
    EXPECT_EQ(failed[1].toString(), "");
}

int main(int argc, char **argv)
{
    // No GUI application is created, so nothing in these tests may construct a widget.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
