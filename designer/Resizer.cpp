/*
 * Lets controls on a scrolled page be picked, moved and sized through a transparent widget laid
 * over the viewport. Mouse presses choose a drag mode and record the starting rectangles; moves
 * recompute the geometry from those rectangles, and the release reports the outcome to the owner's
 * callbacks. Arrow keys go through MoveSelection and ResizeSelection instead, which work from the
 * current geometry. The handling list holds what was selected, while targets() gives the widgets
 * whose geometry changes, in the same order, so indexes and rectangles match between the two as
 * long as dead entries are dropped first. Activate must run before there is a page to work on, and
 * switching containers empties the selection.
 */
#include "designer/Resizer.h"
#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>
#include <QScrollBar>
#include <algorithm>
#include <climits>

namespace tv {

namespace {
// A quarter of INT_MAX, so that adding a position to it or subtracting a size from it in the
// clamps can't overflow an int.
constexpr int kNoLimit = INT_MAX / 4;
// The number is the same colour with red in the low byte: 255 * 256 + 128 = 65408.
const QColor kHandleFill(128, 255, 0);   // 65408
// The order must match the list built by handleRects, since a handle is known only by its index
// there; painting also relies on the four corners coming first.
enum Handle { hTL, hTR, hBR, hBL, hT, hR, hB, hL };
// A corner answers true to one horizontal and one vertical test, so dragging it changes both axes;
// an edge handle answers true to just one of the four.
bool movesLeft(int h) { return h == hTL || h == hBL || h == hL; }
bool movesRight(int h) { return h == hTR || h == hBR || h == hR; }
bool movesTop(int h) { return h == hTL || h == hTR || h == hT; }
bool movesBottom(int h) { return h == hBL || h == hBR || h == hB; }
} // namespace

TcyResizer::TcyResizer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cyResizer1"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, OnMouseMove would be called only while a button is held.
    setMouseTracking(true);
    // Keeps Qt from filling the widget's background, so the page below shows through wherever
    // paintEvent draws nothing.
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

QWidget *TcyResizer::ParentControl() const { return container_ ? container_->viewport() : nullptr; }

void TcyResizer::Activate(QAbstractScrollArea *container)
{
    // Activating the container already shown is a no-op, which keeps its selection; any other call
    // starts from an empty one.
    if (container_ == container && isVisible())
        return;
    // Must come before container_ is replaced, because it takes the filters and connections off
    // the old container.
    Deactivate();
    container_ = container;
    if (!container)
        return;
    // Both are watched because the viewport can change within the container, and the container can
    // move without the viewport changing.
    container->installEventFilter(this);
    container->viewport()->installEventFilter(this);
    for (QScrollBar *bar : {container->horizontalScrollBar(), container->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            // Scrolling moves the controls under the overlay, not the overlay itself, so handles
            // and grid have to be drawn again at their new places.
            update();
            if (OnScroll)
                OnScroll();
        });
    connect(container, &QObject::destroyed, this, [this] {
        // The list is emptied directly instead of through Clear, so OnSelectionChanged isn't
        // called while the container is being destroyed.
        list_.clear();
        drag_ = Drag::None;
        hide();
    });
    followViewport();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void TcyResizer::Deactivate()
{
    // Runs while container_ is still set, so a selection callback can still ask for the container.
    Clear();
    drag_ = Drag::None;
    if (container_) {
        container_->removeEventFilter(this);
        container_->viewport()->removeEventFilter(this);
        // With this object as receiver, these calls also drop the lambda connections made in
        // Activate; left in place, they would call OnScroll twice per scroll after the same
        // container is activated again.
        disconnect(container_, nullptr, this, nullptr);
        disconnect(container_->horizontalScrollBar(), nullptr, this, nullptr);
        disconnect(container_->verticalScrollBar(), nullptr, this, nullptr);
    }
    container_ = nullptr;
    hide();
}

void TcyResizer::followViewport()
{
    QWidget *vp = ParentControl();
    if (!vp || !parentWidget())
        return;
    // Goes through global coordinates because the viewport need not be a child of the overlay's
    // parent. Once aligned, overlay and viewport pixels are the same, which ControlAtPos and
    // RectOf depend on.
    const QPoint at = parentWidget()->mapFromGlobal(vp->mapToGlobal(QPoint(0, 0)));
    setGeometry(QRect(at, vp->size()));
}

bool TcyResizer::eventFilter(QObject *o, QEvent *e)
{
    if (container_ && (o == container_ || o == container_->viewport())) {
        switch (e->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
            followViewport();
            break;
        default:
            break;
        }
    }
    // The events are only observed; the container still handles them itself.
    return QWidget::eventFilter(o, e);
}

bool TcyResizer::event(QEvent *e)
{
    // Tab and Shift+Tab are keys of the overlay, not focus moves.
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QWidget::event(e);
}

// --- handling list -------------------------------------------------------------

void TcyResizer::dropDead()
{
    // Selected widgets may be destroyed at any time, leaving null pointers in the list.
    // Selection() skips those but IndexOf counts them, so indexes agree only after this has run.
    // It doesn't report a selection change.
    list_.removeIf([](const QPointer<QWidget> &p) { return p.isNull(); });
}

int TcyResizer::IndexOf(QWidget *c) const
{
    for (int i = 0; i < list_.size(); ++i)
        if (list_[i] == c)
            return i;
    return -1;
}

bool TcyResizer::Insert(QWidget *c)
{
    dropDead();
    if (!c || IndexOf(c) >= 0)
        return false;
    // The owner is asked only about a widget that would really be added; a refusal leaves the list
    // and the painting untouched.
    if (OnControlListInsert && !OnControlListInsert(c))
        return false;
    list_.append(c);
    changed();
    return true;
}

void TcyResizer::Remove(int i)
{
    if (i < 0 || i >= list_.size())
        return;
    list_.removeAt(i);
    changed();
}

void TcyResizer::Clear()
{
    // An empty list returns early, so OnSelectionChanged isn't called when nothing changed.
    if (list_.isEmpty())
        return;
    list_.clear();
    changed();
}

QList<QWidget *> TcyResizer::Selection() const
{
    QList<QWidget *> l;
    for (const auto &p : list_)
        if (p)
            l << p.data();
    return l;
}

QList<QWidget *> TcyResizer::targets() const
{
    QList<QWidget *> l = Selection();
    // The results are dereferenced by the callers, so StandIn must return a widget for each one it
    // is given.
    if (StandIn)
        for (QWidget *&w : l)
            w = StandIn(w);
    return l;
}

void TcyResizer::changed()
{
    update();
    if (OnSelectionChanged)
        OnSelectionChanged();
}

void TcyResizer::SetMaxDim(int w, int h)
{
    MaxWidth = w;
    MaxHeight = h;
    update();
}

// --- geometry -------------------------------------------------------------------

QWidget *TcyResizer::ControlAtPos(const QPoint &p) const
{
    QWidget *vp = ParentControl();
    return vp ? vp->childAt(p) : nullptr;
}

QWidget *TcyResizer::SelectableAt(const QPoint &p) const
{
    QWidget *vp = ParentControl();
    // Climbs from the innermost child towards the viewport, so a click on a part of a compound
    // control finds the nearest ancestor that may be selected. The viewport itself is never
    // returned.
    for (QWidget *w = ControlAtPos(p); w && w != vp; w = w->parentWidget())
        if (Selectable ? Selectable(w) : w->parentWidget() == vp)
            return w;
    return nullptr;
}

QRect TcyResizer::RectOf(const QWidget *c) const
{
    QWidget *vp = ParentControl();
    if (!c || !vp)
        return {};
    return QRect(c->mapTo(vp, QPoint(0, 0)), c->size());
}

// A control nested in another is kept within its parent's rectangle; one lying directly on the
// viewport is kept within the working area, where a dimension of 0 means no limit.
QRect TcyResizer::limitOf(const QWidget *c) const
{
    QWidget *parent = c->parentWidget();
    if (parent && parent != ParentControl())
        return parent->rect();
    return QRect(0, 0, MaxWidth > 0 ? MaxWidth : kNoLimit, MaxHeight > 0 ? MaxHeight : kNoLimit);
}

// Rounds to the nearest grid line, halves going up: with a grid of 4, 5 gives 4 and 6 gives 8.
// Negative values are first rounded down, not towards zero, so the spacing stays even across 0: -5
// has -8 below it, is 3 away, and gives -4.
int TcyResizer::snap(int v) const
{
    if (!SnapToGrid || GridSize <= 1)
        return v;
    const int g = GridSize;
    const int down = v >= 0 ? v / g * g : -((-v + g - 1) / g * g);
    return v - down >= (g + 1) / 2 ? down + g : down;
}

// Sizing several controls together needs a common parent, as their rectangles are in parent
// coordinates. An empty selection passes, since first() is reached only inside the loop.
bool TcyResizer::multiResizeAllowed() const
{
    const QList<QWidget *> sel = targets();
    for (QWidget *w : sel)
        if (w->parentWidget() != sel.first()->parentWidget())
            return false;
    return true;
}

bool TcyResizer::MoveSelection(int dx, int dy)
{
    bool any = false;
    for (QWidget *w : targets()) {
        const QRect lim = limitOf(w);
        QRect r = w->geometry().translated(dx, dy);
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires. In an area 100 wide, a control 30 wide may have its left at 0 to 70; one 120
        // wide is pinned to 0. Each control is clamped alone here, so one stopped at the border
        // doesn't hold back the others.
        r.moveLeft(std::clamp(r.left(), lim.left(), std::max(lim.left(), lim.left() + lim.width() - r.width())));
        r.moveTop(std::clamp(r.top(), lim.top(), std::max(lim.top(), lim.top() + lim.height() - r.height())));
        if (r != w->geometry()) {
            w->setGeometry(r);
            any = true;
        }
    }
    update();
    return any;
}

bool TcyResizer::ResizeSelection(int dw, int dh)
{
    if (Count() > 1 && !multiResizeAllowed())
        return false;
    bool any = false;
    for (QWidget *w : targets()) {
        const QRect lim = limitOf(w);
        const QRect g = w->geometry();
        // The left edge stays put and the width ends at the area's border: at left 80 in an area
        // 100 wide, a width of 10 grown by 16 becomes 20, not 26.
        const int wNew = std::clamp(g.width() + dw, 1, std::max(1, lim.left() + lim.width() - g.left()));
        const int hNew = std::clamp(g.height() + dh, 1, std::max(1, lim.top() + lim.height() - g.top()));
        if (wNew != g.width() || hNew != g.height()) {
            w->resize(wNew, hNew);
            any = true;
        }
    }
    update();
    return any;
}

// Pairs rectangles with targets by position and ignores surplus entries on either side. The
// rectangles are applied as given, with neither snapping nor limits.
void TcyResizer::SetRects(const QList<QRect> &rects)
{
    const QList<QWidget *> sel = targets();
    for (int i = 0; i < sel.size() && i < rects.size(); ++i)
        if (sel[i]->geometry() != rects[i])
            sel[i]->setGeometry(rects[i]);
    update();
}

// Controls already moved by the drag stay where they are; no After callback follows, as the later
// release finds no drag.
void TcyResizer::DropDrag()
{
    drag_ = Drag::None;
    band_ = QRect();
    handle_ = -1;
    update();
}

QList<QRect> TcyResizer::handleRects(const QRect &r, bool single) const
{
    const int corner = single ? 9 : 7, middle = 7;
    // x2 and y2 lie one past the last pixel, unlike QRect::right() and bottom(). For a control at
    // 10 and 100 wide, the right handles centre on 110, and a 9-pixel corner covers 106 to 114.
    const int x1 = r.left(), y1 = r.top(), x2 = r.left() + r.width(), y2 = r.top() + r.height();
    const int xm = x1 + r.width() / 2, ym = y1 + r.height() / 2;
    auto at = [](int x, int y, int s) { return QRect(x - s / 2, y - s / 2, s, s); };
    return {at(x1, y1, corner), at(x2, y1, corner), at(x2, y2, corner), at(x1, y2, corner),
            at(xm, y1, middle), at(x2, ym, middle), at(xm, y2, middle), at(x1, ym, middle)};
}

int TcyResizer::handleAt(const QPoint &p, int *controlIndex) const
{
    const QList<QWidget *> sel = targets();
    // Searches backwards because later controls are painted on top, so the handle seen is the one
    // hit. Corners come before edges in the list and win where they overlap on a small control.
    for (int i = int(sel.size()) - 1; i >= 0; --i) {
        if (!sel[i]->isVisible())
            continue;
        const QList<QRect> hs = handleRects(RectOf(sel[i]), sel.size() == 1);
        for (int h = 0; h < hs.size(); ++h)
            if (hs[h].adjusted(-1, -1, 1, 1).contains(p)) {
                *controlIndex = i;
                return h;
            }
    }
    return -1;
}

// --- mouse ----------------------------------------------------------------------

void TcyResizer::mousePressEvent(QMouseEvent *e)
{
    setFocus(Qt::MouseFocusReason);
    if (e->button() != Qt::LeftButton)
        return;
    dropDead();
    pressPos_ = lastPos_ = e->position().toPoint();
    moved_ = resized_ = false;
    const bool adding = e->modifiers() & Qt::ShiftModifier;
    int ci = -1;
    // Shift skips the handles, so a Shift+click toggles the control even where a handle covers it.
    const int h = adding ? -1 : handleAt(pressPos_, &ci);
    if (h >= 0 && (Count() == 1 || multiResizeAllowed())) {
        drag_ = Drag::Resize;
        handle_ = h;
        handleControl_ = ci;
    } else if (QWidget *c = SelectableAt(pressPos_)) {
        const int at = IndexOf(c);
        if (adding) {
            if (at >= 0)
                Remove(at);
            else
                Insert(c);
            drag_ = Drag::None;
            return;
        }
        // Pressing a control that is already selected keeps the whole selection, so a group can be
        // dragged by any of its members.
        if (at < 0) {
            Clear();
            Insert(c);
        }
        // Insert may have been refused, and then there is nothing to drag. Otherwise the drag
        // stays pending until the mouse moves, which tells a click from a move.
        drag_ = IndexOf(c) >= 0 ? Drag::Pending : Drag::None;
        handleControl_ = IndexOf(c);
    } else {
        if (!adding)
            Clear();
        drag_ = Drag::Band;
        band_ = QRect(pressPos_, QSize(1, 1));
    }
    // Taken after the selection has settled. Entry i belongs to target i, and every later move of
    // this drag is computed from it.
    startRects_.clear();
    for (QWidget *w : targets())
        startRects_ << w->geometry();
    update();
}

void TcyResizer::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    lastPos_ = p;
    const QList<QWidget *> sel = targets();
    const int dx0 = p.x() - pressPos_.x(), dy0 = p.y() - pressPos_.y();
    if (drag_ == Drag::Pending && (dx0 || dy0))
        drag_ = Drag::Move;
    if ((drag_ == Drag::Move || drag_ == Drag::Resize) && sel.size() != startRects_.size())
        drag_ = Drag::None;   // a control went away under the drag
    if (drag_ == Drag::Move) {
        // The lead control snaps in page coordinates; the rest follow it.
        const int lead = std::clamp(handleControl_, 0, int(sel.size()) - 1);
        const bool onPage = sel[lead]->parentWidget() == ParentControl();
        const int sx = onPage && container_ ? container_->horizontalScrollBar()->value() : 0;
        const int sy = onPage && container_ ? container_->verticalScrollBar()->value() : 0;
        // A control on the page has its scroll-shifted position as geometry, so the scroll is
        // added before snapping and taken off after. With grid 4, scroll 10, start 21 and the
        // mouse 3 further, 34 snaps to 36 and dx becomes 36 - 10 - 21 = 5.
        int dx = snap(startRects_[lead].left() + dx0 + sx) - sx - startRects_[lead].left();
        int dy = snap(startRects_[lead].top() + dy0 + sy) - sy - startRects_[lead].top();
        // The whole selection stays in its areas.
        for (int i = 0; i < sel.size(); ++i) {
            // One offset is narrowed by each control in turn, so the group keeps its spacing. In
            // an area 100 wide, controls at 10 to 30 and 70 to 90 dragged by 25 both move 10. The
            // bounds always include 0, so a control already outside its area isn't pulled in, and
            // a later clamp can't break an earlier one.
            const QRect lim = limitOf(sel[i]);
            const QRect &r = startRects_[i];
            dx = std::clamp(dx, std::min(0, lim.left() - r.left()),
                            std::max(0, lim.left() + lim.width() - r.left() - r.width()));
            dy = std::clamp(dy, std::min(0, lim.top() - r.top()),
                            std::max(0, lim.top() + lim.height() - r.top() - r.height()));
        }
        for (int i = 0; i < sel.size(); ++i) {
            // Starting from the original rectangle rather than the current one keeps rounding from
            // adding up over many mouse events.
            const QRect r = startRects_[i].translated(dx, dy);
            if (sel[i]->geometry() != r) {
                sel[i]->setGeometry(r);
                // Stays set even if the control is dragged back to its start, so the release then
                // still reports a move.
                moved_ = true;
            }
        }
        update();
    } else if (drag_ == Drag::Resize) {
        const int lead = std::clamp(handleControl_, 0, int(sel.size()) - 1);
        const QRect &lr = startRects_[lead];
        int dx = dx0, dy = dy0;
        // Only the edge being dragged is snapped, on the lead control; the others take over its
        // offset and need not land on the grid. On an axis the handle doesn't move, dx or dy is
        // left unused.
        if (movesLeft(handle_))
            dx = snap(lr.left() + dx0) - lr.left();
        if (movesRight(handle_))
            dx = snap(lr.left() + lr.width() + dx0) - lr.left() - lr.width();
        if (movesTop(handle_))
            dy = snap(lr.top() + dy0) - lr.top();
        if (movesBottom(handle_))
            dy = snap(lr.top() + lr.height() + dy0) - lr.top() - lr.height();
        for (int i = 0; i < sel.size(); ++i) {
            const QRect lim = limitOf(sel[i]);
            const QRect &s = startRects_[i];
            int x1 = s.left(), y1 = s.top(), x2 = s.left() + s.width(), y2 = s.top() + s.height();
            if (movesLeft(handle_))
                x1 = std::clamp(x1 + dx, std::min(x1, lim.left()), x2 - 1);
            if (movesRight(handle_))
                x2 = std::clamp(x2 + dx, x1 + 1, std::max(x2, lim.left() + lim.width()));
            if (movesTop(handle_))
                y1 = std::clamp(y1 + dy, std::min(y1, lim.top()), y2 - 1);
            if (movesBottom(handle_))
                y2 = std::clamp(y2 + dy, y1 + 1, std::max(y2, lim.top() + lim.height()));
            const QRect r(x1, y1, x2 - x1, y2 - y1);
            if (sel[i]->geometry() != r) {
                sel[i]->setGeometry(r);
                resized_ = true;
            }
        }
        update();
    } else if (drag_ == Drag::Band) {
        band_ = QRect(pressPos_, p).normalized();
        update();
    }
    // Called with or without a drag, after the geometry has been updated.
    if (OnMouseMove)
        OnMouseMove(p, e->modifiers());
}

void TcyResizer::selectBand(const QRect &band, bool add)
{
    QWidget *vp = ParentControl();
    if (!vp)
        return;
    if (!add)
        Clear();
    // Only direct children of the viewport are looked at, so nested controls can't be caught by
    // the band even if Selectable accepts them. They join in child order, not by position, and
    // each one reports its own selection change.
    for (QObject *o : vp->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isHidden() || !(Selectable ? Selectable(w) : true))
            continue;
        const QRect r = RectOf(w);
        if (SelectWhollyInside ? band.contains(r) : band.intersects(r))
            Insert(w);
    }
}

