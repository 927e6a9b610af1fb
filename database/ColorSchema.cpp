/*
 * Turns a value and its limits into colours blended from a stored schema. segment converts the
 * value to a percentage and picks two neighbouring slots, and colorOf blends one row between them.
 * The list owns the schemas, finds them by ID and answers clNone for an unknown one.
 */
#include "database/ColorSchema.h"

#include "common/Colors.h"
#include "database/dataset/DataSet.h"
#include <cmath>

namespace tv {

namespace {

// A missing column and a null both read 0.
int IntOf(const TDataSet &ds, const QString &field)
{
    const TField *f = ds.FindField(field);
    return f && !f->IsNull() ? int(f->AsInteger()) : 0;
}

} // namespace

TColorSchema::TColorSchema(const TDataSet &colorSchemaT)
{
    ID = IntOf(colorSchemaT, QStringLiteral("ID"));
    Update(colorSchemaT);
}

void TColorSchema::Update(const TDataSet &colorSchemaT)
{
    static const char *const rowNames[kRows] = {"Back", "BackTwo", "Font", "ForeTwo"};
    // Row name and slot form the column name: row 1, slot 3 reads BackTwo3. The names must stay in
    // the order of the Row enum.
    for (int r = 0; r < kRows; ++r)
        for (int s = 0; s < kSlots; ++s)
            Colors[r][s] = IntOf(colorSchemaT, QLatin1String(rowNames[r]) + QString::number(s));
    MaxColor = IntOf(colorSchemaT, QStringLiteral("MaxColors"));
    Exchange[0] = 0;
    for (int i = 1; i <= 8; ++i) {
        const TField *f = colorSchemaT.FindField(QStringLiteral("Exchange") + QString::number(i));
        Exchange[i] = f && !f->IsNull() ? float(f->AsFloat()) : 0.0f;
    }
    Exchange[9] = 100;
}

// Limits may run backwards: value 2 with Max 0 and Min 10 gives 80 percent.
bool TColorSchema::segment(float Value, float Max, float Min, float &p, int &lo, int &hi) const
{
    if (Max == Min)
        return false;
    p = (Value - Min) * 100.0f / (Max - Min);
    if (std::isnan(p) || p < 0) {
        // Equal lo and hi tell colorOf to take one slot unblended.
        lo = hi = 0;
        return true;
    }
    if (p > 100) {
        lo = hi = kSlots - 1;
        return true;
    }
    lo = 1;
    hi = 2;
    // Slot k has its stop at Exchange[k - 1]. With three colours and stops 0, 40 and 100, 70
    // percent passes 40 and lands between slots 2 and 3. The bound of 10 keeps the index within
    // Exchange.
    for (int k = 2; k <= MaxColor && k <= 10; ++k) {
        const float ex = Exchange[k - 1];
        if (std::isnan(ex) || p <= ex) {
            lo = k - 1;
            hi = k;
            break;
        }
    }
    return true;
}

TColor TColorSchema::colorOf(int row, float p, int lo, int hi) const
{
    // This test must come first: slots 0 and 11 have no stop, and the lines below would index
    // outside Exchange.
    if (lo == hi)
        return Colors[row][lo];
    const float d = Exchange[hi - 1] - Exchange[lo - 1];
    // Two equal stops would divide by zero. Otherwise 70 between 40 and 100 blends at 30 / 60 =
    // 0.5.
    if (d == 0)
        return Colors[row][lo];
    return GradientColor(Colors[row][lo], Colors[row][hi], (p - Exchange[lo - 1]) / d);
}

TMyColorArray TColorSchema::GetColorArray(float Value, float Max, float Min) const
{
    float p = 0;
    int lo = 0, hi = 0;
    if (!segment(Value, Max, Min, p, lo, hi))
        return {clNone, clNone, clNone, clNone};
    TMyColorArray a;
    for (int r = 0; r < kRows; ++r)
        a[size_t(r)] = colorOf(r, p, lo, hi);
    return a;
}

TColor TColorSchema::GetColor(int Row, float Value, float Max, float Min) const
{
    float p = 0;
    int lo = 0, hi = 0;
    if (Row < 1 || Row > kRows || !segment(Value, Max, Min, p, lo, hi))
        return clNone;
    return colorOf(Row - 1, p, lo, hi);
}

TMyColorArray TColorSchemaList::GetColorArray(int ID, float Value, float Max, float Min) const
{
    if (const TColorSchema *s = FindID(ID))
        return s->GetColorArray(Value, Max, Min);
    return {clNone, clNone, clNone, clNone};
}

TColor TColorSchemaList::GetColor(int ID, int Row, float Value, float Max, float Min) const
{
    const TColorSchema *s = FindID(ID);
    return s ? s->GetColor(Row, Value, Max, Min) : clNone;
}

// The list keeps ownership; the pointer holds until Remove or Clear, even when other schemas are
// added.
TColorSchema *TColorSchemaList::FindID(int id) const
{
    for (const auto &s : list_)
        if (s->ID == id)
            return s.get();
    return nullptr;
}

TColorSchema *TColorSchemaList::Add(const TDataSet &colorSchemaT)
{
    list_.push_back(std::make_unique<TColorSchema>(colorSchemaT));
    return list_.back().get();
}

void TColorSchemaList::Remove(int id)
{
    std::erase_if(list_, [id](const std::unique_ptr<TColorSchema> &s) { return s->ID == id; });
}

TColorSchema *TColorSchemaList::Update(const TDataSet &colorSchemaT)
{
    // Refreshing in place keeps pointers handed out earlier valid.
    if (TColorSchema *s = FindID(IntOf(colorSchemaT, QStringLiteral("ID")))) {
        s->Update(colorSchemaT);
        return s;
    }
    return Add(colorSchemaT);
}

} // namespace tv
