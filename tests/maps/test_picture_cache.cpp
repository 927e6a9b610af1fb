/*
 * Checks that pictures are read once, shared whatever the letter case of the name, kept within a
 * byte limit and replaced by an error picture when reading fails. Tests install a list of their
 * own through the Cache guard, and the loading functions reach it through the process-wide
 * pointer, so it is not passed to them. Where files are needed, they are written into a
 * ProgramFolder, whose errors collect the reported messages. Reads shows whether a load went to
 * the source or was answered from memory.
 */
#include "controls/BlinkImage.h"
#include "maps/PictureCache.h"
#include "support/TestEnv.h"
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tv;

namespace {
// RGB32 has no transparency, so pixel() gives back a full alpha and can be compared directly with
// a qRgb value.
QImage solid(QRgb c, int w = 8, int h = 6)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// The cache of one test, installed for the process while it lives.
struct Cache {
    TPictureList list;
    Cache() { SetPictureList(&list); }
    // The destructor's body runs before list is destroyed, so the process-wide pointer is cleared
    // while its target still exists.
    ~Cache() { SetPictureList(nullptr); }
};
} // namespace

TEST(PictureCache, ReadOnceSharedWithoutCase)
{
    tvtest::ProgramFolder pf;
    Cache c;
    const QString file = pf.path("Szelep.PNG");
    ASSERT_TRUE(solid(qRgb(255, 0, 0)).save(file, "PNG"));
    QVector<TBlinkImage *> images;
    // The file is removed after the first round, so the other nine images can get their red pixel
    // from the cache alone.
    for (int i = 0; i < 10; ++i) {
        auto *img = new TBlinkImage;
        LoadBlinkImagePicture(img, file, 0, 0, 0, clNone);
        images << img;
        if (i == 0)
            QFile::remove(file);   // the others come from the cache
    }
    EXPECT_EQ(c.list.Reads, 1);
    for (auto *img : images) {
        EXPECT_EQ(img->Frame(0).pixel(1, 1), qRgb(255, 0, 0));
        delete img;
    }
    QImage pic;
    EXPECT_TRUE(LoadPictureCached(pic, pf.path("szelep.png")));
    EXPECT_EQ(c.list.Reads, 1);
    EXPECT_TRUE(pf.errors.isEmpty());
    // A third spelling of the name removes the single entry, so adding, finding and removing share
    // one key.
    c.list.Remove(pf.path("SZELEP.png"));
    EXPECT_EQ(c.list.Count(), 0);
}

