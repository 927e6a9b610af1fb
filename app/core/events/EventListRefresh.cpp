#include "app/core/events/EventListRefresh.h"

#include "app/core/events/EventLists.h"
#include "database/Connection.h"
#include "database/dataset/PartialQuery.h"
#include <QSqlQuery>
#include <algorithm>

namespace tv {

namespace {

// One pass over the events up to :top, one digest text per block: rows,
// links, acknowledging users, acknowledgements and the latest of them (an
// acknowledgement given again is later than the ones before it). Kept to
// aggregates SQLite steps cheaply: the pass is most of the refresh.
QString DigestSql(bool oneGroup)
{
    return QStringLiteral(
               "with recursive b(lo) as (select 0 union all select lo + %1 from b where lo + %1 <= :top) "
               "select lo, (select count(*) || '|' || total(LinkID) || '|' || total(AckUser) || '|' || "
               "count(Acknowledge) || '|' || coalesce(max(Acknowledge), '') "
               "from Events where ID between b.lo and min(b.lo + %2, :top2)%3) from b")
        .arg(TEventListRefresh::BlockSize)
        .arg(TEventListRefresh::BlockSize - 1)
        .arg(oneGroup ? QStringLiteral(" and EventGroupID = :g") : QString());
}

bool Usable(TSqlQuery *q)
{
    return dynamic_cast<TPartialQuery *>(q) && q->Connection() && q->Connection()->Connected()
           && !q->Connection()->Dialect().isSqlServer();
}

qint64 GroupOf(TSqlQuery *q)
{
    const Variant g = q->Param(QLatin1String(EventGroupParam));
    try {
        return g.isNull() ? 0 : g.toInt();
    } catch (const std::exception &) {
        return -1;
    }
}

} // namespace

bool TEventListRefresh::Digests(TSqlQuery *eventQ, qint64 top, QHash<qint64, QString> &out) const
{
    QSqlQuery q = eventQ->Connection()->Prepare(DigestSql(groupId_ != 0));
    q.setForwardOnly(true);
    q.bindValue(QStringLiteral(":top"), top);
    q.bindValue(QStringLiteral(":top2"), top);
    if (groupId_ != 0)
        q.bindValue(QStringLiteral(":g"), groupId_);
    if (!q.exec())
        return false;
    out.clear();
    while (q.next())
        out.insert(q.value(0).toLongLong() / BlockSize, q.value(1).toString());
    return !q.lastError().isValid();
}

bool TEventListRefresh::Mark(TSqlQuery *eventQ, qint64 groupId)
{
    Forget();
    if (!Usable(eventQ))
        return false;
    groupId_ = groupId;
    try {
        top_ = eventQ->Connection()->ScalarValue(QStringLiteral("SELECT MAX(ID) FROM Events")).toInt();
    } catch (const std::exception &) {
        return false;
    }
    valid_ = Digests(eventQ, top_, digests_);
    return valid_;
}

bool TEventListRefresh::Refresh(TSqlQuery *eventQ)
{
    lastBlocks_ = 0;
    // Someone else reopened the query on other rows: the digests no longer
    // describe what it holds.
    if (!valid_ || !Usable(eventQ) || !eventQ->Active() || eventQ->SQL() != EventQText(groupId_ != 0)
        || GroupOf(eventQ) != groupId_)
        return false;
    qint64 top = 0;
    QHash<qint64, QString> now;
    try {
        top = eventQ->Connection()->ScalarValue(QStringLiteral("SELECT MAX(ID) FROM Events")).toInt();
    } catch (const std::exception &) {
        return false;
    }
    if (!Digests(eventQ, top, now))
        return false;
    QList<qint64> changed;
    for (auto it = now.constBegin(); it != now.constEnd(); ++it)
        if (digests_.value(it.key()) != it.value())
            changed << it.key();
    for (auto it = digests_.constBegin(); it != digests_.constEnd(); ++it)
        if (!now.contains(it.key()))
            changed << it.key();   // every row of the block's end is gone
    lastBlocks_ = int(changed.size());
    if (changed.isEmpty()) {
        top_ = top;
        return true;
    }
    std::sort(changed.begin(), changed.end());
    // Contiguous blocks read as one ID range.
    QList<std::pair<qint64, qint64>> ranges;
    for (qint64 b : changed) {
        if (!ranges.isEmpty() && ranges.last().second == b * BlockSize - 1)
            ranges.last().second = b * BlockSize + BlockSize - 1;
        else
            ranges.append({b * BlockSize, b * BlockSize + BlockSize - 1});
    }
    QStringList where;
    TSqlQuery read(QStringLiteral("EventDeltaQ"), eventQ->Connection());
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        where << QStringLiteral("Events.ID between :lo%1 and :hi%1").arg(i);
        read.SetParam(QStringLiteral("lo%1").arg(i), Variant(ranges[i].first));
        read.SetParam(QStringLiteral("hi%1").arg(i), Variant(ranges[i].second));
    }
    QString sql = EventQText(false);
    sql.truncate(sql.lastIndexOf(QLatin1Char('\n')));   // the select lines without the order line
    sql += QStringLiteral("\nWhere (") + where.join(QStringLiteral(" or ")) + QLatin1Char(')');
    if (groupId_ != 0) {
        sql += QStringLiteral(" and EventGroupID=:g");
        read.SetParam(QStringLiteral("g"), Variant(groupId_));
    }
    read.SetSQL(sql);
    read.SetFieldDefs(eventQ->FieldDefs());
    std::vector<TDataSet::Row> fresh;
    try {
        read.Open();
        fresh.reserve(size_t(read.RecordCount()));
        for (int r = 0; r < read.RecordCount(); ++r)
            fresh.push_back(read.VisibleRow(r));
    } catch (const std::exception &) {
        return false;
    }
    const TField *id = eventQ->FindField(QStringLiteral("ID"));
    if (!id)
        return false;
    const size_t k = size_t(id->Index());
    static_cast<TPartialQuery *>(eventQ)->ReplaceRows(
        [&ranges, k](const TDataSet::Row &row) {
            if (row[k].kind() != Variant::Kind::Int)
                return false;
            const qint64 v = row[k].toInt();
            for (const auto &[lo, hi] : ranges)
                if (v >= lo && v <= hi)
                    return true;
            return false;
        },
        std::move(fresh));
    digests_ = std::move(now);
    top_ = top;
    return true;
}

} // namespace tv
