// Speech PCM through a PulseAudio null sink started in a private folder.
#include "../plc/PlcTestSupport.h"
#include "app/audio/SpeechAudioOutput.h"
#include "support/TestEnv.h"
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

using namespace tv;
using namespace tvtest;

namespace {

class NullSink {
public:
    NullSink()
    {
        const QString d = dir.path();
        qputenv("XDG_RUNTIME_DIR", d.toUtf8());
        qputenv("PULSE_SERVER", ("unix:" + d + "/native").toUtf8());
        proc.setProgram("pulseaudio");
        QStringList env = QProcess::systemEnvironment();
        env << "HOME=" + d;
        proc.setEnvironment(env);
        proc.setArguments({"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--log-level=error",
                           "-L", "module-null-sink sink_name=tarvolin_null",
                           "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + d + "/native"});
        proc.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        proc.start();
        ok = proc.waitForStarted(5000) && WaitFor([&] { return QFile::exists(d + "/native"); }, 10000);
    }
    ~NullSink()
    {
        proc.terminate();
        if (!proc.waitForFinished(3000))
            proc.kill();
    }
    QTemporaryDir dir;
    QProcess proc;
    bool ok = false;
};

// One server for the whole program: the audio backend connects once.
class SpeechAudio : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sink = new NullSink;   // before the application: the audio backend reads the server once
        EnsureApp();
    }
    static void TearDownTestSuite()
    {
        delete sink;
        sink = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(sink->ok); }
    static NullSink *sink;
    ProgramFolder folder;
};
NullSink *SpeechAudio::sink = nullptr;

TEST_F(SpeechAudio, PlaysToTheEndOnTheNullSinkStopsOnSkipAndRefusesAMissingDevice)
{
    TSpeechAudioOutput out;
    const QByteArray halfSecond(22050, '\0');   // 11025 samples
    bool finished = false;
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(out.Play(halfSecond, 22050, [&] { finished = true; }));
    ASSERT_TRUE(WaitFor([&] { return finished; }, 5000));
    EXPECT_GE(t.elapsed(), 300);

    // A skipped text reports no end.
    finished = false;
    ASSERT_TRUE(out.Play(QByteArray(22050 * 4, '\0'), 22050, [&] { finished = true; }));
    Spin(100);
    out.Stop();
    Spin(300);
    EXPECT_FALSE(finished);

    // Speech through the installed output ends with EndStream.
    SetSpeechAudioOutput(&out);
    TSpVoice voice;
    int ends = 0;
    QObject::connect(&voice, &TSpVoice::EndStream, [&] { ++ends; });
    voice.Speak("Helló.", SpeechParams(100, 0, 0));
    EXPECT_TRUE(WaitFor([&] { return ends == 1; }, 10000));
    SetSpeechAudioOutput(nullptr);

    IniFile().WriteString("Speech", "AudioDevice", "nincs ilyen eszköz");
    EXPECT_FALSE(out.Play(halfSecond, 22050, [] {}));
}

// Short sounds one after the other, as a call's texts follow each other, on
// several outputs at once: each next sound starts at a different moment after
// the one before has handed over its last samples, so some start just as the
// server drains the sink before. A sink freed while the server's answer to
// its drain was still on the way crashed the audio thread.
TEST_F(SpeechAudio, BackToBackShortPlaysEndCleanly)
{
    constexpr int kOutputs = 6, kPlays = 60;
    const QByteArray clip(2 * 22050 * 20 / 1000, '\0');   // 20 ms
    std::vector<std::unique_ptr<TSpeechAudioOutput>> outs;
    std::vector<int> played(kOutputs, 0);
    bool refused = false;
    std::function<void(int)> next = [&](int o) {
        if (played[o] == kPlays)
            return;
        const int n = played[o]++;
        refused |= !outs[o]->Play(clip, 22050, [&, o, n] {
            QTimer::singleShot((n * 7 + o * 3) % 40, Qt::PreciseTimer, outs[o].get(), [&, o] { next(o); });
        });
    };
    for (int o = 0; o < kOutputs; ++o) {
        outs.push_back(std::make_unique<TSpeechAudioOutput>());
        next(o);
    }
    EXPECT_TRUE(WaitFor([&] { return std::count(played.begin(), played.end(), kPlays) == kOutputs; }, 60000));
    EXPECT_FALSE(refused);
    Spin(100);   // the last plays end
}

} // namespace
