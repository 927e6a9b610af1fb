/*
 * Draws a bar gauge with coloured sectors, tick lines and a value label, and lets the user set the
 * value by dragging. Two cached images feed the painting: BackGround holds the tick lines and
 * ScaleBmp the shaded bar, and paintEvent refreshes both when the look was invalidated. paintBar
 * then lays sectors, bar, ticks and label over each other at every paint, so a new position needs
 * only a repaint. Mouse handlers turn the cursor into a value through takeMouse and NewMouseValue;
 * while MouseDown is set, SetPosition ignores values from outside.
 */
#include "controls/BarGraph.h"
#include "common/Colors.h"
#include "controls/FigureMath.h"
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace tv {

namespace {
// TColor holds red in the lowest byte, so 0x0000FF is red and 0x00FFFF is yellow.
constexpr TColor clGreen = 0x008000, clLime = 0x00FF00, clYellow = 0x00FFFF, clRed = 0x0000FF, clMaroon = 0x000080;
constexpr TColor clBtnFace = TColor(0xFF00000Fu);
// Reduces a colour to its 24 colour bits, so that two of them can be compared and changed by
// arithmetic.
TColor plain(TColor c) { return RgbaToColor(ColorToRgba(c) | 0xFF000000u) & 0xFFFFFF; }
} // namespace

TBarGraph::TBarGraph(QWidget *parent) : TAbra(parent), FSectorColor{clGreen, clLime, clYellow, clRed, clMaroon},
                                          FBackColor(clBtnFace)
{
}

// A minimum at or above the maximum is pulled to one below it: with a maximum of 100, 150 becomes
// 99. NaN and infinity are ignored, as they would spoil every later calculation with the range.
void TBarGraph::SetMinimum(double v)
{
    if (!std::isfinite(v) || v == FMinimum)
        return;
    Guard(" proc: TBarGraph.SetMinimum name: ", [&] {
        FMinimum = v >= FMaximum ? FMaximum - 1 : v;
        Invalidate();
    });
}

void TBarGraph::SetMaximum(double v)
{
    if (!std::isfinite(v) || v == FMaximum)
        return;
    Guard(" proc: TBarGraph.SetMaximum name: ", [&] {
        FMaximum = v <= FMinimum ? FMinimum + 1 : v;
        Invalidate();
    });
}

// Each setter corrects its value against the other limit as it stands, so the order matters. Going
// from 0..100 to 200..300 needs the maximum first; with the minimum first, 200 would be cut to 99.
// Going to -50..-10 needs the minimum first, or the maximum would become 1.
void TBarGraph::SetRange(double min, double max)
{
    if (min < FMaximum) {
        SetMinimum(min);
        SetMaximum(max);
    } else {
        SetMaximum(max);
        SetMinimum(min);
    }
}

// The value is stored even when it lies outside the range; paintBar limits the drawn length
// instead. The cached images stay valid here, and paintBar compares FPosition with OldPos to see
// whether the bar image must be redrawn.
void TBarGraph::SetPosition(double v)
{
    if (MouseDown || !std::isfinite(v) || v == FPosition)
        return;
    Guard(" proc: TBarGraph.SetPosition name: ", [&] {
        FPosition = v;
        update();
    });
}

// Limit k (1 to 4) is kept in FSector[k - 1] and held between its neighbours. With limits 20, 40,
// 60, 80, setting the second to 70 stores 60. Several limits are therefore raised from the fourth
// down and lowered from the first up, or the old neighbours cut the new values.
void TBarGraph::setSector(int k, double v, const char *label)
{
    if (!std::isfinite(v))
        return;
    Guard(label, [&] {
        if (k == 1)
            v = std::max(v, FSectorsIsValue ? FMinimum : 0.0);
        if (k == 4) {
            // The third limit is applied after the maximum, so it wins when it lies above the
            // maximum and the order of the limits holds.
            v = std::min(v, FMaximum);
            v = std::max(v, FSector[2]);
        } else {
            if (k > 1)
                v = std::max(v, FSector[k - 2]);
            v = std::min(v, FSector[k]);
        }
        SetLook(FSector[k - 1], v);
    });
}

void TBarGraph::SetSector1(double v) { setSector(1, v, " proc: TBarGraph.SetSector1 name: "); }
void TBarGraph::SetSector2(double v) { setSector(2, v, " proc: TBarGraph.SetSector2 name: "); }
void TBarGraph::SetSector3(double v) { setSector(3, v, " proc: TBarGraph.SetSector3 name: "); }
void TBarGraph::SetSector4(double v) { setSector(4, v, " proc: TBarGraph.SetSector4 name: "); }

void TBarGraph::SetSectorColor(int k, TColor v)
{
    if (k < 1 || k > 5)
        return;
    static const char *labels[] = {" proc: TBarGraph.SetSector1Color name: ", " proc: TBarGraph.SetSector2Color name: ",
                                   " proc: TBarGraph.SetSector3Color name: ", " proc: TBarGraph.SetSector4Color name: ",
                                   " proc: TBarGraph.SetSector5Color name: "};
    setRebuild(labels[k - 1], FSectorColor[k - 1], v);
}

void TBarGraph::SetBackColor(TColor v) { setRebuild(" proc: TBarGraph.SetBackColor name: ", FBackColor, v); }
void TBarGraph::SetFontColor(TColor v) { SetLook(FFontColor, v); }
void TBarGraph::SetHorizontal(bool v) { setRebuild(" proc: TBarGraph.SetHorizontal name: ", FHorizontal, v); }
void TBarGraph::SetTransparent(bool v) { setRebuild(" proc: TBarGraph.SetTransparent name: ", FTransparent, v); }
void TBarGraph::SetMargin(int v) { setRebuild(" proc: TBarGraph.SetMargin name: ", FMargin, std::max(v, 0)); }
void TBarGraph::SetScaleWidth(int v)
{
    setRebuild(" proc: TBarGraph.SetScaleWidth name: ", FScaleWidth, std::max(v, 0));
}
void TBarGraph::SetScaleLines(bool v) { setRebuild(" proc: TBarGraph.SetScaleLines name: ", FScaleLines, v); }
// 0 puts the band at the top or left edge, 1 stretches it between both margins, 2 puts it at the
// bottom or right edge.
void TBarGraph::SetAlignment(int v)
{
    setRebuild(" proc: TBarGraph.SetAlignment name: ", FAlignment, std::clamp(v, 0, 2));
}
void TBarGraph::SetMajorTicks(int v)
{
    setRebuild(" proc: TBarGraph.SetMajorTicks name: ", FMajorTicks, std::clamp(v, 0, 100));
}
// Counts the parts a major step is divided into, so 4 draws three minor ticks, and 0 or 1 draws
// none.
void TBarGraph::SetMinorTicks(int v)
{
    setRebuild(" proc: TBarGraph.SetMinorTicks name: ", FMinorTicks, std::clamp(v, 0, 10));
}
void TBarGraph::SetSectors(bool v) { setRebuild(" proc: TBarGraph.SetSectors name: ", FSectors, v); }
void TBarGraph::SetReverse(bool v) { setRebuild(" proc: TBarGraph.SetReverse name: ", FReverse, v); }
void TBarGraph::SetSectorsIsValue(bool v)
{
    setRebuild(" proc: TBarGraph.SetSectorsIsValue name: ", FSectorsIsValue, v);
}
void TBarGraph::SetColorBar(bool v) { setRebuild(" proc: TBarGraph.SetColorBar name: ", FColorBar, v); }

// Only the label depends on the decimals, and it is drawn afresh at each paint, so the cached
// images need no rebuild.
void TBarGraph::SetDecimals(int v)
{
    v = std::max(v, 0);
    if (v == FDecimals)
        return;
    FDecimals = v;
    update();
}

// The colour also sets the position: the ramp is searched for it and the bar moves to the matching
// column. Without a match, or during a drag, the position stays.
void TBarGraph::SetBarColor(TColor v)
{
    Guard(" proc: TBarGraph.SetBarColor name: ", [&] {
        // The ramp pixels below go through the same QuantizeColor, so that like is compared with
        // like.
        v = QuantizeColor(plain(v));
        if (v == FBarColor)
            return;
        FBarColor = v;
        // The last column of the ramp with the same colour wins.
        const QImage &ramp = ColorBarH();
        for (int col = 0; col < ramp.width(); ++col)
            if (QuantizeColor(RgbaToColor(ramp.pixel(col, 2)) & 0xFFFFFF) == v)
                SetPosition(ColorBarPosition(col, FMinimum, FMaximum));
        Invalidate();
    });
}

// The opposite way to SetBarColor: the position picks a ramp column and its pixel becomes the bar
// colour. After a failure the colour stored last is returned.
TColor TBarGraph::CalcBarColor()
{
    Guard(" proc: TBarGraph.CalcBarColor name: ", [&] {
        const int col = ColorBarColumn(FPosition, FMinimum, FMaximum);
        SetBarColor(RgbaToColor(ColorBarH().pixel(col, 1)) & 0xFFFFFF);
    });
    return FBarColor;
}

QString TBarGraph::ValueText() const
{
    // Two decimals give "#0.00". Zero is handled apart so that the pattern does not end in a bare
    // point.
    const QString pattern = FDecimals == 0 ? QStringLiteral("#0") : QStringLiteral("#0.") + QString(FDecimals, '0');
    return FormatFloat(pattern, FPosition);
}

// Makes the shaded bar at full length; paintBar scales it to the length of the value. OldPos notes
// the position the image was made for, since with the colour bar on its colour follows the
// position.
void TBarGraph::DrawScale()
{
    Guard(" proc: DrawScale name: ", [&] {
        OldPos = FPosition;
        const int W = width(), H = height(), M = FMargin, SW = FScaleWidth;
        QSize s = FAlignment == 1 ? QSize(W - 2 * M, H - 2 * M) : FHorizontal ? QSize(W, SW) : QSize(SW, H);
        if (s.width() <= 0 || s.height() <= 0) {
            // A null image tells paintBar that there is no bar to draw.
            ScaleBmp = QImage();
            return;
        }
        ScaleBmp = QImage(s, QImage::Format_RGB32);
        TColor base = plain(FColorBar ? CalcBarColor() : FAbraColor);
        // The shading grows lighter toward the middle and white has no lighter tone, so a white
        // bar is shaded from grey.
        if (base == 0xFFFFFF)
            base = 0x808080;
        const int T = FHorizontal ? s.height() : s.width();
        // An odd thickness of 15 gives halves of 7 and 8 for a vertical bar, but 7 and 7 for a
        // horizontal one.
        const int half = T / 2, half2 = FHorizontal ? T / 2 : (T + 1) / 2;
        QPainter p(&ScaleBmp);
        DrawShadedLines(p, base, T, half, half2, FHorizontal, FHorizontal ? s.width() : s.height());
    });
}

void TBarGraph::DrawBackGround(QPainter &p)
{
    if (FMaximum == FMinimum)
        return;
    const int M = FMargin, SW = FScaleWidth;
    // Along the axis a, across it c; a vertical bar exchanges them.
    const int A = FHorizontal ? width() : height(), C = FHorizontal ? height() : width();
    const int L = A - 2 * M;
    TColor font = plain(FFontColor);
    // Lines in exactly the page colour would be keyed out with the background, so the colour moves
    // by one. White goes down to 0xFFFFFE because adding one would leave the 24 bits.
    if (font == plain(MapBackColor))
        font = (font & 0xFFFFFF) == 0xFFFFFF ? font - 1 : font + 1;
    p.setPen(QPen(ToQColor(font), 1));
    p.setRenderHint(QPainter::Antialiasing, false);
    auto line = [&](int a1, int c1, int a2, int c2) {
        if (FHorizontal)
            p.drawLine(a1, c1, a2, c2);
        else
            p.drawLine(c1, a1, c2, a2);
    };
    auto across = [&](int a, int from, int to) { line(a, from, a, to); };
    // Base lines.
    if (FAlignment == 0)
        line(M, M + SW, A - M, M + SW);
    else if (FAlignment == 1) {
        line(M, M, A - M, M);
        line(M, C - M, A - M, C - M);
    } else
        line(M, C - SW - M, A - M, C - SW - M);
    if (FMajorTicks <= 0 || L <= 0)
        return;
    for (int i = 0; i <= FMajorTicks; ++i) {
        // Each tick is computed from the start, so rounding errors do not add up: a length of 100
        // with 3 major steps gives 0, 33, 67 and 100 past the margin.
        const int a = M + int(std::nearbyint(double(i) * L / FMajorTicks));
        if (FAlignment == 0)
            across(a, M, M + SW);
        else if (FAlignment == 1) {
            across(a, M, M + SW);
            across(a, C - M - SW, C - M);
        } else
            across(a, C - M, C - SW - M);
        // The last major tick closes the scale, so no minor ticks follow it.
        if (FMinorTicks < 2 || i >= FMajorTicks)
            continue;
        for (int s = 1; s < FMinorTicks; ++s) {
            // With a length of 100, 5 major and 4 minor steps, the minor ticks stand 5, 10 and 15
            // pixels after their major tick.
            const int b = a + int(std::nearbyint(double(s) * L / (FMinorTicks * FMajorTicks)));
            if (FAlignment == 0)
                across(b, M + SW, M + SW - SW / 3);
            else if (FAlignment == 1) {
                across(b, M, M + SW / 2);
                across(b, C - M, C - M - SW / 2);
            } else
                across(b, C - SW - M, C - SW - M + SW / 3);
        }
    }
}

void TBarGraph::paintEvent(QPaintEvent *)
{
    if (width() <= 0 || height() <= 0)
        return;
    Guard(" proc: BarGraph.Paint name: ", [&] {
        // The images are refreshed before anything is drawn on the control. The blink overlay and
        // then the error flag come last, so that they lie over the finished bar.
        if (!BitmapsOk) {
            rebuild();
            DrawScale();
        }
        QPainter p(this);
        paintBar(p);
        if (BlinkState)
            DrawLight(p);
        if (FErrorFlag)
            DrawErrorFlag(p);
    });
}

void TBarGraph::paintBar(QPainter &p)
{
    const int W = width(), H = height(), M = FMargin, SW = FScaleWidth;
    const int L = (FHorizontal ? W : H) - 2 * M;
    p.setRenderHint(QPainter::Antialiasing, false);
    // The band across the axis.
    int c0, c1;
    const int C = FHorizontal ? H : W;
    if (FAlignment == 0) {
        c0 = M;
        c1 = M + SW;
    } else if (FAlignment == 1) {
        c0 = M;
        c1 = C - M;
    } else {
        c0 = C - M - SW;
        c1 = C - M;
    }
    // Pixel along the axis of an offset from the zero end.
    auto pix = [&](int off) {
        // With width 200 and margin 10, offset 30 lies at 40, or at 160 when reversed. Screen rows
        // grow downward, so a vertical bar that is not reversed starts at the bottom and
        // subtracts.
        if (FHorizontal)
            return FReverse ? W - M - off : M + off;
        return FReverse ? M + off : H - M - off;
    };
    auto alongRect = [&](int a0, int a1, int x0, int x1) {
        // The ends may come in falling order, as in a vertical or reversed bar, so they are sorted
        // to give the rectangle a positive size.
        const int lo = std::min(a0, a1), hi = std::max(a0, a1);
        return FHorizontal ? QRect(lo, x0, hi - lo, x1 - x0) : QRect(x0, lo, x1 - x0, hi - lo);
    };
    if (!FTransparent)
        p.fillRect(rect(), ToQColor(FBackColor));
    const QString text = ValueText();
    const QFontMetrics fm(font());
    // The 8 extra pixels leave 4 on either side of the text, which label starts 4 pixels in.
    const int tw = fm.horizontalAdvance(text) + 8, th = fm.height();
    if (FSectors && L > 0) {
        int prev = 0;
        for (int k = 0; k < 5; ++k) {
            const int next = k < 4 ? std::clamp(BarSectorOffset(FSector[k], FMinimum, FMaximum, L, FSectorsIsValue), 0, L)
                                   : L;
            if (next > prev)
                p.fillRect(alongRect(pix(prev), pix(next), c0, c1), ToQColor(FSectorColor[k]));
            // prev never moves back, so a sector whose end is not past the earlier ones draws
            // nothing. Offsets 20, 40, 40, 80 on a length of 100 leave the third sector empty, and
            // the fifth fills 80 to 100.
            prev = std::max(prev, next);
        }
    }
    if (FColorBar)
        p.drawImage(rect(), FHorizontal ? ColorBarH() : ColorBarV());
    // A position outside the range shows an empty or a full bar. A negative length counts as 0,
    // because std::clamp needs its upper bound not below the lower one.
    const int off = std::clamp(BarOffset(FPosition, FMinimum, FMaximum, std::max(L, 0)), 0, std::max(L, 0));
    const int F = pix(off);
    if (FPosition > FMinimum && L > 0) {
        if (FPosition != OldPos)
            DrawScale();
        const int T = FHorizontal ? ScaleBmp.height() : ScaleBmp.width();
        // An eighth of the thickness stays free on each side, so the sector colours remain visible
        // beside the bar: a band of 20 holds a bar of 16.
        const QRect bar = alongRect(pix(0), F, c0 + T / 8, c1 - T / 8);
        if (!ScaleBmp.isNull() && bar.width() > 0 && bar.height() > 0)
            p.drawImage(bar, ScaleBmp);
        if (!FNoFrame) {
            p.setPen(ToQColor(FFontColor));
            p.setBrush(Qt::NoBrush);
            p.drawRect(bar);
        }
    }
    // Drawn after the bar, so that the ticks stay visible across it.
    if (FScaleLines)
        p.drawImage(0, 0, BackGround);
    // The value label.
    p.setFont(font());
    TColor pc = plain(FAbraColor);
    Lighting(pc, 5, 10);
    const QColor ptr = ToQColor(pc), box = ToQColor(FAbraColor), fc = ToQColor(FFontColor);
    auto triangle = [&](QPoint a, QPoint b, QPoint c) {
        p.setPen(ptr);
        p.setBrush(ptr);
        p.drawPolygon(QPolygon({a, b, c}));
    };
    auto label = [&](QRect r, bool filled) {
        if (filled)
            p.fillRect(r, box);
        p.setPen(fc);
        p.drawText(r.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    if (FHorizontal) {
        if (FAlignment == 1) {
            label(QRect(BarLabelInside(F, tw, W, M, FReverse), (H - th) / 2, tw, th), false);
        } else {
            const int d = BarLabelEdge(F, tw, W, M);
            // The band ends at SW + M, which leaves two margins for the pointer. With a scale
            // width of 20 and a margin of 5 the band ends at 25, the pointer's tip is at 26 and
            // the label starts at 35. Alignment 2 mirrors this from the bottom.
            const int top = FAlignment == 0 ? SW + 3 * M : H - SW - 3 * M - th;
            if (FAlignment == 0)
                triangle({F, SW + M + 1}, {d, top - 1}, {d + tw, top - 1});
            else
                triangle({F, H - SW - M - 1}, {d, top + th - 1}, {d + tw, top + th - 1});
            label(QRect(d, top, tw, th), true);
        }
    } else {
        if (FAlignment == 1) {
            label(QRect((W - tw) / 2, BarLabelInsideV(F, th, H, M), tw, th), false);
        } else {
            const int c = BarLabelEdge(F, th, H, M);
            if (FAlignment == 0) {
                const int left = SW + 3 * M;
                triangle({SW + M + 1, F}, {left - 1, c}, {left - 1, c + th});
                label(QRect(left, c, tw, th), true);
            } else {
                const int right = W - SW - 3 * M;
                triangle({W - SW - M - 1, F}, {right - 1, c}, {right - 1, c + th});
                // The label is held by its right edge next to the pointer, so a longer text grows
                // away from the bar.
                label(QRect(right - tw, c, tw, th), true);
            }
        }
    }
}

// Writes FPosition directly, because SetPosition refuses values while MouseDown is set. Returns
// false, with the position unchanged, when the cursor gives no value.
bool TBarGraph::NewMouseValue()
{
    bool ok = false;
    Guard(" proc: TBarGraph.NewMouseValue name: ", [&] {
        double v = 0;
        ok = FHorizontal ? BarMouseValue(true, FReverse, MouseX, width(), FMargin, FMinimum, FMaximum, v)
                         : BarMouseValue(false, FReverse, MouseY, height(), FMargin, FMinimum, FMaximum, v);
        if (ok) {
            FPosition = v;
            update();
        }
    });
    return ok;
}

// Needs MouseClipRect from mousePressEvent. The max calls keep the bounds in order on a control
// smaller than its margins: width 10 with margin 8 gives 8 and 3, so both bounds become 8.
void TBarGraph::takeMouse(const QPointF &pos)
{
    // The cursor stays inside the confinement rectangle while dragging.
    MouseX = std::clamp(int(pos.x()), MouseClipRect.left(), std::max(MouseClipRect.left(), MouseClipRect.right()));
    MouseY = std::clamp(int(pos.y()), MouseClipRect.top(), std::max(MouseClipRect.top(), MouseClipRect.bottom()));
}

// May run twice for one press: the grab is released only while this control holds it.
void TBarGraph::endDrag()
{
    if (mouseGrabber() == this)
        releaseMouse();
    MouseDown = false;
}

void TBarGraph::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || MouseDown)
        return;
    Guard(" proc: TBarGraph.WMLButtonDown name: ", [&] {
        // Set for a read-only figure too, so that its release still counts as a click, though no
        // drag starts.
        MouseDown = true;
        dragValid_ = false;
        if (FReadOnly)
            return;
        const int M = FMargin;
        // A QRect made from two points includes both, so with width 200 and margin 10 the cursor
        // may run from 10 to 191.
        MouseClipRect = QRect(QPoint(M, M), QPoint(width() - M + 1, height() - M + 1));
        grabMouse();
        takeMouse(e->position());
        dragValid_ = NewMouseValue();
    });
}

void TBarGraph::mouseMoveEvent(QMouseEvent *e)
{
    if (!MouseDown || FReadOnly)
        return;
    Guard(" proc: TBarGraph.WMMouseMove name: ", [&] {
        takeMouse(e->position());
        dragValid_ = NewMouseValue();
    });
}

void TBarGraph::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::RightButton) {
        TAbra::mouseReleaseEvent(e);
        return;
    }
    if (e->button() != Qt::LeftButton || !MouseDown)
        return;
    Guard(" proc: TBarGraph.WMLButtonUp name: ", [&] {
        if (!FReadOnly) {
            // The drag ends before OnChange runs, so the handler can call SetPosition without
            // being refused and does not run under the mouse grab.
            endDrag();
            takeMouse(e->position());
            dragValid_ = NewMouseValue();
            // Reported once, at the release; the moves before it only repaint. An exception from
            // the handler goes to the log and skips the rest, OnClick included.
            if (dragValid_ && OnChange)
                OnChange(this);
        }
        // Clears MouseDown for a read-only figure, which skipped the block above; after a drag it
        // changes nothing.
        endDrag();
        if (OnClick)
            OnClick(this);
    });
}

// Qt sends this event in place of the second press, so no new drag starts, and the release that
// follows finds MouseDown false and gives no second click.
void TBarGraph::mouseDoubleClickEvent(QMouseEvent *)
{
    Guard(" proc: TBarGraph.WMLButtonDblClk name: ", [&] {
        if (MouseDown)
            endDrag();
    });
}

void TBarGraph::leaveEvent(QEvent *)
{
    Guard(" proc: TBarGraph.WMMouseLeave name: ", [&] {
        // A drag holds the grab and goes on outside the control. A press without the grab, as on a
        // read-only figure, is dropped here, and its release then gives no click.
        if (MouseDown && mouseGrabber() != this)
            endDrag();
    });
}

} // namespace tv
