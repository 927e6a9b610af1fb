/*
 * Paints the figure in coordinates centred on the widget, with zoom and rotation applied before
 * anything is drawn. Setters store a value, corrected where out of range, and ask for a repaint;
 * DrawShape then reads all of them afresh. It builds the brush from the gradient mode and the
 * outline from the shape, fills under a clip cut to the fill ratio, and draws the frame last under
 * a wider clip. The outline is shared by fill and frame, so the two stay aligned.
 */
#include "controls/BlinkShape.h"
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tv {

namespace {
constexpr TColor clGreen = 0x008000;
// TColor holds red in the low byte, so 0x00FFFF is full red plus full green.
constexpr TColor clYellow = 0x00FFFF;

// Arc angles of the drawing library run counter-clockwise; the figures'
// angles run clockwise from the positive x axis.
void arc(QPainterPath &path, const QRectF &box, double startCw, double sweepCw)
{
    // Both signs flip: start 270, sweep 90 becomes -270 and -90, which runs from the top clockwise
    // to the right.
    path.arcTo(box, -startCw, -sweepCw);
}
} // namespace

QImage SurroundGradient(int W, int H, const std::array<TColor, 9> &colors)
{
    // At least one pixel each way, so an empty size still gives a valid image; the half sizes
    // below likewise never divide by zero.
    QImage img(std::max(W, 1), std::max(H, 1), QImage::Format_ARGB32);
    QColor c[9];
    for (int i = 0; i < 9; ++i)
        c[i] = ToQColor(colors[size_t(i)]);
    const double hw = std::max(W / 2, 1), hh = std::max(H / 2, 1);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const double dx = (x + 0.5 - W / 2.0) / hw, dy = (y + 0.5 - H / 2.0) / hh;
            // Distance toward the rectangle outline (1 on it) and the angle
            // measured clockwise from the top centre, in eighths.
            const double r = std::min(1.0, std::max(std::fabs(dx), std::fabs(dy)));
            // dx and dy are already scaled by the half sizes, so corners fall on whole eighths
            // whatever the proportions. At the top right dx = 1, dy = -1 gives a = 1, so k = 1, t
            // = 0 and the colour is c[2].
            double a = std::atan2(dx, -dy) / (M_PI / 4.0);
            if (a < 0)
                a += 8;
            // A tiny negative angle plus 8 can round to exactly 8; the modulo brings it back to
            // the first eighth.
            const int k = int(a) % 8;
            const double t = a - std::floor(a);
            const QColor &e0 = c[1 + k], &e1 = c[1 + (k + 1) % 8];
            auto ch = [&](auto get) {
                const double edge = (1 - t) * get(e0) + t * get(e1);
                return int(std::lround((1 - r) * get(c[0]) + r * edge));
            };
            line[x] = qRgb(ch([](const QColor &q) { return double(q.red()); }),
                           ch([](const QColor &q) { return double(q.green()); }),
                           ch([](const QColor &q) { return double(q.blue()); }));
        }
    }
    return img;
}

TBlinkShape::TBlinkShape(QWidget *parent) : TAbra(parent), FToColor(clYellow)
{
    // The array has no default in the class, so it must be filled before the first paint in mode 8
    // reads it.
    FGradients.fill(clGreen);
    FAbraColor = clGreen;
    FFRameColor = 0;
    FFrameWidth = 1;
}

void TBlinkShape::SetShape(TShapeType v) { SetLook(FShape, v); }
void TBlinkShape::SetToColor(TColor v) { SetLook(FToColor, v); }
void TBlinkShape::SetRadius(int v) { SetLook(FRadius, v); }
void TBlinkShape::SetTransparent(bool v) { SetLook(FTransparent, v); }
void TBlinkShape::SetStretch(bool v) { SetLook(FStretch, v); }

void TBlinkShape::SetGradientMode(int v)
{
    if (v == FGradientMode)
        return;
    // Modes run from 0 to 8. Larger values become 4, the mirrored horizontal gradient, and
    // negative ones 0.
    FGradientMode = v > 8 ? 4 : v < 0 ? 0 : v;
    Invalidate();
}

void TBlinkShape::SetZoom(double v)
{
    if (v == FZoom)
        return;
    // Out-of-range zoom falls back to full size, not to the nearest limit: 0.05 gives 1.0, not
    // 0.1.
    FZoom = (v > 1 || v < 0.1) ? 1.0 : v;
    Invalidate();
}

void TBlinkShape::SetFillRatio(int v)
{
    if (v == FFillRatio)
        return;
    FFillRatio = std::clamp(v, 0, 100);
    Invalidate();
}

