/*
 * Reads a whole SQLite table on a worker thread before the table asks for it, and hands the rows
 * over at its next load. ReadTableAhead notes a stamp of the database's state and starts the job;
 * TakeRowsReadAhead removes the job, waits for it and gives the rows out only if statement,
 * columns and stamp still agree. The job map has no lock, so starting, waiting and taking belong
 * on one thread. RowPlanOf, ReadPlannedRows and WholeTableSelect also serve ordinary loads.
 */
#include "database/dataset/ReadAhead.h"

#include "database/Connection.h"
#include "database/SqlDialect.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <future>
#include <sqlite3.h>

namespace tv {

namespace {

// What a write to the file changes: this connection's row changes, other
// connections' commits and the schema's version; empty when unknown or
// inside a transaction (uncommitted rows are not the worker's to see).
struct TStamp {
    qint64 changes = 0, dataVersion = 0, schemaVersion = 0;
    bool known = false;
    bool operator==(const TStamp &) const = default;
};

TStamp StampOf(TConnection *c)
{
    TStamp s;
    if (!c || !c->Connected() || c->Dialect().isSqlServer())
        return s;
    const QSqlDatabase db = c->Database();
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return s;
    sqlite3 *handle = *static_cast<sqlite3 *const *>(h.constData());
    if (!handle || !sqlite3_get_autocommit(handle))
        return s;
    // data_version moves only for commits of other connections and the change counter only for
    // this one's own row changes, so both are needed. The values compare only when read on the
    // same connection.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next())
        return s;
    s.dataVersion = q.value(0).toLongLong();
    if (!q.exec(QStringLiteral("PRAGMA schema_version")) || !q.next())
        return s;
    s.schemaVersion = q.value(0).toLongLong();
    s.changes = sqlite3_total_changes64(handle);
    s.known = true;
    return s;
}

struct TJob {
    QString sql;
    TRowPlan plan;
    TStamp stamp;
    std::future<std::vector<TDataSet::Row>> rows;
};

// Read-aheads not yet taken, by table (the window's thread only).
QHash<const TSqlTable *, std::shared_ptr<TJob>> &Jobs()
{
    static QHash<const TSqlTable *, std::shared_ptr<TJob>> jobs;
    return jobs;
}

std::vector<TDataSet::Row> ReadOnWorker(const QString &connectionString, const QString &sql, const TRowPlan &plan)
{
    // Works on arguments that std::async copied, so neither the table nor its connection is
    // touched from this thread.
    TConnection own(QStringLiteral("ReadAhead"));
    own.SetConnectionString(connectionString + QStringLiteral(";Mode=Read"));
    own.Open();
    QSqlQuery q = own.Prepare(sql);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    std::vector<TDataSet::Row> rows;
    ReadPlannedRows(q, plan, rows);
    // next() gives false at the end and on an error alike; only lastError tells them apart.
    if (q.lastError().isValid())
        throw EDatabaseError(q.lastError().text());
    return rows;
}

} // namespace

TRowPlan RowPlanOf(const TDataSet &ds)
{
    TRowPlan p;
    p.fieldCount = size_t(ds.FieldCount());
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField *f = ds.Fields(i);
        if (f->Def().stored())
            p.fields.push_back({f->FieldName(), i, f->DataType()});
    }
    return p;
}

bool ReadPlannedRows(QSqlQuery &q, const TRowPlan &plan, std::vector<TDataSet::Row> &rows,
                     const std::function<bool(const TDataSet::Row &)> &take)
{
    const QSqlRecord rec = q.record();
    std::vector<std::pair<int, const TRowPlan::Field *>> map;   // record column -> field
    for (const TRowPlan::Field &f : plan.fields)
        if (const int col = rec.indexOf(f.name); col >= 0)
            map.emplace_back(col, &f);
    if (!take)
        rows.clear();
    while (q.next()) {
        // A field that the result has no column for stays null.
        TDataSet::Row r(plan.fieldCount);
        for (const auto &[col, f] : map)
            r[size_t(f->index)] = Variant::fromQVariant(q.value(col), f->type);
        if (take && !take(r))
            return true;
        rows.push_back(std::move(r));
    }
    return false;
}

QString WholeTableSelect(const TDataSet &ds, const QString &table, const SqlDialect &d)
{
    QStringList cols;
    for (const FieldDef &f : ds.FieldDefs())
        if (f.stored())
            cols << d.quoteIdentifier(f.name);
    return QStringLiteral("SELECT ") + cols.join(',') + QStringLiteral(" FROM ") + d.quoteIdentifier(table);
}

void ReadTableAhead(TSqlTable *table)
{
    TConnection *c = table ? table->Connection() : nullptr;
    if (!c || table->FieldDefs().isEmpty() || Jobs().contains(table))
        return;
    auto job = std::make_shared<TJob>();
    // Taken before the worker starts, so a write that lands during the read shows as a difference
    // later.
    job->stamp = StampOf(c);
    if (!job->stamp.known)
        return;
    job->sql = WholeTableSelect(*table, table->TableName(), c->Dialect());
    job->plan = RowPlanOf(*table);
    job->rows = std::async(std::launch::async, ReadOnWorker, c->ConnectionString(), job->sql, job->plan);
    Jobs().insert(table, job);
    // The entry must not outlive its table, as a new table could get the same address. Dropping
    // the last reference to an unfinished job waits for its thread, as futures of std::async do.
    QObject::connect(table, &QObject::destroyed, [table] { Jobs().remove(table); });
}

void WaitForReadAhead(const TSqlTable *table)
{
    if (const std::shared_ptr<TJob> job = Jobs().value(table))
        job->rows.wait();
}

bool TakeRowsReadAhead(const TSqlTable *table, const QString &sql, std::vector<TDataSet::Row> &rows)
{
    // Taken out before the checks, so a job serves one load at most, whatever the outcome.
    const std::shared_ptr<TJob> job = Jobs().take(table);
    if (!job || job->sql != sql || !(job->plan == RowPlanOf(*table)))
        return false;
    std::vector<TDataSet::Row> got;
    try {
        got = job->rows.get();
    } catch (const std::exception &) {
        return false;   // read again on the table's own connection, which reports
    }
    // An unknown stamp differs from the job's known one, so a transaction begun since also refuses
    // the rows.
    if (!(StampOf(table->Connection()) == job->stamp))
        return false;
    rows = std::move(got);
    return true;
}

} // namespace tv
