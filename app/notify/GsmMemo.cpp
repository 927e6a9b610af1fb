/*
 * Keeps the modem log within MaxLines by dropping the oldest lines, and signals each change.
 */
#include "app/notify/GsmMemo.h"

namespace tv {

void TGsmMemo::Add(const QString &line)
{
    lines_ << line;
    while (lines_.size() > MaxLines)
        lines_.removeFirst();
    emit changed();
}

void TGsmMemo::Clear()
{
    lines_.clear();
    emit changed();
}

void TGsmMemo::Counter(int step)
{
    if (!lines_.isEmpty()) {
        const QString last = lines_.last().trimmed();
        bool digits = true;
        for (QChar c : last)
            digits = digits && c.isDigit();
        // A blank last line has no non-digit, so it is replaced too.
        if (digits)
            lines_.removeLast();
    }
    Add(QString::number(step));
}

} // namespace tv
