// The chart layer drawn by QCustomPlot: axis labels in the program's formats,
// lines and steps where their rows put them, a live point reaching the
// picture on the next repaint, and marks on their arrows.
#include "charts/ui/PlotLayer.h"
#include "PlotFixture.h"

#include <gtest/gtest.h>
#include <QApplication>

using namespace tv;

namespace {

struct Plot : tvtest::PlotFixture {
    // A mark's arrow (dark) just above the point (vx, 5).
    bool ArrowAt(const QImage &img, double vx) const { return qGray(img.pixel(At(vx, 5) - QPoint(0, 6))) < 60; }
    void MarksAgainstAWholeBuffer();
};

} // namespace

TEST_F(Plot, AxisLabelsInTheProgramsFormats)
{
    struct Case {
        bool dateTime;
        const char *format;
        double min, max;
        QStringList has;
    };
    const Case cases[] = {
        {false, "#0.#####", 0, 0.5, {"0", "0.1", "0.5"}},
        {false, "#0.0", 0, 10, {"0.0", "10.0"}},
        {true, "HH:NN", 45000.25, 45000.5, {"06:00", "12:00"}},   // days as TDateTime
        {true, "DD. HH:NN", 45000.25, 45000.5, {}},
    };
    for (const Case &c : cases) {
        if (c.dateTime)
            x.SetDateTimeFormat(c.format);
        else
            x.SetNumberFormat(c.format);
        x.setRange(c.min, c.max);
        const QStringList labels = x.Labels();
        for (const QString &want : c.has)
            EXPECT_TRUE(labels.contains(want)) << c.format << ": " << labels.join(' ').toStdString();
        EXPECT_EQ(x.Format(), c.format);
        EXPECT_EQ(x.IsDateTime(), c.dateTime);
    }
    EXPECT_TRUE(x.Labels().first().endsWith(". 06:00"));
}

TEST_F(Plot, LinesAndStepsWhereTheirRowsPutThem)
{
    AddLine({{0, 5}, {10, 5}}, Qt::red);
    QImage img = Grab();
    EXPECT_TRUE(Reddish(img.pixel(At(5, 5))));
    EXPECT_FALSE(Reddish(img.pixel(At(5, 5) + QPoint(0, 20))));

    view.clearGraphs();
    AddLine({{2, 2}, {6, 8}}, Qt::red, true);
    img = Grab();
    EXPECT_TRUE(Reddish(img.pixel(At(6, 3))));    // the rise stands in the column of x = 6
    EXPECT_FALSE(Reddish(img.pixel(At(4, 5))));   // no slope across
}

TEST_F(Plot, LivePointReachesThePictureOnTheNextRepaint)
{
    TPlotLine *l = AddLine({{0, 5}, {4, 5}}, Qt::red);
    QImage img = Grab();
    ASSERT_FALSE(Reddish(img.pixel(At(7, 5))));
    l->Append(8, 5);   // a live point: no new data set, only the repaint queued
    EXPECT_EQ(l->Data, (TChartPoints{{0, 5}, {4, 5}, {8, 5}}));
    img = Grab();
    EXPECT_TRUE(Reddish(img.pixel(At(7, 5))));

    x.setRange(10, 20);   // a slid window shows what lies in it, nothing stale
    img = Grab();
    EXPECT_FALSE(Reddish(img.pixel(At(15, 5))));

    l->Stairs = true;     // steps are redrawn from the rows
    l->Append(12, 9);
    x.setRange(0, 20);
    img = Grab();
    EXPECT_TRUE(Reddish(img.pixel(At(12, 7))));
}

