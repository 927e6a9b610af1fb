// TSqlTable and TSqlQuery: datasets loaded from and written to a TConnection.
// Values always travel as bound parameters; identifiers come only from the
// declared table and field names, quoted by the connection's dialect.

#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/dataset/ReadAhead.h"
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace tv {

namespace {

// Reported when a key-only UPDATE finds no row: the text ADO gives in the
// program's language, which the edit-conflict recovery of the table rules
// looks for ("valószínűleg megváltozott").
const QString kRowChanged = QStringLiteral(
    "A sor nem található a frissítéshez. Néhány érték valószínűleg megváltozott a legutóbbi olvasás óta.");

// Returns the connection so that callers can check it and pass it on in one expression; a null one
// and a closed one give the same error.
TConnection *openConnection(TConnection *c, const QString &who)
{
    if (!c || !c->Connected())
        throw EDatabaseError(who + QStringLiteral(": Connection is not open"));
    return c;
}

[[noreturn]] void throwSql(const QSqlQuery &q)
{
    NoteSqlError(q);
    QString msg = q.lastError().text().trimmed();
    if (msg.isEmpty())
        msg = QStringLiteral("Database error");
    throw EDatabaseError(msg);
}

void execOrThrow(QSqlQuery &q)
{
    if (!q.exec())
        throwSql(q);
}

// Gives the null of bindValue its type. Integer fields of each size go as 64 bits, Booleans as Int
// to match 0/1, and a date-time is text on SQLite but a real QDateTime on SQL Server.
QMetaType metaFor(FieldType t, const SqlDialect &d)
{
    if (IsIntegerType(t))
        return QMetaType(QMetaType::LongLong);
    switch (t) {
    case FieldType::Float:
    case FieldType::Currency: return QMetaType(QMetaType::Double);
    case FieldType::Boolean: return QMetaType(QMetaType::Int);
    case FieldType::DateTime: return QMetaType(d.isSqlServer() ? QMetaType::QDateTime : QMetaType::QString);
    case FieldType::Blob: return QMetaType(QMetaType::QByteArray);
    default: return QMetaType(QMetaType::QString);
    }
}

// A value as bound to a statement: SQLite keeps date-times as sortable text
// (with milliseconds only when there are any) and Booleans as 0/1; SQL Server
// gets real date-times so its language settings cannot misread them.
QVariant bindValue(const Variant &v, FieldType t, const SqlDialect &d)
{
    // An Unknown field has no type to declare, so its null goes untyped; the named parameters of
    // queries are bound this way.
    if (v.isNull())
        return t == FieldType::Unknown ? QVariant() : QVariant(metaFor(t, d));
    return v.toQVariant(d);
}

// Derives field definitions from the types the driver reports for a result's columns; only name
// and type are set. Unsigned 64-bit columns share LargeInt with the signed ones.
QList<FieldDef> defsFromRecord(const QSqlRecord &rec, const SqlDialect &d)
{
    QList<FieldDef> out;
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        FieldDef def;
        def.name = f.name();
        switch (f.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
            def.type = FieldType::Integer;
            break;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            def.type = FieldType::LargeInt;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            def.type = FieldType::Float;
            break;
        case QMetaType::Bool: def.type = FieldType::Boolean; break;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
        case QMetaType::QTime:
            def.type = FieldType::DateTime;
            break;
        case QMetaType::QByteArray: def.type = FieldType::Blob; break;
        default:
            // SQLite names no type for expressions and stores dates as
            // text: keep such values as they come.
            def.type = d.isSqlServer() ? FieldType::String : FieldType::Unknown;
            break;
        }
        out << def;
    }
    return out;
}

// Order counts: the same columns in another order are a difference, since rows are addressed by
// index.
bool sameDefs(const QList<FieldDef> &a, const QList<FieldDef> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].type != b[i].type)
            return false;
    return true;
}

QString quotedName(const TDataSet &ds, const QString &name, const SqlDialect &d)
{
    // Only names of the declaration reach the statement text.
    return d.quoteIdentifier(ds.FieldByName(name)->FieldName());
}

