// Float to text and back with Delphi's rules (FloatToStr, FormatFloat,
// Format, TextToFloat).
//
// Delphi converts through the 80-bit extended type: the value becomes at most
// 18 significant decimal digits, and the requested rounding is then done half
// up on those digits. 1.005 is 1.00499999999999989... as a double, so
// FormatFloat('0.00', 1.005) gives "1.00", while 2.5 rounds to "3".

#include "common/DelphiFmt.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace tv {

namespace {

// Turns doubles into text through a decimal form of at most 18 significant digits, and reads text
// back. Infinities and NaN become fixed words before any digits are made; other values go through
// ToDecimal and then RoundDigits, and the layout uses the exponent that the rounding leaves, since
// a carry can raise it. FormatFloat works in two passes: it picks a section of the format, scans
// it to learn how many digits to render, and then walks it again to place them. Nothing is kept
// between calls.
constexpr int kMaxDigits = 18;

// value = 0.digits * 10^exponent; digits has no leading or trailing zeros
// and is empty for zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

void StripTrailingZeros(std::string &s)
{
    while (!s.empty() && s.back() == '0')
        s.pop_back();
}

// Needs a finite v: an infinity or NaN prints without the 'e' that the parsing looks for, so
// callers test first. 1234.5 prints as 1.23450000000000000e+03; the digits become "12345" and the
// exponent 3 + 1 = 4, for 0.12345 * 10^4.
Decimal ToDecimal(double v)
{
    Decimal d;
    d.negative = std::signbit(v);
    v = std::fabs(v);
    // Clears the sign of -0.0, so that no minus reaches the text.
    if (v == 0) {
        d.negative = false;
        return d;
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific,
                                 kMaxDigits - 1);
    const std::string s(buf, r.ptr);   // d.ddddddddddddddddde[+-]xx
    const size_t e = s.find('e');
    d.digits.push_back(s[0]);
    d.digits.append(s, 2, e - 2);
    int ex = 0;
    const char *p = s.data() + e + 1;
    const bool expNeg = *p == '-';
    // from_chars accepts no leading plus, so the sign is stepped over here and applied afterwards.
    if (*p == '-' || *p == '+')
        ++p;
    std::from_chars(p, s.data() + s.size(), ex);
    d.exponent = (expNeg ? -ex : ex) + 1;
    StripTrailingZeros(d.digits);
    return d;
}

// Keeps the first `keep` digits, rounding half up on the next one.
void RoundDigits(Decimal &d, int keep)
{
    // With no more digits than asked for there is nothing to round; padding with zeros is left to
    // the layout code.
    if (d.digits.empty() || keep >= int(d.digits.size()))
        return;
    // The value is below a tenth of the last place kept: 0.04 without decimals has exponent -1 and
    // so keep -1, which gives zero.
    if (keep < 0) {
        d.digits.clear();
        d.negative = false;
        return;
    }
    // With keep at 0 the first digit alone decides: 0.75 without decimals has exponent 0, and the
    // carry below makes it "1" with exponent 1.
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        // Nines that take a carry become zeros and are dropped, since trailing zeros are not
        // stored. "9996" kept to 3 digits loses all its nines, ends as "1" and raises the
        // exponent, so 9.996 turns into 10.
        while (i >= 0 && d.digits[size_t(i)] == '9') {
            d.digits.resize(size_t(i));
            --i;
        }
        if (i < 0) {
            d.digits = "1";
            ++d.exponent;
        } else {
            ++d.digits[size_t(i)];
        }
    }
    StripTrailingZeros(d.digits);
    // Nothing left means zero, which has no sign: -0.001 with two decimals reads "0.00", not
    // "-0.00".
    if (d.digits.empty())
        d.negative = false;
}

QString SpecialText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString ExponentDigits(int e, int minDigits)
{
    return QString::number(std::abs(e)).rightJustified(minDigits, QLatin1Char('0'));
}

