#pragma once
// Speech: eSpeak NG synthesises plain UTF-8 text on one worker thread; the
// PCM plays through the audio output the program block installs.

#include "app/notify/NotifyText.h"
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <functional>

namespace tv {

// 16-bit mono PCM output (implemented in the audio layer).
class ISpeechAudioOutput {
public:
    virtual ~ISpeechAudioOutput() = default;
    // Starts playing; false when there is no output device. `finished` is
    // called on the GUI thread once the samples have played (not after Stop).
    virtual bool Play(const QByteArray &pcm, int sampleRate, std::function<void()> finished) = 0;
    virtual void Stop() = 0;
};
void SetSpeechAudioOutput(ISpeechAudioOutput *output);
ISpeechAudioOutput *SpeechAudioOutput();

// Synthesis without playing: 16-bit mono samples at `sampleRate`; false with
// `error` when the engine or the voice is missing.
bool SynthesizeSpeech(const QString &text, const QString &language, const QString &variant,
                      const TSpeechParams &params, QByteArray &pcm, int &sampleRate, QString *error = nullptr);
// Lists the installed eSpeak languages ("hu", "en", ...) and variants
// ("f3", "m1", ...) on a worker now: the next TSpVoice::GetVoices takes that list
// (the start lists them while the data module loads); later ones list anew.
void PrefetchSpeechVoices();

class TSpVoice : public QObject {
    Q_OBJECT
public:
    explicit TSpVoice(QObject *parent = nullptr);
    ~TSpVoice() override;

    // The voice descriptions to offer: every installed language, and the
    // variants of the stored one's language.
    QStringList GetVoices(const QString &stored) const;
    // Chooses the voice; false when it names no eSpeak voice.
    bool SetVoice(const QString &description);
    QString Voice() const { return VoiceDescription(language_, variant_); }

    // Speaks asynchronously; EndStream follows (at once when nothing can play).
    void Speak(const QString &text, const TSpeechParams &params);
    // Stops the current text; EndStream is not sent for it.
    void Skip();
    bool Speaking() const { return speaking_; }

signals:
    void EndStream();

private:
    void Finished(quint64 generation);
    QString language_ = QStringLiteral("hu");
    QString variant_;
    QThreadPool worker_;
    quint64 generation_ = 0;
    bool speaking_ = false;
};

} // namespace tv
