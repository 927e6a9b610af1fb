/*
 * Tests a dial gauge from its arithmetic up to the control. The GaugeMath cases call free
 * functions with fixed scales, while the Gauge cases put a control on a test page and judge it by
 * sampled pixels, its size or the callbacks it fires. Mouse events are sent straight to the
 * control, so no real pointer is involved. The QApplication in main has to exist before the first
 * widget is built.
 */
#include "FigureTestUtil.h"
#include "controls/BlinkGauge.h"
#include "controls/FigureMath.h"
#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace tv;
using figtest::Page;
using figtest::pixelNear;

TEST(GaugeMath, PointerAngles)
{
    // Angles run linearly over the scale: 100 is halfway from 50 to 150, so 120 + 300 / 2 = 270.
    // Positions off the scale stop 5 degrees beyond the nearer end, 20 at 115 and 400 at 425.
    struct Case { double pos; bool reverse; double angle; };
    for (const Case c : {Case{50, false, 120}, Case{150, false, 420}, Case{100, false, 270}, Case{20, false, 115},
                         Case{400, false, 425}, Case{50, true, 420}, Case{150, true, 120}, Case{20, true, 425}})
        EXPECT_DOUBLE_EQ(GaugePointerAngle(c.pos, 50, 150, 120, 420, c.reverse), c.angle) << c.pos << c.reverse;
    // A range of no length cannot be divided by, so the pointer rests at the start angle.
    EXPECT_DOUBLE_EQ(GaugePointerAngle(70, 50, 50, 120, 420, false), 120);
}

TEST(GaugeMath, MouseToValue)
{
    // Offsets from the centre with y downwards, so 180 degrees is left and 270 is up. Left lies 60
    // of the 300 degrees past the start: 70, or 130 reversed. The gap runs from 60 to 120 degrees,
    // its middle straight down.
    struct Case { int dx, dy; bool reverse; double value; };
    for (const Case c : {Case{0, -50, false, 100}, Case{-50, 0, false, 50 + 100.0 * 60 / 300},
                         Case{5, 50, false, 150},    // gap, right of its middle: the upper end
                         Case{-5, 50, false, 50},    // left of it: the lower end
                         Case{0, -50, true, 100}, Case{-50, 0, true, 150 - 100.0 * 60 / 300}}) {
        double v = 0;
        ASSERT_TRUE(GaugeMouseValue(c.dx, c.dy, 50, 150, 120, 420, c.reverse, v));
        EXPECT_NEAR(v, c.value, 1e-4) << c.dx << "," << c.dy;
    }
    // The 7 is a marker: with equal start and end angles the call must return false and leave it
    // untouched.
    double v = 7;
    EXPECT_FALSE(GaugeMouseValue(0, -50, 50, 150, 200, 200, false, v));
    EXPECT_EQ(v, 7);
}

TEST(GaugeMath, BoxFilter)
{
    // A 4×4 source of a white top-left pixel in each 2×2 block, the rest black.
    QImage src(4, 4, QImage::Format_RGB32);
    src.fill(Qt::black);
    for (int y = 0; y < 4; y += 2)
        for (int x = 0; x < 4; x += 2)
            src.setPixel(x, y, qRgb(255, 255, 255));
    struct Case { int factor, size; QRgb first; };
    // Averages are cut, not rounded: one white pixel in four gives 255 / 4 = 63, four in a 3×3
    // block give 1020 / 9 = 113. Factor 9 reaches past the source and must count only its 16 real
    // pixels; dividing by 81 would give 12.
    for (const Case c : {Case{1, 4, qRgb(255, 255, 255)}, Case{2, 2, qRgb(63, 63, 63)}, Case{3, 1, qRgb(113, 113, 113)},
                         Case{4, 1, qRgb(63, 63, 63)}, Case{9, 1, qRgb(63, 63, 63)}}) {
        QImage dst(c.size, c.size, QImage::Format_RGB32);
        FastAntiAliasPicture(src, dst, c.factor);
        EXPECT_EQ(dst.pixel(0, 0) & 0xFFFFFF, c.first & 0xFFFFFF) << c.factor;
    }
}

TEST(Gauge, Pointer)
{
    Page pg;
    auto *g = new TBlinkGauge(&pg.page);
    g->SetBounds(0, 0, 200, 200);
    g->SetPointerType(ptrLine);
    g->SetPointerType(77);   // unknown: kept
    EXPECT_EQ(g->PointerType(), ptrLine);
    g->SetBackColor(0xFFFFFF);
    g->SetPosition(50);
    QImage img = pg.grab(g);
    EXPECT_FALSE(pixelNear(img, 100, 60, 0xFFFFFF, 10));
    EXPECT_TRUE(pixelNear(img, 100, 140, 0xFFFFFF, 0));
    // Position 0 lies at 120 degrees, down and to the left, so the line passes (80, 135);
    // reversed, it is mirrored to (120, 135).
    g->SetPosition(0);
    EXPECT_TRUE(g->CacheValid());   // the dial stays cached
    img = pg.grab(g);
    EXPECT_FALSE(pixelNear(img, 80, 135, 0xFFFFFF, 10));
    EXPECT_TRUE(pixelNear(img, 100, 60, 0xFFFFFF, 0));
    g->SetReverse(true);
    img = pg.grab(g);
    EXPECT_FALSE(pixelNear(img, 120, 135, 0xFFFFFF, 10));
    EXPECT_TRUE(pixelNear(img, 80, 135, 0xFFFFFF, 0));

    // Square: the changed side wins; big gauges draw at a smaller factor.
    g->SetBounds(0, 0, 200, 60);
    EXPECT_EQ(g->size(), QSize(60, 60));
    g->SetBounds(0, 0, 80, 60);
    EXPECT_EQ(g->size(), QSize(80, 80));
    g->SetBounds(0, 0, 2000, 2000);
    EXPECT_EQ(g->DialFactor(), 2);
}

TEST(Gauge, Drag)
{
    Page pg;
    auto *g = new TBlinkGauge(&pg.page);
    g->SetBounds(0, 0, 200, 200);
    g->SetMinimum(50);
    g->SetMaximum(150);
    g->SetReadOnly(false);
    QStringList events;
    g->OnChange = [&](TAbra *) { events << QString("change %1").arg(qRound(g->Position())); };
    g->OnClick = [&](QObject *) { events << "click"; };
    auto send = [&](QEvent::Type t, QPoint pos) {
        // As Qt does it, a move names no causing button but has the left one held, and a release
        // names the left one with none held any more.
        QMouseEvent e(t, QPointF(pos), g->mapToGlobal(QPointF(pos)), t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton), Qt::NoModifier);
        QApplication::sendEvent(g, &e);
    };
    send(QEvent::MouseButtonPress, {100, 20});
    // The press already moves the pointer, yet the event list below holds no change for 100, only
    // one for the final value, ahead of the click.
    EXPECT_NEAR(g->Position(), 100, 0.5);
    send(QEvent::MouseMove, {110, 190});   // into the gap right of its middle
    send(QEvent::MouseButtonRelease, {110, 190});
    EXPECT_EQ(events, (QStringList{"change 150", "click"}));

    // A scale with no angle takes nothing from a drag.
    events.clear();
    // The end angle now equals the start angle, so the mouse gives no value: Position stays at 150
    // and only the click is reported.
    g->SetEndAngle(120);
    send(QEvent::MouseButtonPress, {100, 20});
    send(QEvent::MouseButtonRelease, {100, 20});
    EXPECT_EQ(events, QStringList{"click"});
    EXPECT_EQ(g->Position(), 150);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
