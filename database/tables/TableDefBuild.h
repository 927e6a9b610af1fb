#pragma once
// Small builders for the table declarations of the saved-data, history,
// clipboard and memory homes: labels, pick lists, formats and variants of
// another home's table.

#include "database/dataset/FieldDef.h"
#include <QStringList>

namespace tv::tabledef {

inline FieldDef Label(FieldDef f, const QString &label)
{
    f.displayLabel = label;
    return f;
}

// The column stores `keyField` of `dataSet`; grids offer `resultField`.
inline FieldDef Pick(FieldDef f, const QString &dataSet, const QString &resultField,
                     const QString &keyField = QStringLiteral("ID"))
{
    f.lookupDataSet = dataSet;
    f.lookupKeyFields = keyField;
    f.lookupResultField = resultField;
    f.keyFields = f.name;
    return f;
}

inline FieldDef Format(FieldDef f, const QString &format)
{
    f.displayFormat = format;
    return f;
}

inline FieldDef Hidden(FieldDef f)
{
    f.visible = false;
    return f;
}

inline FieldDef Calculated(FieldDef f)
{
    f.kind = FieldKind::Calculated;
    return f;
}

inline TableDef Table(const QString &name, QList<FieldDef> fields, QList<IndexDef> indexes = {})
{
    TableDef t;
    t.name = name;
    t.fields = std::move(fields);
    t.indexes = std::move(indexes);
    return t;
}

// A table with another table's columns under a new name: `moves` puts a
// column right after another ({column, after}), `overrides` replaces the
// declaration of a column of the same name. A missing base gives no columns.
struct Move {
    QString field;
    QString after;
};
TableDef DerivedTable(const TableDef *base, const QString &name, const QList<Move> &moves = {},
                      const QList<FieldDef> &overrides = {});

} // namespace tv::tabledef
