/*
 * Checks how picture copies stored in the project's database are refreshed from files on disk. For
 * each case a file, its stored copy and its cache entries are prepared under one name, then
 * ReplaceLibraryPicture runs and its count, the table, the open dataset and the cache are compared
 * with what was expected. A second stored picture stands by to show that other rows and entries
 * are left alone.
 */
#include "MapFixture.h"
#include "maps/PictureCache.h"
#include "maps/PictureLibrary.h"
#include <QApplication>
#include <QBuffer>
#include <QFile>

using namespace tv;

namespace {
// The bitmap format loses nothing, so pixelOf can later tell by exact colour which copy is stored.
QByteArray bmpOf(QRgb c)
{
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return bytes;
}

// Drops the alpha byte and gives 0 for bytes that are no picture, so a missing copy fails the
// colour checks below.
QRgb pixelOf(const QByteArray &bytes)
{
    const QImage img = QImage::fromData(bytes);
    return img.isNull() ? 0 : img.pixel(1, 1) & 0xFFFFFF;
}

class PictureLibrary : public tvtest::MapFixture {};
} // namespace

TEST_F(PictureLibrary, ReplaceStoredCopyFromItsFile)
{
    // Stored as the project was made: Windows folder, other case. Readable
    // files replace the copy by a bitmap; others leave it; the cache always
    // forgets the file.
    struct Case {
        const char *file;
        QByteArray contents;   // empty: no file
        int replaced;
        // 0 stands for "no exact colour": the check then asks for a red channel above 200 instead.
        QRgb stored;
    };
    const auto encoded = [](const char *format) {
        QImage img(6, 4, QImage::Format_RGB32);
        img.fill(qRgb(255, 0, 0));
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, format);
        return bytes;
    };
    const Case cases[] = {
        {"Szelep.png", encoded("PNG"), 1, 0xFF0000},
        {"Szelep.jpg", encoded("JPEG"), 1, 0},   // lossy: checked by colour range below
        {"Szelep.bmp", QByteArray("nem kép"), 0, 0x0000FF},
        {"Hiany.gif", QByteArray(), 0, 0x0000FF},   // no sibling under another extension either
    };
    const QString folder = "C:" + QString(pf.path()).replace(QLatin1Char('/'), QLatin1Char('\\'));   // trailing "\\"
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = pf.path(c.file);
        QFile::remove(file);
        if (!c.contents.isEmpty()) {
            // The inner block closes the file, and so flushes it, before ReplaceLibraryPicture
            // reads it.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.contents);
        }
        exec("delete from Picture");
        dm->Connection->Execute("insert into Picture (FileName, Directory, Picture) values (?, ?, ?)",
                                {QString(c.file).toUpper(), folder.toLower(), bmpOf(qRgb(0, 0, 255))});
        dm->Connection->Execute("insert into Picture (FileName, Directory, Picture) values (?, ?, ?)",
                                {"other.png", folder, bmpOf(qRgb(0, 255, 0))});
        // The rows were written past the dataset, so it has to load them before the replacement
        // can be seen in it.
        dm->ImageT->Requery();
        TPictureList cache;
        SetPictureList(&cache);
        cache.Add(file, QImage(2, 2, QImage::Format_RGB32));
        // The same file a second time, under a size. Both entries have to be dropped, which takes
        // the count from three to one.
        cache.Add(file, QImage(2, 2, QImage::Format_RGB32), QSize(5, 5));
        cache.Add(pf.path("other.png"), QImage(2, 2, QImage::Format_RGB32));

        QString reason;
        EXPECT_EQ(ReplaceLibraryPicture(dm->Connection, file, dm->ImageT, &reason), c.replaced);
        EXPECT_EQ(reason.isEmpty(), c.replaced > 0);
        EXPECT_EQ(cache.Count(), 1);   // only the other file's entry stays
        // cache ends with this round of the loop, so the process-wide pointer must let go of it
        // first.
        SetPictureList(nullptr);

        // Asks with the upper-case name and the plain folder, though the row holds a lower-case
        // Windows folder: the lookup has to match the two.
        const QByteArray stored =
            FindLibraryPicture(dm->Connection, QString(c.file).toUpper(), pf.path()).value_or(QByteArray());
        if (c.replaced)
            EXPECT_TRUE(stored.startsWith("BM"));
        if (c.stored)
            EXPECT_EQ(pixelOf(stored), c.stored);
        else
            EXPECT_GT(qRed(pixelOf(stored)), 200);
        EXPECT_EQ(pixelOf(FindLibraryPicture(dm->Connection, "other.png", pf.path()).value_or(QByteArray())),
                  0x00FF00u);
        // The open dataset over the table shows the new bytes without a requery.
        ASSERT_TRUE(dm->ImageT->Locate("FileName", Variant(QString(c.file).toUpper())));
        EXPECT_EQ(dm->ImageT->FieldByName("Picture")->Value().toQVariant().toByteArray(), stored);
        EXPECT_EQ(dm->ImageT->RecordCount(), 2);
    }
}

TEST_F(PictureLibrary, NothingStoredAddsNothing)
{
    QImage img(3, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(pf.path("uj.png"), "PNG"));
    exec("delete from Picture");
    // The file is readable, yet without a stored row there is nothing to replace: the result is 0
    // and no row is inserted.
    EXPECT_EQ(ReplaceLibraryPicture(dm->Connection, pf.path("uj.png"), dm->ImageT), 0);
    EXPECT_EQ(dm->Connection->ScalarValue("select count(*) from Picture").toInt(), 0);
    // A transparent picture is drawn over white, as a bitmap has no alpha.
    QImage clear(3, 3, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    ASSERT_TRUE(clear.save(pf.path("clear.png"), "PNG"));
    EXPECT_EQ(pixelOf(PictureFileAsBitmap(pf.path("clear.png"))), 0xFFFFFFu);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
