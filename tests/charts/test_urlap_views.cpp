// The form windows and the report output through their real widgets and real
// peers: pdftotext/pdfinfo, unrtf, openpyxl, QImageReader.
#include "UrlapFixture.h"
#include "charts/forms/ReportTemplate.h"
#include "charts/forms/UrlapPage.h"
#include "app/core/export/XlsxExport.h"
#include "common/IniFile.h"
#include "charts/formsui/FormWindowsView.h"
#include "charts/formsui/ReportDesigner.h"
#include "charts/formsui/UrlapFormView.h"
#include "app/notify/MailQueue.h"
#include "app/notify/Notifications.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTextDocumentFragment>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace tv;
using tvtest::FormFixture;
using tvtest::RunTool;

namespace {

// Adds the window manager to the form fixture. The unique_ptr owns it, while the main form's
// FormWindows holds only a plain pointer that has to be cleared before the object goes.
struct Views : FormFixture {
    std::unique_ptr<TFormWindowsView> windows;

    void SetUp() override
    {
        FormFixture::SetUp();
        windows = std::make_unique<TFormWindowsView>(nullptr);
        p.mf->FormWindows = windows.get();
        {
            TUrlapForm first;   // the record table
            first.UrlapID = 5;
            first.FormActivate();
        }
    }
    void TearDown() override
    {
        // The order matters: the windows are closed first, their deferred deletions are then
        // carried out by hand because no event loop runs here, and only then are the pointer
        // cleared and the manager destroyed, all before the project is taken down.
        windows->CloseFormWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        p.mf->FormWindows = nullptr;
        windows.reset();
        FormFixture::TearDown();
    }
    // Writes template number 1 of the form. The file is flushed and closed when f goes out of
    // scope. A failed assertion leaves only this helper, so the calling test goes on.
    void Template(int id, const QString &html)
    {
        QDir().mkpath(ReportsFolder());
        QFile f(ReportTemplateName(id, 1));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html.toUtf8());
    }
    // 90 records: two pages at least.
    void ManyRecords()
    {
        // One record a minute from 10:00: i = 59 gives 10:59, i = 60 gives 11:00 and the last, 89,
        // gives 11:29. The grid shows the newest first, so record 0 with its tags comes at the end
        // of the report.
        for (int i = 0; i < 90; ++i)
            Record(QString("2026-03-09 %1:%2:00").arg(10 + i / 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')),
                   i == 0 ? QString("<b>vastag</b>") : QString("Árvíztűrő %1").arg(i), i);
    }
    // The tests pair 0 with PDF, 1 with XLSX, 2 with JPEG and 3 with RTF. The value is written to
    // the design database, and the next export has to pick it up by itself.
    void SetDocFormat(int f) { Design(QString("update UrLap set DocFormat = %1 where ID = 5").arg(f)); }
};

// The long dash and the accented letters test the encoding in each output. "Fejléc név" stands
// only in the header row, so finding it on page 2 means that the header was repeated.
const char *kTemplate =
    "<html><body><h2>[frxUrlapT.\"UrlapName\"] – tükörfúrógép</h2>"
    "<table border=\"1\"><thead><tr><th>Fejléc név</th><th>Nyomás</th></tr></thead>"
    "<tr><td>[frxUrlapTableT.\"Név\"]</td><td>[frxUrlapTableT.\"Nyomás\"]</td></tr></table></body></html>";

} // namespace

