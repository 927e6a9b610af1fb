/*
 * Searches table declarations by field name or for their key, and builds the field definitions
 * those declarations consist of.
 */
#include "database/dataset/FieldDef.h"

namespace tv {

// The pointer leads into the fields list, so it holds only until that list changes. Null means no
// such field.
const FieldDef *TableDef::find(const QString &field) const
{
    for (const FieldDef &f : fields)
        if (f.name.compare(field, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QString TableDef::keyField() const
{
    // An auto-increment field wins even if the primary index names another. A primary index on A
    // and B yields only A, and a table with neither yields an empty string.
    for (const FieldDef &f : fields)
        if (f.isAutoInc())
            return f.name;
    for (const IndexDef &i : indexes)
        if (i.primary && !i.fields.isEmpty())
            return i.fields.first();
    return QString();
}

namespace {
// Members not set here keep their FieldDef defaults: a visible, writable, stored field labelled by
// its name.
FieldDef make(const QString &name, FieldType t, int size = 0, bool required = false)
{
    FieldDef f;
    f.name = name;
    f.type = t;
    f.size = size;
    f.required = required;
    return f;
}
} // namespace

FieldDef IntField(const QString &name, bool required) { return make(name, FieldType::Integer, 0, required); }
FieldDef AutoIncField(const QString &name) { return make(name, FieldType::AutoInc); }
FieldDef FloatField(const QString &name, bool required) { return make(name, FieldType::Float, 0, required); }
FieldDef BoolField(const QString &name, bool required) { return make(name, FieldType::Boolean, 0, required); }
// The size given here is the length at which CoerceToField cuts text.
FieldDef TextField(const QString &name, int size, bool required) { return make(name, FieldType::String, size, required); }
FieldDef MemoField(const QString &name) { return make(name, FieldType::Memo); }
FieldDef DateTimeField(const QString &name, bool required) { return make(name, FieldType::DateTime, 0, required); }
FieldDef BlobField(const QString &name) { return make(name, FieldType::Blob); }

} // namespace tv
