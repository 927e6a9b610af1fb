/*
 * Draws a combo-like box and runs its tree popup as a separate window. The box keeps the keyboard
 * focus and forwards the choosing keys to the tree, while the mouse reaches the tree directly;
 * either way the tree reports back through CloseUp. CloseUp copies the current node's text into
 * the box if the choice is accepted, and notifies the owner in both cases. FListVisible decides
 * whether a key or click opens or closes the popup.
 */
#include "controls/DkTreeBox.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace tv {

TdkListView::TdkListView(TdkTreeBox *edit) : QTreeWidget(nullptr), FEdit(edit)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setHeaderHidden(true);
    // Without tracking, move events would come only while a button is held, and the current row
    // could not follow the pointer.
    setMouseTracking(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::Box);
    hide();
}

void TdkListView::mouseMoveEvent(QMouseEvent *e)
{
    if (QTreeWidgetItem *it = itemAt(e->position().toPoint()))
        setCurrentItem(it);
    QTreeWidget::mouseMoveEvent(e);
}

void TdkListView::mousePressEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    QTreeWidgetItem *it = itemAt(p);
    if (it) {
        const QRect r = visualItemRect(it);
        // The item's rectangle starts after the indentation, so a click on the branch marks to its
        // left goes to the base class and expands or folds the node instead of choosing it.
        if (p.x() > r.left() && p.y() > r.top()) {
            setCurrentItem(it);
            FEdit->CloseUp(true);
            return;
        }
    }
    QTreeWidget::mousePressEvent(e);
}

void TdkListView::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: FEdit->CloseUp(true); return;
    case Qt::Key_Escape: FEdit->CloseUp(false); return;
    default: QTreeWidget::keyPressEvent(e);
    }
}

void TdkListView::focusOutEvent(QFocusEvent *e)
{
    QTreeWidget::focusOutEvent(e);
    // Gives the focus back to the box, except when SetParked has set its policy to NoFocus.
    if (FEdit->isVisible() && FEdit->isEnabled() && FEdit->focusPolicy() != Qt::NoFocus)
        FEdit->setFocus();
}

TdkTreeBox::TdkTreeBox(QWidget *parent) : QWidget(parent), FPopupList(new TdkListView(this))
{
    resize(150, 24);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FButtonWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

// The popup is created without a parent, so nothing else deletes it.
TdkTreeBox::~TdkTreeBox() { delete FPopupList; }

void TdkTreeBox::SetParked(bool parked) { setFocusPolicy(parked ? Qt::NoFocus : Qt::StrongFocus); }

void TdkTreeBox::DropDown()
{
    // Called before the geometry is worked out, so a handler can still fill the tree or change the
    // list height for this opening.
    if (OnDropDown)
        OnDropDown();
    FPopupList->setFont(font());
    FPopupList->setPalette(palette());
    FPopupList->resize(width() + 4 * FPopupList->indentation(), listHeight_);
    FListVisible = true;
    QPoint at = mapToGlobal(QPoint(0, height()));
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    // With a list height of 200 and a screen bottom of 1079, a box ending at 950 would need 1150,
    // so the list is placed to end at the box's top edge.
    if (s && at.y() + listHeight_ > s->geometry().bottom())
        at = mapToGlobal(QPoint(0, -listHeight_));   // no room below: upwards
    FPopupList->move(at);
    FPopupList->show();
    FPopupList->update();
}

void TdkTreeBox::CloseUp(bool accept)
{
    // Without a current item the old text stays, even when accepting. The popup is already hidden
    // and FListVisible cleared when OnCloseUp runs, so the handler sees a closed box.
    if (accept && FPopupList->currentItem())
        FText = FPopupList->currentItem()->text(0);
    FPopupList->hide();
    FListVisible = false;
    if (OnCloseUp)
        OnCloseUp();
    update();
}

void TdkTreeBox::SelectNode(QTreeWidgetItem *item)
{
    FPopupList->setCurrentItem(item);
    if (item)
        FText = item->text(0);
    update();
}

void TdkTreeBox::toggle()
{
    // Lasts for one paint: paintEvent draws the box sunken and then clears the flag.
    FPressed = true;
    update();
    if (FListVisible)
        CloseUp(false);
    else
        DropDown();
}

void TdkTreeBox::keyPressEvent(QKeyEvent *e)
{
    // Tab moves the focus; a modifier key alone opens nothing.
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr: QWidget::keyPressEvent(e); return;
    default: break;
    }
    // The tree takes no activation, so while it is open the box hands it the
    // keys that choose: arrows move, Enter or Space takes, Escape cancels.
    if (FListVisible) {
        switch (e->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Escape: QApplication::sendEvent(FPopupList, e); return;
        default: break;
        }
    }
    // Any other key opens a closed list, or closes an open one without accepting.
    toggle();
}

void TdkTreeBox::keyReleaseEvent(QKeyEvent *e)
{
    update();
    QWidget::keyReleaseEvent(e);
}

void TdkTreeBox::mousePressEvent(QMouseEvent *) { toggle(); }
void TdkTreeBox::mouseReleaseEvent(QMouseEvent *) { update(); }

void TdkTreeBox::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    update();
}

// Leaving the box while the list is open accepts the current node, unlike Escape or a second click
// on the box.
void TdkTreeBox::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    // A click into the tree moves the activation to its window: that is no
    // leaving of the box.
    if (FListVisible && !FPopupList->hasFocus() && e->reason() != Qt::ActiveWindowFocusReason
        && e->reason() != Qt::PopupFocusReason)
        CloseUp(true);
    update();
}

void TdkTreeBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionComboBox opt;
    opt.initFrom(this);
    opt.editable = false;
    opt.frame = true;
    if (FPressed)
        opt.state |= QStyle::State_Sunken;
    style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &p, this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int textW = width() - FButtonWidth;
    // The button takes the right side, or the left in a right-to-left layout. At width 150 with a
    // button of 17 the text area is 131 wide, starting at 1 or at 18.
    const QRect textArea(rtl ? FButtonWidth + 1 : 1, 1, textW - 2, height() - 2);
    const bool focused = hasFocus();
    if (focused)
        p.fillRect(textArea, palette().highlight());
    p.setFont(font());
    p.setPen(!isEnabled() ? palette().color(QPalette::Disabled, QPalette::Text)
                          : focused ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Text));
    const int tw = fontMetrics().horizontalAdvance(FText);
    int x = 2;
    if (FAlignment & Qt::AlignRight)
        x = textW - tw - 3;
    else if (FAlignment & Qt::AlignHCenter)
        x = (textW - tw) / 2;
    // Keeps long text from running over the button.
    p.setClipRect(textArea);
    p.drawText(QPoint(textArea.left() - 1 + x, 2 + fontMetrics().ascent()), FText);
    FPressed = false;
}

} // namespace tv
