/*
 * Shows a pop-up map or chart as a stay-on-top window and carries out what TPopupMaps asks of it
 * through TPopupWindow. The window owns its logic object, and the logic points back to it through
 * Window. The operator's events go to popups_, which decides whether the window may close and is
 * told when it does. Closing deletes the window through WA_DeleteOnClose, while Free deletes it at
 * once. popups_ is a plain reference, so the destructor checks popupsLife_ before using it.
 */
#include "maps/PopupMapFormView.h"
#include "controls/Abra.h"
#include "controls/KvScrollBox.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tv {

TPopupMapFormView::TPopupMapFormView(TPopupMaps &popups, std::unique_ptr<TPopupMapForm> logic)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), popups_(popups), logic_(std::move(logic))
{
    setObjectName(QStringLiteral("PopupMapForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    Box = new TKvScrollBox(this);
    Box->setObjectName(QStringLiteral("Box"));
    lay->addWidget(Box);
    // The button is not in the layout: it floats over Box, so it has to be placed and raised by
    // hand whenever the window is shown or resized.
    SavePosBtn = new QToolButton(this);
    SavePosBtn->setObjectName(QStringLiteral("SavePosBtn"));
    SavePosBtn->setToolTip(QStringLiteral("Elmenti a pozíciót és az ablakméretet, ha idekattintasz."));
    SavePosBtn->setText(QStringLiteral("▣"));
    SavePosBtn->setAutoRaise(true);
    SavePosBtn->resize(saveBtnSize_);
    connect(SavePosBtn, &QToolButton::clicked, this, &TPopupMapFormView::SavePosBtnClick);
    resize(758, 420);
    logic_->Window = this;
    popupsLife_ = popups_.Life();
}

TPopupMapFormView::~TPopupMapFormView()
{
    // Freed by someone else (the application's end): the list forgets it.
    if (!popupsLife_.expired() && popups_.PopupMapList.contains(logic_.get())) {
        // Window is cleared first because this object is already being destroyed and must not be
        // called through its logic any more.
        logic_->Window = nullptr;
        popups_.FormClose(*logic_);
    }
}

void TPopupMapFormView::SavePosBtnClick() { popups_.SavePosBtnClick(*logic_); }

QRect TPopupMapFormView::Place() const
{
    // Mixes the frame's corner with the client size on purpose: Move places the frame and
    // ResizeClient sets the client area, so a saved place can be given back to these two
    // unchanged.
    return QRect(frameGeometry().topLeft(), size());
}

QSize TPopupMapFormView::OuterSize() const { return frameGeometry().size(); }

void TPopupMapFormView::Move(int left, int top) { move(left, top); }

void TPopupMapFormView::ResizeClient(int width, int height) { resize(width, height); }

void TPopupMapFormView::ResizeOuter(int width, int height)
{
    // A hidden window has no known frame yet, so the size waits for ShowWindow. Later the frame is
    // taken off: 400 by 300 outside with a frame of 16 by 39 gives a client area of 384 by 261.
    if (!isVisible()) {
        pendingOuter_ = QSize(width, height);
        return;
    }
    const QSize frame = frameGeometry().size() - size();
    resize(std::max(1, width - frame.width()), std::max(1, height - frame.height()));
}

void TPopupMapFormView::SetColor(TColor color)
{
    Box->SetColor(color);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(color));
    setPalette(pal);
}

void TPopupMapFormView::SetNoCloseLook(bool noClose)
{
    // Qt hides a visible window when its flags change, so it has to be shown again afterwards.
    setWindowFlag(Qt::FramelessWindowHint, noClose);
}

void TPopupMapFormView::SetSavePosVisible(bool visible) { SavePosBtn->setVisible(visible); }

void TPopupMapFormView::placeSaveButton()
{
    SavePosBtn->move(width() - SavePosBtn->width(), 0);
}

void TPopupMapFormView::GrowSaveButton()
{
    // Answers the click by showing the button at four times its size, 88 by 88, for 250 ms. The
    // button is the timer's context, so the call is dropped when the window goes before that.
    SavePosBtn->resize(saveBtnSize_ * 4);
    placeSaveButton();
    SavePosBtn->raise();
    QTimer::singleShot(250, SavePosBtn, [this] {
        SavePosBtn->resize(saveBtnSize_);
        placeSaveButton();
    });
}

void TPopupMapFormView::ShowWindow()
{
    show();
    if (pendingOuter_.isValid()) {
        const QSize outer = pendingOuter_;
        // Cleared before the call; an invalid size means that nothing is waiting.
        pendingOuter_ = QSize();
        ResizeOuter(outer.width(), outer.height());
    }
    raise();
}

void TPopupMapFormView::Raise()
{
    show();
    raise();
    activateWindow();
}

void TPopupMapFormView::CloseWindow()
{
    // Lets closeEvent skip FormCloseQuery. Resetting it after close() works because
    // WA_DeleteOnClose deletes later, from the event loop.
    programClose_ = true;
    close();
    programClose_ = false;
}

void TPopupMapFormView::Free()
{
    // Leaving the list first keeps the destructor from calling FormClose. The logic object dies
    // with the window, so neither may be used after this call.
    popups_.PopupMapList.removeOne(logic_.get());
    delete this;
}

bool TPopupMapFormView::ChartInterval(double &interval) const
{
    // The chart's interval picker: the first combo box among its components.
    if (!Chart)
        return false;
    auto *picker = Chart->findChild<QComboBox *>();
    // The data is invalid when no item is selected; interval then keeps its value.
    if (!picker || !picker->currentData().isValid())
        return false;
    interval = picker->currentData().toDouble();
    return true;
}

void TPopupMapFormView::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    placeSaveButton();
    SavePosBtn->raise();
}

void TPopupMapFormView::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && SavePosBtn->isVisible())
        SavePosBtn->raise();
}

void TPopupMapFormView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    placeSaveButton();
}

void TPopupMapFormView::closeEvent(QCloseEvent *e)
{
    // NoClose refuses only the operator's close.
    if (!programClose_ && !popups_.FormCloseQuery(*logic_)) {
        e->ignore();
        return;
    }
    // FormClose runs while the window is still whole; its deletion follows only after the event is
    // accepted.
    popups_.FormClose(*logic_);
    e->accept();
}

void TPopupMapFormView::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F1 && popups_.Hooks.Help) {
        popups_.Hooks.Help(QStringLiteral("felugrótérképablakok"));
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace tv
