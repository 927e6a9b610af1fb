// TDataSet's page reads, apart from the rest of the cursor.

#include "database/dataset/DataSet.h"

#include <algorithm>

namespace tv {

void TDataSet::AppendLoadedRows(std::vector<Row> &&rows)
{
    if (rows.empty() || !Active())
        return;
    CheckBrowse();
    const size_t n = fields_.size();
    rows_.reserve(rows_.size() + rows.size());
    rowIds_.reserve(rows_.size() + rows.size());
    for (Row &r : rows) {
        if (r.size() != n)
            r.resize(n);
        rows_.push_back(std::move(r));
        rowIds_.push_back(nextRowId_++);
        KeyIndexAppended(int(rows_.size()) - 1);
    }
    const std::vector<int> before = view_;
    RebuildView(true);
    // The rows read come after the ones shown in the load's order: a grid
    // then keeps its rows, selection and scroll position.
    const bool grew = view_.size() > before.size() && std::equal(before.begin(), before.end(), view_.begin());
    if (grew && disableCount_ == 0)
        emit rowsAppended(int(before.size()), int(view_.size()) - 1);
    else if (view_ != before)
        NotifyLayout();
}

} // namespace tv
