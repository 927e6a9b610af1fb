/*
 * Converts a single field value between the kind it holds and the type a caller asks for, compares
 * values, and moves them between QVariant and the database. A result enters through fromQVariant,
 * which first maps the QVariant's own type to a kind and then forces the kind that the column's
 * field type wants. Typed readers such as toInt switch on the kind and either convert or throw
 * EDatabaseError through castError. Bindings leave through toQVariant, where date-times become
 * text unless the dialect is SQL Server. The methods here leave m_ as it is, so they can be called
 * in any order.
 */
#include "database/dataset/Variant.h"
#include "database/SqlDialect.h"
#include "database/dataset/DataSet.h"
#include <QDateTime>
#include <cmath>

namespace tv {

// A range test, so it leans on the order of the enumerators in FieldType: whatever is declared
// between SmallInt and AutoInc counts as an integer.
bool IsIntegerType(FieldType t)
{
    return t >= FieldType::SmallInt && t <= FieldType::AutoInc;
}

bool IsFloatType(FieldType t)
{
    return t == FieldType::Float || t == FieldType::Currency;
}

bool IsTextType(FieldType t)
{
    return t == FieldType::String || t == FieldType::Memo;
}

namespace {

const char *kindName(Variant::Kind k)
{
    switch (k) {
    case Variant::Kind::Null: return "Null";
    case Variant::Kind::Int: return "Int64";
    case Variant::Kind::Float: return "Double";
    case Variant::Kind::Bool: return "Boolean";
    case Variant::Kind::Text: return "UnicodeString";
    case Variant::Kind::DateTime: return "Date";
    case Variant::Kind::Bytes: return "Array Byte";
    }
    return "Unknown";
}

// Never returns, which lets a reader with a result end in this call: a kind it cannot convert
// breaks out of the switch and lands there.
[[noreturn]] void castError(Variant::Kind from, const char *to)
{
    throw EDatabaseError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                             .arg(QLatin1String(kindName(from)), QLatin1String(to)));
}

bool textToDouble(const QString &s, double &out)
{
    const QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    return TryStrToFloat(t, out, DotFormatSettings());
}

// Three readings are tried in turn: "42" is taken as plain digits, "$1F" as hexadecimal giving 31,
// and "2.6" as a decimal number rounded to 3. Plain digits go first because a double holds whole
// numbers exactly only up to 2^53, so a long number would lose its last digits.
bool textToInt(const QString &s, qint64 &out)
{
    const QString t = s.trimmed();
    bool ok = false;
    out = t.toLongLong(&ok);
    if (ok)
        return true;
    if (t.startsWith('$')) {
        out = t.mid(1).toLongLong(&ok, 16);
        if (ok)
            return true;
    }
    double d;
    // qint64 ends near 9.223e18, so the limit keeps the argument of Round inside that range.
    // Infinity and NaN are turned away as well.
    if (textToDouble(t, d) && std::isfinite(d) && std::fabs(d) < 9.2e18) {
        out = Round(d);
        return true;
    }
    return false;
}

// Text that is neither word must be a number, and anything but zero is true: "0.2" gives true
// here, while textToInt rounds it to 0.
bool textToBool(const QString &s, bool &out)
{
    const QString t = s.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        out = true;
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        out = false;
        return true;
    }
    double d;
    if (textToDouble(t, d)) {
        out = d != 0;
        return true;
    }
    return false;
}

// Decides whether the stored text gets a fraction, for toString and toQVariant alike.
bool hasMilliseconds(TDateTime v)
{
    int h, n, s, ms;
    DecodeTime(v, h, n, s, ms);
    return ms != 0;
}

// The stored form 'YYYY-MM-DD[ HH:NN[:SS[.fff]]]' read directly: loading a
// table parses one per row, and the general parser consults the time zone.
bool parseStored(const QString &s, TDateTime &out)
{
    return SqlDialect::parseStoredDateTime(s, out);
}

int cmpNum(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

} // namespace

qint64 Variant::toInt() const
{
    switch (kind()) {
    case Kind::Null: return 0;
    case Kind::Int: return std::get<qint64>(m_);
    case Kind::Float: {
        const double d = std::get<double>(m_);
        // The same limit as in textToInt: a double outside the range of qint64 has no defined
        // conversion, so it is reported instead of rounded.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            castError(kind(), "Int64");
        return Round(d);
    }
    case Kind::Bool: return std::get<bool>(m_) ? 1 : 0;
    case Kind::Text: {
        qint64 v;
        if (!textToInt(std::get<QString>(m_), v))
            castError(kind(), "Int64");
        return v;
    }
    // Gives the nearest whole day, not the day the time falls in: 45000.75, six in the evening,
    // becomes 45001.
    case Kind::DateTime: return Round(std::get<DT>(m_).v);
    case Kind::Bytes: break;
    }
    castError(kind(), "Int64");
}

