/*
 * Draws and operates a check box by hand and blinks two kinds of control. Mouse and key events
 * only set flags; UpdateHoverState reduces them to one state that paintEvent turns into style
 * options. A mouse release and a space release both end in Click. CalcLayout must have run before
 * painting, because paintEvent reads the stored rectangles. The blinking classes leave the period
 * to a TBlinkTimer, which calls back into TimerEvent to flip their visibility.
 */
#include "controls/CheckboxEx.h"
#include "controls/Abra.h"
#include "controls/BlinkTimer.h"
#include "controls/Led.h"
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <stdexcept>

namespace tv {

namespace {
// A system colour code, not an RGB value; it goes through ToQColor before it is used as a brush.
constexpr TColor clWindow = TColor(0xFF000005u);

// Runs f and logs a std::exception with the label, the object's name and the message. The object
// is read only after a failure, so it must still exist then. Whatever f did before throwing stays
// done.
template <class F> void guard(const QObject *o, const char *label, F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        ReportFigureError(QString::fromLatin1(label) + o->objectName() + QStringLiteral("  msg: ") +
                          QString::fromUtf8(e.what()));
    }
}
} // namespace

TCheckboxEx::TCheckboxEx(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking Qt sends moves only while a button is down, and mouseMoveEvent is what
    // starts the hover state.
    setMouseTracking(true);
    FCheckFont = font();
    if (FontExists(QStringLiteral("Arial Unicode MS")))
        FCheckFont.setFamily(QStringLiteral("Arial Unicode MS"));
    CalcLayout();
}

void TCheckboxEx::SetCaption(const QString &v)
{
    if (v != FCaption) {
        FCaption = v;
        update();
    }
}

void TCheckboxEx::SetChecked(bool v)
{
    if (v != FChecked) {
        FChecked = v;
        update();
    }
}

// A negative value counts as 0. The padding shifts the start of the caption, so the layout is
// computed before the repaint.
void TCheckboxEx::SetPadding(int v)
{
    FPadding = std::max(v, 0);
    CalcLayout();
    update();
}

void TCheckboxEx::SetCheckChar(QChar v)
{
    FCheckChar = v;
    // The character is painted only on a checked box, so an unchecked one looks the same.
    if (FChecked)
        update();
}

// Takes an int and ignores a value outside the enum, keeping the current type.
void TCheckboxEx::SetCrossType(int v)
{
    if (v != ctChar && v != ctGDI)
        return;
    FCrossType = TCrossType(v);
    if (FChecked)
        update();
}

void TCheckboxEx::SetCheckColor(TColor v)
{
    if (v != FCheckColor) {
        FCheckColor = v;
        update();
    }
}

void TCheckboxEx::SetFullSizeCheck(bool v)
{
    // Takes effect on the box at the next layout.
    if (v != FFullSizeCheck) {
        FFullSizeCheck = v;
        update();
    }
}

void TCheckboxEx::SetCheckFont(const QFont &f)
{
    FCheckFont = f;
    update();
}

void TCheckboxEx::SetColor(TColor v)
{
    FColor = v;
    update();
}

void TCheckboxEx::SetFontColor(TColor v)
{
    FFontColor = v;
    update();
}

// Centres the indicator vertically. With a height of 21 and a 13 by 13 indicator the box runs from
// y 4 to y 17, and with a padding of 3 the caption starts at x 16.
void TCheckboxEx::CalcLayout()
{
    FCheckWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    FCheckHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    const int H = height();
    FCheckRect = QRect(QPoint(0, (H - FCheckHeight) / 2), QPoint(FCheckWidth, (H + FCheckHeight) / 2));
    // A square as high as the control. FCheckWidth must change before FTextRect is set: at height
    // 21 and padding 3 the caption then starts at x 24.
    if (FFullSizeCheck) {
        FCheckRect = QRect(QPoint(0, 0), QPoint(H - 1, H - 1));
        FCheckWidth = FCheckHeight = H;
    }
    FTextRect = QRect(QPoint(FCheckWidth + FPadding, 0), QPoint(width(), H));
}

// States are 1 idle, 2 hovered and 3 pressed; pressed wins over hovered. A repaint is asked for
// only when the state changes, so this can be called on every mouse move.
void TCheckboxEx::UpdateHoverState()
{
    int s = FMouseHover ? 2 : 1;
    // A held space bar counts only with the focus, since its release goes to another widget once
    // the focus has moved.
    if (mouseHeld_ || (spaceHeld_ && hasFocus()))
        s = 3;
    if (s != FHoverState) {
        FHoverState = s;
        update();
    }
}

void TCheckboxEx::Click()
{
    // No exception leaves an event handler: a failing handler is logged.
    guard(this, " proc: TCheckboxEx.Click name: ", [&] {
        if (OnClick)
            OnClick(this);
    });
    // Tested after OnClick, so a handler that disables the box prevents the toggle, while one that
    // throws does not. The toggle inverts the value found now: a handler that sets Checked itself
    // has its value reversed.
    if (isEnabled()) {
        SetChecked(!FChecked);
        setFocus();
    }
}

