/*
 * Turns text into 16-bit samples with eSpeak NG and plays them through the installed output. Speak
 * runs SynthesizeSpeech on a one-thread pool and posts the samples back to the voice's own thread,
 * where Play gets them. Each Speak, and each Skip of a running text, raises generation_; a result
 * with an older number is dropped, so a skipped text sends no EndStream. The engine is shared by
 * synthesis and voice listing, and both hold g_espeak while they use it.
 */
#include "app/notify/Speech.h"
#include "common/Log.h"
#include <QDir>
#include <QMetaObject>
#include <QPointer>
#include <espeak-ng/speak_lib.h>
#include <future>
#include <mutex>

namespace tv {

namespace {
// Not owned: whoever installs the output must keep it alive, or install null before deleting it.
ISpeechAudioOutput *g_output = nullptr;
std::mutex g_espeak;   // the engine is one global state
// Zero until the engine has started, then its sample rate, so it also serves as the "started"
// flag.
int g_rate = 0;
bool g_noOutputLogged = false;

struct SynthTarget {
    QByteArray *pcm;
};

// The engine calls this during espeak_Synth with each block of samples; a null wav marks the end.
// count is in samples, so 1000 of them append 2000 bytes. Returning 0 lets the synthesis go on.
int Collect(short *wav, int count, espeak_EVENT *events)
{
    if (wav && count > 0 && events && events->user_data)
        static_cast<SynthTarget *>(events->user_data)->pcm->append(reinterpret_cast<const char *>(wav),
                                                                   count * int(sizeof(short)));
    return 0;
}

// Call with g_espeak held.
bool EnsureEngine(QString *error)
{
    if (g_rate > 0)
        return true;
    // Synchronous mode makes espeak_Synth return only after the last callback, so its target may
    // live on the caller's stack. DONT_EXIT turns missing data into an error result instead of
    // ending the program. After a failure g_rate stays 0 and the next call tries again.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) {
        if (error)
            *error = QStringLiteral("eSpeak NG nem indítható (hiányzó adatok).");
        return false;
    }
    espeak_SetSynthCallback(Collect);
    g_rate = rate;
    return true;
}

QStringList ListVoices(bool variants)
{
    std::lock_guard<std::mutex> lock(g_espeak);
    QStringList out;
    if (!EnsureEngine(nullptr))
        return out;
    espeak_VOICE spec{};
    spec.languages = "variant";
    const espeak_VOICE **list = espeak_ListVoices(variants ? &spec : nullptr);
    for (int i = 0; list && list[i]; ++i) {
        if (variants) {
            // Identifiers are "!v/<name>".
            const QString id = QString::fromUtf8(list[i]->identifier);
            // "!v/F3" becomes "f3"; lowering the case first lets the duplicate test catch
            // spellings that differ only in case.
            const QString name = id.section(QLatin1Char('/'), -1).toLower();
            if (!name.isEmpty() && !out.contains(name))
                out << name;
        } else if (list[i]->languages) {
            // The first language of the voice: priority byte, then the name.
            const QString lang = QString::fromUtf8(list[i]->languages + 1).toLower();
            if (!lang.isEmpty() && !lang.startsWith(QLatin1String("variant")) && !out.contains(lang))
                out << lang;
        }
    }
    out.sort();
    return out;
}

struct TVoiceLists {
    QStringList languages, variants;
};
std::mutex g_prefetchLock;
std::future<TVoiceLists> g_prefetch;   // waited for when the program ends untaken

TVoiceLists TakeVoiceLists(bool variants)
{
    {
        // The lock is held while get() waits for the worker. That cannot deadlock, because the
        // worker takes only g_espeak and no holder of g_espeak asks for this lock.
        std::lock_guard<std::mutex> lock(g_prefetchLock);
        if (g_prefetch.valid())
            return g_prefetch.get();
    }
    TVoiceLists lists;
    lists.languages = ListVoices(false);
    if (variants)
        lists.variants = ListVoices(true);
    return lists;
}
} // namespace

void PrefetchSpeechVoices()
{
    std::lock_guard<std::mutex> lock(g_prefetchLock);
    // While a result waits to be taken, a further call starts nothing.
    if (!g_prefetch.valid())
        g_prefetch = std::async(std::launch::async, [] { return TVoiceLists{ListVoices(false), ListVoices(true)}; });
}

void SetSpeechAudioOutput(ISpeechAudioOutput *output) { g_output = output; }
ISpeechAudioOutput *SpeechAudioOutput() { return g_output; }


