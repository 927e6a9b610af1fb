// The image dialog opened by the designer's double click on a real project
// with picture files the test writes, the picture library in the design
// database and the picture cache.
#include "DialogFixture.h"
#include "maps/WidgetTestMain.h"
#include "controls/BlinkImage.h"
#include "designer/ImageFormView.h"
#include "maps/PictureCache.h"
#include "maps/PictureLibrary.h"
#include "maps/runtime/MapRuntime.h"
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>

using namespace tv;
using tvtest::Row;

namespace {

// Drives the image dialog through its widgets and compares what the database, the picture library
// and the picture cache hold afterwards. The tests store an image control's row, open the dialog
// on it and, where saving matters, close it with OK or Cancel. Pictures are mostly one-colour
// files written on the spot, so a single pixel tells which copy was loaded. The file dialog's
// answer is set beforehand in pf.prompt.openFileName. A control's Caption carries the whole list,
// one "file;colour" entry per line.
QImage solid(QRgb c, int w = 20, int h = 10)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

class ImageDialog : public tvtest::DialogFixture {
protected:
    // Registered globally by address, so it has to stay alive for as long as SetPictureList points
    // at it.
    TPictureList cache;
    void beforeDesign() override
    {
        cache.PictureLibrary = DesignPictureLibrary();
        SetPictureList(&cache);
    }
    void TearDown() override
    {
        // The base goes first, so the cache is still registered while the fixture is taken down.
        // The pointer is then cleared because the cache dies with this test object and would
        // otherwise be left dangling.
        tvtest::DialogFixture::TearDown();
        SetPictureList(nullptr);
    }
    int addImage(const QString &caption, const Row &more = {})
    {
        const int id = addControl(Row{{"ControlType", "6"}, {"Caption", caption}, {"Width", 40}, {"Height", 40}} + more);
        pages->InsertMapControls(1, true);
        return id;
    }
    QString caption(int id)
    {
        // Read straight from the database, so the checks see what was stored and not what a widget
        // still shows.
        return dm->Connection->ScalarValue("select Caption from controls where ID = ?", {id}).toString();
    }
    QByteArray stored(const QString &name)
    {
        return dm->Connection->ScalarValue("select Picture from Picture where FileName = ?", {name})
            .toQVariant()
            .toByteArray();
    }
};

} // namespace

TEST_F(ImageDialog, PictureListAndTransparentColour)
{
    // One picture with a known pixel, one that is not a picture, one missing.
    QImage img = solid(qRgb(200, 200, 200));
    // Three different channel values, so that a swapped byte order would show up in the picked
    // number.
    img.setPixel(3, 4, qRgb(0x12, 0x34, 0x56));
    ASSERT_TRUE(img.save(pf.path("a.png"), "PNG"));
    QFile bad(pf.path("rossz.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("nem kép");
    bad.close();
    const QString a = pf.path("a.png"), missing = pf.path("nincs.png");
    // The first entry has no colour and the second has one. The line break at the end must not
    // produce a third row.
    const int id = addImage(a + "\r\n" + missing + ";16777215\r\n");
    auto *d = open<TImageFormView>(id);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->Grid->rowCount(), 2);
    EXPECT_EQ(d->Grid->item(1, 1)->text(), "16777215");
    // The missing file shows its name and no picture, and is kept.
    d->Grid->setCurrentCell(1, 0);
    EXPECT_TRUE(d->PreviewImage().isNull());
    EXPECT_EQ(d->Preview->text(), missing);
    d->Grid->setCurrentCell(0, 0);
    ASSERT_FALSE(d->PreviewImage().isNull());
    // Picking works on the current row, so row 0 has to be selected first. It is one-shot: the
    // button turns it on and the next click on the picture stores the colour and turns it off.
    QTest::mouseClick(d->PickBtn, Qt::LeftButton);
    EXPECT_TRUE(d->Picking());
    // The offset from the contents corner is the picture's own pixel, as the preview draws it
    // there unscaled.
    QTest::mouseClick(d->Preview, Qt::LeftButton, {}, d->Preview->contentsRect().topLeft() + QPoint(3, 4));
    EXPECT_FALSE(d->Picking());
    // Red sits in the lowest byte: R 0x12, G 0x34, B 0x56 become 0x563412, which the grid shows as
    // decimal 5649426.
    EXPECT_EQ(d->Grid->item(0, 1)->text(), QString::number(0x563412));
    // A file that is no picture is not added.
    pf.prompt.openFileName = pf.path("rossz.png");
    QTest::mouseClick(d->AddBtn, Qt::LeftButton);
    EXPECT_EQ(d->Grid->rowCount(), 2);
    EXPECT_EQ(d->Preview->text(), "Hiba a kép beolvasásakor. " + pf.path("rossz.png"));
    // "Képváltás" stores 5 and shows no target editor.
    d->JumpList->setCurrentIndex(d->JumpList->findText("Képváltás"));
    // Setting the index from code does not emit activated, which Qt keeps for the user's choice,
    // so the test emits it itself.
    emit d->JumpList->activated(d->JumpList->currentIndex());
    // isHidden tells whether the editor itself was hidden, whatever the state of its parents.
    EXPECT_TRUE(d->JumpLookUp->isHidden());
    EXPECT_TRUE(d->UrlMemo->isHidden());
    ok(d);
    // Both entries come back in their old order. The first has gained its colour, and the missing
    // file keeps its own.
    EXPECT_EQ(caption(id), a + ";" + QString::number(0x563412) + "\r\n" + missing + ";16777215\r\n");
    EXPECT_EQ(dm->Connection->ScalarValue("select ClickOperation from controls where ID = ?", {id}).toInt(), 5);
    EXPECT_EQ(undoTitles().last(), "Objektum módosítása: Ima");
}

TEST_F(ImageDialog, OldSingleFileTakesColorValue)
{
    ASSERT_TRUE(solid(qRgb(255, 0, 0)).save(pf.path("regi.bmp"), "BMP"));
    // The old form has a bare file name in Caption and the colour in a column of its own. 255 is
    // pure red, with red in the lowest byte.
    const int id = addImage(pf.path("regi.bmp"), {{"ColorValue", "255"}});
    auto *d = open<TImageFormView>(id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Grid->item(0, 1)->text(), "255");
    ok(d);
    EXPECT_EQ(caption(id), pf.path("regi.bmp") + ";255\r\n");
    // The figures' reader finds the colour in the list itself now.
    QString file;
    quint32 transparent = 0;
    // The colour argument passed in is empty, so the 255 can only have come from the caption.
    ASSERT_TRUE(ImageFrame(caption(id), 0, QString(), file, transparent));
    EXPECT_EQ(transparent, 255u);
    EXPECT_NE(control(map1, name(map1, id, "Image")), nullptr);
}

TEST_F(ImageDialog, EmptyListStartsWithTheFileDialog)
{
    const int id = addImage("");
    pf.prompt.openFileName.clear();   // cancelled
    auto *d = open<TImageFormView>(id);
    ASSERT_NE(d, nullptr);
    // Cancelling the file dialog leaves the image dialog open with an empty list.
    EXPECT_EQ(d->Grid->rowCount(), 0);
    ASSERT_TRUE(solid(qRgb(0, 255, 0)).save(pf.path("uj.png"), "PNG"));
    // The answer must be in place before the second dialog opens, because the prompt is asked
    // during opening and not by a button.
    pf.prompt.openFileName = pf.path("uj.png");
    const int id2 = addImage("");
    auto *d2 = open<TImageFormView>(id2);
    (void)d;
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2->Grid->rowCount(), 1);
}

