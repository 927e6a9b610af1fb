// Screen figures offscreen on a shown page in a TKvScrollBox. Each figure
// sits beside its peer measured in the same run: stock Qt widgets doing the
// same jobs (QLabel, QFrame, QProgressBar, QDial, QPushButton, QCheckBox, a
// QGroupBox of QRadioButtons) for the value push, and plain widgets driven
// by one QTimer each that only repaint for the animation.
//
// Push round: every figure is set as the value push sets it, a tenth with a
// changed value, then the posted repaint is processed. Counters: images
// rebuilt and widgets painted per round (only changed figures repaint).
// Animation: 50 flowing pipes, 25 flowing and 25 stepping images for
// TV_BENCH_ANIM_SECONDS (default 10) of wall time: process CPU per wall
// second, timer ticks and paints per second.

#include "bench/WidgetBenchMain.h"
#include "controls/Abra.h"
#include "controls/BarGraph.h"
#include "controls/BlinkBtn.h"
#include "controls/BlinkGauge.h"
#include "controls/BlinkImage.h"
#include "controls/BlinkShape.h"
#include "controls/BlinkText.h"
#include "controls/CheckboxEx.h"
#include "controls/Cso.h"
#include "controls/Iv.h"
#include "controls/KvScrollBox.h"
#include "controls/Led.h"
#include <QApplication>
#include <QCheckBox>
#include <QDial>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <ctime>
#include <functional>
#include <memory>

using namespace tv;

namespace {

constexpr int kFigures = 1000;
constexpr int kColumns = 40;
constexpr int kKinds = 11;

int EnvInt(const char *name, int def)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : def;
}

double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Counts paint and timer events of the whole application.
struct EventCounter : QObject {
    qint64 paints = 0, ticks = 0, pagePaints = 0;
    QObject *page = nullptr;   // paints of this one are also counted apart
    EventCounter() { qApp->installEventFilter(this); }
    ~EventCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            pagePaints += o == page;
        }
        else if (e->type() == QEvent::Timer)
            ++ticks;
        return false;
    }
};

QImage Frame(QRgb c)
{
    QImage img(24, 24, QImage::Format_RGB32);
    img.fill(c);
    QPainter p(&img);
    p.fillRect(4, 4, 8, 16, Qt::white);
    return img;
}

// One cell of the page: the widget and how the push sets it (v alternates
// for the changed tenth; r is the round, for texts).
struct Cell {
    QWidget *w = nullptr;
    std::function<void(bool v)> set;
};

// A window holding a page container with the page's widgets on its viewport.
struct Page {
    QWidget window;
    TKvScrollBox *box;
    QVector<Cell> cells;
    Page()
    {
        window.resize(1280, 1024);
        box = new TKvScrollBox(&window);
        box->setGeometry(0, 0, 1280, 1024);
    }
    QWidget *parent() const { return box->viewport(); }
    void place(QWidget *w, int i)
    {
        w->setGeometry((i % kColumns) * 31, (i / kColumns) * 40, 30, 38);
    }
    void show()
    {
        window.show();
        QApplication::processEvents();
    }
};