TEST(PictureCache, FilesOnDisk)
{
    tvtest::ProgramFolder pf;
    Cache c;
    // A missing ".bmp" with a ".png" sibling; a PNG named ".bmp"; a name
    // differing only in case (made on Windows): all load, nothing is written.
    ASSERT_TRUE(solid(qRgb(0, 255, 0)).save(pf.path("a.png"), "PNG"));
    // The contents are PNG under a bitmap's name, so the loader has to go by the data and not by
    // the extension.
    ASSERT_TRUE(solid(qRgb(0, 0, 255)).save(pf.path("b.bmp"), "PNG"));
    ASSERT_TRUE(solid(qRgb(9, 9, 9)).save(pf.path("Kep.JPG"), "JPEG"));
    // Compared with a second listing after the loads: a converted or renamed copy left on disk
    // would show up there.
    const QStringList before = QDir(pf.path()).entryList(QDir::Files);
    QImage pic;
    EXPECT_TRUE(LoadPictureCached(pic, pf.path("a.bmp")));
    EXPECT_EQ(pic.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_TRUE(LoadPictureCached(pic, pf.path("b.bmp")));
    EXPECT_EQ(pic.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_TRUE(LoadPictureCached(pic, pf.path("kep.jpg")));
    EXPECT_EQ(QDir(pf.path()).entryList(QDir::Files), before);
    EXPECT_TRUE(pf.errors.isEmpty());

    // A truncated file and a bitmap declaring 60 000 × 60 000 are refused.
    QFile t(pf.path("cut.png"));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    solid(qRgb(1, 2, 3), 64, 64).save(&buf, "PNG");
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(png.left(png.size() / 3));
    t.close();
    // Holds a known colour so that a failed load can be seen to leave the caller's picture
    // untouched.
    QImage keep = solid(qRgb(7, 7, 7));
    EXPECT_FALSE(LoadPictureCached(keep, pf.path("cut.png")));
    EXPECT_EQ(keep.pixel(0, 0), qRgb(7, 7, 7));
    QByteArray bmp("BM");
    // Appends the low n bytes of v, least significant first, as bitmap headers need them: le(70,
    // 4) gives 46 00 00 00 in hex.
    auto le = [&](quint32 v, int n) {
        for (int i = 0; i < n; ++i)
            bmp.append(char((v >> (8 * i)) & 0xFF));
    };
    // A 54-byte header that announces 60000 × 60000 pixels at 24 bits, about 10.8 billion bytes,
    // with 16 bytes of data behind it. The reader has to refuse it without trying to hold such a
    // picture.
    le(54 + 16, 4), le(0, 4), le(54, 4), le(40, 4), le(60000, 4), le(60000, 4), le(1, 2), le(24, 2), le(0, 4);
    le(0, 4), le(2835, 4), le(2835, 4), le(0, 4), le(0, 4);
    bmp.append(QByteArray(16, '\0'));
    QFile h(pf.path("huge.bmp"));
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    h.write(bmp);
    h.close();
    QString reason;
    EXPECT_TRUE(ReadPictureFile(pf.path("huge.bmp"), &reason).isNull());
    EXPECT_FALSE(reason.isEmpty());
}

TEST(PictureCache, ErrorPictureReportedOnce)
{
    tvtest::ProgramFolder pf;
    Cache c;
    const QString file = pf.path("nincs.bmp");
    TBlinkImage a, b;
    LoadBlinkImagePicture(&a, file, 0, 0, 0, clNone);
    LoadBlinkImagePicture(&b, file, 0, 0, 0, clNone);
    ASSERT_EQ(pf.errors.size(), 1);
    EXPECT_EQ(pf.errors[0], "Hiba a kép beolvasásakor. " + file + "  file not found");
    const QImage err = a.Frame(0).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(err.height(), 100);
    QFont f("Arial");
    f.setPointSize(9);
    // The picture is as wide as the file name set in 9 point Arial, plus 4 pixels, and must match
    // what ErrorPicture draws by itself.
    EXPECT_EQ(err.width(), QFontMetrics(f).horizontalAdvance(file) + 4);
    EXPECT_TRUE(err == ErrorPicture(file, "file not found", 0, 0));
    EXPECT_TRUE(b.Frame(0) == a.Frame(0));
    // The failure is kept in the cache too: the second load neither tries the file again nor
    // reports it again.
    EXPECT_EQ(c.list.Reads, 1);
}

TEST(PictureCache, LibraryFirst)
{
    tvtest::ProgramFolder pf;
    Cache c;
    QByteArray stored;
    QBuffer buf(&stored);
    buf.open(QIODevice::WriteOnly);
    solid(qRgb(200, 100, 0)).save(&buf, "BMP");
    // An empty optional means that the library has no such picture and sends the loader to the
    // file. The garbage entry is found but unreadable, which must lead to the file as well.
    c.list.PictureLibrary = [&](const QString &name, const QString &dir) -> std::optional<QByteArray> {
        if (name.compare("lib.bmp", Qt::CaseInsensitive) == 0 && dir == pf.path())
            return stored;
        if (name == "garbage.bmp")
            return QByteArray("not a picture");
        return std::nullopt;
    };
    // The file is black and the stored copy orange, so the pixel tells which source was used.
    ASSERT_TRUE(solid(qRgb(0, 0, 0)).save(pf.path("lib.bmp"), "BMP"));   // the newer file loses
    ASSERT_TRUE(solid(qRgb(1, 1, 1)).save(pf.path("garbage.bmp"), "BMP"));
    QImage pic;
    EXPECT_TRUE(LoadPictureCached(pic, pf.path("LIB.bmp")));
    EXPECT_EQ(pic.pixel(0, 0), qRgb(200, 100, 0));
    EXPECT_TRUE(LoadPictureCached(pic, pf.path("garbage.bmp")));   // falls through to the file
    EXPECT_EQ(pic.pixel(0, 0), qRgb(1, 1, 1));
}

TEST(PictureCache, GifShowsItsFirstFrame)
{
    tvtest::ProgramFolder pf;
    Cache c;
    // Two 1x1 frames over a red/blue palette: red first, then blue.
    const QByteArray gif = QByteArray::fromHex("47494638396101000100800000"   // header, 1x1 screen, palette
                                               "ff00000000ff"                 // red, blue
                                               "21f904000a000000"             // frame delay
                                               "2c00000000010001000002024401" "00"
                                               "21f904000a000000"
                                               "2c00000000010001000002024c01" "00"
                                               "3b");
    QFile f(pf.path("villog.gif"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gif);
    f.close();
    QImage pic;
    ASSERT_TRUE(LoadPictureCached(pic, pf.path("villog.gif")));
    EXPECT_EQ(pic.size(), QSize(1, 1));
    // The mask drops the alpha byte, so the comparison holds whichever pixel format the decoder
    // chose.
    EXPECT_EQ(pic.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    TBlinkImage img;
    LoadBlinkImagePicture(&img, pf.path("VILLOG.GIF"), 0, 0, 0, clNone);
    EXPECT_EQ(img.Frame(0).pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(c.list.Reads, 1);
    EXPECT_TRUE(pf.errors.isEmpty());
}

TEST(PictureCache, LeastRecentlyUsedLeavesPast256MiB)
{
    Cache c;
    // 64 MiB each, all over one buffer that is never touched: four fit exactly.
    const std::unique_ptr<uchar[]> pixels(new uchar[64 << 20]);
    // Wraps the shared buffer without copying it: 4096 × 4096 pixels of 4 bytes are exactly 64
    // MiB.
    const auto big = [&] { return QImage(pixels.get(), 4096, 4096, 4096 * 4, QImage::Format_ARGB32); };
    for (const char *n : {"/k/a.png", "/k/b.png", "/k/c.png", "/k/d.png"})
        c.list.Add(n, big());
    EXPECT_EQ(c.list.Count(), 4);
    // Four times 64 MiB equals the limit and nothing has left, so the limit itself is still
    // allowed.
    EXPECT_EQ(c.list.Bytes(), TPictureList::MaxBytes);
    EXPECT_TRUE(c.list.Find("/k/A.png"));   // a is used again: b is now the oldest
    // A fifth picture would make 320 MiB, so one has to go. The order from oldest to newest is b,
    // c, d, a, because the Find above renewed a.
    c.list.Add("/k/e.png", big());
    EXPECT_EQ(c.list.Count(), 4);
    EXPECT_FALSE(c.list.Find("/k/b.png"));
    for (const char *n : {"/k/a.png", "/k/c.png", "/k/d.png", "/k/e.png"})
        EXPECT_TRUE(c.list.Find(n)) << n;
    EXPECT_LE(c.list.Bytes(), TPictureList::MaxBytes);
}

int main(int argc, char **argv)
{
    // Widgets and font metrics need an application object, so it exists before the first test
    // runs.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
