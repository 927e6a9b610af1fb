/*
 * Computes where a selection's rectangles should go and answers them as a new list; no control is
 * touched here. AlignRects copies the input and rewrites the copy according to the operation,
 * mostly against the first rectangle. The spacing operations go through spaceOut, which works
 * along one axis at a time, and the two centring ones move the bounding box of the whole
 * selection. The button table is separate data that ties an operation to its name and texts and
 * can be searched by name. Nothing is kept between calls except that constant table.
 */
#include "designer/actions/Alignment.h"

#include <QString>
#include <algorithm>
#include <numeric>

namespace tv {

const QList<TAlignButton> &AlignButtons()
{
    using O = TAlignOp;
    // Built on the first call and kept until the program ends, so the reference answered here and
    // the pointers AlignButton takes from it stay valid.
    static const QList<TAlignButton> l = {
        {O::AlignLeft, "SBAlignLeft", "Bal szélek egymáshoz igazítása", "Illesztés balra"},
        {O::AlignRight, "SBAlignRight", "Jobb szélek egymáshoz igazítása", "Illesztés jobbra"},
        {O::AlignTop, "SBAlignTop", "Felső szélekhez igazítás", "Igazítás felülre"},
        {O::AlignBottom, "SBAlignBottom", "Alsó szélekhez igazítás", "Igazítás alulra"},
        {O::AlignVertCenters, "SBAlignVertCenters", "Egyforma térköz vízszintesen", "Vízszintesen középre"},
        {O::AlignHorzCenters, "SBAlignHorzCenters", "Iagazítás vízszintesen középre", "Függölegesen középre"},
        {O::AlignToGrid, "SBAlignToGrid", "Iagazítás rácspontra", "Illesztés rácspontra"},
        {O::MakeSameWidth, "SBMakeSameWidth", "Nyújtás egyforma szélességre", "Egyforma szélességre"},
        {O::MakeSameHeight, "SBMakeSameHeight", "Nyújtás egyforma magasságra", "Egyforma magasságra"},
        {O::MakeSameSize, "SBMakeSameSize", "Nyújtás egyforma méretűre", "Egyforma méretre"},
        {O::CenterVertically, "SBCenterVertically", "Igazítás függőlegesen középre", "Függőlegesen középre"},
        {O::CenterHorizontally, "SBCenterHorizontally", "Igazítás vízszintesen középre", "Vízszintesen középre"},
        {O::SpaceEqualHor, "SBSpaceEqualHor", "Egyforma helyköz vízszintesen", "Egyforma térköz vízszintesen"},
        {O::IncHorzSpace, "SBIncHorzSpace", "Vízszintes helyköz növelése", "Térköz növelése"},
        {O::DecHorzSpace, "SBDecHorzSpace", "Vízszintes helyköz csökkentése", "Térköz csökkentése vízszintesen"},
        {O::RemovHorzSpace, "SBRemovHorzSpace", "Vízszintes egymáshoz illesztés", "Térköz eltüntetése vízszintesen"},
        {O::SpaceEqualVert, "SBSpaceEqualVert", "Egyforma helyköz függőlegesen", "Egyforma térköz függőlegesen"},
        {O::IncVertSpace, "SBIncVertSpace", "Függőleges helyköz növelése", "Térköz növelése függőlegesen"},
        {O::DecVertSpace, "SBDecVertSpace", "Függőleges helyköz csökkentése", "Térköz csökkentése függőlegesen"},
        {O::RemovVertSpace, "SBRemovVertSpace", "Függőleges egymáshoz illesztés", "Térköz eltüntetése függőlegesen"},
    };
    return l;
}

const TAlignButton *AlignButton(const QString &name)
{
    // The name must match exactly, case included; an unknown one answers null, which the caller
    // has to test.
    for (const TAlignButton &b : AlignButtons())
        if (name == QLatin1String(b.name))
            return &b;
    return nullptr;
}

namespace {

int floorDiv(int a, int b)
{
    // C++ division cuts toward zero, which would round negative coordinates the other way than
    // positive ones. For -7 / 4 the quotient is -1 with a remainder, and the signs differ, so the
    // answer becomes -2.
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Spacing along one axis: the controls taken in the order of their leading
// edges; the first keeps its place, the gaps share `space` equally.
enum class TSpace { Equal, Inc, Dec, Remove };

QList<QRect> spaceOut(const QList<QRect> &in, bool horizontal, TSpace how)
{
    const int n = int(in.size());
    if (n < 2)
        return in;
    auto lead = [horizontal](const QRect &r) { return horizontal ? r.left() : r.top(); };
    auto ext = [horizontal](const QRect &r) { return horizontal ? r.width() : r.height(); };
    QList<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Indexes are sorted instead of rectangles, because the answer must stay in the input's order.
    // Controls with equal leading edges keep their selection order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lead(in[a]) < lead(in[b]); });

    const QRect &first = in[order.front()];
    const QRect &last = in[order.back()];
    int inner = 0;   // extents of every control but the last
    for (int i = 0; i < n - 1; ++i)
        inner += ext(in[order[i]]);
    // The sum of all gaps, negative when the controls overlap. Lefts 0, 15 and 50 with widths of
    // 10 give 50 - 0 - 20 = 30.
    const int current = lead(last) - lead(first) - inner;
    int space = current;
    if (how == TSpace::Inc)
        space += kSpaceStep;
    else if (how == TSpace::Dec)
        space -= kSpaceStep;
    else if (how == TSpace::Remove)
        space = 0;

    QList<QRect> out = in;
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        QRect &r = out[order[i]];
        // Dividing the accumulated share, not one gap, keeps the rounding from adding up: a space
        // of 10 over four controls gives 0, 3, 6, 10. With Equal the last control therefore lands
        // exactly where it was.
        const int pos = lead(first) + sum + floorDiv(space * i, n - 1);
        if (horizontal)
            r.moveLeft(pos);
        else
            r.moveTop(pos);
        sum += ext(in[order[i]]);
    }
    return out;
}

QRect bounds(const QList<QRect> &rects)
{
    // Needs at least one rectangle; AlignRects has already returned on an empty list.
    QRect b = rects.front();
    for (const QRect &r : rects)
        b = b.united(r);
    return b;
}

} // namespace

QList<QRect> AlignRects(TAlignOp op, const TAlignInput &in)
{
    QList<QRect> out = in.rects;
    if (out.isEmpty())
        return out;
    // A copy, since the loops below write to the front element of the list too.
    const QRect first = out.front();
    using O = TAlignOp;
    switch (op) {
    case O::AlignLeft:
        for (QRect &r : out)
            r.moveLeft(first.left());
        break;
    case O::AlignRight:
        // Built from left and width because QRect::right() is one less than their sum. A first
        // rectangle at 10, 50 wide, puts one of width 20 at 40.
        for (QRect &r : out)
            r.moveLeft(first.left() + first.width() - r.width());
        break;
    case O::AlignTop:
        for (QRect &r : out)
            r.moveTop(first.top());
        break;
    case O::AlignBottom:
        for (QRect &r : out)
            r.moveTop(first.top() + first.height() - r.height());
        break;
    case O::AlignVertCenters: {
        // Both halves are cut the same way, so the first rectangle itself does not move.
        const int c = first.left() + first.width() / 2;
        for (QRect &r : out)
            r.moveLeft(c - r.width() / 2);
        break;
    }
    case O::AlignHorzCenters: {
        // On equal tops the one earlier in the selection wins, as only a strictly smaller top
        // replaces it.
        const QRect *top = &in.rects.front();
        for (const QRect &r : in.rects)
            if (r.top() < top->top())
                top = &r;
        const int c = top->top() + top->height() / 2;
        for (QRect &r : out)
            r.moveTop(c - r.height() / 2);
        break;
    }
    case O::AlignToGrid:
        // Half a grid step is added before rounding down, so a coordinate goes to the nearest grid
        // point and a tie goes up: 5 becomes 4, 6 becomes 8, -3 becomes -4. The size stays as it
        // is.
        for (QRect &r : out)
            r.moveTopLeft(QPoint(floorDiv(r.left() + kAlignGrid / 2, kAlignGrid) * kAlignGrid,
                                 floorDiv(r.top() + kAlignGrid / 2, kAlignGrid) * kAlignGrid));
        break;
    case O::MakeSameWidth:
        for (QRect &r : out)
            r.setWidth(first.width());
        break;
    case O::MakeSameHeight:
        for (QRect &r : out)
            r.setHeight(first.height());
        break;
    case O::MakeSameSize:
        for (QRect &r : out)
            r.setSize(first.size());
        break;
    case O::CenterVertically:
    case O::CenterHorizontally: {
        if (!in.sameParent)
            break;
        const QRect b = bounds(out);
        const bool vert = op == O::CenterVertically;
        // One offset for the whole group, so the distances within it are kept. A parent height of
        // 100 and a box 30 high at top 10 give 35 - 10 = 25. A group larger than its parent gets a
        // negative start.
        const int d = vert ? floorDiv(in.parentSize.height() - b.height(), 2) - b.top()
                           : floorDiv(in.parentSize.width() - b.width(), 2) - b.left();
        for (QRect &r : out)
            r.translate(vert ? 0 : d, vert ? d : 0);
        break;
    }
    case O::SpaceEqualHor: return spaceOut(out, true, TSpace::Equal);
    case O::IncHorzSpace: return spaceOut(out, true, TSpace::Inc);
    case O::DecHorzSpace: return spaceOut(out, true, TSpace::Dec);
    case O::RemovHorzSpace: return spaceOut(out, true, TSpace::Remove);
    case O::SpaceEqualVert: return spaceOut(out, false, TSpace::Equal);
    case O::IncVertSpace: return spaceOut(out, false, TSpace::Inc);
    case O::DecVertSpace: return spaceOut(out, false, TSpace::Dec);
    case O::RemovVertSpace: return spaceOut(out, false, TSpace::Remove);
    }
    return out;
}

} // namespace tv