// Our figures: all classes of the page, shapes and text panels included.
std::unique_ptr<Page> OurPage()
{
    auto page = std::make_unique<Page>();
    const QImage f0 = Frame(qRgb(200, 0, 0)), f1 = Frame(qRgb(0, 0, 200)), f2 = Frame(qRgb(0, 150, 0));
    for (int i = 0; i < kFigures; ++i) {
        QWidget *parent = page->parent();
        Cell c;
        switch (i % kKinds) {
        case 0: {
            auto *l = new TLed(parent);
            c = {l, [l](bool v) { l->SetActive(v); }};
            break;
        }
        case 1: {
            auto *p = new TCso(parent);
            c = {p, [p](bool v) { p->SetAbraColor(v ? 0x0000FF : 0xFF0000); }};
            break;
        }
        case 2: {
            auto *b = new TIv(parent);
            c = {b, [b](bool v) { b->SetAbraColor(v ? 0x0000FF : 0xFF0000); }};
            break;
        }
        case 3: {
            auto *b = new TBarGraph(parent);
            c = {b, [b](bool v) { b->SetPosition(v ? 70 : 30); }};
            break;
        }
        case 4: {
            auto *g = new TBlinkGauge(parent);
            c = {g, [g](bool v) { g->SetPosition(v ? 70 : 30); }};
            break;
        }
        case 5: {
            auto *b = new TBlinkBtn(parent);
            c = {b, [b](bool v) { b->SetCaption(v ? QStringLiteral("BE") : QStringLiteral("KI")); }};
            break;
        }
        case 6: {
            auto *b = new TBlinkCheckBox(parent);
            b->SetCaption(QStringLiteral("Szivattyú"));
            c = {b, [b](bool v) { b->SetChecked(v); }};
            break;
        }
        case 7: {
            auto *g = new TBlinkRadioGroup(parent);
            g->SetItems({QStringLiteral("Kézi"), QStringLiteral("Auto")});
            c = {g, [g](bool v) { g->SetItemIndex(v ? 1 : 0); }};
            break;
        }
        case 8: {
            auto *m = new TBlinkImage(parent);
            m->LoadFromBitmap(f0, 0, clNone);
            m->LoadFromBitmap(f1, 1, clNone);
            m->LoadFromBitmap(f2, 2, clNone);
            c = {m, [m](bool v) { m->SetImageIndex(v ? 1 : 0); }};
            break;
        }
        case 9: {
            auto *s = new TBlinkShape(parent);
            c = {s, [s](bool v) { s->SetAbraColor(v ? 0x00FF00 : 0x808080); }};
            break;
        }
        default: {
            auto *t = new TBlinkText(parent);
            c = {t, [t](bool v) { t->SetCaption(v ? QStringLiteral("12.5") : QStringLiteral("7.25")); }};
            break;
        }
        }
        page->place(c.w, i);
        c.set(false);
        page->cells << c;
    }
    return page;
}

// The peer: stock Qt widgets of the same jobs, set the same way.
std::unique_ptr<Page> QtPage()
{
    auto page = std::make_unique<Page>();
    const QPixmap f0 = QPixmap::fromImage(Frame(qRgb(200, 0, 0))), f1 = QPixmap::fromImage(Frame(qRgb(0, 0, 200)));
    for (int i = 0; i < kFigures; ++i) {
        QWidget *parent = page->parent();
        Cell c;
        switch (i % kKinds) {
        case 0:
        case 1:
        case 2:
        case 9: {
            auto *f = new QFrame(parent);
            f->setAutoFillBackground(true);
            c = {f, [f](bool v) {
                     QPalette pal = f->palette();
                     pal.setColor(QPalette::Window, v ? Qt::red : Qt::blue);
                     f->setPalette(pal);
                 }};
            break;
        }
        case 3: {
            auto *b = new QProgressBar(parent);
            b->setOrientation(Qt::Vertical);
            c = {b, [b](bool v) { b->setValue(v ? 70 : 30); }};
            break;
        }
        case 4: {
            auto *d = new QDial(parent);
            c = {d, [d](bool v) { d->setValue(v ? 70 : 30); }};
            break;
        }
        case 5: {
            auto *b = new QPushButton(parent);
            c = {b, [b](bool v) { b->setText(v ? QStringLiteral("BE") : QStringLiteral("KI")); }};
            break;
        }
        case 6: {
            auto *b = new QCheckBox(QStringLiteral("Szivattyú"), parent);
            c = {b, [b](bool v) { b->setChecked(v); }};
            break;
        }
        case 7: {
            auto *g = new QGroupBox(parent);
            auto *lay = new QVBoxLayout(g);
            auto *a = new QRadioButton(QStringLiteral("Kézi"), g);
            auto *b = new QRadioButton(QStringLiteral("Auto"), g);
            lay->addWidget(a);
            lay->addWidget(b);
            c = {g, [a, b](bool v) { (v ? b : a)->setChecked(true); }};
            break;
        }
        case 8: {
            auto *l = new QLabel(parent);
            c = {l, [l, f0, f1](bool v) { l->setPixmap(v ? f1 : f0); }};
            break;
        }
        default: {
            auto *l = new QLabel(parent);
            l->setAutoFillBackground(true);
            c = {l, [l](bool v) { l->setText(v ? QStringLiteral("12.5") : QStringLiteral("7.25")); }};
            break;
        }
        }
        page->place(c.w, i);
        c.set(false);
        page->cells << c;
    }
    return page;
}

