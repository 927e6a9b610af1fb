// eSpeak NG voices and synthesis; speech without an audio output.
#include "NotifyTestSupport.h"
#include "app/notify/Speech.h"
#include "common/Log.h"

using namespace tv;
using namespace tvtest;

namespace {

TEST(Speech, HungarianVoiceAndItsVariantsAreOffered)
{
    EnsureApp();
    TSpVoice voice;
    const QStringList plain = voice.GetVoices({});
    EXPECT_TRUE(plain.contains("eSpeak-HU"));
    EXPECT_FALSE(plain.contains("eSpeak-HU+F3"));
    const QStringList withVariants = voice.GetVoices("espeak-hu+f3");
    EXPECT_TRUE(withVariants.contains("eSpeak-HU+F3"));
    EXPECT_FALSE(withVariants.contains("eSpeak-EN+F3"));
    // Listed on a worker beforehand (the start): the same offer, once.
    for (const QString &stored : {QString(), QStringLiteral("espeak-hu+f3")}) {
        PrefetchSpeechVoices();
        EXPECT_EQ(voice.GetVoices(stored), stored.isEmpty() ? plain : withVariants);
    }
}

TEST(Speech, PlainTextIsSpokenNotParsedAsMarkup)
{
    QByteArray plain, tagged;
    int rate = 0;
    const TSpeechParams p = SpeechParams(100, 0, 0);
    ASSERT_TRUE(SynthesizeSpeech("Kazán hiba.", "hu", "f3", p, plain, rate));
    EXPECT_EQ(rate, 22050);
    // 16-bit mono: a short sentence lasts well over a quarter second.
    EXPECT_GT(plain.size(), 22050 / 2);
    // Tags in an alarm text are read out, so they lengthen the speech.
    ASSERT_TRUE(SynthesizeSpeech("<volume level=\"0\"> Kazán hiba.", "hu", "f3", p, tagged, rate));
    EXPECT_GT(tagged.size(), plain.size());
    QByteArray none;
    EXPECT_FALSE(SynthesizeSpeech("x", "xx-nincs", {}, p, none, rate));
}

TEST(Speech, WithoutOutputTheReadingEndsAtOnceAndIsLoggedOnce)
{
    EnsureApp();
    ProgramFolder folder;
    QDir().mkpath(folder.path("LOG"));
    SetSpeechAudioOutput(nullptr);
    TSpVoice voice;
    int ends = 0;
    QObject::connect(&voice, &TSpVoice::EndStream, [&] { ++ends; });
    voice.Speak("Helló.", SpeechParams(100, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return ends == 1; }, 5000));
    voice.Speak("Még egyszer.", SpeechParams(100, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return ends == 2; }, 5000));
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(log.readAll()).count("Nincs hangkimenet, a beszéd nem szólal meg."), 1);
}

} // namespace
