/*
 * Tests the straight pipe, the bend and the round lamp, starting with the speed table and bend
 * geometry they draw from. The control tests set properties, grab the control as an image and
 * compare single pixels or the box around changed ones. Timer handlers are called by hand, so a
 * tick happens exactly when a test wants it and nothing depends on real time. Blinking and flowing
 * have separate timers, and several checks guard that neither disturbs the other.
 */
#include "FigureTestUtil.h"
#include "controls/FigureMath.h"
#include "controls/Iv.h"
#include "controls/Led.h"
#include "support/TestEnv.h"
#include <QApplication>
#include <gtest/gtest.h>

using namespace tv;
using figtest::Page;
using figtest::pixelNear;

TEST(PipeMath, SpeedTable)
{
    // Up to speed 8 the flow gets faster by a shorter period; from there the period stays at 10 ms
    // and the step grows instead, to 3 at most. Speed 0 has no period, and negative speeds run at
    // 10 ms with a step of 1.
    struct Case { int speed, period, step; };
    for (const Case c : {Case{0, 0, 1}, Case{1, 2000, 1}, Case{3, 640, 1}, Case{7, 40, 1}, Case{8, 10, 1},
                         Case{9, 10, 2}, Case{10, 10, 3}, Case{250, 10, 3}, Case{-4, 10, 1}}) {
        EXPECT_EQ(CsoSpeedOf(c.speed).period, c.period) << c.speed;
        EXPECT_EQ(CsoSpeedOf(c.speed).step, c.step) << c.speed;
    }
}

TEST(PipeMath, KneesAndAngle)
{
    // P1 and P2 are the knees, F the length and Alfa the angle of the piece between them. In the
    // first three cases F is simply the distance between the knees. In the others the pipe width
    // comes off as in a right triangle: (0, 20) to (40, 10) with w = 10 gives the root of 1600 +
    // 100 - 100, which is 40.
    struct Case { TIvIrany dir; int W, H, w; QPoint P1, P2; double F, alfa; };
    const Case cases[] = {
        {BalrolLe, 40, 10, 10, {0, 10}, {30, 10}, 30, 0},   // H = w: straight across
        {BalrolLe, 40, 20, 10, {0, 10}, {30, 20}, std::hypot(30, 10), std::atan(3.0)},
        {JobbrolLe, 40, 20, 10, {40, 10}, {10, 20}, std::hypot(30, 10), -std::atan(3.0)},
        {BalrolLeJobbra, 40, 20, 10, {0, 10}, {40, 10}, std::sqrt(1500.0), M_PI / 2 - std::asin(0.25)},   // H = 2w
        {BalrolFelJobbra, 40, 20, 10, {0, 10}, {40, 10}, std::sqrt(1500.0), -M_PI / 2 + std::asin(0.25)},
        {BalrolFelJobbra, 40, 30, 10, {0, 20}, {40, 10}, std::sqrt(1600.0 + 100 - 100),
         -std::atan(4.0) + std::asin(10 / std::hypot(40, 10))},
        {LentrolJobbraFel, 40, 10, 10, {10, 10}, {30, 0}, 20, -M_PI / 2},
        {LentrolBalraFel, 40, 10, 10, {30, 10}, {10, 0}, 20, M_PI / 2},
    };
    for (const Case &c : cases) {
        // Mirrored directions must differ only in the sign of Alfa, as the BalrolLe and JobbrolLe
        // cases at 40 by 20 show. The flat case expects exactly 0, although the arctangent used
        // for the sloping ones would tend to a quarter turn there.
        const IvGeometry g = IvGeometryOf(c.dir, c.W, c.H, c.w);
        EXPECT_EQ(g.P1, c.P1) << c.dir;
        EXPECT_EQ(g.P2, c.P2) << c.dir;
        EXPECT_TRUE(g.Straight);
        EXPECT_NEAR(g.F, c.F, 1e-9) << c.dir;
        EXPECT_NEAR(g.Alfa, c.alfa, 1e-9) << c.dir << " " << c.H;
    }
}

