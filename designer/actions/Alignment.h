#pragma once
// The designer's twenty alignment, sizing and spacing operations as pure
// functions on the selected controls' rectangles (selection order, the
// first is the one that joined first). The caller moves the controls to the
// answered rectangles and saves the positions.

#include <QList>
#include <QRect>
#include <QSize>

namespace tv {

enum class TAlignOp {
    AlignLeft, AlignRight, AlignTop, AlignBottom,
    AlignVertCenters,      // horizontal centres to the first's
    AlignHorzCenters,      // vertical centres to the topmost's
    AlignToGrid,
    MakeSameWidth, MakeSameHeight, MakeSameSize,
    CenterVertically, CenterHorizontally,
    SpaceEqualHor, IncHorzSpace, DecHorzSpace, RemovHorzSpace,
    SpaceEqualVert, IncVertSpace, DecVertSpace, RemovVertSpace,
};

// One button of the designer bar: its name (the click handler is the name
// followed by "Click"), hint and undo title.
struct TAlignButton {
    TAlignOp op;
    const char *name;
    const char *hint;
    const char *undoTitle;
};
// The twenty buttons in bar order.
const QList<TAlignButton> &AlignButtons();
const TAlignButton *AlignButton(const QString &name);

constexpr int kAlignGrid = 4;        // the grid the positions snap onto
constexpr int kSpaceStep = 4;        // the spacing buttons' step, in total

// The selection as the operations see it: rectangles in their parents'
// coordinates; `parentSize` is the common parent's client size (centring).
struct TAlignInput {
    QList<QRect> rects;
    bool sameParent = true;
    QSize parentSize;
};

// The new rectangles, one per input rectangle in the same order. Operations
// that do not apply (empty selection, centring under different parents,
// spacing with fewer than two) answer the input unchanged.
QList<QRect> AlignRects(TAlignOp op, const TAlignInput &in);

} // namespace tv
