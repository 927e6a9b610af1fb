// Mail composition into a real SQLite SentEmail table and the start of the
// mail sender.
#include "NotifyTestSupport.h"
#include "app/notify/MailQueue.h"
#include "common/Clock.h"
#include "common/Log.h"
#include "common/Win1250.h"
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/schema/Sync.h"
#include "database/schema/TableCatalog.h"
#include <QDir>
#include <QFile>
#include <QTimer>

using namespace tv;
using namespace tvtest;

// Composes mails from an in-memory definition table into a temporary SQLite file and compares the
// stored rows, the error list and the log with what is expected. MakeEmail works from the record
// the definition table stands on, so tests with several definitions position it first. A mail
// without a picture is finished inside the call, while one with a screenshot is finished from the
// event loop and has to be waited for. Rows that cannot be written stay in the queue's memory as
// pending. PrintTo lives in Qt's namespace because GoogleTest finds it by argument-dependent
// lookup.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Wires a queue to a real database file, a definition table and a fixed clock. ShowMap,
// MonitorFile and the other page and file callbacks are left to each test, so a test that sets
// none of them gets the queue's own failure text.
class MailQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        // The expected texts derive from this moment: subjects end in 10:59, picture names in
        // 105930, and a resend falls on 11:00:00.
        TClock::SetTestTime(QDateTime(QDate(2026, 12, 17), QTime(10, 59, 30)));
        cs = "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + folder.path("data.accdb");
        ASSERT_TRUE(TConnection::CreateDatabaseFile(cs));
        db.SetConnectionString(cs);
        db.Open();
        ASSERT_TRUE(CreateTableFromFields(&db, "SentEmail", FindTableDef(TableHome::SavedData, "SentEmail")->fields));
        defs.SetFieldDefs(FindTableDef(TableHome::Memory, "EmailTimeT")->fields);
        defs.Open();
        mail.Definitions = [this]() -> TDataSet * { return &defs; };
        mail.Data = [this] { return &db; };
        mail.DbNameLabel = [] { return QStringLiteral("Projekt"); };
    }
    void TearDown() override { TClock::UseSystemClock(); }

    void Define(const QList<QPair<QString, Variant>> &values)
    {
        // IDs follow the record count, so the first definition is 1 and the second 2, which is
        // what Locate relies on.
        QList<QPair<QString, Variant>> v{{"ID", Variant(qint64(defs.RecordCount() + 1))},
                                         {"ToAddr", Variant(QStringLiteral("a@b.hu, c@d.hu"))}};
        defs.AppendRecord(v + values);
    }
    QList<QStringList> Rows()
    {
        QList<QStringList> rows;
        // The tests index these columns by position: 0 address, 1 text, 2 subject, 3 Processed, 4
        // attachments. A null Processed comes back as an empty string.
        QSqlQuery q = db.Prepare("SELECT ToAddr, Uzenet, Subject, Processed, SentFiles FROM SentEmail ORDER BY ID");
        q.exec();
        while (q.next())
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString(), q.value(4).toString()};
        return rows;
    }

    // SendEmail with a sender script that notes its start folder.
    void StartRecordingSender()
    {
        const QString script = folder.path("sender.sh");
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The output path is relative, so started.txt appears in the program folder only if the
        // sender was started with that folder as its working directory.
        f.write("#!/bin/sh\npwd > started.txt\n");
        // Closing flushes the script and releases the write handle; Linux refuses to execute a
        // file still open for writing.
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        mail.SenderPath = script;
        mail.SendEmail();
        ASSERT_TRUE(WaitFor([&] { return QFile::exists(folder.path("started.txt")); }));
    }

    // Members are built in this order and destroyed in reverse: the queue comes last because it
    // holds pointers to unsent and newEmail and its callbacks use db and defs.
    ProgramFolder folder;
    QString cs;
    TConnection db{"ConnectData"};
    TMemTable defs{"EmailTimeT"};
    // No count can give -1, so an expected 0 or 1 proves that the queue wrote it.
    int unsent = -1;
    bool newEmail = false;
    TMailQueue mail{&unsent, &newEmail};
};

