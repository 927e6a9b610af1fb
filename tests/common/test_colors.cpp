/*
 * Checks the colour helpers against exact channel values. The colours built by rgb feed the table,
 * which runs three in-place functions through one shared signature. The edge rows hold that
 * results are clamped per channel and that a bad divisor leaves the colour alone.
 */
#include "common/Colors.h"
#include <gtest/gtest.h>

using namespace tv;

namespace {
// Red sits in the low byte, so rgb(0, 0, 255) is 0x00FF0000.
TColor rgb(int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); }
} // namespace

TEST(Colors, Helpers)
{
    EXPECT_EQ(GradientColor(rgb(0, 0, 0), rgb(255, 255, 255), 0.5f), rgb(128, 128, 128));   // Round(127.5) = 128
    EXPECT_EQ(GradientColor(rgb(10, 20, 30), rgb(200, 100, 0), 0.0f), rgb(10, 20, 30));
    // The low 24 bits flip, 0x345678 to 0xCBA987, and the top byte is cleared.
    EXPECT_EQ(InvertColor(TColor(0x12345678)), TColor(0x00CBA987));
    EXPECT_EQ(DarkenColor(rgb(0, 0, 255), 40), rgb(0, 0, 215));
    // 10 - 40 stops at 0 and borrows nothing from green.
    EXPECT_EQ(DarkenColor(rgb(10, 50, 255), 40), rgb(0, 10, 215));
}

TEST(Colors, LightingAndDarking)
{
    struct Case { void (*fn)(TColor &, int, int); TColor in; int a, b; TColor out; };
    const Case cases[] = {
        {Lighting, rgb(0, 0, 0), 5, 10, rgb(0x66, 0x66, 0x66)},
        {Darking, rgb(0, 0, 0), 5, 10, rgb(0x66, 0x66, 0x66)},
        {Darking, rgb(0, 0, 0), 10, 10, rgb(0, 0, 0)},
        {Darking2, rgb(200, 200, 200), 0, 10, rgb(140, 140, 140)},
        {Lighting, rgb(1, 2, 3), 5, 0, rgb(1, 2, 3)},      // B of 0 or below: unchanged
        {Darking, rgb(1, 2, 3), 5, -1, rgb(1, 2, 3)},
        {Darking2, rgb(1, 2, 3), 5, 0, rgb(1, 2, 3)},
        // A above B: each channel stays in 0..255 instead of carrying into the next.
        {Lighting, rgb(200, 100, 50), 30, 10, rgb(255, 255, 255)},
        {Darking, rgb(200, 100, 50), 30, 10, rgb(123, 0, 0)},
    };
    for (const Case &c : cases) {
        TColor v = c.in;
        c.fn(v, c.a, c.b);
        EXPECT_EQ(v, c.out) << std::hex << c.in << " a=" << std::dec << c.a << " b=" << c.b;
    }
}
