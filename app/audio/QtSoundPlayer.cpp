/*
 * Plays sound files on two independent channels, one for single plays and one for counted repeats.
 * Start picks the WAV or the media player by file extension, and the players' signals lead to
 * Ended, which finishes the channel or starts the next round. The channel's active flag decides
 * whether such a signal still counts, so Stop clears it before it halts the players.
 */
#include "app/audio/QtSoundPlayer.h"

#include "common/Log.h"
#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>

namespace tv {

// The Qt Multimedia objects are made at the first play: a start-up without
// sounds does not wait for the media framework.
TQtSoundPlayer::TQtSoundPlayer(QObject *parent) : QObject(parent) {}

TQtSoundPlayer::~TQtSoundPlayer()
{
    alarm_.active = once_.active = false;
}

// Runs its body once per channel. The connected lambdas keep the channel's address and its
// repeated role, so a channel must stay in place and keep that role for the object's life.
void TQtSoundPlayer::Setup(Channel &ch, bool repeated)
{
    if (ch.wav)
        return;
    ch.wav = new QSoundEffect(this);
    ch.media = new QMediaPlayer(this);
    ch.output = new QAudioOutput(this);
    ch.media->setAudioOutput(ch.output);
    Channel *c = &ch;
    connect(ch.wav, &QSoundEffect::playingChanged, this, [this, c, repeated] {
        // Stopping also makes isPlaying false, but Stop has cleared active by then and Ended
        // ignores the signal.
        if (c->usingWav && !c->wav->isPlaying())
            Ended(*c, repeated);
    });
    connect(ch.wav, &QSoundEffect::statusChanged, this, [this, c, repeated] {
        if (c->usingWav && c->wav->status() == QSoundEffect::Error && c->active) {
            WriteLog(QStringLiteral("Hang lejátszási hiba: ") + c->wav->source().toLocalFile());
            c->active = false;
            if (!repeated)
                emit onceFinished();
        }
    });
    connect(ch.media, &QMediaPlayer::mediaStatusChanged, this, [this, c, repeated](QMediaPlayer::MediaStatus s) {
        if (!c->usingWav && s == QMediaPlayer::EndOfMedia)
            Ended(*c, repeated);
    });
    connect(ch.media, &QMediaPlayer::errorOccurred, this, [this, c, repeated](QMediaPlayer::Error, const QString &t) {
        if (!c->usingWav && c->active) {
            WriteLog(QStringLiteral("Hang lejátszási hiba: ") + t);
            c->active = false;
            if (!repeated)
                emit onceFinished();
        }
    });
}

// A missing file is logged once per name and a missing device once, yet both are checked again at
// each start, so a file that appears later will play.
bool TQtSoundPlayer::Usable(const QString &file)
{
    if (!QFileInfo::exists(file)) {
        if (!missingReported_.contains(file)) {
            missingReported_.insert(file);
            WriteLog(QStringLiteral("A hangfájl nem található: ") + file);
        }
        return false;
    }
    if (QMediaDevices::audioOutputs().isEmpty()) {
        if (!noDeviceReported_) {
            noDeviceReported_ = true;
            WriteLog(QStringLiteral("Nincs hangeszköz, a hangok nem szólnak."));
        }
        return false;
    }
    return true;
}

bool TQtSoundPlayer::Start(Channel &ch, const QString &file)
{
    Setup(ch, &ch == &alarm_);
    Stop(ch);
    if (!Usable(file))
        return false;
    const QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    ch.usingWav = file.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive);
    ch.active = true;
    if (ch.usingWav) {
        // An unchanged source is left alone, so a repeated sound need not be loaded again.
        if (ch.wav->source() != url)
            ch.wav->setSource(url);
        // One loop per play: the rounds are counted in Ended, which must run after each of them.
        ch.wav->setLoopCount(1);
        ch.wav->play();
    } else {
        if (ch.media->source() != url)
            ch.media->setSource(url);
        ch.media->setPosition(0);
        ch.media->play();
    }
    return true;
}

void TQtSoundPlayer::Ended(Channel &ch, bool repeated)
{
    // A stopped channel: a late end plays nothing and counts nothing.
    if (!ch.active)
        return;
    if (!repeated) {
        ch.active = false;
        emit onceFinished();
        return;
    }
    // The callback runs before the decision to go on, so it can stop the channel. With count 3,
    // ends 1 and 2 start another round and end 3 clears active; count 0 goes on until stopped.
    ++ch.completed;
    if (ch.onEnd)
        ch.onEnd(ch.completed);
    if (!ch.active)
        return;   // stopped from the notification
    if (ch.count == 0 || ch.completed < ch.count) {
        if (ch.usingWav) {
            ch.wav->play();
        } else {
            ch.media->setPosition(0);
            ch.media->play();
        }
    } else {
        ch.active = false;
    }
}

void TQtSoundPlayer::Stop(Channel &ch)
{
    ch.active = false;
    if (!ch.wav)
        return;
    ch.wav->stop();
    ch.media->stop();
}

void TQtSoundPlayer::PlayOnce(const QString &file) { Start(once_, file); }

void TQtSoundPlayer::StopOnce() { Stop(once_); }

void TQtSoundPlayer::PlayRepeated(const QString &file, int count, std::function<void(int)> onEnd)
{
    // Stopping comes before the counters are reset, so an end signal of the old sound cannot count
    // towards the new one. A negative count plays once.
    Stop(alarm_);
    alarm_.count = count < 0 ? 1 : count;
    alarm_.completed = 0;
    alarm_.onEnd = std::move(onEnd);
    Start(alarm_, file);
}

void TQtSoundPlayer::StopRepeated() { Stop(alarm_); }

bool TQtSoundPlayer::RepeatedPlaying() const { return alarm_.active; }

void TQtSoundPlayer::Beep(int frequency, int)
{
    LastBeepFrequency = frequency;
    QApplication::beep();
}

void TQtSoundPlayer::BeepOff() {}

} // namespace tv
