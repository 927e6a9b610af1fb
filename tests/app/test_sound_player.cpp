// The sound-file player against a real PulseAudio server with a null sink
// (started here), and without any server (TV_NO_SOUND_SERVER set by CTest).
#include "app/audio/QtSoundPlayer.h"
#include "common/Log.h"
#include "support/TestEnv.h"
#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cmath>
#include <gtest/gtest.h>

using namespace tv;

namespace {

QTemporaryDir *g_pulseDir = nullptr;
// Points at main's local process and is set only after that process has started. While it is null,
// the fixture skips its tests instead of waiting on a server that isn't there.
QProcess *g_pulse = nullptr;

// A 16-bit mono WAV of `ms` milliseconds of 440 Hz.
QString WriteWav(const QString &file, int ms)
{
    // Whole samples only: 150 ms gives 22050 * 150 / 1000 = 3307 samples, the fraction dropped.
    const int rate = 22050, n = rate * ms / 1000;
    QByteArray pcm;
    QDataStream ds(&pcm, QIODevice::WriteOnly);
    ds.setByteOrder(QDataStream::LittleEndian);
    for (int i = 0; i < n; ++i)
        ds << qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
    QByteArray h;
    QDataStream hs(&h, QIODevice::WriteOnly);
    hs.setByteOrder(QDataStream::LittleEndian);
    // writeRawData puts out the bare four letters; streaming a string with << would put a length
    // in front of them and break the header.
    hs.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: the 44-byte header counts as 36. 3307
    // samples are 6614 bytes of data, so 6650 is written.
    hs << quint32(36 + pcm.size());
    hs.writeRawData("WAVEfmt ", 8);
    hs << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    hs.writeRawData("data", 4);
    hs << quint32(pcm.size());
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(h + pcm);
    return file;
}

bool NoServer() { return qEnvironmentVariableIsSet("TV_NO_SOUND_SERVER"); }

class SoundPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (NoServer())
            GTEST_SKIP() << "run without a sound server";
        if (!g_pulse)
            GTEST_SKIP() << "pulseaudio is not available";
    }
    QTemporaryDir dir;
    tvtest::ProgramFolder pf;
};

TEST_F(SoundPlayer, RepeatsThreeTimesThenStops)
{
    TQtSoundPlayer player;
    QList<int> ends;
    // The callback gets the number of the play that has just ended, so three plays must report 1,
    // 2 and 3 in that order.
    player.PlayRepeated(WriteWav(dir.filePath("a.wav"), 150), 3, [&](int c) { ends << c; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player.RepeatedPlaying(); }, 15000));
    EXPECT_EQ(ends, (QList<int>{1, 2, 3}));
}

TEST_F(SoundPlayer, RepeatZeroPlaysUntilStoppedAndALateEndPlaysNothing)
{
    TQtSoundPlayer player;
    int ends = 0;
    player.PlayRepeated(WriteWav(dir.filePath("b.wav"), 100), 0, [&](int) { ++ends; });
    // A count of 0 sets no limit. Four ends show that the repetition goes on by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends >= 4; }, 15000));
    player.StopRepeated();
    const int atStop = ends;
    // Four times the length of the sound: a play started after the stop would have ended by now
    // and raised the counter.
    QTest::qWait(400);
    EXPECT_EQ(ends, atStop);
    EXPECT_FALSE(player.RepeatedPlaying());
}

TEST_F(SoundPlayer, OneShotNeverTouchesTheRepetition)
{
    TQtSoundPlayer player;
    QList<int> ends;
    player.PlayRepeated(WriteWav(dir.filePath("c.wav"), 300), 2, [&](int c) { ends << c; });
    // The spy is connected before the play starts, so the signal can't be missed.
    QSignalSpy once(&player, &TQtSoundPlayer::onceFinished);
    player.PlayOnce(WriteWav(dir.filePath("d.wav"), 100));
    EXPECT_TRUE(once.wait(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player.RepeatedPlaying(); }, 15000));
    EXPECT_EQ(ends, (QList<int>{1, 2}));
}

TEST_F(SoundPlayer, MissingFileIsLoggedOnce)
{
    TQtSoundPlayer player;
    player.PlayOnce(dir.filePath("nincs.wav"));
    player.PlayOnce(dir.filePath("nincs.wav"));
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is read with no event loop run in between, so the line must be written inside
    // PlayOnce itself.
    EXPECT_EQ(log.readAll().count("nincs.wav"), 1);
}

TEST(SoundPlayerNoServer, GoesOnAndLogsOnce)
{
    if (!NoServer())
        GTEST_SKIP() << "run with a sound server";
    tvtest::ProgramFolder pf;
    QTemporaryDir dir;
    TQtSoundPlayer player;
    const QString wav = WriteWav(dir.filePath("e.wav"), 100);
    player.PlayRepeated(wav, 3, {});
    player.PlayOnce(wav);
    // Checked straight after the calls: the failed start must already have ended the repetition,
    // with no event loop to help.
    EXPECT_FALSE(player.RepeatedPlaying());
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("Nincs hangeszk"), 1);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir pulseDir;
    QProcess pulse;
    if (!NoServer() && !QStandardPaths::findExecutable("pulseaudio").isEmpty()) {
        const QString sock = pulseDir.filePath("pulse.sock");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A runtime and home folder of its own keep this server apart from the user's settings and
        // from a server already running.
        env.insert("XDG_RUNTIME_DIR", pulseDir.path());
        env.insert("HOME", pulseDir.path());
        pulse.setProcessEnvironment(env);
        // Without daemonizing, the server stays our child process and can be killed below. It
        // loads only the modules named here, and no idle time ends it between two tests.
        pulse.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                   "-L", "module-null-sink sink_name=tvnull",
                                   "-L", "module-native-protocol-unix socket=" + sock + " auth-anonymous=1"});
        if (pulse.waitForStarted(5000)) {
            // The process runs before its socket exists; this waits for the file for up to 100 *
            // 50 ms = 5 s.
            for (int i = 0; i < 100 && !QFile::exists(sock); ++i)
                QThread::msleep(50);
            qputenv("PULSE_SERVER", ("unix:" + sock).toUtf8());
            g_pulse = &pulse;
            g_pulseDir = &pulseDir;
        }
    }
    // An address with no socket behind it makes the connection fail even on a machine where a
    // sound server runs.
    if (NoServer())
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse.sock");
    int rc = 0;
    {
        // The inner block destroys the application before the server is killed, so the client side
        // closes first.
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    if (g_pulse) {
        pulse.kill();
        pulse.waitForFinished(5000);
    }
    return rc;
}