// One push round after another: every cell set, a tenth changed, the
// posted repaint processed.
void PushRounds(benchmark::State &state, Page &page)
{
    page.show();
    EventCounter events;
    qint64 rebuilt = 0, painted = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        const qint64 r0 = TAbra::TotalRebuilds(), p0 = events.paints;
        for (int i = 0; i < page.cells.size(); ++i)
            page.cells[i].set(i % 10 == 0 ? round % 2 == 1 : false);
        QApplication::processEvents();
        rebuilt += TAbra::TotalRebuilds() - r0;
        painted += events.paints - p0;
    }
    state.counters["images_rebuilt"] = double(rebuilt) / double(state.iterations());
    state.counters["widgets_painted"] = double(painted) / double(state.iterations());
}

void BM_FiguresPushRound(benchmark::State &state)
{
    auto page = OurPage();
    PushRounds(state, *page);
    state.SetLabel("ours, aim with the push <= 20 ms");
}

void BM_QtWidgetsPushRound(benchmark::State &state)
{
    auto page = QtPage();
    PushRounds(state, *page);
    state.SetLabel("peer: stock Qt widgets");
}

// Arg 0: the first paint of a new page; 1: a warm full repaint.
void FullRepaint(benchmark::State &state, const std::function<std::unique_ptr<Page>()> &make)
{
    EventCounter events;
    qint64 painted = 0;
    if (state.range(0) == 0) {
        for (auto _ : state) {
            state.PauseTiming();
            auto page = make();
            const qint64 p0 = events.paints;
            state.ResumeTiming();
            page->show();
            state.PauseTiming();
            painted += events.paints - p0;
            page.reset();
            state.ResumeTiming();
        }
    } else {
        auto page = make();
        page->show();
        for (auto _ : state) {
            const qint64 p0 = events.paints;
            page->window.update();
            for (Cell &c : page->cells)
                c.w->update();
            QApplication::processEvents();
            painted += events.paints - p0;
        }
    }
    state.counters["widgets_painted"] = double(painted) / double(state.iterations());
}

void BM_FiguresFullRepaint(benchmark::State &state)
{
    FullRepaint(state, OurPage);
    state.SetLabel(state.range(0) == 0 ? "ours, first paint" : "ours, warm");
}

void BM_QtWidgetsFullRepaint(benchmark::State &state)
{
    FullRepaint(state, QtPage);
    state.SetLabel(state.range(0) == 0 ? "peer: stock Qt widgets, first paint" : "peer: stock Qt widgets, warm");
}

// Runs the event loop for the given wall time and reports CPU and rates
// (page_paints_per_s: paints of the page under the figures; images rebuilt:
// of the figures, kept animation states are not rebuilt).
void Animate(benchmark::State &state, Page &page)
{
    const int seconds = EnvInt("TV_BENCH_ANIM_SECONDS", 10);
    QWidget &window = page.window;
    window.show();
    QApplication::processEvents();
    EventCounter events;
    events.page = page.parent();
    const qint64 rebuilds0 = TAbra::TotalRebuilds();
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = ProcessCpuSeconds();
        QElapsedTimer t;
        t.start();
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        cpu += ProcessCpuSeconds() - c0;
        wall += double(t.nsecsElapsed()) * 1e-9;
    }
    state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
    state.counters["ticks_per_s"] = double(events.ticks) / wall;
    state.counters["paints_per_s"] = double(events.paints) / wall;
    state.counters["page_paints_per_s"] = double(events.pagePaints) / wall;
    state.counters["images_rebuilt_per_s"] = double(TAbra::TotalRebuilds() - rebuilds0) / wall;
}

