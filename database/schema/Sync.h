#pragma once
// Table structure synchronisation: before a table is opened its declared
// field list is compared with the database, and the table is created or its
// columns added (and, on SQL Server, altered) until every declared field
// exists. The statement builders are pure so both dialects can be checked as
// text; the functions taking a connection run them.
//
// Identifiers in these statements come only from the program's table
// declarations (or integers), never from user input.

#include "database/SqlDialect.h"
#include "database/dataset/FieldDef.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace tv {

class TConnection;
class TDataSet;

// The name every database keeps free for rebuilding a table.
inline constexpr const char *kRebuildTable = "tmp_table";

// A column as the database reports it.
struct DbColumn {
    QString name;
    FieldType type = FieldType::Unknown;   // AutoInc for generated columns
    int size = 0;                          // text columns: characters, -1 unlimited
};

// --- statement text (pure) --------------------------------------------------

// Column type of a declared field, with a leading and a trailing blank.
QString FieldSqlType(const FieldDef &field, const SqlDialect &dialect);
// "CREATE TABLE t (a TYPE, b TYPE not null, ..., Primary key( a) )"; only
// stored fields count, the first of them is the primary key.
QString CreateTableSql(const QString &table, const QList<FieldDef> &fields,
                       const SqlDialect &dialect);

struct SyncStep {
    enum Kind {
        AddColumn,      // ALTER TABLE t ADD ...
        AlterColumn,    // ALTER TABLE t ALTER COLUMN ... (type or wider text)
        NarrowColumn,   // ALTER COLUMN to a smaller text: only when the data fits
        Rebuild         // the generated key is missing: rebuild through tmp_table
    };
    Kind kind;
    QString field;
    QString sql;        // empty for Rebuild
    int size = 0;       // NarrowColumn: the declared size
};
// What brings `existing` to the declared `fields`. SQLite has no ALTER
// COLUMN and does not enforce sizes, so there only missing columns count.
// A missing generated key makes Rebuild the last step.
QList<SyncStep> PlanTableSync(const QString &table, const QList<FieldDef> &fields,
                              const QList<DbColumn> &existing, const SqlDialect &dialect);

// The statements of a rebuild, run in one transaction after "tmp_table" has
// been dropped: move the rows to tmp_table, create the declared table, and
// copy back the declared columns the old table had (named explicitly, so
// nothing lands in the wrong column). The generated key is numbered anew.
QStringList RebuildTableSql(const QString &table, const QList<FieldDef> &fields,
                            const QList<DbColumn> &existing, const SqlDialect &dialect);

// Longest value of a text column, to check that narrowing loses nothing.
QString MaxTextLengthSql(const QString &table, const QString &column, const SqlDialect &dialect);

// A SQL Server column (INFORMATION_SCHEMA data type name and length).
DbColumn SqlServerColumn(const QString &name, const QString &dataType, int maxLength,
                         bool identity);

// --- against a connection ---------------------------------------------------

// User table names of the connection (system tables left out); throws
// EDatabaseError, leaving `list` filled as far as it got.
void GetSavedDataTableNames(TConnection *connection, QStringList &list);
// The columns of an existing table, in their physical order; throws.
QList<DbColumn> ReadTableColumns(TConnection *connection, const QString &table);
// Index names of a table (the primary key's automatic index excluded); throws.
QStringList TableIndexNames(TConnection *connection, const QString &table);

// Creates the table from the declared fields; true when the statement ran.
// Executes only on a connected connection. Failures go to the error line.
bool CreateTableFromFields(TConnection *connection, const QString &table,
                           const QList<FieldDef> &fields);
bool CreateTableFromFields(TDataSet *dataSet);

// Runs one planned step other than a rebuild; a narrowing is left out while
// a stored value is longer than the new width. False (and the error line)
// when the statement fails.
bool RunSyncStep(TConnection *connection, const QString &table, const SyncStep &step);

// Creates the table or adds the missing columns; true when nothing failed.
// False without a message when the connection is not connected.
bool SyncTableStructure(TConnection *connection, const QString &table,
                        const QList<FieldDef> &fields);
// For a TSqlTable: its connection, table name and declared fields.
bool SyncTableStructure(TDataSet *dataSet);

// Synchronises, then opens; true when the dataset is open afterwards.
bool OpenCheckedTable(TDataSet *dataSet);

} // namespace tv
