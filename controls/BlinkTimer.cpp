/*
 * Runs a repeating timer whose first period may differ from the later ones, and maps blink modes
 * to periods, with 0 meaning stopped.
 */
#include "controls/BlinkTimer.h"
#include <QTimer>

namespace tv {

int BlinkPeriod(int blinking) { return blinking == 0 ? 0 : blinking == 1 ? 500 : blinking == 2 ? 1000 : 1500; }

TBlinkTimer::TBlinkTimer(QObject *parent, std::function<void()> onTick) : QObject(parent), onTick_(std::move(onTick))
{
}

bool TBlinkTimer::GetTimerRunning() const { return timer_ && timer_->isActive(); }

void TBlinkTimer::TimerStart(int first, int interval)
{
    if (GetTimerRunning())
        return;
    interval_ = interval;
    const int period = first != 0 ? first : interval;
    first_ = first != 0;
    if (period == 0)
        return;
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, [this] {
            if (first_) {
                first_ = false;
                timer_->start(interval_);
            }
            // Called after the switch to the regular interval, so a callback that stops the timer
            // is not undone.
            if (onTick_)
                onTick_();
        });
    }
    timer_->start(period);
}

void TBlinkTimer::TimerStop()
{
    if (timer_)
        timer_->stop();
}

bool TBlinkTimer::SetBlinking(int v)
{
    if (v == blinking_)
        return false;
    // TimerStart does nothing while the timer runs, so the old period must be stopped first.
    TimerStop();
    blinking_ = v;
    if (const int p = BlinkPeriod(v))
        TimerStart(p, p);
    return true;
}

} // namespace tv
