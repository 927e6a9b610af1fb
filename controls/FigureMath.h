#pragma once
// Arithmetic of the screen figures, kept apart from the widgets so it can be
// checked on its own: pipe speeds, bend knees and angle, bar geometry and
// label placement, colour-bar columns.

#include "common/DelphiFmt.h"
#include <QImage>
#include <QPoint>

namespace tv {

// Flow timer period (0: no timer) and arrow step of a pipe speed code.
struct CsoSpeed {
    int period;
    int step;
};
CsoSpeed CsoSpeedOf(int sebesseg);

// Directions of a bend: where the pipe enters and leaves.
enum TIvIrany { BalrolLe, BalrolFel, JobbrolLe, JobbrolFel, BalrolLeJobbra, BalrolFelJobbra, LentrolJobbraFel,
                LentrolBalraFel };

// The turning rule of the bend: (x, y) turned by a.
QPoint Rotate2D(double x, double y, double a);

// Knee centres, their quadrants (start angle of a clockwise quarter, in the
// drawing library's degrees: 90 up, 0 right, -90 down, 180 left), the length
// F and angle Alfa of the straight piece. Straight is false when the straight
// piece cannot be formed; the bend then shows its knees only.
struct IvGeometry {
    QPoint P1, P2;
    int q1 = 90, q2 = 90;
    double F = 0;
    double Alfa = 0;
    bool Straight = true;
};
IvGeometry IvGeometryOf(TIvIrany dir, int W, int H, int w);

// Bar graph: pixel offset of a value from the zero end along a band of length L.
int BarOffset(double v, double minimum, double maximum, int L);
// Offset of a sector boundary (value mode or percent of the scale).
int BarSectorOffset(double s, double minimum, double maximum, int L, bool isValue);
// The value a mouse position along the band gives: pos is the coordinate
// (x, or y for a vertical bar), extent the control's width or height.
// Returns false (no value) for a band of no length.
bool BarMouseValue(bool horizontal, bool reverse, int pos, int extent, int margin, double minimum, double maximum,
                   double &value);
// Left (horizontal) or top (vertical) edge of the value label for alignments
// 0 and 2: it follows the bar end F and stays inside the margins.
int BarLabelEdge(int F, int size, int extent, int margin);
// Horizontal alignment 1: the label's left edge.
int BarLabelInside(int F, int tw, int W, int margin, bool reverse);
// Vertical alignment 1: the label's top edge.
int BarLabelInsideV(int F, int th, int H, int margin);

// Colour bar: the quantized colour (top three bits of each channel, low bits set).
TColor QuantizeColor(TColor c);
// Column of the colour ramp (0..335) for a position on the scale.
int ColorBarColumn(double position, double minimum, double maximum);
// The position a column of the ramp stands for.
double ColorBarPosition(int column, double minimum, double maximum);

} // namespace tv

namespace tv {

// Gauge: the pointer angle (degrees clockwise from 3 o'clock) for a position;
// 5 degrees beyond an end outside the scale.
double GaugePointerAngle(double position, double minimum, double maximum, int start, int end, bool reverse);
// The value a mouse offset (dx, dy) from the centre gives, held within the
// scale (each half of the gap to its nearer end). False when the scale has
// no angle.
bool GaugeMouseValue(int dx, int dy, double minimum, double maximum, int start, int end, bool reverse,
                     double &value);
// Box-filter reduction of a supersampled image by a factor of 1 to 4: every
// destination pixel averages the block at (f·x, f·y) per colour byte.
void FastAntiAliasPicture(const QImage &source, QImage &dest, int factor);

} // namespace tv
