/*
 * Turns the one-row filter table of a form into a parameterised select on its record table.
 * UrlapFilterValues collects the filled fields in field order, and UrlapFilterStatement makes one
 * condition of each, joined by "and". A suffix on the field name decides between equality and a
 * lower or upper bound. Rows are limited to those whose Rontott is null, whatever the filter
 * holds.
 */
#include "charts/forms/UrlapQuery.h"
#include "database/dataset/DataSet.h"

#include <cmath>

namespace tv {

namespace {

// Compared without regard to case, so columns ending in _Start_ match as well.
const QString kStart = QStringLiteral("_StarT_");
const QString kEnd = QStringLiteral("_EnD_");

// The last millisecond of a day given as its midnight.
constexpr double kDayEnd = (86400000.0 - 1.0) / 86400000.0;

} // namespace

// UrlapList5_StarT_ = 10 alone gives "where UrlapList5 >= :f1 and Rontott is null", with f1 = 10.
TUrlapStatement UrlapFilterStatement(const QString &recordTable, const QStringList &recordColumns,
                                     const QList<TUrlapFilterValue> &filter, bool lastUp)
{
    TUrlapStatement st;
    st.Sql = QStringLiteral("select * from ") + recordTable;
    bool first = true;
    for (const TUrlapFilterValue &fv : filter) {
        if (fv.Value.isNull())
            continue;
        QString column = fv.Field;
        QString op = QStringLiteral(" = ");
        bool endBound = false;
        if (column.endsWith(kStart, Qt::CaseInsensitive)) {
            column.chop(kStart.size());
            op = QStringLiteral(" >= ");
        } else if (column.endsWith(kEnd, Qt::CaseInsensitive)) {
            column.chop(kEnd.size());
            op = QStringLiteral(" <= ");
            endBound = true;
        }
        // Only a declared column of the record table, spelt as declared.
        int found = -1;
        for (int i = 0; i < recordColumns.size() && found < 0; ++i)
            if (recordColumns[i].compare(column, Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0)
            continue;
        Variant value = fv.Value;
        if (endBound && value.kind() == Variant::Kind::DateTime) {
            const double d = value.toDateTime();
            // A whole number is midnight, so "<=" would lose the rest of that day; 45000.0 becomes
            // 45000 + 86399999/86400000. A bound that carries a time is kept as given.
            if (d == std::floor(d))
                value = Variant::fromDateTime(d + kDayEnd);
        }
        // Numbered by the parameters already added, so skipped fields leave no gap in f1, f2, f3.
        const QString param = QStringLiteral("f") + QString::number(st.Params.size() + 1);
        st.Sql += (first ? QStringLiteral(" where ") : QStringLiteral(" and ")) + recordColumns[found] + op
                  + QLatin1Char(':') + param;
        st.Params.append({param, value});
        first = false;
    }
    // With no condition before it, this one has to open the where clause itself.
    st.Sql += first ? QStringLiteral(" where Rontott is null ") : QStringLiteral(" and Rontott is null ");
    if (lastUp)
        st.Sql += QStringLiteral(" order by idopont DESC ");
    return st;
}

QList<TUrlapFilterValue> UrlapFilterValues(const TDataSet &filterRow)
{
    QList<TUrlapFilterValue> out;
    if (!filterRow.Active() || filterRow.IsEmpty())
        return out;
    for (int i = 1; i < filterRow.FieldCount(); ++i) {
        const TField *f = filterRow.Fields(i);
        if (!f->Def().stored() || f->IsNull())
            continue;
        out.append({f->FieldName(), f->Value()});
    }
    return out;
}

} // namespace tv
