/*
 * Renders a lamp in layers: background rectangle, rim shadow, glow, a smaller bright body, then
 * the caption. LampColor picks the colour from the error and active states, and outline turns the
 * shape into the path that the lamp layers fill. Setters and the blink tick change state and call
 * DoChange; DrawBackGround reads that state when the image is built. A shape with an empty path
 * gets only the background and caption.
 */
#include "controls/Led.h"
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace tv {

bool FontExists(const QString &family)
{
    if (family.isEmpty())
        return false;
    const QStringList all = QFontDatabase::families();
    return all.contains(family, Qt::CaseInsensitive);
}

TLed::TLed(QWidget *parent) : TAbra(parent)
{
    // The off colour is a base class member, so it cannot have its default in this class's member
    // initialisers.
    Guard(" proc: TLed.Create name: ", [&] { FAbraColor = 0x004000; });
}

// Each setter: store a changed value, then OnChange, rebuild and repaint.
#define TLED_SETTER(Name, Field, Type, Label)                                                                  \
    void TLed::Name(Type v)                                                                                    \
    {                                                                                                          \
        if (v == Field)                                                                                        \
            return;                                                                                            \
        Guard(Label, [&] {                                                                                     \
            Field = v;                                                                                         \
            DoChange();                                                                                        \
        });                                                                                                    \
    }
TLED_SETTER(SetError, FError, bool, " proc: TLed.SetError   name: ")
TLED_SETTER(SetTransparent, FTransparent, bool, " proc: TLed.SetTransparent name: ")
TLED_SETTER(SetColorLight, FColor_Light, TColor, " proc: TLed.SetColorLight   name: ")
TLED_SETTER(SetError_FontColor, FError_FontColor, TColor, " proc: TLed.SetError_FontColor   name: ")
TLED_SETTER(SetErrorLight, FError_Light, TColor, " proc: TLed.SetErrorLight   name: ")
#undef TLED_SETTER

void TLed::SetShape(int v)
{
    if (v < tst_Rectangle || v > tst_Pie || v == FShape)
        return;
    Guard(" proc: TLed.SetShape   name: ", [&] {
        FShape = TShapeType(v);
        DoChange();
    });
}

void TLed::SetColor(TColor v) { SetLook(FColor, v); }

TColor TLed::LampColor() const { return FError ? FError_Light : Active() ? FColor_Light : FAbraColor; }

TColor TLed::CaptionColor() const
{
    if (FError)
        return FError_FontColor;
    const quint32 a = ColorToRgba(FAbraColor), l = ColorToRgba(FColor_Light);
    quint32 out = 0;
    // Each channel is halved before the addition, so the sum stays within its eight bits and
    // cannot carry into the next one. With the default colours green becomes 64 / 2 + 255 / 2 = 32
    // + 127 = 159.
    for (int sh : {0, 8, 16})
        out |= ((((a >> sh) & 0xFF) / 2) + (((l >> sh) & 0xFF) / 2)) << sh;
    return RgbaToColor(out | 0xFF000000u) & 0xFFFFFF;
}

void TLed::TimerEvent()
{
    Guard(" proc: TLed.TimerEvent   name: ", [&] {
        // Ticks have an effect only while Blinking() is above zero; each one flips BlinkState,
        // which DrawBackGround uses to suppress the glow.
        if (Blinking() > 0) {
            BlinkState = !BlinkState;
            DoChange();
        }
    });
}

QPainterPath TLed::outline(const QRectF &R) const
{
    QPainterPath path;
    const double W = width(), H = height();
    switch (FShape) {
    case tst_Rectangle: path.addRect(R); break;
    case tst_Circle: path.addEllipse(R); break;
    case tst_RoundRectangle: {
        // Corner boxes of at least one pixel.
        const double d = std::max(1, ((int(W) + int(H)) / 4) / 2);
        // Four clockwise quarter arcs start at the left edge. arcTo joins each to the end of the
        // previous one with a straight line, which supplies the sides.
        path.arcMoveTo(QRectF(R.left(), R.top(), d, d), 180);
        path.arcTo(QRectF(R.left(), R.top(), d, d), 180, -90);
        path.arcTo(QRectF(R.right() - d, R.top(), d, d), 90, -90);
        path.arcTo(QRectF(R.right() - d, R.bottom() - d, d, d), 0, -90);
        path.arcTo(QRectF(R.left(), R.bottom() - d, d, d), -90, -90);
        path.closeSubpath();
        break;
    }
    // Both shapes share one outline, a triangle with its tip at the middle of the top edge.
    case tst_Triangle:
    case tst_Polygon:
        path.moveTo(R.left(), R.bottom());
        path.lineTo(R.right(), R.bottom());
        path.lineTo(R.center().x(), R.top());
        path.closeSubpath();
        break;
    case tst_Pie:
        // The ellipse is twice as tall as R and is cut off at R's bottom, leaving a dome. The clip
        // reaches one pixel past the other three sides so that it does not touch the curve.
        path.addEllipse(QRectF(R.left(), R.top(), R.width(), 2 * R.height()));
        path = path.intersected([&] {
            QPainterPath r;
            r.addRect(QRectF(R.left() - 1, R.top() - 1, R.width() + 2, R.height() + 1));
            return r;
        }());
        break;
    default: break;   // lines and pipes: no lamp body
    }
    return path;
}

void TLed::DrawBackGround(QPainter &p)
{
    // R is derived from OriginWidth and OriginHeight, so SetOrigin has to run first if they are
    // not current.
    if (!OriginOk)
        SetOrigin();
    const int W = width(), H = height();
    // R is centred near zero because the painter is moved to the control's middle and rotates
    // there.
    const QRectF R(-(OriginWidth / 2), -(OriginHeight / 2), OriginWidth - 1, OriginHeight - 1);
    const QPainterPath path = outline(R);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(W / 2, H / 2);
    // Filled before the rotation, so the background stays upright while the lamp turns.
    if (!FTransparent)
        p.fillRect(R, ToQColor(FColor));
    p.rotate(Rotation());
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.scale(0.95, 0.95);
    const QColor lamp = ToQColor(LampColor());
    if (!path.isEmpty()) {
        // Rim shadow: black at R's bottom-right corner fading out toward the outline.
        const double reach = std::hypot(R.width(), R.height());
        QRadialGradient shadow(R.bottomRight(), reach);
        shadow.setColorAt(0, QColor(0, 0, 0, 255));
        shadow.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillPath(path, shadow);
        // Blinking takes away the glow and the bright centre but not the lamp colour, so the dark
        // phase of a lit lamp still differs from an unlit one when those colours differ.
        const bool glow = Lit() && !BlinkState;
        // An ellipse-shaped falloff from the outline's centre to its edge.
        const QRectF box = path.boundingRect();
        auto surround = [&](const QColor &centre, const QColor &edge) {
            QRadialGradient g(QPointF(0, 0), 1);
            g.setColorAt(0, centre);
            g.setColorAt(1, edge);
            QBrush b(g);
            // A gradient of radius 1 is stretched to half the path's box in each direction. The
            // floor of 0.5 keeps the transform invertible for a flat path.
            QTransform t;
            t.translate(box.center().x(), box.center().y());
            t.scale(std::max(box.width() / 2, 0.5), std::max(box.height() / 2, 0.5));
            b.setTransform(t);
            return b;
        };
        if (glow) {
            QColor edge = lamp;
            edge.setAlpha(50);
            p.fillPath(path, surround(lamp, edge));
        }
        // The scales multiply: 0.95 * 0.8 draws the body at 0.76 of full size, so the shadow and
        // glow stay visible as a ring around it.
        p.scale(0.8, 0.8);
        QColor centre = lamp;
        // Adding 200 with a cap at 255 pulls the centre toward white: pure green (0, 255, 0)
        // becomes (200, 255, 200).
        if (glow)
            centre = QColor(std::min(lamp.red() + 200, 255), std::min(lamp.green() + 200, 255),
                            std::min(lamp.blue() + 200, 255));
        p.fillPath(path, surround(centre, lamp));
    }
    // Caption upright in R, the font's size number taken as pixels.
    p.resetTransform();
    p.translate(W / 2, H / 2);
    if (!ASzam.isEmpty()) {
        QFont f(FontExists(font().family()) ? font().family() : QStringLiteral("Arial"));
        // pointSize() is -1 for a font sized in pixels, and pixelSize() is used then.
        f.setPixelSize(std::max(1, font().pointSize() > 0 ? font().pointSize() : font().pixelSize()));
        f.setBold(false);
        f.setItalic(false);
        p.setFont(f);
        p.setPen(ToQColor(CaptionColor()));
        p.drawText(R, Qt::AlignCenter, ASzam);
    }
}

} // namespace tv