// Turns a sort text with ";" or "," between its items into an ORDER BY, or into nothing when it
// has no items. "Last  Name desc; ID" sorts by the field Last Name descending, then by ID: runs of
// spaces shrink to one, and the direction is cut off before the field is looked up.
QString orderByClause(const TDataSet &ds, const QString &order, const SqlDialect &d)
{
    QStringList parts;
    for (QString part : order.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        QStringList words = part.trimmed().split(' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        QString dir;
        // A single word is a field name, even if it is Desc or Asc.
        if (words.size() > 1) {
            const QString w = words.last().toUpper();
            if (w == QLatin1String("DESC") || w == QLatin1String("ASC")) {
                dir = w == QLatin1String("DESC") ? QStringLiteral(" DESC") : QString();
                words.removeLast();
            }
        }
        parts << quotedName(ds, words.join(' '), d) + dir;
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

// Reads the result's rows; `take` (when set) refuses the row that ends the
// read, which is left out: true then.
bool readRows(QSqlQuery &q, const TDataSet &ds, std::vector<TDataSet::Row> &rows,
              const std::function<bool(const TDataSet::Row &)> &take = {})
{
    // A read that take ended returns before the error check. Otherwise the rows ran out or the
    // read failed, and only lastError tells a complete result from a broken one.
    if (ReadPlannedRows(q, RowPlanOf(ds), rows, take))
        return true;
    if (q.lastError().isValid())
        throwSql(q);
    return false;
}

// An empty key name is treated like an unknown one: both throw before a statement is built with
// them.
int keyIndex(const TDataSet &ds, const QString &key)
{
    const TField *f = key.isEmpty() ? nullptr : ds.FindField(key);
    if (!f)
        throw EDatabaseError(ds.Name() + QStringLiteral(": Key field '") + key + QStringLiteral("' not found"));
    return f->Index();
}

// INSERT of the row's non-null stored columns; the auto-increment value (or
// an empty integer key that the database numbers) is read back into the row.
void sqlInsert(TConnection *c, const TDataSet &ds, const QString &table, const QString &key, TDataSet::Row &row)
{
    const SqlDialect &d = c->Dialect();
    QStringList cols, marks;
    QVariantList values;
    int autoIdx = -1;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const FieldDef &def = ds.Fields(i)->Def();
        if (!def.stored())
            continue;
        const Variant &v = row[size_t(i)];
        // Nulls are left out, so the database's column defaults apply. The first empty column that
        // the database may number, an auto-increment one or the integer key, is remembered for
        // reading its value back.
        if (v.isNull()) {
            if (autoIdx < 0 && (def.isAutoInc()
                                || (IsIntegerType(def.type) && def.name.compare(key, Qt::CaseInsensitive) == 0)))
                autoIdx = i;
            continue;
        }
        cols << d.quoteIdentifier(def.name);
        marks << QStringLiteral("?");
        values << bindValue(v, def.type, d);
    }
    // Tells a declared auto-increment column from a plain integer key. SQL Server is asked for a
    // number only for the former; a plain key left null there stays null in the row.
    const bool identity = autoIdx >= 0 && ds.Fields(autoIdx)->Def().isAutoInc();
    QString sql = QStringLiteral("INSERT INTO ") + d.quoteIdentifier(table);
    // A row with no value at all has no column list to write; DEFAULT VALUES inserts it anyway.
    sql += cols.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                          : QStringLiteral(" (") + cols.join(',') + QStringLiteral(") VALUES (") + marks.join(',') + ')';
    if (d.isSqlServer() && identity)
        // SCOPE_IDENTITY() only sees the INSERT inside the same batch.
        sql = QStringLiteral("SET NOCOUNT ON; ") + sql + QStringLiteral("; SELECT SCOPE_IDENTITY()");
    // Kept: an import posts thousands of rows with the same columns. SQL
    // Server's identity batch gives several results and is not kept.
    TKeptQuery kept = c->Kept(sql, !(d.isSqlServer() && identity));
    QSqlQuery &q = *kept;
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    execOrThrow(q);
    if (autoIdx < 0)
        return;
    QVariant id;
    if (d.isSqlServer()) {
        if (!identity)
            return;
        // Results without rows may come before that of the SELECT, so they are stepped through
        // until one gives a row.
        do {
            if (q.isSelect() && q.next()) {
                id = q.value(0);
                break;
            }
        } while (q.nextResult());
    } else {
        // When the driver has no id, SQLite is asked on the same connection: last_insert_rowid is
        // kept per connection, so inserts made elsewhere do not show in it.
        id = q.lastInsertId();
        if (!id.isValid() || id.isNull())
            id = c->ScalarValue(QStringLiteral("SELECT last_insert_rowid()")).toQVariant();
    }
    if (id.isValid() && !id.isNull())
        row[size_t(autoIdx)] = Variant(qint64(id.toLongLong()));
}

// Key-only UPDATE of the changed columns: a column another PC changed
// meanwhile keeps its value unless this edit changed it too.
void sqlUpdate(TConnection *c, const TDataSet &ds, const QString &table, const QString &key,
               const TDataSet::Row &oldRow, const TDataSet::Row &newRow)
{
    const SqlDialect &d = c->Dialect();
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const FieldDef &def = ds.Fields(i)->Def();
        if (!def.stored() || oldRow[size_t(i)] == newRow[size_t(i)])
            continue;
        sets << d.quoteIdentifier(def.name) + QStringLiteral(" = ?");
        values << bindValue(newRow[size_t(i)], def.type, d);
    }
    // With nothing changed no statement runs, and the key is not even looked up.
    if (sets.isEmpty())
        return;
    const int k = keyIndex(ds, key);
    // The key comes from the old row: if the edit changes the key itself, the new value goes into
    // SET while WHERE must still find the row by the old one.
    const Variant &kv = oldRow[size_t(k)];
    // In SQL "= NULL" matches no row, so a row without a key is reported at once as not found.
    if (kv.isNull())
        throw EDatabaseError(kRowChanged);
    const FieldDef &kdef = ds.Fields(k)->Def();
    TKeptQuery kept = c->Kept(QStringLiteral("UPDATE ") + d.quoteIdentifier(table) + QStringLiteral(" SET ")
                              + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ")
                              + d.quoteIdentifier(kdef.name) + QStringLiteral(" = ?"));
    QSqlQuery &q = *kept;
    int i = 0;
    for (; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    // i goes on past the loop: with two changed columns the values take positions 0 and 1, and the
    // key takes 2.
    q.bindValue(i, bindValue(kv, kdef.type, d));
    execOrThrow(q);
    // No row has this key any more. sqlDelete, in contrast, accepts that outcome without an error.
    if (q.numRowsAffected() == 0)
        throw EDatabaseError(kRowChanged);
}

// Key-only DELETE. A row that another PC deleted already is gone either way.
void sqlDelete(TConnection *c, const TDataSet &ds, const QString &table, const QString &key, const TDataSet::Row &row)
{
    const SqlDialect &d = c->Dialect();
    const int k = keyIndex(ds, key);
    const Variant &kv = row[size_t(k)];
    // Without a key the row cannot be addressed in the table; no statement runs and no error is
    // raised.
    if (kv.isNull())
        return;
    const FieldDef &kdef = ds.Fields(k)->Def();
    TKeptQuery kept = c->Kept(QStringLiteral("DELETE FROM ") + d.quoteIdentifier(table) + QStringLiteral(" WHERE ")
                              + d.quoteIdentifier(kdef.name) + QStringLiteral(" = ?"));
    QSqlQuery &q = *kept;
    q.bindValue(0, bindValue(kv, kdef.type, d));
    execOrThrow(q);
}

// Named placeholders (:name) of a statement, outside quotes.
QStringList placeholders(const QString &sql)
{
    // Names come out in the order of their first use, each once: "A = :Low OR B = :Low OR C =
    // ':x'" gives only Low. A doubled quote inside a text closes and reopens it, so the scan stays
    // in step.
    QStringList out;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '[') {
            // A bracketed identifier ends with another character than it began with, so the
            // closing one is stored.
            quote = ']';
        } else if (c == ':' && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == '_')
                   && (i == 0 || sql[i - 1] != ':')) {
            // Reached only for a colon before a letter or underscore that has no colon in front of
            // it; "::name" is passed over.
            qsizetype e = i + 1;
            while (e < sql.size() && (sql[e].isLetterOrNumber() || sql[e] == '_'))
                ++e;
            const QString name = sql.mid(i + 1, e - i - 1);
            if (!out.contains(name))
                out << name;
            i = e - 1;
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// TSqlTable

TSqlTable::TSqlTable(const QString &name, TConnection *conn, const QString &tableName, QObject *parent)
    : TDataSet(name, parent), conn_(conn), table_(tableName)
{
}

// A key that was set comes first, then the first auto-increment field, then the name ID. That last
// one is not checked here: updates and deletes throw in keyIndex when there is no such field.
QString TSqlTable::KeyField() const
{
    if (!key_.isEmpty())
        return key_;
    for (const FieldDef &f : FieldDefs())
        if (f.isAutoInc())
            return f.name;
    return QStringLiteral("ID");
}

void TSqlTable::LoadRows(std::vector<Row> &rows, const QList<Variant> &masterValues)
{
    TConnection *c = openConnection(conn_, Name());
    const SqlDialect &d = c->Dialect();
    if (table_.isEmpty())
        throw EDatabaseError(Name() + QStringLiteral(": Missing TableName property"));
    // Definitions have to come first, because the SELECT below lists their stored fields by name.
    // This query asks for no rows and is used only for its columns.
    if (FieldDefs().isEmpty()) {
        // No declaration: the table's own columns.
        QSqlQuery q = c->Prepare(d.selectFirst(0, QStringLiteral("* FROM ") + d.quoteIdentifier(table_)));
        execOrThrow(q);
        SetFieldDefs(defsFromRecord(q.record(), d));
    }
    const QStringList detail = DetailFields();
    if (!detail.isEmpty()) {
        // Cleared before the null check, so that the early return hands back an empty set and not
        // what rows held before.
        rows.clear();
        for (const Variant &v : masterValues)
            if (v.isNull())
                return;   // no master row: no detail rows
    }
    QString sql = WholeTableSelect(*this, table_, d);
    QVariantList values;
    if (!detail.isEmpty()) {
        QStringList where;
        for (qsizetype i = 0; i < detail.size() && i < masterValues.size(); ++i) {
            const TField *f = FieldByName(detail[i]);
            where << d.quoteIdentifier(f->FieldName()) + QStringLiteral(" = ?");
            values << bindValue(masterValues[i], f->DataType(), d);
        }
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    }
    sql += orderByClause(*this, order_, d);
    // Rows read ahead cover the whole table, so a load narrowed by master values does not ask for
    // them. The order is part of the compared text: with an ORDER BY the statements differ and the
    // rows are read here.
    if (values.isEmpty() && TakeRowsReadAhead(this, sql, rows))
        return;
    QSqlQuery q = c->Prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    execOrThrow(q);
    readRows(q, *this, rows);
}

// Selects the same columns as a full load, so the row fits the fields. row is written only when
// one is found; if several match, the first is taken.
bool TSqlTable::LoadRowByKey(const QString &keyField, const Variant &key, Row &row)
{
    TConnection *c = openConnection(conn_, Name());
    const SqlDialect &d = c->Dialect();
    const TField *kf = FieldByName(keyField);
    // Kept: a rename refreshes the rows it changed one by one.
    TKeptQuery kept = c->Kept(WholeTableSelect(*this, table_, d) + QStringLiteral(" WHERE ")
                              + d.quoteIdentifier(kf->FieldName()) + QStringLiteral(" = ?"));
    QSqlQuery &q = *kept;
    q.bindValue(0, bindValue(key, kf->DataType(), d));
    execOrThrow(q);
    std::vector<Row> rows;
    readRows(q, *this, rows);
    if (rows.empty())
        return false;
    row = std::move(rows.front());
    return true;
}

// The number the database gave to an empty key is in row on return.
void TSqlTable::InsertRow(Row &row)
{
    sqlInsert(openConnection(conn_, Name()), *this, table_, KeyField(), row);
}

void TSqlTable::UpdateRow(const Row &oldRow, const Row &newRow)
{
    sqlUpdate(openConnection(conn_, Name()), *this, table_, KeyField(), oldRow, newRow);
}

void TSqlTable::DeleteRow(const Row &row)
{
    sqlDelete(openConnection(conn_, Name()), *this, table_, KeyField(), row);
}

// ---------------------------------------------------------------------------
// TSqlQuery

TSqlQuery::TSqlQuery(const QString &name, TConnection *conn, QObject *parent) : TDataSet(name, parent), conn_(conn) {}

namespace {

// Gives each placeholder of the statement a value: the parameter of exactly that name, else one
// that differs only in case, else null. Parameters the statement does not mention are ignored, so
// one map can serve several statements.
QSqlQuery prepareWithParams(TConnection *c, const QString &sql, const QMap<QString, Variant> &params)
{
    QSqlQuery q = c->Prepare(sql);
    for (const QString &name : placeholders(sql)) {
        auto it = params.constFind(name);
        if (it == params.constEnd())
            for (auto p = params.constBegin(); p != params.constEnd(); ++p)
                if (p.key().compare(name, Qt::CaseInsensitive) == 0) {
                    it = p;
                    break;
                }
        const Variant v = it == params.constEnd() ? Variant() : it.value();
        q.bindValue(QLatin1Char(':') + name, bindValue(v, FieldType::Unknown, c->Dialect()));
    }
    return q;
}

} // namespace

void TSqlQuery::LoadRows(std::vector<Row> &rows, const QList<Variant> &masterValues)
{
    Q_UNUSED(masterValues);   // queries narrow to the master's rows in memory
    TConnection *c = openConnection(conn_, Name());
    if (sql_.trimmed().isEmpty())
        throw EDatabaseError(Name() + QStringLiteral(": No SQL statement available"));
    QSqlQuery q = prepareWithParams(c, sql_, params_);
    execOrThrow(q);
    // The columns define the fields only on opening, and only when none were declared or the
    // present ones came from here, which autoFields_ remembers. A reload of an open query keeps
    // its fields, even if the columns of the result changed.
    if (!Active() && (FieldDefs().isEmpty() || autoFields_)) {
        const QList<FieldDef> defs = defsFromRecord(q.record(), c->Dialect());
        if (!sameDefs(defs, FieldDefs()))
            SetFieldDefs(defs);
        autoFields_ = true;
    }
    readRows(q, *this, rows);
}

bool TSqlQuery::ReadWhile(const QString &sql, const QMap<QString, Variant> &extra, std::vector<Row> &rows,
                          const std::function<bool(const Row &)> &take)
{
    QMap<QString, Variant> params = params_;
    // A value in extra wins over a parameter of the same name; params_ is left alone, as this is a
    // copy.
    params.insert(extra);
    QSqlQuery q = prepareWithParams(openConnection(conn_, Name()), sql, params);
    execOrThrow(q);
    // Without take, a function that accepts every row goes in: ReadPlannedRows clears rows when it
    // gets none, while this call adds to them.
    return readRows(q, *this, rows, take ? take : [](const Row &) { return true; });
}

// Runs the statement without reading a result, so fields and loaded rows stay as they are; returns
// the driver's count of affected rows.
int TSqlQuery::ExecSQL()
{
    TConnection *c = openConnection(conn_, Name());
    QSqlQuery q = prepareWithParams(c, sql_, params_);
    execOrThrow(q);
    return q.numRowsAffected();
}

void TSqlQuery::InsertRow(Row &row)
{
    // Only a query that names its UpdateTable can be written back; the same test guards updates
    // and deletes.
    if (UpdateTable.isEmpty())
        throw EDatabaseError(Name() + QStringLiteral(": Cannot modify a read-only dataset"));
    sqlInsert(openConnection(conn_, Name()), *this, UpdateTable, UpdateKey, row);
}

void TSqlQuery::UpdateRow(const Row &oldRow, const Row &newRow)
{
    if (UpdateTable.isEmpty())
        throw EDatabaseError(Name() + QStringLiteral(": Cannot modify a read-only dataset"));
    // UpdateKey is used as it stands, without the fallbacks of TSqlTable::KeyField, and has to be
    // one of the query's fields.
    sqlUpdate(openConnection(conn_, Name()), *this, UpdateTable, UpdateKey, oldRow, newRow);
}

void TSqlQuery::DeleteRow(const Row &row)
{
    if (UpdateTable.isEmpty())
        throw EDatabaseError(Name() + QStringLiteral(": Cannot modify a read-only dataset"));
    sqlDelete(openConnection(conn_, Name()), *this, UpdateTable, UpdateKey, row);
}

} // namespace tv
