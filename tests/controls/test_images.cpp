#include "FigureTestUtil.h"
#include "controls/BlinkImage.h"
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tv;
using figtest::Page;
using figtest::pixelNear;

namespace {
QImage halves(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(0, 0, 255));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            img.setPixel(x, y, qRgb(255, 0, 0));
    return img;
}
} // namespace

TEST(ImageMath, PeriodsAndKey)
{
    struct Case { int speed, period; };
    for (const Case c : {Case{3, 300}, Case{0, 50}, Case{-3, 300}, Case{100, 10000}})
        EXPECT_EQ(ImagePeriod(c.speed), c.period) << c.speed;
    QImage img(3, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(0x6C, 0x6C, 0x6C));
    img.setPixel(1, 0, qRgb(0x94, 0x94, 0x94));
    img.setPixel(2, 0, qRgb(0x6B, 0x6B, 0x6B));
    const QImage k = KeyOut(img, 0x808080);
    EXPECT_EQ(qAlpha(k.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(k.pixel(1, 0)), 0);
    EXPECT_EQ(qAlpha(k.pixel(2, 0)), 255);
    EXPECT_EQ(qAlpha(KeyOut(img, clNone).pixel(0, 0)), 255);
}

TEST(Image, TimersKeepTheirPeriods)
{
    TBlinkImage i;
    i.SetSpeed(250);
    EXPECT_EQ(i.Speed(), 100);
    i.SetSpeed(3);
    i.SetMove(true);
    EXPECT_EQ(i.AnimationInterval(), 300);
    i.SetBlinking(1);
    EXPECT_EQ(i.TimerInterval(), 300);   // the image blinks at its speed period
    i.SetSpeed(0);
    EXPECT_EQ(i.AnimationInterval(), 50);
    EXPECT_EQ(i.TimerInterval(), 50);
    i.SetSpeed(-3);
    EXPECT_EQ(i.AnimationInterval(), 300);
    i.SetMove(false);
    EXPECT_FALSE(i.AnimationRunning());
    EXPECT_TRUE(i.GetTimerRunning());   // blinking goes on
    i.SetBlinking(0);
    EXPECT_FALSE(i.GetTimerRunning());
    i.SetFlow(ft_FlowLeft);
    EXPECT_EQ(i.AnimationInterval(), 50);
    i.SetFlow(42);
    EXPECT_EQ(i.Flow(), ft_FlowLeft);
    i.SetMirror(5);
    EXPECT_EQ(i.Mirror(), 2);
    i.SetMirror(-1);
    EXPECT_EQ(i.Mirror(), 0);
}

TEST(Image, FramesAndFlow)
{
    Page pg;
    auto *i = new TBlinkImage(&pg.page);
    i->SetBounds(0, 0, 40, 20);
    QImage img = pg.grab(i);   // an empty slot: nothing but the page
    EXPECT_TRUE(pixelNear(img, 20, 10, 0x208020, 0));

    i->LoadFromBitmap(halves(40, 20), 0, clNone);
    i->SetSpeed(5);
    i->SetFlow(ft_FlowLeft);
    img = pg.grab(i);
    EXPECT_TRUE(pixelNear(img, 12, 10, 0xFF0000));
    EXPECT_TRUE(pixelNear(img, 35, 10, 0x0000FF));
    i->AnimationEvent();
    i->AnimationEvent();
    img = pg.grab(i);
    EXPECT_TRUE(pixelNear(img, 12, 10, 0x0000FF));
    EXPECT_TRUE(pixelNear(img, 35, 10, 0xFF0000));

    // Slots grow on demand; a bad index shows frame 0 unless animating.
    QImage green(40, 20, QImage::Format_RGB32);
    green.fill(qRgb(0, 255, 0));
    i->SetFlow(ft_FlowNone);
    i->LoadFromBitmap(green, 4, clNone);
    EXPECT_EQ(i->ImageCount(), 5);
    EXPECT_TRUE(i->Frame(2).isNull());
    i->SetImageIndex(7);
    img = pg.grab(i);
    EXPECT_EQ(i->ImageIndex(), 0);
    EXPECT_TRUE(pixelNear(img, 5, 10, 0xFF0000));
    i->SetImageIndex(7);
    i->SetMove(true);
    img = pg.grab(i);
    EXPECT_TRUE(pixelNear(img, 5, 10, 0x00FF00));

    // White is keyed out by default; an unreadable file shows its error frame.
    QImage white(40, 20, QImage::Format_RGB32);
    white.fill(Qt::white);
    i->SetMove(false);
    i->LoadFromBitmap(white, 0, 0xFFFFFF);
    i->SetImageIndex(0);
    img = pg.grab(i);
    EXPECT_TRUE(pixelNear(img, 5, 10, 0x208020, 0));
    i->LoadFromFile("/nonexistent/kep.png", 0, clNone);
    EXPECT_FALSE(i->Frame(0).isNull());
    EXPECT_EQ(i->FileName(), "/nonexistent/kep.png");
}

// Each animation state shows as a fresh build of it would, also when the
// states come round again (kept images), and a changed look is never
// answered with an image of the old one.
TEST(Image, AnimationStatesShowAsBuilt)
{
    Page pg;
    auto make = [&](TFlowType flow) {
        auto *i = new TBlinkImage(&pg.page);
        i->SetBounds(0, 0, 40, 20);
        i->LoadFromBitmap(halves(40, 20), 0, clNone);
        i->LoadFromBitmap(halves(20, 40), 1, clNone);
        i->SetSpeed(7);
        i->SetFlow(flow);
        i->SetMove(flow == ft_FlowNone);
        return i;
    };
    for (const TFlowType flow : {ft_FlowLeft, ft_FlowNone}) {
        TBlinkImage *shown = make(flow), *fresh = make(flow);
        for (int t = 0; t < 20; ++t) {
            if (t == 12)
                for (TBlinkImage *i : {shown, fresh})
                    i->SetMirror(1);   // a new look in the middle of the run
            fresh->LoadFromBitmap(halves(40, 20), 0, clNone);   // the reference builds every state anew
            shown->raise();
            const QImage got = pg.grab(shown);
            fresh->raise();
            EXPECT_EQ(got, pg.grab(fresh)) << flow << " tick " << t;
            shown->AnimationEvent();
            fresh->AnimationEvent();
        }
        delete shown;
        delete fresh;
    }
}

// A flowing image wraps at the end of its picture; a kept state served
// again must wrap as its build did, round after round.
TEST(Image, KeptFlowStatesWrapEveryRound)
{
    Page pg;
    for (const TFlowType flow : {ft_FlowLeft, ft_FlowTop}) {
        TBlinkImage *imgs[2];
        for (TBlinkImage *&i : imgs) {
            i = new TBlinkImage(&pg.page);
            i->SetBounds(0, 0, 40, 20);
            i->LoadFromBitmap(halves(40, 20), 0, clNone);
            i->SetSpeed(7);
            i->SetFlow(flow);
        }
        auto [shown, fresh] = imgs;
        for (int t = 0; t < 40; ++t) {   // several rounds of 6 or 4 states
            fresh->LoadFromBitmap(halves(40, 20), 0, clNone);
            shown->raise();
            const QImage got = pg.grab(shown);
            fresh->raise();
            ASSERT_EQ(got, pg.grab(fresh)) << flow << " tick " << t;
            EXPECT_EQ(shown->FlowPos, fresh->FlowPos) << flow << " tick " << t;
            shown->AnimationEvent();
            fresh->AnimationEvent();
        }
        delete shown;
        delete fresh;
    }
}

// On the screen (the window's backing store, not a fresh render): an opaque
// figure leaves out the page under it, so a look or animation state with
// see-through pixels must have the page painted under it again at once.
TEST(Image, PageShowsThroughOnScreenAfterOpaqueStates)
{
    Page pg;
    pg.page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pg.page));
    QImage red(40, 20, QImage::Format_RGB32), whiteLeft(40, 20, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    whiteLeft.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            whiteLeft.setPixel(x, y, qRgb(255, 255, 255));
    auto *i = new TBlinkImage(&pg.page);
    i->SetBounds(10, 10, 40, 20);
    i->LoadFromBitmap(red, 0, clNone);
    i->LoadFromBitmap(whiteLeft, 1, 0xFFFFFF);
    i->SetImageIndex(0);
    auto screen = [&] {
        QApplication::processEvents();
        return pg.page.screen()->grabWindow(pg.page.winId()).toImage();
    };
    const QRgb page = 0x208020;
    // Stepping: built states, then the kept ones as they come round.
    i->SetMove(true);
    for (int t = 0; t < 6; ++t) {
        const bool keyed = i->ImageIndex() == 1;
        EXPECT_TRUE(pixelNear(screen(), 15, 20, keyed ? page : 0xFF0000, 0)) << "tick " << t;
        EXPECT_TRUE(pixelNear(screen(), 45, 20, keyed ? 0x0000FF : 0xFF0000, 0)) << "tick " << t;
        i->AnimationEvent();
    }
    // A changed look: the opaque frame replaced by a see-through one.
    i->SetMove(false);
    i->SetImageIndex(0);
    EXPECT_TRUE(pixelNear(screen(), 15, 20, 0xFF0000, 0));
    screen();   // painted twice: the figure counts as opaque now
    i->LoadFromBitmap(whiteLeft, 0, 0xFFFFFF);
    EXPECT_TRUE(pixelNear(screen(), 15, 20, page, 0));
}

