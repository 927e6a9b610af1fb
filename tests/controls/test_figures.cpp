/*
 * Checks the drawn figures from geometry to pixels, then the scrolling page container and the
 * handling of a failed paint. Figures sit on a page of a known colour and are read back through
 * it, so see-through parts can be told from painted ones. Each figure draws into a cache whose
 * Rebuilds() counter shows which changes force a new drawing; blinking and the error flag are laid
 * over it afterwards. Tests that count rebuilds or paints therefore render once before they take
 * the starting count.
 */
#include "controls/BlinkText.h"
#include "controls/KvScrollBox.h"
#include "support/TestEnv.h"
#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>

using namespace tv;

namespace {
// TColor holds red in the lowest byte and QRgb in the third, so clRed here is the colour that the
// pixel checks call qRgb(255, 0, 0).
constexpr TColor clRed = 0x0000FF, clBlue = 0xFF0000, clBlack = 0, clWhite = 0xFFFFFF;
const QRgb pageRgb = qRgb(0x20, 0x80, 0x20);

// A figure on a page of a known colour, grabbed as the page shows it.
struct Page {
    QWidget page;
    Page()
    {
        // A global, set before any figure on this page is painted.
        MapBackColor = RgbaToColor(pageRgb);
        page.resize(300, 300);
        QPalette pal;
        pal.setColor(QPalette::Window, QColor(pageRgb));
        page.setPalette(pal);
        page.setAutoFillBackground(true);
    }
    // Renders the page instead of the figure alone. Pixel 0,0 of the image is the figure's top
    // left corner.
    QImage grab(QWidget *w) { return page.grab(w->geometry()).toImage(); }
};

// The tolerance is per channel and inclusive; alpha is not compared.
bool near(QRgb a, QRgb b, int tol = 12)
{
    return std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol &&
           std::abs(qBlue(a) - qBlue(b)) <= tol;
}
::testing::AssertionResult pixelNear(const QImage &img, int x, int y, QRgb want, int tol = 12)
{
    const QRgb got = img.pixel(x, y);
    if (near(got, want, tol))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << std::hex << (got & 0xFFFFFF)
                                         << ", wanted " << (want & 0xFFFFFF);
}

// The blink transform of one colour (the matrix of a 60° hue turn).
QRgb blinkOf(QRgb c)
{
    const float r = qRed(c) / 255.0f, g = qGreen(c) / 255.0f, b = qBlue(c) / 255.0f;
    // The clamp is needed because the matrix leaves the range: white would give 1.87 in blue, and
    // pure green a negative red. Pure red becomes (128, 221, 128).
    auto ch = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return qRgb(ch(0.5f * r - 0.8660254f * g + 0.5f * b), ch(0.8660254f * r + 0.5f * g - 0.8660254f * b),
                ch(0.5f * r + 0.5f * g + 0.8660254f * b));
}
} // namespace

TEST(Figure, BoundsRotationAndOrigin)
{
    tvtest::ProgramFolder pf;
    TBlinkShape s;
    // No side may be shorter than 2 pixels; a larger side and the position are kept.
    s.SetBounds(0, 0, 0, 0);
    EXPECT_EQ(s.size(), QSize(2, 2));
    s.SetBounds(3, 4, 1, 5);
    EXPECT_EQ(s.geometry(), QRect(3, 4, 2, 5));

    // 45° squares the figure on the origin's diagonal, centred; back to 0 keeps the square.
    TBlinkShape r;
    r.SetBounds(100, 100, 30, 40);
    r.SetRotation(45);
    // The diagonal of 30x40 is 50. The centre (115, 120) stays, so the square starts at 115 - 25 =
    // 90 and 120 - 25 = 95.
    EXPECT_EQ(r.geometry(), QRect(90, 95, 50, 50));
    r.SetRotation(0);
    EXPECT_EQ(r.size(), QSize(50, 50));
    // The origin recorded before the turn comes back in full size, moved by the offset: 100 - 20 =
    // 80 and 100 - 10 = 90.
    r.RestoreOrigin(20, 10);
    EXPECT_EQ(r.geometry(), QRect(80, 90, 30, 40));

    // In designer mode a turn leaves the size alone. The flag is global and must be cleared again,
    // or the figures that follow would behave the same way.
    DesignerMode = true;
    TBlinkShape d;
    d.SetBounds(100, 100, 30, 40);
    d.SetRotation(45);
    EXPECT_EQ(d.size(), QSize(30, 40));
    DesignerMode = false;

    TBlinkShape none;
    none.SetBounds(5, 6, 7, 8);
    none.RestoreOrigin(20, 10);   // no origin taken: nothing
    EXPECT_EQ(none.geometry(), QRect(5, 6, 7, 8));
}

