// Real processes ending: SIGTERM to the running program, a crashed holder's
// lock, and a restart that hands the lock to exactly one new process.
#include "support/ProcessTools.h"
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <functional>
#include <sched.h>
#include <unistd.h>

namespace {

using tvtest::PollFor;

QString readLog(const QString &home) { return tvtest::ReadProgramLog(home); }
bool waitFor(const std::function<bool()> &cond, int ms) { return PollFor(cond, ms); }

// A program folder whose instance name no other test uses (the lock is
// per user, not per folder).
struct Home : QTemporaryDir {
    Home()
    {
        QFile ini(path() + "/tarvolin.ini");
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[APPLICATION]\r\nTITLE=ProcessEnd " + QFileInfo(path()).fileName().toUtf8() + "\r\n");
    }
};

struct Proc {
    QProcess p;
    Proc(const QString &exe, const QString &home, const QStringList &args = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARVOLIN_HOME", home);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        // a process it starts inherits these: no pipe that closes under it
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(exe, args);
        p.waitForStarted(5000);
    }
    ~Proc()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
};

// The first column of the first row of a query on a SQLite file; invalid
// when the file does not exist (never created beside the program).
QVariant queryFile(const QString &file, const QString &sql)
{
    QVariant v;
    if (!QFile::exists(file))
        return v;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                v = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase("check");
    return v;
}

int scalar(const QString &file, const QString &sql)
{
    const QVariant v = queryFile(file, sql);
    return v.isValid() ? v.toInt() : -1;
}

QString textOf(const QString &file, const QString &sql) { return queryFile(file, sql).toString(); }

// The program has started once its first activation logged "Program start..".
int starts(const QString &home)
{
    return scalar(home + "/ADAT/TarvolinData.mdb", "SELECT COUNT(*) FROM UserEvent WHERE UserEvent = 'Program start..'");
}

int acquired(const QString &log)
{
    int n = 0;
    auto it = QRegularExpression("Start AM:(\\d+)").globalMatch(log);
    while (it.hasNext())
        if (it.next().captured(1) != "0")
            ++n;
    return n;
}

TEST(ProcessEnd, SigtermClosesCleanlyAndFreesTheLock)
{
    Home home;
    {
        Proc prog(TARVOLIN_EXE, home.path());
        ASSERT_TRUE(waitFor([&] { return starts(home.path()) >= 1; }, 30000));
        prog.p.terminate();   // SIGTERM: no close question
        ASSERT_TRUE(prog.p.waitForFinished(15000));
        EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(prog.p.exitCode(), 0);
    }
    const QString data = home.path() + "/ADAT/TarvolinData.mdb";
    EXPECT_EQ(scalar(data, "SELECT COUNT(*) FROM UserEvent WHERE UserEvent = 'Program bezárás'"), 1);
    EXPECT_TRUE(readLog(home.path()).contains("Close program : "));
    QStringList files = QDir(home.path() + "/ADAT").entryList(QDir::Files);
    files << "../ClipBoard.mdb";
    for (const QString &f : files) {
        EXPECT_FALSE(f.endsWith("-journal") || f.endsWith("-wal")) << f.toStdString();
        if (f.endsWith(".mdb") || f.endsWith(".accdb"))
            EXPECT_EQ(textOf(home.path() + "/ADAT/" + f, "PRAGMA integrity_check"), "ok") << f.toStdString();
    }
    // a plain new start gets the lock at once
    Proc again(TARVOLIN_EXE, home.path());
    ASSERT_TRUE(waitFor([&] { return starts(home.path()) >= 2; }, 30000));
    EXPECT_EQ(again.p.state(), QProcess::Running);
    EXPECT_EQ(acquired(readLog(home.path())), 2);
}

TEST(ProcessEnd, SigtermDuringStartUpStillEndsWithZero)
{
    Home home;
    Proc prog(TARVOLIN_EXE, home.path());
    // the instance check is done, the data module not yet
    ASSERT_TRUE(waitFor([&] { return readLog(home.path()).contains("Start AM:"); }, 10000));
    prog.p.terminate();
    ASSERT_TRUE(prog.p.waitForFinished(60000));
    EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(prog.p.exitCode(), 0);
    EXPECT_TRUE(readLog(home.path()).contains("Close program : "));
}

// A log that cannot be written (a folder in the month's file's place): the
// program starts, runs and ends as usual.
TEST(ProcessEnd, UnwritableLogNeitherCrashesNorStops)
{
    Home home;
    ASSERT_TRUE(QDir().mkpath(home.path() + "/LOG/LOG" + QDate::currentDate().toString("yyMM") + ".TXT"));
    Proc prog(TARVOLIN_EXE, home.path());
    ASSERT_TRUE(waitFor([&] { return starts(home.path()) >= 1 || prog.p.state() == QProcess::NotRunning; }, 30000));
    ASSERT_EQ(prog.p.state(), QProcess::Running) << "exit status " << prog.p.exitStatus();
    prog.p.terminate();
    ASSERT_TRUE(prog.p.waitForFinished(15000));
    EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(prog.p.exitCode(), 0);
}

TEST(ProcessEnd, CrashedHoldersLockIsTakenOver)
{
    Home home;
    {
        Proc first(TARVOLIN_EXE, home.path());
        ASSERT_TRUE(waitFor([&] { return starts(home.path()) >= 1; }, 30000));
        first.p.kill();   // SIGKILL: the lock file stays behind
        first.p.waitForFinished(5000);
    }
    {
        Proc plain(TARVOLIN_EXE, home.path());
        ASSERT_TRUE(waitFor([&] { return starts(home.path()) >= 2; }, 30000));
        EXPECT_EQ(acquired(readLog(home.path())), 2);
        plain.p.kill();
        plain.p.waitForFinished(5000);
    }
    QElapsedTimer t;
    t.start();
    Proc restarted(TARVOLIN_EXE, home.path(), {"restart"});
    ASSERT_TRUE(waitFor([&] { return acquired(readLog(home.path())) == 3; }, 10000));
    // at once, not after a retry period
    EXPECT_LT(t.elapsed(), 1900);
}

TEST(ProcessEnd, RestartHandsTheLockToExactlyOneNewProcess)
{
    Home home;
    Proc first(RESTART_HELPER, home.path());
    ASSERT_TRUE(first.p.waitForFinished(10000));
    EXPECT_EQ(first.p.exitCode(), 0);
    ASSERT_TRUE(waitFor([&] { return readLog(home.path()).contains("helper ticks "); }, 10000));
    QThread::msleep(500);
    const QString log = readLog(home.path());
    EXPECT_EQ(log.count("helper started first"), 1);
    EXPECT_EQ(log.count("helper started restart"), 1);
    // the new process took the lock only after the old one let it go
    const qsizetype oldEnd = log.indexOf("Close program : ");
    const qsizetype newStart = log.indexOf("helper started restart");
    ASSERT_GE(oldEnd, 0);
    EXPECT_LT(oldEnd, newStart);
    QRegularExpression ticks("helper ticks (\\d+)");
    const auto m = ticks.match(log);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_GE(m.captured(1).toInt(), 3);
}

// A restart whose new process cannot start says so in the log: the program
// file is gone by the time the helper restarts itself.
TEST(ProcessEnd, FailedRestartIsLogged)
{
    Home home;
    const QString exe = home.path() + "/helper";
    ASSERT_TRUE(QFile::copy(RESTART_HELPER, exe));
    ASSERT_TRUE(QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    Proc first(exe, home.path());
    ASSERT_EQ(first.p.state(), QProcess::Running);
    ASSERT_TRUE(QFile::remove(exe));   // before its restart, 200 ms after the start
    ASSERT_TRUE(first.p.waitForFinished(10000));
    EXPECT_EQ(first.p.exitCode(), 0);
    EXPECT_TRUE(readLog(home.path()).contains("Újraindítás sikertelen: ")) << readLog(home.path()).toStdString();
    EXPECT_FALSE(readLog(home.path()).contains("helper started restart"));
}

// A host name longer than SetByPC.PcName (20): the row is written as the
// column holds it and found again at the next start. The program runs in a
// namespace of its own with that host name; without the right to make one
// the test is skipped.
TEST(ProcessEnd, LongHostNameKeepsOneSetByPcRow)
{
    const QByteArray host = "egy-nagyon-hosszu-szamitogep-nev";
    Home home;
    const QString design = home.path() + "/ADAT/Tarvolin.accdb";
    for (int run = 1; run <= 2; ++run) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARVOLIN_HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.setChildProcessModifier([host] {
            if (::unshare(CLONE_NEWUTS) != 0 || ::sethostname(host.constData(), host.size()) != 0)
                ::_exit(77);
        });
        p.start(TARVOLIN_EXE, {});
        ASSERT_TRUE(p.waitForStarted(5000));
        const bool started = waitFor([&] { return starts(home.path()) >= run || p.state() == QProcess::NotRunning; }, 30000);
        if (p.state() == QProcess::NotRunning && p.exitCode() == 77)
            GTEST_SKIP() << "no UTS namespace here";
        ASSERT_TRUE(started);
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(15000));
    }
    EXPECT_EQ(scalar(design, "SELECT COUNT(*) FROM SetByPC"), 1);
    EXPECT_EQ(textOf(design, "SELECT PcName FROM SetByPC"), QString::fromLatin1(host.left(20)));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
