/*
 * Serves the time from one shared state, either the system clock or a test time that stands still
 * until moved. Entering test mode records the elapsed process time, and ProcessMSecs counts on
 * from there.
 */
#include "common/Clock.h"
#include <QElapsedTimer>

namespace tv {
namespace {
struct ClockState {
    bool test = false;
    QDateTime testNow;
    qint64 baseMs = 0;        // process time when the test clock took over
    QDateTime anchor;         // test time at that moment
    QElapsedTimer elapsed;
    ClockState() { elapsed.start(); }
};
ClockState &st()
{
    static ClockState s;
    return s;
}
} // namespace

QDateTime TClock::NowQ()
{
    return st().test ? st().testNow : QDateTime::currentDateTime();
}

TDateTime TClock::Now() { return DateTimeFromQ(NowQ()); }

qint64 TClock::ProcessMSecs()
{
    if (st().test)
        return st().baseMs + st().anchor.msecsTo(st().testNow);
    return st().elapsed.elapsed();
}

void TClock::SetTestTime(const QDateTime &t)
{
    // Anchored only on entering test mode; later calls move testNow alone, so 500 ms plus a 2000
    // ms step reads 2500.
    if (!st().test) {
        st().baseMs = st().elapsed.elapsed();
        st().anchor = t;
    }
    st().test = true;
    st().testNow = t;
}

void TClock::AdvanceTestTime(qint64 msecs)
{
    if (!st().test)
        SetTestTime(QDateTime::currentDateTime());
    st().testNow = st().testNow.addMSecs(msecs);
}

void TClock::UseSystemClock() { st().test = false; }

} // namespace tv