TEST(Figure, BlinkTimer)
{
    TBlinkShape s;
    struct Case { int blinking, interval; bool shows; };
    // Each step adds 500 ms, held at 1500 from step 3 on, so 7 gives 1500. -1 runs the timer at
    // 1500 but never lights the figure.
    for (const Case c : {Case{1, 500, true}, Case{2, 1000, true}, Case{7, 1500, true}, Case{-1, 1500, false}}) {
        s.SetBlinking(c.blinking);
        EXPECT_TRUE(s.GetTimerRunning());
        EXPECT_EQ(s.TimerInterval(), c.interval);
        s.TimerEvent();
        EXPECT_EQ(s.BlinkOn(), c.shows) << c.blinking;
        // Callers may repeat the value at will: the phase is not reset, so the blinking does not
        // stall.
        s.SetBlinking(c.blinking);   // the same value again changes nothing
        EXPECT_EQ(s.BlinkOn(), c.shows);
        s.SetBlinking(0);
        EXPECT_FALSE(s.BlinkOn());
        EXPECT_FALSE(s.GetTimerRunning());
    }
}

TEST(Figure, PixelsOfShapes)
{
    Page pg;
    // Each figure is owned by the page and lives until the test ends; different tops keep the two
    // from overlapping. A width of 101 gives an exact centre column, 50.
    auto shape = [&](int top, int mode) {
        auto *s = new TBlinkShape(&pg.page);
        s->SetBounds(0, top, 101, 40);
        s->SetGradientMode(mode);
        s->SetAbraColor(clRed);
        s->SetToColor(clBlue);
        return s;
    };
    // Gradient mode 0: left to right.
    QImage img = pg.grab(shape(0, 0));
    EXPECT_TRUE(pixelNear(img, 3, 20, qRgb(255, 0, 0), 20));
    EXPECT_TRUE(pixelNear(img, 97, 20, qRgb(0, 0, 255), 20));

    // Mode 4: colour 1 at the centre line, colour 2 at both edges.
    img = pg.grab(shape(50, 4));
    EXPECT_TRUE(pixelNear(img, 50, 20, qRgb(255, 0, 0), 20));
    EXPECT_TRUE(pixelNear(img, 3, 20, qRgb(0, 0, 255), 30));
    EXPECT_TRUE(pixelNear(img, 97, 20, qRgb(0, 0, 255), 30));

    // Fill ratio 50 on a 40-pixel shape: the lower 20 rows filled, the frame all round.
    auto *half = new TBlinkShape(&pg.page);
    half->SetBounds(150, 0, 60, 40);
    half->SetGradientMode(0);
    half->SetAbraColor(clRed);
    // Two equal colours make the gradient flat, so one expected colour holds for the whole filled
    // part.
    half->SetToColor(clRed);
    half->SetFillRatio(50);
    img = pg.grab(half);
    EXPECT_TRUE(pixelNear(img, 30, 10, pageRgb));
    EXPECT_TRUE(pixelNear(img, 30, 30, qRgb(255, 0, 0)));
    // The fill begins at row 20. Rows 18 and 21 test that border closely without relying on the
    // boundary row itself.
    EXPECT_TRUE(pixelNear(img, 30, 21, qRgb(255, 0, 0)));
    EXPECT_TRUE(pixelNear(img, 30, 18, pageRgb));
    EXPECT_TRUE(pixelNear(img, 0, 10, qRgb(0, 0, 0)));   // frame above the fill
    EXPECT_TRUE(pixelNear(img, 30, 0, qRgb(0, 0, 0)));

    // Edge values of the setters.
    half->SetFillRatio(150);
    // Values outside the range are held at its nearest end: 0..100 for the fill ratio, 0..4 for
    // the gradient mode and at most 1.0 for the zoom.
    EXPECT_EQ(half->FillRatio(), 100);
    half->SetFillRatio(-5);
    EXPECT_EQ(half->FillRatio(), 0);
    half->SetGradientMode(9);
    EXPECT_EQ(half->GradientMode(), 4);
    half->SetGradientMode(-1);
    EXPECT_EQ(half->GradientMode(), 0);
    half->SetZoom(1.5);
    EXPECT_EQ(half->Zoom(), 1.0);
}

