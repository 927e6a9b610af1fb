/*
 * Pure calculations behind the pipe, bend, bar and gauge figures, with no state kept between
 * calls. Values become pixel offsets or angles for drawing, and the mouse functions turn positions
 * back into values. Degenerate scales and non-finite values are caught before a division or a cast
 * to int. Functions that may have no answer return false and leave their output argument
 * untouched.
 */
#include "controls/FigureMath.h"
#include <algorithm>
#include <cmath>

namespace tv {

// Codes 8 and 9 share the period 10 and differ only in step, 1 against 2; from 10 upwards the step
// is 3. Negative codes give period 10 with step 1, and code 0 gives period 0.
CsoSpeed CsoSpeedOf(int s)
{
    static const int periods[] = {0, 2000, 1000, 640, 320, 160, 80, 40, 10, 10};
    if (s < 0)
        return {10, 1};
    if (s >= 10)
        return {10, 3};
    return {periods[s], s == 9 ? 2 : 1};
}

// With y growing downwards a positive angle turns counter-clockwise on the screen: (1, 0) turned
// by a quarter gives (0, -1).
QPoint Rotate2D(double x, double y, double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return QPoint(int(Round(x * c + y * s)), int(Round(-x * s + y * c)));
}

IvGeometry IvGeometryOf(TIvIrany dir, int W, int H, int w)
{
    constexpr int up = 90, right = 0, down = -90, left = 180;
    IvGeometry g;
    switch (dir) {
    case BalrolLe: g.P1 = {0, w}; g.q1 = up; g.P2 = {W - w, H}; g.q2 = up; break;
    case BalrolFel: g.P1 = {0, H - w}; g.q1 = right; g.P2 = {W - w, 0}; g.q2 = right; break;
    case JobbrolLe: g.P1 = {W, w}; g.q1 = left; g.P2 = {w, H}; g.q2 = left; break;
    case JobbrolFel: g.P1 = {W, H - w}; g.q1 = down; g.P2 = {w, 0}; g.q2 = down; break;
    case BalrolLeJobbra: g.P1 = {0, w}; g.q1 = up; g.P2 = {W, H - w}; g.q2 = down; break;
    case BalrolFelJobbra: g.P1 = {0, H - w}; g.q1 = right; g.P2 = {W, w}; g.q2 = left; break;
    case LentrolJobbraFel: g.P1 = {w, H}; g.q1 = left; g.P2 = {W - w, 0}; g.q2 = right; break;
    case LentrolBalraFel: g.P1 = {W - w, H}; g.q1 = up; g.P2 = {w, 0}; g.q2 = down; break;
    }
    const double dx = g.P1.x() - g.P2.x(), dy = g.P1.y() - g.P2.y();
    const double G = std::sqrt(dx * dx + dy * dy);
    // Relies on the enum order: BalrolLeJobbra and everything after it are the crossing bends.
    const bool cross = dir >= BalrolLeJobbra;
    if (cross) {
        // The straight piece is one leg of a right triangle with hypotenuse G and other leg w: G =
        // 50 and w = 30 give F = 40. If w exceeds G there is no such triangle, and returning here
        // also keeps the asin argument below within 1.
        if (G <= 0 || w > G) {
            g.Straight = false;
            return g;
        }
        g.F = std::sqrt(G * G - double(w) * w);
    } else {
        g.F = G;
        g.Straight = G > 0;
    }
    const double a = cross ? std::asin(w / G) : 0;
    switch (dir) {
    case BalrolLe:
    case JobbrolFel: g.Alfa = H == w ? 0 : std::atan(double(W - w) / double(H - w)); break;
    case BalrolFel:
    case JobbrolLe: g.Alfa = H == w ? 0 : std::atan(-double(W - w) / double(H - w)); break;
    case BalrolLeJobbra: g.Alfa = std::atan2(double(W), double(H - 2 * w)) - a; break;
    case BalrolFelJobbra: {
        const int d = H - 2 * w;
        // The three cases keep the direction continuous as d passes through zero: from above the
        // angle tends to -π/2, from below to 3π/2, which is the same direction.
        const double base = d > 0 ? -std::atan(double(W) / d) : d == 0 ? -M_PI / 2 : M_PI + std::atan(double(W) / -d);
        g.Alfa = base + a;
        break;
    }
    case LentrolJobbraFel: g.Alfa = -std::atan(double(W - 2 * w) / H) - a; break;
    case LentrolBalraFel: g.Alfa = std::atan(double(W - 2 * w) / H) + a; break;
    }
    return g;
}

int BarOffset(double v, double minimum, double maximum, int L)
{
    const double d = std::fabs(maximum - minimum);
    if (d <= 0 || !std::isfinite(v))
        return 0;
    // Clamped before the cast because converting an out-of-range double to int is undefined. The
    // offset may still lie outside the band: 120 on a scale of 0 to 100 with L = 50 gives 60.
    return int(std::nearbyint(std::clamp((v - minimum) * L / d, -1e6, 1e6)));
}

int BarSectorOffset(double s, double minimum, double maximum, int L, bool isValue)
{
    if (isValue)
        return BarOffset(s, minimum, maximum, L);
    return int(std::nearbyint(std::clamp(L * s / 100.0, -1e6, 1e6)));
}

bool BarMouseValue(bool horizontal, bool reverse, int pos, int extent, int margin, double minimum, double maximum,
                   double &value)
{
    const int len = extent - 2 * margin;
    if (len <= 0)
        return false;
    const double D = maximum - minimum;
    // A vertical bar is measured from the bottom: extent 120, margin 10, pos 30 and D = 100 give
    // 80. A position inside a margin gives a value beyond the scale's end.
    double b = horizontal ? D * (pos - margin) / len : D * (extent - margin - pos) / len;
    if (reverse)
        b = D - b;
    value = minimum + b;
    return true;
}

// With size 20, extent 100 and margin 5, F = 50 centres the label at 40, F = 90 holds it at 75 and
// F = 5 at the margin.
int BarLabelEdge(int F, int size, int extent, int margin)
{
    if (F < size / 2)
        return margin;
    if (F + size > extent - margin)
        return extent - size - margin;
    return F - size / 2;
}

int BarLabelInside(int F, int tw, int W, int M, bool reverse)
{
    if (reverse) {
        if (F < M)
            return M;
        if (F + tw > W - M)
            return W - tw - M;
        return F;
    }
    // A long enough bar has the label before its end: F = 60, tw = 20, W = 100, M = 5 give 35.
    // Near the right edge it stays at 75, and for a short bar it moves past the end, so F = 15
    // gives 15.
    if (F >= M + tw)
        return W - F < tw ? W - M - tw : F - M - tw;
    if (F >= M)
        return F;
    return M;
}

int BarLabelInsideV(int F, int th, int H, int M)
{
    if (F < M)
        return M;
    if (F + th + M > H)
        return H - th - M;
    return F;
}

// 0x123456 becomes 0x1F3F5F.
TColor QuantizeColor(TColor c) { return TColor((quint32(c) & 0xE0E0E0u) | 0x1F1F1Fu); }

int ColorBarColumn(double position, double minimum, double maximum)
{
    const double d = maximum - minimum;
    // Written as a negation so that a NaN range is caught too.
    if (!(d > 0) || !std::isfinite(position))
        return 0;
    const double col = 335.0 * (position - minimum) / d;
    return int(std::nearbyint(std::clamp(col, 0.0, 335.0)));
}

double ColorBarPosition(int column, double minimum, double maximum)
{
    // On a scale of 0 to 100 column 168 gives 50, and the last column, 335, about 99.7.
    return minimum + column * (maximum - minimum) / 336.0;
}

} // namespace tv

