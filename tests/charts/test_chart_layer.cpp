// The chart layer over Qt Charts: series classes, steps, bars, reading a
// line's value, axis labels, legend check boxes, marks and the zoom drag.
#include "charts/runtime/ChartMath.h"
#include "charts/ui/ChartLayer.h"
#include "charts/ui/Series.h"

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

TEST(Series, ClassesFieldsAndDrawnPoints)
{
    const int styles[] = {0, 1, 2, 3, 9};
    const char *classes[] = {"tv::TMyLineSeries", "tv::TMyAreaSeries", "tv::TMyBarSeries", "tv::TMyPieSeries",
                             "tv::TMyLineSeries"};
    for (int i = 0; i < 5; ++i) {
        std::unique_ptr<QAbstractSeries> s(CreateSerie(styles[i]));
        EXPECT_STREQ(s->metaObject()->className(), classes[i]);
        SetTypes(s.get(), 2, 17, 1, -1, 2.5);
        TSeriesFields *f = SeriesFields(s.get());
        ASSERT_TRUE(f);
        EXPECT_EQ(f->Typ, 2);
        EXPECT_EQ(f->ID, 17);
        EXPECT_EQ(f->AvgType, 1);
        EXPECT_EQ(f->TimeOffset, -1);
        EXPECT_EQ(f->Offset, 2.5);
    }
    QLineSeries plain;   // another class is left alone
    SetTypes(&plain, 2, 17, 1, -1, 2.5);
    EXPECT_EQ(SeriesFields(&plain), nullptr);

    TMyLineSeries line;
    line.Stairs = true;
    SetSeriesData(&line, {{1, 1}, {2, 3}});
    EXPECT_EQ(line.count(), 3);
    EXPECT_EQ(line.Data.size(), 2);   // the rows stay as rows
    TMyPieSeries pie;
    SetSeriesData(&pie, {{1, 1}, {2, 3}, {3, 4}});
    EXPECT_EQ(pie.count(), 3);        // one slice per row
    TMyBarSeries bar;
    SetSeriesData(&bar, {{1, 2}, {1.5, 3}});
    const QList<QPointF> outline = bar.upperSeries()->points();
    ASSERT_EQ(outline.size(), 8);
    EXPECT_DOUBLE_EQ(outline[1].x(), 0.8);   // centred on its time, 0.4 of the gap each side
    EXPECT_DOUBLE_EQ(outline[1].y(), 2);
}

namespace {

struct Chart : ::testing::Test {
    TChartLayerView view;
    TFormattedAxis *x = new TFormattedAxis, *y = new TFormattedAxis;
    void SetUp() override
    {
        view.resize(400, 300);
        view.chart()->addAxis(x, Qt::AlignBottom);
        view.chart()->addAxis(y, Qt::AlignLeft);
        x->setRange(0, 10);
        y->setRange(0, 10);
        view.chart()->setBackgroundBrush(Qt::white);
        view.chart()->setPlotAreaBackgroundVisible(false);
        x->setGridLineVisible(false);
        y->setGridLineVisible(false);
        view.show();
    }
    TMyLineSeries *AddLine(const TChartPoints &pts, QColor c, bool stairs = false)
    {
        auto *s = new TMyLineSeries;
        s->Stairs = stairs;
        s->setPen(QPen(c, 3));
        SetSeriesData(s, pts);
        view.AddSeries(s, x, y);
        return s;
    }
    QImage Grab()
    {
        QApplication::processEvents();
        return view.grab().toImage();
    }
    static bool Reddish(QRgb p) { return qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90; }
};

} // namespace

TEST_F(Chart, FlatLineOnItsRowAndStepEdgeInItsColumn)
{
    TMyLineSeries *flat = AddLine({{0, 5}, {10, 5}}, Qt::red);
    QImage img = Grab();
    const QPoint mid = view.mapFromScene(view.chart()->mapToPosition(QPointF(5, 5), flat));
    EXPECT_TRUE(Reddish(img.pixel(mid))) << mid.x() << "," << mid.y();
    EXPECT_FALSE(Reddish(img.pixel(mid + QPoint(0, 20))));

    view.ClearSeries();
    TMyLineSeries *step = AddLine({{2, 2}, {6, 8}}, Qt::red, true);
    img = Grab();
    const QPoint edgeLow = view.mapFromScene(view.chart()->mapToPosition(QPointF(6, 3), step));
    const QPoint beforeEdge = view.mapFromScene(view.chart()->mapToPosition(QPointF(4, 5), step));
    EXPECT_TRUE(Reddish(img.pixel(edgeLow)));     // the rise stands in the column of x = 6
    EXPECT_FALSE(Reddish(img.pixel(beforeEdge))); // no slope across
}