TEST_F(Plot, MarkSitsOnItsArrow)
{
    TPlotLine *l = AddLine({{0, 5}, {10, 5}}, Qt::red);
    Grab();
    TPlotMark *m = view.AddMark(l, QPointF(5, 5), "5.2->");
    EXPECT_EQ(m->Anchor().toPoint(), At(5, 5));
    m->ArrowLength = 32;
    EXPECT_LT(m->TextRect().bottom(), m->Anchor().y() - 31);   // the box above the arrow's tip
    m->ArrowLength = -32;
    EXPECT_GT(m->TextRect().top(), m->Anchor().y() + 31);
    // The box is measured once, and again when the font changes.
    const QSizeF small = m->TextRect().size();
    m->Font.setPointSize(m->Font.pointSize() * 3);
    EXPECT_GT(m->TextRect().width(), small.width() * 2);
    EXPECT_GT(m->TextRect().height(), small.height() * 2);
    view.RemoveMark(m);
    EXPECT_EQ(m, nullptr);
    view.AddMark(l, QPointF(1, 5), "a");
    view.ClearMarks();
    EXPECT_TRUE(view.Marks.isEmpty());
    EXPECT_EQ(view.itemCount(), 0);
}

// Marks lie on a layer of their own: moving one redraws that layer, and the
// picture shows it at its new place, none at the old, the lines unchanged.
TEST_F(Plot, MovedMarkRedrawsOnlyWhereItIs)
{
    TPlotLine *l = AddLine({{0, 5}, {10, 5}}, Qt::red);
    TPlotMark *m = view.AddMark(l, QPointF(2, 5), "a");
    QImage img = Grab();
    auto arrowAt = [&](double vx) { return ArrowAt(img, vx); };
    EXPECT_TRUE(arrowAt(2));
    EXPECT_FALSE(arrowAt(8));
    view.RemoveMark(m);
    view.AddMark(l, QPointF(8, 5), "b");
    img = Grab();
    EXPECT_FALSE(arrowAt(2));
    EXPECT_TRUE(arrowAt(8));
    EXPECT_TRUE(Reddish(img.pixel(At(5, 5))));

    l->SetData({{0, 2}, {10, 2}});   // the lines change: the whole plot again, the mark on top
    img = Grab();
    EXPECT_TRUE(Reddish(img.pixel(At(5, 2))));
    EXPECT_FALSE(Reddish(img.pixel(At(5, 5))));
}

// The marks' layer is drawn once per event: by the full replot when one
// runs, else alone. A mark moved after a full replot but before the layer's
// own turn still shows where it now is.
TEST_F(Plot, MarkMovedAfterAFullReplotShowsWhereItIs)
{
    TPlotLine *l = AddLine({{0, 5}, {10, 5}}, Qt::red);
    TPlotMark *m = view.AddMark(l, QPointF(2, 5), "a");
    ASSERT_TRUE(ArrowAt(Grab(), 2));
    l->SetData({{0, 5}, {10, 5}, {10, 5}});   // a full replot queued ahead of the layer's turn
    view.RemoveMark(m);
    m = view.AddMark(l, QPointF(4, 5), "b");
    bool once = false;
    QObject::connect(&view, &QCustomPlot::afterReplot, &view, [&] {
        if (once)
            return;
        once = true;
        view.RemoveMark(m);
        m = view.AddMark(l, QPointF(8, 5), "c");
    });
    const QImage img = Grab();
    EXPECT_TRUE(once);
    EXPECT_FALSE(ArrowAt(img, 2));
    EXPECT_FALSE(ArrowAt(img, 4));
    EXPECT_TRUE(ArrowAt(img, 8));
}

// Marks put anew (the value labels following the mouse) redraw their layer
// alone: no full replot, the lines stay as drawn.
TEST_F(Plot, MarksPutAnewDrawTheirLayerAlone)
{
    TPlotLine *l = AddLine({{0, 5}, {10, 5}}, Qt::red);
    TPlotMark *m = view.AddMark(l, QPointF(2, 5), "a");
    ASSERT_TRUE(ArrowAt(Grab(), 2));
    int replots = 0;
    QObject::connect(&view, &QCustomPlot::beforeReplot, &view, [&] { ++replots; });
    for (double x : {8.0, 2.0, 8.0}) {
        view.ClearMarks();
        m = view.AddMark(l, QPointF(x, 5), "b");
        const QImage img = Grab();
        EXPECT_TRUE(ArrowAt(img, x)) << x;
        EXPECT_FALSE(ArrowAt(img, 10 - x)) << x;
    }
    view.RemoveMark(m);
    EXPECT_FALSE(ArrowAt(Grab(), 8));
    EXPECT_EQ(replots, 0);
}

