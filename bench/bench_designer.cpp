// The map designer offscreen on a real project: a page of 500 mixed controls
// (texts and shapes) with 5 000 more Controls rows of other maps, which every
// snapshot copies.
//   - rubber-band selecting the 500 (aim <= 200 ms);
//   - dragging them (aim <= 200 ms): the "Move object" snapshot, the 500 rows
//     stored and the widget work, each printed beside the whole;
//   - undoing the move by Ctrl+Z (aim <= 200 ms);
//   - pasting the 500 (aim <= 500 ms);
//   - the peer: a bare bound INSERT ... SELECT of the same rows into an
//     attached file, and 500 bound UPDATEs in one transaction, over the
//     sqlite3 C API.

#include "bench/WidgetBenchMain.h"
#include "app/core/MainForm.h"
#include "common/IniFile.h"
#include "controls/KvScrollBox.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "designer/DesignPanel.h"
#include "designer/DesignerWidgets.h"
#include "designer/Resizer.h"
#include "designer/actions/DesignerActions.h"
#include "maps/MapPages.h"
#include "tests/support/MainWindowProject.h"
#include "tests/support/TestEnv.h"
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace tv;

namespace {

// The peer copies both groups, 500 + 5 000 = 5 500 rows, while the mouse benchmarks touch the
// page's 500 alone. BM_RubberBand500 compares its selection with kPage, so the layout and the size
// of the band must follow a change here.
constexpr int kPage = 500, kOther = 5000;

// One running program with a built map page, shared by the benchmarks below. Members go in reverse
// order of declaration, so the main window project w is destroyed before its folder pf.
struct Project {
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject w;
    TMainForm *mf = nullptr;
    TDm *dm = nullptr;
    std::unique_ptr<QTabWidget> tabs;
    TMapPages *pages = nullptr;
    std::unique_ptr<TDesignerActions> actions;
    TDesignerWidgets *widgets = nullptr;
    int map = 0;

