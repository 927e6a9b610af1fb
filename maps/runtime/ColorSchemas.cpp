/*
 * Builds the field names and captions of the colour grid and runs one editing session on the
 * dataset's current row. Begin opens the row and notes whether the shared list already had its
 * schema, the setters write to the row's fields, and PreviewColors copies the unposted row into
 * the list. End posts or cancels and then settles what the preview left there, so it relies on the
 * flags set by the two earlier calls.
 */
#include "maps/runtime/ColorSchemas.h"
#include "database/dataset/DataSet.h"
#include <algorithm>
#include <cmath>

namespace tv {

namespace schema {
QString ColorField(int row, int slot)
{
    static const char *const names[kRows] = {"Back", "BackTwo", "Font", "ForeTwo"};
    // The row is held inside the table but the slot is used as given: row 9 with slot 3 gives
    // "ForeTwo3".
    return QLatin1String(names[std::clamp(row, 0, kRows - 1)]) + QString::number(slot);
}

QString RowCaption(int row)
{
    static const char *const captions[kRows] = {"1. Háttér szín", "2.háttérszín", "Betű/Keret szín", "4.szín"};
    return QString::fromUtf8(captions[std::clamp(row, 0, kRows - 1)]);
}

QString SlotCaption(int slot)
{
    if (slot <= 0)
        return QStringLiteral("A minimumnál kisebb");
    if (slot >= kSlots - 1)
        return QStringLiteral("A maximumnál nagyobb");
    return QStringLiteral("Alapszín %1.").arg(slot);
}
} // namespace schema

TColorSchemaEdit::TColorSchemaEdit(TDataSet &colorSchemaT, TColorSchemaList *list) : t_(colorSchemaT), list_(list) {}

int TColorSchemaEdit::rowID() const
{
    const TField *f = t_.FindField(QStringLiteral("ID"));
    return f && !f->IsNull() ? int(f->AsInteger()) : 0;
}

void TColorSchemaEdit::Begin()
{
    if (t_.State() == DataSetState::Browse)
        t_.Edit();
    inserting_ = t_.State() == DataSetState::Insert;
    // This has to be noted before a preview, because PreviewColors puts the row's schema in the
    // list and the answer would then be yes for new rows too.
    listedBefore_ = !inserting_ && list_ && list_->FindID(rowID());
    previewed_ = false;
}

TColor TColorSchemaEdit::Color(int row, int slot) const
{
    const TField *f = t_.FindField(schema::ColorField(row, slot));
    return f && !f->IsNull() ? TColor(f->AsInteger()) : TColor(0);
}

void TColorSchemaEdit::SetColor(int row, int slot, TColor c)
{
    t_.FieldByName(schema::ColorField(row, slot))->SetAsInteger(qint64(c));
}

double TColorSchemaEdit::Exchange(int i) const
{
    const TField *f = t_.FindField(QStringLiteral("Exchange") + QString::number(i));
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

void TColorSchemaEdit::SetExchange(int i, double v)
{
    // NaN would pass through std::clamp unchanged, so values that aren't finite are dropped and
    // the old switch point stays.
    if (!std::isfinite(v))
        return;
    t_.FieldByName(QStringLiteral("Exchange") + QString::number(i))->SetAsFloat(std::clamp(v, 0.0, 100.0));
}

int TColorSchemaEdit::MaxColors() const
{
    const TField *f = t_.FindField(QStringLiteral("MaxColors"));
    return f && !f->IsNull() ? int(f->AsInteger()) : 0;
}

void TColorSchemaEdit::SetMaxColors(int n)
{
    n = std::clamp(n, 2, 10);
    // An unchanged count isn't written, so the switch points aren't spread again over values set
    // by hand. A null field reads as 0 and therefore always gets a value.
    if (n != MaxColors())
        t_.FieldByName(QStringLiteral("MaxColors"))->SetAsInteger(n);
}

TMyColorArray TColorSchemaEdit::PreviewColors(double value)
{
    // Without a list the colours come from a temporary schema, and previewed_ stays false because
    // End has nothing to undo.
    if (!list_)
        return TColorSchema(t_).GetColorArray(float(value), 100, 0);
    list_->Update(t_);
    previewed_ = true;
    // The ID is kept because the dataset may stand on another row once End has cancelled.
    previewID_ = rowID();
    return list_->GetColorArray(previewID_, float(value), 100, 0);
}

void TColorSchemaEdit::End(bool ok)
{
    const bool editing = t_.State() == DataSetState::Edit || t_.State() == DataSetState::Insert;
    // The schema a preview made from a row that was never stored goes; a
    // stored row's schema is read again from what the database keeps.
    const bool dropPreview = previewed_ && list_ && (inserting_ || !listedBefore_);
    if (ok) {
        // The preview goes before the post, since the table rule then puts the posted schema in
        // the list and a later removal would take that one away.
        if (dropPreview)
            list_->Remove(previewID_);
        if (editing)
            t_.Post();
        return;
    }
    // Cancel must come before the Update below, which reads the row's fields and would otherwise
    // copy the abandoned colours again.
    if (editing)
        t_.Cancel();
    if (!previewed_ || !list_)
        return;
    if (dropPreview)
        list_->Remove(previewID_);
    else if (rowID() == previewID_)
        list_->Update(t_);
}

} // namespace tv
