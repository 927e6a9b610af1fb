#include "database/ColorSchema.h"

#include "database/dataset/DataSet.h"

namespace tv {

namespace {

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

TColorSchema *TColorSchemaList::Update(const TDataSet &colorSchemaT)
{
    if (TColorSchema *s = FindID(IntOf(colorSchemaT, QStringLiteral("ID")))) {
        s->Update(colorSchemaT);
        return s;
    }
    return Add(colorSchemaT);
}

} // namespace tv