bool SynthesizeSpeech(const QString &text, const QString &language, const QString &variant,
                      const TSpeechParams &params, QByteArray &pcm, int &sampleRate, QString *error)
{
    // Held to the end, because the voice and the parameters set below are global engine state that
    // another thread could otherwise change before the synthesis.
    std::lock_guard<std::mutex> lock(g_espeak);
    if (!EnsureEngine(error))
        return false;
    // Language "hu" with variant "f3" gives "hu+f3"; without a variant the language stands alone.
    const QByteArray name = (variant.isEmpty() ? language : language + QLatin1Char('+') + variant).toUtf8();
    if (espeak_SetVoiceByName(name.constData()) != EE_OK) {
        if (error)
            *error = QStringLiteral("Nincs ilyen hang: ") + QString::fromUtf8(name);
        return false;
    }
    espeak_SetParameter(espeakVOLUME, params.Volume, 0);
    espeak_SetParameter(espeakPITCH, params.Pitch, 0);
    espeak_SetParameter(espeakRATE, params.Rate, 0);
    // Plain text: no SSML or phoneme flags, so nothing in an alarm text is markup.
    const QByteArray utf8 = text.toUtf8();
    // Collect appends to pcm and nothing clears it, so the caller passes an empty array.
    SynthTarget target{&pcm};
    // The size counts the terminating zero as well, hence the + 1.
    const espeak_ERROR rc = espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                         espeakCHARS_UTF8, nullptr, &target);
    sampleRate = g_rate;
    if (rc != EE_OK) {
        if (error)
            *error = QStringLiteral("Beszéd szintézis hiba.");
        return false;
    }
    return true;
}

TSpVoice::TSpVoice(QObject *parent) : QObject(parent)
{
    // One thread that does not expire: texts are synthesised in the order of the Speak calls.
    worker_.setMaxThreadCount(1);
    worker_.setExpiryTimeout(-1);
}

TSpVoice::~TSpVoice()
{
    ++generation_;
    // Waits for queued tasks too, so none of them outlives the voice; calls already posted to it
    // are discarded with the object.
    worker_.waitForDone();
}

QStringList TSpVoice::GetVoices(const QString &stored) const
{
    QString lang, variant;
    const bool parsed = ParseVoiceDescription(stored, lang, variant);
    const TVoiceLists lists = TakeVoiceLists(parsed);
    QStringList out;
    for (const QString &l : lists.languages)
        out << VoiceDescription(l);
    // Variants are added only when the stored language is installed; otherwise the list holds
    // plain languages.
    if (parsed && lists.languages.contains(lang))
        for (const QString &v : lists.variants)
            out << VoiceDescription(lang, v);
    return out;
}

bool TSpVoice::SetVoice(const QString &description)
{
    QString lang, variant;
    // A description that does not parse leaves the current voice unchanged.
    if (!ParseVoiceDescription(description, lang, variant))
        return false;
    language_ = lang;
    variant_ = variant;
    return true;
}

void TSpVoice::Speak(const QString &text, const TSpeechParams &params)
{
    Skip();
    const quint64 gen = ++generation_;
    speaking_ = true;
    QPointer<TSpVoice> self(this);
    // The worker gets copies, so a SetVoice during synthesis affects only the next text.
    const QString lang = language_, variant = variant_;
    worker_.start([self, gen, text, lang, variant, params] {
        QByteArray pcm;
        int rate = 0;
        QString error;
        const bool ok = SynthesizeSpeech(text, lang, variant, params, pcm, rate, &error);
        if (!self)
            return;
        QMetaObject::invokeMethod(self.data(), [self, gen, ok, pcm, rate, error] {
            // Back on the voice's thread, where generation_ may be compared without a lock; a Skip
            // or newer Speak in the meantime makes this result stale.
            if (!self || gen != self->generation_)
                return;
            if (!ok)
                WriteLog(error);
            ISpeechAudioOutput *out = SpeechAudioOutput();
            // When Play accepts the samples, its callback ends the text later. A failed synthesis,
            // a missing output or a refusal falls through to Finished, so waiting callers still
            // get EndStream.
            if (ok && out && out->Play(pcm, rate, [self, gen] {
                    if (self)
                        self->Finished(gen);
                }))
                return;
            if (ok && !g_noOutputLogged) {
                g_noOutputLogged = true;
                WriteLog(QStringLiteral("Nincs hangkimenet, a beszéd nem szólal meg."));
            }
            self->Finished(gen);
        }, Qt::QueuedConnection);
    });
}

void TSpVoice::Skip()
{
    if (!speaking_)
        return;
    // Number and flag change before Stop, so a finished call that still arrives from the output is
    // ignored by Finished.
    ++generation_;
    speaking_ = false;
    if (ISpeechAudioOutput *out = SpeechAudioOutput())
        out->Stop();
}

void TSpVoice::Finished(quint64 generation)
{
    if (generation != generation_ || !speaking_)
        return;
    // Cleared before the signal, so a slot of EndStream can call Speak at once.
    speaking_ = false;
    emit EndStream();
}

} // namespace tv
