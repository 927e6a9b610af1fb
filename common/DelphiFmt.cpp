// Format settings, TDateTime arithmetic and text, integers, rounding and
// colours with Delphi's rules.

#include "common/DelphiFmt.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tv {

namespace {

constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kJulianDayOfZero = 2415019;   // 1899-12-30

// Both public settings come from here and differ only in the decimal separator. The name arrays
// start at January and Sunday, so the formatter indexes them with the 1-based month and weekday
// minus one.
TFormatSettings MakeHungarian(QChar decimal)
{
    TFormatSettings fs;
    fs.DecimalSeparator = decimal;
    fs.ThousandSeparator = QChar(0x00A0);   // Windows' Hungarian digit grouping
    fs.DateSeparator = QLatin1Char('.');
    fs.TimeSeparator = QLatin1Char(':');
    fs.ShortDateFormat = QStringLiteral("yyyy.mm.dd.");
    fs.LongDateFormat = QStringLiteral("yyyy. mmmm d.");
    fs.ShortTimeFormat = QStringLiteral("h:nn");
    fs.LongTimeFormat = QStringLiteral("h:nn:ss");
    fs.TimeAMString = QStringLiteral("de.");
    fs.TimePMString = QStringLiteral("du.");
    static const char *const longMonths[12] = {
        "január", "február", "március", "április", "május", "június",
        "július", "augusztus", "szeptember", "október", "november", "december"};
    static const char *const shortMonths[12] = {
        "jan.", "febr.", "márc.", "ápr.", "máj.", "jún.",
        "júl.", "aug.", "szept.", "okt.", "nov.", "dec."};
    static const char *const longDays[7] = {
        "vasárnap", "hétfő", "kedd", "szerda", "csütörtök", "péntek", "szombat"};
    static const char *const shortDays[7] = {"V", "H", "K", "Sze", "Cs", "P", "Szo"};
    for (int i = 0; i < 12; ++i) {
        fs.LongMonthNames[i] = QString::fromUtf8(longMonths[i]);
        fs.ShortMonthNames[i] = QString::fromUtf8(shortMonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        fs.LongDayNames[i] = QString::fromUtf8(longDays[i]);
        fs.ShortDayNames[i] = QString::fromUtf8(shortDays[i]);
    }
    fs.TwoDigitYearCenturyWindow = 50;
    fs.CurrencyString = QStringLiteral("Ft");
    fs.CurrencyDecimals = 2;
    return fs;
}

// Delphi's time stamp: whole days and the milliseconds of the day. The time
// of a negative TDateTime is its absolute fraction (-1.25 is 1899-12-29 06:00).
struct Stamp {
    qint64 days = 0;
    qint64 ms = 0;
};

// Rounds to whole milliseconds before splitting, so a time within half a millisecond of midnight
// moves to the next day. For -1.25 the total is -108000000, which divides to day -1 and leaves
// 21600000 ms, 06:00. Non-finite or huge input gives day zero at midnight, which also keeps the
// conversion to qint64 in range.
Stamp ToStamp(TDateTime dt)
{
    if (!std::isfinite(dt) || std::fabs(dt) > 1e9)
        return {};
    const qint64 total = qint64(std::nearbyint(dt * double(kMsPerDay)));
    return {total / kMsPerDay, std::abs(total) % kMsPerDay};
}

// The inverse of ToStamp: before day zero the time is subtracted, so day -1 with 21600000 ms gives
// -1.25, not -0.75.
TDateTime FromStamp(qint64 days, qint64 ms)
{
    const double t = double(ms) / double(kMsPerDay);
    return days >= 0 ? double(days) + t : double(days) - t;
}

// Position on a continuous millisecond scale (negative dates count back).
qint64 ToLinearMs(TDateTime dt)
{
    const Stamp s = ToStamp(dt);
    // Here the time of day counts forward on both sides of day zero: -1.25 becomes -86400000 +
    // 21600000 = -64800000.
    return s.days * kMsPerDay + s.ms;
}

TDateTime FromLinearMs(qint64 linear)
{
    qint64 days = linear / kMsPerDay;
    qint64 ms = linear % kMsPerDay;
    // Division truncates toward zero, so a negative remainder borrows a day: -64800000 gives day 0
    // and -64800000 ms, then day -1 and 21600000 ms, which is -1.25 again.
    if (ms < 0) {
        --days;
        ms += kMsPerDay;
    }
    return FromStamp(days, ms);
}

// The defaults describe day zero, a Saturday, and stay in place when the date cannot be
// represented.
struct Parts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, msec = 0;
    int dayOfWeek = 7;   // 1 = Sunday
};

// The one place where a TDateTime is broken into fields; decoding, weekday and formatting all use
// it, so they agree on rounding.
Parts Split(TDateTime dt)
{
    Parts p;
    const Stamp s = ToStamp(dt);
    const QDate d = QDate::fromJulianDay(kJulianDayOfZero + s.days);
    if (d.isValid()) {
        p.year = d.year();
        p.month = d.month();
        p.day = d.day();
        // QDate counts Monday as 1 and Sunday as 7; the remainder turns Sunday into 1 and Saturday
        // into 7.
        p.dayOfWeek = d.dayOfWeek() % 7 + 1;
    }
    p.hour = int(s.ms / 3600000);
    p.minute = int(s.ms / 60000 % 60);
    p.second = int(s.ms / 1000 % 60);
    p.msec = int(s.ms % 1000);
    return p;
}

// --- FormatDateTime ----------------------------------------------------------

QString Num(int v, int digits)
{
    // Pads but does not cut: 7 with two digits is "07", while 123 with one digit stays "123".
    return QString::number(v).rightJustified(digits, QLatin1Char('0'));
}

bool StartsWithCI(QStringView s, qsizetype at, QLatin1StringView what)
{
    return s.mid(at).startsWith(what, Qt::CaseInsensitive);
}

// Walks the format once and appends to out, so nested formats continue the same text. Level 0 is
// the caller's format; the tokens c, t, ddddd and dddddd call this again with a format from the
// settings.
void AppendFormat(QString &out, QStringView f, const Parts &p, const TFormatSettings &fs,
                  int level)
{
    // Ends the recursion even if a settings format refers to itself, such as a short date format
    // containing ddddd.
    if (level >= 2)
        return;   // formats naming formats: no deeper than Delphi goes
    QChar lastToken = QLatin1Char(' ');
    qsizetype i = 0;
    const qsizetype n = f.size();
    while (i < n) {
        const QChar starter = f[i++];
        // Token letters match in either case, but starter keeps the original character for
        // counting runs and for literal output.
        QChar token = starter;
        if (token >= QLatin1Char('a') && token <= QLatin1Char('z'))
            token = QChar(token.unicode() - 32);
        if (token >= QLatin1Char('A') && token <= QLatin1Char('Z')) {
            // An M after an hour means minutes. Separators leave lastToken alone, so "hh:mm"
            // works; the M is then stored as N, and a later M is a month again.
            if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                token = QLatin1Char('N');
            lastToken = token;
        }
        // Consumes the rest of the run and returns its length. Each token case must call it, or
        // the remaining letters would be read as new tokens. Runs are case-sensitive: "Dd" is two
        // single tokens.
        auto count = [&] {
            int c = 1;
            while (i < n && f[i] == starter) {
                ++i;
                ++c;
            }
            return c;
        };
        switch (token.unicode()) {
        case 'Y': {
            const int c = count();
            // One or two letters give the year within its century, three or more the full year:
            // 2024 becomes "24" or "2024".
            out += c <= 2 ? Num(p.year % 100, 2) : Num(p.year, 4);
            break;
        }
        case 'M': {
            const int c = count();
            if (c <= 2)
                out += Num(p.month, c);
            else if (c == 3)
                out += fs.ShortMonthNames[p.month - 1];
            else
                out += fs.LongMonthNames[p.month - 1];
            break;
        }
        // One or two letters give the day number, three or four the weekday name, five the short
        // date format and six or more the long one.
        case 'D': {
            const int c = count();
            if (c <= 2)
                out += Num(p.day, c);
            else if (c == 3)
                out += fs.ShortDayNames[p.dayOfWeek - 1];
            else if (c == 4)
                out += fs.LongDayNames[p.dayOfWeek - 1];
            else if (c == 5)
                AppendFormat(out, fs.ShortDateFormat, p, fs, level + 1);
            else
                AppendFormat(out, fs.LongDateFormat, p, fs, level + 1);
            break;
        }
        case 'H': {
            // The run has to be consumed first, because the search for an am/pm marker starts at
            // the position after it.
            const int c = std::min(count(), 2);
            // 12-hour clock when an am/pm marker follows before the next hour.
            bool twelve = false;
            bool quoted = false;
            for (qsizetype j = i; j < n; ++j) {
                const QChar x = f[j];
                if (x == QLatin1Char('\'') || x == QLatin1Char('"')) {
                    quoted = !quoted;
                } else if (!quoted && (x == QLatin1Char('A') || x == QLatin1Char('a'))) {
                    // The first unquoted A decides, whether or not it begins a marker; in "h aaaa
                    // am/pm" the weekday token ends the search and the hour stays on the 24-hour
                    // clock.
                    twelve = StartsWithCI(f, j, QLatin1StringView("am/pm"))
                             || StartsWithCI(f, j, QLatin1StringView("a/p"))
                             || StartsWithCI(f, j, QLatin1StringView("ampm"));
                    break;
                } else if (!quoted && (x == QLatin1Char('H') || x == QLatin1Char('h'))) {
                    break;
                }
            }
            int h = p.hour;
            // On the 12-hour clock 0 becomes 12, 12 stays 12 and 15 becomes 3.
            if (twelve)
                h = h == 0 ? 12 : h > 12 ? h - 12 : h;
            out += Num(h, c);
            break;
        }
        case 'N':
            out += Num(p.minute, std::min(count(), 2));
            break;
        case 'S':
            out += Num(p.second, std::min(count(), 2));
            break;
        case 'Z':
            // The letters set the minimum width, not the precision: 7 ms is "7" for z and "007"
            // for zzz, and 123 ms is "123" for both.
            out += Num(p.msec, std::min(count(), 3));
            break;
        case 'T':
            AppendFormat(out, count() == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, fs,
                         level + 1);
            break;
        case 'C':
            count();
            AppendFormat(out, fs.ShortDateFormat, p, fs, level + 1);
            // At exactly midnight the date stands alone, without a blank or a time after it.
            if (p.hour || p.minute || p.second || p.msec) {
                out += QLatin1Char(' ');
                AppendFormat(out, fs.LongTimeFormat, p, fs, level + 1);
            }
            break;
        case 'A': {
            // The starter was already consumed, so the markers are matched from one position back,
            // and i is then set just past the marker found.
            const qsizetype at = i - 1;
            const bool pm = p.hour >= 12;
            if (StartsWithCI(f, at, QLatin1StringView("am/pm"))) {
                // The text is copied from the format itself and keeps its letter case: "AM/PM"
                // gives "PM" from offset 3, "am/pm" gives "pm".
                out += f.mid(at + (pm ? 3 : 0), 2);
                i = at + 5;
            } else if (StartsWithCI(f, at, QLatin1StringView("a/p"))) {
                out += f[at + (pm ? 2 : 0)];
                i = at + 3;
            } else if (StartsWithCI(f, at, QLatin1StringView("ampm"))) {
                // This marker takes its text from the settings, unlike the two above.
                out += pm ? fs.TimePMString : fs.TimeAMString;
                i = at + 4;
            } else if (StartsWithCI(f, at, QLatin1StringView("aaaa"))) {
                // Four letters are tested before three, otherwise "aaaa" would give the short name
                // followed by a stray letter.
                out += fs.LongDayNames[p.dayOfWeek - 1];
                i = at + 4;
            } else if (StartsWithCI(f, at, QLatin1StringView("aaa"))) {
                out += fs.ShortDayNames[p.dayOfWeek - 1];
                i = at + 3;
            } else {
                out += starter;
            }
            break;
        }
        case '/':
            // A null separator writes nothing, so a format can lose its separators through the
            // settings.
            if (!fs.DateSeparator.isNull())
                out += fs.DateSeparator;
            break;
        case ':':
            if (!fs.TimeSeparator.isNull())
                out += fs.TimeSeparator;
            break;
        case '\'':
        case '"': {
            const qsizetype start = i;
            // Only the same kind of quote closes the text, so one kind can enclose the other. An
            // unclosed quote runs to the end of the format.
            while (i < n && f[i] != starter)
                ++i;
            out += f.mid(start, i - start);
            if (i < n)
                ++i;
            break;
        }
        // Letters without a token meaning come through here too and are copied unchanged.
        default:
            out += starter;
        }
    }
}

// --- TryStrToDateTime --------------------------------------------------------

struct Scanner {
    QStringView s;
    qsizetype pos = 0;