void TcyResizer::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    const Drag was = drag_;
    // Reset before any callback, so an owner that opens a dialog from one finds Dragging() false.
    drag_ = Drag::None;
    if (e->button() == Qt::LeftButton) {
        // The band rectangle counts both end pixels, so moving from 10 to 12 gives a width of 3
        // and is enough. Anything smaller in either direction counts as a click.
        if (was == Drag::Band && band_.width() > 2 && band_.height() > 2) {
            selectBand(band_, e->modifiers() & Qt::ShiftModifier);
        } else if (was == Drag::Move && moved_) {
            if (AfterMoveSelection)
                AfterMoveSelection(e->modifiers());
        } else if (was == Drag::Resize && resized_) {
            if (AfterResizeSelection)
                AfterResizeSelection(e->modifiers());
        } else if (was != Drag::None && OnClick) {
            OnClick(p);
        }
    }
    band_ = QRect();
    update();
    if (OnMouseUp)
        OnMouseUp(p, e->modifiers());
}

void TcyResizer::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Qt sends this in place of the second press, so with no drag set the release that follows
    // doesn't call OnClick again.
    drag_ = Drag::None;
    if (e->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(e->position().toPoint());
}

// --- keys -----------------------------------------------------------------------

void TcyResizer::keyPressEvent(QKeyEvent *e)
{
    // Keys step by the grid size but don't snap: with a grid of 4, a control at 5 goes to 9.
    const int step = SnapToGrid && GridSize > 1 ? GridSize : 1;
    int dx = 0, dy = 0;
    switch (e->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    case Qt::Key_Escape: Clear(); break;
    default: break;
    }
    if ((dx || dy) && Count() > 0) {
        // Shift sizes (Alt and Ctrl may join it for the ratio); Ctrl alone moves.
        if (e->modifiers() & Qt::ShiftModifier) {
            if (ResizeSelection(dx, dy) && AfterResizeSelection)
                AfterResizeSelection(e->modifiers());
        } else if (e->modifiers() & Qt::ControlModifier) {
            if (MoveSelection(dx, dy) && AfterMoveSelection)
                AfterMoveSelection(e->modifiers());
        }
    }
    if (OnKeyDown)
        OnKeyDown(e);
    // Keeps the key from going on to the parent widget, where a scroll area would scroll on the
    // arrow keys. It comes after the callback, so the callback can't undo it.
    e->accept();
}