TEST(Figure, BlinkPhaseAndErrorFlagOverlays)
{
    Page pg;
    auto *s = new TBlinkShape(&pg.page);
    s->SetBounds(10, 10, 40, 40);
    s->SetShape(tst_Circle);
    s->SetGradientMode(0);
    s->SetAbraColor(clRed);
    s->SetToColor(clRed);
    s->SetNoFrame(true);
    // This first grab fills the cache, so the count taken next is the base for the overlay checks.
    const QImage before = pg.grab(s);
    const int rebuilds = s->Rebuilds();
    s->SetBlinking(1);
    s->TimerEvent();
    ASSERT_TRUE(s->BlinkOn());
    const QImage lit = pg.grab(s);
    // The expected colour is computed from the pixel drawn before, with 3 left for rounding.
    EXPECT_TRUE(pixelNear(lit, 20, 20, blinkOf(before.pixel(20, 20)), 3));
    EXPECT_TRUE(pixelNear(lit, 1, 1, pageRgb, 0));   // outside the circle: the page, untouched
    EXPECT_EQ(s->Rebuilds(), rebuilds);                // the overlay never enters the cache
    s->SetBlinking(0);
    // Tolerance 0: once the blinking stops the old pixel must return exactly, which it could not
    // if the overlay had been mixed into the cached picture.
    EXPECT_TRUE(pixelNear(pg.grab(s), 20, 20, before.pixel(20, 20), 0));

    s->SetErrorFlag(true);
    const QImage flagged = pg.grab(s);
    // The error picture is laid at offset 1,1, so its pixel (6, 10) appears at (7, 11). Blinking
    // is already off, which keeps its colours unturned.
    EXPECT_TRUE(pixelNear(flagged, 1 + 6, 1 + 10, ErrorBmp().pixel(6, 10), 0));
    EXPECT_TRUE(pixelNear(flagged, 1 + 3, 1 + 11, ErrorBmp().pixel(3, 11), 0));
    EXPECT_EQ(s->Rebuilds(), rebuilds);
}

TEST(TextPanel, HeaderHeightAndTurnedCaption)
{
    Page pg;
    auto *t = new TBlinkText(&pg.page);
    t->SetBounds(0, 0, 100, 100);
    t->SetTextFont(QFont(), 16);
    t->SetFejlecFont(QFont(), 8);
    t->SetFejlec("Fej");
    EXPECT_EQ(t->HeaderHeight(), 33);   // MulDiv(100, 8, 24)

    // A caption turned by 90° in a 40×120 panel runs down the long side.
    auto *r = new TBlinkText(&pg.page);
    // White text on flat black lets the caption be found by brightness alone.
    r->SetRotation(90);
    r->SetBounds(150, 0, 40, 120);
    r->SetTextFont(QFont(), 10);
    r->SetFontColor(clWhite);
    r->SetAbraColor(clBlack);
    r->SetToColor(clBlack);
    r->SetCaption("WWWWWW");
    const QImage img = pg.grab(r);
    QRect ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) > 160)
                ink |= QRect(x, y, 1, 1);
    // The page colour has a grey value of 80, below the limit of 160, so neither it nor the black
    // panel counts as ink.
    ASSERT_FALSE(ink.isEmpty());
    // Upright text of six letters would be wider than high; more than twice as high as wide proves
    // the turn. The centre is expected at half of the height, 120 / 2 = 60.
    EXPECT_GT(ink.height(), 2 * ink.width());
    EXPECT_NEAR(ink.center().y(), 60, 6);

    // The same caption again rebuilds nothing.
    const int n = r->Rebuilds();
    r->SetCaption("WWWWWW");
    pg.grab(r);
    EXPECT_EQ(r->Rebuilds(), n);
}