    bool atEnd() const { return pos >= s.size(); }
    // Returns a null character at the end, so callers can compare without a bounds check.
    QChar peek() const { return atEnd() ? QChar() : s[pos]; }
    void skipBlanks()
    {
        while (!atEnd() && (s[pos] == QLatin1Char(' ') || s[pos] == QLatin1Char('\t')))
            ++pos;
    }
    // Returns the number of digits read (0: none).
    int number(int &value, int maxDigits = 9)
    {
        int digits = 0;
        value = 0;
        // Stops at maxDigits and leaves further digits unread for the caller. Nine digits, the
        // default, still fit an int.
        while (!atEnd() && digits < maxDigits && s[pos] >= QLatin1Char('0')
               && s[pos] <= QLatin1Char('9')) {
            value = value * 10 + s[pos].digitValue();
            ++pos;
            ++digits;
        }
        return digits;
    }
    bool accept(QChar c)
    {
        // The null test keeps an unset separator from matching the null that peek returns at the
        // end, which would push pos past the text.
        if (!c.isNull() && peek() == c) {
            ++pos;
            return true;
        }
        return false;
    }
};

enum class DateOrder { YMD, MDY, DMY };

// The first y, m or d in the short date format decides the order; a format with none of them
// counts as year first.
DateOrder OrderOf(const QString &shortDate)
{
    for (QChar c : shortDate) {
        const QChar l = c.toLower();
        if (l == QLatin1Char('y'))
            return DateOrder::YMD;
        if (l == QLatin1Char('m'))
            return DateOrder::MDY;
        if (l == QLatin1Char('d'))
            return DateOrder::DMY;
    }
    return DateOrder::YMD;
}

// The three common separators are accepted besides the configured one, so "2024-01-31" is read
// under Hungarian settings too.
bool IsDateSeparator(QChar c, const TFormatSettings &fs)
{
    return c == fs.DateSeparator || c == QLatin1Char('.') || c == QLatin1Char('-')
           || c == QLatin1Char('/');
}

// Places a two-digit year in the hundred years starting window years ago. In 2024 with a window of
// 50 the base is 1900: 75 becomes 1975, while 31 gives 1931, below 1974, and moves to 2031. A
// window of 0 keeps the current century.
int ExpandYear(int year, const TFormatSettings &fs)
{
    const int current = QDate::currentDate().year();
    const int window = fs.TwoDigitYearCenturyWindow;
    year += (current - window) / 100 * 100;
    if (window > 0 && year < current - window)
        year += 100;
    return year;
}

// Reads three numbers with separators and advances the scanner. On failure the position is left
// wherever reading stopped, so the caller must restore it before trying something else.
bool ScanDate(Scanner &sc, const TFormatSettings &fs, TDateTime &out)
{
    int n[3];
    int len[3];
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (!IsDateSeparator(sc.peek(), fs))
                return false;
            ++sc.pos;
            // Blanks may follow a separator but not precede it: "2024. 01. 31." is read, "2024
            // .01.31" is refused.
            sc.skipBlanks();
        }
        len[k] = sc.number(n[k], 4);
        if (len[k] == 0)
            return false;
    }
    // A closing separator as in "2024.01.31." (not the start of something else).
    if (IsDateSeparator(sc.peek(), fs)) {
        const qsizetype next = sc.pos + 1;
        if (next >= sc.s.size() || sc.s[next] == QLatin1Char(' ') || sc.s[next] == QLatin1Char('T'))
            ++sc.pos;
    }
    int y, m, d, ylen;
    // A first number of three or four digits must be a year, whatever order the settings give.
    const DateOrder order = len[0] >= 3 ? DateOrder::YMD : OrderOf(fs.ShortDateFormat);
    switch (order) {
    case DateOrder::YMD: y = n[0]; ylen = len[0]; m = n[1]; d = n[2]; break;
    case DateOrder::MDY: m = n[0]; d = n[1]; y = n[2]; ylen = len[2]; break;
    default: d = n[0]; m = n[1]; y = n[2]; ylen = len[2]; break;
    }
    // Judged by digits typed, not by value: "0024" stays year 24, while "24" is expanded.
    if (ylen <= 2)
        y = ExpandYear(y, fs);
    return TryEncodeDate(y, m, d, out);
}

