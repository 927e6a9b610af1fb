#pragma once
// The program's clock. Tests replace it to step time without waiting.

#include "common/DelphiFmt.h"
#include <QDateTime>
#include <functional>

namespace tv {

struct TClock {
    static QDateTime NowQ();            // local time
    static TDateTime Now();             // as TDateTime
    // Milliseconds since the process started (monotonic unless overridden).
    static qint64 ProcessMSecs();
    // Test clock: a fixed local time that only Set/Advance move.
    static void SetTestTime(const QDateTime &t);
    static void AdvanceTestTime(qint64 msecs);
    static void UseSystemClock();
};

} // namespace tv
