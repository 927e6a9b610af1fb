/*
 * Checks the bar graph in two layers: the pure geometry and colour functions through tables of
 * numbers, then TBarGraph itself. The widget tests start with the setters' limits, go on to
 * rendered pixels and end with synthetic mouse input. Mouse events go through sendEvent, which
 * returns after the widget has handled them, so each expectation can follow directly. In the drag
 * test the event list and the bar's state carry over from one step to the next, so the order of
 * the steps matters.
 */
#include "FigureTestUtil.h"
#include "controls/BarGraph.h"
#include "controls/FigureMath.h"
#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace tv;
using figtest::Page;
using figtest::pixelNear;

namespace {
// Follows Qt's convention: a move names no causing button but reports the left one as held, and a
// release no longer counts its own button among the held ones.
void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), type == QEvent::MouseMove ? Qt::NoButton : button,
                  held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
} // namespace

TEST(BarMath, GeometryAndLabels)
{
    // 50 of 0..100 over 192 pixels gives 96.
    EXPECT_EQ(BarOffset(50, 0, 100, 192), 96);
    EXPECT_EQ(BarOffset(25, 0, 100, 10), 2);   // 2.5 to the even neighbour
    // The last argument switches the sector from percent to value: 60% of 100 pixels is 60, while
    // the value 60 in 0..200 is 30% and gives 30.
    EXPECT_EQ(BarSectorOffset(60, 0, 200, 100, false), 60);
    EXPECT_EQ(BarSectorOffset(60, 0, 200, 100, true), 30);

    struct Mouse { bool horizontal, reverse; int pos, extent; double want; bool ok; };
    // With extent 108 and margin 4 the usable band is 100 pixels. Position 54 is 50 pixels in, so
    // 50; reversed, 79 is 75 pixels in and gives 100 - 75 = 25. Vertically the top is the maximum
    // unless reversed. Extent 8 leaves 8 - 2 * 4 = 0 pixels, so the function returns false.
    for (const Mouse m : {Mouse{true, false, 54, 108, 50, true}, Mouse{true, true, 54 + 25, 108, 25, true},
                          Mouse{false, false, 4, 108, 100, true}, Mouse{false, true, 4, 108, 0, true},
                          Mouse{true, false, 4, 8, 0, false}}) {
        double v = -1;
        EXPECT_EQ(BarMouseValue(m.horizontal, m.reverse, m.pos, m.extent, 4, 0, 100, v), m.ok);
        if (m.ok)
            EXPECT_NEAR(v, m.want, 1e-9) << m.pos;
    }

    // Label edge: inside the margins, else centred on the bar end.
    struct Edge { int F, size, want; };
    // A label of size 20 centred on 5 would start at -5 and is held at the margin 4; on 90 it
    // would start at 80 and is held at 100 - 4 - 20 = 76.
    for (const Edge e : {Edge{5, 20, 4}, Edge{50, 20, 40}, Edge{90, 20, 76}})
        EXPECT_EQ(BarLabelEdge(e.F, e.size, 100, 4), e.want) << e.F;
    struct Inside { int F; bool reverse; int want; };
    // At 60 the label fits before the bar end: 60 - 20 - 4 = 36. At 10 it does not, so it starts
    // at 10. Positions 2 and 90 end at the limits 4 and 76 in both directions.
    for (const Inside i : {Inside{60, false, 36}, Inside{90, false, 76}, Inside{10, false, 10}, Inside{2, false, 4},
                           Inside{2, true, 4}, Inside{90, true, 76}, Inside{30, true, 30}})
        EXPECT_EQ(BarLabelInside(i.F, 20, 100, 4, i.reverse), i.want) << i.F << i.reverse;
    // The same limits for a label 10 high: 4 at one end, 100 - 4 - 10 = 86 at the other, unchanged
    // between them.
    EXPECT_EQ(BarLabelInsideV(2, 10, 100, 4), 4);
    EXPECT_EQ(BarLabelInsideV(90, 10, 100, 4), 86);
    EXPECT_EQ(BarLabelInsideV(40, 10, 100, 4), 40);
}

TEST(BarMath, ColourBar)
{
    // The top byte is dropped and each channel moves up to its step, for example 0x34 to 0x3F.
    EXPECT_EQ(QuantizeColor(TColor(0x12345678)), TColor(0x3F5F7F));
    struct Case { double pos, min, max; int column; };
    // Columns run from 0 to 335. The middle of either range gives 168, and positions outside the
    // range are held at the first or last column.
    for (const Case c : {Case{0, 0, 100, 0}, Case{100, 0, 100, 335}, Case{50, 0, 100, 168}, Case{50, 50, 150, 0},
                         Case{100, 50, 150, 168}, Case{20, 50, 150, 0}, Case{500, 50, 150, 335}})
        EXPECT_EQ(ColorBarColumn(c.pos, c.min, c.max), c.column) << c.pos << " " << c.min;
    // The way back divides by 336 columns: 168 / 336 is one half, so 50 + 100 / 2 = 100. Dividing
    // by 335 would give about 100.15.
    EXPECT_DOUBLE_EQ(ColorBarPosition(168, 50, 150), 100);
}

