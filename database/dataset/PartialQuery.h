#pragma once
// A query whose reload may be partial: the lists that refresh often read
// back only the rows that changed and hand them over here. The reload runs
// as the dataset's own Requery (current row kept by key, filter and sort
// applied, the grids told once), with the rows it keeps taken from memory
// instead of the database.

#include "database/dataset/DataSet.h"
#include <functional>
#include <vector>

namespace tv {

class TPartialQuery : public TSqlQuery {
    Q_OBJECT
public:
    using TSqlQuery::TSqlQuery;
    // The loaded rows `stale` selects go, `fresh` (rows of the statement, in
    // FieldDefs order) come in. The same rows as a Requery when the dropped
    // and fresh rows are what changed; ties of the sort may then order
    // differently, so the sort should end with a unique key. Falls back to
    // a full Requery while a filter or master range hides loaded rows.
    void ReplaceRows(const std::function<bool(const Row &)> &stale, std::vector<Row> &&fresh);

protected:
    void LoadRows(std::vector<Row> &rows, const QList<Variant> &masterValues) override;

private:
    const std::function<bool(const Row &)> *stale_ = nullptr;
    std::vector<Row> *fresh_ = nullptr;
};

} // namespace tv
