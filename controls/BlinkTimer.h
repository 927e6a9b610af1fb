#pragma once
// The blink timer of the controls that are not figures (button, check box,
// radio group): the same periods as the figures' blinking, a first delay
// equal to the period, and a tick callback.

#include <QObject>
#include <functional>

class QTimer;

namespace tv {

// Blink period of a Blinking value: 1 → 500 ms, 2 → 1000 ms, other non-zero → 1500 ms, 0 → none.
int BlinkPeriod(int blinking);

class TBlinkTimer : public QObject {
    Q_OBJECT
public:
    explicit TBlinkTimer(QObject *parent, std::function<void()> onTick);
    bool GetTimerRunning() const;
    void TimerStart(int first, int interval);
    void TimerStop();
    int TimerInterval() const { return interval_; }
    // Stops a running timer and starts it for the new mode; false when the
    // value did not change.
    bool SetBlinking(int v);
    int Blinking() const { return blinking_; }

private:
    QTimer *timer_ = nullptr;
    bool first_ = false;
    int interval_ = 0;
    int blinking_ = 0;
    std::function<void()> onTick_;
};

} // namespace tv
