/*
 * Paints a button and turns mouse input into callbacks and group toggling. paintEvent goes through
 * DrawButton to DrawBackgroundAndGlyph, which sizes the glyph with FitGlyph, has CalcButtonLayout
 * place glyph and caption, and hands back the caption rectangle. pressed_ lasts while the mouse
 * holds the button and FDown is the latched state; either one draws it sunk. Sibling buttons with
 * the same nonzero group index release each other through SetDown.
 */
#include "controls/SpeedButton.h"
#include "controls/Abra.h"
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace tv {

// Only shrinks, keeping the proportions, first to the height and then to the width. A 100 x 50
// glyph in 30 x 20 becomes 40 x 20, then 30 x 15. A client side of zero or less skips its step,
// and a thin glyph keeps at least one pixel.
QSize FitGlyph(QSize g, QSize c)
{
    if (g.width() <= 0 || g.height() <= 0)
        return QSize(0, 0);
    double w = g.width(), h = g.height();
    if (h > c.height() && c.height() > 0) {
        w = w * c.height() / h;
        h = c.height();
    }
    if (w > c.width() && c.width() > 0) {
        h = h * c.width() / w;
        w = c.width();
    }
    return QSize(std::max(1, int(Round(w))), std::max(1, int(Round(h))));
}

// A margin or spacing of -1 is worked out from the free length. With 100 along, a glyph of 20 and
// text of 50, both at -1 give 30 / 3 = 10 each; spacing 4 alone gives margin (100 - 74 + 1) / 2 =
// 13; margin 6 alone gives spacing (100 - 76) / 2 = 12.
ButtonLayout CalcButtonLayout(QSize client, QSize glyph, QSize text, TButtonLayout layout, int margin, int spacing)
{
    const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    // With one part absent there is no gap to keep. The 0 also replaces an automatic -1, so the
    // remaining part is centred when the margin is automatic.
    if (glyph.isEmpty() || text.isEmpty())
        spacing = 0;
    const int along = horizontal ? client.width() : client.height();
    const int gl = horizontal ? glyph.width() : glyph.height(), tl = horizontal ? text.width() : text.height();
    if (margin == -1) {
        if (spacing == -1) {
            spacing = (along - gl - tl) / 3;
            margin = spacing;
        } else {
            margin = (along - (gl + spacing + tl) + 1) / 2;
        }
    } else if (spacing == -1) {
        spacing = (along - margin - gl - tl) / 2;
    }
    ButtonLayout r;
    // Across the layout direction both parts are centred, with an odd pixel rounded up.
    const int gx = (client.width() - glyph.width() + 1) / 2, gy = (client.height() - glyph.height() + 1) / 2;
    const int tx = (client.width() - text.width() + 1) / 2, ty = (client.height() - text.height() + 1) / 2;
    switch (layout) {
    case blGlyphLeft:
        r.glyph = {margin, gy};
        r.caption = QRect(margin + gl + spacing, ty, text.width(), text.height());
        break;
    case blGlyphRight:
        // Right and bottom layouts measure the margin from the far edge, and the caption comes
        // before the glyph.
        r.glyph = {client.width() - margin - gl, gy};
        r.caption = QRect(client.width() - margin - gl - spacing - tl, ty, text.width(), text.height());
        break;
    case blGlyphTop:
        r.glyph = {gx, margin};
        r.caption = QRect(tx, margin + gl + spacing, text.width(), text.height());
        break;
    case blGlyphBottom:
        r.glyph = {gx, client.height() - margin - gl};
        r.caption = QRect(tx, client.height() - margin - gl - spacing - tl, text.width(), text.height());
        break;
    }
    return r;
}

TcySpeedButton::TcySpeedButton(QWidget *parent) : QWidget(parent) {}

void TcySpeedButton::SetCaption(const QString &v)
{
    if (v != FCaption) {
        FCaption = v;
        update();
    }
}
void TcySpeedButton::SetDegrade(const TcyDegrade &v)
{
    FDegrade = v;
    update();
}
void TcySpeedButton::SetGlyphX(const QImage &strip, int numGlyphs)
{
    FGlyph = strip;
    // The floor of 1 keeps the frame width division in DrawBackgroundAndGlyph defined.
    FNumGlyphs = std::max(numGlyphs, 1);
    update();
}
void TcySpeedButton::SetLayout(int v)
{
    if (v >= blGlyphLeft && v <= blGlyphBottom) {
        FLayout = TButtonLayout(v);
        update();
    }
}
void TcySpeedButton::SetMargin(int v)
{
    // Values below -1 fold into -1, which CalcButtonLayout takes as automatic.
    FMargin = std::max(v, -1);
    update();
}
void TcySpeedButton::SetSpacing(int v)
{
    FSpacing = std::max(v, -1);
    update();
}
void TcySpeedButton::SetCaptionOrientation(int v)
{
    if (v == 0 || v == 90 || v == 180 || v == 270) {
        FOrientation = v;
        update();
    }
}
void TcySpeedButton::SetGroupIndex(int v)
{
    FGroupIndex = v;
    update();
}
void TcySpeedButton::SetAllowAllUp(bool v) { FAllowAllUp = v; }
void TcySpeedButton::SetDisabledColor(TColor v)
{
    FDisabledColor = v;
    update();
}
void TcySpeedButton::SetFontColor(TColor v)
{
    FFontColor = v;
    update();
}

void TcySpeedButton::SetDown(bool v)
{
    // A button outside a group cannot latch.
    if (FGroupIndex == 0)
        v = false;
    if (v == FDown)
        return;
    // The last down button of a group stays down unless all may be up.
    if (!v && !FAllowAllUp && FGroupIndex != 0)
        return;
    FDown = v;
    if (v && parentWidget())
        for (auto *b : parentWidget()->findChildren<TcySpeedButton *>(QString(), Qt::FindDirectChildrenOnly))
            if (b != this && b->FGroupIndex == FGroupIndex && b->FDown) {
                // The field is cleared directly because SetDown(false) would be refused for a
                // sibling that does not allow all up.
                b->FDown = false;
                b->update();
            }
    update();
}

QSize TcySpeedButton::CaptionSize() const
{
    const QFontMetrics fm(font());
    // An empty caption gets height 0, so it takes up no room in a top or bottom layout.
    const QSize s(fm.horizontalAdvance(FCaption), FCaption.isEmpty() ? 0 : fm.height());
    return (FOrientation == 90 || FOrientation == 270) ? s.transposed() : s;
}

QRect TcySpeedButton::DrawBackgroundAndGlyph(QPainter &p)
{
    const QRect r = rect();
    const bool sunk = FDown || pressed_;
    QLinearGradient g(0, 0, 0, height());
    // Swapping the two gradient ends gives the sunk look.
    g.setColorAt(0, ToQColor(sunk ? FDegrade.ToColor : FDegrade.FromColor));
    g.setColorAt(1, ToQColor(sunk ? FDegrade.FromColor : FDegrade.ToColor));
    p.fillRect(r, g);
    p.setPen(sunk ? QColor(0x40, 0x40, 0x40) : QColor(0xA0, 0xA0, 0xA0));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QRect client = r.adjusted(1, 1, -1, -1);
    QSize gs(0, 0);
    QImage glyph;
    if (!FGlyph.isNull()) {
        // The strip holds equal frames side by side: normal, disabled, pressed, down. A state
        // whose frame is absent falls back to frame 0. In a 64 pixel strip of four, the pressed
        // frame starts at x = 32.
        const int w = FGlyph.width() / FNumGlyphs;
        int index = 0;
        if (!isEnabled() && FNumGlyphs > 1)
            index = 1;
        else if (pressed_ && FNumGlyphs > 2)
            index = 2;
        else if (FDown && FNumGlyphs > 3)
            index = 3;
        glyph = FGlyph.copy(index * w, 0, w, FGlyph.height());
        gs = FitGlyph(glyph.size(), client.size());
    }
    const ButtonLayout l = CalcButtonLayout(client.size(), gs, CaptionSize(), FLayout, FMargin, FSpacing);
    if (!glyph.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRect(client.topLeft() + l.glyph, gs), glyph);
    }
    // The layout is relative to the area inside the border, so it is shifted back to widget
    // coordinates.
    return l.caption.translated(client.topLeft());
}

