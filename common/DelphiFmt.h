#pragma once
// Number, date and colour conventions shared by every stored text, SQL
// statement and expression result. Stored project data and expressions were
// written by a Delphi program, so the formatting rules are Delphi's, with
// explicit format settings: never the machine locale.

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace tv {

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

struct TFormatSettings {
    QChar DecimalSeparator = '.';
    QChar ThousandSeparator = ',';
    QChar DateSeparator = '.';
    QChar TimeSeparator = ':';
    QString ShortDateFormat = "yyyy.MM.dd.";   // Delphi pattern letters, see FormatDateTime
    QString LongDateFormat = "yyyy. MMMM d.";
    QString ShortTimeFormat = "hh:nn";
    QString LongTimeFormat = "hh:nn:ss";
    QString TimeAMString = "de.";
    QString TimePMString = "du.";
    QString ShortMonthNames[12];
    QString LongMonthNames[12];
    QString ShortDayNames[7];   // Sunday first, as in Delphi
    QString LongDayNames[7];
    int TwoDigitYearCenturyWindow = 50;
    // "%m" of FormatNumber: "1 234,50 Ft" / "-1 234,50 Ft".
    QString CurrencyString = "Ft";
    int CurrencyDecimals = 2;
};

// Hungarian regional settings (the program's home locale) with "." as the
// decimal separator: the program-wide settings.
const TFormatSettings &DotFormatSettings();
// Hungarian regional settings as Windows has them (decimal ",").
const TFormatSettings &HungarianFormatSettings();

// --- TDateTime ---------------------------------------------------------------
// The date and time fields of dt as they read (local time for a local
// QDateTime), milliseconds kept; 0 for an invalid dt.
TDateTime DateTimeFromQ(const QDateTime &dt);
QDateTime DateTimeToQ(TDateTime dt);            // local time; invalid for NaN
// Invalid arguments give 0 (Delphi raises); the Try forms report them.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime &out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &out);
void DecodeDate(TDateTime dt, int &year, int &month, int &day);
void DecodeTime(TDateTime dt, int &hour, int &min, int &sec, int &msec);
int DayOfWeek(TDateTime dt);                    // 1 = Sunday ... 7 = Saturday
TDateTime IncSecond(TDateTime dt, qint64 seconds);

// Delphi FormatDateTime: y yy yyyy m mm mmm mmmm d dd ddd dddd ddddd dddddd
// h hh n nn s ss z zzz t tt am/pm a/p ampm c / : "quoted" 'quoted'
// ("m" right after "h"/"hh" means minutes). Case-insensitive letters.
QString FormatDateTime(const QString &format, TDateTime dt,
                       const TFormatSettings &fs = DotFormatSettings());
bool TryStrToDateTime(const QString &text, TDateTime &out,
                      const TFormatSettings &fs = DotFormatSettings());

// --- numbers -----------------------------------------------------------------
// FloatToStr: general format, 15 significant digits, exponent form like
// Delphi ("1E20", "1.5E-7", "0.00005").
QString FloatToStr(double v, const TFormatSettings &fs = DotFormatSettings());
// Delphi FormatFloat: 0 # . , E+ E- e+ e- ; sections, quoted literals.
QString FormatFloat(const QString &format, double v,
                    const TFormatSettings &fs = DotFormatSettings());
// Delphi Format for one number: "%d", "%.2f", "%8.3n", "%g", "%e", "%x" ...
QString FormatNumber(const QString &format, double v,
                     const TFormatSettings &fs = DotFormatSettings());
bool TryStrToFloat(const QString &text, double &out,
                   const TFormatSettings &fs = DotFormatSettings());
double StrToFloatDef(const QString &text, double def,
                     const TFormatSettings &fs = DotFormatSettings());
bool TryStrToInt(const QString &text, int &out);   // decimal or "$hex"
int StrToIntDef(const QString &text, int def);
qint64 StrToInt64Def(const QString &text, qint64 def);

// Trunc to Int64, held at the range ends; NaN gives 0.
qint64 TruncToInt64(double v);
// Banker's rounding (half to even), as Delphi's Round.
qint64 Round(double v);
// Half away from zero.
qint64 RoundHalfAway(double v);
// (a * b) / c with a 64-bit intermediate, rounded; -1 when c is 0.
int MulDiv(int a, int b, int c);

// --- colours -----------------------------------------------------------------
// TColor: 0x00BBGGRR; system colours 0xFF0000xx (COLOR_xxx index);
// clNone = 0x1FFFFFFF means "no colour".
using TColor = qint32;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
// Colours as QRgb-compatible 0xAARRGGBB numbers, so runtime code needs no
// QtGui (the window layer makes QColor::fromRgba of them).
// clNone and clDefault -> 0 (transparent); system colours -> a fixed palette.
quint32 ColorToRgba(TColor c);
// Alpha 0 -> clNone; otherwise 0x00BBGGRR.
TColor RgbaToColor(quint32 rgba);

} // namespace tv
