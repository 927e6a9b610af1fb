// Two real tarvolin processes on one program folder.
#include "app/core/MainForm.h"
#include "app/core/WindowMessages.h"
#include "common/Log.h"
#include "common/Win1250.h"
#include "support/ProcessTools.h"
#include "support/ProgramProcess.h"
#include "support/TestEnv.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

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

namespace {

// A peer of the window-message socket: "1031" answered "0" within ms.
bool Answered(const QString &socketPath, int ms = 3000)
{
    QLocalSocket s;
    s.connectToServer(socketPath);
    if (!s.waitForConnected(ms))
        return false;
    s.write("1031\n");
    s.waitForBytesWritten(ms);
    QByteArray reply;
    QElapsedTimer t;
    t.start();
    while (!reply.contains('\n') && t.elapsed() < ms && s.waitForReadyRead(int(ms - t.elapsed())))
        reply += s.readAll();
    return reply == "0\n";
}

std::vector<int> Flood(const QString &socketPath, int count)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(socketPath);
    std::memcpy(addr.sun_path, p.constData(), std::min<size_t>(p.size(), sizeof addr.sun_path - 1));
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            break;
        // a full backlog waits for the program's accept, bounded
        const timeval wait{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
            fds.push_back(fd);
        else
            ::close(fd);
    }
    return fds;
}

} // namespace

// A flood of idle connections at a low open-file limit: the socket file
// stays and a message is answered during the flood and after it.
TEST(WindowMessages, FloodLeavesTheSocketServing)
{
    QTemporaryDir home;
    QTemporaryDir run(QDir::tempPath() + "/tvXXXXXX");   // a socket path has at most 107 bytes
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVOLIN_HOME", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", run.path());
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([] {
        const rlimit low{128, 128};
        ::setrlimit(RLIMIT_NOFILE, &low);
    });
    p.start(TARVOLIN_EXE, {});
    ASSERT_TRUE(p.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return running(home.path()); }, 20000));
    QStringList sockets;
    waitFor([&] { return !(sockets = QDir(run.path()).entryList({"*.msg"}, QDir::Files | QDir::System)).isEmpty(); }, 10000);
    ASSERT_EQ(sockets.size(), 1) << QDir(run.path()).entryList(QDir::AllEntries | QDir::System).join(' ').toStdString();
    const QString socketPath = run.path() + "/" + sockets[0];
    ASSERT_TRUE(Answered(socketPath));

    std::vector<int> flood = Flood(socketPath, 200);
    EXPECT_GE(flood.size(), 159u);   // connected, not refused
    QThread::msleep(1500);   // the program takes what it can
    EXPECT_TRUE(QFile::exists(socketPath));
    EXPECT_TRUE(Answered(socketPath));
    for (int fd : flood)
        ::close(fd);
    EXPECT_TRUE(waitFor([&] { return QFile::exists(socketPath); }, 3000));
    EXPECT_TRUE(Answered(socketPath));
    EXPECT_EQ(p.state(), QProcess::Running);
    p.kill();
    p.waitForFinished(5000);
}

// An accept that fails for want of a file descriptor closes the server and
// removes its file; it listens again once descriptors are free.
TEST(WindowMessages, ListensAgainAfterAFailedAccept)
{
    QTemporaryDir dir;
    tv::TMainForm mf;
    tv::TWindowMessages wm(mf);
    const QString lock = dir.path() + "/x.lock";
    ASSERT_TRUE(wm.Listen(lock));
    const QString socketPath = tv::TWindowMessages::SocketPath(lock);
    auto pump = [](const std::function<bool()> &done, int ms) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return done();
    };

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 1024);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fill;
    for (int fd; fill.size() < 1024 && (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
        fill.push_back(fd);
    ASSERT_FALSE(fill.empty());
    ::close(fill.back());   // one left: the peer's, none for the accept
    fill.pop_back();
    std::vector<int> peer = Flood(socketPath, 1);
    const bool closed = pump([&] { return !wm.Listening(); }, 2000);
    for (int fd : fill)
        ::close(fd);
    for (int fd : peer)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_EQ(peer.size(), 1u);
    ASSERT_TRUE(closed);   // the failure really happened
    EXPECT_TRUE(pump([&] { return wm.Listening() && QFile::exists(socketPath); }, 3000));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
