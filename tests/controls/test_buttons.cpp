/*
 * Checks the blinking button, check box and radio group: layout arithmetic first, then how each
 * reacts to code, to the operator and to its timer. Blink phases are stepped by calling
 * TimerEvent() directly, so no test waits for real time. Setting a state from code stays silent,
 * while an operator's click fires OnClick. The check box reports its click before the state
 * changes, the radio group after it.
 */
#include "controls/BlinkBtn.h"
#include "controls/CheckboxEx.h"
#include <QApplication>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tv;

namespace {
// Sends a press and a release straight to the widget, at a position in its own coordinates.
// Neither a shown window nor the real pointer is needed.
void click(QWidget *w, QPoint pos)
{
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}
} // namespace

TEST(ButtonMath, HeaderGlyphAndLayout)
{
    // The header takes its font's share of the height: 30 * 7 / (7 + 14) = 10. Two zero sizes give
    // 0 instead of a division by zero.
    EXPECT_EQ(BtnHeaderHeight(30, 7, 14), 10);
    EXPECT_EQ(BtnHeaderHeight(30, 0, 0), 0);
    struct Fit { QSize glyph, client, want; };
    // A glyph is shrunk in proportion but not enlarged: 40x60 in height 30 is halved to 20x30, and
    // 200x60 in width 50 is quartered to 50x15. A glyph with no width comes back as 0x0.
    for (const Fit f : {Fit{{16, 16}, {40, 30}, {16, 16}}, Fit{{40, 60}, {100, 30}, {20, 30}},
                        Fit{{200, 60}, {50, 30}, {50, 15}}, Fit{{0, 10}, {50, 30}, {0, 0}}})
        EXPECT_EQ(FitGlyph(f.glyph, f.client), f.want) << f.glyph.width() << "x" << f.glyph.height();
    // Centred glyph and text with the spacing between them.
    ButtonLayout l = CalcButtonLayout({100, 30}, {16, 16}, {40, 14}, blGlyphLeft, -1, 4);
    // Glyph, spacing and text take 16 + 4 + 40 = 60 of 100, so the glyph starts at 20 and the text
    // at 20 + 16 + 4 = 40. Each is centred in the height on its own: 7 and 8.
    EXPECT_EQ(l.glyph, QPoint(20, 7));
    EXPECT_EQ(l.caption, QRect(40, 8, 40, 14));
    l = CalcButtonLayout({100, 30}, {16, 16}, {40, 14}, blGlyphRight, 5, 4);
    // A margin of 5 replaces centring: the glyph starts at 100 - 5 - 16 = 79 and the text at 79 -
    // 4 - 40 = 35.
    EXPECT_EQ(l.glyph, QPoint(79, 7));
    EXPECT_EQ(l.caption.left(), 35);
    l = CalcButtonLayout({100, 60}, {0, 0}, {40, 14}, blGlyphTop, -1, 4);   // no glyph: no spacing
    EXPECT_EQ(l.caption, QRect(30, 23, 40, 14));
}

TEST(Button, BlinkAndHeader)
{
    QWidget page;
    auto *b = new TBlinkBtn(&page);
    b->resize(100, 30);
    b->SetCaption("Start");
    // grab() paints the button off screen, so the rectangles are read after a paint.
    b->grab();
    EXPECT_EQ(b->HeaderRect().height(), 0);
    b->SetBlinking(1);
    EXPECT_EQ(b->TimerInterval(), 500);
    b->TimerEvent();
    EXPECT_TRUE(b->BlinkOn());
    // Changing the speed in the lit phase starts again from the dark phase with the new interval,
    // and the timer keeps running.
    b->SetBlinking(2);
    EXPECT_TRUE(b->GetTimerRunning());
    EXPECT_EQ(b->TimerInterval(), 1000);
    EXPECT_FALSE(b->BlinkOn());
    b->TimerEvent();
    const QImage glow = b->grab().toImage();
    b->SetBlinking(0);
    EXPECT_FALSE(b->GetTimerRunning());
    EXPECT_FALSE(b->BlinkOn());
    EXPECT_NE(b->grab().toImage(), glow);

    QFont hf = b->font();
    hf.setPointSize(7);
    QFont cf = b->font();
    cf.setPointSize(14);
    b->setFont(cf);
    b->SetFontFejlec(hf);
    b->SetFejlec("Szivattyú");
    b->grab();
    // Font sizes 7 and 14 share the 30 pixels one to two, as in the layout test above: the header
    // gets 10 and the caption begins right below it.
    EXPECT_EQ(b->HeaderRect().height(), 10);
    EXPECT_EQ(b->CaptionRect().top(), b->HeaderRect().top() + 10);
    EXPECT_EQ(b->HeaderRect().width(), b->CaptionRect().width() + 12);
}

