/*
 * Turns entered text into numbers and back, and decides whether a number can be stored in a
 * variable. The time packing, the key pad editing and the type check share no state; the key pad
 * functions take the current text and return the new one, so the caller keeps it. Step and
 * LimitMarks read text through ReadDotNumber, where unreadable text gives no value instead of
 * zero. FitsVarType asks VarWritable first, which keeps a zero scale out of its division.
 */
#include "maps/actions/EntryRules.h"
#include "database/tables/CodeSets.h"
#include "database/vars/Var.h"
#include <cmath>
#include <limits>

namespace tv {

namespace EntryText {
const QString OutOfType = QStringLiteral("A megadott érték kívül esik a változó típusának tartományán.");
const QString PlcUnreachable = QStringLiteral("A PLC nem érhető el, az érték nem került beírásra.");
const QString AboveMaximum = QStringLiteral("A maximum értéknél nagyobb értéket adott meg.");
const QString BelowMinimum = QStringLiteral("A minimum értéknél kisebb értéket adott meg.");
// Ends in a colon and a space, ready for the limit to be appended.
const QString TimeAboveMaximum =
    QStringLiteral("A megadott maximum értéknél nagyobb értéket akar beírni a PLC-be. Megengedett maximum: ");
const QString TimeBelowMinimum =
    QStringLiteral("A megadott minimum értéknél kisebb értéket akar beírni a PLC-be. Megengedett minimum: ");
const QString ReadOnlyField = QStringLiteral("Ez a mező csak olvasható! A felülírása nem engedélyezett. ");
const QString Computed = QStringLiteral("Ez a mező egy számított érték. Nem közvetlenül a PLC memóriára hivatkozik, "
                                        "ezért itt nem módosítható.");
const QString NotModifiable = QStringLiteral("Ez nem módosítható.");
const QString ChartReadOnly = QStringLiteral("Ez a grafikon csak olvasható! A módosítása nem engedélyezett.");
} // namespace EntryText

// Packs a two-part time by format. 12 and 34 give 1234 in the decimal formats, 4660 (0x1234, one
// digit per four bits) in the second group, and 754 otherwise. The second group needs both parts
// within 0 to 99.
qint64 EncodeTimeValue(int fmt, int a, int b)
{
    switch (fmt) {
    case 1: case 4: case 7: return qint64(a) * 100 + b;
    case 2: case 5: case 8: return (a / 10) * 4096 + (a % 10) * 256 + (b / 10) * 16 + b % 10;
    default: return qint64(a) * 60 + b;
    }
}

// Undoes EncodeTimeValue for the same format, provided b was below 100, or below 60 in the default
// case: 1 and 75 pack to 135 there and come back as 2 and 15.
void DecodeTimeValue(int fmt, qint64 n, int &a, int &b)
{
    switch (fmt) {
    case 1: case 4: case 7: a = int(n / 100); b = int(n % 100); break;
    case 2: case 5: case 8:
        a = int((n / 4096) * 10 + (n % 4096) / 256);
        b = int(((n % 256) / 16) * 10 + n % 16);
        break;
    default: a = int(n / 60); b = int(n % 60); break;
    }
}

std::optional<double> ReadDotNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.contains(',') || t.contains('e', Qt::CaseInsensitive))
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);   // C locale: "." only
    // Words such as inf and nan can convert successfully, hence the separate test for a finite
    // value.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString FormatDecimals(double v, int decimals)
{
    return QString::number(v, 'f', std::max(0, decimals));
}

namespace KeyPadText {

QString Digit(const QString &text, QChar digit, bool &beep)
{
    QString t = text;
    while (t.startsWith('0'))
        t.remove(0, 1);
    beep = false;
    // Leading zeros are gone by now and do not count. A full text loses its first character to
    // make room, and beep tells the caller.
    if (t.size() >= MaxLength) {
        t.remove(0, 1);
        beep = true;
    }
    return t + digit;
}

QString DecimalPoint(const QString &text) { return (text.isEmpty() ? QStringLiteral("0") : text) + '.'; }

QString Sign(const QString &text)
{
    QString t = text;
    const int i = t.indexOf('-');
    if (i >= 0)
        t.remove(i, 1);
    else
        t.prepend('-');
    return t;
}

// One step is one unit of the last decimal written: 2.50 goes to 2.51, and 7 to 8. Unreadable text
// comes back unchanged.
QString Step(const QString &text, int steps, const QString &minimum, const QString &maximum)
{
    const std::optional<double> v = ReadDotNumber(text);
    if (!v)
        return text;
    const int dot = text.indexOf('.');
    const int d = dot >= 0 ? int(text.trimmed().size() - text.trimmed().indexOf('.') - 1) : 0;
    double r = *v + steps * std::pow(10.0, -d);
    // Only the limit in the direction of travel applies: with a minimum of 10, stepping up from 3
    // gives 4. An unreadable limit does not limit.
    if (steps < 0) {
        if (const auto mn = ReadDotNumber(minimum); mn && r < *mn)
            r = *mn;
    } else if (const auto mx = ReadDotNumber(maximum); mx && r > *mx) {
        r = *mx;
    }
    // A limit is also cut to the text's decimals, so a maximum of 7.25 reached from 7 shows as 7.
    return FormatDecimals(r, d);
}

void LimitMarks(const QString &text, const QString &minimum, const QString &maximum, bool &minRed, bool &maxRed)
{
    minRed = maxRed = false;
    const std::optional<double> v = ReadDotNumber(text);
    if (!v)
        return;
    if (!maximum.trimmed().isEmpty()) {
        const auto mx = ReadDotNumber(maximum);
        // A maximum that is filled in but unreadable marks red, whereas an unreadable minimum
        // marks nothing.
        maxRed = !mx || *v > *mx;
    }
    if (const auto mn = ReadDotNumber(minimum); mn && !minimum.trimmed().isEmpty())
        minRed = *v < *mn;
}

} // namespace KeyPadText

bool VarWritable(const TVar &v) { return v.VType != TValueTypeCode::String && v.Scale != 0; }

bool FitsVarType(const TVar &v, double value)
{
    if (!VarWritable(v) || !std::isfinite(value))
        return false;
    // The range applies to the stored number, not the entered one: at scale 0.1 an entry of 7000
    // is stored as 70000, too large for a Word.
    const double raw = value / v.Scale;
    if (!std::isfinite(raw))
        return false;
    const double r = std::nearbyint(raw);   // half to even, as the codec rounds
    auto in = [&](double lo, double hi) { return r >= lo && r <= hi; };
    switch (v.VType) {
    case TValueTypeCode::Bit:
    case TValueTypeCode::Bit32: return in(0, 1);
    case TValueTypeCode::Word: return in(0, 65535);
    case TValueTypeCode::Int16: return in(-32768, 32767);
    case TValueTypeCode::DWord: return in(0, 4294967295.0);
    case TValueTypeCode::Int32: return in(-2147483648.0, 2147483647.0);
    // A double cannot hold the largest 64-bit integers exactly, so the upper bound is the next
    // power of two, itself excluded.
    case TValueTypeCode::QWord: return r >= 0 && r < 18446744073709551616.0;
    case TValueTypeCode::Int64: return r >= -9223372036854775808.0 && r < 9223372036854775808.0;
    // Floating types are not rounded when stored, so the unrounded value is compared.
    case TValueTypeCode::Single: return std::fabs(raw) <= double(std::numeric_limits<float>::max());
    case TValueTypeCode::Double: return true;
    default: return false;
    }
}

} // namespace tv