void BM_FiguresAnimated(benchmark::State &state)
{
    Page page;
    const QImage f0 = Frame(qRgb(200, 0, 0)), f1 = Frame(qRgb(0, 0, 200)), f2 = Frame(qRgb(0, 150, 0));
    for (int i = 0; i < 100; ++i) {
        QWidget *w;
        if (i < 50) {
            auto *p = new TCso(page.parent());
            p->SetSebesseg(10);
            p->SetFolyik(true);
            w = p;
        } else {
            auto *m = new TBlinkImage(page.parent());
            m->LoadFromBitmap(f0, 0, clNone);
            m->LoadFromBitmap(f1, 1, clNone);
            m->LoadFromBitmap(f2, 2, clNone);
            m->SetSpeed(5);
            if (i < 75)
                m->SetFlow(ft_FlowLeft);
            else
                m->SetMove(true);
            w = m;
        }
        page.place(w, i);
        w->resize(90, 30);
        w->move((i % 10) * 95, (i / 10) * 35);
    }
    Animate(state, page);
    state.SetLabel("ours: 50 pipes, 25 flowing + 25 stepping images; aim <= 1.2x the plain widgets sharing a timer");
}

// The peer: plain widgets, each with its own timer at the same periods,
// repainting a filled rectangle per tick.
class TickingWidget : public QWidget {
public:
    // Without an own timer the widget ticks from a shared one (Tick).
    TickingWidget(QWidget *parent, int ms) : QWidget(parent)
    {
        if (ms <= 0)
            return;
        auto *t = new QTimer(this);
        connect(t, &QTimer::timeout, this, &TickingWidget::Tick);
        t->start(ms);
    }
    void Tick()
    {
        ++step_;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::gray);
        p.fillRect((step_ * 3) % std::max(1, width()), 0, 10, height(), Qt::darkGray);
    }

private:
    int step_ = 0;
};

void BM_QtTimerWidgetsAnimated(benchmark::State &state)
{
    Page page;
    // The same periods as the figures: pipes, flowing and stepping images
    // (the probes go before the run: an animated image shows itself).
    int periods[3];
    {
        TCso pipe;
        pipe.SetSebesseg(10);
        TBlinkImage flowing, stepping;
        flowing.SetSpeed(5);
        flowing.SetFlow(ft_FlowLeft);
        stepping.SetSpeed(5);
        stepping.SetMove(true);
        periods[0] = pipe.FlowInterval();
        periods[1] = flowing.AnimationInterval();
        periods[2] = stepping.AnimationInterval();
    }
    auto group = [](int i) { return i < 50 ? 0 : i < 75 ? 1 : 2; };
    const bool shared = state.range(0) == 1;
    QVector<TickingWidget *> groups[3];
    for (int i = 0; i < 100; ++i) {
        auto *w = new TickingWidget(page.parent(), shared ? 0 : periods[group(i)]);
        w->setGeometry((i % 10) * 95, (i / 10) * 35, 90, 30);
        groups[group(i)] << w;
    }
    QTimer tickers[3];
    if (shared)
        for (int g = 0; g < 3; ++g) {
            QObject::connect(&tickers[g], &QTimer::timeout, [&groups, g] {
                for (auto *w : groups[g])
                    w->Tick();
            });
            tickers[g].start(periods[g]);
        }
    Animate(state, page);
    state.SetLabel(shared ? "peer: plain widgets, one QTimer per period" : "peer: plain widgets with a QTimer each");
}

} // namespace

BENCHMARK(BM_FiguresPushRound)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_QtWidgetsPushRound)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FiguresFullRepaint)->Arg(0)->Arg(1)->ArgNames({"warm"})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QtWidgetsFullRepaint)->Arg(0)->Arg(1)->ArgNames({"warm"})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FiguresAnimated)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_QtTimerWidgetsAnimated)->Arg(0)->Arg(1)->ArgNames({"shared"})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv) { return tvbench::RunWidgetBenchmarks(argc, argv); }
