// The "Email küldő" window, offscreen, through its widgets.
#include "database/Connection.h"
#include "database/schema/Sync.h"
#include "database/schema/TableCatalog.h"
#include "mailsender/core/MailDm.h"
#include "mailsender/core/MailForm.h"
#include "mailsender/ui/MailFormView.h"
#include "support/TestEnv.h"
#include <QApplication>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tv;
using namespace tv::korvendel;

// Builds the mail window over a data file with two mails already sent and drives it through its
// widgets. The data module is set up first, then the form on it, then the view on the form. The
// checks run in sequence on the same objects: the idle window, the start's look, the list by date,
// and the error and status areas. Each stage relies on the state left by the one before.
TEST(MailWindow, ComponentsListAndButtons)
{
    tvtest::ProgramFolder pf;
    {
        QDir().mkpath(pf.path("ADAT"));
        TConnection c("fill");
        c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + pf.path("ADAT/TarvolinData.mdb"));
        TConnection::CreateDatabaseFile(c.ConnectionString());
        c.Open();
        ASSERT_TRUE(SyncTableStructure(&c, "SentEmail", FindTableDef(TableHome::SavedData, "SentEmail")->fields));
        // Both mails are marked processed, so the start's look finds nothing to send. The
        // three-line text serves the row height check below.
        c.Execute("insert into SentEmail (ToAddr, Subject, Uzenet, SendTime, Processed) values "
                  "('a@example.com', 'Régi', 'első sor\nmásodik sor\nharmadik sor', '2024-12-01 10:00:00', 1), "
                  "('b@example.com', 'Új', 'x', '2024-12-10 10:00:00', 1)");
    }
    TDM dm;
    dm.DataModuleCreate();
    TMainForm form(&dm);
    bool terminated = false;
    // Set before StartupActivate, which is where the request to end is expected.
    form.OnTerminate = [&] { terminated = true; };
    TMainFormView view(&form);
    EXPECT_FALSE(form.NewMailTimer->isActive());
    view.show();
    // No event loop runs in this test, so pending window events must be handled by hand.
    QApplication::processEvents();

    EXPECT_EQ(view.windowTitle(), "Email küldő");
    EXPECT_EQ(view.size(), QSize(1004, 589));
    EXPECT_FALSE(view.ErrorPanel->isVisible());
    EXPECT_FALSE(view.EmailStatus->isVisible());
    EXPECT_FALSE(view.EmailStatusHead->isVisible());
    EXPECT_FALSE(view.ProgressBar->isVisible());
    EXPECT_EQ(view.EmailStatusHead->Text(), "Email...");
    // Milliseconds: five minutes for the mail timer and ten seconds for the timeout.
    EXPECT_EQ(form.NewMailTimer->interval(), 300000);
    EXPECT_EQ(form.EmailTimeOut->interval(), 10000);

    // The start's look: nothing unsent, so the program ends; the list shows
    // the last three days and the timer runs.
    view.StartupActivate();
    QApplication::processEvents();
    EXPECT_TRUE(terminated);
    EXPECT_EQ(view.EmailListaStartTime->date(), QDate::currentDate().addDays(-3));
    EXPECT_TRUE(form.NewMailTimer->isActive());

    // The date edit re-queries with the chosen day.
    view.EmailListaStartTime->setDate(QDate(2024, 12, 5));
    // From 5 December just the mail of the 10th remains; from 30 November both are listed.
    EXPECT_EQ(view.cxGrid2->model()->rowCount(), 1);
    view.EmailListaStartTime->setDate(QDate(2024, 11, 30));
    QAbstractItemModel *m = view.cxGrid2->model();
    ASSERT_EQ(m->rowCount(), 2);
    QStringList captions;
    for (int c = 0; c < m->columnCount(); ++c)
        if (!view.cxGrid2->isColumnHidden(c))
            captions << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(captions, (QStringList{"Címzett", "Üzenet szöveg", "Tárgy", "SendTime", "Processed", "SentFiles"}));
    // Read-only, with rows as high as their text.
    EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    // Row 0 holds the three-line text and row 1 a single letter.
    EXPECT_GT(view.cxGrid2->rowHeight(0), view.cxGrid2->rowHeight(1));

    // The error line and the status memo.
    form.WErrorInfo("Hiba\rmásodik sor");
    EXPECT_TRUE(view.ErrorPanel->isVisible());
    // A lone carriage return is shown as a line feed.
    EXPECT_EQ(view.ErrorInfo->text(), "Hiba\nmásodik sor");
    // Setting the flags is followed by viewChanged, which tells the view to apply them.
    form.EmailStatusVisible = true;
    form.ProgressVisible = true;
    emit form.viewChanged();
    form.WriteMailLog("státusz");
    EXPECT_TRUE(view.EmailStatus->isVisible());
    // Tests the end of the text, since earlier lines may precede it.
    EXPECT_TRUE(view.EmailStatus->toPlainText().endsWith("státusz"));
    // Started by hand to prove that the close button stops it.
    form.EmailTimeOut->start();
    view.CloseMessagesBtn->click();
    EXPECT_FALSE(view.EmailStatus->isVisible());
    EXPECT_FALSE(view.EmailStatusHead->isVisible());
    EXPECT_FALSE(view.ProgressBar->isVisible());
    EXPECT_FALSE(form.EmailTimeOut->isActive());
}

int main(int argc, char **argv)
{
    // Widgets need a full QApplication; a QCoreApplication would not do.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
