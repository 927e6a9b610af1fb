#pragma once
// Rows the alarm engine writes into the saved-data database (Events,
// Alarms). A pass collects them and writes them in one transaction with bound
// values; when a statement or the commit fails, the transaction is rolled
// back and every row stays for the next pass, so nothing is lost and nothing
// is written twice.

#include "common/DelphiFmt.h"
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace tv {

class TConnection;
class SqlDialect;

// The ID of a written Events row; 0 until its insert is committed.
struct TEventRowId {
    qint64 ID = 0;
};

class TEventStore {
public:
    // A switch-on row; the handle gets its ID once written.
    std::shared_ptr<TEventRowId> AddEventOn(TDateTime time, const QString &text, int groupId, int expId, bool alarm);
    // A switch-off row linked to its switch-on row: both rows then carry the
    // switch-on row's ID in LinkID. Without a written switch-on row no link
    // is made.
    void AddEventOff(TDateTime time, const QString &text, int groupId, int expId,
                     std::shared_ptr<TEventRowId> on);
    void AddAlarm(TDateTime time, const QString &message, std::optional<bool> alarm, bool acknowledge,
                  std::optional<int> userId);

    int Pending() const { return int(rows_.size()); }
    // Writes the pending rows in one transaction. False when nothing could be
    // written; the failure went to `error` with the text of the failing row,
    // and every row stays pending.
    bool Flush(TConnection *conn, const std::function<void(const QString &)> &error);
    // Most rows kept while the database refuses them; older ones are dropped.
    int MaxPending = 100000;

    static QString EventInsertSql(const SqlDialect &d);
    static QString AlarmInsertSql();
    static QString LinkUpdateSql();

private:
    enum class Kind { EventOn, EventOff, Alarm };
    struct Row {
        Kind kind;
        TDateTime time;
        QString text;
        int groupId = 0, expId = 0;
        std::optional<bool> alarm;
        bool acknowledge = false;
        std::optional<int> userId;
        std::shared_ptr<TEventRowId> id;    // EventOn: its own; EventOff: the switch-on row's
    };
    struct Prepared;
    void Push(Row r);
    void WriteRow(TConnection *conn, Row &r, bool sqlServer, Prepared &p);
    std::deque<Row> rows_;
    bool droppedReported_ = false;
};

} // namespace tv
