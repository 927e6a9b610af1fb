#include "common/Win1250.h"

#include <gtest/gtest.h>

using namespace tv;

TEST(Win1250, HungarianLettersAndEuro)
{
    const QString text = QString::fromUtf8("áéíóöőúüű ÁÉÍÓÖŐÚÜŰ €");
    const QByteArray bytes("\xE1\xE9\xED\xF3\xF6\xF5\xFA\xFC\xFB\x20"
                           "\xC1\xC9\xCD\xD3\xD6\xD5\xDA\xDC\xDB\x20\x80");
    EXPECT_EQ(ToWin1250(text), bytes);
    EXPECT_EQ(FromWin1250(bytes), text);
}

TEST(Win1250, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = FromWin1250(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ToWin1250(text), all);
    // Unassigned bytes come back as the C1 control of the same number.
    EXPECT_EQ(text[0x81].unicode(), 0x0081);
    EXPECT_EQ(text[0x98].unicode(), 0x0098);
    EXPECT_EQ(text[0x8A].unicode(), 0x0160);   // Š
    EXPECT_EQ(text[0xA0].unicode(), 0x00A0);
    EXPECT_EQ(text[0xFF].unicode(), 0x02D9);
}

TEST(Win1250, UnmappableBecomesQuestionMark)
{
    bool ok = false;
    EXPECT_EQ(UnicodeToWin1250(QChar(0x0171), &ok), 0xFB);   // ű
    EXPECT_TRUE(ok);
    EXPECT_EQ(UnicodeToWin1250(QChar(0x0436), &ok), '?');    // ж
    EXPECT_FALSE(ok);
    // õ and û (Latin-1 look-alikes of ő and ű) are not in the code page.
    EXPECT_EQ(ToWin1250(QString::fromUtf8("õû")), "??");
    EXPECT_EQ(ToWin1250(QString::fromUtf8("a😀b")), "a?b");   // one '?' per character
    EXPECT_EQ(ToWin1250(QString(QChar(0x0080))), "?");        // C1 without a byte
}