bool AcceptMarker(Scanner &sc, const QString &marker)
{
    // An empty marker must not match: every text starts with an empty string, so each time would
    // be taken as AM.
    if (marker.isEmpty() || !sc.s.mid(sc.pos).startsWith(marker, Qt::CaseInsensitive))
        return false;
    sc.pos += marker.size();
    return true;
}

// Reads hours with optional minutes, seconds, fraction and am/pm marker; number ranges are left to
// TryEncodeTime. Like ScanDate, it does not restore the position on failure.
bool ScanTime(Scanner &sc, const TFormatSettings &fs, TDateTime &out)
{
    int h = 0, m = 0, s = 0, ms = 0;
    if (sc.number(h, 2) == 0)
        return false;
    auto timeSep = [&] { return sc.accept(fs.TimeSeparator) || sc.accept(QLatin1Char(':')); };
    bool hasMinutes = false;
    if (timeSep()) {
        if (sc.number(m, 2) == 0)
            return false;
        hasMinutes = true;
        if (timeSep()) {
            if (sc.number(s, 2) == 0)
                return false;
            if (sc.accept(fs.DecimalSeparator) || sc.accept(QLatin1Char('.'))) {
                int frac = 0;
                const int digits = sc.number(frac, 3);
                if (digits == 0)
                    return false;
                // The digits are a decimal fraction, so they are scaled by their count: ".5" is
                // 500 ms, ".25" is 250 ms and ".007" is 7 ms.
                ms = digits == 1 ? frac * 100 : digits == 2 ? frac * 10 : frac;
                int ignored;
                sc.number(ignored, 100);   // finer than a millisecond
            }
        }
    }
    sc.skipBlanks();
    int half = 0;   // 1 = AM, 2 = PM
    // The settings' own markers are tried first, and the English ones work with any settings.
    if (AcceptMarker(sc, fs.TimeAMString) || AcceptMarker(sc, QStringLiteral("AM")))
        half = 1;
    else if (AcceptMarker(sc, fs.TimePMString) || AcceptMarker(sc, QStringLiteral("PM")))
        half = 2;
    // A lone number is not a time, but "5 PM" is.
    if (!hasMinutes && half == 0)
        return false;
    if (half != 0) {
        // A marker demands an hour from 1 to 12; then 12 AM becomes 0, 12 PM stays 12 and 5 PM
        // becomes 17.
        if (h < 1 || h > 12)
            return false;
        if (half == 1 && h == 12)
            h = 0;
        else if (half == 2 && h < 12)
            h += 12;
    }
    return TryEncodeTime(h, m, s, ms, out);
}

