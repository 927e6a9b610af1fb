/*
 * Finds log tables that have no time index and creates the missing indexes on a background thread
 * with its own connection. Start hands the table IDs to Run, which calls IndexRound for one pass
 * over them and then lists the catalogue afresh, until nothing is left or a pass commits nothing.
 * IndexRound groups several tables in a transaction and falls back to IndexTable, one table each,
 * when a group fails. The atomic stop_ is checked between statements, so a running statement is
 * finished first. Errors go to OnError as text and do not leave the thread.
 */
#include "database/tables/SavedIndexWorker.h"

#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/schema/Sync.h"
#include "database/tables/ObjectTables.h"
#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>

namespace tv {

// Both sides are compared in lower case because the two catalogue queries may return a table name
// in different letter case.
QStringList SavedTablesWithoutTimeIndex(TConnection *data)
{
    // The anchors keep out tables that merely begin with "saved": "saved12" matches, "saved12_old"
    // and "savedlist" do not.
    static const QRegularExpression logTable(QStringLiteral("^saved[0-9]+$"));
    QStringList names;
    GetSavedDataTableNames(data, names);
    const QSet<QString> indexed = SavedTablesWithTimeIndex(data);
    QStringList out;
    for (const QString &n : names) {
        const QString lower = n.toLower();
        if (logTable.match(lower).hasMatch() && !indexed.contains(lower))
            out << lower;
    }
    return out;
}

TSavedIndexWorker::~TSavedIndexWorker() { Stop(); }

void TSavedIndexWorker::Start(const QString &connectionString, QList<int> unindexed)
{
    if (running_)
        return;
    // A worker that ended by itself still leaves a joinable thread, and assigning over a joinable
    // std::thread terminates the program, so it is joined first.
    Wait();
    // Reset only after the join; an earlier stop request would otherwise end the new run at once.
    stop_ = false;
    running_ = true;
    thread_ = std::thread([this, connectionString, unindexed = std::move(unindexed)]() mutable {
        Run(connectionString, std::move(unindexed));
        running_ = false;
    });
}

void TSavedIndexWorker::Stop()
{
    // Set before the join, since Wait alone would last until the whole upgrade is done.
    stop_ = true;
    Wait();
}

void TSavedIndexWorker::Wait()
{
    if (thread_.joinable())
        thread_.join();
}

void TSavedIndexWorker::Run(const QString &connectionString, QList<int> tables)
{
    TConnection conn(QStringLiteral("SavedIndexWorker"));
    try {
        conn.SetConnectionString(connectionString);
        conn.Open();
        while (!stop_) {
            // An empty list means "look them up": "saved123" gives the ID 123 from its sixth
            // character on.
            if (tables.isEmpty())
                for (const QString &name : SavedTablesWithoutTimeIndex(&conn))
                    tables << name.mid(5).toInt();
            // A round without a commit ends the loop, because the same failing tables would be
            // listed again without end.
            if (tables.isEmpty() || IndexRound(conn, tables) == 0)
                break;
            tables.clear();
        }
    } catch (const std::exception &e) {
        Failed(ExceptionText(e));
    }
}

void TSavedIndexWorker::Failed(const QString &text)
{
    if (OnError)
        OnError(text);
}

bool TSavedIndexWorker::IndexTable(TConnection &conn, int id)
{
    try {
        conn.BeginTrans();
        conn.Execute(SavedTimeIndexSql(id));
        conn.CommitTrans();
        return true;
    } catch (const std::exception &e) {
        Rollback(conn);
        Failed(SavedTableName(id) + QStringLiteral("\r\n") + SavedTimeIndexSql(id) + QStringLiteral("\r\n")
               + ExceptionText(e));
        return false;
    }
}

void TSavedIndexWorker::Pause(qint64 ms)
{
    // In steps, so that a stop is not kept waiting.
    for (qint64 left = ms; left > 0 && !stop_; left -= 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(left, 10)));
}

void TSavedIndexWorker::Rollback(TConnection &conn)
{
    try {
        conn.RollbackTrans();
    } catch (const std::exception &) {
    }
}

int TSavedIndexWorker::IndexRound(TConnection &conn, const QList<int> &tables)
{
    // Counts this round's tables only, while indexed_ adds up over all rounds and can be read from
    // other threads.
    int done = 0;
    auto committed = [&](int n) {
        done += n;
        indexed_ += n;
        if (OnCommitted)
            OnCommitted();
    };
    for (int at = 0; at < tables.size() && !stop_;) {
        QList<int> ids;
        QElapsedTimer t;
        t.start();
        try {
            // No transaction, no point in trying further tables now; the count so far lets Run
            // decide whether another round is worth it.
            conn.BeginTrans();
        } catch (const std::exception &e) {
            Failed(ExceptionText(e));
            return done;
        }
        try {
            // Up to ChunkTables tables, fewer when they take long: the
            // program's own connection waits for the lock meanwhile.
            while (at < tables.size() && !stop_ && ids.size() < ChunkTables && (ids.isEmpty() || t.elapsed() < ChunkMs)) {
                // Noted before the statement runs, so that a failing table is the last of ids and
                // is part of the retry below.
                ids << tables[at++];
                conn.Execute(SavedTimeIndexSql(ids.last()));
            }
            conn.CommitTrans();
            committed(int(ids.size()));
            if (PauseAfterCommit)
                Pause(t.elapsed());
            continue;
        } catch (const std::exception &e) {
            // The transaction's indexes go with it: every table stays as it was.
            Rollback(conn);
            // A single table has already been tried on its own, so its failure is reported and the
            // loop goes on; at has moved past it.
            if (ids.size() <= 1) {
                Failed((ids.isEmpty() ? QString()
                                      : SavedTableName(ids.last()) + QStringLiteral("\r\n")
                                            + SavedTimeIndexSql(ids.last()) + QStringLiteral("\r\n"))
                       + ExceptionText(e));
                continue;
            }
        }
        // One table failed the lot: each on its own, so the others get theirs.
        for (int id : ids) {
            if (stop_)
                break;
            if (IndexTable(conn, id))
                committed(1);
        }
    }
    return done;
}

} // namespace tv