// ffGeneral: fixed notation unless the value has more integer digits than
// the precision or is below 0.00001.
QString GeneralText(double v, int precision, int expDigits, const TFormatSettings &fs)
{
    if (!std::isfinite(v))
        return SpecialText(v);
    precision = std::clamp(precision, 1, kMaxDigits);
    Decimal d = ToDecimal(v);
    // Rounding has to come before the choice of notation because it can add an integer digit:
    // 999999999999999.9 at 15 digits becomes "1" with exponent 16 and prints as 1E15.
    RoundDigits(d, precision);
    if (d.digits.empty())
        return QStringLiteral("0");
    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    const QString digits = QString::fromLatin1(d.digits.data(), qsizetype(d.digits.size()));
    // At precision 15, 1E14 has exponent 15 and is written out, while 1E15 has 16 and is not. At
    // the low end 0.00001 has exponent -4 and is still written out.
    if (d.exponent > precision || d.exponent < -4) {
        out += digits[0];
        if (digits.size() > 1)
            out += fs.DecimalSeparator + digits.mid(1);
        out += QLatin1Char('E');
        const int e = d.exponent - 1;
        if (e < 0)
            out += QLatin1Char('-');
        out += ExponentDigits(e, expDigits);
    } else if (d.exponent <= 0) {
        out += QLatin1Char('0') + QString(fs.DecimalSeparator)
               + QString(-d.exponent, QLatin1Char('0')) + digits;
    } else {
        // Digits shorter than the integer part have lost their trailing zeros: "12" with exponent
        // 4 is 1200.
        out += digits.left(d.exponent).leftJustified(d.exponent, QLatin1Char('0'));
        if (digits.size() > d.exponent)
            out += fs.DecimalSeparator + digits.mid(d.exponent);
    }
    return out;
}

// ffExponent: "-d.ddd...E+ddd" with `precision` digits in all.
QString ExponentText(double v, int precision, int expDigits, const TFormatSettings &fs)
{
    if (!std::isfinite(v))
        return SpecialText(v);
    // The precision counts the digit before the point too: 12345 at 4 gives "1.235E+004".
    precision = std::clamp(precision, 1, kMaxDigits);
    Decimal d = ToDecimal(v);
    RoundDigits(d, precision);
    std::string digits = d.digits;
    // RoundDigits left at most this many digits, so the resize only pads. It also gives zero its
    // digits, which the read of digits[0] below relies on.
    digits.resize(size_t(precision), '0');
    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    out += QLatin1Char(digits[0]);
    if (precision > 1)
        out += fs.DecimalSeparator + QString::fromLatin1(digits.data() + 1, precision - 1);
    // Zero keeps exponent 0 and has no first digit to count from; taking one off would print it
    // with E-001.
    const int e = d.digits.empty() ? 0 : d.exponent - 1;
    out += QLatin1Char('E');
    out += e < 0 ? QLatin1Char('-') : QLatin1Char('+');
    out += ExponentDigits(e, expDigits);
    return out;
}

void AppendGrouped(QString &out, const std::string &intDigits, QChar sep, bool group)
{
    const int n = int(intDigits.size());
    for (int i = 0; i < n; ++i) {
        out += QLatin1Char(intDigits[size_t(i)]);
        // Places count from the right, with 1 for the units. In 1234567 a separator follows places
        // 7 and 4; the test for place > 1 keeps one from following the units.
        const int place = n - i;
        if (group && place > 1 && (place - 1) % 3 == 0)
            out += sep;
    }
}

// ffFixed / ffNumber: `decimals` digits after the point.
QString FixedText(double v, int decimals, bool thousands, const TFormatSettings &fs)
{
    if (!std::isfinite(v))
        return SpecialText(v);
    decimals = std::clamp(decimals, 0, kMaxDigits);
    Decimal d = ToDecimal(v);
    // A longer integer part would need digits that ToDecimal does not produce.
    if (d.exponent > kMaxDigits)
        return ExponentText(v, 15, 3, fs);
    // A positive exponent is the number of integer digits, so this keeps the wanted places behind
    // the point. 999.996 with two decimals keeps 5 digits, carries, and leaves "1" with exponent
    // 4, which reads 1000.00.
    RoundDigits(d, d.exponent + decimals);
    std::string intDigits;
    if (!d.digits.empty() && d.exponent > 0) {
        intDigits = d.digits.substr(0, size_t(d.exponent));
        intDigits.resize(size_t(d.exponent), '0');
    } else {
        intDigits = "0";
    }
    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    AppendGrouped(out, intDigits, fs.ThousandSeparator, thousands);
    if (decimals > 0) {
        out += fs.DecimalSeparator;
        for (int k = 0; k < decimals; ++k) {
            // The index is negative for zeros right after the point and past the end for trailing
            // ones. 0.05 with two decimals has exponent -1, giving '0' and then '5'.
            const int idx = d.exponent + k;
            out += idx >= 0 && idx < int(d.digits.size()) ? QLatin1Char(d.digits[size_t(idx)])
                                                          : QLatin1Char('0');
        }
    }
    return out;
}