// Exports the same records in three formats into one folder and reads the files back with outside
// tools.
TEST_F(Views, ReportFilesByDocFormat)
{
    ManyRecords();
    Template(5, QString::fromUtf8(kTemplate));
    const QString folder = pf.path("Urlapok");
    QDir().mkpath(folder);
    QString error;

    SetDocFormat(0);
    QStringList files = windows->ExportUrlap(5, folder, error);
    // An assertion, because files[0] is used right after it; the export's own error text explains
    // a failure.
    ASSERT_EQ(files.size(), 1) << error.toStdString();
    // The name is made of the form's name and the clock's date and time, here 2026-03-10 15:00:00.
    EXPECT_TRUE(files[0].startsWith(folder + "/Urlap_Műszak napló_20260310_150000")) << files[0].toStdString();
    EXPECT_TRUE(files[0].endsWith(".pdf"));
    const QString info = RunTool("pdfinfo", {files[0]});
    // A4 portrait is about 595 x 842 points; the pattern leaves room for fractions and rounding.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595[.\\d]* x 84[12][.\\d]* pts"))) << info.toStdString();
    EXPECT_FALSE(info.contains(QRegularExpression("Pages:\\s+1\\n")));
    // The options -f and -l give the first and last page to extract, and the final "-" sends the
    // text to standard output.
    const QString page1 = RunTool("pdftotext", {"-f", "1", "-l", "1", files[0], "-"});
    const QString page2 = RunTool("pdftotext", {"-f", "2", "-l", "2", files[0], "-"});
    EXPECT_TRUE(page1.contains("Műszak napló – tükörfúrógép")) << page1.toStdString();
    // The whole document is searched, since this oldest record is on the last page. The tags must
    // be readable as text.
    EXPECT_TRUE(RunTool("pdftotext", {files[0], "-"}).contains("<b>vastag</b>"));
    EXPECT_TRUE(page2.contains("Fejléc név")) << page2.toStdString();   // the header row again
    EXPECT_TRUE(page2.contains("Árvíztűrő"));

    SetDocFormat(2);
    files = windows->ExportUrlap(5, folder, error);
    // Pictures come one to a page: the first has the plain name, and the second gets "_2".
    ASSERT_GE(files.size(), 2) << error.toStdString();
    EXPECT_TRUE(files[0].endsWith("150000.jpg"));
    EXPECT_TRUE(files[1].endsWith("150000_2.jpg"));
    for (const QString &f : files) {
        QImageReader r(f);
        EXPECT_EQ(r.format(), "jpeg");
        const QSize s = r.size();
        EXPECT_GT(s.height(), s.width()) << f.toStdString();   // A4 portrait
    }

    SetDocFormat(3);
    files = windows->ExportUrlap(5, folder, error);
    ASSERT_EQ(files.size(), 1) << error.toStdString();
    EXPECT_TRUE(files[0].endsWith(".rtf"));
    // unrtf's text output knows Latin-1 only: its HTML output names every character.
    const QString rtf = QTextDocumentFragment::fromHtml(RunTool("unrtf", {"--html", files[0]})).toPlainText();
    EXPECT_TRUE(rtf.contains("Műszak napló – tükörfúrógép")) << rtf.left(600).toStdString();
    EXPECT_TRUE(rtf.contains("Árvíztűrő 59"));
    EXPECT_TRUE(rtf.contains("<b>vastag</b>"));
    // No temporary file is left behind.
    for (const QString &f : QDir(folder).entryList(QDir::Files))
        EXPECT_TRUE(f.endsWith(".pdf") || f.endsWith(".jpg") || f.endsWith(".rtf")) << f.toStdString();
}

// The same form without a template: the grid export succeeds, while the PDF report fails with the
// path of the missing file.
TEST_F(Views, GridExportNeedsNoTemplateAndReportsNeedOne)
{
    Record("2026-03-09 10:00:00", "Első", 1.5);
    const QString folder = pf.path("Urlapok");
    QDir().mkpath(folder);
    QString error;
    SetDocFormat(1);
    QStringList files = windows->ExportUrlap(5, folder, error);
    ASSERT_EQ(files.size(), 1) << error.toStdString();
    EXPECT_TRUE(files[0].endsWith(".xlsx"));
    // A separate reader prints each row as a Python tuple, which shows the type of a cell as well
    // as its content.
    const QString rows = RunTool("/usr/bin/python3", {"-c", "import openpyxl,sys\n"
                                                        "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                                                        "for r in ws.iter_rows(values_only=True): print(r)",
                                                  files[0]});
    // The headings are the items' names. The time has to be a real date cell and 1.5 a number
    // without quotes; fields left empty read as None.
    EXPECT_EQ(rows.toStdString(),
              "('Időpont', 'Kész', 'Darab', 'Nyomás', 'Mikor', 'Név', 'Nyugtázva', 'Nyugta idő')\n"
              "(datetime.datetime(2026, 3, 9, 10, 0), None, None, 1.5, None, 'Első', None, None)\n");

    SetDocFormat(0);
    // Cleared so that the text checked below can only come from this second export.
    error.clear();
    files = windows->ExportUrlap(5, folder, error);
    EXPECT_TRUE(files.isEmpty());
    EXPECT_EQ(error, "A nyomtatvány sablon nem található: " + ReportTemplateName(5, 1));
}