double Variant::toDouble() const
{
    switch (kind()) {
    case Kind::Null: return 0;
    // Above 2^53 neighbouring integers can become the same double, so compare and operator== do
    // not take this path for two Ints.
    case Kind::Int: return double(std::get<qint64>(m_));
    case Kind::Float: return std::get<double>(m_);
    case Kind::Bool: return std::get<bool>(m_) ? 1 : 0;
    case Kind::Text: {
        double d;
        if (!textToDouble(std::get<QString>(m_), d))
            castError(kind(), "Double");
        return d;
    }
    case Kind::DateTime: return std::get<DT>(m_).v;
    case Kind::Bytes: break;
    }
    castError(kind(), "Double");
}

bool Variant::toBool() const
{
    switch (kind()) {
    case Kind::Null: return false;
    case Kind::Int: return std::get<qint64>(m_) != 0;
    case Kind::Float: return std::get<double>(m_) != 0;
    case Kind::Bool: return std::get<bool>(m_);
    case Kind::Text: {
        bool b;
        if (!textToBool(std::get<QString>(m_), b))
            castError(kind(), "Boolean");
        return b;
    }
    case Kind::DateTime: return std::get<DT>(m_).v != 0;
    case Kind::Bytes: break;
    }
    castError(kind(), "Boolean");
}

QString Variant::toString() const
{
    switch (kind()) {
    case Kind::Null: return QString();
    case Kind::Int: return QString::number(std::get<qint64>(m_));
    case Kind::Float: return FloatToStr(std::get<double>(m_));
    case Kind::Bool: return std::get<bool>(m_) ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Text: return std::get<QString>(m_);
    case Kind::DateTime: {
        const double v = std::get<DT>(m_).v;
        return SqlDialect::storedDateTime(v, hasMilliseconds(v));
    }
    case Kind::Bytes: return QString::fromUtf8(std::get<QByteArray>(m_));
    }
    return QString();
}

TDateTime Variant::toDateTime() const
{
    switch (kind()) {
    case Kind::Null: return 0;
    case Kind::Int: return double(std::get<qint64>(m_));
    case Kind::Float: return std::get<double>(m_);
    case Kind::DateTime: return std::get<DT>(m_).v;
    case Kind::Text: {
        const QString &s = std::get<QString>(m_);
        TDateTime d;
        // The general parser gets only text that the stored form refuses. When both refuse it, the
        // break leads to castError.
        if (parseStored(s, d) || TryStrToDateTime(s.trimmed(), d, DotFormatSettings()))
            return d;
        break;
    }
    case Kind::Bool:
    case Kind::Bytes: break;
    }
    castError(kind(), "Date");
}

// Bytes are returned untouched, because a trip through toString would alter any that are not valid
// UTF-8. Other kinds give the UTF-8 of their text, so Int 5 becomes the one byte '5'.
QByteArray Variant::toBytes() const
{
    switch (kind()) {
    case Kind::Null: return QByteArray();
    case Kind::Bytes: return std::get<QByteArray>(m_);
    default: return toString().toUtf8();
    }
}

// Beyond the Int and Float pairs, different kinds are unequal: Bool true differs from Int 1 and
// Text "5" from Int 5, though compare returns 0 for both pairs.
bool Variant::operator==(const Variant &o) const
{
    const Kind a = kind(), b = o.kind();
    if (a == Kind::Int && b == Kind::Float)
        return double(std::get<qint64>(m_)) == std::get<double>(o.m_);
    if (a == Kind::Float && b == Kind::Int)
        return std::get<double>(m_) == double(std::get<qint64>(o.m_));
    return m_ == o.m_;
}