void TBlinkShape::SetGradients(int i, TColor v)
{
    // Index 0 is the centre colour and 1 to 8 the surround; other indexes are ignored.
    if (i < 0 || i > 8 || FGradients[size_t(i)] == v)
        return;
    FGradients[size_t(i)] = v;
    Invalidate();
}

void TBlinkShape::SetPolygonPoints(const QVector<QPoint> &points)
{
    Guard(" proc: TBlinkShape.SetPolygonPoints   name: ", [&] {
        FPolygonPoints = points;
        // The widget grows until the largest coordinates fit and is not shrunk here. An origin
        // size equal to the current size follows it, and must be compared before SetBounds changes
        // that size.
        for (const QPoint &pt : points) {
            if (pt.x() > width()) {
                if (OriginWidth == width())
                    OriginWidth = pt.x();
                SetBounds(x(), y(), pt.x(), height());
            }
            if (pt.y() > height()) {
                if (OriginHeight == height())
                    OriginHeight = pt.y();
                SetBounds(x(), y(), width(), pt.y());
            }
        }
        Invalidate();
    });
}

void TBlinkShape::DrawBackGround(QPainter &p) { DrawShape(p, FRotation); }

void TBlinkShape::DrawShape(QPainter &p, int rotation)
{
    const int W = width(), H = height();
    if (!OriginOk)
        SetOrigin();
    const int OW = OriginWidth, OH = OriginHeight;
    p.resetTransform();
    // Points are rotated, then scaled, then moved, so the shape turns and zooms about the widget's
    // centre.
    p.translate(W / 2, H / 2);
    p.scale(FZoom, FZoom);
    p.rotate(rotation);
    p.setRenderHint(QPainter::Antialiasing, false);

    // One less than the origin size, so a one-pixel frame stays inside: a width of 100 spans -50
    // to 49.
    const QRectF R(-(OW / 2), -(OH / 2), OW - 1, OH - 1);
    const QColor c1 = ToQColor(FAbraColor), c2 = ToQColor(FToColor);

    // The fill brush by gradient mode.
    QBrush brush;
    auto linear = [&](QPointF a, QPointF b, bool mirrored) {
        QLinearGradient g(a, b);
        g.setColorAt(0, c1);
        g.setColorAt(1, c2);
        // The reflected spread repeats the gradient backwards on the other side of the centre, so
        // modes 4 to 7 run from FAbraColor in the middle to FToColor at both ends.
        if (mirrored)
            g.setSpread(QGradient::ReflectSpread);
        return QBrush(g);
    };
    switch (FGradientMode) {
    case 0: brush = linear(QPointF(R.left(), 0), QPointF(R.right(), 0), false); break;
    case 1: brush = linear(QPointF(0, R.top()), QPointF(0, R.bottom()), false); break;
    case 2: brush = linear(R.topLeft(), R.bottomRight(), false); break;
    case 3: brush = linear(R.topRight(), R.bottomLeft(), false); break;
    case 4: brush = linear(QPointF(0, 0), QPointF((OW - 1) / 2, 0), true); break;
    case 5: brush = linear(QPointF(0, 0), QPointF(0, (OH - 1) / 2), true); break;
    case 6: brush = linear(QPointF(0, 0), QPointF((OW - 1) / 2, (OH - 1) / 2), true); break;
    case 7: brush = linear(QPointF(0, 0), QPointF(-((OW - 1) / 2), (OH - 1) / 2), true); break;
    default: {
        brush = QBrush(SurroundGradient(W, H, FGradients));
        // A texture starts at the coordinate origin, here the centre; shifting by half the size
        // puts the image's middle there.
        brush.setTransform(QTransform::fromTranslate(-(W / 2), -(H / 2)));
        break;
    }
    }
    // The line and quarter-arc shapes have no area to fill, so they take the gradient through this
    // pen, with the frame width as thickness.
    QPen stroke(brush, std::max(FFrameWidth, 0));

    // The surround outline through the eight points (the rectangle of mode 8).
    QPainterPath surround;
    surround.moveTo(0, -(H / 2));
    surround.lineTo(W / 2, -(H / 2));
    surround.lineTo(W / 2, 0);
    surround.lineTo(W / 2, H / 2);
    surround.lineTo(0, H / 2);
    surround.lineTo(-(W / 2), H / 2);
    surround.lineTo(-(W / 2), 0);
    surround.lineTo(-(W / 2), -(H / 2));
    surround.closeSubpath();

    QPainterPath outline;
    switch (FShape) {
    case tst_Rectangle: outline.addRect(R); break;
    case tst_Circle: outline.addEllipse(R); break;
    case tst_RoundRectangle: {
        // Side of the corner boxes, so the corner's real radius is a quarter of FRadius: 20 gives
        // boxes of 10 and a radius of 5. Each arcTo joins the previous arc with a straight line,
        // which makes the sides.
        const double d = std::max(FRadius / 2, 1);
        outline.arcMoveTo(QRectF(R.x(), R.y(), d, d), 180);
        arc(outline, QRectF(R.x(), R.y(), d, d), 180, 90);
        arc(outline, QRectF(R.x() + R.width() - d, R.y(), d, d), 270, 90);
        arc(outline, QRectF(R.x() + R.width() - d, R.y() + R.height() - d, d, d), 0, 90);
        arc(outline, QRectF(R.x(), R.y() + R.height() - d, d, d), 90, 90);
        outline.closeSubpath();
        break;
    }
    case tst_Triangle:
        outline.moveTo(R.x(), R.y() + R.height());
        // FRadius places the apex, counted from the centre: 0 is above the middle, 20 is 20 units
        // to the right.
        outline.lineTo(FRadius, R.y());
        outline.lineTo(R.x() + R.width(), R.y() + R.height());
        outline.closeSubpath();
        break;
    case tst_Polygon: {
        const int n = int(FPolygonPoints.size());
        if (n < 2)
            break;
        int mx = 0, my = 0;
        for (const QPoint &pt : FPolygonPoints) {
            mx = std::max(mx, pt.x());
            my = std::max(my, pt.y());
        }
        // The largest coordinate lands on the last pixel: W = 101 and mx = 50 give a scale of 2,
        // so x = 50 becomes 100 from the left edge. A maximum of 0 keeps scale 1 and avoids the
        // division.
        const double sx = FStretch && mx != 0 ? double(W - 1) / mx : 1.0;
        const double sy = FStretch && my != 0 ? double(H - 1) / my : 1.0;
        auto at = [&](const QPoint &pt) { return QPointF(R.x() + Round(sx * pt.x()), R.y() + Round(sy * pt.y())); };
        outline.moveTo(at(FPolygonPoints[0]));
        for (int i = 1; i < n; ++i)
            outline.lineTo(at(FPolygonPoints[i]));
        outline.closeSubpath();
        break;
    }
    default: break;
    }

    if (FFillRatio < 100) {
        // E is the empty height at the top. H = 200 at 25 gives E = 150, so the clip starts at y =
        // 50 and is 50 high. It is set under the transform, so the fill level turns with the
        // shape.
        const int E = H - int(Round(H * FFillRatio / 100.0));
        p.setClipRect(QRectF(-(W / 2), E - H / 2, W, H - E), Qt::ReplaceClip);
    }
    if (!FTransparent) {
        switch (FShape) {
        case tst_Rectangle:
            if (FGradientMode == 8)
                p.fillPath(surround, brush);
            else
                p.fillRect(R, brush);
            break;
        case tst_Circle:
        case tst_RoundRectangle:
        case tst_Triangle:
        case tst_Polygon:
            p.fillPath(outline, brush);
            break;
        case tst_LineLeft:
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(stroke);
            p.drawLine(QPointF(-(W / 2), -(H / 2)), QPointF(W / 2, H / 2));
            break;
        case tst_LineRight:
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(stroke);
            p.drawLine(QPointF(W / 2, -(H / 2)), QPointF(-(W / 2), H / 2));
            break;
        case tst_Cso: {
            QPainterPath quarter;
            quarter.arcMoveTo(R, 0);
            // Clockwise from the right end of the box to its bottom.
            arc(quarter, R, 0, 90);
            p.strokePath(quarter, stroke);
            break;
        }
        case tst_Pie: break;
        }
    }
    if (FFillRatio < 100)
        p.setClipRect(QRectF(-(W / 2) - 2, -(H / 2) - 2, W + 4, H + 4), Qt::ReplaceClip);
    if (!FNoFrame && FFrameWidth > 0) {
        p.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(ToQColor(FFRameColor), FFrameWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        switch (FShape) {
        case tst_Rectangle: p.drawRect(R); break;
        case tst_Circle: p.drawEllipse(R); break;
        case tst_RoundRectangle:
        case tst_Triangle:
        case tst_Polygon: p.drawPath(outline); break;
        default: break;
        }
    }
    p.setClipping(false);
    p.resetTransform();
}

} // namespace tv
