#pragma once
// The event list's partial refresh. The list remembers, per block of 1 024
// event IDs, a digest of what it loaded (row count, links, acknowledging
// users, acknowledgements and the latest of them); a refresh asks the
// database for the same digests in one pass and reads back only the blocks
// that differ: new rows, acknowledgements, links written at switch-off and
// deletions. After a read the database's digests are kept, taken before the
// rows were read, so a change that lands in between makes the next refresh
// read that block again rather than miss it.
// A list loaded in pages holds whole blocks down to its floor: only those
// are compared, and the blocks of pages read since are taken as held.

#include <QHash>
#include <QString>

namespace tv {

class TSqlQuery;

class TEventListRefresh {
public:
    static constexpr qint64 BlockSize = 1024;

    // After EventQ was opened on all events (group 0) or one group: the
    // digests of the rows it holds. False when the connection has no digest
    // query (SQL Server): refreshes reload fully.
    bool Mark(TSqlQuery *eventQ, qint64 groupId);
    void Forget() { valid_ = false; digests_.clear(); }
    bool Valid() const { return valid_; }

    // Brings the open EventQ up to the database; false when it could not
    // (nothing marked, a failed statement): the caller reloads fully.
    bool Refresh(TSqlQuery *eventQ);

    // Blocks read back by the last refresh (benchmarks, tests).
    int LastBlocksRead() const { return lastBlocks_; }

private:
    // Digest text per block of the rows with floor_ <= ID <= top.
    bool Digests(TSqlQuery *eventQ, qint64 top, QHash<qint64, QString> &out) const;
    // The digests of the rows held whose ID is below `below`.
    bool Absorb(TSqlQuery *eventQ, qint64 below);
    bool valid_ = false;
    qint64 floor_ = 0;   // the list's page floor when last compared
    qint64 groupId_ = 0;
    QHash<qint64, QString> digests_;   // block → digest
    int lastBlocks_ = 0;
};

} // namespace tv