// --- FormatFloat ---------------------------------------------------------------

struct SectionScan {
    int digitCount = 0;     // '0' and '#' placeholders
    int decimalIndex = -1;  // placeholders before the first '.'
    int forcedInt = 0;      // integer digits always shown (from the leftmost '0')
    int forcedDec = 0;      // decimals always shown (up to the rightmost '0')
    bool thousands = false;
    bool scientific = false;
};

// An E with no sign behind it is ordinary text and is copied as such.
bool IsExponentMark(const QString &f, qsizetype i, qsizetype end)
{
    const QChar c = f[i];
    return (c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < end
           && (f[i + 1] == QLatin1Char('+') || f[i + 1] == QLatin1Char('-'));
}

// Without a closing quote the result is end, so the rest counts as quoted and the caller's loop
// finishes.
qsizetype SkipQuoted(const QString &f, qsizetype i, qsizetype end)
{
    const QChar q = f[i];
    ++i;
    while (i < end && f[i] != q)
        ++i;
    return i;   // at the closing quote (or end)
}

// Counts placeholders without looking at the value. In "#,##0.00" the first '0' has 3 placeholders
// before it, the point has 4 and the last '0' is the 6th, so forcedInt is 4 - 3 = 1 and forcedDec
// is 6 - 4 = 2. In "0.##" the last '0' lies before the point, and forcedDec is held at 0.
SectionScan ScanSection(const QString &f, qsizetype begin, qsizetype end)
{
    SectionScan s;
    int firstZero = INT_MAX;
    int lastZero = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = f[i];
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (c == QLatin1Char('0') && s.digitCount < firstZero)
                firstZero = s.digitCount;
            ++s.digitCount;
            if (c == QLatin1Char('0'))
                lastZero = s.digitCount;
        } else if (c == QLatin1Char('.')) {
            if (s.decimalIndex < 0)
                s.decimalIndex = s.digitCount;
        } else if (c == QLatin1Char(',')) {
            s.thousands = true;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            i = SkipQuoted(f, i, end);
        } else if (IsExponentMark(f, i, end)) {
            s.scientific = true;
            i += 1;
            int zeros = 0;
            // These zeros set the width of the exponent and must not count as digit placeholders.
            while (zeros < 4 && i + 1 < end && f[i + 1] == QLatin1Char('0')) {
                ++i;
                ++zeros;
            }
        }
    }
    if (s.decimalIndex < 0)
        s.decimalIndex = s.digitCount;
    s.forcedDec = std::max(0, lastZero - s.decimalIndex);
    s.forcedInt = firstZero == INT_MAX ? 0 : std::max(0, s.decimalIndex - firstZero);
    return s;
}

struct Section {
    qsizetype begin;
    qsizetype end;
    bool empty() const { return begin == end; }
};

// A semicolon inside quotes does not split. The result has at least one section, possibly empty,
// so FormatFloat can read sections[0] without a check.
QList<Section> SplitSections(const QString &f)
{
    QList<Section> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            i = SkipQuoted(f, i, f.size());
        else if (c == QLatin1Char(';')) {
            out.append({start, i});
            start = i + 1;
        }
    }
    out.append({start, f.size()});
    return out;
}

// The digits a section shows: integer digits (with the forced leading zeros),
// decimals (with the forced trailing zeros) and the exponent.
struct Rendered {
    std::string intDigits;
    std::string decDigits;
    int exponent = 0;
    bool negative = false;
    bool zero = false;      // nothing left after rounding
    bool tooLong = false;   // more than 18 integer digits without scientific form
};

