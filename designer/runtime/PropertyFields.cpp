/*
 * Converts between stored column values and what property editors show, and writes edits back to
 * one dataset row. The free functions translate codes, numbers and packed alignment without
 * touching a dataset; TRowBinder builds on them. Its text, code and check-box writers all end in
 * Write, which compares first and only then puts the row into edit. The dataset's change signals
 * are passed on as changed(), from which the editors refresh.
 */
#include "designer/runtime/PropertyFields.h"

#include "database/dataset/DataSet.h"
#include <cmath>

namespace tv {

QList<TFieldCode> MakeCodes(std::initializer_list<std::pair<const char *, int>> items)
{
    QList<TFieldCode> r;
    for (const auto &[item, code] : items)
        r << TFieldCode{QString::fromUtf8(item), code};
    return r;
}

TFieldSpec FieldRow(const char *editor, const char *column, TFieldKind kind, const char *caption)
{
    // The caption is decoded as UTF-8 because it holds accented letters.
    TFieldSpec s{QString::fromLatin1(editor), QString::fromLatin1(column), kind, QString::fromUtf8(caption)};
    s.Live = kind == TFieldKind::Expression;
    return s;
}

// The stored value is compared through its text, so a number 3 and a text " 3 " find the same
// item. If two items share a code, the first one wins.
int CodeIndex(const QList<TFieldCode> &codes, const Variant &stored)
{
    if (stored.isNull())
        return -1;
    bool ok = false;
    const int code = stored.toString().trimmed().toInt(&ok);
    if (!ok)
        return -1;
    for (int i = 0; i < codes.size(); ++i)
        if (codes[i].Code == code)
            return i;
    return -1;
}

TNumberInput ParseFieldNumber(const TFieldSpec &spec, const QString &text)
{
    TNumberInput r;
    QString t = text.trimmed();
    // Every comma becomes a point, so "1,5" reads as 1.5, while "1.234,5" has two points and is
    // refused.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    const bool whole = spec.Kind != TFieldKind::Integer || std::floor(v) == v;
    // The small tolerance keeps a value on the limit from failing through floating-point rounding.
    // The default Min 0 and Max -1 mean no range.
    const bool inRange = spec.Max < spec.Min || (v >= spec.Min - 1e-9 && v <= spec.Max + 1e-9);
    if (!ok || !std::isfinite(v) || !whole || !inRange) {
        r.Error = QStringLiteral("Érvénytelen szám: ") + text;
        return r;
    }
    r.Ok = true;
    r.Value = v;
    return r;
}

QString FieldNumberText(const TFieldSpec &spec, const Variant &stored)
{
    if (stored.isNull())
        return {};
    const double v = stored.toString().toDouble();
    if (spec.Kind == TFieldKind::Integer)
        return QString::number(qint64(v));
    if (spec.Decimals > 0)
        return QString::number(v, 'f', spec.Decimals);
    // Fifteen significant digits show 0.1 as "0.1", without the binary rounding tail.
    return QString::number(v, 'g', 15);
}

// List order is not code order: "Felugró grafikon" is fourth with code 4, and "URL megnyitása" is
// last with code 3.
const QList<TFieldCode> &JumpTargetCodes()
{
    static const QList<TFieldCode> codes = {
        {QStringLiteral("Nincs ugrás"), 0},      {QStringLiteral("Térkép oldalra"), 1},
        {QStringLiteral("Grafikon lapra"), 2},   {QStringLiteral("Felugró grafikon"), 4},
        {QStringLiteral("URL megnyitása"), 3},
    };
    return codes;
}

TJumpTarget JumpTargetOf(const Variant &clickOperation)
{
    // The cases are list positions, not codes: code 4 sits at position 3 and gives PopupChart,
    // code 3 at position 4 and gives Url. Reordering JumpTargetCodes means changing these cases
    // too. Null and unlisted codes give None.
    switch (CodeIndex(JumpTargetCodes(), clickOperation)) {
    case 1: return TJumpTarget::Map;
    case 2: return TJumpTarget::Chart;
    case 3: return TJumpTarget::PopupChart;
    case 4: return TJumpTarget::Url;
    default: return TJumpTarget::None;
    }
}

QString JumpTargetLabel(TJumpTarget t)
{
    switch (t) {
    case TJumpTarget::Map: return QStringLiteral("Térkép");
    case TJumpTarget::Chart: return QStringLiteral("Grafikon");
    case TJumpTarget::PopupChart: return QStringLiteral("Változó");
    case TJumpTarget::Url: return QStringLiteral("URL");
    case TJumpTarget::None: break;
    }
    return {};
}

QString JumpTargetColumn(TJumpTarget t)
{
    switch (t) {
    case TJumpTarget::Map: return QStringLiteral("PopupMap");
    case TJumpTarget::Chart: return QStringLiteral("GrafikonID");
    case TJumpTarget::PopupChart: return QStringLiteral("PopupGrafikonID");
    case TJumpTarget::Url: return QStringLiteral("URL");
    case TJumpTarget::None: break;
    }
    return {};
}

// With 0x12 stored, setting the high half to 3 gives 0x32 and the low half to 3 gives 0x13. Bits
// above the low byte are dropped.
int SetAlignmentNibble(int textAlignment, bool high, int nibble)
{
    const int b = textAlignment & 0xFF;
    return high ? (b & 0x0F) | ((nibble & 0x0F) << 4) : (b & 0xF0) | (nibble & 0x0F);
}

int AlignmentNibble(int textAlignment, bool high) { return high ? (textAlignment >> 4) & 0x0F : textAlignment & 0x0F; }

// --- TRowBinder -------------------------------------------------------------

TRowBinder::TRowBinder(TDataSet *ds, QObject *parent) : QObject(parent) { SetDataSet(ds); }

// The old connections are cut first, so the former dataset can no longer trigger changed().
// Unbinding signals as well, which lets the editors clear; binding the same dataset again does
// nothing.
void TRowBinder::SetDataSet(TDataSet *ds)
{
    if (ds == ds_)
        return;
    disconnect(conn_);
    disconnect(conn2_);
    ds_ = ds;
    startedEdit_ = false;
    if (ds_) {
        conn_ = connect(ds_, &TDataSet::rowChanged, this, [this](int) { emit changed(); });
        conn2_ = connect(ds_, &TDataSet::currentChanged, this, [this](int) { emit changed(); });
    }
    emit changed();
}

Variant TRowBinder::Value(const QString &column) const
{
    // An empty dataset still has a readable row while inserting, so emptiness counts only in
    // browse state. An unknown column also reads as null.
    if (!ds_ || column.isEmpty() || ds_->State() == DataSetState::Inactive || ds_->IsEmpty() && ds_->State() == DataSetState::Browse)
        return {};
    const TField *f = ds_->FindField(column);
    return f ? f->Value() : Variant();
}

QString TRowBinder::Text(const QString &column) const
{
    const Variant v = Value(column);
    return v.isNull() ? QString() : v.toString();
}

// True means the row can be written now. An empty dataset is refused rather than given a new row.
bool TRowBinder::ensureEditing()
{
    if (!ds_)
        return false;
    if (ds_->State() == DataSetState::Edit || ds_->State() == DataSetState::Insert)
        return true;
    if (ds_->State() != DataSetState::Browse || ds_->IsEmpty())
        return false;
    ds_->Edit();
    // Stays set until another dataset is bound; a row found already in edit or insert does not set
    // it.
    startedEdit_ = true;
    return true;
}

bool TRowBinder::Write(const QString &column, const Variant &v)
{
    if (!ds_)
        return false;
    TField *f = ds_->FindField(column);
    if (!f)
        return false;
    // Compared before ensureEditing, so writing an equal value leaves a browsing row alone. Null
    // is compared separately, so that going between null and an empty or zero value counts as a
    // change.
    if (Value(column) == v && Value(column).isNull() == v.isNull())
        return false;
    if (!ensureEditing())
        return false;
    f->SetValue(v);
    return true;
}

QString TRowBinder::EditorText(const TFieldSpec &spec) const
{
    const Variant v = Value(spec.Column);
    switch (spec.Kind) {
    case TFieldKind::Integer:
    case TFieldKind::Float:
        return FieldNumberText(spec, v);
    default:
        return v.isNull() ? QString() : v.toString();
    }
}

// An empty result means no input error, not that something was written: Write's own refusal is not
// passed on.
QString TRowBinder::WriteText(const TFieldSpec &spec, const QString &text)
{
    if (!ds_)
        return {};
    switch (spec.Kind) {
    case TFieldKind::Integer:
    case TFieldKind::Float: {
        if (text.trimmed().isEmpty()) {
            // Clearing a number stores null, not 0.
            Write(spec.Column, Variant());
            return {};
        }
        // Parsing comes before the comparison, so an unchanged text outside the range still
        // reports an error. The comparison protects hidden digits: 1.23456 shown with two decimals
        // as "1.23" keeps its full value when left untouched.
        const TNumberInput n = ParseFieldNumber(spec, text);
        if (!n.Ok)
            return n.Error;
        // An unchanged number (also as shown rounded) writes nothing.
        if (text.trimmed() == EditorText(spec))
            return {};
        if (spec.Kind == TFieldKind::Integer)
            Write(spec.Column, Variant(qint64(n.Value)));
        else
            Write(spec.Column, Variant(n.Value));
        return {};
    }
    default: {
        // Cut before comparing, so extra characters beyond Length do not count as a change. Null
        // shows as empty text, so an untouched empty editor keeps null, while clearing a filled
        // one stores an empty text.
        const QString t = spec.Length > 0 ? text.left(spec.Length) : text;
        if (t == EditorText(spec))
            return {};
        Write(spec.Column, Variant(t));
        return {};
    }
    }
}

int TRowBinder::CodeIndexOf(const TFieldSpec &spec) const { return CodeIndex(spec.Codes, Value(spec.Column)); }

bool TRowBinder::WriteCodeIndex(const TFieldSpec &spec, int index)
{
    if (index < 0 || index >= spec.Codes.size())
        return false;
    // Stores the item's code, not its position in the list.
    return Write(spec.Column, Variant(qint64(spec.Codes[index].Code)));
}

bool TRowBinder::Checked(const TFieldSpec &spec) const
{
    const Variant v = Value(spec.Column);
    if (spec.Kind == TFieldKind::Flag90)
        return v.toString().trimmed() == QLatin1String("90");
    return !v.isNull() && v.toBool();
}

bool TRowBinder::WriteChecked(const TFieldSpec &spec, bool on)
{
    // A null column looks unticked but is not equal to off: writing off replaces the null with
    // false, or with "0" for Flag90.
    if (Checked(spec) == on && !Value(spec.Column).isNull())
        return false;
    if (spec.Kind == TFieldKind::Flag90)
        return Write(spec.Column, Variant(on ? QStringLiteral("90") : QStringLiteral("0")));
    return Write(spec.Column, Variant(on));
}

} // namespace tv