TEST(Button, Groups)
{
    for (bool allowAllUp : {false, true}) {
        QWidget page;
        // The buttons are declared after the page, so they are destroyed first and leave its child
        // list. In the other order the page would delete objects that live on the stack.
        TBlinkBtn a(&page), b(&page), other(&page);
        for (TBlinkBtn *x : {&a, &b, &other}) {
            x->resize(40, 20);
            x->SetAllowAllUp(allowAllUp);
        }
        a.SetGroupIndex(1);
        b.SetGroupIndex(1);
        other.SetGroupIndex(2);
        other.SetDown(true);
        int clicks = 0;
        a.OnClick = [&](QObject *) { ++clicks; };
        click(&a, {5, 5});
        EXPECT_TRUE(a.Down());
        // Pressing one button from code releases the other of the same group.
        b.SetDown(true);
        EXPECT_FALSE(a.Down());
        EXPECT_TRUE(other.Down());   // another group
        click(&b, {5, 5});
        // The click lands on a button that is already down: it comes up if the group may be all
        // up, otherwise it stays down.
        EXPECT_EQ(b.Down(), !allowAllUp);
        // Being released by another button is no click, so the handler of the first button ran
        // once, for its own click.
        EXPECT_EQ(clicks, 1);
    }
    TBlinkBtn single;
    single.SetDown(true);   // no group: never down
    EXPECT_FALSE(single.Down());
}

TEST(CheckBox, OperatorClicksOnly)
{
    QWidget page;
    page.resize(200, 100);
    auto *c = new TBlinkCheckBox(&page);
    c->setGeometry(0, 0, 150, 24);
    page.show();
    page.activateWindow();
    // The focus check below holds only in an active window, so the test stops here if the window
    // never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    QList<bool> seen;
    c->OnClick = [&](QObject *) { seen << c->Checked(); };
    c->SetChecked(true);   // code: no event
    c->SetChecked(false);
    EXPECT_TRUE(seen.isEmpty());
    click(c, {5, 12});
    // The handler still sees the old state: it records false although the box is checked once the
    // click is done. A handler that needs the new state must invert what it reads.
    EXPECT_EQ(seen, QList<bool>{false});
    EXPECT_TRUE(c->Checked());
    EXPECT_TRUE(c->hasFocus());

    QTest::keyPress(c, Qt::Key_Space);
    // Space acts on release; while the key is held the state is unchanged and the box shows hover
    // state 3.
    EXPECT_TRUE(c->Checked());
    EXPECT_EQ(c->HoverState(), 3);
    QTest::keyRelease(c, Qt::Key_Space);
    EXPECT_FALSE(c->Checked());
    EXPECT_EQ(seen, (QList<bool>{false, true}));

    c->setEnabled(false);
    click(c, {5, 12});
    EXPECT_FALSE(c->Checked());

    c->SetFullSizeCheck(true);
    c->SetPadding(3);
    // A full-size check is a square of the control's height, 24, and the text follows after the
    // padding: 24 + 3 = 27.
    EXPECT_EQ(c->CheckRect(), QRect(0, 0, 24, 24));
    EXPECT_EQ(c->TextRect().left(), 27);

    c->SetBlinking(1);
    EXPECT_EQ(c->TimerInterval(), 500);
    c->TimerEvent();
    // Blinking hides the whole control in one phase, so switching it off in that phase must show
    // it again.
    EXPECT_TRUE(c->isHidden());
    c->SetBlinking(0);
    EXPECT_FALSE(c->isHidden());
    EXPECT_FALSE(c->GetTimerRunning());
}

TEST(RadioGroup, CodeSetsQuietly)
{
    QWidget page;
    auto *g = new TBlinkRadioGroup(&page);
    g->setTitle("Üzemmód");
    g->setGeometry(0, 0, 150, 120);
    page.show();
    // -5 is no index the group can report, so a later 2 proves that the handler ran.
    int clicks = 0, indexSeen = -5;
    g->OnClick = [&](QObject *) { ++clicks; indexSeen = g->ItemIndex(); };
    g->SetItems({"Kézi", "Auto", "Ki"});
    g->SetItemIndex(1);
    EXPECT_TRUE(g->Button(1)->isChecked());
    g->SetItemIndex(9);   // out of range: kept
    EXPECT_EQ(g->ItemIndex(), 1);
    EXPECT_EQ(clicks, 0);
    // The click goes to the left end of the button at half its height. Unlike the check box, the
    // group already has the new index when OnClick runs.
    QTest::mouseClick(g->Button(2), Qt::LeftButton, {}, QPoint(5, g->Button(2)->height() / 2));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(indexSeen, 2);
    // -1 clears the choice, whereas the out-of-range 9 above was ignored.
    g->SetItemIndex(-1);
    EXPECT_FALSE(g->Button(2)->isChecked());

    g->SetBlinking(3);
    // Each blink step adds 500 ms: 3 * 500 = 1500.
    EXPECT_EQ(g->TimerInterval(), 1500);
    g->TimerEvent();
    EXPECT_TRUE(g->isHidden());
    g->SetBlinking(0);
    EXPECT_FALSE(g->isHidden());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
