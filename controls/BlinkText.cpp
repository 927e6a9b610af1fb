/*
 * Paints the panel in layers: the inherited shape at rotation 0, then the header, then the caption
 * in the space left. Only the texts use FRotation, each turning about the centre of its own
 * rectangle. Point sizes are kept beside the fonts, because the fonts carry pixel sizes while the
 * header's share is reckoned in points.
 */
#include "controls/BlinkText.h"
#include <QPainter>

namespace tv {

namespace {
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clNavy = 0x800000;

QFont withPoints(QFont f, int points)
{
    // Qt refuses pixel sizes of zero or less, hence the minimum of 1.
    f.setPixelSize(std::max(1, PointsToPixels(points)));
    return f;
}
} // namespace

TBlinkText::TBlinkText(QWidget *parent) : TBlinkShape(parent)
{
    FAbraColor = clBlue;
    FToColor = clNavy;
    FShape = tst_Rectangle;
    setFont(withPoints(font(), fontPoints_));
    FFejlecFont = withPoints(font(), fejlecPoints_);
}

void TBlinkText::SetFejlec(const QString &v) { SetLook(FFejlec, v); }

void TBlinkText::SetCaption(const QString &v) { SetLook(FCaption, v); }

void TBlinkText::SetFejlecAlignment(TAlignment v) { SetLook(FFejlecAlignment, v); }

void TBlinkText::SetCaptionAlignment(TAlignment v) { SetLook(FCaptionAlignment, v); }

// Sets this class's own flag, not the base's FTransparent: here the whole background goes, frame
// included, while the base flag drops only the fill.
void TBlinkText::SetTransparent(bool v) { SetLook(FTextTransparent, v); }

void TBlinkText::SetFejlecFont(const QFont &f, int points)
{
    fejlecPoints_ = points;
    FFejlecFont = withPoints(f, points);
    Invalidate();
}

void TBlinkText::SetTextFont(const QFont &f, int points)
{
    fontPoints_ = points;
    setFont(withPoints(f, points));
    Invalidate();
}

void TBlinkText::SetFontColor(TColor c) { SetLook(fontColor_, c); }

int TBlinkText::HeaderHeight() const
{
    if (FFejlec.isEmpty())
        return 0;
    // With a height of 60, header points 10 and caption points 20, the header gets 60 * 10 / 30 =
    // 20.
    return MulDiv(height(), fejlecPoints_, fejlecPoints_ + fontPoints_);
}

void TBlinkText::DrawBackGround(QPainter &p)
{
    {
        if (!FTextTransparent)
            DrawShape(p, 0);   // the background never turns
        const int W = width(), H = height();
        QRect capRect(0, 0, W, H);
        if (!FFejlec.isEmpty()) {
            const int a = HeaderHeight();
            QRect head(0, 0, W, a);
            if (FFejlecAlignment != taCenter)
                head.adjust(4, 0, -4, 0);
            drawText(p, head, FFejlec, FFejlecAlignment, FFejlecFont);
            // One row stays free between the texts: a = 20 and H = 60 start the caption at 21 with
            // height 39.
            capRect = QRect(0, a + 1, W, H - a - 1);
        }
        if (FCaptionAlignment != taCenter)
            capRect.adjust(4, 0, -4, 0);
        drawText(p, capRect, FCaption, FCaptionAlignment, font());
    }
}

void TBlinkText::drawText(QPainter &p, const QRect &r, const QString &text, TAlignment al, const QFont &font)
{
    if (text.isEmpty() || r.width() <= 0 || r.height() <= 0)
        return;
    int flags = Qt::TextWordWrap;
    switch (al) {
    case taLeftJustify: flags |= Qt::AlignLeft | Qt::AlignTop; break;
    case taRightJustify: flags |= Qt::AlignRight | Qt::AlignBottom; break;
    default: flags |= Qt::AlignCenter; break;
    }
    p.save();
    p.resetTransform();
    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(font);
    p.setPen(ToQColor(fontColor_));
    if (FRotation == 0) {
        p.drawText(r, flags, text);
    } else {
        const QPointF c = QRectF(r).center();
        p.translate(c);
        p.rotate(FRotation);
        // Width and height are swapped so that a quarter turn covers r again; lines therefore wrap
        // at r's height.
        p.drawText(QRectF(-r.height() / 2.0, -r.width() / 2.0, r.height(), r.width()), flags, text);
    }
    p.restore();
}

} // namespace tv
