/*
 * Splits typed text into block and variable name, writes them into a row being edited, and can set
 * such a row aside while its dataset is emptied. A TNewValuesStash copies the row when
 * constructed, and Restore later empties the dataset and appends the copy.
 */
#include "app/core/variables/NewValues.h"
#include "database/dataset/DataSet.h"

namespace tv {

namespace {
bool WordChar(QChar c) { return c.unicode() > 32; }
} // namespace

void SetTextCut(TDataSet &ds, const char *name, const QString &text)
{
    TField *f = ds.FieldByName(QString::fromUtf8(name));
    // A size of 0 or less means the column has no limit.
    const int size = f->Def().size;
    f->SetAsString(size > 0 ? text.left(size) : text);
}

void RecreateNewValues(TDataSet &ds)
{
    if (ds.State() == DataSetState::Edit || ds.State() == DataSetState::Insert)
        ds.Cancel();
    ds.Close();
    ds.Open();
    ds.EmptyTable();
}

TBlockValueName SplitBlockValueNameText(const QString &Text)
{
    TBlockValueName r;
    const qsizetype dot = Text.indexOf(QLatin1Char('.'));
    if (dot <= 0) {
        r.ValueName = Text;
        return r;
    }
    // In "Set Pump1.Level now" the dot is at 9, from moves back to 4 and the name ends at the
    // blank, giving "Pump1" and "Level". Later dots belong to the name: "a.b.c" gives "a" and
    // "b.c".
    qsizetype from = dot;
    while (from > 0 && WordChar(Text[from - 1]))
        --from;
    qsizetype to = dot + 1;
    while (to < Text.size() && WordChar(Text[to]))
        ++to;
    r.HasBlock = true;
    r.Block = Text.mid(from, dot - from);
    r.ValueName = Text.mid(dot + 1, to - dot - 1);
    return r;
}

void SplitBlockValueName(TDataSet &newValues, const QString &Text)
{
    const TBlockValueName n = SplitBlockValueNameText(Text);
    if (n.HasBlock)
        SetTextCut(newValues, "Block", n.Block);
    SetTextCut(newValues, "ValueName", n.ValueName);
}

TNewValuesStash::TNewValuesStash(TDataSet &ds) : ds_(ds)
{
    if (ds.State() != DataSetState::Edit && ds.State() != DataSetState::Insert)
        return;
    holds_ = true;
    for (int i = 0; i < ds.FieldCount(); ++i)
        values_ << ds.Fields(i)->Value();
}

void TNewValuesStash::Restore()
{
    if (!holds_)
        return;
    RecreateNewValues(ds_);
    ds_.Append();
    // Values are matched by position, so the field order must not change in between.
    for (int i = 0; i < ds_.FieldCount() && i < values_.size(); ++i) {
        TField *f = ds_.Fields(i);
        if (f->Def().stored())
            f->SetValue(values_[i]);
    }
}

} // namespace tv