// Two buffered layers changed in one event are both drawn again.
TEST_F(Plot, EveryBufferedLayerChangedIsDrawn)
{
    view.addLayer("top", view.MarkLayer());
    QCPLayer *top = view.layer("top");
    top->setMode(QCPLayer::lmBuffered);
    TPlotLine *a = AddLine({{2, 0}, {2, 10}}, Qt::red);
    TPlotLine *b = AddLine({{4, 0}, {4, 10}}, Qt::red);
    a->Graph->setLayer(view.MarkLayer());
    b->Graph->setLayer(top);
    QImage img = Grab();
    ASSERT_TRUE(Reddish(img.pixel(At(2, 8))));
    ASSERT_TRUE(Reddish(img.pixel(At(4, 8))));

    a->Graph->data()->set({{6, 0}, {6, 10}});   // moved without a new child on either layer
    view.LayerChanged(view.MarkLayer());
    b->Graph->data()->set({{8, 0}, {8, 10}});
    view.LayerChanged(top);
    img = Grab();
    for (double x : {2, 4})
        EXPECT_FALSE(Reddish(img.pixel(At(x, 8)))) << x;
    for (double x : {6, 8})
        EXPECT_TRUE(Reddish(img.pixel(At(x, 8)))) << x;
}

// The marks' layer clears and shows only where its marks are: whatever the
// marks (at the plot's edges, arrows up and down, a big bold text) and
// however they got there (moved alone or with a full replot), the picture is
// the one a buffer shown whole gives; on a high-density screen too (buffers
// of twice the widget's pixels).
TEST_F(Plot, MarksLayerShowsWhatAWholeBufferShows)
{
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "ratio " << ratio);
        view.setBufferDevicePixelRatio(ratio);
        MarksAgainstAWholeBuffer();
    }
}

void Plot::MarksAgainstAWholeBuffer()
{
    TPlotLine *l = AddLine({{0, 5}, {10, 5}}, Qt::red);
    struct Case {
        double x, y;
        int arrow;
        int pixels;   // font size
        bool replot;  // the lines change too
    };
    const Case cases[] = {
        {5, 5, 12, 13, false},  {0, 9.8, 32, 13, false}, {10, 0.2, -32, 13, true},
        {9.9, 5, 12, 40, false}, {0.1, 1, -12, 40, false}, {5, 5, 0, 8, true},
    };
    QList<TPlotMark *> marks;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " arrow " << c.arrow << " font " << c.pixels);
        for (TPlotMark *&m : marks)
            view.RemoveMark(m);
        marks.clear();
        for (double dx : {0.0, 2.5}) {
            TPlotMark *m = view.AddMark(l, QPointF(std::min(c.x + dx, 10.0), c.y), "12.345->");
            m->ArrowLength = c.arrow;
            m->Font.setBold(true);
            m->Font.setPixelSize(c.pixels);
            marks << m;
        }
        if (c.replot)
            l->SetData({{0, c.y}, {10, c.y}});
        const QImage shown = Grab();
        // Anything else on the layer makes it drawn and shown whole.
        auto *whole = new QCPItemText(&view);
        whole->setText(QString());
        whole->setLayer(view.MarkLayer());
        view.LayerChanged(view.MarkLayer());
        const QImage reference = Grab();
        view.removeItem(whole);
        view.LayerChanged(view.MarkLayer());
        EXPECT_TRUE(shown == reference);
    }
    for (TPlotMark *&m : marks)
        view.RemoveMark(m);
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
