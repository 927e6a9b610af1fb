// The event list on 100 000 Events rows of a real saved-data file: EventQ
// into the grid's model, the "Be-Ki" sort, the refresh that keeps the
// current row, and the events page from being shown to its first painted
// image (offscreen grab). Peers in the same run: the same statement stepped
// through raw sqlite3, SQLite sorting it, and a QTableView on Qt's
// QSqlQueryModel painted the same way.

#include "bench/WidgetBenchMain.h"
#include "app/core/MainForm.h"
#include "app/core/events/EventLists.h"
#include "app/ui/events/EventsPageView.h"
#include "common/IniFile.h"
#include "database/ColorSchema.h"
#include "database/Dm.h"
#include "database/vars/Var.h"
#include "tests/support/TestEnv.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace tv;

namespace {

constexpr int kRows = 100000;

struct Project {
    tvtest::ProgramFolder pf;
    std::unique_ptr<TMainForm> mf;
    std::unique_ptr<TDm> dm;
    QString dataFile;

    Project()
    {
        MsSqlMode = false;
        IniFile().WriteString("Users", "InitialAdminPassword", "Kezdő-Jelszó1");
        QDir().mkpath(pf.path("ADAT"));
        mf = std::make_unique<TMainForm>();
        dm = std::make_unique<TDm>();
        dm->Vars = mf->Vars;
        dm->ColorSchemaList = mf->ColorSchemaList;
        dm->DataModuleCreate();
        for (const char *g : {"Kazán", "Szivattyú", "Tűz"})
            dm->EventGroupT->AppendRecord({{"EventGroup", Variant(QString::fromUtf8(g))}});
        // Pairs: an odd row switches on, the next switches it off; both carry
        // the switch-on row's ID in LinkID.
        dm->ConnectData->Execute(
            QString("insert into Events (ATime, EventStr, EventGroupID, EventExpID, Alarm, ItIsOn, LinkID, Acknowledge) "
                    "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                    "select datetime('2026-01-01', '+' || i || ' seconds'), 'Esemény ' || i || ' szövege', "
                    "1 + i % 3, i % 50, i % 7 = 0, i % 2, i - (1 - i % 2), "
                    "case when i % 11 = 0 then datetime('2026-02-01') end from n")
                .arg(kRows));
        dataFile = dm->ConnectData->Database().databaseName();
        mf->ActivePageName = QStringLiteral("AlarmTab");
    }
};

Project *P = nullptr;

// Opening the list's tab: the first page (the newest rows, to a whole refresh
// block) into the model.
void BM_EventQIntoModel(benchmark::State &state)
{
    TDataSetModel model(Dm->EventQ);
    TEventLists *lists = P->mf->EventLists();
    lists->Bind();
    for (auto _ : state) {
        lists->EventViewPagesChange(0);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
    lists->Unbind();
}

void BM_Peer_Sqlite3Step(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(P->dataFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray sql = EventQText(false).toUtf8();
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++n;
        }
        sqlite3_finalize(st);
        state.counters["rows"] = n;
    }
    sqlite3_close(db);
}

// Arg 0: the sort of every row held; 1: the first click after opening, which
// reads the rows not read yet first (the list opens on its newest rows).
void BM_BeKiSort(benchmark::State &state)
{
    const bool first = state.range(0) == 1;
    TEventLists *lists = P->mf->EventLists();
    lists->Bind();
    lists->EventViewPagesChange(0);
    TDataSetModel model(Dm->EventQ);
    Dm->EventQ->FetchAll();
    for (auto _ : state) {
        state.PauseTiming();
        lists->EventsSortByTimeBtnClick();
        if (first)
            lists->EventViewPagesChange(0);
        state.ResumeTiming();
        lists->EventsSortByLinkIDClick();
    }
    state.counters["rows"] = Dm->EventQ->RecordCount();
    state.SetLabel(first ? "ours, first click: the rest read, then sorted" : "ours, every row held");
    lists->EventsSortByTimeBtnClick();
    lists->Unbind();
}

// Raw sqlite3 on the data file: the statement stepped to its end, the first
// column read.
void StepRaw(benchmark::State &state, const char *statement)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(P->dataFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, statement, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

void BM_Peer_SqliteOrderBy(benchmark::State &state)
{
    StepRaw(state, "select ID, LinkID from Events order by LinkID DESC, ID DESC");
}

// The refresh after a pass wrote events: arg 0 nothing changed; 1 five new
// rows and one older row acknowledged (the engine's and an operator's
// writes between two refreshes), on the list as the operator has it: opened
// and scrolled down to row 5 000 (the pages read so far). Arg 2 is the full
// re-run the refresh did before, on the same change, for comparison; 3 and 4
// are 0 and 1 with every row read (scrolled to the end).
void BM_RefreshKeepingRow(benchmark::State &state)
{
    const int mode = int(state.range(0));
    const bool whole = mode >= 2;
    const bool changes = mode == 1 || mode == 2 || mode == 4;
    TEventLists *lists = P->mf->EventLists();
    lists->Bind();
    lists->EventViewPagesChange(0);
    TDataSetModel model(Dm->EventQ);
    while (Dm->EventQ->RecordCount() <= 5000 && Dm->EventQ->CanFetchMore())
        Dm->EventQ->FetchMore();
    if (whole)
        Dm->EventQ->FetchAll();
    Dm->EventQ->SetRecNo(5000);
    const qint64 id = Dm->EventQ->FieldByName("ID")->AsInteger();
    double blocks = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (changes) {
            ++round;
            Dm->ConnectData->Execute(
                "insert into Events (ATime, EventStr, EventGroupID, EventExpID, Alarm, ItIsOn) "
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < 5) "
                "select datetime('now'), 'Új esemény ' || i, 1 + i % 3, i, 0, 1 from n");
            Dm->ConnectData->Execute("update Events set Acknowledge = datetime('now'), AckUser = 1 where ID = ?",
                                     {QVariant(kRows - 1000 * round)});
        }
        state.ResumeTiming();
        if (mode == 2) {
            Dm->EventQ->DisableControls();
            Dm->EventQ->Requery();
            Dm->EventQ->EnableControls();
        } else {
            lists->Refresh();
        }
        blocks += lists->EventRefresh().LastBlocksRead();
    }
    if (Dm->EventQ->FieldByName("ID")->AsInteger() != id)
        state.SkipWithError("current row lost");
    state.counters["blocks_read"] = blocks / double(state.iterations());
    state.counters["rows"] = Dm->EventQ->RecordCount();
    static const char *const labels[] = {
        "ours, nothing changed; aim <= 20 ms",
        "ours, 5 new rows + 1 acknowledgement; aim <= 20 ms",
        "the full re-run on the same change (before)",
        "ours, every row read, nothing changed",
        "ours, every row read, 5 new rows + 1 acknowledgement",
    };
    state.SetLabel(labels[mode]);
    lists->Unbind();
    Dm->ConnectData->Execute("delete from Events where ID > ?", {QVariant(kRows)});
    Dm->ConnectData->Execute("update Events set Acknowledge = case when ID % 11 = 0 then datetime('2026-02-01') end, "
                             "AckUser = null");
}

