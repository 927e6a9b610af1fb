/*
 * Turns an alarm into a display line whose colours and time format follow its state and age, and
 * joins finished lines into plain text.
 */
#include "app/alarms/AlarmLines.h"

#include <cmath>

namespace tv {

TAlarmLine MakeAlarmLine(const QString &text, bool settled, TDateTime time, TDateTime now)
{
    TAlarmLine l;
    l.Time = time;
    l.Text = text;
    l.Settled = settled;
    const QString hhnn = QStringLiteral("HH:NN");
    if (settled) {
        l.TimeText = FormatDateTime(hhnn, time);
        return l;
    }
    l.Foreground = clAlarmWhite;
    // Whole hours between the two times, as the hour count of the original.
    const double hours = std::floor(std::fabs(now - time) * 24.0 + 1e-9);
    // The 1e-9 above absorbs rounding in the day fraction: a difference computed as 0.99999999999
    // hours counts as 1 and turns purple.
    if (hours < 1) {
        l.Background = clAlarmRed;
        l.TimeText = FormatDateTime(hhnn, time);
    } else if (hours < 24) {
        l.Background = clAlarmPurple;
        l.TimeText = FormatDateTime(hhnn, time);
    } else {
        l.Background = clAlarmMaroon;
        l.TimeText = FormatDateTime(QStringLiteral("YYYY.MM.DD."), time);
    }
    return l;
}

QString AlarmLinesText(const QList<TAlarmLine> &lines)
{
    QStringList t;
    for (const TAlarmLine &l : lines)
        t << l.Line();
    return t.join(QStringLiteral("\r\n"));
}

} // namespace tv
