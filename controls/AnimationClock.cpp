#include "controls/AnimationClock.h"
#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QPointer>
#include <QTimer>
#include <map>
#include <vector>

namespace tv {

namespace {

struct Subscriber {
    QPointer<QObject> owner;
    std::function<void()> tick;
};

struct Period {
    QTimer *timer = nullptr;
    std::vector<Subscriber> subscribers;
};

// Lives with the application, so its timers go before the event loop does.
class Clock : public QObject {
public:
    std::map<int, Period> periods;
    QHash<const QObject *, int> periodOf;
    QSet<const QObject *> watched;   // owners whose destruction unsubscribes them

    static Clock &Instance()
    {
        static QPointer<Clock> clock;
        if (!clock)
            clock = new Clock(QCoreApplication::instance());
        return *clock;
    }

    void Remove(const QObject *owner)
    {
        const auto found = periodOf.constFind(owner);
        if (found == periodOf.constEnd())
            return;
        const int ms = *found;
        periodOf.erase(found);
        Period &p = periods[ms];
        for (Subscriber &s : p.subscribers)
            if (s.owner == owner || s.owner.isNull())
                s.tick = nullptr;   // dropped after the running tick, if any
        Compact(ms);
    }

    void Compact(int ms)
    {
        if (ticking_ == ms)
            return;
        Period &p = periods[ms];
        std::erase_if(p.subscribers, [](const Subscriber &s) { return !s.tick || s.owner.isNull(); });
        if (p.subscribers.empty()) {
            delete p.timer;
            periods.erase(ms);
        }
    }

    void Tick(int ms)
    {
        ticking_ = ms;
        // Index loop: a tick may subscribe further owners to this period.
        for (size_t i = 0; i < periods[ms].subscribers.size(); ++i) {
            Subscriber &s = periods[ms].subscribers[i];
            if (s.tick && !s.owner.isNull()) {
                auto tick = s.tick;   // the tick may unsubscribe its own owner
                tick();
            }
        }
        ticking_ = 0;
        Compact(ms);
    }

private:
    using QObject::QObject;
    int ticking_ = 0;
};

} // namespace

void TAnimationClock::Subscribe(QObject *owner, int periodMs, std::function<void()> tick)
{
    Clock &c = Clock::Instance();
    c.Remove(owner);
    if (periodMs <= 0 || !tick)
        return;
    Period &p = c.periods[periodMs];
    if (!p.timer) {
        p.timer = new QTimer(&c);
        QObject::connect(p.timer, &QTimer::timeout, &c, [&c, periodMs] { c.Tick(periodMs); });
        p.timer->start(periodMs);
    }
    p.subscribers.push_back({owner, std::move(tick)});
    c.periodOf.insert(owner, periodMs);
    // The subscription ends with its owner, before another object can take
    // its address.
    if (!c.watched.contains(owner)) {
        c.watched.insert(owner);
        QObject::connect(owner, &QObject::destroyed, &c, [&c, owner] {
            c.Remove(owner);
            c.watched.remove(owner);
        });
    }
}

void TAnimationClock::Unsubscribe(QObject *owner) { Clock::Instance().Remove(owner); }

int TAnimationClock::PeriodOf(const QObject *owner) { return Clock::Instance().periodOf.value(owner, 0); }

} // namespace tv
