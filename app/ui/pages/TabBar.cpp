/*
 * Puts a question before each tab switch made by mouse or keyboard. The event handlers take over
 * the input that Qt would turn into a switch by itself and route it to ChangeTo, which calls
 * Changing and moves only on approval. The ApplyTabPlacement functions put the tabs on the side
 * the settings give, or hide them.
 */
#include "app/ui/pages/TabBar.h"
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace tv {

bool TTabBar::ChangeTo(int index)
{
    // Also catches the -1 that indexOf gives for a page not in the control.
    if (index < 0 || index >= count())
        return false;
    if (index == currentIndex())
        return true;
    if (Changing && !Changing(index))
        return false;
    setCurrentIndex(index);
    return currentIndex() == index;
}

// Does not wrap around. With four tabs, the current one 1 and tab 2 disabled, step +1 gives 3;
// step -1 from tab 0 gives -1. The step must not be 0, or the loop might not end.
int TTabBar::Neighbour(int step) const
{
    for (int i = currentIndex() + step; i >= 0 && i < count(); i += step)
        if (isTabVisible(i) && isTabEnabled(i))
            return i;
    return -1;
}

void TTabBar::mousePressEvent(QMouseEvent *e)
{
    const int index = tabAt(e->position().toPoint());
    // The base class would switch on the press without asking, so that case must not reach it;
    // other presses keep their usual handling.
    if (e->button() == Qt::LeftButton && index >= 0 && index != currentIndex() && isTabEnabled(index)) {
        e->accept();
        ChangeTo(index);
        return;
    }
    QTabBar::mousePressEvent(e);
}

void TTabBar::keyPressEvent(QKeyEvent *e)
{
    int step = 0;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = 1;
        break;
    default:
        QTabBar::keyPressEvent(e);
        return;
    }
    // Accepted even when there is no neighbour, so the key does not travel on to the parent.
    e->accept();
    if (const int i = Neighbour(step); i >= 0)
        ChangeTo(i);
}

// the wheel does not switch pages: a switch is always asked for
void TTabBar::wheelEvent(QWheelEvent *e) { e->ignore(); }

void TPageControl::keyPressEvent(QKeyEvent *e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    int step = 0;
    // Shift turns Ctrl+Tab round, but Qt usually reports Shift+Tab as Key_Backtab, which is why
    // that key is tested too.
    if (ctrl && (e->key() == Qt::Key_Tab || e->key() == Qt::Key_PageDown))
        step = e->modifiers() & Qt::ShiftModifier ? -1 : 1;
    else if (ctrl && (e->key() == Qt::Key_Backtab || e->key() == Qt::Key_PageUp))
        step = -1;
    if (!step) {
        QTabWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    if (const int i = bar_->Neighbour(step); i >= 0)
        bar_->ChangeTo(i);
}

void ApplyTabPlacement(QTabWidget *tabs, const TTabPlacement &p)
{
    QTabBar *bar = tabs->tabBar();
    if (p.Hidden) {
        bar->hide();
        return;
    }
    static constexpr QTabWidget::TabPosition positions[] = {QTabWidget::North, QTabWidget::South,
                                                            QTabWidget::West, QTabWidget::East};
    // The map control takes side and rotation as one number: side 2 is 4 upright and 5 rotated.
    if (auto *t = dynamic_cast<TMapPageControl *>(tabs))
        t->SetTabPlacement(int(p.Side) * 2 + (p.Rotated ? 1 : 0));
    else
        tabs->setTabPosition(positions[int(p.Side)]);
    bar->show();
}

void ApplyTabPlacement(QTabBar *bar, const TTabPlacement &p)
{
    if (p.Hidden) {
        bar->hide();
        return;
    }
    static constexpr QTabBar::Shape shapes[] = {QTabBar::RoundedNorth, QTabBar::RoundedSouth, QTabBar::RoundedWest,
                                                QTabBar::RoundedEast};
    // Assumes the bar is the first item of its box: BottomToTop then puts it at the bottom,
    // RightToLeft at the right.
    static constexpr QBoxLayout::Direction directions[] = {QBoxLayout::TopToBottom, QBoxLayout::BottomToTop,
                                                           QBoxLayout::LeftToRight, QBoxLayout::RightToLeft};
    bar->setShape(shapes[int(p.Side)]);
    if (auto *t = dynamic_cast<TMapTabBar *>(bar))
        t->SetTurned(p.Rotated);
    if (QWidget *host = bar->parentWidget())
        if (auto *box = qobject_cast<QBoxLayout *>(host->layout()); box && box->indexOf(bar) >= 0)
            box->setDirection(directions[int(p.Side)]);
    bar->show();
}

} // namespace tv
