#include "controls/Cso.h"
#include "common/Colors.h"
#include "controls/FigureMath.h"
#include <QPainter>
#include "controls/AnimationClock.h"

namespace tv {

TCso::TCso(QWidget *parent) : TAbra(parent)
{
    Guard(" proc: TCso.Create name: ", [&] { FInterval = CsoSpeedOf(FSebesseg).period; });
}

TCso::~TCso()
{
    Guard(" proc: TCso.Destroy name: ", [&] { TAnimationClock::Unsubscribe(this); });
}

bool TCso::vertical() const { return height() >= width() || FSzeles; }

TColor TCso::BaseColor() const
{
    const TColor c = RgbaToColor(ColorToRgba(FAbraColor) | 0xFF000000u) & 0xFFFFFF;
    return c == 0xFFFFFF ? 0x808080 : c;
}

bool TCso::FlowTimerRunning() const { return TAnimationClock::PeriodOf(this) > 0; }

void TCso::RestartFlow()
{
    // The flow ticks on the clock shared by every figure of its period.
    if (FFolyik && FInterval > 0)
        TAnimationClock::Subscribe(this, FInterval, [this] { FlowTimerEvent(); });
    else
        TAnimationClock::Unsubscribe(this);
}

void TCso::SetFolyik(bool v)
{
    if (v == FFolyik)
        return;
    Guard(" proc: TCso.SetFolyik name: ", [&] {
        FFolyik = v;
        RestartFlow();
        Invalidate();
    });
}

void TCso::SetVissza(bool v)
{
    if (v == FVissza)
        return;
    Guard(" proc: TCso.SetVissza name: ", [&] {
        FVissza = v;
        RestartFlow();
        Invalidate();   // repaints at once, also when standing still
    });
}

void TCso::SetSebesseg(int v)
{
    if (v == FSebesseg)
        return;
    Guard(" proc: TCso.SetSebesseg name: ", [&] {
        FSebesseg = v;
        FInterval = CsoSpeedOf(v).period;
        RestartFlow();
    });
}

void TCso::SetSzeles(bool v)
{
    if (v == FSzeles)
        return;
    Guard(" proc: TCso.SetSzeles name: ", [&] {
        FSzeles = v;
        Invalidate();
    });
}

void TCso::SizeEvent()
{
    Guard(" proc: TCso.SizeEvent   name: ", [&] {
        FFolyasWidth = std::max(std::min(width(), height()) / 3, 3);
        TAbra::SizeEvent();
    });
}

void TCso::FlowTimerEvent()
{
    Guard(" proc: TCso.TimerEvent   name: ", [&] {
        if (!FFolyik)
            return;
        FolyasPoz += CsoSpeedOf(FSebesseg).step;
        if (FolyasPoz > 2 * FFolyasWidth)
            FolyasPoz = -FFolyasWidth;
        update();
    });
}

void TCso::DrawBackGround(QPainter &p)
{
    const int W = width(), H = height();
    const TColor c0 = BaseColor();
    p.setRenderHint(QPainter::Antialiasing, false);
    const bool vert = vertical();
    if (!vert)
        DrawShadedLines(p, c0, H, H / 2, H / 2, true, W);
    else
        DrawShadedLines(p, c0, W, W / 2, (W + 1) / 2, false, H);
    Folyam.clear();
    if (!FFolyik)
        return;
    // The strip is sized before the arrow size is taken anew.
    const int oldFW = FFolyasWidth;
    FolyamRect = vert ? QRect(0, 0, W, H + 3 * oldFW) : QRect(0, 0, W + 3 * oldFW, H);
    const int FW = FFolyasWidth = std::max(std::min(W, H) / 3, 3);
    ArrowColor = c0;
    Lighting(ArrowColor, 5, 10);
    const int n = (vert ? H : W) / (3 * FW);
    auto add = [&](std::initializer_list<QPoint> pts) { Folyam.append(QPolygon(QVector<QPoint>(pts))); };
    if (!vert) {
        const int m = H / 2, h = FW / 2;
        if (!FVissza)
            for (int k = 0; k <= n; ++k)
                add({{3 * FW * k, m + h}, {3 * FW * k, m - h}, {3 * FW * k + FW, m}});
        else
            for (int k = n; k >= -1; --k) {
                const int x = 3 * FW * k + 2 * FW;
                add({{x, m}, {x + FW, m - h}, {x + FW, m + h}});
            }
    } else {
        const int m = W / 2, h = FW / 2;
        if (!FVissza)
            for (int k = 0; k <= n; ++k)
                add({{m - h, 3 * FW * k}, {m + h, 3 * FW * k}, {m, 3 * FW * k + FW}});
        else
            for (int k = n; k >= -1; --k) {
                const int y = 3 * FW * k + 2 * FW;
                add({{m - h, y + FW}, {m + h, y + FW}, {m, y}});
            }
    }
}

void TCso::DrawArrows(QPainter &p, QPoint at) const
{
    if (Folyam.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(at);
    p.setClipRect(FolyamRect);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(ToQColor(ArrowColor));
    for (const QPolygon &t : Folyam)
        p.drawPolygon(t);
    p.restore();
}

void TCso::DrawFace(QPainter &p)
{
    // A cached image of opaque or cleared pixels only (not plain ARGB32) is
    // merged into the layers: one image draw per paint, the same pixels as
    // the image with the layer over it.
    const bool merged = BackGround.format() != QImage::Format_ARGB32;
    if (!merged)
        p.drawImage(0, 0, BackGround);
    p.drawImage(0, 0, Layer(merged));
}

const QImage &TCso::Layer(bool merged)
{
    // The layer over the cached image is kept per arrow position: a flowing
    // pipe comes back to the same few positions many times a second. It is
    // built of pixels either opaque or clear, so drawing it whole gives the
    // same picture as drawing its parts.
    const int FW = FFolyasWidth;
    const int off = FVissza ? -FolyasPoz - FW : FolyasPoz;
    const bool vert = vertical();
    if (layersBuild_ != Rebuilds() || layersFlow_ != FFolyik) {
        layers_.clear();
        layersBuild_ = Rebuilds();
        layersFlow_ = FFolyik;
    }
    auto it = layers_.constFind(off);
    if (it == layers_.constEnd()) {
        QImage layer(size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter lp(&layer);
            if (merged)
                lp.drawImage(0, 0, BackGround);
            if (!vert) {
                lp.drawImage(0, -1, BackGround);
                if (FFolyik)
                    DrawArrows(lp, QPoint(off, 0));
            } else if (FFolyik) {
                DrawArrows(lp, QPoint(0, FVissza ? off : off + 10));
            }
        }
        if (merged && OpaqueBackGround())
            layer.reinterpretAsFormat(QImage::Format_RGB32);   // copied, not blended
        if (layers_.size() >= 64)
            layers_.clear();
        it = layers_.insert(off, layer);
    }
    return *it;
}

} // namespace tv