TEST_F(Views, MapButtonOpensTheFormItNamesReadOnlyAndClosesOnDeactivation)
{
    p.LogIn(100);
    // The second argument is the form's ID.
    p.mf->WMShowUrlap(0, 6);
    ASSERT_EQ(windows->UrlapWindows().size(), 1);
    TUrlapFormView *w = windows->UrlapWindows()[0];
    EXPECT_EQ(w->windowTitle(), "Más");
    // The shared UrlapForm pointer has to refer to the logic of the window just opened.
    EXPECT_EQ(UrlapForm.data(), w->Logic());
    EXPECT_TRUE(w->UrlapTableNewBtn->isEnabled());
    // Form 6 takes new records but lets none be changed or deleted; form 5 below has its change
    // button enabled.
    EXPECT_FALSE(w->UrlapTableModBtn->isEnabled());
    EXPECT_FALSE(w->UrlapTableDelBtn->isEnabled());
    EXPECT_EQ(w->UrlapTablePrintBtn1->text(), "Nyomtatvány 1.");

    p.mf->WMShowUrlap(0, 5);
    ASSERT_EQ(windows->UrlapWindows().size(), 2);
    TUrlapFormView *w5 = windows->UrlapWindows()[1];
    EXPECT_EQ(w5->windowTitle(), "Műszak napló");
    EXPECT_TRUE(w5->UrlapTableModBtn->isEnabled());
    // Each window has its own query, so filtering or moving in one leaves the other alone.
    EXPECT_NE(w->Logic()->UrlapTableTQ, w5->Logic()->UrlapTableTQ);

    // Activation moving to a window it did not open closes it.
    QPointer<TUrlapFormView> guard(w5);
    QApplication::setActiveWindow(w5);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    // Both calls are needed: the first handles the change of activation, the second carries out
    // the deferred deletion. Fifty rounds limit the wait if the window stays.
    for (int i = 0; i < 50 && guard; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(guard.isNull());
}

// Two ways of being refused: a user without the right gets a message and no window, and a window
// whose record cannot be saved refuses to close.
TEST_F(Views, NoRightNoWindowAndAFailedPostKeepsIt)
{
    Design("update UrLap set Rights = 60 where ID = 5");
    p.LogIn(10);
    // The login is cancelled, and the message naming the form is still expected.
    p.mf->AsyncLoginDialog = [](std::function<void(bool)> done) { done(false); };
    pf.prompt.messages.clear();
    p.mf->WMShowUrlap(0, 5);
    for (int i = 0; i < 20 && pf.prompt.messages.isEmpty(); ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(windows->UrlapWindows().isEmpty());
    EXPECT_EQ(pf.prompt.messages, QStringList({"Nincs jogosultsága az űrlaphoz: Műszak napló"}));

    p.LogIn(60);
    p.mf->WMShowUrlap(0, 5);
    ASSERT_EQ(windows->UrlapWindows().size(), 1);
    TUrlapFormView *w = windows->UrlapWindows()[0];
    TSqlQuery &q = *w->Logic()->UrlapTableTQ;
    q.Append();
    // With the table gone, the record begun by Append cannot be posted when the window closes, so
    // close() returns false and the window stays.
    Data("drop table Urlap5");
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    // Dropping the unsaved record leaves nothing to post, and the same window can now close.
    q.Cancel();
    EXPECT_TRUE(w->close());
}

TEST_F(Views, DesignerStartsMissingTemplateFromTheFormsFields)
{
    p.LogIn(100);
    p.dm->UrLapT->Requery();
    // The print button's handler works on the current form, so form 5 has to be located first.
    ASSERT_TRUE(p.dm->UrLapT->Locate("ID", Variant(5)));
    UrlapPage::PrintUrlap2BtnClick();
    // The handler returns nothing, so the designer is reached through the manager's LastDesigner;
    // the cast gives null if no such window was opened.
    auto *d = qobject_cast<TReportDesigner *>(windows->LastDesigner.data());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FileName(), ReportTemplateName(5, 2));
    const QString src = d->Source->toPlainText();
    // The starting text names the fields by column, such as UrlapList15, and brings its own header
    // row.
    EXPECT_TRUE(src.contains("[frxUrlapTableT.\"UrlapList15\"]")) << src.toStdString();
    EXPECT_TRUE(src.contains("<thead>"));
    ASSERT_TRUE(d->Save());
    QString html, error;
    EXPECT_EQ(LoadReportTemplate(ReportTemplateName(5, 2), html, error), TTemplateLoad::Loaded);
    // Saving and loading again must give the editor's text back unchanged.
    EXPECT_EQ(html, src);
}

// A mail definition that names a form must send that form's export, made in the format set at the
// time of sending.
TEST_F(Views, MailCarriesTheFormExportByDocFormat)
{
    Record("2026-03-09 10:00:00", "Első", 1.5);
    Template(5, QString::fromUtf8(kTemplate));
    TDataSet &def = *p.dm->EmailTimeT;
    if (!def.Active())
        def.Open();
    def.Append();
    def.FieldByName("Uzenet")->SetAsString("űrlap");
    def.FieldByName("ToAddr")->SetAsString("a@b.hu");
    def.FieldByName("UrlapID")->SetAsInteger(5);
    def.Post();
    // Gives the attachments of the mails recorded so far, oldest first, so the last entry belongs
    // to the newest mail.
    auto sent = [&] {
        QStringList out;
        for (const auto &r : tvtest::Project::Rows(p.dm->ConnectData, "select SentFiles from SentEmail order by ID"))
            out << r[0].toString().trimmed();
        return out;
    };
    const struct {
        int format;
        const char *ext;
    } cases[] = {{1, ".xlsx"}, {2, ".jpg"}, {3, ".rtf"}, {0, ".pdf"}, {7, ".pdf"}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        SetDocFormat(c.format);
        p.mf->MakeEmail(QString());
        ++n;
        // The mail is put together after MakeEmail returns, so the test waits up to 10 seconds for
        // the n-th row. Waiting here also keeps the next round from changing the format under an
        // unfinished export.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sent().size() == n; }, 10000))
            << errors.join('|').toStdString() << p.mf->ErrorInfoText().toStdString()
            << p.mf->Notifications()->Mail->ComposingMails();
        const QString file = sent().last();
        // The clock stands still, so only the extension differs between the rounds, and formats 0
        // and 7 are expected to give the same name.
        EXPECT_TRUE(QFileInfo(file).fileName() == QString("Urlap_Műszak napló_20260310_150000") + c.ext)
            << file.toStdString();
        EXPECT_TRUE(QFileInfo(file).absolutePath().endsWith("/Urlapok")) << file.toStdString();
        EXPECT_GT(QFileInfo(file).size(), 0);
    }
}

// Uses one window as a user would: the Excel button, the delete button, and then the program's
// close while an edit is still open.
TEST_F(Views, ExcelSoftDeleteAndTheProgramsClose)
{
    p.LogIn(100);
    Record("2026-03-09 10:00:00", "Első", 1.5);
    Record("2026-03-09 11:00:00", "Második", 2.5);
    p.mf->WMShowUrlap(0, 5);
    ASSERT_EQ(windows->UrlapWindows().size(), 1);
    TUrlapFormView *w = windows->UrlapWindows()[0];
    TSqlQuery &q = *w->Logic()->UrlapTableTQ;
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(w->UrlapTableGrid->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Időpont");

    // "Excel": the name from and back to the ini's "Űrlap"/"ExcelFileName".
    QStringList opened;
    // Replaces the opening of the finished file by noting its name; returning true reports
    // success.
    ExportOpenFile() = [&](const QString &f) {
        opened << f;
        return true;
    };
    // The chosen name ends in .xls, but the file written, opened and remembered in the ini has to
    // end in .xlsx.
    pf.prompt.saveFileName = pf.path("urlap.xls");
    QTest::mouseClick(w->ToolButton5, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList({pf.path("urlap.xlsx")}));
    EXPECT_EQ(IniFile().ReadString("Űrlap", "ExcelFileName"), pf.path("urlap.xlsx"));
    // The handler refers to the local list, so it has to be removed before the test ends.
    ExportOpenFile() = nullptr;

    // The soft delete: marked, gone from the grid, logged.
    ASSERT_TRUE(q.Locate("UrlapList15", Variant(QString("Első"))));
    pf.prompt.answerYes = true;
    QTest::mouseClick(w->UrlapTableDelBtn, Qt::LeftButton);
    EXPECT_EQ(q.RecordCount(), 1);
    // The row is still in the table with Rontott filled; only the grid's query leaves it out.
    EXPECT_EQ(tvtest::Project::Rows(p.dm->ConnectData, "select count(*) from Urlap5 where UrlapList15 = 'Első' and Rontott is not null").value(0).value(0).toInt(), 1);

    // The close: the open edit is posted and the window goes.
    QPointer<TUrlapFormView> guard(w);
    // The remaining record, "Második", is changed but deliberately not posted, so the new text can
    // reach the table only through the closing.
    q.Edit();
    q.FieldByName("UrlapList15")->SetAsString("Javított");
    windows->CloseFormWindows();   // what the close step DetachFormReports runs
    // The closed window is deleted later by an event, which has to be delivered by hand before the
    // guard can be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(tvtest::Project::Rows(p.dm->ConnectData, "select count(*) from Urlap5 where UrlapList15 = 'Javított'").value(0).value(0).toInt(), 1);
}

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, since that is when the platform plugin is
    // chosen. With "offscreen" the widgets need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
