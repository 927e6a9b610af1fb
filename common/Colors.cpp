#include "common/Colors.h"
#include <algorithm>
#include <cmath>

namespace tv {

namespace {
int channel(TColor c, int k) { return (quint32(c) >> (8 * k)) & 0xFF; }
TColor fromChannels(const int ch[3]) { return TColor(ch[0] | (ch[1] << 8) | (ch[2] << 16)); }

// Shared by Lighting and Darking: blue, then green, then red move toward
// white by (255 - channel)·f div b. Each channel is clamped to 0..255 so an
// a above b cannot carry into the next channel.
void lighten(TColor &c, qint64 f, int b)
{
    int ch[3] = {channel(c, 0), channel(c, 1), channel(c, 2)};
    for (int k = 2; k >= 0; --k) {
        qint64 inc = qint64(255 - ch[k]) * f / b;
        if (inc == 255)
            inc = 254;
        ch[k] = int(std::clamp<qint64>(ch[k] + inc, 0, 255));
    }
    c = (c & ~0xFFFFFF) | fromChannels(ch);
}
} // namespace

TColor GradientColor(TColor c1, TColor c2, float x)
{
    int ch[3];
    for (int k = 0; k < 3; ++k) {
        const float v = (1.0f - x) * float(channel(c1, k)) + x * float(channel(c2, k));
        if (!std::isfinite(v))
            return 0;
        ch[k] = int(Round(double(v)) & 0xFF);
    }
    return fromChannels(ch);
}

TColor DarkenColor(TColor c, int a)
{
    const quint32 rgba = ColorToRgba(c);   // system colours resolved
    const int r = (rgba >> 16) & 0xFF, g = (rgba >> 8) & 0xFF, b = rgba & 0xFF;
    const int ch[3] = {std::clamp(r - a, 0, 255), std::clamp(g - a, 0, 255), std::clamp(b - a, 0, 255)};
    return fromChannels(ch);
}

TColor InvertColor(TColor c)
{
    const int ch[3] = {255 - channel(c, 0), 255 - channel(c, 1), 255 - channel(c, 2)};
    return fromChannels(ch);
}

void Lighting(TColor &c, int a, int b)
{
    if (b > 0)
        lighten(c, Round(0.7 * a), b);
}

void Darking(TColor &c, int a, int b)
{
    if (b > 0)
        lighten(c, Round(0.7 * (b - a)), b);
}

void Darking2(TColor &c, int a, int b)
{
    if (b <= 0)
        return;
    const qint64 f = Round(0.7 * (b - a));
    int ch[3];
    for (int k = 0; k < 3; ++k)
        ch[k] = int((qint64(channel(c, k)) * f / b) & 0xFF);
    c = fromChannels(ch);
}

} // namespace tv