int Variant::compare(const Variant &a, const Variant &b, bool caseInsensitive)
{
    const Kind ka = a.kind(), kb = b.kind();
    // Null counts as 0 and a value as 1, so null against a value gives 0 - 1 = -1, and two nulls
    // give 0.
    if (ka == Kind::Null || kb == Kind::Null)
        return (ka == Kind::Null ? 0 : 1) - (kb == Kind::Null ? 0 : 1);
    auto numeric = [](Kind k) {
        return k == Kind::Int || k == Kind::Float || k == Kind::Bool || k == Kind::DateTime;
    };
    // Compared as integers, since as doubles 9007199254740993 and 9007199254740992 would come out
    // equal.
    if (ka == Kind::Int && kb == Kind::Int) {
        const qint64 x = std::get<qint64>(a.m_), y = std::get<qint64>(b.m_);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (numeric(ka) && numeric(kb))
        return cmpNum(a.toDouble(), b.toDouble());
    if (ka == Kind::Text && kb == Kind::Text) {
        const int c = QString::compare(std::get<QString>(a.m_), std::get<QString>(b.m_),
                                       caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (ka == Kind::Bytes && kb == Kind::Bytes) {
        const int c = std::get<QByteArray>(a.m_).compare(std::get<QByteArray>(b.m_));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // A number against a text: by value when the text is a number.
    if ((numeric(ka) && kb == Kind::Text) || (ka == Kind::Text && numeric(kb))) {
        double x, y;
        // The comma expression stores the number and yields true, as only text can fail to parse.
        // Int 9 against "10" gives -1 by value, where a text comparison would put "10" first; 9
        // against "abc" falls through to comparing text.
        const bool okA = ka == Kind::Text ? textToDouble(std::get<QString>(a.m_), x) : (x = a.toDouble(), true);
        const bool okB = kb == Kind::Text ? textToDouble(std::get<QString>(b.m_), y) : (y = b.toDouble(), true);
        if (okA && okB)
            return cmpNum(x, y);
        const int c = QString::compare(a.toString(), b.toString(),
                                       caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Bytes after everything else.
    return ka == Kind::Bytes ? 1 : -1;
}

QVariant Variant::toQVariant(const SqlDialect &dialect) const
{
    if (kind() == Kind::DateTime && dialect.isSqlServer())
        return dialect.dateTimeValue(std::get<DT>(m_).v);
    return toQVariant();
}

QVariant Variant::toQVariant() const
{
    switch (kind()) {
    case Kind::Null: return QVariant();
    case Kind::Int: return QVariant(qlonglong(std::get<qint64>(m_)));
    case Kind::Float: return QVariant(std::get<double>(m_));
    case Kind::Bool: return QVariant(std::get<bool>(m_) ? 1 : 0);
    case Kind::Text: return QVariant(std::get<QString>(m_));
    case Kind::DateTime: {
        const double v = std::get<DT>(m_).v;
        return QVariant(SqlDialect::storedDateTime(v, hasMilliseconds(v)));
    }
    case Kind::Bytes: return QVariant(std::get<QByteArray>(m_));
    }
    return QVariant();
}

namespace {

// Goes by the QVariant's type alone, without regard to the column. Types not listed are taken by
// their text.
Variant fromNatural(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return Variant(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Variant(qint64(v.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return Variant(qint64(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return Variant(v.toDouble());
    case QMetaType::QDateTime: return Variant::fromDateTime(DateTimeFromQ(v.toDateTime()));
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return Variant::fromDateTime(EncodeDate(d.year(), d.month(), d.day()));
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        return Variant::fromDateTime(EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
    }
    case QMetaType::QByteArray: return Variant(v.toByteArray());
    default: return Variant(v.toString());
    }
}

bool isNumberType(int id)
{
    switch (id) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

// In an Integer column "12" becomes Int 12, the double 2.6 becomes 3, and both "abc" and "" stay
// Text.
Variant Variant::fromQVariant(const QVariant &v, FieldType asType)
{
    // An SQL NULL leaves before any conversion; its default value, such as 0 or "", would
    // otherwise pass for real data.
    if (!v.isValid() || v.isNull())
        return Variant();
    const Variant n = fromNatural(v);
    // A value that does not convert to the column's type is kept as it came,
    // so nothing is lost; reading it typed reports the mismatch.
    try {
        if (IsIntegerType(asType)) {
            if (n.kind() == Kind::Int)
                return n;
            return Variant(n.toInt());
        }
        if (IsFloatType(asType)) {
            if (n.kind() == Kind::Float)
                return n;
            return Variant(n.toDouble());
        }
        switch (asType) {
        case FieldType::Boolean: return Variant(n.toBool());
        case FieldType::String:
        case FieldType::Memo:
            return n.kind() == Kind::Text ? n : Variant(n.toString());
        case FieldType::DateTime:
            if (n.kind() == Kind::DateTime)
                return n;
            if (isNumberType(v.typeId()))
                return fromDateTime(n.toDouble());
            return fromDateTime(n.toDateTime());
        case FieldType::Blob: return Variant(n.toBytes());
        default: return n;
        }
    } catch (const EDatabaseError &) {
        return n;
    }
}

} // namespace tv
