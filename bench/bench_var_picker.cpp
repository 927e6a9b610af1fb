// The variable picker over 20 000 logged variables of a real project,
// offscreen: opening to the first painted grid, and "Block12" typed into the
// block filter then taken back with backspaces, each keystroke timed until
// the grid has repainted. Aim: a keystroke within 30 ms.

#include "bench/WidgetBenchMain.h"
#include "controls/FilterRow.h"
#include "database/dataset/DataSet.h"
#include "settings/VarFindFormView.h"
#include "support/ProjectFixture.h"
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstdio>

using namespace tv;

namespace {

constexpr int kVariables = 20000;
constexpr double kAimMs = 30;
tvtest::Project *g_project = nullptr;

// Generates the rows inside SQLite with a recursive query, i running from 1 to kVariables. With i
// % 200 there are 200 blocks of 100 variables. The text "Block12" occurs in Block12 and in
// Block120 to Block129, which is 1 100 rows.
void Fill(tvtest::Project &p)
{
    p.dm->Connection->Execute(
        QString("insert into ValuesSets (PlcID, Block, ValueName, TypeI, FCode, WordNo, BitNo, Scale, SaveFlag) "
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                "select %2, 'Block' || (i % 200), 'Ertek_' || i, 3, 3, i, 0, 1, 0 from n")
            .arg(kVariables)
            .arg(p.dm->PlcT->FieldByName("ID")->AsInteger()));
    // The INSERT went past the dataset, so it has to read the table again to see the new rows.
    p.dm->ValuesSetsT->Requery();
}

TVarFindOptions Monitor()
{
    TVarFindOptions o;
    o.Mode = TVarFindMode::Monitor;
    // The views here are local variables and are destroyed at the end of their scope, so they must
    // not free themselves on closing as well.
    o.FreeOnClose = false;
    return o;
}

void Painted(TVarFindFormView &v)
{
    // repaint() paints at once, where update() would only queue it; the cost of painting thus
    // falls inside the timed section.
    v.VarView->viewport()->repaint();
}

void BM_OpenToFirstPaint(benchmark::State &state)
{
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        TVarFindFormView v(Monitor(), {}, {});
        v.resize(900, 600);
        v.show();
        Painted(v);
        // Taken before the view is destroyed, so worst_ms leaves out the teardown that the
        // benchmark's own time includes.
        worst = std::max(worst, t.nsecsElapsed() / 1e6);
    }
    state.counters["worst_ms"] = worst;
}

void BM_KeystrokeBlock12(benchmark::State &state)
{
    TVarFindFormView v(Monitor(), {}, {});
    v.resize(900, 600);
    v.show();
    Painted(v);
    QLineEdit *block = v.FilterRow->Edit(TVarFindForm::ColBlock);
    const QString text = QStringLiteral("Block12");
    double worst = 0, total = 0;
    int keys = 0;
    for (auto _ : state) {
        // Times one key press together with the repaint after it and adds it to the totals.
        auto key = [&](auto press) {
            QElapsedTimer t;
            t.start();
            press();
            Painted(v);
            const double ms = t.nsecsElapsed() / 1e6;
            worst = std::max(worst, ms);
            total += ms;
            ++keys;
        };
        // Seven characters and seven backspaces make 14 keystrokes a round, 70 in five rounds. The
        // filter is empty again at the end, so each round starts alike with the same view.
        for (QChar c : text)
            key([&] { QTest::keyClick(block, c.toLatin1()); });
        for (int i = 0; i < text.size(); ++i)
            key([&] { QTest::keyClick(block, Qt::Key_Backspace); });
    }
    state.counters["mean_ms"] = keys ? total / keys : 0;
    state.counters["worst_ms"] = worst;
    std::printf("picker keystroke over %d variables: mean %.2f ms, worst %.2f ms (aim <= %.0f ms)\n", kVariables,
                keys ? total / keys : 0, worst, kAimMs);
}

BENCHMARK(BM_OpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_KeystrokeBlock12)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return tvbench::RunWidgetBenchmarks(argc, argv, [](const std::function<void()> &run) {
        // The project is local to this callback, so the benchmarks have to run inside it, through
        // run(), while the project is alive.
        tvtest::Project p;
        g_project = &p;
        Fill(p);
        run();
        g_project = nullptr;
    });
}