void TcyResizer::keyReleaseEvent(QKeyEvent *e)
{
    // A held key produces repeated releases; skipping them gives the owner one OnKeyUp when the
    // key is really let go.
    if (e->isAutoRepeat())
        return;
    if (OnKeyUp)
        OnKeyUp(e);
    e->accept();
}

// --- painting -------------------------------------------------------------------

void TcyResizer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect work(0, 0, MaxWidth > 0 ? MaxWidth : width(), MaxHeight > 0 ? MaxHeight : height());
    if (Color.isValid()) {
        // Outside the working area the page is veiled in the overlay's colour.
        QColor veil = Color;
        veil.setAlpha(110);
        const QRegion outside = QRegion(rect()).subtracted(QRegion(work));
        for (const QRect &r : outside)
            p.fillRect(r, veil);
    }
    if (GridVisible && GridSize > 1) {
        QPixmap tile(GridSize, GridSize);
        tile.fill(Qt::transparent);
        {
            // The inner block ends this painter before the pixmap is used as a brush.
            QPainter t(&tile);
            t.setPen(GridColor);
            t.drawPoint(0, 0);
        }
        QBrush brush(tile);
        const int sx = container_ ? container_->horizontalScrollBar()->value() : 0;
        const int sy = container_ ? container_->verticalScrollBar()->value() : 0;
        // Shifts the dots with the page: at scroll 10 and grid 4 the pattern moves by -2, so the
        // dot for page position 12 appears at overlay pixel 2.
        brush.setTransform(QTransform::fromTranslate(-(sx % GridSize), -(sy % GridSize)));
        p.fillRect(work.intersected(rect()), brush);
    }
    const QList<QWidget *> sel = targets();
    const bool single = sel.size() == 1;
    for (QWidget *w : sel) {
        if (!w->isVisible())
            continue;
        const QRect r = RectOf(w);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(single ? Qt::blue : Qt::red, 1, Qt::DotLine));
        // A one-pixel pen draws one pixel beyond the rectangle's width and height, so this puts
        // the frame just outside the control on all four sides.
        p.drawRect(r.adjusted(-1, -1, 0, 0));
        const QList<QRect> hs = handleRects(r, single);
        for (int h = 0; h < hs.size(); ++h) {
            const QRect &hr = hs[h];
            if (!single) {
                p.setPen(palette().color(QPalette::WindowText));
                p.setBrush(palette().color(QPalette::WindowText));
                p.drawRect(hr.adjusted(0, 0, -1, -1));
                continue;
            }
            p.setPen(Qt::darkGreen);
            if (h < 4) {
                QLinearGradient g(hr.topLeft(), hr.bottomRight());
                g.setColorAt(0, Qt::white);
                g.setColorAt(1, kHandleFill);
                p.setBrush(g);
                p.drawRect(hr.adjusted(0, 0, -1, -1));
            } else {
                QRadialGradient g(hr.center(), hr.width() / 2.0);
                g.setColorAt(0, Qt::white);
                g.setColorAt(1, kHandleFill);
                p.setBrush(g);
                p.drawEllipse(hr.adjusted(0, 0, -1, -1));
            }
        }
    }
    if (!band_.isNull() && drag_ == Drag::Band) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        p.drawRect(band_);
    }
    // Called last so that the owner draws on top. The painter still carries the pen and brush used
    // above, so the callback has to set its own.
    if (AfterPaint)
        AfterPaint(p);
}

} // namespace tv