// Gives -1 for a character that is no digit in the base, so "a" is 10 in base 16 but refused in
// base 10.
int DigitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int d = -1;
    if (u >= '0' && u <= '9')
        d = u - '0';
    else if (u >= 'a' && u <= 'f')
        d = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        d = u - 'A' + 10;
    return d < base ? d : -1;
}

// Accepts surrounding blanks, one sign, and a hexadecimal prefix of $, x or 0x after the sign. The
// whole remainder must be digits, and out is written only on success. A bits value other than 32
// means 64.
bool ParseInteger(const QString &text, int bits, qint64 &out)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    bool negative = false;
    if (b < e && (text[b] == QLatin1Char('+') || text[b] == QLatin1Char('-'))) {
        negative = text[b] == QLatin1Char('-');
        ++b;
    }
    bool hex = false;
    if (b < e && (text[b] == QLatin1Char('$') || text[b] == QLatin1Char('x')
                  || text[b] == QLatin1Char('X'))) {
        hex = true;
        ++b;
    } else if (e - b >= 2 && text[b] == QLatin1Char('0')
               && (text[b + 1] == QLatin1Char('x') || text[b + 1] == QLatin1Char('X'))) {
        hex = true;
        b += 2;
    }
    // Refuses empty text as well as a sign or prefix with no digits after it.
    if (b == e)
        return false;
    const quint64 unsignedMax = bits == 32 ? 0xFFFFFFFFull : ~0ull;
    const quint64 signedMax = bits == 32 ? 0x7FFFFFFFull : 0x7FFFFFFFFFFFFFFFull;
    quint64 v = 0;
    for (qsizetype i = b; i < e; ++i) {
        const int d = DigitValue(text[i], hex ? 16 : 10);
        if (d < 0)
            return false;
        const quint64 base = hex ? 16 : 10;
        // Tests the limit before multiplying, since unsigned overflow would wrap unnoticed. For 32
        // bits 429496729 may take a final 5 but not a 6.
        if (v > (unsignedMax - quint64(d)) / base)
            return false;
        v = v * base + quint64(d);
    }
    qint64 result;
    if (hex) {
        // "$FFFFFFFF" is -1 for an Integer, as Delphi's Val has it.
        result = bits == 32 ? qint64(qint32(quint32(v))) : qint64(v);
        // Negating as unsigned keeps the lowest value defined: "-$80000000" stays -2147483648,
        // where signed negation would overflow.
        if (negative)
            result = bits == 32 ? qint64(qint32(0u - quint32(result))) : qint64(0ull - quint64(result));
    } else {
        // The negative side reaches one further: "-2147483648" fits 32 bits, "2147483648" does
        // not.
        if (v > signedMax + (negative ? 1 : 0))
            return false;
        result = negative ? qint64(0ull - v) : qint64(v);
    }
    out = result;
    return true;
}

