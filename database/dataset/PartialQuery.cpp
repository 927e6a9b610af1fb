#include "database/dataset/PartialQuery.h"

namespace tv {

namespace {

qint64 AlignDown(qint64 v, qint64 align)
{
    const qint64 r = v % align;
    return r < 0 ? v - r - align : v - r;
}

} // namespace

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

void TPartialQuery::SetPaging(const QString &keyField, int pageRows, qint64 align, const QString &belowSql)
{
    key_ = keyField;
    pageRows_ = std::max(pageRows, 0);
    align_ = std::max<qint64>(align, 1);
    belowSql_ = belowSql;
    pagedSql_ = SQL();
}

bool TPartialQuery::PrefixServes() const
{
    // Another statement set since: its rows are not the ones below the floor.
    if (pageRows_ == 0 || belowSql_.isEmpty() || SQL() != pagedSql_ || Filtered() || Master() || !FindField(key_))
        return false;
    const QStringList parts = Sort().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return true;   // the view keeps the statement's order
    const QStringList words = parts.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Keys are unique: whatever follows the key cannot reorder.
    return words.size() == 2 && words[0].compare(key_, Qt::CaseInsensitive) == 0
           && words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
}

void TPartialQuery::ReadDown(bool below, std::optional<qint64> to, std::vector<Row> &rows)
{
    const size_t k = size_t(FindField(key_)->Index());
    bool edgeSet = to.has_value();
    qint64 edge = to.value_or(AllRows);
    int count = 0;
    QMap<QString, Variant> extra;
    if (below)
        extra.insert(QStringLiteral("PageFloor"), Variant(floor_));
    const bool cut = ReadWhile(below ? belowSql_ : SQL(), extra, rows, [&](const Row &r) {
        if (r[k].kind() != Variant::Kind::Int)
            return true;   // no key to page by: taken with its neighbours
        const qint64 v = r[k].toInt();
        if (edgeSet)
            return v >= edge;
        // A page ends at a multiple of align: whole blocks of keys.
        if (++count >= pageRows_) {
            edge = AlignDown(v, align_);
            edgeSet = true;
        }
        return true;
    });
    floor_ = cut ? edge : AllRows;
}

void TPartialQuery::LoadRows(std::vector<Row> &rows, const QList<Variant> &masterValues)
{
    if (stale_) {
        // Every loaded row is visible (no filter, no master range), in the
        // view's order: the sort then only merges the fresh rows in. The kept
        // rows are moved out, as the load's result replaces them.
        rows.clear();
        rows.reserve(size_t(RecordCount()) + fresh_->size());
        for (int i = 0; i < RecordCount(); ++i) {
            Row &row = const_cast<Row &>(VisibleRow(i));
            if (!(*stale_)(row))
                rows.push_back(std::move(row));
        }
        for (Row &row : *fresh_)
            rows.push_back(std::move(row));
        return;
    }
    if (!PrefixServes()) {
        TSqlQuery::LoadRows(rows, masterValues);
        floor_ = AllRows;
        return;
    }
    // A reload keeps the rows down to the floor reached, so the grid keeps
    // its place.
    rows.clear();
    ReadDown(false, Active() ? std::optional<qint64>(floor_) : std::nullopt, rows);
}

void TPartialQuery::Append(std::optional<qint64> to)
{
    if (!CanFetchMore() || IsEditing() || SQL() != pagedSql_)
        return;
    std::vector<Row> rows;
    ReadDown(true, to, rows);
    AppendLoadedRows(std::move(rows));
}

void TPartialQuery::FetchMore()
{
    Append(std::nullopt);
}

void TPartialQuery::FetchAll()
{
    Append(AllRows);
}

void TPartialQuery::BeforeViewChange()
{
    if (CanFetchMore() && !PrefixServes())
        FetchAll();
}

} // namespace tv