TEST(Pipe, Shading)
{
    Page pg;
    auto *h = new TCso(&pg.page);
    h->SetAbraColor(0);
    // Wider than high, so the pipe lies flat and its shading runs from top to bottom, dark at both
    // edges and lightest in the middle row.
    h->SetBounds(0, 0, 100, 30);
    QImage img = pg.grab(h);
    EXPECT_TRUE(pixelNear(img, 50, 0, 0x111111));
    EXPECT_TRUE(pixelNear(img, 50, 29, 0x111111));
    EXPECT_TRUE(pixelNear(img, 50, 14, 0xAAAAAA));

    auto *v = new TCso(&pg.page);
    v->SetAbraColor(0);
    // Higher than wide, so the shading runs from left to right. The two edges are not alike: the
    // left column is fully black, the right one slightly lighter.
    v->SetBounds(150, 0, 30, 100);
    img = pg.grab(v);
    EXPECT_TRUE(pixelNear(img, 0, 50, 0x000000));
    EXPECT_TRUE(pixelNear(img, 14, 50, 0xAAAAAA));
    EXPECT_TRUE(pixelNear(img, 29, 50, 0x111111));

    // Wide but forced vertical; white shades from grey.
    h->SetSzeles(true);
    h->SetAbraColor(0xFFFFFF);
    img = pg.grab(h);
    EXPECT_TRUE(pixelNear(img, 0, 15, 0x808080));
    // Rows 2 and 15 of one column must match exactly, which holds only when the shading runs
    // across the width.
    EXPECT_TRUE(pixelNear(img, 0, 15, img.pixel(0, 2), 0));
}

TEST(Pipe, FlowArrows)
{
    Page pg;
    auto *c = new TCso(&pg.page);
    c->SetAbraColor(0);
    c->SetBounds(0, 0, 90, 30);
    c->SetFolyik(true);
    EXPECT_EQ(c->FlowInterval(), 10);
    EXPECT_TRUE(c->FlowTimerRunning());
    QImage img = pg.grab(c);
    // 0xAAAAAA is the plain middle of a black pipe, as in the shading test, so 0x666666 marks an
    // arrow.
    EXPECT_TRUE(pixelNear(img, 3, 15, 0x666666));
    EXPECT_TRUE(pixelNear(img, 20, 15, 0xAAAAAA));
    // Five ticks carry the arrow from around x = 3 to around x = 18, and the place it left shows
    // the plain pipe again.
    for (int i = 0; i < 5; ++i)
        c->FlowTimerEvent();
    img = pg.grab(c);
    EXPECT_TRUE(pixelNear(img, 18, 15, 0x666666));
    EXPECT_TRUE(pixelNear(img, 3, 15, 0xAAAAAA));

    // Reversed while standing still shows the new direction at once.
    c->SetSebesseg(0);
    EXPECT_FALSE(c->FlowTimerRunning());
    // Back to the starting position, so that the next picture depends on the direction alone and
    // not on the ticks before.
    c->FolyasPoz = 0;
    c->SetVissza(true);
    img = pg.grab(c);
    EXPECT_TRUE(pixelNear(img, 17, 15, 0x666666));

    c->SetBlinking(1);
    // One tick switches the blink phase on; with the flow timer stopped, the new colour can only
    // come from blinking.
    c->TimerEvent();
    img = pg.grab(c);
    EXPECT_TRUE(pixelNear(img, 3, 15, 0x1755FF));
}

TEST(Pipe, BlinkAndFlowKeepTheirPeriods)
{
    // Both orders are tried because setting up one timer must not overwrite the period of the
    // other, whichever comes first.
    for (bool blinkFirst : {true, false}) {
        TCso c;
        c.SetBounds(0, 0, 90, 30);
        if (blinkFirst)
            c.SetBlinking(1);
        c.SetFolyik(true);
        c.SetSebesseg(5);
        if (!blinkFirst)
            c.SetBlinking(1);
        EXPECT_EQ(c.TimerInterval(), 500);
        EXPECT_EQ(c.FlowInterval(), 160);
        EXPECT_TRUE(c.FlowTimerRunning());
        // Stopping the flow must leave the blink timer running at its own 500 ms.
        c.SetFolyik(false);
        EXPECT_FALSE(c.FlowTimerRunning());
        EXPECT_TRUE(c.GetTimerRunning());
        EXPECT_EQ(c.TimerInterval(), 500);
        c.TimerEvent();
        EXPECT_TRUE(c.BlinkOn());
        const int pos = c.FolyasPoz;
        c.TimerEvent();   // blink ticks never move the arrows
        EXPECT_EQ(c.FolyasPoz, pos);
    }
    // Negative speeds run at 10 ms, a step of 1.
    TCso n;
    n.SetBounds(0, 0, 90, 30);
    n.SetSebesseg(-3);
    n.SetFolyik(true);
    EXPECT_EQ(n.FlowInterval(), 10);
    n.FlowTimerEvent();
    EXPECT_EQ(n.FolyasPoz, 1);
}