// Windows' default system colours (GetSysColor) by COLOR_xxx index, as
// 0xRRGGBB.
constexpr quint32 kSystemColors[31] = {
    0xC8C8C8,   // 0 COLOR_SCROLLBAR
    0x000000,   // 1 COLOR_BACKGROUND
    0x99B4D1,   // 2 COLOR_ACTIVECAPTION
    0xBFCDDB,   // 3 COLOR_INACTIVECAPTION
    0xF0F0F0,   // 4 COLOR_MENU
    0xFFFFFF,   // 5 COLOR_WINDOW
    0x646464,   // 6 COLOR_WINDOWFRAME
    0x000000,   // 7 COLOR_MENUTEXT
    0x000000,   // 8 COLOR_WINDOWTEXT
    0x000000,   // 9 COLOR_CAPTIONTEXT
    0xB4B4B4,   // 10 COLOR_ACTIVEBORDER
    0xF4F7FC,   // 11 COLOR_INACTIVEBORDER
    0xABABAB,   // 12 COLOR_APPWORKSPACE
    0x0078D7,   // 13 COLOR_HIGHLIGHT
    0xFFFFFF,   // 14 COLOR_HIGHLIGHTTEXT
    0xF0F0F0,   // 15 COLOR_BTNFACE
    0xA0A0A0,   // 16 COLOR_BTNSHADOW
    0x6D6D6D,   // 17 COLOR_GRAYTEXT
    0x000000,   // 18 COLOR_BTNTEXT
    0x000000,   // 19 COLOR_INACTIVECAPTIONTEXT
    0xFFFFFF,   // 20 COLOR_BTNHIGHLIGHT
    0x696969,   // 21 COLOR_3DDKSHADOW
    0xE3E3E3,   // 22 COLOR_3DLIGHT
    0x000000,   // 23 COLOR_INFOTEXT
    0xFFFFE1,   // 24 COLOR_INFOBK
    0x000000,   // 25 (none)
    0x0066CC,   // 26 COLOR_HOTLIGHT
    0xB9D1EA,   // 27 COLOR_GRADIENTACTIVECAPTION
    0xD7E4F2,   // 28 COLOR_GRADIENTINACTIVECAPTION
    0x3399FF,   // 29 COLOR_MENUHILIGHT
    0xF0F0F0,   // 30 COLOR_MENUBAR
};

} // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference.
const TFormatSettings &DotFormatSettings()
{
    static const TFormatSettings fs = MakeHungarian(QLatin1Char('.'));
    return fs;
}

