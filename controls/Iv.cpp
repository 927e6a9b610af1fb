/*
 * Draws a pipe bend by stepping arcs and lines across its width, each with its own shade.
 * DrawBackGround computes the geometry, paints the body and, while the medium flows, leaves arrow
 * polygons in Folyam. DrawMoving only shifts those arrows by FolyasPoz, so it depends on the FGeom
 * and FFolyasWidth of the last background pass. Setters store a changed value and call Invalidate.
 */
#include "controls/Iv.h"
#include "common/Colors.h"
#include <QPainter>
#include <cmath>

namespace tv {

TIv::TIv(QWidget *parent) : TCso(parent) {}

void TIv::SetIrany(int v)
{
    if (v < BalrolLe || v > LentrolBalraFel || v == FIrany)
        return;
    Guard(" proc: TIv.SetIrany name: ", [&] {
        FIrany = TIvIrany(v);
        Invalidate();
    });
}

void TIv::SetCsoSzelesseg(int v)
{
    Guard(" proc: TIv.SetCsoSzelesseg name: ", [&] {
        v = std::max(v, 0);
        if (v != FCsoSzelesseg) {
            FCsoSzelesseg = v;
            Invalidate();
        }
        // Set even when the width is unchanged, because BeforeResize forces a square only once a
        // width has been given, and that width may well be the default 0.
        FCsoInitialized = true;
    });
}

void TIv::SetIvNelkul(bool v)
{
    if (v == FIvNelkul)
        return;
    Guard(" proc: TIv.SetIvNelkul name: ", [&] {
        FIvNelkul = v;
        Invalidate();
    });
}

void TIv::BeforeResize(int &ALeft, int &ATop, int &AWidth, int &AHeight)
{
    Guard(" proc: TIv.BeforeResize name: ", [&] {
        // The side that changes decides the square: from 40 x 40, a request for 60 x 40 becomes 60
        // x 60 and one for 40 x 25 becomes 25 x 25. If both change, the width wins.
        if (FCsoInitialized && FCsoSzelesseg == 0) {
            if (AWidth != width())
                AHeight = AWidth;
            else
                AWidth = AHeight;
        }
    });
}

void TIv::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    Guard(" proc: TIv.SetBounds name: ", [&] { TCso::SetBounds(ALeft, ATop, AWidth, AHeight); });
}

void TIv::shadePen(QPainter &p, int i, int w, int c) const
{
    TColor col = FAbraColor;
    // The first half goes through Lighting and the rest through Darking. With w = 10, c is 6:
    // steps 0 to 5 are lightened, steps 6 to 10 darkened by 0 to 4 parts of 6.
    if (i < c)
        Lighting(col, i, c);
    else
        Darking(col, i - c, c);
    // Two-pixel pens overlap their neighbours and cover gaps between successive arcs; the
    // outermost ones stay thin.
    p.setPen(QPen(ToQColor(col), (i == 0 || i == w) ? 1 : 2));
}