TEST_F(ImageDialog, AddedAgainReplacesTheStoredCopyOnlyOnOk)
{
    // The library holds an older copy (blue) of a file now red on disk.
    const QString file = pf.path("Szelep.png");
    ASSERT_TRUE(solid(qRgb(255, 0, 0)).save(file, "PNG"));
    QByteArray old;
    QBuffer buf(&old);
    buf.open(QIODevice::WriteOnly);
    solid(qRgb(0, 0, 255)).save(&buf, "BMP");
    // The library row has an upper-case name and a folder with drive letter and backslashes, while
    // the control uses the plain path. The lookup has to match the two all the same.
    const QString folder = "C:" + QString(pf.path()).replace('/', '\\');
    dm->Connection->Execute("insert into Picture (FileName, Directory, Picture) values (?, ?, ?)",
                            {"SZELEP.PNG", folder, old});
    // The row was inserted by direct SQL, so the open table has to be read again before the
    // library can find it.
    dm->ImageT->Requery();
    const int id = addImage(file);
    QImage seen;
    ASSERT_TRUE(LoadPictureCached(seen, file));
    ASSERT_EQ(seen.pixel(1, 1), qRgb(0, 0, 255));   // the stored copy is shown
    // Taken after the first load, so the count already includes this file and any growth after
    // Cancel would be the dialog's doing.
    const int cached = cache.Count();

    // Cancel has to come first: its checks need the blue copy, which the OK round overwrites.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        auto *d = open<TImageFormView>(id);
        ASSERT_NE(d, nullptr);
        pf.prompt.openFileName = file;
        QTest::mouseClick(d->AddBtn, Qt::LeftButton);
        // Adding a file that is already listed appends a second row; only the stored copy gets
        // replaced.
        ASSERT_EQ(d->Grid->rowCount(), 2);
        EXPECT_EQ(d->PreviewImage().pixel(1, 1), qRgb(255, 0, 0));   // the file as it is now
        accept ? ok(d) : cancel(d);
        const QImage copy = QImage::fromData(stored("SZELEP.PNG"));
        if (!accept) {
            // Cancel: the library, the cache and the row as they were.
            EXPECT_EQ(stored("SZELEP.PNG"), old);
            EXPECT_EQ(cache.Count(), cached);
            ASSERT_TRUE(LoadPictureCached(seen, file));
            EXPECT_EQ(seen.pixel(1, 1), qRgb(0, 0, 255));
            EXPECT_EQ(caption(id), file);
            continue;
        }
        EXPECT_EQ(copy.pixel(1, 1), qRgb(255, 0, 0));
        // The file on disk is a PNG, but the library keeps its copy as a bitmap, whose data begins
        // with "BM".
        EXPECT_TRUE(stored("SZELEP.PNG").startsWith("BM"));
        // The cache held the blue picture until now, so red here shows that OK also renewed the
        // cached entry.
        ASSERT_TRUE(LoadPictureCached(seen, file));
        EXPECT_EQ(seen.pixel(1, 1), qRgb(255, 0, 0));
        // Neither row has a colour, yet each is written with its semicolon, unlike the bare name
        // stored at the start.
        EXPECT_EQ(caption(id), file + ";\r\n" + file + ";\r\n");
    }
}

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