void TCheckboxEx::paintEvent(QPaintEvent *)
{
    ++paints_;
    guard(this, " proc: TCheckboxEx.Paint name: ", [&] {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(rect(), ToQColor(FColor));
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.rect = FCheckRect;
        // initFrom takes the hover flag from the real mouse position; both flags are cleared so
        // that FHoverState alone decides them.
        opt.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken);
        if (FHoverState == 2)
            opt.state |= QStyle::State_MouseOver;
        if (FHoverState == 3)
            opt.state |= QStyle::State_Sunken;
        // The style is told "off" even for a checked box, because the mark is drawn further down,
        // for enabled and disabled boxes alike.
        opt.state |= QStyle::State_Off;
        if (isEnabled()) {
            style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &p, this);
            p.setPen(Qt::black);
            p.setBrush(ToQColor(FChecked ? FCheckColor : clWindow));
            // A one-pixel outline reaches one pixel beyond the given width and height, so the
            // shrunk rectangle keeps it inside FCheckRect.
            p.drawRect(FCheckRect.adjusted(0, 0, -1, -1));
        } else {
            style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, this);
        }
        p.setFont(font());
        p.setPen(ToQColor(FFontColor));
        p.drawText(FTextRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FCaption);
        if (hasFocus()) {
            const QFontMetrics fm(font());
            // The focus frame is measured from the caption, not from the whole text rectangle.
            const QSize ext(fm.horizontalAdvance(FCaption), fm.height());
            QStyleOptionFocusRect fr;
            fr.initFrom(this);
            fr.rect = QRect(FTextRect.left(), (height() - ext.height()) / 2, ext.width(), ext.height());
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, this);
        }
        if (FChecked) {
            if (FCrossType == ctChar) {
                p.setFont(FCheckFont);
                p.setPen(ToQColor(FFontColor));
                p.drawText(FCheckRect, Qt::AlignCenter | Qt::TextSingleLine, QString(FCheckChar));
            } else {
                p.setPen(QPen(Qt::black, 2));
                // The cross keeps 4 pixels off each edge. QRect::right() is the last pixel inside,
                // hence the + 1: for a box from x 0 to 13 the strokes run between x 4 and 10.
                const QRect b = FCheckRect;
                p.drawLine(b.left() + 4, b.top() + 4, b.right() + 1 - 4, b.bottom() + 1 - 4);
                p.drawLine(b.right() + 1 - 4, b.top() + 4, b.left() + 4, b.bottom() + 1 - 4);
            }
        }
    });
}

void TCheckboxEx::resizeEvent(QResizeEvent *)
{
    CalcLayout();
    update();
}

void TCheckboxEx::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        mouseHeld_ = true;
    UpdateHoverState();
}

void TCheckboxEx::mouseReleaseEvent(QMouseEvent *e)
{
    // The flag is saved before it is cleared, so the pressed look ends before OnClick runs. Qt
    // sends the release to the pressed widget even when the mouse has left it; the rect test lets
    // the operator cancel by dragging away.
    const bool was = mouseHeld_;
    if (e->button() == Qt::LeftButton)
        mouseHeld_ = false;
    UpdateHoverState();
    if (was && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Click();
}

// Hover begins here and not in enterEvent, which only recomputes the state; leaveEvent ends it.
void TCheckboxEx::mouseMoveEvent(QMouseEvent *)
{
    FMouseHover = true;
    UpdateHoverState();
}

// Qt delivers the second press of a double click here instead of to mousePressEvent. As mouseHeld_
// stays false, the second release does not click, and a double click toggles the box once.
void TCheckboxEx::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && OnDblClick)
        guard(this, " proc: TCheckboxEx.DblClick name: ", [&] { OnDblClick(this); });
}

