// A message the server accepted is never sent twice, and one it did not
// accept is never lost: korvendel killed around the server's acceptance.
#include "MailTestSupport.h"
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace mailtest;

namespace {
QString JournalText(const Home &home)
{
    QFile f(home.path + "/KORVENDEL.JNL");
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}
} // namespace

TEST(Journal, KillAfterAcceptanceSendsOnce)
{
    OneMail m;
    Home &home = m.home;
    SmtpPeer &peer = m.peer;
    {
        // Our write lock on the saved-data file: korvendel's update waits.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "locker");
        db.setDatabaseName(home.DataFile());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("BEGIN IMMEDIATE"));
        {
            Korvendel k(home);
            ASSERT_TRUE(WaitFor([&] { return JournalText(home) == "1\n"; }, 30000)) << home.MailLog().toStdString();
            k.Kill();
        }
        q.exec("ROLLBACK");
        db.close();
    }
    QSqlDatabase::removeDatabase("locker");
    EXPECT_EQ(home.Processed(), QList<int>{0});

    Korvendel again(home);
    ASSERT_TRUE(again.Ended()) << home.MailLog().toStdString();
    EXPECT_EQ(home.Processed(), QList<int>{1});
    EXPECT_EQ(peer.Messages().size(), 1);
    EXPECT_TRUE(home.MailLog().contains("Email lezárva : update SentEmail set processed=1 where id=1"));
    EXPECT_FALSE(QFile::exists(home.path + "/KORVENDEL.JNL"));
}

TEST(Journal, KillBeforeAcceptanceSendsAgain)
{
    OneMail m(HoldData());
    Home &home = m.home;
    SmtpPeer &peer = m.peer;
    {
        Korvendel k(home);
        ASSERT_TRUE(peer.WaitForEvent("DATA-HELD", 30000)) << home.MailLog().toStdString();
        k.Kill();
    }
    // The peer refuses what it held (a dropped connection cancels it anyway).
    peer.Release("451");
    EXPECT_EQ(JournalText(home), "");
    EXPECT_EQ(home.Processed(), QList<int>{0});

    Korvendel again(home);
    ASSERT_TRUE(again.Ended()) << home.MailLog().toStdString();
    EXPECT_EQ(home.Processed(), QList<int>{1});
    EXPECT_EQ(peer.Messages().size(), 1);
}

TEST(Journal, SilentServerTimesOutOnceAndKeepsTheRow)
{
    OneMail m(HoldData());
    Home &home = m.home;
    SmtpPeer &peer = m.peer;
    Korvendel k(home);
    ASSERT_TRUE(WaitFor([&] { return home.MailLog().contains("TimeOut 10000"); }, 20000));
    ASSERT_TRUE(WaitFor([&] { return home.MailLog().contains("Az email talán nem ment át"); }, 5000));
    // Another full interval: the time-out does not fire again.
    QThread::msleep(10500);
    EXPECT_EQ(home.MailLog().count("TimeOut 10000"), 1);
    EXPECT_EQ(k.p.state(), QProcess::Running);
    EXPECT_EQ(home.Processed(), QList<int>{0});
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