TEST_F(MailQueueTest, RowKeepsTextExactlyAndListsTheAttachments)
{
    Define({{"Uzenet", Variant(QStringLiteral("Árvíztűrő tükörfúrógép\r\nő ű"))},
            {"Subject", Variant(QStringLiteral("Riasztás"))},
            {"MapID", Variant(qint64(4))},
            {"GrafikonID", Variant(qint64(2))}});
    defs.Last();
    // The caption holds a slash and a colon on purpose: both must become underscores in the file
    // name, giving Map_Kazán_ház_1.
    mail.ShowMap = [](int id, QString &caption, QString &) {
        caption = id == 4 ? QStringLiteral("Kazán/ház:1") : QString();
        return true;
    };
    mail.ShowChart = [&](int, QString &caption, QString &) {
        caption = QStringLiteral("Hőfok");
        defs.First();   // the page switch moved the definition table
        return true;
    };
    // The answer arrives a turn later from the event loop, which is why no row exists right after
    // MakeEmail.
    mail.SaveScreenshot = [](const QString &file, TMailQueue::TShotDone done) {
        QTimer::singleShot(0, [file, done] {
            QFile f(file);
            done(f.open(QIODevice::WriteOnly) && f.write("jpeg") == 4, QString());
        });
    };
    Define({{"Uzenet", Variant(QStringLiteral("másik"))}});
    defs.First();
    ASSERT_TRUE(defs.Locate("ID", Variant(qint64(1))));
    mail.MakeEmail("extra");
    EXPECT_TRUE(Rows().isEmpty());   // finished from the event loop
    ASSERT_TRUE(WaitFor([&] { return mail.ComposingMails() == 0; }));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0], "a@b.hu, c@d.hu");
    EXPECT_EQ(rows[0][1], "Árvíztűrő tükörfúrógép\r\nő ű\r\nextra");
    // The subject is the definition's own, then the label from DbNameLabel, then the time to the
    // minute.
    EXPECT_EQ(rows[0][2], "Riasztás Projekt 2026.12.17 10:59");
    EXPECT_EQ(rows[0][3], "0");
    // canonicalFilePath returns an empty string for a missing folder, so it is asked only after
    // the pictures were saved there.
    const QString shots = QFileInfo(folder.path("ScreenShots")).canonicalFilePath();
    EXPECT_EQ(rows[0][4], shots + "/Map_Kazán_ház_1_20261217_105930.jpg\r\n" + shots +
                              "/Grafikon_Hőfok_20261217_105930.jpg\r\n");
    EXPECT_TRUE(newEmail);
}

TEST_F(MailQueueTest, FailedStepsGoIntoTheTextAndTheMailStillGoes)
{
    // A second temporary folder, so the file lies outside the program folder and no monitor folder
    // covers it.
    QTemporaryDir outside;
    const QString stray = outside.path() + "/stray.csv";
    QFile(stray).open(QIODevice::WriteOnly);
    Define({{"Uzenet", Variant(QStringLiteral("m"))},
            {"Subject", Variant(QString(300, 's'))},
            {"MapID", Variant(qint64(1))},
            {"UrlapID", Variant(qint64(2))},
            {"MonitorID", Variant(qint64(3))}});
    mail.MonitorFile = [&](int, QString &) { return stray; };
    mail.MakeEmail({});
    ASSERT_TRUE(WaitFor([&] { return mail.ComposingMails() == 0; }));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1);
    // The empty extra text still takes a line of its own, hence the two line breaks before the map
    // error. ShowMap is not set, which gives "Nincs ablak".
    EXPECT_EQ(rows[0][1], "m\r\n\r\nHiba térkép oldal mentéskor. Nincs ablak.");
    EXPECT_EQ(rows[0][2].size(), TMailQueue::SubjectLimit);
    EXPECT_EQ(rows[0][4], "");   // the monitor file lies outside every allowed folder
    // The form failure is reported to the error list, while the mail text carries only the map
    // failure.
    EXPECT_TRUE(folder.errors.contains("Hiba az űrlap mentésekor. Az űrlap export nem érhető el."));
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Windows-1250 holds these letters where Latin-1 does.
    EXPECT_TRUE(QString::fromLatin1(log.readAll())
                    .contains("A melléklet a program mappáin kívül van, nem csatoljuk: " + stray));
}

