#pragma once
// The record statement of a user form: "select * from Urlap<ID>" narrowed by
// the filled fields of its one-row filter table. Values are never written
// into the text: each condition compares a declared column of the record
// table with a parameter of the filter value's type.

#include "database/dataset/Variant.h"
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tv {

class TDataSet;

struct TUrlapStatement {
    QString Sql;
    QList<QPair<QString, Variant>> Params;   // name without ':' -> value
};

// One filled filter field: its name and value.
struct TUrlapFilterValue {
    QString Field;
    Variant Value;
};

// `recordColumns`: the declared columns of the record table. A filter field
// whose column is not among them is skipped (tables whose item was deleted
// before the filter column went with it). An end bound given as a whole day
// (midnight) reaches to that day's 23:59:59.999.
TUrlapStatement UrlapFilterStatement(const QString &recordTable, const QStringList &recordColumns,
                                     const QList<TUrlapFilterValue> &filter, bool lastUp);

// The filled fields of the filter row's current record, after its first (ID).
QList<TUrlapFilterValue> UrlapFilterValues(const TDataSet &filterRow);

} // namespace tv
