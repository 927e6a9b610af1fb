// "Képek" through the real main window, offscreen: pictures made with QImage
// in a temporary folder go through the page's buttons and its open dialog
// into the project's Picture table, and back out as bitmaps.
#include "app/core/MainForm.h"
#include "app/ui/MainFormView.h"
#include "app/ui/SettingsExtras.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "maps/PictureCache.h"
#include "settings/pages/PicturesSetPage.h"
#include "settings/runtime/PictureLibraryPage.h"
#include "common/IniFile.h"
#include "settings/runtime/ImageDownload.h"
#include "support/HttpServer.h"
#include "support/MainWindowProject.h"
#include "support/TestEnv.h"
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tv;

namespace {

QString saveImage(const QString &file, QSize size, QRgb colour, const char *format)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    EXPECT_TRUE(img.save(file, format)) << file.toStdString();
    return file;
}

struct Window {
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject p;
    TPictureList cache;
    std::unique_ptr<TMainFormView> view;
    TPicturesSetPage *page = nullptr;
    QString pics;

    Window()
    {
        SetPictureList(&cache);
        p.Start();
        view = std::make_unique<TMainFormView>(p.mf.get());
        view->resize(1100, 800);
        view->show();
        p.LogIn(100);
        view->Pages->setCurrentWidget(view->Page("SettingsTab"));
        view->SetPages->setCurrentWidget(view->findChild<QWidget *>("ImagesTab"));
        page = view->findChild<TPicturesSetPage *>();
        pics = pf.path("kepek/");
        QDir().mkpath(pics);
    }
    ~Window()
    {
        view.reset();
        p.Stop();
        SetPictureList(nullptr);
    }
    void Click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    // The open dialog the click left open, answered with `file` (empty: cancelled).
    QFileDialog *Dialog()
    {
        for (QFileDialog *d : view->findChildren<QFileDialog *>("ImageOpenDialog"))
            if (d->isVisible())
                return d;
        return nullptr;
    }
    void Answer(const QString &file)
    {
        QFileDialog *d = Dialog();
        ASSERT_NE(d, nullptr);
        if (file.isEmpty()) {
            d->reject();
            return;
        }
        d->selectFile(file);
        static_cast<QDialog *>(d)->accept();   // as the dialog's own OK button does
    }
    int Rows() { return Dm->Connection->ScalarValue("SELECT COUNT(*) FROM Picture").toInt(); }
    QImage Stored(const QString &name)
    {
        return QImage::fromData(
            Dm->Connection->ScalarValue("SELECT Picture FROM Picture WHERE FileName = ?", {name}).toBytes());
    }
    QString LastEvent()
    {
        return Dm->ConnectData->ScalarValue("SELECT UserEvent FROM UserEvent ORDER BY ID DESC LIMIT 1").toString();
    }
};

