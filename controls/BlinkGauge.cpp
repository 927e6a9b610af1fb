/*
 * Draws a round gauge in two layers: a cached dial and a pointer painted afresh each time.
 * paintEvent calls DrawDial only while BitmapsOk is false, then puts DrawPtrBmp's pointer, the
 * blink light and the error flag over the cached BackGround. DrawDial works on an image DialFactor
 * times as large, reduces it and turns the key colour transparent. Dial and pointer take their
 * angles from the same start, end, range and reverse settings, and NewMouseValue turns a mouse
 * point back into a position with them.
 */
#include "controls/BlinkGauge.h"
#include "common/Colors.h"
#include "controls/FigureMath.h"
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace tv {

namespace {
// Leaves just the low 24 colour bits, in a copy that Lighting and Darking can change in place.
TColor plain(TColor c) { return RgbaToColor(ColorToRgba(c) | 0xFF000000u) & 0xFFFFFF; }
// Screen y grows downwards, so angles run clockwise from three o'clock. The default start of 120
// lies at the lower left and the end of 420 (60 after a full turn) at the lower right, leaving the
// gap at the bottom.
QPointF polar(double cx, double cy, double deg, double rx, double ry)
{
    const double a = deg * M_PI / 180.0;
    return {cx + std::cos(a) * rx, cy + std::sin(a) * ry};
}
// A filled arrow head with its tip at tip, pointing along the unit vector d.
QPolygonF arrowHead(QPointF tip, QPointF d, double w)
{
    const QPointF n(-d.y(), d.x());
    const QPointF base = tip - d * (2 * w);
    return QPolygonF({tip, base + n * w, base - n * w});
}
} // namespace

TBlinkGauge::TBlinkGauge(QWidget *parent) : TBarGraph(parent)
{
    Guard(" proc: TBlinkGauge.Create name: ", [&] { FSectors = true; });
}

// Takes an int and ignores a value that fails Ok instead of clamping it. Ok is tested before the
// cast, so an enum field receives only its own values.
#define GAUGE_SETTER(Name, Field, Type, Label, Ok)                                                            \
    void TBlinkGauge::Name(int v)                                                                              \
    {                                                                                                          \
        if (!(Ok) || Type(v) == Field)                                                                         \
            return;                                                                                            \
        Guard(Label, [&] { SetLook(Field, Type(v)); });                                                        \
    }
GAUGE_SETTER(SetStartAngle, FStartAngle, int, " proc: TBlinkGauge.SetStartAngle name: ", true)
GAUGE_SETTER(SetEndAngle, FEndAngle, int, " proc: TBlinkGauge.SetEndAngle name: ", true)
GAUGE_SETTER(SetKarima, FKarima, TKarima, " proc: TBlinkGauge.SetKarima name: ", v >= k_None && v <= k_Half)
GAUGE_SETTER(SetCenterPointPosition, FCenterPointPosition, TCenterPointPosition,
             " proc: TBlinkGauge.SetCenterPointPosition name: ", v >= LeftTop && v <= RightBottom)
GAUGE_SETTER(SetPointerType, FPointerType, TPointerType, " proc: TBlinkGauge.SetPointerType name: ",
             v >= ptrArrowHead && v <= ptrPotMeter)
GAUGE_SETTER(SetPointerLength, FPointerLength, TPointerLength, " proc: TBlinkGauge.SetPointerLength name: ",
             v >= plNone && v <= plToOtherSide)
#undef GAUGE_SETTER

void TBlinkGauge::SetCenterVisible(bool v)
{
    if (v != FCenterVisible)
        Guard(" proc: TBlinkGauge.SetCenterVisible name: ", [&] { SetLook(FCenterVisible, v); });
}

void TBlinkGauge::SetPosition(double v)
{
    // The dial stays cached: only the pointer moves.
    Guard(" proc: TBlinkGauge.SetPosition name: ", [&] { TBarGraph::SetPosition(v); });
}

// Keeps the gauge square, following the side that changed. From 100 x 100, a request for 100 x 80
// gives 80 x 80; when the width changes it wins, so 120 x 80 gives 120 x 120.
void TBlinkGauge::BeforeResize(int &, int &, int &AWidth, int &AHeight)
{
    Guard(" proc: TBlinkGauge.BeforeResize name: ", [&] {
        if (AWidth == width())
            AWidth = AHeight;
        else
            AHeight = AWidth;
    });
}

// Limits the memory of the enlarged dial: a side of 1500 allows 4096 / 1500 = 2, while one above
// 4096 gives 0, which the clamp raises to 1.
int TBlinkGauge::DialFactor() const
{
    const int side = std::max({width(), height(), 1});
    return std::clamp(std::min(AntiAliasFactor, 4096 / side), 1, 4);
}

bool TBlinkGauge::NewMouseValue()
{
    bool ok = false;
    Guard(" proc: TBlinkGauge.NewMouseValue name: ", [&] {
        double v = 0;
        // The angle is measured from the centre, so the mouse point is passed as an offset from
        // it. On false FPosition keeps its old value.
        ok = GaugeMouseValue(MouseX - width() / 2, MouseY - height() / 2, FMinimum, FMaximum, FStartAngle, FEndAngle,
                             FReverse, v);
        if (ok) {
            FPosition = v;
            update();
        }
    });
    return ok;
}

void TBlinkGauge::DrawDial()
{
    const int f = DialFactor(), W = width(), H = height(), M = FMargin, SW = FScaleWidth;
    const int W2 = f * W, H2 = f * H;
    QImage big(W2, H2, QImage::Format_RGB32);
    const QColor key = ToQColor(MapBackColor);
    big.fill(key);
    Guard(" proc: BlinkGauge.DrawBackGround name: ", [&] {
        if (big.isNull())
            return;
        QPainter p(&big);
        // Smoothing is left to the reduction below. Hard edges here keep the untouched pixels at
        // exactly the key colour, which the last loop relies on.
        p.setRenderHint(QPainter::Antialiasing, false);
        auto ellipse = [&](int k) { return QRect(k, k, W2 - 2 * k, H2 - 2 * k); };
        if (!FTransparent) {
            p.setPen(ToQColor(FBackColor));
            p.setBrush(ToQColor(FBackColor));
            // Without a rim the face shrinks to the inner edge, margin plus scale width; otherwise
            // it reaches under the rim. With margin 4 and width 15 the insets are 19 and 4, times
            // f.
            p.drawEllipse(ellipse((FKarima == k_None ? M + SW : M) * f));
        }
        p.setBrush(Qt::NoBrush);
        auto ring = [&](int inset, int width, TColor c) {
            p.setPen(QPen(ToQColor(c), width));
            p.drawEllipse(ellipse(inset));
        };
        if (FKarima == k_Full) {
            ring(M * f, f, FAbraColor);
            for (int i = 1; i < SW; ++i) {
                TColor c = plain(FAbraColor);
                if (i < SW / 2)
                    Lighting(c, i, SW);
                else
                    Darking(c, i, SW);
                // Each ring is two steps wide but moves on by one, so neighbours overlap and leave
                // no gaps. For a width of 15, rings 1 to 6 go through Lighting and 7 to 14 through
                // Darking.
                ring((M + i) * f, 2 * f, c);
            }
        }
        if (FKarima != k_None)
            ring((M + SW) * f, f, FAbraColor);
        const int span = FEndAngle - FStartAngle;
        // An empty range would divide by zero. With range 0 to 100 and angles 120 to 420, a limit
        // of 60 lies at 120 + 300 * 0.6 = 300, and mirrored by FReverse at 420 - 180 = 240.
        if (FSectors && FMaximum != FMinimum) {
            double a[4];
            for (int k = 0; k < 4; ++k) {
                a[k] = FSectorsIsValue ? FStartAngle + span * (FSector[k] - FMinimum) / (FMaximum - FMinimum)
                                       : FStartAngle + span * FSector[k] / 100.0;
                if (FReverse)
                    a[k] = FEndAngle - (a[k] - FStartAngle);
            }
            // The pen straddles this box, so the band of width SW starts at the rim's inner edge.
            const QRect box = ellipse((M + (3 * SW) / 2) * f);
            auto zone = [&](double from, double to, TColor c) {
                if (from == to || SW <= 0)
                    return;
                p.setPen(QPen(ToQColor(c), SW * f, Qt::SolidLine, Qt::FlatCap));
                // Qt counts arcs in sixteenths of a degree, counter-clockwise, hence the minus
                // signs: 120 to 300 becomes start -1920 and span -2880.
                p.drawArc(box, int(std::lround(-from * 16)), int(std::lround(-(to - from) * 16)));
            };
            // The default limits 0, 60, 80, 100 give 120, 300, 360, 420: the first and last zones
            // are empty and skipped, and colours 1 to 3 by index fill the rest.
            const double bounds[6] = {double(FStartAngle), a[0], a[1], a[2], a[3], double(FEndAngle)};
            if (!FReverse)
                for (int k = 0; k < 5; ++k)
                    zone(bounds[k], bounds[k + 1], FSectorColor[k]);
            else {
                // Mirrored limits descend, so they are taken last to first together with the
                // colours. Each zone thus keeps its colour on the other side of the dial.
                const double rb[6] = {double(FStartAngle), a[3], a[2], a[1], a[0], double(FEndAngle)};
                for (int k = 0; k < 5; ++k)
                    zone(rb[k], rb[k + 1], FSectorColor[4 - k]);
            }
        }
        if (FScaleLines && FMajorTicks > 0) {
            p.setPen(QPen(ToQColor(FFontColor), f));
            const double cx = W2 / 2.0, cy = H2 / 2.0, rx = W2 / 2.0 - (M + SW) * f, ry = H2 / 2.0 - (M + SW) * f;
            auto tick = [&](double deg, double len) {
                p.drawLine(polar(cx, cy, deg, rx, ry), polar(cx, cy, deg, rx - len, ry - len));
            };
            // The end of the scale gets a tick too, so 10 major steps draw 11 lines. Over 300
            // degrees they stand 30 apart, and 5 minor steps put four half-length ticks 6 degrees
            // apart between them.
            for (int i = 0; i <= FMajorTicks; ++i) {
                const double deg = FStartAngle + double(span) * i / FMajorTicks;
                tick(deg, SW * f);
                if (i < FMajorTicks && FMinorTicks >= 2)
                    for (int s = 1; s < FMinorTicks; ++s)
                        tick(deg + double(s) * span / (FMinorTicks * FMajorTicks), (SW * f) / 2);
            }
        }
    });
    BackGround = QImage(W, H, QImage::Format_ARGB32);
    FastAntiAliasPicture(big, BackGround, f);
    // Untouched pixels still hold the exact key after the reduction and become transparent; edge
    // pixels are already blended with it and stay.
    const QRgb k = key.rgb();
    for (int y = 0; y < H; ++y) {
        auto *line = reinterpret_cast<QRgb *>(BackGround.scanLine(y));
        for (int x = 0; x < W; ++x)
            if (line[x] == k)
                line[x] = 0;
    }
    BitmapsOk = true;
}

void TBlinkGauge::DrawPtrBmp(QPainter &p)
{
    Guard(" proc: BlinkGauge.DrawPtrBmp name: ", [&] {
        const double SW = FScaleWidth, M = FMargin;
        const double A = GaugePointerAngle(FPosition, FMinimum, FMaximum, FStartAngle, FEndAngle, FReverse);
        const double B = A + 180;
        const double cx = width() / 2.0, cy = height() / 2.0;
        // The tip lies on the middle of the zone band: a width of 200 with scale 15 and margin 4
        // gives 100 - 26.5 = 73.5.
        const double rx = cx - (1.5 * SW + M), ry = cy - (1.5 * SW + M);
        const QColor c1 = ToQColor(FAbraColor);
        TColor l = plain(FAbraColor);
        Lighting(l, 3, 10);
        const QColor c2 = ToQColor(l);
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        const bool sword = FPointerType == ptrSword;
        // The sword's point is added beyond P0, so P0 is drawn back by the same SW / 2 and the
        // point still ends on the band.
        QPointF P0 = polar(cx, cy, A, sword ? rx - SW / 2 : rx, sword ? ry - SW / 2 : ry);
        P0 = QPointF(std::round(P0.x()), std::round(P0.y()));
        // How far the tail reaches past the centre; with rx 73.5, plShort gives 24.5 and plLong
        // 49.
        double t = 0;
        switch (FPointerLength) {
        case plNone: t = 0; break;
        case plShort: t = rx / 3; break;
        case plMedium: t = rx / 2; break;
        case plLong: t = 2 * rx / 3; break;
        case plLongLong: t = rx - SW; break;
        case plToOtherSide: t = rx; break;
        }
        QPointF P1 = polar(cx, cy, B, t, t);
        auto line = [&](double w, QPointF a, QPointF b) {
            p.setPen(QPen(c1, std::max(w, 0.5), Qt::SolidLine, Qt::FlatCap));
            p.drawLine(a, b);
        };
        auto unit = [](QPointF from, QPointF to) {
            const QPointF d = to - from;
            const double n = std::hypot(d.x(), d.y());
            return n > 0 ? d / n : QPointF(1, 0);
        };
        auto capped = [&](double w) {   // the arrow anchor at the tip
            const QPointF d = unit(P1, P0);
            // The shaft stops where the head begins, so its flat end does not show beside the tip.
            line(w, P0 - d * (2 * w), P1);
            p.setPen(Qt::NoPen);
            p.setBrush(c1);
            p.drawPolygon(arrowHead(P0, d, w));
        };
        switch (FPointerType) {
        case ptrArrowHead: {
            // A zero tail would put both lower corners on the centre and leave nothing to fill, so
            // a fifth of the radius is used. The halves share the edge P0 to P1 and differ in
            // shade.
            const double t2 = t == 0 ? rx / 5 : t;
            p.setPen(Qt::NoPen);
            p.setBrush(c2);
            p.drawPolygon(QPolygonF({P0, P1, polar(cx, cy, B + 15, t2, t2)}));
            p.setBrush(c1);
            p.drawPolygon(QPolygonF({P0, P1, polar(cx, cy, B - 15, t2, t2)}));
            break;
        }
        case ptrLine: line(SW / 2, P0, P1); break;
        // nearbyint rounds halves to even by default: with SW 15 this width is 8, and ptrWArrow's
        // 22.5 becomes 22.
        case ptrNArrow: capped(std::nearbyint(SW / 2)); break;
        case ptrArrow: capped(SW); break;
        case ptrWArrow: capped(std::nearbyint(1.5 * SW)); break;
        case ptrWind: {
            // This form sets its own ends and ignores FPointerLength: the square sits on the
            // value's side and the arrow head points to the opposite one.
            P0 = polar(cx, cy, A, rx - 2 * SW, ry - 2 * SW);
            P1 = polar(cx, cy, B, rx, ry);
            const double w = 1.5 * SW;
            const QPointF d = unit(P0, P1);
            line(w, P0, P1 - d * (2 * w));
            p.setPen(Qt::NoPen);
            p.setBrush(c1);
            p.drawPolygon(arrowHead(P1, d, w));
            p.drawRect(QRectF(P0.x() - w / 2, P0.y() - w / 2, w, w));
            break;
        }
        case ptrSword: {
            const QPointF d = unit(P1, P0);
            line(SW, P0, P1);
            const QPointF n(-d.y(), d.x());
            p.setPen(Qt::NoPen);
            p.setBrush(c1);
            p.drawPolygon(QPolygonF({P0 + n * (SW / 2), P0 - n * (SW / 2), P0 + d * (SW / 2)}));
            break;
        }
        case ptrPotMeter: {
            const QRectF disc(M + 2 * SW, M + 2 * SW, width() - 2 * M - 4 * SW, height() - 2 * M - 4 * SW);
            if (disc.width() > 0 && disc.height() > 0) {
                QRadialGradient g(disc.center(), std::max(disc.width(), disc.height()) / 2, QPointF(0, 0));
                g.setColorAt(0, ToQColor(DarkenColor(FAbraColor, -96)));
                g.setColorAt(1, c1);
                p.setPen(Qt::NoPen);
                p.setBrush(g);
                p.drawEllipse(disc);
            }
            p.setPen(Qt::NoPen);
            p.setBrush(ToQColor(FFontColor));
            // The dot's outer edge stays SW / 2 inside the disc: it ends 2.5 SW within the margin,
            // the disc 2 SW.
            p.drawEllipse(polar(cx, cy, A, rx - 2 * SW, ry - 2 * SW), SW, SW);
            break;
        }
        }
        p.restore();
    });
}

void TBlinkGauge::paintEvent(QPaintEvent *)
{
    if (width() <= 0 || height() <= 0)
        return;
    Guard(" proc: TBlinkGauge.Paint name: ", [&] {
        if (!BitmapsOk)
            DrawDial();
        QPainter p(this);
        p.drawImage(0, 0, BackGround);
        DrawPtrBmp(p);
        if (BlinkState)
            DrawLight(p);
        if (FErrorFlag)
            DrawErrorFlag(p);
    });
}

} // namespace tv