    // The order matters: settings and the data folder come before Start(), the control rows before
    // the pages that are built from them, and designer mode last, when there is a page to design
    // on.
    Project()
    {
        // Must be off: the rows below are written in SQLite's dialect, and the peers open the same
        // file with the sqlite3 API.
        MsSqlMode = false;
        IniFile().WriteString("Users", "InitialAdminPassword", "Kezdő-Jelszó1");
        QDir().mkpath(pf.path("ADAT"));
        w.Start();
        w.LogIn(100);
        mf = w.mf.get();
        dm = w.dm.get();
        map = int(dm->MapsT->FieldByName("ID")->AsInteger());
        TConnection &c = *dm->Connection;
        // The project's own controls would upset the count that BM_RubberBand500 checks. In both
        // inserts below n runs from 0 to the bound value inclusive, hence kPage - 1 for 500 rows.
        c.Execute("delete from controls");
        // 25 x 20 controls 30 x 20 on a 40 px grid, texts and shapes by turns.
        c.Execute("insert into controls (MapID, Xpoz, YPoz, Width, Height, ControlType, ControlType2, Caption, "
                  "FontName, FontSize, Zorder) "
                  "with recursive n(i) as (select 0 union all select i + 1 from n where i < ?) "
                  "select ?, 20 + (i % 25) * 40, 20 + (i / 25) * 40, 30, 20, case i % 2 when 0 then '1' else '2' end, "
                  "0, 'T' || i, 'Arial', 8, i + 1 from n",
                  {kPage - 1, map});
        // Rows of maps without a page: copied by every snapshot, never built.
        c.Execute("insert into controls (MapID, Xpoz, YPoz, Width, Height, ControlType, ControlType2, Caption, "
                  "FontName, FontSize, Zorder) "
                  "with recursive n(i) as (select 0 union all select i + 1 from n where i < ?) "
                  "select 100000 + i / 500, (i % 25) * 40, (i / 25) * 40, 30, 20, '1', 0, 'M' || i, 'Arial', 8, i "
                  "from n",
                  {kOther - 1});
        // The rows went in by plain SQL, past this dataset, so it has to read them again before
        // the pages are built.
        dm->ControlsT->Requery();
        tabs = std::make_unique<QTabWidget>();
        tabs->resize(1280, 1000);
        pages = new TMapPages(mf, tabs.get());
        mf->MapScreens = pages;
        actions = std::make_unique<TDesignerActions>(mf);
        widgets = new TDesignerWidgets(mf, actions.get(), pages);
        // The mouse positions in selectAll() are fixed pixels worked out from the rows'
        // coordinates, which holds at a scale of 1.
        mf->FZoom = 1;
        pages->InsertMapControls(1, true);
        tabs->show();
        // Ctrl+Z in BM_UndoMove500 depends on keyboard focus, and Qt gives that to a widget in the
        // active window.
        tabs->activateWindow();
        QTest::qWaitForWindowActive(tabs.get());
        tabs->setCurrentWidget(pages->FindMapPage(1, map));
        mf->ActivePageName = "TerkepTab";
        mf->TervezoModClick(true);
        widgets->DesignPanel->SnapToGridBtn->setChecked(true);
        widgets->DesignPanel->SelectOption->setChecked(true);
    }
    // The actions and the tabs were built on the main form, so they go before Stop() ends the
    // program under them.
    ~Project()
    {
        actions.reset();
        tabs.reset();
        w.Stop();
    }
    TcyResizer *ov() const { return widgets->cyResizer1; }
    // The band starts on free ground, as the first control lies at (20, 20). The last one, i =
    // 499, lies at (20 + 24 * 40, 20 + 19 * 40) = (980, 780) and ends at (1010, 800), so a corner
    // at (1100, 900) still takes in the whole page after a drag by 8.
    void selectAll()
    {
        ov()->Clear();
        QTest::mousePress(ov(), Qt::LeftButton, {}, QPoint(2, 2));
        QTest::mouseMove(ov(), QPoint(1100, 900));
        QTest::mouseRelease(ov(), Qt::LeftButton, {}, QPoint(1100, 900));
    }
    // A drag of the whole selection by d pixels, from the middle of the first.
    void dragBy(int d)
    {
        // Needs a selection, so selectAll() comes first. The point is read from the control's
        // present place, which lets drags follow one another.
        const QPoint from = ov()->RectOf(ov()->Control(0)).center();
        QTest::mousePress(ov(), Qt::LeftButton, {}, from);
        QTest::mouseMove(ov(), from + QPoint(d, d));
        QTest::mouseRelease(ov(), Qt::LeftButton, {}, from + QPoint(d, d));
    }
};

// Built by the first benchmark that asks for it, so a filtered run also gets its project. main()
// resets it, so that the widgets do not live on until static destruction.
std::unique_ptr<Project> current;
Project &project()
{
    if (!current)
        current = std::make_unique<Project>();
    return *current;
}

double ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

void BM_RubberBand500(benchmark::State &state)
{
    // Fetched before the loop: the first call builds the whole project, which must not count as
    // selecting time.
    Project &p = project();
    for (auto _ : state) {
        p.selectAll();
        if (p.ov()->Count() != kPage)
            state.SkipWithError("not every control was selected");
    }
    state.counters["selected"] = p.ov()->Count();
    state.SetLabel("ours; aim: <= 200 ms");
}

// Times the whole drag, then repeats two of its parts with the benchmark's clock stopped. The
// direction changes each round, so an even number of rounds ends where it began.
void BM_Drag500(benchmark::State &state)
{
    Project &p = project();
    p.selectAll();
    int d = 8;
    double snapshot = 0, rows = 0, whole = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        p.dragBy(d);
        whole += ms(t);
        d = -d;
        // The shares of the same step, measured apart.
        state.PauseTiming();
        t.restart();
        p.mf->MakeUndo("Move object");
        snapshot += ms(t);
        p.ov()->MoveSelection(4, 4);   // moved apart from a drag: the rows change
        t.restart();
        p.mf->SavePositions();
        rows += ms(t);
        // Moves back and stores again, outside the rows timer, so that the next drag starts from
        // where this one ended.
        p.ov()->MoveSelection(-4, -4);
        p.mf->SavePositions();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["snapshot_ms"] = snapshot / n;
    state.counters["rows_ms"] = rows / n;
    // Not measured but left over: a drag of 150 ms with a snapshot of 40 and rows of 60 gives 50
    // ms. As the parts come from separate runs, noise can shift this value.
    state.counters["widgets_ms"] = (whole - snapshot - rows) / n;
    state.SetLabel("ours; aim: <= 200 ms");
}

// Each round makes a fresh move with the clock stopped, so the timed part is the key press and the
// undo it sets off.
void BM_UndoMove500(benchmark::State &state)
{
    Project &p = project();
    int d = 8;
    for (auto _ : state) {
        state.PauseTiming();
        // Selected anew each round, since dragBy() needs a selection and the undo before it is not
        // relied on to keep one.
        p.selectAll();
        p.dragBy(d);
        d = -d;
        p.ov()->setFocus();
        state.ResumeTiming();
        QTest::keyClick(p.ov(), Qt::Key_Z, Qt::ControlModifier);
    }
    state.SetLabel("ours, Ctrl+Z; aim: <= 200 ms");
}

// Copying and deleting are kept out of the time; what counts is the paste of the 500.
void BM_Paste500(benchmark::State &state)
{
    Project &p = project();
    for (auto _ : state) {
        state.PauseTiming();
        p.selectAll();
        p.actions->toolCopyBtnClick();
        state.ResumeTiming();
        p.actions->PasteItemClick(5);
        state.PauseTiming();
        // The copies go again, so every round pastes onto the same page.
        p.actions->toolDeleteBtnClick();
        state.ResumeTiming();
    }
    state.SetLabel("ours; aim: <= 500 ms");
}

// The peer: the same file with the sqlite3 C API, a history file attached.
void BM_PeerInsertSelect(benchmark::State &state)
{
    // The project must exist before the file is opened by its path, or there would be no controls
    // to copy.
    Project &p = project();
    sqlite3 *db = nullptr;
    sqlite3_open((DbPath + DbName).toUtf8().constData(), &db);
    const QByteArray peer = p.pf.path("peer_history.db").toUtf8();
    sqlite3_stmt *attach = nullptr;
    // The file name is bound, so its characters need no quoting; SQLite creates the attached file
    // if it does not exist.
    sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS h", -1, &attach, nullptr);
    sqlite3_bind_text(attach, 1, peer.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_step(attach);
    sqlite3_finalize(attach);
    int level = 0;
    for (auto _ : state) {
        // A table name cannot be bound, so it goes into the text. Tables of earlier rounds stay,
        // hence a new name each time: h.U1, h.U2 and so on.
        const QByteArray table = "h.U" + QByteArray::number(++level);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // WHERE 0 matches no row, so this takes over the columns alone; the rows follow in the
        // bound INSERT, within the same transaction.
        sqlite3_exec(db, ("CREATE TABLE " + table + " AS SELECT * FROM controls WHERE 0").constData(), nullptr,
                     nullptr, nullptr);
        sqlite3_stmt *ins = nullptr;
        sqlite3_prepare_v2(db, ("INSERT INTO " + table + " SELECT * FROM controls WHERE ID > ?").constData(), -1,
                           &ins, nullptr);
        sqlite3_bind_int(ins, 1, 0);
        sqlite3_step(ins);
        sqlite3_finalize(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    state.SetLabel("peer: bare bound INSERT ... SELECT of 5 500 rows into an attached file");
}

void BM_PeerUpdate500(benchmark::State &state)
{
    Project &p = project();
    sqlite3 *db = nullptr;
    sqlite3_open((DbPath + DbName).toUtf8().constData(), &db);
    QList<int> ids;
    {
        // The block ends the query before the other connection begins to write, so no open read
        // stands in its way.
        TSqlQuery q("Q", p.dm->Connection);
        q.SetSQL("select ID from controls where mapid=" + QString::number(p.map));
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            ids << int(q.Fields(0)->AsInteger());
    }
    // Alternates between 4 and -4, so that ten rounds leave the positions as they were.
    int d = 4;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *up = nullptr;
        sqlite3_prepare_v2(db, "UPDATE controls SET Xpoz = Xpoz + ?, YPoz = YPoz + ? WHERE ID = ?", -1, &up, nullptr);
        for (int id : ids) {
            sqlite3_bind_int(up, 1, d);
            sqlite3_bind_int(up, 2, d);
            sqlite3_bind_int(up, 3, id);
            sqlite3_step(up);
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(up);
        }
        sqlite3_finalize(up);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        d = -d;
    }
    sqlite3_close(db);
    state.SetLabel("peer: 500 bound UPDATEs in one transaction");
}

// The benchmarks share one project in this order, so each has to leave the page as it found it.
// Undo and paste do so every round; the drag and the peer's updates need the even counts given
// here: five times +8 and five times -8 make 0.
BENCHMARK(BM_RubberBand500)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Drag500)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_UndoMove500)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Paste500)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeerInsertSelect)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PeerUpdate500)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

// The project is released inside the callback, right after the run, and not at the program's end.
int main(int argc, char **argv)
{
    return tvbench::RunWidgetBenchmarks(argc, argv, [](const std::function<void()> &run) {
        run();
        current.reset();
    });
}
