#pragma once
// A query whose reload may be partial: the lists that refresh often read
// back only the rows that changed and hand them over here. The reload runs
// as the dataset's own Requery (current row kept by key, filter and sort
// applied, the grids told once), with the rows it keeps taken from memory
// instead of the database.
//
// It may also load in pages: a long list shows its first screenful without
// reading every row, and reads the rest as the grid scrolls down or as soon
// as a sort, filter or search needs them.

#include "database/dataset/DataSet.h"
#include <functional>
#include <limits>
#include <optional>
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

    // Paged load, for a statement ordered by the integer `keyField`
    // descending. Open reads at least `pageRows` rows and then on to a key
    // that is a multiple of `align`, so the rows held are exactly those whose
    // key is at or above PageFloor(); a reload keeps that floor. `belowSql`
    // is the statement narrowed to keys below the parameter :PageFloor; the
    // next page comes from it. pageRows 0 turns paging off. While the sort
    // is not the key descending, or a filter or master is set, every row is
    // read at once, as with another statement set after this call.
    void SetPaging(const QString &keyField, int pageRows, qint64 align, const QString &belowSql);
    static constexpr qint64 AllRows = std::numeric_limits<qint64>::min();
    // Every row of the statement whose key is at or above this is loaded;
    // AllRows once nothing is left to read.
    qint64 PageFloor() const { return floor_; }
    bool CanFetchMore() const override { return Active() && floor_ != AllRows; }
    void FetchMore() override;
    void FetchAll() override;

protected:
    void LoadRows(std::vector<Row> &rows, const QList<Variant> &masterValues) override;
    void BeforeViewChange() override;

private:
    // Whether the rows down to the floor are the view's first rows.
    bool PrefixServes() const;
    // Reads in key-descending order from the statement (or from below the
    // floor): down to `to` when given, else a page; sets the floor.
    void ReadDown(bool below, std::optional<qint64> to, std::vector<Row> &rows);
    void Append(std::optional<qint64> to);
    const std::function<bool(const Row &)> *stale_ = nullptr;
    std::vector<Row> *fresh_ = nullptr;
    QString key_;
    QString belowSql_;
    QString pagedSql_;   // the statement the paging was set for
    int pageRows_ = 0;
    qint64 align_ = 1;
    qint64 floor_ = AllRows;
};

} // namespace tv