TEST_F(MailQueueTest, PictureLateOrNeverLeavesTheRowWrittenOnceAndThePagesBack)
{
    Define({{"Uzenet", Variant(QStringLiteral("kép"))}, {"MapID", Variant(qint64(7))}});
    Define({{"Uzenet", Variant(QStringLiteral("második"))}});
    // Stands for the page the window shows; the callbacks below read and change it.
    int page = 1;
    mail.ShownPages = [&] { return QVariant(page); };
    mail.ShowPages = [&](const QVariant &v) { page = v.toInt(); };
    mail.ShowMap = [&](int, QString &caption, QString &) {
        page = 7;
        caption = "M";
        return true;
    };
    QList<TMailQueue::TShotDone> asked;
    QList<int> pageAtShot;
    // Keeps the callback without calling it, so the first mail can only end through the 50 ms
    // timeout.
    mail.SaveScreenshot = [&](const QString &, TMailQueue::TShotDone done) {
        asked << done;
        // as the window does: the picture is taken a turn later
        QTimer::singleShot(0, [&] { pageAtShot << page; });
    };
    mail.ScreenshotTimeoutMs = 50;
    defs.First();
    mail.MakeEmail("a");
    defs.Last();
    mail.MakeEmail("b");   // waits behind the first, keeping its order
    EXPECT_EQ(mail.ComposingMails(), 2);
    page = 3;   // the caller puts its own page back after asking
    ASSERT_TRUE(WaitFor([&] { return mail.ComposingMails() == 0; }));
    // The 7 shows that the map page was up when the picture was due, although the caller had set 3
    // meanwhile. The final 3 shows that the caller's latest page came back, not the 1 from before
    // MakeEmail.
    EXPECT_EQ(pageAtShot, QList<int>{7});
    EXPECT_EQ(page, 3);
    // Only the first definition has a MapID, so a single picture is requested for the two mails.
    ASSERT_EQ(asked.size(), 1);
    asked[0](true, QString());   // too late: ignored
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][1], "kép\r\na\r\nHiba térkép oldal mentéskor. A kép nem készült el időben.");
    EXPECT_EQ(rows[0][4], "");
    EXPECT_EQ(rows[1][1], "második\r\nb");
}

TEST_F(MailQueueTest, AttachmentsOnlyFromTheExportFolders)
{
    QDir().mkpath(folder.path("ScreenShots"));
    QDir().mkpath(folder.path("Urlapok"));
    QDir().mkpath(folder.path("Mon"));
    // home: a monitor folder set to the program folder itself, which still
    // hands out no secret.
    bool home = false;
    // Reads home at each call, so every case can switch the program folder in or out as a monitor
    // folder.
    mail.MonitorFolders = [&] {
        return QStringList{folder.path("Mon")} + (home ? QStringList{folder.path()} : QStringList());
    };
    // LOG/x.txt is refused at first and accepted once the program folder counts as a monitor
    // folder. The ini, password and database files are refused even then, and the key and pem
    // files even inside allowed folders.
    const struct {
        const char *file;
        bool home, sent;
    } cases[] = {
        {"ScreenShots/a.jpg", false, true}, {"Urlapok/u.pdf", false, true},    {"Mon/m.csv", false, true},
        {"LOG/x.txt", false, false},        {"LOG/x.txt", true, true},         {"projekt.ini", true, false},
        {"admin-jelszo.txt", true, false},  {"ADAT/Tarvolin.accdb", true, false}, {"ScreenShots/tls.key", false, false},
        {"Mon/cert.pem", false, false},     {"ADAT/Tarvolin.accdb-journal", true, false},
    };
    QDir().mkpath(folder.path("ADAT"));
    QDir().mkpath(folder.path("LOG"));
    Define({{"Uzenet", Variant(QStringLiteral("x"))}, {"MonitorID", Variant(qint64(1))}});
    QString current;
    mail.MonitorFile = [&](int, QString &) { return current; };
    for (const auto &c : cases) {
        current = folder.path(c.file);
        home = c.home;
        QFile f(current);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << c.file;
        f.close();
        mail.MakeEmail({});
        // Each case adds one row, so the last row belongs to it. A refused file leaves the
        // attachment list empty, but the mail is still written.
        EXPECT_EQ(Rows().last()[4], c.sent ? QFileInfo(current).absoluteFilePath() + "\r\n" : QString()) << c.file;
    }
}

TEST_F(MailQueueTest, BusyDatabaseKeepsTheMailUntilItCanBeWritten)
{
    Define({{"Uzenet", Variant(QStringLiteral("sorban áll"))}, {"Subject", Variant(QStringLiteral("S"))}});
    // Another connection holds the write lock.
    TConnection locker{"Locker"};
    locker.SetConnectionString(cs);
    locker.Open();
    // SQLite lets no other connection write until the COMMIT, so the insert made by MakeEmail must
    // fail.
    locker.Execute("BEGIN EXCLUSIVE");
    mail.MakeEmail({});
    EXPECT_EQ(mail.PendingRows(), 1);
    ASSERT_FALSE(folder.errors.isEmpty());
    EXPECT_TRUE(folder.errors.last().startsWith("Email készítés SentEmailT post hiba: "));
    locker.Execute("COMMIT");
    // The count first writes what is pending, so the same call empties the memory queue and
    // already counts the row as unsent.
    mail.QueryUnsentMails();
    EXPECT_EQ(mail.PendingRows(), 0);
    EXPECT_EQ(unsent, 1);
    EXPECT_EQ(Rows().value(0).value(1), "sorban áll\r\n");
}

