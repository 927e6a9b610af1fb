// The chart page's layer: line styles, steps, bars, reading a line's value,
// axis labels, legend check boxes, marks and the zoom drag.
#include "charts/runtime/ChartMath.h"
#include "charts/ui/PlotLayer.h"
#include "PlotFixture.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QTest>

using namespace tv;

TEST(ChartMath, StepsAndInterpolation)
{
    const TChartPoints rows{{1, 10}, {2, 20}, {4, 0}};
    EXPECT_EQ(StepPoints(rows, false), (TChartPoints{{1, 10}, {2, 10}, {2, 20}, {4, 20}, {4, 0}}));
    EXPECT_EQ(StepPoints(rows, true), (TChartPoints{{1, 10}, {1, 20}, {2, 20}, {2, 0}, {4, 0}}));
    EXPECT_TRUE(StepPoints({}, false).isEmpty());

    struct Case {
        TChartPoints pts;
        double x;
        bool stairs, inverted;
        double want;
    };
    const Case cases[] = {
        {{}, 5, false, false, 0},                       // empty: 0
        {{{3, 7}}, 100, false, false, 7},               // one point everywhere
        {rows, 0.5, false, false, 10},                  // before the first
        {rows, 1.5, false, false, 15},                  // linear
        {rows, 3, true, false, 20},                     // step: left point
        {rows, 3, true, true, 0},                       // inverted: right point
        {rows, 5, false, false, -10},                   // beyond the last: the slope goes on
        {{{1, 5}, {2, 5}}, 9, false, false, 5},         // closing row of the same value: flat
        {{{1, 5}, {1, 6}, {2, 6}}, 1, false, false, 6}, // two rows at one time
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(InterpolateSeriesRange(c.pts, 0, int(c.pts.size()) - 1, c.x, c.stairs, c.inverted), c.want)
            << c.x;
    EXPECT_EQ(InterpolateLineSeries(nullptr, 1), 0);
    TGrafikonLine averaged;
    averaged.AvgType = 1;   // averaged lines read as steps
    averaged.Points = rows;
    EXPECT_EQ(InterpolateLineSeries(&averaged, 3), 20);
}

TEST(ChartMath, AxisTicksOnRoundSteps)
{
    EXPECT_EQ(AxisTicks(0, 10, 5, false), (QList<double>{0, 2, 4, 6, 8, 10}));
    const QList<double> small = AxisTicks(-0.3, 0.3, 4, false);
    ASSERT_EQ(small.size(), 3);
    EXPECT_NEAR(small[0], -0.2, 1e-12);
    EXPECT_EQ(small[1], 0);   // exactly zero, not a rounding rest
    const QList<double> hours = AxisTicks(1.0 + 1.0 / 48, 2.0, 12, true);   // 00:30 to 24:00: every 2 hours
    ASSERT_FALSE(hours.isEmpty());
    EXPECT_NEAR(hours.first(), 1.0 + 2.0 / 24, 1e-9);
    EXPECT_TRUE(AxisTicks(5, 5, 5, false).isEmpty());   // empty range
}

TEST(Series, StylesFieldsAndDrawnPoints)
{
    TPlotView view;
    const int styles[] = {0, 1, 2, 3};
    for (int style : styles) {
        TPlotLine s(&view, view.xAxis, view.yAxis, &view, style);
        EXPECT_EQ(s.Style, style);
        SetTypes(&s, 2, 17, 1, -1, 2.5);
        EXPECT_EQ(s.Typ, 2);
        EXPECT_EQ(s.ID, 17);
        EXPECT_EQ(s.AvgType, 1);
        EXPECT_EQ(s.TimeOffset, -1);
        EXPECT_EQ(s.Offset, 2.5);
    }

    TPlotLine line(&view, view.xAxis, view.yAxis, &view);
    line.Stairs = true;
    line.SetData({{1, 1}, {2, 3}});
    EXPECT_EQ(line.DrawnCount(), 3);
    EXPECT_EQ(line.Data.size(), 2);   // the rows stay as rows
    TPlotLine pie(&view, view.xAxis, view.yAxis, &view, TPlotLine::Pie);
    pie.SetData({{1, 1}, {2, 3}, {3, 4}});
    EXPECT_EQ(pie.SliceCount(), 3);   // one slice per row
    EXPECT_TRUE(pie.isVisible());   // its legend box starts ticked
    pie.setVisible(false);
    EXPECT_FALSE(pie.isVisible());
    TPlotLine bar(&view, view.xAxis, view.yAxis, &view, TPlotLine::Bar);
    bar.SetData({{1, 2}, {1.5, 3}});
    ASSERT_EQ(bar.DrawnCount(), 8);
    EXPECT_DOUBLE_EQ(bar.DrawnAt(1).x(), 0.8);   // centred on its time, 0.4 of the gap each side
    EXPECT_DOUBLE_EQ(bar.DrawnAt(1).y(), 2);
}

namespace {

struct Chart : tvtest::PlotFixture {
    void SetUp() override
    {
        view.ZoomEnabled = true;
        PlotFixture::SetUp();
    }
};

} // namespace

TEST_F(Chart, FlatLineOnItsRowAndStepEdgeInItsColumn)
{
    AddLine({{0, 5}, {10, 5}}, Qt::red);
    QImage img = Grab();
    const QPoint mid = At(5, 5);
    EXPECT_TRUE(Reddish(img.pixel(mid))) << mid.x() << "," << mid.y();
    EXPECT_FALSE(Reddish(img.pixel(mid + QPoint(0, 20))));

    view.clearGraphs();
    AddLine({{2, 2}, {6, 8}}, Qt::red, true);
    img = Grab();
    EXPECT_TRUE(Reddish(img.pixel(At(6, 3))));    // the rise stands in the column of x = 6
    EXPECT_FALSE(Reddish(img.pixel(At(4, 5))));   // no slope across
}

// A live window slid one row on changes only the rows it dropped and
// appended; anything else is drawn from the rows given.
TEST_F(Chart, SlidWindowDrawsExactlyItsRows)
{
    TPlotLine *l = AddLine({{0, 1}, {1, 2}, {2, 3}}, Qt::red);
    auto drawn = [l] {
        TChartPoints out;
        for (int i = 0; i < l->DrawnCount(); ++i)
            out.append({l->DrawnAt(i).x(), l->DrawnAt(i).y()});
        return out;
    };
    const TChartPoints steps[] = {
        {{1, 2}, {2, 3}, {3, 4}},            // slid one row on
        {{1, 2}, {2, 3}, {3, 4}, {4, 5}},    // only appended
        {{2, 3}, {3, 4}, {4, 5}},            // only dropped
        {{3, 4}, {3.5, 1}, {5, 5}},          // the closing row replaced
        {{2, 3}, {3, 4}, {4, 5}},            // back: a row before the first
        {{2, 3}, {3, 9}, {4, 5}},            // a kept row changed its value
        {{2, 3}, {3, 9}, {2.5, 1}},          // a new row before the last one
        {{2, 3}, {2, 4}, {3, 9}, {3, 7}},    // two rows at one time
        {{3, 9}, {3, 7}, {5, 1}},            // both rows of one time dropped
        {{3, 7}, {5, 1}, {6, 1}},            // one of two rows at one time dropped
        {},
        {{1, 1}},
    };
    for (const TChartPoints &rows : steps) {
        l->SetData(rows);
        TChartPoints want = rows;
        std::stable_sort(want.begin(), want.end(), [](const TChartPoint &a, const TChartPoint &b) { return a.X < b.X; });
        EXPECT_EQ(drawn(), want) << rows.size();
        EXPECT_EQ(l->Data, rows);
    }
}

TEST_F(Chart, AreaFillsToTheBottomBarsStandOnZero)
{
    x.setRange(0, 10);
    y.setRange(-10, 10);
    auto *area = new TPlotLine(&view, view.xAxis, view.yAxis, &view, TPlotLine::Area);
    area->SetPen(QPen(Qt::red, 1));
    area->SetData({{0, 5}, {4, 5}});
    auto *bars = new TPlotLine(&view, view.xAxis, view.yAxis, &view, TPlotLine::Bar);
    bars->SetPen(QPen(Qt::red, 1));
    bars->SetData({{7, 5}, {8, 5}});
    const QImage img = Grab();
    EXPECT_TRUE(Reddish(img.pixel(At(2, 2))));    // under the area's line
    EXPECT_TRUE(Reddish(img.pixel(At(2, -9))));   // down to the bottom of the plot
    EXPECT_FALSE(Reddish(img.pixel(At(2, 6))));   // not above its line
    EXPECT_TRUE(Reddish(img.pixel(At(7, 2))));    // a bar on its time
    EXPECT_FALSE(Reddish(img.pixel(At(7, -2))));  // from zero up
    EXPECT_FALSE(Reddish(img.pixel(At(7.5, 2)))); // a gap between the bars
}

TEST_F(Chart, AxisLabelsInTheProgramsFormats)
{
    y.setRange(0, 0.5);
    EXPECT_TRUE(y.Labels().contains("0.1"));
    EXPECT_TRUE(y.Labels().contains("0"));
    x.SetDateTimeFormat("HH:NN");
    x.setRange(45000.25, 45000.5);   // 06:00 - 12:00
    EXPECT_TRUE(x.Labels().contains("06:00"));
    EXPECT_TRUE(x.Labels().contains("12:00"));
    x.SetDateTimeFormat("DD. HH:NN");
    EXPECT_TRUE(x.Labels().first().endsWith(". 06:00"));
}

TEST_F(Chart, LegendChecksSwitchSeries)
{
    TPlotLine *a = AddLine({{0, 1}, {10, 1}}, Qt::red);
    TPlotLine *b = AddLine({{0, 2}, {10, 2}}, Qt::blue);
    a->setName("Első");
    b->setName("Árnyék");
    b->SetInLegend(false);
    TLegendChecks legend;
    legend.Rebuild(lines);
    ASSERT_TRUE(legend.Box(a));
    EXPECT_EQ(legend.Box(b), nullptr);   // not listed
    QList<TPlotLine *> clicked;
    QObject::connect(&legend, &TLegendChecks::clickLegend, [&](TPlotLine *s) { clicked << s; });
    legend.show();
    QTest::mouseClick(legend.Box(a), Qt::LeftButton, {}, QPoint(5, legend.Box(a)->height() / 2));
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(clicked, QList<TPlotLine *>{a});
}

TEST_F(Chart, MarkSitsOnItsArrow)
{
    TPlotLine *s = AddLine({{0, 5}, {10, 5}}, Qt::red);
    TPlotMark *m = view.AddMark(s, QPointF(5, 5), "5.2->");
    m->ArrowLength = 32;
    EXPECT_LT(m->TextRect().top(), m->Anchor().y() - 32);   // the box above the arrow's tip
    m->ArrowLength = -32;
    EXPECT_GT(m->TextRect().bottom(), m->Anchor().y() + 32);
    view.ClearMarks();
    EXPECT_TRUE(view.Marks.isEmpty());
}

TEST_F(Chart, DragRightZoomsDragLeftUndoes)
{
    AddLine({{0, 5}, {10, 5}}, Qt::red);
    Grab();
    int zooms = 0, undos = 0;
    QObject::connect(&view, &TPlotView::zoomed, [&] { ++zooms; });
    QObject::connect(&view, &TPlotView::undoZoomed, [&] { ++undos; });
    const QRect plot = view.PlotArea();
    const QPoint a = plot.topLeft() + QPoint(plot.width() / 4, plot.height() / 4);
    const QPoint b = plot.topLeft() + QPoint(plot.width() * 3 / 4, plot.height() * 3 / 4);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, a);
    QTest::mouseMove(view.viewport(), b);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, b);
    EXPECT_EQ(zooms, 1);
    EXPECT_TRUE(view.Zoomed());
    EXPECT_NEAR(x.min(), 2.5, 0.3);
    EXPECT_NEAR(x.max(), 7.5, 0.3);
    EXPECT_NEAR(y.min(), 2.5, 0.3);
    EXPECT_NEAR(y.max(), 7.5, 0.3);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, b);
    QTest::mouseMove(view.viewport(), a);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, a);
    EXPECT_EQ(undos, 1);
    EXPECT_FALSE(view.Zoomed());
    EXPECT_NEAR(x.min(), 0, 1e-9);
    EXPECT_NEAR(x.max(), 10, 1e-9);
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
