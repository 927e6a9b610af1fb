// The designer's property dialogs offscreen on a real project of 20 000
// variables, 50 maps and 100 colour schemas, with one control of each kind
// (a 50-vertex polygon among them). Per dialog: the designer's double click
// until the dialog is shown and painted once, then Cancel; the first open
// and the median of 20 (aim <= 100 ms each), the first after a pause of
// 200 ms in designer mode as an operator makes. The peer: a bare QDialog with
// the same number of editors, shown and painted.
//
// A dialog is one row of kDialogs: its name, the control row and the editor
// count of its peer.

#include "bench/WidgetBenchMain.h"
#include "app/core/MainForm.h"
#include "app/ui/expression_builder/ExpressionFormView.h"
#include "common/IniFile.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "designer/PropertyDialogs.h"
#include "designer/PropertyFrame.h"
#include "designer/actions/DesignCommands.h"
#include "designer/actions/DesignerActions.h"
#include "maps/MapPages.h"
#include "maps/runtime/PolyPoints.h"
#include "tests/support/MainWindowProject.h"
#include "tests/support/TestEnv.h"
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace tv;

namespace {

constexpr int kVariables = 20000, kMaps = 50, kSchemas = 100;

struct DialogRow {
    const char *name;          // the benchmark's name
    QList<QPair<QString, QVariant>> row;
    int peerEditors;           // line edits and lists of its bare peer
};

QString polygon50()
{
    TPoints p;
    for (int i = 0; i < 50; ++i)
        p << QPoint(i * 4, (i % 2) * 50);
    return PolyPointsToStr(p);
}

// Ten picture files of the program folder's "KÉPEK" (written at start-up).
QString tenPictures()
{
    QString list;
    for (int i = 0; i < 10; ++i)
        list += QStringLiteral("KÉPEK/kep%1.png;\r\n").arg(i);
    return list;
}

// 32 table definitions, one a line.
QString definitions32()
{
    QString t;
    for (int i = 0; i < 32; ++i)
        t += "Oszlop " + QString::number(i) + "\t°C\t-2\tSúgó\t<\t\t60\tFalse\r\n";
    return t;
}

const QList<DialogRow> &dialogs()
{
    static const QList<DialogRow> rows = {
        {"Shape", {{"ControlType", "2"}, {"DisplayContent", 6}, {"Files", polygon50()}}, 70},
        {"Button", {{"ControlType", "3"}, {"ClickOperation", 0}}, 75},
        {"BarGraph", {{"ControlType", "5"}, {"CaptionValue", "B1.V100"}}, 50},
        {"Meter", {{"ControlType", "7"}, {"StartAngle", 120}, {"EndAngle", 420}, {"Width", 120}}, 50},
        {"Label", {{"ControlType", "1"}, {"ControlType2", 2}, {"Caption", "A\r\nB\r\nC"}}, 45},
        {"Image", {{"ControlType", "6"}, {"Caption", tenPictures()}}, 25},
        {"Value", {{"ControlType", "4"}, {"CaptionValue", "B0.V0"}, {"Alignment", 8}}, 55},
        {"Chart", {{"ControlType", "8"}, {"DisplayContent", 4}, {"CaptionValueMax", "32"}, {"CaptionValueMin", "32"},
                   {"Caption", definitions32()}, {"CaptionValue", definitions32()}}, 45},
    };
    return rows;
}

struct Project {
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject w;
    TMainForm *mf = nullptr;
    TDm *dm = nullptr;
    std::unique_ptr<QTabWidget> tabs;
    TMapPages *pages = nullptr;
    std::unique_ptr<TDesignerActions> actions;
    std::unique_ptr<TDesignCommands> cmd;
    std::unique_ptr<TPropertyDialogs> opener;
    int map = 0;
    QList<int> ids;   // one control per row of dialogs()

