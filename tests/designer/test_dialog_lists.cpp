// The stored texts and the arithmetic of the bar graph, gauge, text and
// image dialogs, read and written as the figures read them.
#include "designer/runtime/ImageForm.h"
#include "designer/runtime/LabelForm.h"
#include "designer/runtime/MeterForm.h"
#include "maps/runtime/MapRuntime.h"
#include <gtest/gtest.h>

using namespace tv;

TEST(MeterAngles, WholeTurnsOff)
{
    struct Case {
        int start, end, wantStart, wantEnd;
    };
    const Case cases[] = {
        {400, 0, 40, 0},     {360, 0, 360, 0},       {721, 0, 1, 0},       {-30, 0, -30, 0},
        {120, 420, 120, 420}, {120, 480, 120, 480},  {120, 481, 120, 121}, {120, 500, 120, 140},
        {120, 900, 120, 180}, {300, 600, 300, 600},  {1000000000, 0, 280, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.end);
        EXPECT_EQ(TMeterForm::NormalStartAngle(c.start), c.wantStart);
        if (c.end)
            EXPECT_EQ(TMeterForm::NormalEndAngle(c.start, c.end), c.wantEnd);
    }
    EXPECT_EQ(TMeterForm::NormalEndAngle(0, 2000000000), 200);   // no overflow, no long loop
}

TEST(ImagePictureList, ReadAndWrite)
{
    using Rows = QList<TImageRow>;
    struct Case {
        QString caption, colorValue;
        Rows rows;
        QString written;
    };
    const Case cases[] = {
        {"C:\\a.png\r\nC:\\b.png;16777215\r\n", "",
         Rows{{"C:\\a.png", std::nullopt}, {"C:\\b.png", 16777215}},
         "C:\\a.png;\r\nC:\\b.png;16777215\r\n"},
        // An old control: one file without ";" takes ColorValue.
        {"C:\\kep.bmp", "255", Rows{{"C:\\kep.bmp", 255}}, "C:\\kep.bmp;255\r\n"},
        {"C:\\kep.bmp", "piros", Rows{{"C:\\kep.bmp", std::nullopt}}, "C:\\kep.bmp;\r\n"},
        // Only a single line reads ColorValue; a bad colour after ";" is none.
        {"a.png\nb.png;x\n", "255", Rows{{"a.png", std::nullopt}, {"b.png", std::nullopt}}, "a.png;\r\nb.png;\r\n"},
        {"", "255", Rows{}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        const Rows rows = TImageForm::ReadPictureList(c.caption, c.colorValue);
        EXPECT_EQ(rows, c.rows);
        const QString text = TImageForm::PictureListText(rows);
        EXPECT_EQ(text, c.written);
        // The figure's own reader finds every picture with its colour.
        for (int i = 0; i < rows.size(); ++i) {
            QString file;
            quint32 transparent = 0;
            ASSERT_TRUE(ImageFrame(text, i, "", file, transparent));
            EXPECT_EQ(file, rows[i].Image);
            EXPECT_EQ(transparent, rows[i].TransparentColor ? quint32(*rows[i].TransparentColor) : kNoTransparent);
        }
    }
    EXPECT_EQ(TImageForm::PixelColor(0x12, 0x34, 0x56), 0x563412);
}

TEST(LabelTabList, FilesOnFewerLines)
{
    // Three captions with pictures on 0, 1 and 2 lines: three rows, the
    // missing pictures empty; written back, both texts have three lines.
    const QString captions = "Első\r\nMásodik\r\nHarmadik\r\n";
    for (const QString &files : {QString(), QString("a.png"), QString("a.png\r\nb.png\r\n")}) {
        SCOPED_TRACE(files.toStdString());
        const QList<TTabRow> rows = TLabelForm::ReadTabs(captions, files);
        ASSERT_EQ(rows.size(), 3);
        const QStringList fileLines = CaptionLines(files);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rows[i].Index, i);
            EXPECT_EQ(rows[i].Bitmap, fileLines.value(i));
        }
        EXPECT_EQ(TLabelForm::TabCaptions(rows), captions);
        const QString written = TLabelForm::TabFiles(rows);
        EXPECT_EQ(written.count("\r\n"), 3);
        EXPECT_EQ(CaptionLines(written), (QStringList{fileLines.value(0), fileLines.value(1), fileLines.value(2)}));
    }
    // More pictures than captions: a row for each.
    EXPECT_EQ(TLabelForm::ReadTabs("A", "a\nb\n").size(), 2);

    EXPECT_EQ(TLabelForm::NewTab({}), (TTabRow{"", "", 1}));
    EXPECT_EQ(TLabelForm::NewTab({{"A", "a.png", 0}, {"B", "b.png", 4}}), (TTabRow{"B", "b.png", 5}));
}
