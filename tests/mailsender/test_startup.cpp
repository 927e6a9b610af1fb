// Start-up of the real korvendel: the ini look-up, the saved-data file, the
// empty queue, and the single-instance rule.
#include "MailTestSupport.h"
#include "common/IniFile.h"
#include <QCoreApplication>
#include <QDate>
#include <QTcpServer>

using namespace mailtest;

TEST(Startup, IniHereUpOrMissing)
{
    // Here: the program folder's ini; the queue is empty, so it ends at once.
    {
        Home home;
        home.Settings(25);
        home.Queue({});
        Korvendel k(home);
        ASSERT_TRUE(k.Ended(10000));
        EXPECT_EQ(k.p.exitCode(), 0);
        EXPECT_EQ(home.MailLog(), "");   // nothing to say
    }
    // Up: none in the program folder, one above the current directory; that
    // file is read and written (the missing dialect key becomes "0").
    {
        Home home;
        home.Settings(25);
        home.Queue({});
        QFile::remove(home.path + "/tarvolin.ini");
        QDir().mkpath(home.path + "/bin");
        QDir().mkpath(home.path + "/work/bin");
        home.WriteIni("[Database]\nPath=" + home.path + "/ADAT/\n", home.path + "/work/tarvolin.ini");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QProcess p;
        env.insert("TARVOLIN_HOME", home.path + "/bin");
        env.insert("XDG_RUNTIME_DIR", home.path + "/run");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path + "/work/bin");
        p.start(KORVENDEL_EXE, {});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(tv::TIniFile(home.path + "/work/tarvolin.ini").ReadString("Database", "MsSql adat szerver"), "0");
        EXPECT_FALSE(QFile::exists(home.path + "/bin/tarvolin.ini"));
    }
    // Missing: the message (logged without a screen) and a non-zero exit.
    {
        Home home;
        QFile::remove(home.path + "/tarvolin.ini");
        Korvendel k(home);
        ASSERT_TRUE(k.Ended(10000));
        EXPECT_NE(k.p.exitCode(), 0);
        EXPECT_TRUE(home.MailLog().contains("Ini file not found"));
    }
}

TEST(Startup, MissingSavedDataFileIsCreatedAndTheProgramEnds)
{
    Home home;
    home.Settings(25);
    Korvendel k(home);
    ASSERT_TRUE(k.Ended(10000));
    EXPECT_EQ(k.p.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(home.DataFile()));
    EXPECT_TRUE(home.MailLog().contains("Error On SendMail Q.Open> ")) << home.MailLog().toStdString();
    // Korvendel changes no table structure.
    tv::TConnection c("check");
    c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + home.DataFile());
    c.Open();
    EXPECT_FALSE(c.TableExists("SentEmail"));
}

// A log that cannot be written (a folder in its file's place) is no crash:
// the run goes on as without the log.
TEST(Startup, UnwritableLogEndsNormally)
{
    Home home;
    home.Settings(25);
    ASSERT_TRUE(QDir().mkpath(home.path + "/LOG/LOGMAIL" + QDate::currentDate().toString("yyMM") + ".TXT"));
    Korvendel k(home);
    ASSERT_TRUE(k.Ended(10000));
    EXPECT_EQ(k.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(k.p.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(home.DataFile()));
}

TEST(SingleInstance, SecondStartEndsAtOnceAndRestartNeverRunsBeside)
{
    OneMail m(HoldData());
    Home &home = m.home;
    SmtpPeer &peer = m.peer;
    Korvendel first(home);
    ASSERT_TRUE(peer.WaitForEvent("DATA-HELD", 30000));

    QElapsedTimer t;
    t.start();
    Korvendel second(home);
    ASSERT_TRUE(second.Ended(5000));
    // Far below the lock wait of "restart"; the bound leaves room for a busy machine.
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(second.p.exitCode(), 0);
    // The running one was asked to look: its conversation goes on.
    ASSERT_TRUE(WaitFor([&] { return home.MailLog().contains("Please quit or abort the connection first."); }, 5000))
        << home.MailLog().toStdString();

    Korvendel restarted(home, {"restart"});
    QThread::msleep(1500);
    EXPECT_EQ(restarted.p.state(), QProcess::Running);   // waiting for the lock
    EXPECT_EQ(home.MailLog().count("*** Start Send Email ***"), 1);
    peer.Release("250");
    ASSERT_TRUE(first.Ended());
    ASSERT_TRUE(restarted.Ended());
    EXPECT_EQ(restarted.p.exitCode(), 0);
    EXPECT_EQ(peer.Messages().size(), 1);
    EXPECT_EQ(peer.Count("STARTTLS"), 1);
    EXPECT_EQ(home.Processed(), QList<int>{1});
}

TEST(SingleInstance, KilledInstanceBlocksNothing)
{
    Home home;
    home.Settings(FreePort());   // nobody listens: the instance stays and waits
    home.Queue({{"a@example.com", "A", "a", ""}});
    {
        Korvendel k(home);
        ASSERT_TRUE(WaitFor([&] { return home.MailLog().contains("Az email talán nem ment át"); }, 20000));
        k.Kill();
    }
    Korvendel next(home);
    ASSERT_TRUE(WaitFor([&] { return home.MailLog().count("*** Start Send Email ***") == 2; }, 20000));
    EXPECT_EQ(next.p.state(), QProcess::Running);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
