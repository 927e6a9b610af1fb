#pragma once
// Log rows for the chart benchmarks: a variable's Saved<ID> table made and
// filled with one row a minute up to `end`, in the logger's stored form,
// straight through the sqlite3 C API.

#include "database/Connection.h"
#include "database/SqlDialect.h"
#include "database/tables/ObjectTables.h"
#include <sqlite3.h>
#include <functional>

namespace tvbench {

inline void FillMinuteRows(tv::TConnection *data, int varId, tv::TDateTime end, int minutes,
                           const std::function<double(int minutesBack)> &value)
{
    tv::TSavedTableNeed need;
    need.varId = varId;
    need.saveFlag = 0;
    tv::CheckSavedTable(data, need);
    sqlite3 *db = nullptr;
    sqlite3_open(data->Database().databaseName().toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = "INSERT INTO Saved" + QByteArray::number(varId) + " (Idopont, AValue) VALUES (?, ?)";
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    for (int i = minutes; i > 0; --i) {
        const QByteArray t = tv::SqlDialect::storedDateTime(end - i / 1440.0, true).toUtf8();
        sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 2, value(i));
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace tvbench
