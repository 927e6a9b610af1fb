#include "controls/FontDesc.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>

using namespace tv;

TEST(FontDesc, StoredTextOnAWindowFont)
{
    TFontDesc d;
    StrToFont(d, QStringLiteral("B U0012-0016777208NoSuchFamilyAnywhere"));
    QFont f;
    f.setStrikeOut(true);
    QColor c;
    ApplyFontDesc(d, f, &c);
    EXPECT_TRUE(f.bold());
    EXPECT_FALSE(f.italic());
    EXPECT_TRUE(f.underline());
    EXPECT_TRUE(f.strikeOut());        // not held by the text: left alone
    EXPECT_EQ(f.pixelSize(), 16);      // 12 pt at 96 DPI
    EXPECT_EQ(c.rgb(), QColor::fromRgb(ColorToRgba(clWindowText) | 0xFF000000u).rgb());
    // An unknown family still measures text through the fallback.
    EXPECT_GT(QFontMetrics(f).horizontalAdvance("qÉ"), 0);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