TEST(Image, MozaikTilesAlongItsFlow)
{
    Page pg;
    auto *i = new TBlinkImage(&pg.page);
    i->SetBounds(0, 0, 40, 20);
    i->SetMozaik(true);
    i->SetFlow(ft_FlowLeft);
    i->LoadFromBitmap(halves(10, 20), 0, clNone);   // tiles 10 px wide: red, blue, red, ...
    QImage img = pg.grab(i);
    EXPECT_TRUE(pixelNear(img, 2, 10, 0xFF0000));
    EXPECT_TRUE(pixelNear(img, 7, 10, 0x0000FF));
    EXPECT_TRUE(pixelNear(img, 32, 10, 0xFF0000));
}

TEST(ImageDeathTest, MozaikTilesBelowOnePixelStillEnd)
{
    // A picture so narrow (or flat) that its tile rounds to no pixel; the
    // tiling must still reach the figure's end. Run apart so a loop that
    // never ends is cut by the alarm instead of hanging the suite.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case { int flow; QSize picture; };
    for (const Case c : {Case{ft_FlowLeft, {1, 200}}, Case{ft_FlowRight, {1, 200}}, Case{ft_FlowTop, {200, 1}},
                         Case{ft_FlowBottom, {200, 1}}}) {
        EXPECT_EXIT(
            {
                alarm(10);
                Page pg;
                auto *i = new TBlinkImage(&pg.page);
                i->SetBounds(0, 0, 40, 20);
                i->SetMozaik(true);
                i->SetFlow(c.flow);
                QImage red(c.picture, QImage::Format_RGB32);
                red.fill(qRgb(255, 0, 0));
                i->LoadFromBitmap(red, 0, clNone);
                const QImage img = pg.grab(i);
                _exit(pixelNear(img, 20, 10, 0xFF0000) && pixelNear(img, 39, 19, 0xFF0000) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.flow;
    }
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
