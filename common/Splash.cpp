/*
 * Passes start-up progress on to the installed receiver and drops it without a trace while there
 * is none.
 */
#include "common/Splash.h"

namespace tv {
namespace {
std::function<void(const QString &, int)> &receiver()
{
    static std::function<void(const QString &, int)> r;
    return r;
}
} // namespace

void SplashInfo(const QString &text, int pos)
{
    if (receiver())
        receiver()(text, pos);
}

void SetSplashReceiver(std::function<void(const QString &, int)> r) { receiver() = std::move(r); }

} // namespace tv