void TCheckboxEx::keyPressEvent(QKeyEvent *e)
{
    // A held key repeats both press and release; skipping the repeats makes one hold one click.
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        spaceHeld_ = true;
        UpdateHoverState();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TCheckboxEx::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        spaceHeld_ = false;
        UpdateHoverState();
        Click();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void TCheckboxEx::enterEvent(QEnterEvent *) { UpdateHoverState(); }

void TCheckboxEx::leaveEvent(QEvent *)
{
    FMouseHover = false;
    UpdateHoverState();
}

// The focus frame is part of paintEvent, so gaining or losing the focus needs a repaint.
void TCheckboxEx::focusInEvent(QFocusEvent *) { update(); }
void TCheckboxEx::focusOutEvent(QFocusEvent *) { update(); }

// Blinking: hidden and shown at the period; stopping leaves it visible.
TBlinkCheckBox::TBlinkCheckBox(QWidget *parent) : TCheckboxEx(parent), timer_(new TBlinkTimer(this, [this] { TimerEvent(); }))
{
}

int TBlinkCheckBox::Blinking() const { return timer_->Blinking(); }
bool TBlinkCheckBox::GetTimerRunning() const { return timer_->GetTimerRunning(); }
int TBlinkCheckBox::TimerInterval() const { return timer_->TimerInterval(); }

void TBlinkCheckBox::SetBlinking(int v)
{
    guard(this, " proc: TBlinkCheckBox.SetBlinking name: ", [&] {
        // A change may arrive in the hidden half of a blink, so the control is shown before the
        // timer takes the new value.
        if (v != Blinking())
            setVisible(true);
        if (timer_->SetBlinking(v))
            update();
    });
}

void TBlinkCheckBox::TimerEvent()
{
    guard(this, " proc: TBlinkCheckBox.TimerEvent name: ", [&] {
        // isHidden tests the widget's own flag. isVisible would also be false under a hidden
        // parent, and the blink could not alternate there.
        if (Blinking() > 0)
            setVisible(isHidden());
    });
}

TBlinkRadioGroup::TBlinkRadioGroup(QWidget *parent)
    : QGroupBox(parent), grid_(new QGridLayout(this)), timer_(new TBlinkTimer(this, [this] { TimerEvent(); }))
{
}

// Null outside the list. The pointer is valid only until the next rebuildButtons, which deletes
// the buttons.
QRadioButton *TBlinkRadioGroup::Button(int i) const { return i >= 0 && i < buttons_.size() ? buttons_[i] : nullptr; }

// Fills the grid column by column. Five items in two columns give (5 + 2 - 1) / 2 = 3 rows, so
// item 3 lands in row 0 of column 1.
void TBlinkRadioGroup::rebuildButtons()
{
    qDeleteAll(buttons_);
    buttons_.clear();
    const int rows = (int(FItems.size()) + FColumns - 1) / FColumns;
    for (int i = 0; i < FItems.size(); ++i) {
        auto *b = new QRadioButton(FItems[i], this);
        b->setAutoExclusive(true);
        grid_->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
        // clicked comes from the operator only, never from setChecked.
        connect(b, &QRadioButton::clicked, this, [this, i] {
            FItemIndex = i;
            guard(this, " proc: TBlinkRadioGroup.Click name: ", [&] {
                if (OnClick)
                    OnClick(this);
            });
        });
        buttons_ << b;
    }
    // The selection is kept by position, not by text: index 2 stays on the third item of a new
    // list and is dropped when there are fewer than three.
    if (FItemIndex >= FItems.size())
        FItemIndex = -1;
    if (auto *b = Button(FItemIndex))
        b->setChecked(true);
}

void TBlinkRadioGroup::SetItems(const QStringList &v)
{
    if (v == FItems)
        return;
    FItems = v;
    rebuildButtons();
}

void TBlinkRadioGroup::SetColumns(int v)
{
    // At least 1, because rebuildButtons divides by it.
    v = std::max(v, 1);
    if (v != FColumns) {
        FColumns = v;
        rebuildButtons();
    }
}

// -1 clears the selection; other values outside the list are ignored.
void TBlinkRadioGroup::SetItemIndex(int v)
{
    if (v < -1 || v >= FItems.size() || v == FItemIndex)
        return;
    FItemIndex = v;
    if (auto *b = Button(v)) {
        b->setChecked(true);
    } else {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted around the change.
        for (auto *o : std::as_const(buttons_)) {
            o->setAutoExclusive(false);
            o->setChecked(false);
            o->setAutoExclusive(true);
        }
    }
}

int TBlinkRadioGroup::Blinking() const { return timer_->Blinking(); }
bool TBlinkRadioGroup::GetTimerRunning() const { return timer_->GetTimerRunning(); }
int TBlinkRadioGroup::TimerInterval() const { return timer_->TimerInterval(); }

void TBlinkRadioGroup::SetBlinking(int v)
{
    guard(this, " proc: TBlinkRadioGroup.SetBlinking name: ", [&] {
        // Shown first for the same reason as in TBlinkCheckBox.
        if (v != Blinking())
            setVisible(true);
        if (timer_->SetBlinking(v))
            update();
    });
}

void TBlinkRadioGroup::TimerEvent()
{
    guard(this, " proc: TBlinkRadioGroup.TimerEvent name: ", [&] {
        if (Blinking() > 0)
            setVisible(isHidden());
    });
}

void TBlinkRadioGroup::enterEvent(QEnterEvent *e)
{
    QGroupBox::enterEvent(e);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TBlinkRadioGroup::leaveEvent(QEvent *e)
{
    QGroupBox::leaveEvent(e);
    if (OnMouseLeave)
        OnMouseLeave(this);
}

} // namespace tv
