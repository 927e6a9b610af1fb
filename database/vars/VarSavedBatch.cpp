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

void ResetSavedDataBatch(TConnection *connectData, const std::vector<TVar *> &vars, int chunk)
{
    if (!connectData)
        return;
    std::vector<TVar *> logged;
    for (TVar *v : vars)
        if (v && v->SaveFlag >= 0)
            logged.push_back(v);
    for (size_t from = 0; from < logged.size(); from += size_t(chunk)) {
        const size_t to = std::min(logged.size(), from + size_t(chunk));
        // Table names come from the variables' integer IDs only.
        QStringList parts;
        for (size_t i = from; i < to; ++i) {
            const QString id = QString::number(logged[i]->ID);
            const QString table = QStringLiteral("saved") + id;
            parts << QStringLiteral("SELECT ") + id + QStringLiteral(" AS vid, idopont, avalue FROM ") + table
                         + QStringLiteral(" WHERE ID = (SELECT MAX(ID) FROM ") + table + QLatin1Char(')');
        }
        QSqlQuery q;
        bool ok = false;
        try {
            q = connectData->Prepare(parts.join(QStringLiteral(" UNION ALL ")));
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
        QHash<int, TVar *> byId;
        for (size_t i = from; i < to; ++i) {
            TVar *v = logged[i];
            byId.insert(v->ID, v);
            v->LastSavedValue = TVarValue::Null();
            v->LastSavedTime = 0;
            v->LastSameValueTime = 0;
        }
        while (q.next()) {
            TVar *v = byId.value(q.value(0).toInt());
            if (!v)
                continue;
            const Variant value = Variant::fromQVariant(q.value(2), FieldType::Float);
            v->LastSavedValue = value.isNull() ? TVarValue::Null() : TVarValue(value.toDouble());
            const TDateTime t = Variant::fromQVariant(q.value(1), FieldType::DateTime).toDateTime();
            v->LastSavedTime = t;
            v->LastSameValueTime = t;
        }
    }
}

} // namespace tv