namespace tv {

double GaugePointerAngle(double position, double minimum, double maximum, int start, int end, bool reverse)
{
    double a;
    if (maximum == minimum || !std::isfinite(position))
        a = start;
    else if (position < minimum)
        a = start - 5;
    else if (position > maximum)
        a = end + 5;
    else
        a = start + (position - minimum) * (end - start) / (maximum - minimum);
    // Mirrors the angle within the arc: from 100 to 200, 125 becomes 175, and the overshoot at 95
    // becomes 205.
    return reverse ? end - (a - start) : a;
}

bool GaugeMouseValue(int dx, int dy, double minimum, double maximum, int start, int end, bool reverse, double &value)
{
    if (start == end)
        return false;
    float angle = float(std::atan2(double(dy), double(dx)) * 180.0 / M_PI);
    if (angle < 0)
        angle += 360;
    // The middle of the gap between the scale's ends. For 135 to 405 it is 90: a mouse angle of
    // 100 falls before the start and is held at the minimum, while 80 becomes 440, past the end,
    // and is held at the maximum.
    const int g = (start + end - 360) / 2;
    if (angle < g)
        angle += 360;
    const double D = maximum - minimum;
    double b = D * (angle - start) / (end - start);
    if (reverse)
        b = D - b;
    value = std::clamp(minimum + b, std::min(minimum, maximum), std::max(minimum, maximum));
    return true;
}

// The size of dest sets how much is read, and dest must already be a 32-bit image because its rows
// are written as QRgb. Blocks reaching past the source repeat its last row or column.
void FastAntiAliasPicture(const QImage &source, QImage &dest, int factor)
{
    const int f = std::clamp(factor, 1, 4);
    const QImage src = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                           ? source
                           : source.convertToFormat(QImage::Format_RGB32);
    const int div = f * f;
    for (int y = 0; y < dest.height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(dest.scanLine(y));
        for (int x = 0; x < dest.width(); ++x) {
            int r = 0, g = 0, b = 0;
            for (int j = 0; j < f; ++j) {
                const int sy = std::min(f * y + j, src.height() - 1);
                const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(sy));
                for (int i = 0; i < f; ++i) {
                    const QRgb px = in[std::min(f * x + i, src.width() - 1)];
                    r += qRed(px);
                    g += qGreen(px);
                    b += qBlue(px);
                }
            }
            out[x] = qRgb(r / div, g / div, b / div);
        }
    }
}

} // namespace tv
