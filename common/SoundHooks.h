#pragma once
// The program's one sound-file player and the PC beep, as runtime code sees
// them. The window layer installs the real player (Qt Multimedia); without
// one (tests, headless runs) nothing sounds and plays never end.
//
// Two channels: the alarm channel repeats a file and reports each play that
// reached its end; the one-shot channel (event sound, the settings page's
// test buttons) plays a file once and never touches the alarm repetition.

#include <QString>
#include <functional>

namespace tv {

class TSoundPlayer {
public:
    virtual ~TSoundPlayer() = default;
    // One-shot channel: stops what it plays and plays `file` once.
    virtual void PlayOnce(const QString &file) = 0;
    virtual void StopOnce() = 0;
    // Alarm channel: plays `file` `count` times (0: until StopRepeated).
    // `onEnd` gets the number of plays completed after each play that reached
    // its end. A play ended by StopRepeated does not count and a late end
    // notification after it plays nothing.
    virtual void PlayRepeated(const QString &file, int count, std::function<void(int completed)> onEnd = {}) = 0;
    virtual void StopRepeated() = 0;
    virtual bool RepeatedPlaying() const = 0;
    // A tone of `frequency` Hz for `ms` milliseconds; a new tone replaces the
    // one sounding. BeepOff ends it.
    virtual void Beep(int frequency, int ms) = 0;
    virtual void BeepOff() = 0;
};

// The installed player (never null: a silent one by default).
TSoundPlayer &SoundPlayer();
void SetSoundPlayer(TSoundPlayer *p);   // nullptr restores the silent one

} // namespace tv
