/*
 * Brings a database table in line with the fields its data set declares, on SQL Server and SQLite.
 * OpenCheckedTable leads a data set through the whole path: SyncTableStructure creates a missing
 * table, or reads the columns of an existing one, has PlanTableSync list the differences and runs
 * the steps in order. The functions that build SQL text or plan steps touch no database, so the
 * running is left to those that take a connection. Failures while creating or altering a table are
 * shown to the user and come back as false, whereas the functions that read table, column and
 * index names let the exception through.
 */
#include "database/schema/Sync.h"

#include "common/Splash.h"
#include "common/UiHooks.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"

#include <QSqlError>
#include <QSqlQuery>

namespace tv {

namespace {

// Creating, planning and rebuilding all start from this list. The declared order is kept, which
// matters because CreateTableSql makes the first entry the primary key.
QList<FieldDef> StoredFields(const QList<FieldDef> &fields)
{
    QList<FieldDef> out;
    for (const FieldDef &f : fields)
        if (f.stored())
            out.append(f);
    return out;
}

// The result points into cols, so it lasts only while that list exists unchanged. Matching in any
// letter case keeps a field Name from being added beside a column NAME.
const DbColumn *FindColumn(const QList<DbColumn> &cols, const QString &name)
{
    for (const DbColumn &c : cols)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

bool ContainsName(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// No space is put before type, because the texts passed in bring their own.
QString AlterColumnSql(const QString &table, const QString &field, const QString &type)
{
    return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ALTER COLUMN ") + field + type;
}

// Binds params to the ? marks in order. The query comes back standing before its first row, so
// callers begin with next().
QSqlQuery Run(TConnection *c, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery q(c->Database());
    // Rows are read once from first to last, so the driver need not keep them. This has to be set
    // before the query runs.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw EDatabaseError(q.lastError().text());
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    return q;
}

// SQLite accepts any type name, so parts of the text are matched: "INTEGER" and "BIGINT" both
// contain INT. The first match wins. PlanTableSync does not compare types on SQLite, so a loose
// match here alters no table.
FieldType SqliteDeclaredType(const QString &decl)
{
    const QString t = decl.trimmed().toUpper();
    if (t.startsWith(QLatin1String("VARCHAR")) || t.startsWith(QLatin1String("CHAR")))
        return FieldType::String;
    if (t.contains(QLatin1String("INT")))
        return FieldType::Integer;
    if (t.startsWith(QLatin1String("BOOL")) || t == QLatin1String("YESNO") || t == QLatin1String("BIT"))
        return FieldType::Boolean;
    if (t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("DOUB")))
        return FieldType::Float;
    if (t.startsWith(QLatin1String("DATE")))
        return FieldType::DateTime;
    if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("BINARY")))
        return FieldType::Blob;
    if (t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")))
        return FieldType::Memo;
    return FieldType::Unknown;
}

// For "VARCHAR(30)" the brackets stand at 7 and 10, so two characters from 8 are read, giving 30.
// Text without brackets, or with something like "10,2" between them, gives 0.
int SqliteDeclaredSize(const QString &decl)
{
    const int open = decl.indexOf(QLatin1Char('('));
    const int close = decl.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0)
        return 0;
    bool ok = false;
    const int n = decl.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Swaps the table for a new one inside one transaction, so the first statement that fails undoes
// those before it. None of the statements drops the copy named kRebuildTable, so it is still there
// after a success and has to be cleared before the next rebuild can use the name.
bool RebuildTable(TConnection *conn, const QString &table, const QList<FieldDef> &fields,
                  const QList<DbColumn> &existing, const QStringList &tableNames)
{
    const QString tmp = QString::fromLatin1(kRebuildTable);
    if (ContainsName(tableNames, tmp)) {
        try {
            conn->Execute(QStringLiteral("DROP TABLE ") + tmp);
        } catch (const std::exception &) {
            // The copy of an earlier rebuild; a failure shows up below.
        }
    }
    const QStringList statements = RebuildTableSql(table, fields, existing, conn->Dialect());
    try {
        // When the transaction cannot begin, the table is still untouched and there is nothing to
        // roll back.
        conn->BeginTrans();
    } catch (const std::exception &e) {
        ShowDbError(QStringLiteral("Hiba tábla struktúra ellenőrzés közben. Tábla: ") + table
                    + QStringLiteral(" Hiba: ") + ExceptionText(e));
        return false;
    }
    try {
        for (const QString &sql : statements)
            conn->Execute(sql);
        conn->CommitTrans();
        return true;
    } catch (const std::exception &e) {
        // Rolling back restores the original table with its rows.
        try {
            // A failing rollback is passed over, so that the message below names the error that
            // stopped the rebuild.
            conn->RollbackTrans();
        } catch (const std::exception &) {
        }
        ShowDbError(QStringLiteral("Hiba tábla struktúra ellenőrzés közben. Tábla: ") + table
                    + QStringLiteral(" Hiba: ") + ExceptionText(e));
        return false;
    }
}

} // namespace

// --- statement text -----------------------------------------------------------

QString FieldSqlType(const FieldDef &field, const SqlDialect &dialect)
{
    const bool ms = dialect.isSqlServer();
    // Type texts have a space on both sides so that callers can join them straight to a field
    // name: size 30 gives " VARCHAR(30) ". It is built ahead of the switch because Unknown ends up
    // with it too.
    const QString varchar = QStringLiteral(" VARCHAR(") + QString::number(field.size) + QStringLiteral(") ");
    switch (field.type) {
    case FieldType::String:
        return varchar;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::Byte:
        return QStringLiteral(" INTEGER ");
    case FieldType::LargeInt:
        // An SQLite INTEGER already holds 64 bits, so only SQL Server needs a wider type.
        return ms ? QStringLiteral(" BIGINT ") : QStringLiteral(" INTEGER ");
    case FieldType::AutoInc:
        // AUTOINCREMENT: a deleted row's number is never given out again, so a
        // new variable cannot inherit an old one's log table.
        return ms ? QStringLiteral(" Integer IDENTITY ")
                  : QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT ");
    case FieldType::Boolean:
        return ms ? QStringLiteral(" BIT ") : QStringLiteral(" BOOLEAN ");
    case FieldType::Float:
    case FieldType::Currency:
        return QStringLiteral(" FLOAT ");
    case FieldType::DateTime:
        return QStringLiteral(" DATETIME ");
    case FieldType::Blob:
        return ms ? QStringLiteral(" VarBinary(MAX) ") : QStringLiteral(" BLOB ");
    case FieldType::Memo:
        return QStringLiteral(" TEXT ");
    case FieldType::Unknown:
        break;
    }
    return varchar;
}

// Returns empty text when no field is stored, and callers must check for that. The first stored
// field becomes the primary key whatever its type. On SQL Server an AutoInc ID and a String Name
// of size 30 give, spacing aside, CREATE TABLE T (ID Integer IDENTITY, Name VARCHAR(30), Primary
// key(ID)).
QString CreateTableSql(const QString &table, const QList<FieldDef> &fields, const SqlDialect &dialect)
{
    const QList<FieldDef> stored = StoredFields(fields);
    if (stored.isEmpty())
        return {};
    // In SQLite the generated key carries its own key clause, so it must be
    // the first column (the primary key of every table created here).
    const bool inlineKey = !dialect.isSqlServer() && stored.first().isAutoInc();
    QStringList defs;
    for (int i = 0; i < stored.size(); ++i) {
        const FieldDef &f = stored[i];
        QString type = FieldSqlType(f, dialect);
        // Further down the list the key clause has to go: the table gets its primary key from the
        // first field, and SQLite refuses a second one.
        if (f.isAutoInc() && !dialect.isSqlServer() && i > 0)
            type = QStringLiteral(" INTEGER ");
        QString def = f.name + type;
        if (f.required)
            def += QStringLiteral(" not null ");
        defs.append(def);
    }
    QString sql = QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") + defs.join(QStringLiteral(", "));
    // The key is already declared inside the first column's definition, so the closing clause is
    // left out.
    if (inlineKey)
        return sql + QStringLiteral(")");
    return sql + QStringLiteral(", Primary key( ") + stored.first().name + QStringLiteral(") )");
}

// Only plans; the steps come in the order of the declared fields. A column that exists but is no
// longer declared yields no step, so it stays with its data.
QList<SyncStep> PlanTableSync(const QString &table, const QList<FieldDef> &fields,
                              const QList<DbColumn> &existing, const SqlDialect &dialect)
{
    QList<SyncStep> steps;
    const bool ms = dialect.isSqlServer();
    for (const FieldDef &f : StoredFields(fields)) {
        const DbColumn *col = FindColumn(existing, f.name);
        if (!col) {
            // SQLite cannot add a primary key column to an existing table, so a missing AutoInc
            // field calls for a new table. That table gets the remaining fields as well, hence the
            // break.
            if (f.isAutoInc()) {
                steps.append({SyncStep::Rebuild, f.name, QString(), 0});
                break;
            }
            // A required field is added without "not null": the rows already there have no value
            // for it, and both databases refuse such a column when no default is given.
            steps.append({SyncStep::AddColumn, f.name,
                          QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD ") + f.name
                              + FieldSqlType(f, dialect),
                          0});
            continue;
        }
        if (!ms)
            continue;   // SQLite: types and sizes are not enforced; nothing to alter
        const bool holdsText = col->type == FieldType::String || col->type == FieldType::Memo;
        if (col->type == f.type) {
            if (f.type == FieldType::String && col->size != f.size) {
                const QString sql = AlterColumnSql(table, f.name,
                    QStringLiteral(" varchar(") + QString::number(f.size) + QStringLiteral(") "));
                // A negative size means no limit, so it counts as wider than any declared one.
                // With 30 declared, a column of 50 gives NarrowColumn, whose texts must be
                // measured first, and a column of 20 gives AlterColumn, which can run at once.
                const bool narrower = col->size < 0 || col->size > f.size;
                steps.append({narrower ? SyncStep::NarrowColumn : SyncStep::AlterColumn, f.name, sql, f.size});
            }
            continue;
        }
        const QString sql = AlterColumnSql(table, f.name, FieldSqlType(f, dialect));
        // Equal types were dealt with above, so this is a memo column becoming a String. The size
        // travels with the step so that RunSyncStep can measure the stored texts; other type
        // changes carry 0 because nothing is measured for them.
        if (f.type == FieldType::String && holdsText)
            steps.append({SyncStep::NarrowColumn, f.name, sql, f.size});
        else
            steps.append({SyncStep::AlterColumn, f.name, sql, 0});
    }
    return steps;
}

// The statements must run in this order: set the old rows aside under kRebuildTable, which also
// frees the table's name, create the table anew, then copy the rows back. Since + binds tighter
// than <<, each << appends one whole statement.
QStringList RebuildTableSql(const QString &table, const QList<FieldDef> &fields,
                            const QList<DbColumn> &existing, const SqlDialect &dialect)
{
    const QString tmp = QString::fromLatin1(kRebuildTable);
    QStringList sql;
    if (dialect.isSqlServer()) {
        sql << QStringLiteral("EXEC sp_rename '") + table + QStringLiteral("', '") + tmp + QStringLiteral("'");
    } else {
        // A copy rather than a rename: SQLite index names are database-wide
        // and would stay with the renamed table.
        sql << QStringLiteral("CREATE TABLE ") + tmp + QStringLiteral(" AS SELECT * FROM ") + table
            << QStringLiteral("DROP TABLE ") + table;
    }
    sql << CreateTableSql(table, fields, dialect);
    QStringList cols;
    // Copies the columns that are both declared and present. With ID (AutoInc), Name and Unit
    // declared and Name and Old present, only Name is copied: ID is numbered afresh, Unit stays
    // null, and Old survives only in the set-aside table. SQL Server would by default refuse
    // explicit values for an identity column.
    for (const FieldDef &f : StoredFields(fields))
        if (!f.isAutoInc() && FindColumn(existing, f.name))
            cols << f.name;
    // With no column in common there is nothing to select, and the new table starts empty.
    if (!cols.isEmpty()) {
        const QString list = cols.join(QStringLiteral(", "));
        sql << QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + list + QStringLiteral(") SELECT ")
                   + list + QStringLiteral(" FROM ") + tmp;
    }
    return sql;
}

// MAX over no rows, or over nulls alone, gives null, which RunSyncStep takes as no text to
// protect.
QString MaxTextLengthSql(const QString &table, const QString &column, const SqlDialect &dialect)
{
    const QString fn = dialect.isSqlServer() ? QStringLiteral("LEN") : QStringLiteral("LENGTH");
    return QStringLiteral("SELECT MAX(") + fn + QStringLiteral("(") + column + QStringLiteral(")) FROM ") + table;
}

// Translates a row of INFORMATION_SCHEMA.COLUMNS into the field types that PlanTableSync compares.
// A type name not listed leaves the type as DbColumn sets it.
DbColumn SqlServerColumn(const QString &name, const QString &dataType, int maxLength, bool identity)
{
    DbColumn c;
    c.name = name;
    const QString t = dataType.trimmed().toLower();
    if (t == QLatin1String("varchar") || t == QLatin1String("nvarchar") || t == QLatin1String("char")
        || t == QLatin1String("nchar")) {
        // varchar(max) reads as a memo.
        c.type = maxLength < 0 ? FieldType::Memo : FieldType::String;
        c.size = maxLength;
    } else if (t == QLatin1String("text") || t == QLatin1String("ntext")) {
        c.type = FieldType::Memo;
        c.size = -1;
    } else if (t == QLatin1String("int")) {
        // Identity is considered for int alone, which is what FieldSqlType creates for an AutoInc
        // field.
        c.type = identity ? FieldType::AutoInc : FieldType::Integer;
    } else if (t == QLatin1String("smallint")) {
        c.type = FieldType::SmallInt;
    } else if (t == QLatin1String("tinyint")) {
        c.type = FieldType::Byte;
    } else if (t == QLatin1String("bigint")) {
        c.type = FieldType::LargeInt;
    } else if (t == QLatin1String("bit")) {
        c.type = FieldType::Boolean;
    } else if (t == QLatin1String("float") || t == QLatin1String("real")) {
        c.type = FieldType::Float;
    } else if (t == QLatin1String("money") || t == QLatin1String("smallmoney")) {
        c.type = FieldType::Currency;
    } else if (t.contains(QLatin1String("datetime")) || t == QLatin1String("date")) {
        // The contains test brings datetime2 and smalldatetime here too.
        c.type = FieldType::DateTime;
    } else if (t == QLatin1String("varbinary") || t == QLatin1String("binary") || t == QLatin1String("image")) {
        c.type = FieldType::Blob;
    }
    return c;
}

// --- against a connection -----------------------------------------------------------

void GetSavedDataTableNames(TConnection *connection, QStringList &list)
{
    // SQLite keeps its own tables under the sqlite_ prefix, such as the sqlite_sequence that
    // AUTOINCREMENT brings along. The underscore is escaped because LIKE lets a bare one stand for
    // any character, which would also hide a table called sqliteXdata.
    const QString sql = connection->Dialect().isSqlServer()
        ? QStringLiteral("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE = 'BASE TABLE'")
        : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    QSqlQuery q = Run(connection, sql);
    // Names are appended, so whatever the caller's list already held stays in it.
    while (q.next())
        list.append(q.value(0).toString());
}

// An unknown table gives an empty list and no error, so whether the table exists has to be settled
// beforehand.
QList<DbColumn> ReadTableColumns(TConnection *connection, const QString &table)
{
    QList<DbColumn> cols;
    if (connection->Dialect().isSqlServer()) {
        QSqlQuery q = Run(connection, QStringLiteral(
            "SELECT c.COLUMN_NAME, c.DATA_TYPE, c.CHARACTER_MAXIMUM_LENGTH, "
            "COLUMNPROPERTY(OBJECT_ID(c.TABLE_SCHEMA + '.' + c.TABLE_NAME), c.COLUMN_NAME, 'IsIdentity') "
            "FROM INFORMATION_SCHEMA.COLUMNS c WHERE c.TABLE_NAME = ? ORDER BY c.ORDINAL_POSITION"),
            {table});
        while (q.next()) {
            // The length is null for types without characters and becomes 0. A max column reports
            // -1, which SqlServerColumn turns into a memo.
            const QVariant len = q.value(2);
            cols.append(SqlServerColumn(q.value(0).toString(), q.value(1).toString(),
                                        len.isNull() ? 0 : len.toInt(), q.value(3).toInt() == 1));
        }
    } else {
        QSqlQuery q = Run(connection, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table});
        while (q.next()) {
            const QString decl = q.value(1).toString();
            DbColumn c;
            c.name = q.value(0).toString();
            c.type = SqliteDeclaredType(decl);
            c.size = c.type == FieldType::String ? SqliteDeclaredSize(decl) : 0;
            if (decl.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
                c.type = FieldType::AutoInc;
            cols.append(c);
        }
    }
    return cols;
}

// The index behind the primary key is left out, since it belongs to the table's definition. On SQL
// Server a table without a clustered index has an entry with a null name in sys.indexes, which the
// last condition drops.
QStringList TableIndexNames(TConnection *connection, const QString &table)
{
    QStringList names;
    QSqlQuery q = connection->Dialect().isSqlServer()
        ? Run(connection, QStringLiteral("SELECT name FROM sys.indexes WHERE object_id = OBJECT_ID(?) "
                                         "AND is_primary_key = 0 AND name IS NOT NULL"), {table})
        : Run(connection, QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE origin <> 'pk'"), {table});
    while (q.next())
        names.append(q.value(0).toString());
    return names;
}

bool CreateTableFromFields(TConnection *connection, const QString &table, const QList<FieldDef> &fields)
{
    if (!connection || !connection->Connected())
        return false;
    // Built before the try block so that the handler can show the statement that failed.
    const QString sql = CreateTableSql(table, fields, connection->Dialect());
    try {
        // Thrown inside the try so that a table without stored fields is reported through the same
        // message as a failed statement.
        if (sql.isEmpty())
            throw EDatabaseError(QStringLiteral("No stored field declared for ") + table);
        connection->Execute(sql);
        return true;
    } catch (const std::exception &e) {
        ShowDbError(QStringLiteral("Hiba!\r") + sql + QStringLiteral("\r\r") + ExceptionText(e));
        return false;
    }
}

// A null data set, or one that is not a TSqlTable, makes the cast give null and ends in false
// without a message.
bool CreateTableFromFields(TDataSet *dataSet)
{
    auto *t = qobject_cast<TSqlTable *>(dataSet);
    return t && CreateTableFromFields(t->Connection(), t->TableName(), t->FieldDefs());
}

// Meant for the steps that carry their own SQL; a Rebuild step has none and goes to RebuildTable.
bool RunSyncStep(TConnection *connection, const QString &table, const SyncStep &step)
{
    try {
        if (step.kind == SyncStep::NarrowColumn) {
            // Never cut stored text: keep the wider column while any value needs it.
            const Variant longest =
                connection->ScalarValue(MaxTextLengthSql(table, step.field, connection->Dialect()));
            // With a step size of 30, a longest text of 42 leaves the column as it is and one of
            // 25 lets the ALTER run. Keeping the column counts as success, and because it is still
            // wider, the next sync plans and measures it again.
            if (!longest.isNull() && longest.toInt() > step.size)
                return true;
        }
        connection->Execute(step.sql);
        return true;
    } catch (const std::exception &e) {
        ShowDbError(QStringLiteral("Hiba> ") + step.sql + QStringLiteral("\r") + ExceptionText(e));
        return false;
    }
}

// True means that the table was created or that no step failed, which includes a column
// deliberately kept wide.
bool SyncTableStructure(TConnection *connection, const QString &table, const QList<FieldDef> &fields)
{
    if (!connection || !connection->Connected())
        return false;
    const bool ms = connection->Dialect().isSqlServer();
    // Asked for by name: a saved-data file holds a log table per variable,
    // and listing them all for each table checked took most of its time.
    bool exists = false;
    try {
        exists = connection->TableExists(table);
    } catch (const std::exception &e) {
        if (ms)
            UserPrompt().ShowMessage(QStringLiteral("Hiba a táblanevek lekérdezésekor. ") + ExceptionText(e),
                                     TUserPrompt::Kind::Error);
    }
    if (!exists)
        return CreateTableFromFields(connection, table, fields);

    try {
        // Read once, before the first step. A column added during this run is therefore missing
        // from existing, and a later rebuild does not copy it; nothing is lost, as it was added
        // without values.
        const QList<DbColumn> existing = ReadTableColumns(connection, table);
        bool ok = true;
        for (const SyncStep &step : PlanTableSync(table, fields, existing, connection->Dialect())) {
            if (step.kind == SyncStep::Rebuild) {
                QStringList names;   // the copy of an earlier rebuild is looked for among them
                try {
                    // If this fails, a leftover copy goes unnoticed and is not dropped; the
                    // rebuild then fails on the taken name, rolls back and reports it.
                    GetSavedDataTableNames(connection, names);
                } catch (const std::exception &) {
                }
                ok = RebuildTable(connection, table, fields, existing, names) && ok;
                break;
            }
            // The call stands before && so that it runs even when an earlier step failed; with ok
            // first, one failure would skip the steps after it.
            ok = RunSyncStep(connection, table, step) && ok;
        }
        return ok;
    } catch (const std::exception &e) {
        ShowDbError(QStringLiteral("Hiba tábla struktúra ellenőrzés közben. Tábla: ") + table
                    + QStringLiteral(" Hiba: ") + ExceptionText(e));
        return false;
    }
}

bool SyncTableStructure(TDataSet *dataSet)
{
    auto *t = qobject_cast<TSqlTable *>(dataSet);
    return t && SyncTableStructure(t->Connection(), t->TableName(), t->FieldDefs());
}

bool OpenCheckedTable(TDataSet *dataSet)
{
    if (!dataSet)
        return false;
    // Only a TSqlTable has a structure to check; another data set goes straight to Open. The check
    // comes first so that the declared columns exist when the table is opened.
    if (auto *t = qobject_cast<TSqlTable *>(dataSet)) {
        if (!SyncTableStructure(dataSet))
            return false;
        SplashInfo(QStringLiteral("Tábla megnyitása : ") + t->TableName(), 1);
    }
    try {
        dataSet->Open();
    } catch (const std::exception &e) {
        ShowDbError(QStringLiteral("Nem sikerült megnyitni a táblát.\r\r") + dataSet->Name()
                    + QStringLiteral("\r\r") + ExceptionText(e));
        return false;
    }
    // Opening without an exception is not enough: the data set must also report itself active.
    return dataSet->Active();
}

} // namespace tv