Rendered RenderDigits(double v, const SectionScan &s)
{
    Rendered r;
    Decimal d = ToDecimal(v);
    const int decimals = s.digitCount - s.decimalIndex;
    if (s.scientific) {
        // The placeholders on both sides of the point set the precision. 12345 in "0.00E+00" keeps
        // "123", of which "1" is the integer part and "23" the decimals; the exponent is 5 - 1 =
        // 4, giving "1.23E+04".
        RoundDigits(d, std::clamp(s.digitCount, 1, kMaxDigits));
        if (!d.digits.empty()) {
            r.intDigits = d.digits.substr(0, std::min(d.digits.size(), size_t(s.decimalIndex)));
            r.intDigits.resize(size_t(s.decimalIndex), '0');
            // substr throws when it starts beyond the end, which happens when the digits are fewer
            // than the integer placeholders.
            if (d.digits.size() > size_t(s.decimalIndex))
                r.decDigits = d.digits.substr(size_t(s.decimalIndex), size_t(decimals));
            r.exponent = d.exponent - s.decimalIndex;
        }
    } else {
        if (d.exponent > kMaxDigits) {
            r.tooLong = true;
            return r;
        }
        RoundDigits(d, d.exponent + decimals);
        if (!d.digits.empty()) {
            if (d.exponent > 0) {
                r.intDigits = d.digits.substr(0, std::min(d.digits.size(), size_t(d.exponent)));
                r.intDigits.resize(size_t(d.exponent), '0');
            }
            for (int k = 0; k < decimals; ++k) {
                const int idx = d.exponent + k;
                r.decDigits.push_back(idx >= 0 && idx < int(d.digits.size()) ? d.digits[size_t(idx)]
                                                                             : '0');
            }
            // Optional decimals vanish here and forced ones come back below: 0.5 leaves "5", which
            // "0.00" fills up to "50" and "0.##" leaves alone.
            StripTrailingZeros(r.decDigits);
        }
    }
    r.zero = d.digits.empty();
    r.negative = d.negative && !r.zero;
    // A value below 1 has no integer digits so far, so 0.5 shows its leading zero in "0.##" but
    // comes out as ".5" in "#.##".
    if (int(r.intDigits.size()) < s.forcedInt)
        r.intDigits.insert(0, size_t(s.forcedInt) - r.intDigits.size(), '0');
    if (int(r.decDigits.size()) < s.forcedDec)
        r.decDigits.resize(size_t(s.forcedDec), '0');
    return r;
}

QString ApplySection(const QString &f, const Section &sec, const SectionScan &s, const Rendered &r,
                     bool minus, const TFormatSettings &fs)
{
    QString out;
    // The minus goes before any literal text: -5 in "$0" gives "-$5".
    if (minus)
        out += QLatin1Char('-');
    const int n = int(r.intDigits.size());
    const int m = int(r.decDigits.size());
    bool leadDone = false;
    bool pointSeen = false;
    int placeholder = 0;
    // Integer digits beyond the format's placeholders go before the first one.
    auto lead = [&] {
        if (leadDone)
            return;
        leadDone = true;
        // 1234567 in "0" has seven digits for one placeholder, so six come out here and the last
        // at the placeholder.
        for (int i = 0; i < n - s.decimalIndex; ++i) {
            out += QLatin1Char(r.intDigits[size_t(i)]);
            const int place = n - i;
            if (s.thousands && place > 1 && (place - 1) % 3 == 0)
                out += fs.ThousandSeparator;
        }
    };
    for (qsizetype i = sec.begin; i < sec.end; ++i) {
        const QChar c = f[i];
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            lead();
            if (placeholder < s.decimalIndex) {
                const int place = s.decimalIndex - placeholder;
                // A placeholder to the left of the number's first digit prints nothing; the
                // leading zeros that the format forces are already in intDigits.
                if (place <= n) {
                    out += QLatin1Char(r.intDigits[size_t(n - place)]);
                    if (s.thousands && place > 1 && (place - 1) % 3 == 0)
                        out += fs.ThousandSeparator;
                }
            } else {
                const int k = placeholder - s.decimalIndex;
                if (k < m)
                    out += QLatin1Char(r.decDigits[size_t(k)]);
            }
            ++placeholder;
        } else if (c == QLatin1Char('.')) {
            if (!pointSeen) {
                pointSeen = true;
                // A format such as ".00" has no integer placeholder, so the point must bring out
                // the integer digits: 12.5 gives "12.50".
                lead();
                // With no decimals left the point goes too: 3 in "0.##" is "3".
                if (m > 0)
                    out += fs.DecimalSeparator;
            }
        } else if (c == QLatin1Char(',')) {
            // a flag only
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype close = SkipQuoted(f, i, sec.end);
            out += f.mid(i + 1, close - i - 1);
            i = close;
        } else if (IsExponentMark(f, i, sec.end)) {
            out += c;
            const bool plus = f[i + 1] == QLatin1Char('+');
            ++i;
            int zeros = 0;
            // Must take the same run of zeros as ScanSection does, or the surplus would be handled
            // as placeholders that were never counted.
            while (zeros < 4 && i + 1 < sec.end && f[i + 1] == QLatin1Char('0')) {
                ++i;
                ++zeros;
            }
            if (r.exponent < 0)
                out += QLatin1Char('-');
            else if (plus)
                out += QLatin1Char('+');
            out += ExponentDigits(r.exponent, zeros);
        } else {
            out += c;
        }
    }
    return out;
}