void TcySpeedButton::DrawButton(QPainter &p)
{
    const QRect cap = DrawBackgroundAndGlyph(p);
    p.setPen(ToQColor(isEnabled() ? FFontColor : FDisabledColor));
    p.setFont(font());
    p.translate(cap.center());
    // QPainter turns clockwise for positive angles, so the minus makes the orientation
    // counter-clockwise.
    p.rotate(-FOrientation);
    // CaptionSize swapped the sides for a quarter turn; swapping them back gives the text's own
    // unrotated box.
    const QSize s = (FOrientation == 90 || FOrientation == 270) ? cap.size().transposed() : cap.size();
    p.drawText(QRect(QPoint(-s.width() / 2, -s.height() / 2), s), Qt::AlignCenter, FCaption);
}

void TcySpeedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    DrawButton(p);
}

void TcySpeedButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && isEnabled()) {
        pressed_ = true;
        update();
    }
}

void TcySpeedButton::mouseReleaseEvent(QMouseEvent *e)
{
    // A double-click event does not set pressed_, so the release that follows it gives no further
    // OnClick.
    if (e->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    update();
    // Letting go outside the button cancels the click.
    if (!rect().contains(e->position().toPoint()))
        return;
    // The toggle comes first, so OnClick already sees the new down state.
    if (FGroupIndex != 0)
        SetDown(!FDown);
    if (OnClick)
        OnClick(this);
}

void TcySpeedButton::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
}

void TcySpeedButton::changeEvent(QEvent *e)
{
    // Caption colour and glyph frame both depend on the enabled state.
    if (e->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(e);
}

} // namespace tv