TEST_F(Chart, AxisLabelsInTheProgramsFormats)
{
    y->setRange(0, 0.5);
    EXPECT_TRUE(y->categoriesLabels().contains("0.1"));
    EXPECT_TRUE(y->categoriesLabels().contains("0"));
    x->SetDateTimeFormat("HH:NN");
    x->setRange(45000.25, 45000.5);   // 06:00 - 12:00
    EXPECT_TRUE(x->categoriesLabels().contains("06:00"));
    EXPECT_TRUE(x->categoriesLabels().contains("12:00"));
    x->SetDateTimeFormat("DD. HH:NN");
    EXPECT_TRUE(x->categoriesLabels().first().endsWith(". 06:00"));
}

TEST_F(Chart, LegendChecksSwitchSeries)
{
    TMyLineSeries *a = AddLine({{0, 1}, {10, 1}}, Qt::red);
    TMyLineSeries *b = AddLine({{0, 2}, {10, 2}}, Qt::blue);
    a->setName("Első");
    b->setName("Árnyék");
    SetSeriesInLegend(b, false);
    TLegendChecks legend;
    legend.Rebuild(view.chart());
    ASSERT_TRUE(legend.Box(a));
    EXPECT_EQ(legend.Box(b), nullptr);   // not listed
    QList<QAbstractSeries *> clicked;
    QObject::connect(&legend, &TLegendChecks::clickLegend, [&](QAbstractSeries *s) { clicked << s; });
    legend.show();
    QTest::mouseClick(legend.Box(a), Qt::LeftButton, {}, QPoint(5, legend.Box(a)->height() / 2));
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(clicked, QList<QAbstractSeries *>{a});
}

TEST_F(Chart, MarkSitsOnItsArrow)
{
    TMyLineSeries *s = AddLine({{0, 5}, {10, 5}}, Qt::red);
    TMarkItem *m = view.AddMark(s, QPointF(5, 5), "5.2->");
    m->ArrowLength = 32;
    m->Relayout();
    const QRectF r = m->boundingRect();
    EXPECT_LT(r.top(), m->Anchor().y() - 32);   // the box above the arrow's tip
    m->ArrowLength = -32;
    m->Relayout();
    EXPECT_GT(m->boundingRect().bottom(), m->Anchor().y() + 32);
    view.ClearMarks();
    EXPECT_TRUE(view.Marks.isEmpty());
}

TEST_F(Chart, DragRightZoomsDragLeftUndoes)
{
    AddLine({{0, 5}, {10, 5}}, Qt::red);
    Grab();
    int zooms = 0, undos = 0;
    QObject::connect(&view, &TChartLayerView::zoomed, [&] { ++zooms; });
    QObject::connect(&view, &TChartLayerView::undoZoomed, [&] { ++undos; });
    const QRectF plot = view.chart()->plotArea();
    const QPoint a = view.mapFromScene(plot.topLeft() + QPointF(plot.width() * 0.25, plot.height() * 0.25));
    const QPoint b = view.mapFromScene(plot.topLeft() + QPointF(plot.width() * 0.75, plot.height() * 0.75));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, a);
    QTest::mouseMove(view.viewport(), b);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, b);
    EXPECT_EQ(zooms, 1);
    EXPECT_TRUE(view.Zoomed());
    EXPECT_NEAR(x->min(), 2.5, 0.3);
    EXPECT_NEAR(x->max(), 7.5, 0.3);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, b);
    QTest::mouseMove(view.viewport(), a);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, a);
    EXPECT_EQ(undos, 1);
    EXPECT_FALSE(view.Zoomed());
    EXPECT_NEAR(x->min(), 0, 1e-9);
    EXPECT_NEAR(x->max(), 10, 1e-9);
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