void TIv::DrawBackGround(QPainter &p)
{
    const int W = width(), H = height();
    p.fillRect(0, 0, W, H, Qt::black);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    // Emptied before the early returns, so a bend without flow or a straight piece keeps no arrows
    // from an earlier pass.
    Folyam.clear();
    if (FCsoSzelesseg == 0) {
        QPoint P1(1, H - 1);
        if (FIrany == BalrolFel)
            P1 = {1, 0};
        else if (FIrany == JobbrolLe)
            P1 = {W - 1, H - 1};
        else if (FIrany == JobbrolFel)
            P1 = {W - 1, 0};
        const int B = std::min(W, H), c = B / 2 + 1;
        // Whole circles are drawn around a corner; the control's edges clip them to a quarter.
        for (int i = 0; i <= B; ++i) {
            shadePen(p, i, B, c);
            p.drawEllipse(P1, i, i);
        }
        return;
    }
    const int w = std::min({FCsoSzelesseg, H, W});
    FGeom = IvGeometryOf(FIrany, W, H, w);
    const IvGeometry &g = FGeom;
    const int c = w / 2 + 1;
    if (!FIvNelkul)
        for (int i = 0; i <= w; ++i) {
            shadePen(p, i, w, c);
            // Qt counts arc angles in sixteenths of a degree, and a negative span runs clockwise.
            p.drawArc(QRect(g.P1.x() - i, g.P1.y() - i, 2 * i, 2 * i), g.q1 * 16, -90 * 16);
            p.drawArc(QRect(g.P2.x() - i, g.P2.y() - i, 2 * i, 2 * i), g.q2 * 16, -90 * 16);
        }
    if (!g.Straight)
        return;
    const int f = int(Round(g.F));
    for (int i = 0; i <= w; ++i) {
        // s and e are offsets from the anchor before rotation, i across the pipe and f along it;
        // Alfa then turns both. Only JobbrolFel is anchored at P2.
        QPoint s, e, anchor = g.P1;
        switch (FIrany) {
        case BalrolLe: s = {i, 0}; e = {i, f}; break;
        case BalrolFel: s = {i, 0}; e = {i, -f}; break;
        case JobbrolLe: s = {-i, 0}; e = {-i, f}; break;
        case JobbrolFel: s = {-i, 0}; e = {-i, f}; anchor = g.P2; break;
        case BalrolLeJobbra: s = {i, 0}; e = {i, f}; break;
        case BalrolFelJobbra: s = {i, -f}; e = {i, 0}; break;
        case LentrolJobbraFel: s = {-i, -f}; e = {-i, 0}; break;
        case LentrolBalraFel: s = {i, -f}; e = {i, 0}; break;
        }
        shadePen(p, i, w, c);
        p.drawLine(anchor + Rotate2D(s.x(), s.y(), g.Alfa), anchor + Rotate2D(e.x(), e.y(), g.Alfa));
    }
    if (!FFolyik)
        return;
    const int FW = FFolyasWidth = std::max(w / 3, 1);
    FolyamRect = QRect(0, 0, W + 3 * FW, H + 3 * FW);
    ArrowColor = BaseColor();
    Lighting(ArrowColor, 5, 10);
    // Arrows are FW long and repeat every 3 * FW. With w = 30 and F = 100, FW is 10 and n is 3, so
    // the forward loop lays four arrows.
    const int n = int(Round(g.F)) / (3 * FW);
    const bool low = FIrany == BalrolFel || FIrany == JobbrolLe || FIrany == BalrolFelJobbra || FIrany == LentrolJobbraFel;
    const int y0 = low ? H - w / 2 : w / 2, h = FW / 2;
    const QPoint centre = (FIrany == JobbrolLe || FIrany == JobbrolFel || FIrany == LentrolBalraFel) ? g.P2 : g.P1;
    const bool minus = FIrany == BalrolLe || FIrany == JobbrolFel || FIrany == BalrolLeJobbra || FIrany == LentrolBalraFel;
    const double beta = minus ? g.Alfa - M_PI / 2 : g.Alfa + M_PI / 2;
    // Arrows are laid out on the horizontal line y0, then turned about centre by beta onto the
    // straight piece.
    auto add = [&](int dx, std::initializer_list<QPoint> pts) {
        QPolygon t;
        for (QPoint q : pts) {
            const QPoint o = q + QPoint(dx, 0) - centre;
            t << centre + Rotate2D(o.x(), o.y(), beta);
        }
        Folyam.append(t);
    };
    if (!FVissza)
        for (int k = 0; k <= n; ++k)
            add(3 * FW * k, {{0, y0 - h}, {0, y0 + h}, {FW, y0}});
    else
        for (int k = n; k >= -1; --k)
            add(FW * (3 * k + 2), {{FW, y0 - h}, {FW, y0 + h}, {0, y0}});
}

void TIv::DrawMoving(QPainter &p)
{
    if (!FFolyik || FCsoSzelesseg == 0 || !FGeom.Straight)
        return;
    const int FW = FFolyasWidth;
    const bool fwd = FIrany == BalrolLe || FIrany == JobbrolFel || FIrany == BalrolLeJobbra || FIrany == LentrolBalraFel;
    // u is the signed distance along the straight piece; its sine and cosine parts give the pixel
    // shift.
    const int u = (FVissza == fwd) ? -FolyasPoz - FW : FolyasPoz;
    DrawArrows(p, QPoint(int(Round(u * std::sin(FGeom.Alfa))), int(Round(u * std::cos(FGeom.Alfa)))));
}

} // namespace tv
