// Speech PCM through a PulseAudio null sink started in a private folder.
#include "../plc/PlcTestSupport.h"
#include "app/audio/SpeechAudioOutput.h"
#include "support/TestEnv.h"
#include <QElapsedTimer>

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

TEST(SpeechAudio, PlaysToTheEndOnTheNullSinkStopsOnSkipAndRefusesAMissingDevice)
{
    NullSink sink;   // before the application: the audio backend reads the server once
    ASSERT_TRUE(sink.ok);
    EnsureApp();
    ProgramFolder folder;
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

} // namespace
