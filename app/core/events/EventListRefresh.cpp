#include "app/core/events/EventListRefresh.h"

#include "app/core/events/EventLists.h"
#include "database/Connection.h"
#include "database/dataset/PartialQuery.h"
#include <QSqlQuery>
#include <algorithm>
#include <limits>

namespace tv {

namespace {

// One pass over the events up to :top, one digest text per block: rows,
// links, acknowledging users, acknowledgements and the latest of them (an
// acknowledgement given again is later than the ones before it). Kept to
// aggregates SQLite steps cheaply: the pass is most of the refresh. Integer
// sums, so the digest of rows held in memory is written the same way.
QString DigestSql(bool oneGroup)
{
    return QStringLiteral(
               "with recursive b(lo) as (select :base union all select lo + %1 from b where lo + %1 <= :top) "
               "select lo, (select count(*) || '|' || coalesce(sum(LinkID), 0) || '|' || coalesce(sum(AckUser), 0) "
               "|| '|' || count(Acknowledge) || '|' || coalesce(max(Acknowledge), '') "
               "from Events where ID between b.lo and min(b.lo + %2, :top2)%3) from b")
        .arg(TEventListRefresh::BlockSize)
        .arg(TEventListRefresh::BlockSize - 1)
        .arg(oneGroup ? QStringLiteral(" and EventGroupID = :g") : QString());
}

// The digest of a block without rows.
const QString EmptyDigest = QStringLiteral("0|0|0|0|");

bool Usable(TSqlQuery *q)
{
    return dynamic_cast<TPartialQuery *>(q) && q->Connection() && q->Connection()->Connected()
           && !q->Connection()->Dialect().isSqlServer();
}

qint64 FloorOf(TSqlQuery *q)
{
    const auto *paged = dynamic_cast<TPartialQuery *>(q);
    return paged ? paged->PageFloor() : TPartialQuery::AllRows;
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
    q.bindValue(QStringLiteral(":base"), std::max<qint64>(floor_, 0));   // a block bound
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
    if (!Usable(eventQ) || !eventQ->Active())
        return false;
    groupId_ = groupId;
    floor_ = FloorOf(eventQ);
    // The digests of the rows the list holds, as the database's pass writes
    // them: a block the database holds otherwise is read back.
    valid_ = Absorb(eventQ, std::numeric_limits<qint64>::max());
    return valid_;
}

bool TEventListRefresh::Absorb(TSqlQuery *eventQ, qint64 below)
{
    const TField *id = eventQ->FindField(QStringLiteral("ID"));
    const TField *link = eventQ->FindField(QStringLiteral("LinkID"));
    const TField *user = eventQ->FindField(QStringLiteral("AckUser"));
    const TField *ack = eventQ->FindField(QStringLiteral("Acknowledge"));
    if (!id || !link || !user || !ack)
        return false;
    struct Sums {
        qint64 rows = 0, links = 0, users = 0, acks = 0;
        QString latest;
    };
    QHash<qint64, Sums> blocks;
    auto number = [](const Variant &v) {
        try {
            return v.isNull() ? qint64(0) : v.toInt();
        } catch (const std::exception &) {
            return qint64(0);
        }
    };
    for (int r = 0; r < eventQ->RecordCount(); ++r) {
        const TDataSet::Row &row = eventQ->VisibleRow(r);
        const qint64 key = number(row[size_t(id->Index())]);
        if (key >= below)
            continue;
        Sums &b = blocks[key / BlockSize];
        ++b.rows;
        b.links += number(row[size_t(link->Index())]);
        b.users += number(row[size_t(user->Index())]);
        const Variant &a = row[size_t(ack->Index())];
        if (!a.isNull()) {
            ++b.acks;
            const QString text = a.toQVariant().toString();   // as stored
            if (text > b.latest)
                b.latest = text;
        }
    }
    for (auto it = blocks.constBegin(); it != blocks.constEnd(); ++it)
        digests_.insert(it.key(), QStringLiteral("%1|%2|%3|%4|%5")
                                      .arg(it->rows)
                                      .arg(it->links)
                                      .arg(it->users)
                                      .arg(it->acks)
                                      .arg(it->latest));
    return true;
}

bool TEventListRefresh::Refresh(TSqlQuery *eventQ)
{
    lastBlocks_ = 0;
    // Someone else reopened the query on other rows: the digests no longer
    // describe what it holds.
    if (!valid_ || !Usable(eventQ) || !eventQ->Active() || eventQ->SQL() != EventQText(groupId_ != 0)
        || GroupOf(eventQ) != groupId_)
        return false;
    // Pages read since the last comparison: their blocks are compared as
    // held. A floor that rose means the rows were read again otherwise.
    const qint64 floorNow = FloorOf(eventQ);
    if (floorNow > floor_)
        return false;
    if (floorNow < floor_) {
        if (!Absorb(eventQ, floor_))
            return false;
        floor_ = floorNow;
    }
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
        if (digests_.value(it.key(), EmptyDigest) != it.value())
            changed << it.key();
    for (auto it = digests_.constBegin(); it != digests_.constEnd(); ++it)
        if (!now.contains(it.key()) && it.value() != EmptyDigest)
            changed << it.key();   // every row of the block's end is gone
    lastBlocks_ = int(changed.size());
    if (changed.isEmpty())
        return true;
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
    QString sql = EventQSelectText();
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
    return true;
}

} // namespace tv
