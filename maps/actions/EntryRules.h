#pragma once
// The rules of the value entry windows without their windows: the time and
// date encodings, the key pad's text edits and steps, number reading with a
// point, the limit and type checks, the menu's size.

#include "app/core/ControlActions.h"
#include <QString>
#include <vector>
#include <optional>

namespace tv {

class TVar;

// Value formats 0 to 8 are entered as two numbers (hours and minutes,
// months and days, days and months).
inline bool IsTimeFormat(int fmt) { return fmt >= 0 && fmt <= 8; }
// 0, 3, 6: a × 60 + b; 1, 4, 7: a × 100 + b; 2, 5, 8: BCD.
qint64 EncodeTimeValue(int fmt, int a, int b);
void DecodeTimeValue(int fmt, qint64 n, int &a, int &b);

// A number written with "." (blanks around allowed); none when unreadable.
std::optional<double> ReadDotNumber(const QString &text);
// "#0" or "#0." + decimals zeros, with a point.
QString FormatDecimals(double v, int decimals);

// The key pad's entry edits.
namespace KeyPadText {
constexpr int MaxLength = 7;
// Leading zeros go; at the limit the first character drops (beep set).
QString Digit(const QString &text, QChar digit, bool &beep);
QString DecimalPoint(const QString &text);
QString Sign(const QString &text);
// One step of `steps` units (±1, ±10, ±100) of the entry's last decimal,
// held inside a readable limit; the text unchanged when unreadable.
QString Step(const QString &text, int steps, const QString &minimum, const QString &maximum);
// The limit fields turn red: the entry above a set maximum (or the
// maximum unreadable), below a readable minimum.
void LimitMarks(const QString &text, const QString &minimum, const QString &maximum, bool &minRed, bool &maxRed);
} // namespace KeyPadText

// Whether the variable's type can take the value in PLC units (value /
// Scale, rounded for integer types). A String or a zero scale takes nothing.
bool FitsVarType(const TVar &v, double value);
// A value of the other write paths: only a String or a zero scale is refused.
bool VarWritable(const TVar &v);

// The drop-down menu: 36-pixel rows and 1-pixel lines.
inline int MenuClientHeight(int rows) { return rows * 37 + 2; }

// The messages of the entry windows.
namespace EntryText {
extern const QString OutOfType;
extern const QString PlcUnreachable;
extern const QString AboveMaximum;
extern const QString BelowMinimum;
extern const QString TimeAboveMaximum;
extern const QString TimeBelowMinimum;
extern const QString ReadOnlyField;
extern const QString Computed;
extern const QString NotModifiable;
extern const QString ChartReadOnly;
} // namespace EntryText

} // namespace tv