// The floor of the refresh: one pass of raw sqlite3 over the acknowledgement
// and link columns of every event (what any check for changed rows reads).
void BM_Floor_Sqlite3ColumnPass(benchmark::State &state)
{
    StepRaw(state, "select count(Acknowledge), total(AckUser), total(LinkID) from Events");
}

void BM_OpenToFirstPaint(benchmark::State &state)
{
    QTabWidget window;
    window.resize(1280, 800);
    auto *page = new TEventsPageView(P->mf.get(), &window);
    window.addTab(page, QStringLiteral("Események"));
    page->AlarmPages->setCurrentIndex(1);
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        P->mf->AlarmTabChange(false);
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        P->mf->AlarmTabChange(true);
        const QImage image = window.grab().toImage();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["rows"] = page->AlarmsView->model() ? page->AlarmsView->model()->rowCount() : 0;
    state.SetLabel("ours, the newest rows read; aim <= 50 ms");
    P->mf->AlarmTabChange(false);
}

void BM_Peer_QSqlQueryModelFirstPaint(benchmark::State &state)
{
    QTableView view;
    view.resize(1280, 800);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto *model = new QSqlQueryModel(&view);
        model->setQuery(EventQText(false), Dm->ConnectData->Database());
        view.setModel(model);
        const QImage image = view.grab().toImage();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(image.constBits());
        view.setModel(nullptr);
        delete model;
    }
    state.SetLabel("peer: QSqlQueryModel, 256 rows fetched");
}

} // namespace

BENCHMARK(BM_EventQIntoModel)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Peer_Sqlite3Step)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BeKiSort)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Peer_SqliteOrderBy)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RefreshKeepingRow)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Floor_Sqlite3ColumnPass)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenToFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Peer_QSqlQueryModelFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return tvbench::RunWidgetBenchmarks(argc, argv, [](const std::function<void()> &run) {
        Project project;
        P = &project;
        run();
        P = nullptr;
    });
}
