// Two real tarvolin processes on one program folder.
#include "common/Log.h"
#include "common/Win1250.h"
#include "support/ProcessTools.h"
#include "support/TestEnv.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QString readLog(const QString &home) { return tvtest::ReadProgramLog(home); }

// The lock lives in the per-user runtime folder: a private one keeps other
// programs' instances on this machine out of the test.
QString runtimeDir()
{
    static QTemporaryDir dir;
    return dir.path();
}

struct Instance {
    QProcess p;
    Instance(const QString &home, const QStringList &args = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARVOLIN_HOME", home);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtimeDir());
        p.setProcessEnvironment(env);
        p.start(TARVOLIN_EXE, args);
        p.waitForStarted(5000);
    }
    ~Instance()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
};

bool waitFor(const std::function<bool()> &cond, int ms) { return tvtest::PollFor(cond, ms); }

// The first instance has its lock once its data module has created the files.
bool running(const QString &home) { return QFile::exists(home + "/ADAT/TarvolinData.mdb"); }

} // namespace

TEST(SingleInstance, SecondStartEndsAndRestartWaitsForTheFirst)
{
    QTemporaryDir home;
    Instance first(home.path());
    ASSERT_TRUE(waitFor([&] { return running(home.path()); }, 20000));

    Instance second(home.path());
    ASSERT_TRUE(second.p.waitForFinished(10000));
    EXPECT_EQ(second.p.exitCode(), 0);
    EXPECT_EQ(first.p.state(), QProcess::Running);
    EXPECT_TRUE(readLog(home.path()).contains("Start AM:0"));
    EXPECT_TRUE(readLog(home.path()).contains("A program előző példánya még fut. Kilépés."));

    // "restart" waits while the old instance lives, then starts.
    Instance restarted(home.path(), {"restart"});
    QThread::msleep(2500);
    EXPECT_EQ(restarted.p.state(), QProcess::Running);
    first.p.kill();   // the old instance ends (even without cleaning up)
    first.p.waitForFinished(5000);
    // The restarted instance takes over within one retry period and stays.
    QThread::msleep(3000);
    EXPECT_EQ(restarted.p.state(), QProcess::Running);
    Instance third(home.path());
    ASSERT_TRUE(third.p.waitForFinished(10000));   // the restarted one holds the lock now
}

TEST(SingleInstance, DifferentTitlesRunSideBySide)
{
    QTemporaryDir a, b;
    QFile ini(b.path() + "/tarvolin.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[APPLICATION]\r\nTITLE=Második\r\n");
    ini.close();
    Instance first(a.path());
    ASSERT_TRUE(waitFor([&] { return running(a.path()); }, 20000));
    Instance other(b.path());
    ASSERT_TRUE(waitFor([&] { return running(b.path()); }, 20000));
    EXPECT_EQ(other.p.state(), QProcess::Running);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
