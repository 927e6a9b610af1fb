#include "common/FontText.h"
#include <gtest/gtest.h>

using namespace tv;

TEST(FontText, FontToStrFixedPositions)
{
    struct Case {
        TFontDesc font;
        const char *text;
    };
    const Case cases[] = {
        {{"Arial", 8, 255, false, true, true}, " IU0008+0000000255Arial"},
        {{"Tahoma", 10, 0, true, false, false}, "B  0010+0000000000Tahoma"},
        // System colours are negative: the sign is the minus itself.
        {{"DejaVu Sans", 9, clWindowText, false, false, false}, "   0009-0016777208DejaVu Sans"},
        {{"", 12, 0xFFFFFF, true, true, true}, "BIU0012+0016777215"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FontToStr(c.font), QString::fromUtf8(c.text));
    EXPECT_EQ(FontToStr(DefaultWindowFont()), "   0009-0016777208DejaVu Sans");
}
