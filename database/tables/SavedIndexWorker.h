#pragma once
// The one-off upgrade that gives older log tables their index on Idopont.
// With thousands of unindexed tables it takes minutes, so it runs on a
// worker thread with a connection of its own, a few tables per transaction,
// while the program runs; the charts read without the index meanwhile. Each
// CREATE INDEX commits whole or not at all, and whatever a stop leaves
// undone the next start takes up again.

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <thread>

namespace tv {

class TConnection;

// Lower-case names of the log tables ("saved" + digits) that lack their time
// index, from two catalogue queries of either dialect.
QStringList SavedTablesWithoutTimeIndex(TConnection *data);

class TSavedIndexWorker {
public:
    TSavedIndexWorker() = default;
    ~TSavedIndexWorker();   // stops and waits
    TSavedIndexWorker(const TSavedIndexWorker &) = delete;
    TSavedIndexWorker &operator=(const TSavedIndexWorker &) = delete;

    // Starts the worker on the database of `connectionString` (not when it
    // runs already). It indexes the tables of the variable IDs `unindexed`
    // (the start's walk found them), or those it lists, and lists again
    // until none is left, so tables made meanwhile and tables of no variable
    // are done too; a round that indexes nothing (a lock held too long, a
    // failing table) ends it until the next start.
    void Start(const QString &connectionString, QList<int> unindexed = {});
    // Asks the worker to end after the statement it is running; returns at once.
    void RequestStop() { stop_ = true; }
    // Asks it to end and waits for it.
    void Stop();
    // Waits for the worker to end by itself.
    void Wait();
    bool Running() const { return running_; }
    int Indexed() const { return indexed_; }

    // Tables per transaction at most; a transaction also ends once it has
    // run for `ChunkMs`. Each commit changes the file's schema, and every
    // other connection then reads the whole schema again at its next
    // statement (about half a second with 20 000 log tables), so commits are
    // few; after each the worker waits as long as the transaction took, so
    // the program's own writes wait at most about one transaction.
    int ChunkTables = 500;
    int ChunkMs = 1000;
    bool PauseAfterCommit = true;
    // Called on the worker thread after each committed transaction (tests).
    std::function<void()> OnCommitted;
    // Called on the worker thread with each failure's text.
    std::function<void(const QString &)> OnError;

private:
    void Run(const QString &connectionString, QList<int> tables);
    int IndexRound(TConnection &conn, const QList<int> &tables);
    bool IndexTable(TConnection &conn, int id);
    static void Rollback(TConnection &conn);
    void Failed(const QString &text);
    void Pause(qint64 ms);
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    std::atomic<int> indexed_{0};
};

} // namespace tv
