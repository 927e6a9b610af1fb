/*
 * Queues event and alarm rows in memory and writes them to the database in one transaction. The
 * Add calls append to rows_, and Flush walks the queue from the front through WriteRow, so rows
 * are inserted in the order they were added. A switch-on row and its switch-off row share a
 * TEventRowId: the insert of the first fills it and the second reads it, in the same flush or a
 * later one. Rows leave the queue after a successful commit, or from the front when it outgrows
 * MaxPending.
 */
#include "app/alarms/EventStore.h"

#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/dataset/Variant.h"
#include <QSqlError>
#include <QSqlQuery>
#include <optional>
#include <vector>

namespace tv {

// Statements prepared once per flush.
struct TEventStore::Prepared {
    std::optional<QSqlQuery> event, link, alarm;
};

namespace {
QVariant TimeValue(const SqlDialect &d, TDateTime t) { return Variant::fromDateTime(t).toQVariant(d); }
QVariant NullInt() { return QVariant(QMetaType::fromType<int>()); }
} // namespace

// WriteRow binds the seven placeholders by position, so a change of the column order here needs
// the same change there.
QString TEventStore::EventInsertSql(const SqlDialect &d)
{
    // SQL Server reports the generated key through OUTPUT; SQLite through
    // the driver's last insert ID.
    return QStringLiteral("INSERT INTO Events (ATime, EventStr, EventGroupID, EventExpID, Alarm, ItIsOn, LinkID)")
           + (d.isSqlServer() ? QStringLiteral(" OUTPUT INSERTED.ID") : QString())
           + QStringLiteral(" VALUES (?, ?, ?, ?, ?, ?, ?)");
}

QString TEventStore::AlarmInsertSql()
{
    return QStringLiteral("INSERT INTO Alarms (Idopont, Message2, Alarm, Acknowledge, UserId) VALUES (?, ?, ?, ?, ?)");
}

QString TEventStore::LinkUpdateSql() { return QStringLiteral("UPDATE Events SET LinkID=? WHERE ID=?"); }

std::shared_ptr<TEventRowId> TEventStore::AddEventOn(TDateTime time, const QString &text, int groupId, int expId,
                                                     bool alarm)
{
    auto id = std::make_shared<TEventRowId>();
    // The queued row and the caller share the handle, so it stays valid for a later AddEventOff
    // even when the row has left the queue.
    Push({Kind::EventOn, time, text, groupId, expId, alarm, false, std::nullopt, id});
    return id;
}

void TEventStore::AddEventOff(TDateTime time, const QString &text, int groupId, int expId,
                              std::shared_ptr<TEventRowId> on)
{
    Push({Kind::EventOff, time, text, groupId, expId, std::nullopt, false, std::nullopt, std::move(on)});
}

void TEventStore::AddAlarm(TDateTime time, const QString &message, std::optional<bool> alarm, bool acknowledge,
                           std::optional<int> userId)
{
    Push({Kind::Alarm, time, message, 0, 0, alarm, acknowledge, userId, nullptr});
}

void TEventStore::Push(Row r)
{
    rows_.push_back(std::move(r));
    // The oldest rows go first. A dropped switch-on row leaves its handle at 0, so its switch-off
    // row is later written with a null LinkID. The flag makes the next Flush report the loss.
    while (int(rows_.size()) > MaxPending) {
        rows_.pop_front();
        droppedReported_ = true;
    }
}

void TEventStore::WriteRow(TConnection *conn, Row &r, bool sqlServer, Prepared &p)
{
    // Prepares a statement at its first use and returns the same query afterwards, so a flush
    // without alarms never prepares the alarm insert.
    auto prepared = [&](std::optional<QSqlQuery> &q, const QString &sql) -> QSqlQuery & {
        if (!q)
            q = conn->Prepare(sql);
        return *q;
    };
    switch (r.kind) {
    case Kind::EventOn:
    case Kind::EventOff: {
        const bool on = r.kind == Kind::EventOn;
        // Stays 0 without a handle or while the switch-on row has no ID; LinkID is then bound as
        // null and the update below is skipped.
        const qint64 link = !on && r.id ? r.id->ID : 0;
        QSqlQuery &q = prepared(p.event, EventInsertSql(conn->Dialect()));
        q.addBindValue(TimeValue(conn->Dialect(), r.time));
        q.addBindValue(r.text);
        q.addBindValue(r.groupId);
        q.addBindValue(r.expId);
        q.addBindValue(on ? QVariant(int(r.alarm.value_or(false))) : NullInt());
        q.addBindValue(int(on));
        q.addBindValue(link > 0 ? QVariant(link) : NullInt());
        if (!q.exec())
            throw EDatabaseError(q.lastError().text());
        if (on) {
            // The key is needed before the commit, because a switch-off row further back in the
            // same queue may already link to it.
            QVariant key = sqlServer ? (q.next() ? q.value(0) : QVariant()) : q.lastInsertId();
            r.id->ID = key.toLongLong();
        } else if (link > 0) {
            // Both placeholders take the same key. If the switch-on row got ID 57, the switch-off
            // row was just inserted with LinkID 57, and this sets LinkID to 57 on row 57 itself.
            QSqlQuery &u = prepared(p.link, LinkUpdateSql());
            u.addBindValue(link);
            u.addBindValue(link);
            if (!u.exec())
                throw EDatabaseError(u.lastError().text());
        }
        return;
    }
    case Kind::Alarm: {
        QSqlQuery &q = prepared(p.alarm, AlarmInsertSql());
        q.addBindValue(TimeValue(conn->Dialect(), r.time));
        q.addBindValue(r.text);
        q.addBindValue(r.alarm ? QVariant(int(*r.alarm)) : NullInt());
        q.addBindValue(int(r.acknowledge));
        q.addBindValue(r.userId ? QVariant(*r.userId) : NullInt());
        if (!q.exec())
            throw EDatabaseError(q.lastError().text());
        return;
    }
    }
}

bool TEventStore::Flush(TConnection *conn, const std::function<void(const QString &)> &error)
{
    if (rows_.empty())
        return true;
    auto report = [&](const QString &t) {
        if (error)
            error(t);
    };
    if (droppedReported_) {
        // Cleared before the connection check, so a loss is reported even while offline, and once
        // rather than at each failing flush.
        droppedReported_ = false;
        report(QStringLiteral("Hiba a riasztási esemény tárolásakor.\rA legrégebbi várakozó sorok elvesztek."));
    }
    if (!conn || !conn->Connected())
        return false;
    const bool sqlServer = conn->Dialect().isSqlServer();
    // IDs handed out inside a transaction that is rolled back are void.
    std::vector<std::pair<TEventRowId *, qint64>> given;
    Prepared prepared;
    size_t i = 0;
    try {
        conn->BeginTrans();
    } catch (const std::exception &e) {
        report(QStringLiteral("Hiba a riasztási esemény tárolásakor.\r") + ExceptionText(e));
        return false;
    }
    try {
        for (; i < rows_.size(); ++i) {
            Row &r = rows_[i];
            // Noted before WriteRow can change it, so the rollback path can put the old value
            // back.
            const qint64 before = r.kind == Kind::EventOn ? r.id->ID : 0;
            if (r.kind == Kind::EventOn)
                given.emplace_back(r.id.get(), before);
            WriteRow(conn, r, sqlServer, prepared);
        }
        // The commit stands inside the try, so its failure also rolls back and keeps the rows. By
        // then i equals rows_.size(), and the general message prefix is used.
        conn->CommitTrans();
    } catch (const std::exception &e) {
        // A failing rollback is swallowed, so the IDs are still restored and the first error is
        // the one reported.
        try {
            conn->RollbackTrans();
        } catch (const std::exception &) {
        }
        // Without this, a later switch-off row could link to a key whose insert was undone.
        for (auto &[id, before] : given)
            id->ID = before;
        QString prefix = QStringLiteral("Hiba a riasztási esemény tárolásakor.\r");
        if (i < rows_.size()) {
            switch (rows_[i].kind) {
            case Kind::EventOn: prefix = QStringLiteral("EventXT EventsT post error$ "); break;
            case Kind::EventOff: prefix = QStringLiteral("EventsT EventOff append error: "); break;
            case Kind::Alarm: break;
            }
        }
        report(prefix + ExceptionText(e));
        return false;
    }
    rows_.clear();
    return true;
}

} // namespace tv
