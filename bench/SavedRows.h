#pragma once
// Log rows for the chart benchmarks: a variable's Saved<ID> table made and
// filled with one row a minute up to `end`, in the logger's stored form,
// straight through the sqlite3 C API.

#include "database/Connection.h"
#include "database/SqlDialect.h"
#include "database/tables/ObjectTables.h"
#include <benchmark/benchmark.h>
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

// The bare C-API read of one statement's rows, its texts bound in order:
// every row's time (column `timeCol`) parsed as the program parses it and
// its value (column `valueCol`) taken; the row count.
inline int RawReadRows(sqlite3 *db, const QByteArray &sql, const QList<QByteArray> &texts, int timeCol, int valueCol)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    for (int i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(st, i + 1, texts[i].constData(), int(texts[i].size()), SQLITE_STATIC);
    int rows = 0;
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        tv::TDateTime t = 0;
        tv::SqlDialect::parseStoredDateTime(
            QString::fromLatin1(reinterpret_cast<const char *>(sqlite3_column_text(st, timeCol))), t);
        sum += sqlite3_column_double(st, valueCol) + t;
        ++rows;
    }
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(st);
    return rows;
}

} // namespace tvbench
