#pragma once
// One line of the alarm window or the event list: time text, text and the
// colours it shows in. The views render and wrap the lines in their width.

#include "common/DelphiFmt.h"
#include <QList>
#include <QString>

namespace tv {

constexpr TColor clAlarmBlack = 0x000000;
constexpr TColor clAlarmWhite = 0xFFFFFF;
constexpr TColor clAlarmRed = 0x0000FF;
constexpr TColor clAlarmPurple = 0x800080;
constexpr TColor clAlarmMaroon = 0x000080;

struct TAlarmLine {
    TDateTime Time = 0;
    QString TimeText;
    QString Text;
    TColor Background = clAlarmWhite;
    TColor Foreground = clAlarmBlack;
    bool Settled = false;
    // Time text + " " + text.
    QString Line() const { return TimeText + QLatin1Char(' ') + Text; }
    bool operator==(const TAlarmLine &o) const = default;
};

// Colours and time text of a line: settled white on black "HH:NN"; active by
// the whole hours since `time`: under 1 red, up to 23 purple ("HH:NN"), from
// 24 maroon ("YYYY.MM.DD."), white text.
TAlarmLine MakeAlarmLine(const QString &text, bool settled, TDateTime time, TDateTime now);

// The lines as plain text, CR LF between them.
QString AlarmLinesText(const QList<TAlarmLine> &lines);

} // namespace tv
