// The "Telefon", "Gsm" and "email" settings pages through their real widgets,
// on a data module with SQLite files.
#include "app/core/MainForm.h"
#include "app/notify/Notifications.h"
#include "app/ui/Application.h"
#include "app/ui/MainFormView.h"
#include "app/ui/NotifyPages.h"
#include "app/ui/SerialPortDialog.h"
#include "common/Clock.h"
#include "common/Log.h"
#include "common/Win1250.h"
#include "database/Dm.h"
#include "database/schema/Sync.h"
#include "support/TestEnv.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tv;

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stand in the namespace of
// QString, which these macros open when Qt is built with one. Failures then show readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Gives each test two fresh database files, a few seeded rows and a visible main window. The tests
// then work on the real widgets and check the tables, the ini file and the recorded prompts.
class NotifyPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file is created from the same connection string that the connection then opens, so
        // creation has to come first.
        auto open = [&](TConnection *c, const QString &file) {
            const QString cs = "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + pf.path(file);
            ASSERT_TRUE(TConnection::CreateDatabaseFile(cs));
            c->SetConnectionString(cs);
            c->Open();
        };
        open(dm.Connection, "design.accdb");
        open(dm.ConnectData, "data.mdb");
        // The new files have no tables; each one is created from the fields its dataset defines
        // and must exist before Open().
        for (TDataSet *t : QList<TDataSet *>{dm.SettingsT, dm.TelefonGroupT, dm.TelefonT, dm.EmailT, dm.SentEmailT,
                                             dm.CallDoneT, dm.AlarmsT}) {
            ASSERT_TRUE(CreateTableFromFields(t));
            t->Open();
        }
        // The settings pages edit this single row, for example when the GsmModem box is clicked.
        dm.SettingsT->AppendRecord({{"SpeechVolume", Variant(qint64(100))}});
        dm.TelefonGroupT->AppendRecord({{"TelefonGroup", Variant(QStringLiteral("Ügyelet"))}});
        // Three numbers in group 1 with priorities 1 to 3, ending in 1, 2 and 3. The tests look
        // them up by ID 1 to 3, so the order of insertion matters.
        for (int p = 1; p <= 3; ++p)
            dm.TelefonT->AppendRecord({{"TelefonGroupID", Variant(qint64(1))},
                                       {"Prioritas", Variant(qint64(p))},
                                       {"Szam", Variant(QStringLiteral("3630000000%1").arg(p))}});
        dm.EmailT->AppendRecord({{"ToAddr", Variant(QStringLiteral("ugyelet@example.hu"))},
                                 {"Subject", Variant(QStringLiteral("Napi jelentés"))},
                                 {"Uzenet", Variant(QStringLiteral("Minden rendben."))}});
        dm.EmailTimeT->Open();
        // MakeEmail works from this definition, while the send button of the email page is tested
        // with the row in EmailT; both have the same address and subject.
        dm.EmailTimeT->AppendRecord({{"ID", Variant(qint64(1))}, {"ToAddr", Variant(QStringLiteral("ugyelet@example.hu"))},
                                     {"Subject", Variant(QStringLiteral("Napi jelentés"))}});
        view.FormCreate();
        view.resize(1000, 700);
        // The start-up's first activation is not part of these pages.
        core.FirstActivation = false;
        view.show();
        QApplication::processEvents();
        // Disabled widgets ignore clicks, so the pages are enabled explicitly before a test uses
        // them.
        view.Pages->setEnabled(true);
    }
    // Looks a child up by type and object name. A miss is reported with the name but does not stop
    // the test, and null is returned, so callers that use the result at once need a name that
    // exists.
    template <class W>
    W *Find(const char *name)
    {
        W *w = view.findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Selects the outer settings tab and then the inner page by object name, so captions and tab
    // order do not matter. An unknown name leaves the inner page as it was.
    void ShowPage(const char *name)
    {
        view.Pages->setCurrentWidget(view.Page("SettingsTab"));
        for (int i = 0; i < view.SetPages->count(); ++i)
            if (view.SetPages->widget(i)->objectName() == QLatin1String(name))
                view.SetPages->setCurrentIndex(i);
        QApplication::processEvents();
    }
    // Reads the stored values by SQL and not through the dataset. The list is in ID order, so {2,
    // 1, 3} means that number 1 has priority 2 and number 2 has priority 1.
    QList<qint64> Priorities()
    {
        QList<qint64> l;
        QSqlQuery q = dm.Connection->Prepare("SELECT Prioritas FROM Telefon2 ORDER BY ID");
        q.exec();
        while (q.next())
            l << q.value(0).toLongLong();
        return l;
    }

    // Members are destroyed in reverse order: the view goes before the core it points to, and the
    // data module outlives both.
    tvtest::ProgramFolder pf;
    TDm dm;
    TMainForm core;
    TMainFormView view{&core};
};