TEST_F(MailQueueTest, UnstoredMailsAreRetriedByThemselvesAndLoggedAtClose)
{
    Define({{"Uzenet", Variant(QStringLiteral("x"))}, {"Subject", Variant(QStringLiteral("Első"))}});
    // Set before the failing MakeEmail, so that the retry comes within the wait below.
    mail.RetryIntervalMs = 30;
    TConnection locker{"Locker"};
    locker.SetConnectionString(cs);
    locker.Open();
    locker.Execute("BEGIN EXCLUSIVE");
    mail.MakeEmail({});
    ASSERT_EQ(mail.PendingRows(), 1);
    locker.Execute("COMMIT");
    // No count, no new mail: the retry alone writes it.
    ASSERT_TRUE(WaitFor([&] { return mail.PendingRows() == 0; }, 5000));
    EXPECT_EQ(Rows().size(), 1);

    // Ten minutes is far longer than the test runs, so only Close can deal with the second mail.
    mail.RetryIntervalMs = 600000;
    locker.Execute("BEGIN EXCLUSIVE");
    mail.MakeEmail({});
    ASSERT_EQ(mail.PendingRows(), 1);
    // The lock is still held, so Close cannot store the mail either: it drops the pending row and
    // leaves address and subject in the log.
    mail.Close();
    locker.Execute("COMMIT");
    EXPECT_EQ(mail.PendingRows(), 0);
    EXPECT_EQ(Rows().size(), 1);
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(FromWin1250(log.readAll())
                    .contains("Az email nem került az adatbázisba. Címzett: a@b.hu, c@d.hu Tárgy: Első Projekt "
                              "2026.12.17 10:59"));
}

TEST_F(MailQueueTest, SenderStartResendAndDelete)
{
    Define({{"Uzenet", Variant(QStringLiteral("x"))}});
    mail.MakeEmail({});
    // A path that does not exist makes the start fail; the row stays counted and newEmail stays
    // true, so the mail remains due.
    mail.SenderPath = folder.path("missing-sender");
    mail.SendEmail();
    EXPECT_EQ(unsent, 1);
    EXPECT_TRUE(newEmail);
    EXPECT_TRUE(folder.errors.contains("A levélküldő program nem indítható: " + mail.SenderPath));

    // A sender that marks everything processed, started with the program folder as its folder.
    StartRecordingSender();
    // The script only notes its folder, so this update does the marking; the next SendEmail then
    // counts 0 and clears the flag.
    db.Execute("UPDATE SentEmail SET Processed=1");
    mail.SendEmail();
    EXPECT_EQ(unsent, 0);
    EXPECT_FALSE(newEmail);

    // Row 1 becomes unsent again. From 10:59:30 the next full minute is 11:00:00.
    EXPECT_EQ(mail.Resend(1), "Az email 11:00:00-kor lesz újraküldve.\r\nPercenként egy emailt küldünk.");
    EXPECT_TRUE(newEmail);
    mail.MakeEmail({});
    // Now row 1 is unsent through Resend and row 2 is sent, so DeleteUnsent has one of each to
    // tell apart.
    db.Execute("UPDATE SentEmail SET Processed=1 WHERE ID=2");
    mail.DeleteUnsent();
    EXPECT_EQ(Rows().size(), 1);   // the sent one stays
}

TEST_F(MailQueueTest, NullProcessedIsUnsentForCountStartAndDelete)
{
    Define({{"Uzenet", Variant(QStringLiteral("x"))}});
    mail.MakeEmail({});
    mail.MakeEmail({});
    // Row 1 gets the null and row 2 counts as sent, so an unsent count of 1 can only come from the
    // null.
    db.Execute("UPDATE SentEmail SET Processed=NULL WHERE ID=1");
    db.Execute("UPDATE SentEmail SET Processed=1 WHERE ID=2");
    mail.QueryUnsentMails();
    EXPECT_EQ(unsent, 1);
    // The helper passes only if the sender really ran, which shows that a null row alone is enough
    // to start it.
    StartRecordingSender();
    EXPECT_TRUE(newEmail);
    mail.DeleteUnsent();
    EXPECT_EQ(Rows().size(), 1);
    // The survivor has Processed 1, so it was the null row that was deleted.
    EXPECT_EQ(Rows().value(0).value(3), "1");
}

} // namespace
