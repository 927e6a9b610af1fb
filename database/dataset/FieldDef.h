#pragma once
// Declared structure of a table or memory dataset. Every table has exactly one
// declaration; schema synchronisation, datasets, grids and the record editor
// all read it.

#include "database/dataset/Variant.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace tv {

enum class FieldKind : quint8 { Data, Calculated, Lookup };

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;              // characters for String; 0 elsewhere
    bool required = false;
    FieldKind kind = FieldKind::Data;

    // Presentation for grids and the record editor.
    QString displayLabel;      // empty: the name
    int displayWidth = 0;      // characters; 0: default
    bool visible = true;
    bool readOnly = false;
    QString displayFormat;     // FormatFloat / FormatDateTime pattern
    QString editMask;
    QStringList pickList;      // fixed choices of a text field
    // Lookup fields: value = lookupDataSet.Lookup(lookupKeyFields, this row's keyFields, lookupResultField)
    QString lookupDataSet;
    QString keyFields;
    QString lookupKeyFields;
    QString lookupResultField;
    Variant defaultValue;      // set by Append/Insert before OnNewRecord
    // Delphi's Tag: chooses the record editor's editor (date-time 1: date and
    // time, 2: time; integer 2: colour).
    int tag = 0;

    bool isAutoInc() const { return type == FieldType::AutoInc; }
    bool stored() const { return kind == FieldKind::Data; }
    QString label() const { return displayLabel.isEmpty() ? name : displayLabel; }
};

struct IndexDef {
    QString name;
    QStringList fields;
    bool unique = false;
    bool primary = false;
};

struct TableDef {
    QString name;
    QList<FieldDef> fields;
    QList<IndexDef> indexes;

    const FieldDef *find(const QString &field) const;   // case-insensitive
    // The auto-increment field, or the first field of the primary index.
    QString keyField() const;
};

// Short builders that keep the table declarations readable.
FieldDef IntField(const QString &name, bool required = false);
FieldDef AutoIncField(const QString &name = QStringLiteral("ID"));
FieldDef FloatField(const QString &name, bool required = false);
FieldDef BoolField(const QString &name, bool required = false);
FieldDef TextField(const QString &name, int size, bool required = false);
FieldDef MemoField(const QString &name);
FieldDef DateTimeField(const QString &name, bool required = false);
FieldDef BlobField(const QString &name);

} // namespace tv