TEST(Bend, SquareDirectionAndSquareness)
{
    // The page is white so that any other colour at a sampled point must come from the bend.
    Page pg(qRgb(255, 255, 255));
    auto *b = new TIv(&pg.page);
    b->SetBounds(0, 0, 50, 50);
    QImage img = pg.grab(b);
    // The default direction fills the lower left corner and leaves the upper right one empty;
    // JobbrolFel does the opposite.
    EXPECT_FALSE(pixelNear(img, 5, 45, 0xFFFFFF, 0));
    EXPECT_TRUE(pixelNear(img, 45, 5, 0xFFFFFF, 0));
    b->SetIrany(JobbrolFel);
    b->SetIrany(99);   // unknown: kept
    EXPECT_EQ(b->Irany(), JobbrolFel);
    img = pg.grab(b);
    EXPECT_TRUE(pixelNear(img, 5, 45, 0xFFFFFF, 0));
    EXPECT_FALSE(pixelNear(img, 45, 5, 0xFFFFFF, 0));

    // Any bounds until the width is set; then squares follow the changed side.
    b->SetBounds(0, 0, 40, 60);
    EXPECT_EQ(b->size(), QSize(40, 60));
    // A width of 0 turns squareness on. From 40 by 60, bounds of 30 by 60 change the width, so 30
    // wins; bounds of 30 by 70 then change the height, so 70 wins.
    b->SetCsoSzelesseg(0);
    b->SetBounds(0, 0, 30, 60);
    EXPECT_EQ(b->size(), QSize(30, 30));
    b->SetBounds(0, 0, 30, 70);
    EXPECT_EQ(b->size(), QSize(70, 70));
}

TEST(Bend, PipeBendDrawsAndFlows)
{
    Page pg(qRgb(255, 255, 255));
    auto *b = new TIv(&pg.page);
    // The width is set before the bounds on purpose: a value larger than the control must not
    // upset the resize that follows.
    b->SetCsoSzelesseg(200);   // wider than the control: its smaller side
    b->SetBounds(0, 0, 60, 40);
    b->SetIrany(BalrolLeJobbra);
    b->SetCsoSzelesseg(10);
    b->SetFolyik(true);
    QImage img = pg.grab(b);
    EXPECT_FALSE(pixelNear(img, 2, 5, 0xFFFFFF, 0));   // first knee
    EXPECT_TRUE(pixelNear(img, 55, 5, 0xFFFFFF, 0));   // outside the pipe
    b->SetIvNelkul(true);
    for (int i = 0; i < 4; ++i)
        b->FlowTimerEvent();
    img = pg.grab(b);
    EXPECT_EQ(b->FolyasWidth(), 3);
    EXPECT_TRUE(pixelNear(img, 55, 5, 0xFFFFFF, 0));
}

namespace {
// The bounding box of the pixels of one colour.
QRect pixelsOf(const QImage &img, QRgb c)
{
    // Starts as a null rectangle, which takes on the first match when united with it. If nothing
    // matches it stays null, so callers test isNull before using its size.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (figtest::pixelNear(img, x, y, c, 40))
                r |= QRect(x, y, 1, 1);
    return r;
}
} // namespace