TEST_F(NotifyPagesTest, HandlersCarryTheirNamesAndSecretsAreMasked)
{
    // The lookup is itself the check; each missing button is reported by name and the loop goes
    // on.
    for (const char *name : {"UjSzamBtn", "ModSzamBtn", "DelSzamBtn", "UjTelefonGroupBtn", "EditTelefonGroupBtn",
                             "DelTelefonBtn", "UpSzamBtn", "DownSzamBtn", "ModemSerialPortBtn", "ModemTestBtn",
                             "ModemCallTestBtn", "ModemSMSTestBtn", "SpeechTestBtn", "GSMModemPortBtn",
                             "GsmResetPortBtn", "NewMailBtn", "ModMailBtn", "DelMailBtn", "SendMailBtn", "SpeedButton3",
                             "BitBtn6", "ResendMailBtn"})
        Find<QPushButton>(name);
    EXPECT_EQ(Find<QLineEdit>("SmtpPwd")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QLineEdit>("SeeMeKey")->echoMode(), QLineEdit::Password);
}

TEST_F(NotifyPagesTest, EnablingBoxesAskAndKeepTheirState)
{
    ShowPage("TelefonTab");
    QCheckBox *calls = Find<QCheckBox>("Telefonalhat");
    ASSERT_TRUE(calls->isChecked());
    ASSERT_TRUE(calls->isVisible());
    // A click flips the box before the question is answered, so a "no" has to restore both the box
    // and the core's flag.
    pf.prompt.answerYes = false;
    calls->click();
    EXPECT_TRUE(calls->isChecked());
    EXPECT_TRUE(core.Telefonalhat);
    EXPECT_EQ(pf.prompt.questions.value(0), "Letiltja a telefon hívásokat?");
    pf.prompt.answerYes = true;
    calls->click();
    EXPECT_FALSE(calls->isChecked());
    EXPECT_FALSE(core.Telefonalhat);
    // The default is true, so only a false that was really stored can pass.
    EXPECT_FALSE(IniFile().ReadBool("TMainForm", "Telefonalhat.Checked", true));
    Find<QCheckBox>("SMStKuldhet")->click();
    // Index 2, because the two clicks on the calls box have each asked a question already.
    EXPECT_EQ(pf.prompt.questions.value(2), "Letiltja az SMS küldéseket?");
    EXPECT_FALSE(core.SMStKuldhet);
}

TEST_F(NotifyPagesTest, NumbersMoveWithinTheirGroup)
{
    ShowPage("TelefonTab");
    // The buttons act on the current row, so the number is selected first.
    dm.TelefonT->Locate("ID", Variant(qint64(1)));
    QTest::mouseClick(Find<QPushButton>("UpSzamBtn"), Qt::LeftButton);   // the first cannot go up
    EXPECT_EQ(Priorities(), (QList<qint64>{1, 2, 3}));
    QTest::mouseClick(Find<QPushButton>("DownSzamBtn"), Qt::LeftButton);
    EXPECT_EQ(Priorities(), (QList<qint64>{2, 1, 3}));
    // The cursor must stay on the moved number, so that a further click would move the same one.
    EXPECT_EQ(dm.TelefonT->FieldByName("ID")->AsInteger(), 1);
    dm.TelefonT->Locate("ID", Variant(qint64(3)));
    QTest::mouseClick(Find<QPushButton>("DownSzamBtn"), Qt::LeftButton);   // the last cannot go down
    EXPECT_EQ(Priorities(), (QList<qint64>{2, 1, 3}));
}

// SMSAll cannot stand without SMS: setting the first sets the second, and clearing the second
// clears the first. This happens as the fields change, before Post().
TEST_F(NotifyPagesTest, GroupFlagsFollowEachOther)
{
    ShowPage("TelefonTab");
    TDataSet *g = dm.TelefonGroupT;
    g->Edit();
    g->FieldByName("SMSAll")->SetAsBoolean(true);
    EXPECT_TRUE(g->FieldByName("SMS")->AsBoolean());
    g->FieldByName("SMS")->SetAsBoolean(false);
    EXPECT_FALSE(g->FieldByName("SMSAll")->AsBoolean());
    g->Post();
}

