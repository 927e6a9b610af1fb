/*
 * Holds the player that sound calls go to, with a silent one standing in while none is installed.
 * The installed player is not owned, so uninstall it before it is destroyed.
 */
#include "common/SoundHooks.h"

namespace tv {
namespace {

class SilentPlayer : public TSoundPlayer {
public:
    void PlayOnce(const QString &) override {}
    void StopOnce() override {}
    // Stays "playing" until StopRepeated whatever the count, and onEnd is never called.
    void PlayRepeated(const QString &, int, std::function<void(int)>) override { playing_ = true; }
    void StopRepeated() override { playing_ = false; }
    bool RepeatedPlaying() const override { return playing_; }
    void Beep(int, int) override {}
    void BeepOff() override {}

private:
    bool playing_ = false;
};

SilentPlayer g_silent;
TSoundPlayer *g_player = nullptr;

} // namespace

TSoundPlayer &SoundPlayer() { return g_player ? *g_player : g_silent; }
void SetSoundPlayer(TSoundPlayer *p) { g_player = p; }

} // namespace tv
