// A user form of 10 items with 10 000 records over 30 days, filtered on a
// date range and one equality: FilterQuery into the grid's model (aim: 100 ms
// or less), and the real form window from show() to its first painted image
// (offscreen grab). Peer in the same run: the same statement stepped through
// raw sqlite3.

#include "bench/WidgetBenchMain.h"
#include "app/core/MainForm.h"
#include "charts/forms/UrlapForm.h"
#include "charts/formsui/UrlapFormView.h"
#include "common/Clock.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/dataset/DataSetModel.h"
#include "tests/support/MainWindowProject.h"
#include "tests/support/TestEnv.h"
#include <QDir>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace tv;

namespace {

// At 259 seconds apart, 10000 records span 2590000 s, so the last one falls on 2026-03-30
// 23:26:40, within the 30 days and before the test clock.
constexpr int kRecords = 10000;

struct Project {
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject p;
    TDm *dm = nullptr;
    QString dataFile;

    Project()
    {
        // The clock is fixed before the program starts, so start-up and every form see the same
        // moment, just after the newest record.
        TClock::SetTestTime(QDateTime(QDate(2026, 3, 31), QTime(12, 0)));
        p.Start();
        dm = p.dm.get();
        dm->Connection->Execute("insert into UrLap (ID, UrlapName, DefIntervall, LastUp, Rights) "
                                "values (1, 'Mérési napló', 30, 1, 0)");
        // Item 1 gets type 5 and is the only one with Filter set; items 2 to 10 cycle through 3,
        // 4, 1, 2. The values inserted into Urlap1 below follow this cycle, so a change here needs
        // the same change there.
        for (int i = 1; i <= 10; ++i)
            dm->Connection->Execute(QString("insert into UrlapList (ID, UrlapID, Header, FieldType, FieldSize, Filter, "
                                            "FIndex) values (%1, 1, 'Oszlop %1', %2, 20, %3, %1)")
                                        .arg(i)
                                        .arg(i == 1 ? 5 : 1 + i % 4)
                                        .arg(i == 1 ? 1 : 0));
        TUrlapForm maker;   // the record and filter tables
        maker.UrlapID = 1;
        maker.FormActivate();
        maker.FormClose();
        // One recursive statement fills the table, for example i = 5 gives 00:21:35 on 1 March and
        // 'Gép 1'. Rontott is not set, and the peer's query relies on it being null.
        dm->ConnectData->Execute(
            QString("insert into Urlap1 (Idopont, UrlapList1, UrlapList2, UrlapList3, UrlapList4, UrlapList5, "
                    "UrlapList6, UrlapList7, UrlapList8, UrlapList9, UrlapList10) "
                    "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                    "select datetime('2026-03-01', '+' || (i * 259) || ' seconds'), 'Gép ' || (i % 4), "
                    "i % 100 * 0.5, datetime('2026-03-01', '+' || i || ' minutes'), i % 2, i, i % 100 * 0.5, "
                    "datetime('2026-03-01'), i % 2, i, i * 0.25 from n")
                .arg(kRecords));
        dataFile = dm->ConnectData->Database().databaseName();
    }
    // The program stops while the test time still holds; only then does the system clock return.
    ~Project()
    {
        p.Stop();
        TClock::UseSystemClock();
    }
    // Start 2026-03-10, end 2026-03-25 (the whole day), UrlapList1 = 'Gép 1'.
    static void Filter(TUrlapForm &f)
    {
        f.UrlapFilterT->Edit();
        f.UrlapFilterT->FieldByName("Idopont_StarT_")->SetAsDateTime(DateTimeFromQ(QDateTime(QDate(2026, 3, 10), QTime())));
        f.UrlapFilterT->FieldByName("Idopont_EnD_")->SetAsDateTime(DateTimeFromQ(QDateTime(QDate(2026, 3, 25), QTime())));
        f.UrlapFilterT->FieldByName("UrlapList1")->SetAsString("Gép 1");
        f.UrlapFilterT->Post();
    }
};

// Set by main around the run; the sqlite3 peer reads the data file's name through it.
Project *P = nullptr;

void BM_FilterQueryIntoModel(benchmark::State &state)
{
    TUrlapForm f;
    f.UrlapID = 1;
    f.FormActivate();
    Project::Filter(f);
    // The model is attached before the loop, so its reaction to each refill is part of the
    // measured time.
    TDataSetModel model(f.UrlapTableTQ);
    for (auto _ : state) {
        f.FilterQuery();
        benchmark::DoNotOptimize(model.rowCount());
    }
    // Should equal the peer's count. The range covers i = 3003 to 8339, and every fourth of those
    // is 'Gép 1', which makes 1334 rows.
    state.counters["rows"] = model.rowCount();
    f.FormClose();
}

void BM_Peer_Sqlite3Step(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(P->dataFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Times are stored as text and compare as text, so the upper bound 23:59:59.999 takes in the
    // whole last day.
    const char *sql = "select * from Urlap1 where Idopont >= ?1 and Idopont <= ?2 and UrlapList1 = ?3 "
                      "and Rontott is null order by idopont DESC";
    int rows = 0;
    for (auto _ : state) {
        // Prepared and finalized in each pass, so parsing and planning count towards the peer's
        // time too.
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, "2026-03-10 00:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, "2026-03-25 23:59:59.999", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, "Gép 1", -1, SQLITE_STATIC);
        rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Reading each column as text makes SQLite fetch and convert the values; stepping
            // alone would leave that work out.
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++rows;
        }
        sqlite3_finalize(st);
    }
    state.counters["rows"] = rows;
    sqlite3_close(db);
}

void BM_WindowFirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        auto logic = std::make_unique<TUrlapForm>();
        logic->UrlapID = 1;
        auto *w = new TUrlapFormView(std::move(logic));
        w->resize(1000, 600);
        w->show();
        // grab() renders the window at once, without waiting for the event loop to deliver a paint
        // event.
        benchmark::DoNotOptimize(w->grab());
        state.PauseTiming();
        w->close();
        // No event loop runs between passes, so a deletion deferred by close() is carried out
        // here, outside the timing, and windows do not pile up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_FilterQueryIntoModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_Sqlite3Step)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The project lives inside the callback, and P is cleared before its destructor runs.
    return tvbench::RunWidgetBenchmarks(argc, argv, [](const std::function<void()> &run) {
        Project p;
        P = &p;
        run();
        P = nullptr;
    });
}
