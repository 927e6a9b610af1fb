#pragma once
// Rows of a SQL table read ahead on a worker thread with a connection of its
// own: the start reads its biggest design table while the window's thread
// reads the saved-data file's schema. The table's next load takes them when
// its statement and columns are the same and nothing was written to the file
// since (its own connection's changes, other connections' commits, the
// schema's version); otherwise it reads for itself.

#include "database/dataset/DataSet.h"
#include "database/SqlDialect.h"

#include <vector>

namespace tv {

class TSqlTable;

// Starts the read of every row (a table without master or ORDER BY; SQLite
// files only).
void ReadTableAhead(TSqlTable *table);

// Waits until the worker has read (a test makes its change after the read).
void WaitForReadAhead(const TSqlTable *table);

// Used by TSqlTable::LoadRows: the rows read ahead for `sql`, waited for;
// false (and nothing kept) when there are none or they may be stale.
bool TakeRowsReadAhead(const TSqlTable *table, const QString &sql, std::vector<TDataSet::Row> &rows);

// The statement of a whole-table load (shared with LoadRows).
QString WholeTableSelect(const TDataSet &ds, const QString &table, const SqlDialect &d);

} // namespace tv
