// Field values: conversions into a field's representation and TField's
// reads and writes of the current row.
#include "database/dataset/DataSet.h"
#include "database/dataset/DataSetImpl.h"
#include "database/dataset/FilterParser.h"
#include "database/SqlDialect.h"

namespace tv {

// ---------------------------------------------------------------------------
// Conversions into a field's representation

namespace {

[[noreturn]] void invalidValue(const QString &text, const char *what)
{
    throw EDatabaseError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

} // namespace

// Null passes through for every type, and a value already of the right kind is returned without
// conversion. Otherwise the Variant conversion decides, and one that fails throws to the caller.
Variant CoerceToField(const Variant &v, FieldType t, int size)
{
    if (v.isNull())
        return v;
    const Variant::Kind k = v.kind();
    // Several field types count as integers, so they are tested together ahead of the switch.
    if (IsIntegerType(t))
        return k == Variant::Kind::Int ? v : Variant(v.toInt());
    switch (t) {
    case FieldType::Float:
    case FieldType::Currency:
        return k == Variant::Kind::Float ? v : Variant(v.toDouble());
    case FieldType::Boolean:
        return k == Variant::Kind::Bool ? v : Variant(v.toBool());
    case FieldType::String:
    case FieldType::Memo: {
        const QString text = v.toString();   // shares the string of a text value
        // With size 5, "abcdefg" is stored as "abcde" and no error is raised. Size 0 means no
        // limit, and a memo is not cut whatever its size.
        if (t == FieldType::String && size > 0 && text.size() > size)
            return Variant(text.left(size));   // a sized text field keeps its first `size` characters
        return k == Variant::Kind::Text ? v : Variant(text);
    }
    case FieldType::DateTime:
        return k == Variant::Kind::DateTime ? v : Variant::fromDateTime(v.toDateTime());
    case FieldType::Blob:
        return k == Variant::Kind::Bytes ? v : Variant(v.toBytes());
    default:
        return v;
    }
}

// ---------------------------------------------------------------------------
// TField

TField::TField(TDataSet *owner, int index, const FieldDef &def) : owner_(owner), index_(index), def_(def) {}

// A field holds no value itself. Each read asks the owner for the cell at index_ in the current
// row, so the same TField answers differently once the dataset moves.
bool TField::IsNull() const { return owner_->CurrentRef(index_).isNull(); }

// Returns a copy, which keeps its value when the dataset moves on.
Variant TField::Value() const { return owner_->CurrentRef(index_); }
qint64 TField::AsInteger() const { return owner_->CurrentRef(index_).toInt(); }
double TField::AsFloat() const { return owner_->CurrentRef(index_).toDouble(); }
bool TField::AsBoolean() const { return owner_->CurrentRef(index_).toBool(); }
QString TField::AsString() const { return owner_->CurrentRef(index_).toString(); }
TDateTime TField::AsDateTime() const { return owner_->CurrentRef(index_).toDateTime(); }

void TField::SetValue(const Variant &v)
{
    // The value is stored before OnChange runs, so the handler reads the new one. Writes made
    // while calculated fields are being filled do not fire it. A handler that sets this same field
    // comes back here and needs its own stopping condition.
    owner_->SetCurrentValue(index_, v);
    if (OnChange && !owner_->d_->calcRow && owner_->IsEditing())
        OnChange(*this);
}

// Blank text clears a numeric, Boolean or date field. Text, memo and blob fields take the input
// untrimmed, so an empty string stays an empty string there.
void TField::SetAsString(const QString &v)
{
    const QString t = v.trimmed();
    const FieldType ty = def_.type;
    if (IsIntegerType(ty)) {
        if (t.isEmpty())
            return Clear();
        bool ok = false;
        qint64 n = t.toLongLong(&ok);
        // Decimal is tried first, then Delphi's hexadecimal form: "$1F" fails as decimal, and "1F"
        // in base 16 gives 31.
        if (!ok && t.startsWith('$'))
            n = t.mid(1).toLongLong(&ok, 16);
        if (!ok)
            invalidValue(v, "integer value");
        return SetValue(Variant(n));
    }
    switch (ty) {
    case FieldType::Float:
    case FieldType::Currency: {
        if (t.isEmpty())
            return Clear();
        double d;
        // The dot format goes first, so a text that both formats accept gets the dot reading.
        if (!TryStrToFloat(t, d, DotFormatSettings()) && !TryStrToFloat(t, d, HungarianFormatSettings()))
            invalidValue(v, "floating point value");
        return SetValue(Variant(d));
    }
    case FieldType::Boolean: {
        if (t.isEmpty())
            return Clear();
        // The whole word must match, in either case: "IGEN" is true and "nem" is false, while "2"
        // is in neither list and throws.
        static const char *const yes[] = {"true", "t", "yes", "y", "igen", "i", "1", "-1"};
        static const char *const no[] = {"false", "f", "no", "n", "nem", "0"};
        for (const char *s : yes)
            if (t.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
                return SetValue(Variant(true));
        for (const char *s : no)
            if (t.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
                return SetValue(Variant(false));
        throw EDatabaseError(QStringLiteral("'%1' is not a valid boolean value for field '%2'").arg(v, def_.name));
    }
    case FieldType::DateTime: {
        if (t.isEmpty())
            return Clear();
        TDateTime d;
        // The form used for storage is tried before the dot format; only when both refuse the text
        // is it rejected.
        if (!SqlDialect::parseStoredDateTime(t, d) && !TryStrToDateTime(t, d, DotFormatSettings()))
            invalidValue(v, "date and time");
        return SetValue(Variant::fromDateTime(d));
    }
    case FieldType::Blob: return SetValue(Variant(v.toUtf8()));
    default: return SetValue(Variant(v));
    }
}

QString TField::EditText() const
{
    // The handler runs before the null check, so it also decides what a null shows. False asks for
    // the text to edit, true in DisplayText for the text to show.
    if (OnGetText)
        return OnGetText(*this, false);
    const Variant &v = owner_->CurrentRef(index_);
    // displayFormat is ignored here, so decoration such as a unit does not end up in the text
    // being edited.
    return v.isNull() ? QString() : v.toString();
}

QString TField::DisplayText() const
{
    if (OnGetText)
        return OnGetText(*this, true);
    const Variant &v = owner_->CurrentRef(index_);
    if (v.isNull())
        return QString();
    try {
        const FieldType t = def_.type;
        // Floats always enter this branch, integers only with a format; a plain integer falls to
        // the default case below.
        if (IsFloatType(t) || (IsIntegerType(t) && !def_.displayFormat.isEmpty())) {
            if (!def_.displayFormat.isEmpty())
                return FormatFloat(def_.displayFormat, v.toDouble());
            // A float field can hold a value of another kind, which is shown as its own text
            // without being converted.
            return v.kind() == Variant::Kind::Float ? FloatToStr(v.toDouble()) : v.toString();
        }
        switch (t) {
        case FieldType::DateTime:
            return FormatDateTime(def_.displayFormat.isEmpty() ? QStringLiteral("c") : def_.displayFormat,
                                  v.toDateTime());
        case FieldType::Boolean: {
            // Display values "Yes;No" as Delphi's DisplayValues.
            const qsizetype semi = def_.displayFormat.indexOf(';');
            // For "Yes;No" the semicolon is at 3: true takes the 3 characters before it, false
            // takes what starts at 4. A format without a semicolon falls back to True and False.
            if (semi >= 0)
                return v.toBool() ? def_.displayFormat.left(semi) : def_.displayFormat.mid(semi + 1);
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        }
        case FieldType::Blob: return QStringLiteral("(BLOB)");
        default: return v.toString();
        }
    } catch (const EDatabaseError &) {
        // A stored value that does not suit the declared type shows as it is.
        return v.toString();
    }
}

} // namespace tv
