// The link columns and the time indexes of every log table, each read in one
// catalogue query: a start with thousands of existing log tables does not
// list each table's columns or indexes.
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/tables/ObjectTables.h"
#include <QSqlError>
#include <QSqlQuery>

namespace tv {

QHash<QString, unsigned> SavedLinkColumns(TConnection *data)
{
    const QString sql = data->Dialect().isSqlServer()
        ? QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS "
                         "WHERE TABLE_NAME LIKE 'Saved%' AND COLUMN_NAME LIKE 'LinkValue_'")
        : QStringLiteral("SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p "
                         "WHERE m.type = 'table' AND m.name LIKE 'Saved%' AND p.name LIKE 'LinkValue_'");
    QSqlQuery q = data->Prepare(sql);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    QHash<QString, unsigned> links;
    while (q.next()) {
        const int k = q.value(1).toString().right(1).toInt();
        unsigned &mask = links[q.value(0).toString().toLower()];
        if (k >= 1 && k <= 3)
            mask |= 1u << (k - 1);
    }
    return links;
}

QSet<QString> SavedTablesWithTimeIndex(TConnection *data)
{
    const QString sql = data->Dialect().isSqlServer()
        ? QStringLiteral("SELECT t.name FROM sys.indexes i JOIN sys.tables t ON t.object_id = i.object_id "
                         "WHERE t.name LIKE 'Saved%' AND i.name LIKE 'Saved%Idopont'")
        : QStringLiteral("SELECT tbl_name FROM sqlite_master "
                         "WHERE type = 'index' AND tbl_name LIKE 'Saved%' AND name LIKE 'Saved%Idopont'");
    QSqlQuery q = data->Prepare(sql);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    QSet<QString> tables;
    while (q.next())
        tables.insert(q.value(0).toString().toLower());
    return tables;
}

} // namespace tv
