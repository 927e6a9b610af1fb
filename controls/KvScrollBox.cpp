/*
 * Keeps the scroll ranges in step with the widgets on the viewport and tells bar use apart from
 * wheel use. Child and resize events queue one UpdateRange through scheduleRange, while ScrollTo
 * and SetAutoScroll run it at once. inWheel_ is raised around wheel handling so that barAction
 * stays silent. FindComponent answers from a name index that child events mark stale.
 */
#include "controls/KvScrollBox.h"
#include "controls/Abra.h"
#include <QChildEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace tv {

TKvScrollBox::TKvScrollBox(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    // Reserves the one pixel around the viewport that event() draws the border into.
    setLineWidth(1);
    // viewportEvent fills the whole background itself.
    viewport()->setAutoFillBackground(false);
    viewport()->installEventFilter(this);
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->installEventFilter(this);
        const bool h = bar == horizontalScrollBar();
        // actionTriggered comes from user actions and not from setValue, so ScrollTo raises no
        // scroll callback.
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, h](int) { barAction(h); });
    }
}

void TKvScrollBox::SetBorderColor(TColor c)
{
    if (c == FBorderColor)
        return;
    FBorderColor = c;
    update();
}

void TKvScrollBox::SetColor(TColor c)
{
    color_ = c;
    viewport()->update();
}

void TKvScrollBox::SetAutoScroll(bool on)
{
    autoScroll_ = on;
    const auto policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
    UpdateRange();
}

void TKvScrollBox::SetBorderSingle(bool on)
{
    setFrameShape(on ? QFrame::Box : QFrame::NoFrame);
}

int TKvScrollBox::HorzScrollPosition() const { return horizontalScrollBar()->value(); }
int TKvScrollBox::VertScrollPosition() const { return verticalScrollBar()->value(); }

void TKvScrollBox::ScrollTo(int x, int y)
{
    // setValue clamps to the range, so the range has to be current before the target is set.
    UpdateRange();
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
}

void TKvScrollBox::scrollContentsBy(int dx, int dy)
{
    // The controls move with the content, as children of a scrolled window do.
    viewport()->scroll(dx, dy);
    viewport()->update();
}

void TKvScrollBox::UpdateRange()
{
    // A direct call also cancels a queued pass, whose callback finds the flag cleared.
    rangePending_ = false;
    const int sx = horizontalScrollBar()->value(), sy = verticalScrollBar()->value();
    int right = 0, bottom = 0;
    for (QObject *o : viewport()->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow() || w->isHidden())
            continue;
        // Child positions are already scrolled, so the bar value is added back to get page
        // coordinates. A control at x -30, 100 wide, with the bar at 50, ends at page x 120.
        right = std::max(right, w->x() + w->width() + sx);
        bottom = std::max(bottom, w->y() + w->height() + sy);
    }
    const QSize vp = viewport()->size();
    const int maxX = autoScroll_ ? std::max(0, right - vp.width()) : 0;
    const int maxY = autoScroll_ ? std::max(0, bottom - vp.height()) : 0;
    // The range never drops below the current position, because setRange would clamp the value and
    // make the page jump. Content 300 wide in a 200 wide viewport needs 100, but with the bar at
    // 150 the limit stays 150 for this pass.
    horizontalScrollBar()->setRange(0, std::max(maxX, sx));
    verticalScrollBar()->setRange(0, std::max(maxY, sy));
    horizontalScrollBar()->setPageStep(vp.width());
    verticalScrollBar()->setPageStep(vp.height());
}

void TKvScrollBox::scheduleRange()
{
    if (rangePending_)
        return;
    rangePending_ = true;
    // The zero timer fires once control returns to the event loop, so adding many controls costs
    // one pass, made with the geometry they have by then.
    QTimer::singleShot(0, this, [this] {
        if (rangePending_)
            UpdateRange();
    });
}

void TKvScrollBox::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    scheduleRange();
}

void TKvScrollBox::barAction(bool horizontal)
{
    if (inWheel_)
        return;
    if (auto &ev = horizontal ? OnHScroll : OnVScroll)
        ev(this);
}

void TKvScrollBox::wheelEvent(QWheelEvent *e)
{
    inWheel_ = true;
    QAbstractScrollArea::wheelEvent(e);
    inWheel_ = false;
    viewport()->update();
}

bool TKvScrollBox::eventFilter(QObject *o, QEvent *e)
{
    if (o == viewport()) {
        if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildRemoved) {
            namesValid_ = false;
            scheduleRange();
        }
        return false;
    }
    auto *bar = qobject_cast<QScrollBar *>(o);
    if (bar && e->type() == QEvent::Wheel) {
        inWheel_ = true;
        // Calling event() directly bypasses this filter, so it does not recurse. Returning true
        // then stops Qt from delivering the same wheel event a second time.
        bar->event(e);
        inWheel_ = false;
        viewport()->update();
        return true;
    }
    if (bar && e->type() == QEvent::MouseButtonRelease) {
        // The end of a scroll: the bar was let go.
        auto &ev = bar == horizontalScrollBar() ? OnHScrollEnd : OnVScrollEnd;
        // Filters run ahead of the bar, so the End callback comes before the bar has handled the
        // release itself.
        const bool r = QAbstractScrollArea::eventFilter(o, e);
        if (ev)
            ev(this);
        return r;
    }
    return QAbstractScrollArea::eventFilter(o, e);
}

QList<QWidget *> TKvScrollBox::Controls() const
{
    QList<QWidget *> list;
    for (QObject *o : viewport()->children())
        if (auto *w = qobject_cast<QWidget *>(o))
            list << w;
    return list;
}

QWidget *TKvScrollBox::FindComponent(const QString &name) const
{
    // A hit counts only while the widget is alive, keeps that name and sits on the viewport;
    // otherwise the index is rebuilt. An unknown name is answered null without a rescan, so
    // controls need their names before the first lookup that follows their insertion.
    if (namesValid_) {
        const QPointer<QWidget> w = names_.value(name);
        if (w && w->objectName() == name && w->parent() == viewport())
            return w;
        if (!w && !names_.contains(name))
            return nullptr;
    }
    // Names are given after the controls were inserted: index them lazily.
    names_.clear();
    // For duplicate names the first control in child order wins.
    for (QWidget *w : Controls())
        if (!w->objectName().isEmpty() && !names_.contains(w->objectName()))
            names_.insert(w->objectName(), w);
    namesValid_ = true;
    return names_.value(name);
}

bool TKvScrollBox::viewportEvent(QEvent *e)
{
    if (e->type() == QEvent::Paint) {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), ToQColor(color_));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

bool TKvScrollBox::event(QEvent *e)
{
    if (e->type() == QEvent::Paint && frameShape() != QFrame::NoFrame) {
        // The flat one-pixel frame in the border colour.
        QPainter p(this);
        p.setPen(ToQColor(FBorderColor));
        p.drawRect(0, 0, width() - 1, height() - 1);
        ++borderPaints_;
        return true;
    }
    return QAbstractScrollArea::event(e);
}

} // namespace tv
