#pragma once
// One timer per period for every animated figure of the program. Figures
// with the same period tick together, so a page of flowing pipes repaints
// once per period instead of once per figure, and the event loop wakes once.

#include <QObject>
#include <functional>

namespace tv {

class TAnimationClock {
public:
    // `owner` ticks every `periodMs` from now on (replacing an earlier
    // subscription of the same owner); a period of 0 or less unsubscribes.
    // The subscription ends by itself when the owner is destroyed.
    static void Subscribe(QObject *owner, int periodMs, std::function<void()> tick);
    static void Unsubscribe(QObject *owner);
    // The owner's period; 0 when it does not tick.
    static int PeriodOf(const QObject *owner);
};

} // namespace tv