TEST(PageContainer, ControlsMoveWithTheScrollAndSignals)
{
    TKvScrollBox box;
    box.resize(200, 200);
    box.show();
    auto *child = new QWidget(box.viewport());
    child->setGeometry(300, 500, 50, 50);
    child->show();
    // The child lies outside the 200x200 box. The range is updated first because a scroll bar
    // holds its value within its range.
    box.UpdateRange();
    box.ScrollTo(50, 20);
    // Scrolling moves the child itself: 300 - 50 = 250 and 500 - 20 = 480.
    EXPECT_EQ(child->pos(), QPoint(250, 480));

    // The handlers are attached after ScrollTo(), so the counts start with the operator's actions.
    int v = 0, vEnd = 0, h = 0, hEnd = 0;
    box.OnVScroll = [&](QObject *) { ++v; };
    box.OnVScrollEnd = [&](QObject *) { ++vEnd; };
    box.OnHScroll = [&](QObject *) { ++h; };
    box.OnHScrollEnd = [&](QObject *) { ++hEnd; };
    // The click below lands 3 pixels above the bar's lower end, on the down arrow.
    QScrollBar *bar = box.verticalScrollBar();
    // An arrow click: one step and one end.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 3));
    EXPECT_GE(v, 1);
    EXPECT_EQ(vEnd, 1);
    const int steps = v;
    // The wheel scrolls but reports nothing.
    const int before = box.VertScrollPosition();
    // -120 is one wheel notch downward. It is sent to the viewport, where a scroll area receives
    // its wheel events.
    QWheelEvent wheel(QPointF(50, 50), box.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box.viewport(), &wheel);
    EXPECT_NE(box.VertScrollPosition(), before);
    EXPECT_EQ(v, steps);
    EXPECT_EQ(vEnd, 1);
    EXPECT_EQ(h + hEnd, 0);

    // The frame colour: the same colour draws nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.repaint();
    for (int i = 0; i < 5; ++i)   // queued range updates and their repaints
        QApplication::processEvents();
    // The count is taken after the pending repaints have run; a late one would otherwise look like
    // the result of setting the same colour.
    const int paints = box.BorderPaints();
    ASSERT_GT(paints, 0);
    box.SetBorderColor(box.BorderColor());
    // Delivers any repaint the setter might have queued, so an unchanged count means that none was
    // asked for.
    QApplication::processEvents();
    EXPECT_EQ(box.BorderPaints(), paints);
    box.SetBorderColor(0x0000FF);
    box.repaint();
    EXPECT_GT(box.BorderPaints(), paints);
}

namespace {
// Throws from inside the paint until fail is cleared, then draws like its base class.
class FailingShape : public TBlinkShape {
public:
    bool fail = true;
protected:
    void DrawBackGround(QPainter &p) override
    {
        if (fail)
            throw std::runtime_error("elromlott");
        TBlinkShape::DrawBackGround(p);
    }
};
} // namespace

TEST(Figure, PaintFailureGoesToTheFiguresLog)
{
    tvtest::ProgramFolder pf;
    Page pg;
    auto *s = new FailingShape;
    s->setParent(&pg.page);
    s->setObjectName("Alakzat_1_2");
    s->SetBounds(0, 0, 20, 20);
    // The exception has to be caught within the figure's own paint, since Qt does not support
    // exceptions passing through its event delivery. grab() returns normally and the test goes on.
    pg.grab(s);
    // A failed drawing must not count as cached, or the broken picture would stay and the retry
    // below would not happen.
    EXPECT_FALSE(s->CacheValid());
    // The log is named by year and month, for example Log2403.txt in March 2024, and is looked for
    // in this test's own program folder.
    QFile log(pf.path("Log" + QDate::currentDate().toString("yyMM") + ".txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The line ends with CR LF, which leaves an empty last part; skipping it makes one failure
    // count as one line.
    const QStringList lines = QString::fromLatin1(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    // The start and the end of the line are compared; the text between them is left open.
    EXPECT_TRUE(lines[0].startsWith("abrak ERROR "));
    EXPECT_TRUE(lines[0].endsWith(" proc: BlinkShape.Paint  name: Alakzat_1_2  msg: elromlott"));
    s->fail = false;   // the next paint tries again
    pg.grab(s);
    EXPECT_TRUE(s->CacheValid());
}

int main(int argc, char **argv)
{
    // The application object must exist before the first test creates a widget, and it must
    // outlive them all.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
