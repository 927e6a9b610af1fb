#pragma once
// The program's sound-file player over Qt Multimedia: QSoundEffect for WAV
// files, QMediaPlayer for the other formats. Plays are counted here: a play
// counts when it reached its end. The beep is the system bell (one tone; the
// frequency asked for is kept in LastBeepFrequency).

#include "common/SoundHooks.h"
#include <QObject>
#include <QSet>
#include <QString>

class QAudioOutput;
class QMediaPlayer;
class QSoundEffect;

namespace tv {

class TQtSoundPlayer : public QObject, public TSoundPlayer {
    Q_OBJECT
public:
    explicit TQtSoundPlayer(QObject *parent = nullptr);
    ~TQtSoundPlayer() override;

    void PlayOnce(const QString &file) override;
    void StopOnce() override;
    void PlayRepeated(const QString &file, int count, std::function<void(int)> onEnd) override;
    void StopRepeated() override;
    bool RepeatedPlaying() const override;
    void Beep(int frequency, int ms) override;
    void BeepOff() override;

    int LastBeepFrequency = 0;
    int RepeatedCompleted() const { return alarm_.completed; }

signals:
    // A play of the one-shot channel ended (also when stopped).
    void onceFinished();

private:
    struct Channel {
        QSoundEffect *wav = nullptr;
        QMediaPlayer *media = nullptr;
        QAudioOutput *output = nullptr;
        bool usingWav = false;
        bool active = false;
        int count = 1;
        int completed = 0;
        std::function<void(int)> onEnd;
    };
    void Setup(Channel &ch, bool repeated);
    bool Start(Channel &ch, const QString &file);
    void Ended(Channel &ch, bool repeated);
    void Stop(Channel &ch);
    bool Usable(const QString &file);

    Channel alarm_, once_;
    QSet<QString> missingReported_;
    bool noDeviceReported_ = false;
};

} // namespace tv
