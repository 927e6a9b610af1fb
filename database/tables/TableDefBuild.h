#pragma once
// Small builders for the table declarations: labels, pick lists, formats,
// and tables derived from another declaration with a few changes, so that
// a column list is written once.

#include "database/dataset/FieldDef.h"
#include <QStringList>
#include <utility>

namespace tv::tabledef {

inline FieldDef Label(FieldDef f, const QString &label)
{
    f.displayLabel = label;
    return f;
}

inline FieldDef Required(FieldDef f)
{
    f.required = true;
    return f;
}

// The column stores `keyField` of `dataSet`; grids offer `resultField`
// (fields joined by ";").
inline FieldDef Pick(FieldDef f, const QString &dataSet, const QString &resultField,
                     const QString &keyField = QStringLiteral("ID"))
{
    f.lookupDataSet = dataSet;
    f.lookupKeyFields = keyField;
    f.lookupResultField = resultField;
    f.keyFields = f.name;
    return f;
}

// A not stored column: dataSet.Lookup(lookupKey, this row's keyField, result).
inline FieldDef Lookup(FieldDef shape, const QString &dataSet, const QString &keyField,
                       const QString &lookupKey, const QString &result)
{
    FieldDef f = Pick(std::move(shape), dataSet, result, lookupKey);
    f.kind = FieldKind::Lookup;
    f.keyFields = keyField;
    return f;
}

// A column holding a folder, or a file name (the file dialog's filter as
// "Text|*.ext|..."): the record editor gives it a path edit.
inline FieldDef FolderPath(FieldDef f)
{
    f.lookupKeyFields = QStringLiteral("Directory");
    return f;
}
inline FieldDef FilePath(FieldDef f, const QString &filter = QString())
{
    f.lookupKeyFields = QStringLiteral("FileName");
    f.lookupResultField = filter;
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

// A table with another table's stored columns under a new name (no indexes):
// `moves` puts a column right after another ({column, after}), `retypes` as
// Retype below. A missing base gives no columns.
struct Move {
    QString field;
    QString after;
};
TableDef DerivedTable(const TableDef *base, const QString &name, const QList<Move> &moves = {},
                      const QList<FieldDef> &retypes = {});

// Changes to a derived table. Columns are matched by name, case-insensitively;
// a column the table does not have is passed over.

// Takes the type, size and required flag of each given column; the name and
// presentation stay.
void Retype(TableDef &t, const QList<FieldDef> &columns);
// Puts each given declaration, name included, in place of the column of the
// same name.
void Replace(TableDef &t, const QList<FieldDef> &columns);
void Drop(TableDef &t, const QStringList &columns);
// Drops every column after `last`.
void DropAfter(TableDef &t, const QString &last);
// Inserts `columns` in their order right after `after` (at the end when absent).
void InsertAfter(TableDef &t, const QString &after, const QList<FieldDef> &columns);
// {column, label} pairs; an empty label shows the column's name.
void Relabel(TableDef &t, const QList<std::pair<QString, QString>> &labels);
void Unlabel(TableDef &t, const QStringList &columns);
void Unlabel(TableDef &t);   // every column
// Removes the pick list of the columns.
void Unpick(TableDef &t, const QStringList &columns);
void Require(TableDef &t, const QStringList &columns);

} // namespace tv::tabledef