// --- Format ----------------------------------------------------------------------

// Negative numbers as Delphi shows them in %u and %x: two's complement of
// an Integer when they fit one, else of an Int64.
quint64 AsUnsigned(qint64 i)
{
    // In hexadecimal -1 gives FFFFFFFF, while -2147483649 does not fit an Integer and gives
    // FFFFFFFF7FFFFFFF.
    if (i < 0 && i >= INT_MIN)
        return quint32(qint32(i));
    return quint64(i);
}

// A prec below 0 means none was given. An unknown type leaves the switch and returns an empty
// string, which FormatNumber takes as the sign to keep the text as written.
QString FormatOne(QChar type, int prec, double v, const TFormatSettings &fs)
{
    switch (type.toLower().unicode()) {
    case 'd': {
        if (!std::isfinite(v))
            return SpecialText(v);
        const qint64 i = TruncToInt64(v);
        // The subtraction is unsigned because negating the lowest qint64 would overflow.
        QString digits = QString::number(i < 0 ? quint64(0) - quint64(i) : quint64(i));
        // The precision counts digits without the sign: -42 at 5 is "-00042".
        if (prec > digits.size())
            digits = digits.rightJustified(prec, QLatin1Char('0'));
        return i < 0 ? QLatin1Char('-') + digits : digits;
    }
    case 'u':
    case 'x': {
        if (!std::isfinite(v))
            return SpecialText(v);
        const quint64 u = AsUnsigned(TruncToInt64(v));
        QString digits = type.toLower() == QLatin1Char('u') ? QString::number(u)
                                                            : QString::number(u, 16).toUpper();
        if (prec > digits.size())
            digits = digits.rightJustified(prec, QLatin1Char('0'));
        return digits;
    }
    case 'e':
        return ExponentText(v, prec < 0 ? 15 : prec, 3, fs);
    case 'f':
        return FixedText(v, prec < 0 ? 2 : prec, false, fs);
    case 'g':
        return GeneralText(v, prec < 0 ? 15 : prec, 0, fs);
    case 'n':
        return FixedText(v, prec < 0 ? 2 : prec, true, fs);
    case 'm': {
        const QString n = FixedText(v, prec < 0 ? fs.CurrencyDecimals : prec, true, fs);
        return fs.CurrencyString.isEmpty() ? n : n + QLatin1Char(' ') + fs.CurrencyString;
    }
    case 's': {
        const QString t = GeneralText(v, 15, 0, fs);
        return prec >= 0 ? t.left(prec) : t;
    }
    }
    return QString();
}

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

} // namespace

// Fifteen digits hide the noise of binary fractions, so 0.1 + 0.2 prints as "0.3"; the text does
// not always read back as the same double.
QString FloatToStr(double v, const TFormatSettings &fs)
{
    return GeneralText(v, 15, 0, fs);
}

QString FormatFloat(const QString &format, double v, const TFormatSettings &fs)
{
    if (!std::isfinite(v))
        return SpecialText(v);
    const QList<Section> sections = SplitSections(format);
    // An empty first section selects the general format, even when later sections have content.
    if (sections[0].empty())
        return GeneralText(v, 15, 0, fs);
    auto usable = [&](int k) { return k < sections.size() && !sections[k].empty(); };
    // Sections stand for positive, negative and zero values in that order; one that is absent or
    // empty falls back to the first.
    int k = v > 0 ? 0 : v < 0 ? 1 : 2;
    if (!usable(k))
        k = 0;
    SectionScan scan = ScanSection(format, sections[k].begin, sections[k].end);
    Rendered r = RenderDigits(v, scan);
    if (r.tooLong)
        return GeneralText(v, 15, 0, fs);
    // -0.3 in "0;(0);none" picks the negative section but rounds to nothing, so it shows "none"
    // instead of "(0)".
    if (r.zero && k != 2) {
        // Rounded to zero: the zero section (or the first) shows it, unsigned.
        const int z = usable(2) ? 2 : 0;
        if (z != k) {
            k = z;
            scan = ScanSection(format, sections[k].begin, sections[k].end);
            r = RenderDigits(0.0, scan);
        }
    }
    // The negative section carries its own marking, so -5 in "0;(0)" is "(5)"; only a negative
    // value shown by the first section gets a minus.
    return ApplySection(format, sections[k], scan, r, r.negative && k == 0, fs);
}