TEST(Bend, PipeModeArrowsSlideAlongTheStraightPiece)
{
    Page pg(qRgb(255, 255, 255));
    auto *b = new TIv(&pg.page);
    b->SetBounds(0, 0, 80, 80);
    b->SetCsoSzelesseg(16);
    b->SetIrany(BalrolLe);
    // Has to be grabbed before the flow is switched on, as every later picture is compared with
    // it.
    const QImage still = pg.grab(b);
    // The arrows: where the flowing bend differs from the still one.
    const auto arrows = [&] {
        const QImage img = pg.grab(b);
        QRect r;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != still.pixel(x, y)) {
                    r |= QRect(x, y, 1, 1);
                    // A changed pixel that was white in the still picture would be an arrow drawn
                    // outside the pipe.
                    EXPECT_NE(still.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;   // inside the pipe
                }
        return r;
    };
    b->SetFolyik(true);
    const QRect first = arrows();
    ASSERT_FALSE(first.isNull());
    for (int i = 0; i < 3; ++i)
        b->FlowTimerEvent();
    const QRect later = arrows();
    ASSERT_FALSE(later.isNull());
    EXPECT_NE(later, first);
    // Reversed, the same ticks move them the other way round.
    b->FolyasPoz = 0;
    b->SetVissza(true);
    const QRect back0 = arrows();
    for (int i = 0; i < 3; ++i)
        b->FlowTimerEvent();
    const QRect back = arrows();
    const QPoint fwd = later.center() - first.center(), rev = back.center() - back0.center();
    // The piece is slanted, so the movements are compared by their dot product: negative means
    // they point against each other, whatever the slope. Movements of (3, 3) and (-3, -3), say,
    // give -18.
    EXPECT_LT(fwd.x() * rev.x() + fwd.y() * rev.y(), 0) << fwd.x() << "," << fwd.y() << " / " << rev.x() << ","
                                                          << rev.y();
}

TEST(Led, CaptionUprightInPixelsOfItsSizeNumber)
{
    Page pg;
    auto *l = new TLed(&pg.page);
    l->SetBounds(0, 0, 120, 120);
    QFont f("Arial");
    f.setPointSize(40);
    l->setFont(f);
    // Magenta reads the same with red and blue swapped, so the colour given here and the qRgb
    // value searched for below agree in either byte order.
    l->SetError_FontColor(0xFF00FF);
    l->SetErrorLight(0x000080);
    l->SetError(true);
    l->SetSzam("I");
    const QRect r = pixelsOf(pg.grab(l), qRgb(255, 0, 255));
    ASSERT_FALSE(r.isNull());
    // A 40-pixel Arial "I" stands about 29 pixels high (40 points would give 38).
    EXPECT_GE(r.height(), 26);
    EXPECT_LE(r.height(), 31);
    EXPECT_LT(r.width() * 3, r.height());   // upright, not turned
    EXPECT_NEAR(r.center().x(), 60, 3);
    EXPECT_NEAR(r.center().y(), 60, 4);
}

TEST(Led, Glow)
{
    Page pg;
    auto *l = new TLed(&pg.page);
    l->SetBounds(0, 0, 200, 200);
    int changes = 0;
    l->OnChange = [&](TAbra *) { ++changes; };
    QImage img = pg.grab(l);
    EXPECT_TRUE(pixelNear(img, 100, 100, 0x004000));
    EXPECT_TRUE(pixelNear(img, 1, 1, 0x004000));
    l->SetActive(true);
    img = pg.grab(l);
    EXPECT_TRUE(pixelNear(img, 100, 100, 0xC8FFC8));
    l->SetBlinking(1);
    // Read after blinking is switched on, so that the difference covers just the tick and the grab
    // after it: one rebuild.
    const int before = l->Rebuilds();
    l->TimerEvent();
    img = pg.grab(l);
    EXPECT_TRUE(pixelNear(img, 100, 100, 0x008080));
    EXPECT_EQ(l->Rebuilds(), before + 1);
    // This second tick takes the blink phase back to off before blinking ends.
    l->TimerEvent();
    l->SetBlinking(0);
    l->SetError(true);
    img = pg.grab(l);
    EXPECT_TRUE(pixelNear(img, 100, 100, 0xFFF0F0));
    EXPECT_EQ(l->CaptionColor(), l->Error_FontColor());
    // Switching blinking on or off does not count as a change by itself; only the ticks do.
    EXPECT_EQ(changes, 4);   // active, two ticks, error
    l->SetTransparent(true);
    img = pg.grab(l);
    // The corner lies outside the round lamp. It had the lamp's dark colour before and must show
    // the page once transparent.
    EXPECT_TRUE(pixelNear(img, 1, 1, 0x208020));

    TLed fresh;
    EXPECT_EQ(fresh.CaptionColor(), TColor(0x009F00));
    // An unknown shape is ignored, so the default circle stays.
    fresh.SetShape(42);
    EXPECT_EQ(fresh.Shape(), tst_Circle);
}

int main(int argc, char **argv)
{
    // Widgets and fonts need a live application object, so it is made before the tests run and
    // outlives them.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
