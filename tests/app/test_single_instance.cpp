// Two real tarvolin processes on one program folder.
#include "common/Log.h"
#include "common/Win1250.h"
#include "support/ProcessTools.h"
#include "support/ProgramProcess.h"
#include "support/TestEnv.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using tvtest::Instance;
using tvtest::waitFor;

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
    EXPECT_TRUE(tvtest::ReadProgramLog(home.path()).contains("Start AM:0"));
    EXPECT_TRUE(tvtest::ReadProgramLog(home.path()).contains("A program előző példánya még fut. Kilépés."));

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