QString FormatNumber(const QString &format, double v, const TFormatSettings &fs)
{
    QString out;
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && format[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i += 2;
            continue;
        }
        // %[index:][-][width][.prec]type
        const qsizetype start = i;
        qsizetype p = i + 1;
        auto number = [&](int &value) {
            bool any = false;
            value = 0;
            while (p < n && IsAsciiDigit(format[p])) {
                // The cap keeps a long run of digits from overflowing the int.
                value = std::min(value * 10 + format[p].digitValue(), 1000000);
                ++p;
                any = true;
            }
            return any;
        };
        int width = 0;
        int prec = -1;
        bool left = false;
        int tmp = 0;
        const qsizetype save = p;
        // Digits are an index only when a colon follows; otherwise p goes back and they are read
        // again as the width.
        if (number(tmp) && p < n && format[p] == QLatin1Char(':'))
            ++p;   // argument index: there is one argument
        else
            p = save;
        if (p < n && format[p] == QLatin1Char('-')) {
            left = true;
            ++p;
        }
        number(width);
        if (p < n && format[p] == QLatin1Char('.')) {
            ++p;
            // number() has set prec to 0, so a point without digits must restore -1 for the type's
            // default.
            if (!number(prec))
                prec = -1;
        }
        const QString text = p < n ? FormatOne(format[p], prec, v, fs) : QString();
        // "%.0s" is empty by right, so an empty text marks an unknown conversion only for the
        // other types.
        if (p >= n || (text.isEmpty() && format[p].toLower() != QLatin1Char('s'))) {
            // Not a conversion Delphi knows: keep the text as written.
            out += format.mid(start, p - start + (p < n ? 1 : 0));
            i = p + 1;
            continue;
        }
        out += left ? text.leftJustified(width) : text.rightJustified(width);
        i = p + 1;
    }
    return out;
}

// Rewrites the text into the form from_chars reads, with '.' as the point, and leaves out
// untouched on failure. Thousand separators are not accepted, nor are the words that SpecialText
// gives for infinities and NaN.
bool TryStrToFloat(const QString &text, double &out, const TFormatSettings &fs)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    std::string s;
    qsizetype i = b;
    bool negative = false;
    if (i < e && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int mantDigits = 0;
    int intDigits = 0;      // significant digits before the point
    int leadingFracZeros = 0;
    bool seenNonZero = false;
    bool point = false;
    for (; i < e; ++i) {
        const QChar c = text[i];
        if (IsAsciiDigit(c)) {
            s.push_back(char(c.unicode()));
            ++mantDigits;
            // Set before the counting below, so the first nonzero digit counts but zeros ahead of
            // it do not: "007" has one integer digit.
            if (c != QLatin1Char('0'))
                seenNonZero = true;
            if (!point && seenNonZero)
                ++intDigits;
            else if (point && !seenNonZero)
                ++leadingFracZeros;
        } else if (c == fs.DecimalSeparator && !point) {
            point = true;
            s.push_back('.');
        } else {
            break;
        }
    }
    if (mantDigits == 0)
        return false;
    long long exp10 = 0;
    if (i < e && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        bool expNeg = false;
        if (i < e && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            expNeg = text[i] == QLatin1Char('-');
            ++i;
        }
        int expDigits = 0;
        for (; i < e && IsAsciiDigit(text[i]); ++i) {
            // The cap prevents overflow while staying far beyond the exponents a double can hold.
            exp10 = std::min(exp10 * 10 + text[i].digitValue(), 100000LL);
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
        if (expNeg)
            exp10 = -exp10;
        s += 'e' + std::to_string(exp10);
    }
    // Anything left over, such as a unit or a second point, rejects the whole text.
    if (i != e)
        return false;
    double value = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
        // The error code does not tell too large from too small, so the position of the first
        // nonzero digit decides. "1E400" gives 1 + 400 > 0 and fails; "0.001E-400" gives -2 - 400
        // and becomes 0.
        if (!seenNonZero)
            value = 0;
        else if ((intDigits > 0 ? intDigits : -leadingFracZeros) + exp10 > 0)
            return false;   // beyond the range of a double
        else
            value = 0;      // underflow
    } else if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
        return false;
    }
    out = negative ? -value : value;
    return true;
}

double StrToFloatDef(const QString &text, double def, const TFormatSettings &fs)
{
    // Left unset because it is read only after a successful parse.
    double v;
    return TryStrToFloat(text, v, fs) ? v : def;
}

} // namespace tv
