/*
 * Shows the lines of TAlarmForm in a small tool window and draws the drag-copy cursor. Signals of
 * the core set the text, show or hide the window and switch stay-on-top; the button, the pop-up
 * item, Esc and a close request go back to the core as calls. Moves and resizes hand the geometry
 * to the core, but only while the window is visible.
 */
#include "app/ui/AlarmFormView.h"

#include "app/alarms/AlarmForm.h"
#include "app/ui/AlarmLinesView.h"
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QHBoxLayout>

namespace tv {

TAlarmFormView::TAlarmFormView(TAlarmForm *core, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), core_(core)
{
    setObjectName(QStringLiteral("AlarmForm"));
    setWindowTitle(TAlarmForm::Caption());
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt wants 0 to 1, so 210 of 255 becomes about 0.82.
    setWindowOpacity(TAlarmForm::AlphaBlendValue / 255.0);
    resize(TAlarmForm::ClientWidth, TAlarmForm::ClientHeight);

    Memo1 = new TAlarmLinesView(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    QPalette p = Memo1->palette();
    p.setColor(QPalette::Base, Qt::red);
    Memo1->setPalette(p);
    // Replaces the text pane's own edit menu with the signal that opens PopupMenu1.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    QAction *bezar = PopupMenu1->addAction(QStringLiteral("Bezár"));
    bezar->setObjectName(QStringLiteral("Bezr1"));
    connect(bezar, &QAction::triggered, core_, &TAlarmForm::Bezr1Click);
    // A scroll area reports this position relative to its viewport, so the viewport must map it,
    // not Memo1.
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(Memo1->viewport()->mapToGlobal(pos)); });

    CloseBtn = new QPushButton(QStringLiteral("Bezár"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setFixedSize(75, 25);
    CloseBtn->setFocusPolicy(Qt::NoFocus);
    connect(CloseBtn, &QPushButton::clicked, core_, &TAlarmForm::CloseBtnClick);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 4, 4);
    lay->addWidget(Memo1, 1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(CloseBtn);
    lay->addLayout(row);

    connect(core_, &TAlarmForm::linesChanged, this, [this] { Memo1->SetLines(core_->Lines()); });
    connect(core_, &TAlarmForm::visibilityChanged, this, [this](bool shown) {
        if (shown) {
            show();
        } else {
            // Must come before hide(), because savePlacement ignores a window that is not visible.
            savePlacement();
            hide();
        }
    });
    connect(core_, &TAlarmForm::stayOnTopChanged, this, &TAlarmFormView::applyStayOnTop);
    // An invalid rectangle, as when nothing is stored, keeps the size set above.
    if (core_->Placement().isValid())
        setGeometry(core_->Placement());
    applyStayOnTop(core_->StayOnTop());
}

void TAlarmFormView::applyStayOnTop(bool on)
{
    // Read before the flag changes, as it would be false afterwards; a window that was hidden
    // stays hidden.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        show();   // a flag change hides the window; the placement stays
}

void TAlarmFormView::savePlacement()
{
    // Geometry changes before the first show, such as the resize in the constructor, must not
    // overwrite the stored placement.
    if (isVisible())
        core_->SavePlacement(geometry());
}

void TAlarmFormView::closeEvent(QCloseEvent *e)
{
    // Never closed, only hidden.
    e->ignore();
    core_->Hide();
}

void TAlarmFormView::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // Esc takes the same path as the button and does not reach the base class.
        core_->CloseBtnClick();
        return;
    }
    if (e->key() == Qt::Key_F1) {
        emit helpRequested(TAlarmForm::HelpKeyword());
        return;
    }
    QWidget::keyPressEvent(e);
}

void TAlarmFormView::moveEvent(QMoveEvent *e)
{
    QWidget::moveEvent(e);
    savePlacement();
}

void TAlarmFormView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    savePlacement();
}

QCursor DragCopyCursor()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF arrow[] = {{1, 1}, {1, 17}, {5, 13}, {8, 20}, {10, 19}, {7, 12}, {12, 12}};
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(arrow, 7);
    // The plus of a copy in a small box.
    p.setBrush(Qt::white);
    // The box runs from 16.5 to 27.5 across and 18.5 to 29.5 down, so its centre is (22, 24),
    // where the two strokes of the plus cross.
    p.drawRect(QRectF(16.5, 18.5, 11, 11));
    p.drawLine(QPointF(22, 20.5), QPointF(22, 27.5));
    p.drawLine(QPointF(18.5, 24), QPointF(25.5, 24));
    // The painter must let go of the pixmap before the cursor is made from it.
    p.end();
    // The hot spot (1, 1) is the tip of the arrow, the first point of the polygon.
    return QCursor(pm, 1, 1);
}

} // namespace tv
