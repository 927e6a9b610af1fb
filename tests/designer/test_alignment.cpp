// The designer's alignment operations over rectangles: one table of cases.

#include "designer/actions/Alignment.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tv;

namespace {

struct Case {
    const char *button;
    QList<QRect> in;
    QList<QRect> expected;
    bool sameParent = true;
};

// Three overlapping controls, selection order A, B, C (C is the topmost).
const QRect A(10, 10, 50, 20), B(30, 40, 20, 30), C(70, 5, 10, 10);
// Three controls in a row given out of their left order: F, D, E.
const QRect D(0, 0, 10, 10), E(20, 0, 10, 10), F(50, 0, 10, 10);
QRect T(const QRect &r) { return QRect(r.top(), r.left(), r.height(), r.width()); }   // transposed
QRect at(const QRect &r, int x, int y) { return QRect(QPoint(x, y), r.size()); }

} // namespace

TEST(Alignment, EveryButtonOverRectangles)
{
    const QSize parent(200, 100);
    const QList<Case> cases = {
        {"SBAlignLeft", {A, B, C}, {A, at(B, 10, 40), at(C, 10, 5)}},
        {"SBAlignRight", {A, B, C}, {A, at(B, 40, 40), at(C, 50, 5)}},
        {"SBAlignTop", {A, B, C}, {A, at(B, 30, 10), at(C, 70, 10)}},
        {"SBAlignBottom", {A, B, C}, {A, at(B, 30, 0), at(C, 70, 20)}},
        {"SBAlignVertCenters", {A, B, C}, {A, at(B, 25, 40), at(C, 30, 5)}},
        // vertical centres to the topmost (C: 5 + 10 div 2), not the first
        {"SBAlignHorzCenters", {A, B, C}, {at(A, 10, 0), at(B, 30, -5), C}},
        // nearest grid point of 4, halves up, negatives too
        {"SBAlignToGrid", {A, B, C, QRect(-3, -6, 5, 5)},
         {at(A, 12, 12), at(B, 32, 40), at(C, 72, 4), QRect(-4, -4, 5, 5)}},
        {"SBMakeSameWidth", {A, B, C}, {A, QRect(30, 40, 50, 30), QRect(70, 5, 50, 10)}},
        {"SBMakeSameHeight", {A, B, C}, {A, QRect(30, 40, 20, 20), QRect(70, 5, 10, 20)}},
        {"SBMakeSameSize", {A, B, C}, {A, QRect(30, 40, 50, 20), QRect(70, 5, 50, 20)}},
        // bounding box (10,5)-(80,70): 65 high, 70 wide in 200 x 100
        {"SBCenterVertically", {A, B, C}, {A.translated(0, 12), B.translated(0, 12), C.translated(0, 12)}},
        {"SBCenterHorizontally", {A, B, C}, {A.translated(55, 0), B.translated(55, 0), C.translated(55, 0)}},
        {"SBCenterVertically", {A, B, C}, {A, B, C}, false},
        {"SBCenterHorizontally", {A, B, C}, {A, B, C}, false},
        // spacing follows the left edges, not the selection order; gaps 30 in all
        {"SBSpaceEqualHor", {F, D, E}, {F, D, at(E, 25, 0)}},
        {"SBIncHorzSpace", {F, D, E}, {at(F, 54, 0), D, at(E, 27, 0)}},
        {"SBDecHorzSpace", {F, D, E}, {at(F, 46, 0), D, at(E, 23, 0)}},
        {"SBRemovHorzSpace", {F, D, E}, {at(F, 20, 0), D, at(E, 10, 0)}},
        {"SBSpaceEqualVert", {T(F), T(D), T(E)}, {T(F), T(D), T(at(E, 25, 0))}},
        {"SBIncVertSpace", {T(F), T(D), T(E)}, {T(at(F, 54, 0)), T(D), T(at(E, 27, 0))}},
        {"SBDecVertSpace", {T(F), T(D), T(E)}, {T(at(F, 46, 0)), T(D), T(at(E, 23, 0))}},
        {"SBRemovVertSpace", {T(F), T(D), T(E)}, {T(at(F, 20, 0)), T(D), T(at(E, 10, 0))}},
        // spacing needs two; nothing selected answers nothing
        {"SBSpaceEqualHor", {E}, {E}},
        {"SBRemovVertSpace", {E}, {E}},
        {"SBAlignLeft", {}, {}},
    };
    for (const Case &c : cases) {
        const TAlignButton *b = AlignButton(QString::fromLatin1(c.button));
        ASSERT_NE(b, nullptr) << c.button;
        const QList<QRect> got = AlignRects(b->op, {c.in, c.sameParent, parent});
        EXPECT_EQ(got, c.expected) << c.button << (c.sameParent ? "" : " (parents differ)");
    }
}

TEST(Alignment, TwentyButtonsEachWithItsOwnOperation)
{
    EXPECT_EQ(AlignButtons().size(), 20);
    QSet<int> ops;
    for (const TAlignButton &b : AlignButtons()) {
        ops.insert(int(b.op));
        EXPECT_FALSE(QString::fromUtf8(b.undoTitle).isEmpty()) << b.name;
    }
    EXPECT_EQ(ops.size(), 20);
    EXPECT_EQ(AlignButton(QStringLiteral("SBAlignHorzCenters"))->undoTitle, QStringLiteral("Függölegesen középre"));
}
