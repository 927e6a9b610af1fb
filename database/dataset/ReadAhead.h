#pragma once
// Rows of a SQL table read ahead on a worker thread with a connection of its
// own: the start reads its biggest design table while the window's thread
// reads the saved-data file's schema. The table's next load takes them when
// its statement and columns are the same and nothing was written to the file
// since (its own connection's changes, other connections' commits, the
// schema's version); otherwise it reads for itself.

#include "database/dataset/DataSet.h"
#include "database/SqlDialect.h"

#include <functional>
#include <vector>

class QSqlQuery;

namespace tv {

class TSqlTable;

// The stored fields of a dataset as a load maps them (name, index, type):
// a copy a worker thread may read.
struct TRowPlan {
    struct Field {
        QString name;
        int index;
        FieldType type;
        bool operator==(const Field &) const = default;
    };
    std::vector<Field> fields;
    size_t fieldCount = 0;
    bool operator==(const TRowPlan &) const = default;
};
TRowPlan RowPlanOf(const TDataSet &ds);

// Reads the result's rows by `plan` (the one row reader of the SQL tables);
// `take` (when set) refuses the row that ends the read, which is left out:
// true then. Without `take` the rows are replaced. The query's error is
// the caller's to report.
bool ReadPlannedRows(QSqlQuery &q, const TRowPlan &plan, std::vector<TDataSet::Row> &rows,
                     const std::function<bool(const TDataSet::Row &)> &take = {});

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