const TFormatSettings &HungarianFormatSettings()
{
    static const TFormatSettings fs = MakeHungarian(QLatin1Char(','));
    return fs;
}

// --- TDateTime ---------------------------------------------------------------

TDateTime DateTimeFromQ(const QDateTime &dt)
{
    // An invalid input gives 0, which is also the valid moment 1899-12-30 00:00; callers who care
    // must check beforehand.
    if (!dt.isValid())
        return 0;
    const qint64 days = dt.date().toJulianDay() - kJulianDayOfZero;
    return FromStamp(days, dt.time().msecsSinceStartOfDay());
}

QDateTime DateTimeToQ(TDateTime dt)
{
    // Only non-finite values give an invalid result; a finite value beyond ToStamp's limit comes
    // back as day zero.
    if (!std::isfinite(dt))
        return QDateTime();
    const Stamp s = ToStamp(dt);
    return QDateTime(QDate::fromJulianDay(kJulianDayOfZero + s.days),
                     QTime::fromMSecsSinceStartOfDay(int(s.ms)));
}

// Accepts years 1 to 9999 and real calendar days, and leaves out untouched otherwise. 1900-01-01
// gives 2; dates before 1899-12-30 give negative numbers.
bool TryEncodeDate(int year, int month, int day, TDateTime &out)
{
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    out = double(QDate(year, month, day).toJulianDay() - kJulianDayOfZero);
    return true;
}

