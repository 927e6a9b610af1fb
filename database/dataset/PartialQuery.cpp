#include "database/dataset/PartialQuery.h"

namespace tv {

void TPartialQuery::ReplaceRows(const std::function<bool(const Row &)> &stale, std::vector<Row> &&fresh)
{
    if (Filtered() || Master()) {
        Requery();
        return;
    }
    stale_ = &stale;
    fresh_ = &fresh;
    try {
        Requery();
    } catch (...) {
        stale_ = nullptr;
        fresh_ = nullptr;
        throw;
    }
    stale_ = nullptr;
    fresh_ = nullptr;
}

void TPartialQuery::LoadRows(std::vector<Row> &rows, const QList<Variant> &masterValues)
{
    if (!stale_) {
        TSqlQuery::LoadRows(rows, masterValues);
        return;
    }
    // Every loaded row is visible (no filter, no master range), in the view's
    // order: the sort then only merges the fresh rows in. The kept rows are
    // moved out, as the load's result replaces them.
    rows.clear();
    rows.reserve(size_t(RecordCount()) + fresh_->size());
    for (int i = 0; i < RecordCount(); ++i) {
        Row &row = const_cast<Row &>(VisibleRow(i));
        if (!(*stale_)(row))
            rows.push_back(std::move(row));
    }
    for (Row &row : *fresh_)
        rows.push_back(std::move(row));
}

} // namespace tv