TEST(BarGraph, SetterRules)
{
    TBarGraph b;
    // The range never collapses: a minimum at the maximum 100 becomes 99, and a maximum at the
    // minimum 0 becomes 1.
    b.SetMinimum(100);
    EXPECT_EQ(b.Minimum(), 99);
    b.SetMinimum(0);
    b.SetMaximum(0);
    EXPECT_EQ(b.Maximum(), 1);
    b.SetMaximum(100);
    b.SetSector4(150);
    EXPECT_EQ(b.Sector(4), 100);
    b.SetSectorsIsValue(false);
    b.SetSector4(300);
    EXPECT_EQ(b.Sector(4), 100);
    b.SetSector1(-5);
    EXPECT_EQ(b.Sector(1), 0);
    // Sectors 2 and 3 may not cross. Sector 3 has not been set yet, so 80 is its starting value;
    // the next step then relies on sector 2 having been left at 80.
    b.SetSector2(90);   // lowered to Sector3
    EXPECT_EQ(b.Sector(2), 80);
    b.SetSector3(10);   // raised to Sector2
    EXPECT_EQ(b.Sector(3), 80);
    b.SetAlignment(7);
    b.SetMajorTicks(500);
    b.SetMinorTicks(-2);
    b.SetMargin(-3);
    EXPECT_EQ(b.Alignment(), 2);
    EXPECT_EQ(b.MajorTicks(), 100);
    EXPECT_EQ(b.MinorTicks(), 0);
    EXPECT_EQ(b.Margin(), 0);
    // NaN is ignored, so the position is still the initial 33.33.
    b.SetPosition(qQNaN());
    EXPECT_EQ(b.Position(), 33.33);
    b.SetDecimals(2);
    EXPECT_EQ(b.ValueText(), "33.33");

    // A colour from outside settles on the last ramp column of that colour.
    TBarGraph c;
    c.SetColorBar(true);
    c.SetMinimum(50);
    c.SetMaximum(150);
    c.SetBarColor(0x0000FF);   // red
    // Red lies at both ends of the ramp: position 50, the first column, also gives nearly pure
    // red. Landing above 140 shows that the last match was taken.
    EXPECT_GT(c.Position(), 140);
    c.SetPosition(50);
    EXPECT_EQ(QuantizeColor(c.CalcBarColor()), QuantizeColor(0x0001FE));
}

TEST(BarGraph, Fill)
{
    Page pg;
    auto *b = new TBarGraph(&pg.page);
    b->SetBounds(0, 0, 40, 200);
    b->SetBackColor(0xFFFFFF);
    struct Case { double pos; int y; bool bar; };
    // The bar grows upward between y 4 and 196, so position 50 ends at y 100: y 150 is filled and
    // y 60 is not. Position 250 is drawn as a full bar.
    for (const Case c : {Case{50, 150, true}, Case{50, 60, false}, Case{100, 6, true}, Case{0, 150, false},
                         Case{250, 6, true}}) {
        b->SetPosition(c.pos);
        const QImage img = pg.grab(b);
        // Tolerance 0 against the white background makes any other colour count as bar.
        EXPECT_EQ(pixelNear(img, 11, c.y, 0xFFFFFF, 0), !c.bar) << c.pos << " " << c.y;
    }
}

TEST(BarGraph, Drag)
{
    Page pg;
    auto *b = new TBarGraph(&pg.page);
    b->SetBounds(0, 0, 40, 200);
    QStringList events;
    b->OnChange = [&](TAbra *) { events << QString("change %1").arg(b->Position()); };
    b->OnClick = [&](QObject *) { events << "click"; };

    // Read-only: a click, never a move.
    mouse(b, QEvent::MouseButtonPress, {11, 100});
    mouse(b, QEvent::MouseButtonRelease, {11, 100});
    EXPECT_EQ(events, QStringList{"click"});
    EXPECT_EQ(b->Position(), 33.33);

    b->SetReadOnly(false);
    events.clear();
    mouse(b, QEvent::MouseButtonPress, {11, 100});   // the middle of 4..196
    EXPECT_TRUE(b->Dragging());
    EXPECT_NEAR(b->Position(), 50, 0.6);
    b->SetPosition(10);   // pushed while dragging: ignored
    EXPECT_NEAR(b->Position(), 50, 0.6);
    // y 52 is 144 of 192 pixels above the lower end, which is 75. The change is reported once, at
    // the release and before the click, not at the press or during the move.
    mouse(b, QEvent::MouseMove, {11, 52});
    mouse(b, QEvent::MouseButtonRelease, {11, 52});
    EXPECT_EQ(events, (QStringList{"change 75", "click"}));
    EXPECT_FALSE(b->Dragging());

    // Past the end: held at the confinement edge.
    events.clear();
    mouse(b, QEvent::MouseButtonPress, {11, 100});
    mouse(b, QEvent::MouseMove, {11, 400});
    EXPECT_NEAR(b->Position(), 0, 1);
    // A double click ends the drag silently.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(11, 20), b->mapToGlobal(QPointF(11, 20)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &dbl);
    EXPECT_FALSE(b->Dragging());
    mouse(b, QEvent::MouseButtonRelease, {11, 20});
    EXPECT_TRUE(events.isEmpty());

    // A band of no length takes no value and reports no change.
    b->SetMargin(100);
    mouse(b, QEvent::MouseButtonPress, {11, 100});
    mouse(b, QEvent::MouseButtonRelease, {11, 100});
    // Margins of 100 on both sides use up the 200 pixels of height, yet the click is still
    // reported.
    EXPECT_EQ(events, QStringList{"click"});
}

int main(int argc, char **argv)
{
    // Qt needs the application object before the first widget is created, so it is made here,
    // ahead of the tests.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
