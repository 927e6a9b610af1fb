// The last logged row of many variables in few queries: a start with
// thousands of logged variables reads them in chunks instead of one query
// per table.
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/dataset/Variant.h"
#include "database/vars/Var.h"
#include <QHash>
#include <QSqlQuery>

namespace tv {

namespace {

// A NULL avalue becomes the null state, not 0. Both times start at the row's own time, so the
// newest logged row counts as the last save and as the last moment the value was unchanged.
void SetLastSaved(TVar *v, const QVariant &time, const QVariant &value)
{
    const Variant val = Variant::fromQVariant(value, FieldType::Float);
    v->LastSavedValue = val.isNull() ? TVarValue::Null() : TVarValue(val.toDouble());
    const TDateTime t = Variant::fromQVariant(time, FieldType::DateTime).toDateTime();
    v->LastSavedTime = t;
    v->LastSameValueTime = t;
}

// The state of a variable with no logged row: null value and zero times.
void ClearLastSaved(TVar *v)
{
    v->LastSavedValue = TVarValue::Null();
    v->LastSavedTime = 0;
    v->LastSameValueTime = 0;
}

// Drops null pointers and variables with a negative SaveFlag, keeping the order, so the callers
// can dereference each entry without a check.
std::vector<TVar *> Logged(const std::vector<TVar *> &vars)
{
    std::vector<TVar *> logged;
    for (TVar *v : vars)
        if (v && v->SaveFlag >= 0)
            logged.push_back(v);
    return logged;
}

} // namespace

// Ids 7 and 12 give one SELECT on saved7 and one on saved12. The id is selected as a literal,
// since the tables' rows alone would not tell which variable they belong to. An empty table adds
// no row, because its MAX(ID) is NULL and equals nothing. An empty list gives an empty text.
QString LastSavedRowsSql(const QList<int> &ids)
{
    QStringList parts;
    for (int vid : ids) {
        const QString id = QString::number(vid);
        const QString table = QStringLiteral("saved") + id;
        parts << QStringLiteral("SELECT ") + id + QStringLiteral(" AS vid, idopont, avalue FROM ") + table
                     + QStringLiteral(" WHERE ID = (SELECT MAX(ID) FROM ") + table + QLatin1Char(')');
    }
    return parts.join(QStringLiteral(" UNION ALL "));
}

// The chunk must be at least 1, as the loop advances by it. With 250 logged variables and a chunk
// of 100 the queries cover 0 to 99, 100 to 199 and 200 to 249.
void ResetSavedDataBatch(TConnection *connectData, const std::vector<TVar *> &vars, int chunk)
{
    if (!connectData)
        return;
    const std::vector<TVar *> logged = Logged(vars);
    for (size_t from = 0; from < logged.size(); from += size_t(chunk)) {
        const size_t to = std::min(logged.size(), from + size_t(chunk));
        QList<int> ids;
        for (size_t i = from; i < to; ++i)
            ids << logged[i]->ID;
        QSqlQuery q;
        bool ok = false;
        // An exception while preparing and a failed exec take the same fallback below.
        try {
            q = connectData->Prepare(LastSavedRowsSql(ids));
            ok = q.exec();
        } catch (const std::exception &) {
            ok = false;
        }
        if (!ok) {
            // A missing table fails the chunk: each variable on its own then.
            for (size_t i = from; i < to; ++i)
                logged[i]->ResetSavedData(connectData);
            continue;
        }
        // Clearing comes before reading, because a variable with an empty table has no row in the
        // result and would otherwise keep its earlier values.
        QHash<int, TVar *> byId;
        for (size_t i = from; i < to; ++i) {
            TVar *v = logged[i];
            byId.insert(v->ID, v);
            ClearLastSaved(v);
        }
        while (q.next())
            if (TVar *v = byId.value(q.value(0).toInt()))
                SetLastSaved(v, q.value(1), q.value(2));
    }
}

// Uses rows that were read beforehand. An id missing from read.tables was not read, so it runs its
// own query; an id in read.tables but not in read.rows had an empty table and is cleared.
void ResetSavedDataFrom(const TLastSavedRows &read, TConnection *connectData, const std::vector<TVar *> &vars)
{
    for (TVar *v : Logged(vars)) {
        if (!read.tables.contains(v->ID)) {
            v->ResetSavedData(connectData);
            continue;
        }
        const auto row = read.rows.constFind(v->ID);
        if (row == read.rows.cend())
            ClearLastSaved(v);
        else
            SetLastSaved(v, row->first, row->second);
    }
}

} // namespace tv