TEST_F(NotifyPagesTest, GsmPageShowsTheTelefonTabAndFillsTheGatewayAddress)
{
    // Written before the SeeMeSms box is clicked, because the click builds the gateway address
    // from this host.
    IniFile().WriteString("SmsGateway", "Host", "sms.example.hu");
    ShowPage("ModemTab");
    auto telefonVisible = [&] {
        for (int i = 0; i < view.SetPages->count(); ++i)
            if (view.SetPages->widget(i)->objectName() == "TelefonTab")
                return view.SetPages->isTabVisible(i);
        return false;
    };
    Find<QCheckBox>("GsmModem")->click();
    EXPECT_TRUE(dm.SettingsT->FieldByName("GsmModem")->AsBoolean());
    EXPECT_TRUE(telefonVisible());
    // With the modem off and no gateway chosen yet, nothing needs the phone page, so it hides; the
    // gateway box brings it back.
    Find<QCheckBox>("GsmModem")->click();
    EXPECT_FALSE(telefonVisible());
    Find<QCheckBox>("SeeMeSms")->click();
    EXPECT_EQ(dm.SettingsT->FieldByName("SeeMeUrl")->AsString(), "https://sms.example.hu/gateway");
    EXPECT_EQ(Find<QLineEdit>("SeeMeUrl")->text(), "https://sms.example.hu/gateway");
    EXPECT_TRUE(telefonVisible());

    // The port dialog opens without waiting and stores its settings in the ini on OK.
    QTest::mouseClick(Find<QPushButton>("GSMModemPortBtn"), Qt::LeftButton);
    // The click has returned while the dialog is still open, so the test can fetch it as the
    // active modal widget and fill it in.
    auto *d = qobject_cast<TSerialPortDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    // Typed as free text, so the port does not have to exist on the machine.
    d->PortName->setEditText("/dev/ttyUSB7");
    d->BaudRate->setCurrentText("9600");
    d->accept();
    EXPECT_EQ(IniFile().ReadString("GSM", "Port"), "/dev/ttyUSB7");
    EXPECT_EQ(IniFile().ReadString("GSM", "BaudRate"), "9600");
}

TEST_F(NotifyPagesTest, SendNowResendAndDeleteUnsent)
{
    // Half a minute before the full hour, so the next whole minute that the resend message must
    // name is 11:00:00.
    TClock::SetTestTime(QDateTime(QDate(2026, 12, 17), QTime(10, 59, 30)));
    ShowPage("EmailTab");
    dm.EmailT->First();
    QTest::mouseClick(Find<QPushButton>("SendMailBtn"), Qt::LeftButton);
    EXPECT_EQ(dm.ConnectData->ScalarValue("SELECT COUNT(*) FROM SentEmail WHERE Processed=0").toInt(), 1);
    EXPECT_EQ(view.Pages->currentWidget(), view.Page("SettingsTab"));

    auto *pages = Find<QTabWidget>("EmailPages");
    pages->setCurrentWidget(Find<QWidget>("EmailListTab"));
    // The test does not open this query itself; showing the list page has to do it.
    ASSERT_TRUE(dm.SentEmailQ->Active());
    EXPECT_EQ(dm.SentEmailQ->RecordCount(), 1);
    // Marks the mail as sent by hand, leaving no unsent row, so the one counted after the click
    // must come from the resend.
    dm.ConnectData->Execute("UPDATE SentEmail SET Processed=1");
    QTest::mouseClick(Find<QPushButton>("ResendMailBtn"), Qt::LeftButton);
    EXPECT_EQ(pf.prompt.messages.value(0), "Az email 11:00:00-kor lesz újraküldve.\r\nPercenként egy emailt küldünk.");
    EXPECT_EQ(dm.ConnectData->ScalarValue("SELECT COUNT(*) FROM SentEmail WHERE Processed=0").toInt(), 1);
    pf.prompt.answerYes = true;
    QTest::mouseClick(Find<QPushButton>("BitBtn6"), Qt::LeftButton);
    EXPECT_EQ(pf.prompt.questions.value(0), "Biztos hogy törölni szeretnéd az elküldetlen leveleket?");
    // No filter on Processed here, so a leftover row of either kind would fail the check.
    EXPECT_EQ(dm.ConnectData->ScalarValue("SELECT COUNT(*) FROM SentEmail").toInt(), 0);
    TClock::UseSystemClock();
}

