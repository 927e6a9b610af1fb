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

TEST(FontText, StrToFontReadsWhatConverts)
{
    const TFontDesc start{"Start", 7, 0x123456, true, true, true};
    struct Case {
        const char *text;
        TFontDesc want;
    };
    const Case cases[] = {
        {" IU0008+0000000255Arial", {"Arial", 8, 255, false, true, true}},
        {"B  0010+0000000000Tahoma", {"Tahoma", 10, 0, true, false, false}},
        // The button face, a system colour, read back from its minus sign.
        {"   0009-0016777201Sans", {"Sans", 9, TColor(0xFF00000Fu), false, false, false}},
        // Styles and size only: the colour stays, the name is emptied.
        {"BIU0012", {"", 12, 0x123456, true, true, true}},
        // Letters in the size or the colour leave them as they were.
        {"B  00x0+0000000255Arial", {"Arial", 7, 255, true, false, false}},
        {"x  0011+00000002z5Arial", {"Arial", 11, 0x123456, false, false, false}},
        {"B", {"", 7, 0x123456, true, false, false}},
        // An empty text changes nothing.
        {"", start},
    };
    for (const Case &c : cases) {
        TFontDesc f = start;
        StrToFont(f, QString::fromUtf8(c.text));
        EXPECT_EQ(f.Name, c.want.Name) << c.text;
        EXPECT_EQ(f.Size, c.want.Size) << c.text;
        EXPECT_EQ(f.Color, c.want.Color) << c.text;
        EXPECT_EQ(std::tuple(f.Bold, f.Italic, f.Underline), std::tuple(c.want.Bold, c.want.Italic, c.want.Underline))
            << c.text;
    }
    // What FontToStr writes reads back unchanged.
    const TFontDesc d = DefaultWindowFont();
    TFontDesc back;
    StrToFont(back, FontToStr(d));
    EXPECT_EQ(FontToStr(back), FontToStr(d));
}