TEST(PicturePage, NewModifyDeleteStoreBitmapsAndDropTheCachedCopy)
{
    Window w;
    ASSERT_NE(w.page, nullptr);
    const QString jpeg = saveImage(w.pics + "Szelep.jpg", {7, 5}, qRgb(0, 0, 255), "JPEG");
    const QString other = saveImage(w.pics + "masik.png", {3, 9}, qRgb(255, 0, 0), "PNG");
    w.cache.Add(jpeg, QImage(2, 2, QImage::Format_RGB32));

    // "Új kép": the dialog lists only what can be read; the call did not wait.
    w.Click(w.page->ImageNewBtn);
    ASSERT_NE(w.Dialog(), nullptr);
    const QString filters = w.Dialog()->nameFilters().join(' ');
    EXPECT_TRUE(filters.contains("*.png") && filters.contains("*.jpg") && filters.contains("*.bmp"));
    for (const char *unread : {"*.tee", "*.emf", "*.wmf"})
        EXPECT_FALSE(filters.contains(unread)) << unread;
    w.Answer(jpeg);
    ASSERT_EQ(w.Rows(), 1);
    EXPECT_EQ(Dm->Connection->ScalarValue("SELECT Directory FROM Picture").toString(), w.pics);
    QImage stored = w.Stored("Szelep.jpg");
    EXPECT_EQ(stored.size(), QSize(7, 5));
    EXPECT_EQ(Dm->Connection->ScalarValue("SELECT Picture FROM Picture").toBytes().left(2), "BM");
    EXPECT_EQ(w.cache.Count(), 0);
    EXPECT_EQ(w.LastEvent(), "Új kép: " + jpeg);

    // The same folder and name again (another case) replaces that row's picture.
    saveImage(jpeg, {4, 4}, qRgb(0, 255, 0), "JPEG");
    w.Click(w.page->ImageNewBtn);
    EXPECT_EQ(w.Dialog()->directory().absolutePath() + '/', w.pics);   // starts in the current picture's folder
    QFile::rename(jpeg, w.pics + "SZELEP.JPG");
    w.Answer(w.pics + "SZELEP.JPG");
    EXPECT_EQ(w.Rows(), 1);
    EXPECT_EQ(w.Stored("Szelep.jpg").size(), QSize(4, 4));

    // A file that is no picture leaves the row and says why; Cancel does nothing.
    QFile junk(w.pics + "rossz.png");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("nem kép");
    junk.close();
    w.Click(w.page->ImageModBtn);
    w.Answer(junk.fileName());
    EXPECT_TRUE(w.p.mf->ErrorInfoText().startsWith("Hiba a kép beolvasásakor. " + junk.fileName()));
    EXPECT_EQ(Dm->ImageT->State(), DataSetState::Browse);
    EXPECT_EQ(w.Stored("Szelep.jpg").size(), QSize(4, 4));
    w.Click(w.page->ImageModBtn);
    w.Answer(QString());
    EXPECT_EQ(w.Stored("Szelep.jpg").size(), QSize(4, 4));

    // "Módosít": the picture changes, its names stay, the cache forgets it.
    w.cache.Add(w.pics + "Szelep.jpg", QImage(2, 2, QImage::Format_RGB32));
    w.Click(w.page->ImageModBtn);
    w.Answer(other);
    EXPECT_EQ(w.Rows(), 1);
    stored = w.Stored("Szelep.jpg");
    EXPECT_EQ(stored.size(), QSize(3, 9));
    EXPECT_EQ(stored.pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(w.cache.Count(), 0);

    // "Töröl" asks first; No keeps the row.
    w.cache.Add(w.pics + "Szelep.jpg", QImage(2, 2, QImage::Format_RGB32));
    w.pf.prompt.answerYes = false;
    w.Click(w.page->ImageDelBtn);
    EXPECT_EQ(w.Rows(), 1);
    EXPECT_EQ(w.cache.Count(), 1);
    w.pf.prompt.answerYes = true;
    w.Click(w.page->ImageDelBtn);
    EXPECT_EQ(w.Rows(), 0);
    EXPECT_EQ(w.cache.Count(), 0);
    EXPECT_EQ(w.LastEvent(), "Kép törlés: " + w.pics + "Szelep.jpg");
}

TEST(PicturePage, LoadAllTakesTheControlsPicturesAndSaveAllWritesBitmaps)
{
    Window w;
    // A button names files with Windows separators and text after ";"; an
    // image control names one in its caption, in another case than on disk.
    saveImage(w.pics + "a.png", {5, 5}, qRgb(255, 0, 0), "PNG");
    saveImage(w.pics + "b.jpg", {6, 2}, qRgb(0, 0, 255), "JPEG");
    QString winPics = w.pics;
    winPics.replace('/', '\\');
    // c.png is missing; its namesake c.bmp is not taken for it.
    saveImage(w.pics + "c.bmp", {2, 2}, qRgb(0, 255, 0), "BMP");
    const QString files = winPics + "a.png;x\r\n" + winPics + "hianyzik.png;y\r\n" + winPics + "c.png";
    Dm->Connection->Execute("INSERT INTO Controls (MapID, ControlType, Files) VALUES (1, '3', ?)", {files});
    Dm->Connection->Execute("INSERT INTO Controls (MapID, ControlType, Caption) VALUES (1, '6', ?)",
                            {w.pics + "B.JPG"});
    Dm->Connection->Execute("INSERT INTO Controls (MapID, ControlType, Caption) VALUES (1, '1', ?)",
                            {w.pics + "a.png"});   // a text: not a picture
    w.pf.prompt.messages.clear();
    w.Click(w.page->LoadAllImageBtn);
    ASSERT_EQ(w.Rows(), 2);
    EXPECT_EQ(Dm->Connection->ScalarValue("SELECT Directory FROM Picture WHERE FileName = 'a.png'").toString(), winPics);
    EXPECT_EQ(w.Stored("a.png").size(), QSize(5, 5));
    EXPECT_EQ(w.Stored("B.JPG").size(), QSize(6, 2));
    ASSERT_EQ(w.pf.prompt.messages.size(), 1) << w.pf.prompt.messages.join("|").toStdString();
    EXPECT_EQ(w.pf.prompt.messages[0],
              "A következő képek nem találhatók.\r\r" + winPics + "hianyzik.png\r" + winPics + "c.png");
    EXPECT_EQ(w.LastEvent(), "Összes kép betöltése: 2 kép");
    // A second run updates the same rows and still names the missing file.
    w.Click(w.page->LoadAllImageBtn);
    EXPECT_EQ(w.Rows(), 2);

    // "Összes kép mentése": every stored picture as a .bmp in its folder
    // (made when missing); a row whose blob is no picture is skipped.
    QDir(w.pics).removeRecursively();   // the folder is made again
    Dm->Connection->Execute("INSERT INTO Picture (Picture, FileName, Directory) VALUES (?, 'x.png', ?)",
                            {QByteArray("nem kép"), w.pics});
    Dm->ImageT->Requery();
    w.Click(w.page->SaveAllImageBtn);
    EXPECT_EQ(QImage(w.pics + "a.bmp").size(), QSize(5, 5));
    EXPECT_EQ(QImage(w.pics + "B.bmp").size(), QSize(6, 2));
    EXPECT_FALSE(QFile::exists(w.pics + "x.bmp"));
    EXPECT_EQ(QDir(w.pics).entryList(QDir::Files).size(), 2);
}

TEST(PicturePage, RefusedCommandsChangeNothingAndTheDownloadIsTheMainWindows)
{
    Window w;
    const QString png = saveImage(w.pics + "a.png", {5, 5}, qRgb(255, 0, 0), "PNG");
    Dm->Connection->Execute("INSERT INTO Picture (Picture, FileName, Directory) VALUES (?, 'a.png', ?)",
                            {QByteArray("régi"), w.pics});
    Dm->Connection->Execute("INSERT INTO Controls (MapID, ControlType, Files) VALUES (1, '3', ?)", {png});
    Dm->ImageT->Requery();
    w.p.LogIn(90);
    ASSERT_FALSE(w.p.mf->Admin100);
    w.pf.prompt.answerYes = true;
    for (QPushButton *b : {w.page->ImageNewBtn, w.page->ImageModBtn, w.page->ImageDelBtn, w.page->LoadAllImageBtn,
                           w.page->SaveAllImageBtn, w.page->ChangePathBtn}) {
        w.p.mf->WErrorInfo(QString());
        w.page->setEnabled(true);   // the rights may hide them; the logic still refuses
        b->setEnabled(true);
        b->click();
        EXPECT_EQ(w.p.mf->ErrorInfoText(), "Ehhez nincs jogosultsága.") << b->objectName().toStdString();
        EXPECT_EQ(w.Dialog(), nullptr);
    }
    EXPECT_EQ(w.Rows(), 1);
    EXPECT_EQ(Dm->Connection->ScalarValue("SELECT Picture FROM Picture").toBytes(), QByteArray("régi"));
    EXPECT_TRUE(w.pf.prompt.questions.isEmpty());
    EXPECT_FALSE(QFile::exists(w.pics + "a.bmp"));

    // An administrator's "Elérési út módosítása" opens the relocation dialog.
    w.p.LogIn(100);
    w.page->ChangePathBtn->click();
    QWidget *relocate = nullptr;
    for (QDialog *d : w.view->findChildren<QDialog *>())
        if (d->isVisible() && d->windowTitle() == "Elérési út váltás")
            relocate = d;
    EXPECT_NE(relocate, nullptr);
    if (relocate)
        relocate->close();

    // The download button asks the main window; progress lines reach the memo.
    auto *library = w.view->findChild<TPictureLibraryPage *>();
    ASSERT_NE(library, nullptr);
    int asked = 0;
    library->DownloadRequested = [&] { ++asked; };
    w.Click(w.page->KepDownBtn);
    EXPECT_EQ(asked, 1);
    library->AddProgressLine("http://kepek/a.png -> " + png);
    EXPECT_EQ(w.page->KepMemo->toPlainText(), "http://kepek/a.png -> " + png);
    library->SetDownloadCaption("Kép letöltés (kepek.example)");
    EXPECT_EQ(w.page->KepDownBtn->text(), "Kép letöltés (kepek.example)");
}

// The real button: the save dialog and the progress window "Képek letöltése..."
// open without waiting; the window closes when the download ends and the
// lines stay in the memo.
TEST(PicturePage, DownloadButtonAsksForTheFolderAndShowsItsProgress)
{
    Window w;
    const QString web = w.pf.path("web/lib/");
    QDir().mkpath(web);
    saveImage(web + "a.png", QSize(4, 4), qRgb(0, 0, 255), "PNG");
    tvtest::HttpServer http;
    const QString base = http.Start(w.pf.path("web"));
    ASSERT_FALSE(base.isEmpty());
    IniFile().WriteString("Download", "ImageLibraryUrl", base + "/lib/");

    w.Click(w.page->KepDownBtn);
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(w.p.mf->ImageDownload().Running());   // nothing starts before the answer
    const QString target = w.pf.path("mentett/x.bmp");
    QDir().mkpath(w.pf.path("mentett"));
    QSignalSpy done(&w.p.mf->ImageDownload(), &TImageDownload::finished);
    dialog->selectFile(target);
    static_cast<QDialog *>(dialog)->accept();
    auto *progress = w.view->findChild<QDialog *>("DownloadKepekForm");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowTitle(), "Képek letöltése...");
    EXPECT_TRUE(progress->isVisible());
    ASSERT_TRUE(done.wait(30000));
    EXPECT_TRUE(done[0][0].toBool());
    EXPECT_TRUE(QFile::exists(w.pf.path("mentett/a.png")));
    EXPECT_TRUE(w.page->KepMemo->toPlainText().contains(base + "/lib/a.png -> " + w.pf.path("mentett/a.png")));
    QTRY_VERIFY(!w.view->findChild<QDialog *>("DownloadKepekForm"));
}

TEST(PicturePage, ScanTimeEditorsPostOnLeavingAndSetTheScanPeriod)
{
    Window w;
    InstallSettingsExtras(w.view.get());
    w.view->SetPages->setCurrentWidget(w.view->findChild<QWidget *>("PLCTab"));
    auto *scan = w.view->findChild<QDoubleSpinBox *>("ScanTimeSec");
    auto *restart = w.view->findChild<QSpinBox *>("RestartHours");
    ASSERT_TRUE(scan && restart);
    scan->setValue(0.25);
    restart->setValue(48);
    EXPECT_EQ(Dm->SettingsT->State(), DataSetState::Edit);   // nothing stored while editing
    emit scan->editingFinished();
    EXPECT_EQ(Dm->SettingsT->State(), DataSetState::Browse);
    EXPECT_EQ(w.p.mf->ScanTime, 250);
    EXPECT_DOUBLE_EQ(Dm->Connection->ScalarValue("SELECT ScanTimeSec FROM Settings").toDouble(), 0.25);
    EXPECT_EQ(Dm->Connection->ScalarValue("SELECT RestartHours FROM Settings").toInt(), 48);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