// Gives the fraction of a day, 0.25 for 06:00. 24:00 is refused, so the result stays below 1.
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &out)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0
        || msec > 999)
        return false;
    out = double(((hour * 60 + min) * 60 + sec) * 1000 + msec) / double(kMsPerDay);
    return true;
}

// A bad date gives 0, the same as 1899-12-30; use TryEncodeDate where the difference matters.
TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime v = 0;
    return TryEncodeDate(year, month, day, v) ? v : 0;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime v = 0;
    return TryEncodeTime(hour, min, sec, msec, v) ? v : 0;
}

void DecodeDate(TDateTime dt, int &year, int &month, int &day)
{
    const Parts p = Split(dt);
    year = p.year;
    month = p.month;
    day = p.day;
}

void DecodeTime(TDateTime dt, int &hour, int &min, int &sec, int &msec)
{
    const Parts p = Split(dt);
    hour = p.hour;
    min = p.minute;
    sec = p.second;
    msec = p.msec;
}

int DayOfWeek(TDateTime dt)
{
    return Split(dt).dayOfWeek;
}

// Works on the linear scale because plain addition goes the wrong way before day zero. Six hours
// after -1.25 (06:00) is -1.5 (12:00), whereas adding 0.25 would give -1, midnight.
TDateTime IncSecond(TDateTime dt, qint64 seconds)
{
    if (!std::isfinite(dt))
        return dt;
    return FromLinearMs(ToLinearMs(dt) + seconds * 1000);
}

// An empty format acts as "c", the short date plus the long time unless it is midnight.
QString FormatDateTime(const QString &format, TDateTime dt, const TFormatSettings &fs)
{
    QString out;
    AppendFormat(out, format.isEmpty() ? QStringView(u"c") : QStringView(format), Split(dt), fs,
                 0);
    return out;
}