    Project()
    {
        w.StartAsAdmin(pf.path());
        mf = w.mf.get();
        dm = w.dm.get();
        map = int(dm->MapsT->FieldByName("ID")->AsInteger());
        QDir().mkpath(pf.path("KÉPEK"));
        for (int i = 0; i < 10; ++i) {
            QImage img(64, 48, QImage::Format_RGB32);
            img.fill(QColor::fromHsv(i * 36, 200, 200));
            img.save(pf.path(QStringLiteral("KÉPEK/kep%1.png").arg(i)), "PNG");
        }
        TConnection &c = *dm->Connection;
        c.Execute("delete from controls");
        c.Execute("insert into ValuesSets (PlcID, Block, ValueName, LongName, TypeI, FCode, WordNo, BitNo, Scale, "
                  "SaveFlag) with recursive n(i) as (select 0 union all select i + 1 from n where i < ?) "
                  "select 1, 'B' || (i / 100), 'V' || i, 'B' || (i / 100) || '.V' || i, 2, 3, i, 0, 1, i % 2 from n",
                  {kVariables - 1});
        c.Execute("insert into Maps (MapName, Color, MapIndex) with recursive n(i) as (select 0 union all "
                  "select i + 1 from n where i < ?) select 'Térkép ' || i, 16777215, i + 10 from n",
                  {kMaps - 2});
        c.Execute("insert into ColorSchema (SchemaName) with recursive n(i) as (select 0 union all "
                  "select i + 1 from n where i < ?) select 'Séma ' || i from n",
                  {kSchemas - 1});
        for (TDataSet *t : {static_cast<TDataSet *>(dm->ValuesSetsT), static_cast<TDataSet *>(dm->SavedFieldsT),
                            static_cast<TDataSet *>(dm->MapsT), static_cast<TDataSet *>(dm->ColorSchemaT)})
            t->Requery();
        for (const DialogRow &d : dialogs()) {
            QList<QPair<QString, Variant>> r{{"MapID", map}, {"Xpoz", 20}, {"YPoz", 20}, {"Width", 200},
                                             {"Height", 50}, {"FontName", "Arial"}, {"FontSize", 8}};
            for (const auto &[k, v] : d.row)
                r << qMakePair(k, Variant(v.toString()));
            dm->ControlsT->AppendRecord(r);
            ids << int(dm->ControlsT->FieldByName("ID")->AsInteger());
        }
        tabs = std::make_unique<QTabWidget>();
        tabs->resize(1280, 1000);
        pages = new TMapPages(mf, tabs.get());
        mf->MapScreens = pages;
        actions = std::make_unique<TDesignerActions>(mf);
        cmd = std::make_unique<TDesignCommands>(mf, *actions);
        TPropertyDialogContext ctx;
        ctx.Core = mf;
        ctx.MapTab = tabs.get();
        ctx.CheckEdit = [](QLineEdit *e, QLabel *l) { return CheckExpressionEdit(e, l); };
        opener = std::make_unique<TPropertyDialogs>(ctx);
        cmd->SetPropertyOpener(opener.get());
        mf->FZoom = 1;
        pages->InsertMapControls(1, true);
        tabs->show();
        (void)QTest::qWaitForWindowExposed(tabs.get());
        mf->TervezoModClick(true);
        // The operator's pause before the first double click: what the mode
        // switch leaves to the idle event loop runs here, as on a screen.
        QTest::qWait(200);
    }
    ~Project()
    {
        cmd.reset();
        opener.reset();
        actions.reset();
        tabs.reset();
        w.Stop();
    }
    // Double click to shown and painted once; the dialog is cancelled after.
    double openOnce(int id)
    {
        TDesignSelection s;
        s.MapID = map;
        TDesignItem it;
        it.ID = id;
        s.Items << it;
        QElapsedTimer t;
        t.start();
        cmd->cyResizer1DblClick(s, [](bool) {});
        auto *d = qobject_cast<TPropertyFrame *>(CurrentPropertyDialog());
        if (!d)
            return -1;
        (void)QTest::qWaitForWindowExposed(d);
        d->grab();
        const double ms = t.nsecsElapsed() / 1e6;
        d->reject();
        delete d;
        return ms;
    }
};

std::unique_ptr<Project> current;
Project &project()
{
    if (!current)
        current = std::make_unique<Project>();
    return *current;
}

void BM_Dialog(benchmark::State &state, int index)
{
    Project &p = project();
    const int id = p.ids[index];
    const double first = p.openOnce(id);
    if (first < 0) {
        state.SkipWithError("the dialog did not open");
        return;
    }
    std::vector<double> times;
    for (auto _ : state)
        times.push_back(p.openOnce(id));
    std::sort(times.begin(), times.end());
    state.counters["first_ms"] = first;
    state.counters["median_ms"] = times.empty() ? 0 : times[times.size() / 2];
    state.SetLabel("ours, double click to painted; aim: <= 100 ms");
}

// The peer: a bare QDialog with as many line edits and lists.
void BM_PeerBareDialog(benchmark::State &state, int editors)
{
    project();
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QDialog d;
        auto *f = new QFormLayout(&d);
        for (int i = 0; i < editors; ++i) {
            if (i % 3 == 2)
                f->addRow(QString::number(i), new QComboBox(&d));
            else
                f->addRow(QString::number(i), new QLineEdit(&d));
        }
        d.show();
        (void)QTest::qWaitForWindowExposed(&d);
        d.grab();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times.empty() ? 0 : times[times.size() / 2];
    state.SetLabel("peer: bare QDialog, same editor count");
}

} // namespace

int main(int argc, char **argv)
{
    return tvbench::RunWidgetBenchmarks(argc, argv, [](const std::function<void()> &run) {
        for (int i = 0; i < dialogs().size(); ++i) {
            benchmark::RegisterBenchmark((QByteArray("BM_") + dialogs()[i].name).constData(), BM_Dialog, i)
                ->Iterations(20)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((QByteArray("BM_Peer") + dialogs()[i].name).constData(), BM_PeerBareDialog,
                                         dialogs()[i].peerEditors)
                ->Iterations(20)
                ->Unit(benchmark::kMillisecond);
        }
        run();
        current.reset();
    });
}