// A mail with a chart picture asked for while the scan runs: the call
// returns without handling any event (no timer tick or queued call runs
// inside it), the picture is taken from the event loop, the row is written
// once and the operator's page comes back.
TEST_F(NotifyPagesTest, PictureMailNeverRunsTheScanInsideIt)
{
    // The fixture does not create the chart table; only this test needs it.
    ASSERT_TRUE(CreateTableFromFields(dm.GrafikonT));
    dm.GrafikonT->Open();
    dm.GrafikonT->AppendRecord({{"ID", Variant(qint64(1))}, {"Grafikon", Variant(QStringLiteral("Hőfok"))}});
    // The wanted chart is put on the second tab, so taking its picture needs a tab change, and the
    // check for index 0 at the end shows that the change was undone.
    view.GrafikonPages->addTab(QStringLiteral("Egyéb"));
    view.GrafikonPages->addTab(QStringLiteral("Hőfok"));
    TDataSet &def = *dm.EmailTimeT;
    def.First();
    def.Edit();
    def.FieldByName("GrafikonID")->SetAsInteger(1);
    def.Post();
    ShowPage("EmailTab");
    const int shown = view.Pages->currentIndex();

    // "inside" is true while one of the watched calls is running; a timer tick or queued call that
    // finds it true counts as a re-entry.
    bool inside = false;
    int passes = 0, reentries = 0;
    // The window's own steps, watched: nothing may run inside them either.
    TMailQueue *mail = core.Notifications()->Mail;
    // The original step is kept and called from the wrapper, so the real work still happens and is
    // only watched.
    auto showChart = mail->ShowChart;
    mail->ShowChart = [&, showChart](int id, QString &caption, QString &error) {
        inside = true;
        const bool ok = showChart(id, caption, error);
        inside = false;
        return ok;
    };
    auto save = mail->SaveScreenshot;
    QStringList pageAtPicture;
    mail->SaveScreenshot = [&, save](const QString &file, TMailQueue::TShotDone done) {
        inside = true;
        // the page on screen when the window's picture has just been taken
        save(file, [&, done](bool ok, const QString &error) {
            pageAtPicture << view.Pages->currentWidget()->objectName();
            done(ok, error);
        });
        inside = false;
    };
    QTimer scan;
    // A zero interval fires on each pass of the event loop, so even a brief nested loop would be
    // noticed.
    scan.setInterval(0);
    QObject::connect(&scan, &QTimer::timeout, [&] {
        ++passes;
        reentries += inside;
    });
    scan.start();
    QMetaObject::invokeMethod(&core, [&] { reentries += inside; }, Qt::QueuedConnection);
    inside = true;
    core.MakeEmail(QString());
    inside = false;
    view.Pages->setCurrentIndex(shown);   // the minute job puts its page back at once
    EXPECT_EQ(reentries, 0);
    // The tick count at return is the baseline for showing later that the scan kept running while
    // the picture was pending.
    const int atReturn = passes;
    auto rows = [&] { return dm.ConnectData->ScalarValue("SELECT COUNT(*) FROM SentEmail").toInt(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() > 0; }, 5000));
    // Leaves time for a second row to appear, which the count of exactly one would then catch.
    QTest::qWait(50);
    scan.stop();
    EXPECT_GT(passes, atReturn);   // the scan went on while the picture was pending
    EXPECT_EQ(reentries, 0);
    EXPECT_EQ(pageAtPicture, QStringList{"GrafikonTab"});
    EXPECT_EQ(rows(), 1);
    const QString files = dm.ConnectData->ScalarValue("SELECT SentFiles FROM SentEmail").toString();
    EXPECT_TRUE(files.contains("/ScreenShots/Grafikon_Hőfok_")) << files.toStdString();
    // QImage has an invalid format when the file is missing or unreadable, so this proves that a
    // real picture was saved.
    EXPECT_TRUE(QImage(files.trimmed()).format() != QImage::Format_Invalid) << files.toStdString();
    EXPECT_EQ(view.Pages->currentIndex(), shown);
    EXPECT_EQ(view.GrafikonPages->currentIndex(), 0);
}

// The program's close writes or logs the mails the queue table refused.
TEST_F(NotifyPagesTest, MailThatCannotBeStoredIsLoggedAtClose)
{
    TConnection locker{"Locker"};
    locker.SetConnectionString(dm.ConnectData->ConnectionString());
    locker.Open();
    // SQLite's exclusive transaction keeps other connections from writing, so the mail's row is
    // refused and stays pending in the queue.
    locker.Execute("BEGIN EXCLUSIVE");
    core.MakeEmail(QString());
    ASSERT_EQ(core.Notifications()->Mail->PendingRows(), 1);
    bool done = false;
    core.FormClose([&] { done = true; });
    // The close reports its end through a callback, so events are processed until then. The lock
    // is held throughout, which leaves logging as the only way out for the mail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
    locker.Execute("COMMIT");
    EXPECT_EQ(core.Notifications()->Mail->PendingRows(), 0);
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is in Windows-1250 and the expected text has accented letters, so it is decoded
    // before the search.
    EXPECT_TRUE(FromWin1250(log.readAll())
                    .contains("Az email nem került az adatbázisba. Címzett: ugyelet@example.hu Tárgy: Napi jelentés"));
}

} // namespace

int main(int argc, char **argv)
{
    // Created ahead of the tests, since each fixture builds a main window.
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