// Tries a date with an optional time, then a time alone. The whole text must be used up, apart
// from blanks, and out changes only on success.
bool TryStrToDateTime(const QString &text, TDateTime &out, const TFormatSettings &fs)
{
    Scanner sc{QStringView(text)};
    sc.skipBlanks();
    const qsizetype start = sc.pos;
    TDateTime date = 0;
    TDateTime time = 0;
    if (ScanDate(sc, fs, date)) {
        sc.skipBlanks();
        sc.accept(QLatin1Char('T'));
        if (!sc.atEnd() && !ScanTime(sc, fs, time))
            return false;
    } else {
        // ScanDate may have read the hour of "12:30" before failing, so the time scan has to
        // restart at the first character.
        sc.pos = start;
        date = 0;
        if (!ScanTime(sc, fs, time))
            return false;
    }
    sc.skipBlanks();
    if (!sc.atEnd())
        return false;
    // Before day zero the time is subtracted, matching ToStamp: day -1 at 06:00 is -1.25.
    out = date < 0 ? date - time : date + time;
    return true;
}

// --- integers and rounding ---------------------------------------------------

bool TryStrToInt(const QString &text, int &out)
{
    qint64 v;
    if (!ParseInteger(text, 32, v))
        return false;
    out = int(v);
    return true;
}

int StrToIntDef(const QString &text, int def)
{
    int v;
    return TryStrToInt(text, v) ? v : def;
}

qint64 StrToInt64Def(const QString &text, qint64 def)
{
    qint64 v;
    return ParseInteger(text, 64, v) ? v : def;
}

// Saturates instead of casting out of range, which is undefined in C++; NaN gives 0. The upper
// literal rounds to 2^63 as a double, so >= catches the first value that no longer fits.
qint64 TruncToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9223372036854775807.0)
        return LLONG_MAX;
    if (v <= -9223372036854775808.0)
        return LLONG_MIN;
    return qint64(v);
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4. For -2.5 the floor is -3 with a
// difference of 0.5, and the odd floor moves up to -2.
qint64 Round(double v)
{
    if (!std::isfinite(v))
        return TruncToInt64(v);
    const double f = std::floor(v);
    const double diff = v - f;   // exact
    double r = f;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0))
        r = f + 1;
    return TruncToInt64(r);
}

// Differs from Round at halves only: 2.5 gives 3 and -2.5 gives -3.
qint64 RoundHalfAway(double v)
{
    return TruncToInt64(std::round(v));
}

// Multiplies in 64 bits, so the product cannot overflow. A zero divisor or a result outside int
// gives -1, which can also be a genuine result.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const qint64 p = qint64(a) * qint64(b);
    qint64 q = p / c;
    const qint64 r = p % c;
    // Rounds halves away from zero: 5 * 1 / 2 has quotient 2 and remainder 1, giving 3. The
    // direction comes from the operands' signs because the quotient may be 0, as in -1 * 1 / 2,
    // which gives -1.
    if (2 * std::abs(r) >= std::abs(qint64(c)))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    if (q > INT_MAX || q < INT_MIN)
        return -1;
    return int(q);
}

// --- colours -------------------------------------------------------------------

quint32 ColorToRgba(TColor c)
{
    if (c == clNone || c == clDefault)
        return 0;
    quint32 rgb;
    // A negative value names a system colour by its low byte; an index beyond the table gives
    // opaque black.
    if (c < 0) {
        const quint32 index = quint32(c) & 0xFF;
        rgb = index < std::size(kSystemColors) ? kSystemColors[index] : 0;
    } else {
        const quint32 v = quint32(c);
        // Swaps red and blue, since TColor keeps red in the low byte: 0x0000FF becomes 0xFF0000.
        rgb = (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
    }
    return 0xFF000000u | rgb;
}

// Zero alpha maps to clNone; any other alpha is dropped. A system colour sent through ColorToRgba
// comes back as a plain colour, and clDefault comes back as clNone.
TColor RgbaToColor(quint32 rgba)
{
    if ((rgba >> 24) == 0)
        return clNone;
    const quint32 r = rgba >> 16 & 0xFF;
    const quint32 g = rgba >> 8 & 0xFF;
    const quint32 b = rgba & 0xFF;
    return TColor(b << 16 | g << 8 | r);
}

} // namespace tv
