#pragma once
// Colour helpers of the screen figures, colour schemas, table control and
// designer overlay. Pure functions on TColor (0x00BBGGRR).

#include "common/DelphiFmt.h"

namespace tv {

// Per channel the low 8 bits of Round((1 - x)·C1 + x·C2); nothing above blue.
TColor GradientColor(TColor c1, TColor c2, float x);
// System colours resolved; each channel minus a, clamped to 0..255.
TColor DarkenColor(TColor c, int a);
// 255 minus each channel; bits above blue dropped.
TColor InvertColor(TColor c);
// Move each channel toward white by up to 70 % (a from 0 to b); only for b > 0.
void Lighting(TColor &c, int a, int b);
// As Lighting, most at a = 0 and nothing at a = b.
void Darking(TColor &c, int a, int b);
// Each channel scaled by round(0.7·(b - a)) / b; only for b > 0.
void Darking2(TColor &c, int a, int b);

} // namespace tv
