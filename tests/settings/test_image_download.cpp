// The picture library's download: listings of python3 -m http.server and of
// tests/support/reply_server.py (hostile listings, bad replies, HTTPS)
// mirrored into a temporary folder.
#include "app/core/MainForm.h"
#include "common/IniFile.h"
#include "maps/PictureCache.h"
#include "settings/runtime/ImageDownload.h"
#include "support/Files.h"
#include "support/HttpServer.h"
#include "support/ReplyServer.h"
#include "support/TestEnv.h"
#include <QBuffer>
#include <QDir>
#include <QRegularExpression>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tv;

namespace {

TEST(Listing, EveryAnchorInDocumentOrderFromBrokenMarkup)
{
    // Mixes upper-case tags, single, double and missing quotes, and anchors that are never closed.
    // An anchor without an address adds nothing, and text inside a script is not read as markup.
    // The links come back still percent-encoded.
    const QByteArray html = "<html><body><A HREF='sub/'>x</A><p><a href=\"b.PNG\">b<a>no address</a>"
                            "<table><tr><td><a href=../>up</td></table>"
                            "<script>document.write('<a href=\"s.png\">')</script>"
                            "<a href='?C=N;O=D'>sort<a href=\"%C3%A1rv%C3%ADz.jpg\">";
    EXPECT_EQ(ListingLinks(html), QStringList({"sub/", "b.PNG", "../", "?C=N;O=D", "%C3%A1rv%C3%ADz.jpg"}));
    EXPECT_TRUE(ListingLinks("").isEmpty());
    // The length is given because the data starts with a zero byte, which would otherwise end the
    // string at once.
    EXPECT_TRUE(ListingLinks(QByteArray("\x00\xff\xfe<<<", 6)).isEmpty());
}

TEST(Listing, LinksClassifiedAgainstTheLibrary)
{
    // The library's root as it appears in a URL, with the accented letter percent-encoded. Local
    // names come from the decoded path below this root.
    const QUrl main("http://127.0.0.1:8000/tarvolin/K%C3%A9pek/");
    const QUrl sub("http://127.0.0.1:8000/tarvolin/K%C3%A9pek/sub/");
    const QString save = "/save/";
    using K = TListingLink;
    // Each row gives the page holding the link, the link as written and the expected result.
    const struct {
        QUrl page;
        const char *href;
        K::Kind kind;
        const char *local;   // picture or folder: the local path; skipped: whether a reason is shown
    } cases[] = {
        {main, "sub/", K::Folder, "/save/sub/"},
        {main, "b.PNG", K::Picture, "/save/b.PNG"},
        {main, "Nagy%20K%C3%A9p.Jpg", K::Picture, "/save/Nagy Kép.Jpg"},
        {main, "./", K::Folder, "/save/"},
        {sub, "c.gif", K::Picture, "/save/sub/c.gif"},
        {sub, "/tarvolin/K%C3%A9pek/d.bmp", K::Picture, "/save/d.bmp"},
        {main, "http://127.0.0.1:8000/tarvolin/K%C3%A9pek/e.png#x", K::Picture, "/save/e.png"},
        // silently skipped: sorting links, the parent, no picture, no single-level folder
        {main, "?C=N;O=D", K::Skip, ""},
        {main, "../", K::Skip, ""},
        {main, "%2e%2e/x.png", K::Skip, ""},
        {main, "x.gg.jp", K::Skip, ""},
        {main, "x.png.txt", K::Skip, ""},
        {main, "a/b/", K::Skip, ""},
        {main, "/", K::Skip, "yes"},
        // refused with a reason: outside the library or no plain name
        {main, "..\\..\\x.png", K::Skip, "yes"},
        {main, "..%5c..%5cx.png", K::Skip, "yes"},
        {main, "/x.png", K::Skip, "yes"},
        {main, "//evil.example/tarvolin/K%C3%A9pek/x.png", K::Skip, "yes"},
        {main, "https://127.0.0.1:8000/tarvolin/K%C3%A9pek/x.png", K::Skip, "yes"},
        {main, "http://127.0.0.1:8001/tarvolin/K%C3%A9pek/x.png", K::Skip, "yes"},
        {main, "file:///tarvolin/K%C3%A9pek/x.png", K::Skip, "yes"},
        {main, "/tarvolin/K%C3%A9pekX/x.png", K::Skip, "yes"},
        {main, "a%00b.png", K::Skip, "yes"},
        {main, "a%0Ab.png", K::Skip, "yes"},
        {main, "..%5png", K::Skip, "yes"},   // an invalid escape: the name that would land is no picture
    };
    for (const auto &c : cases) {
        // The link is resolved against its own page but measured against the root. So the absolute
        // path to d.bmp, found on the page of sub/, lands in /save/ and not in /save/sub/.
        const TListingLink l = ClassifyLink(QString::fromUtf8(c.href), c.page, main, save);
        EXPECT_EQ(l.kind, c.kind) << c.href;
        // For skipped links the last column is only a flag: an empty text expects no reason, and
        // any other text expects one to be given.
        if (c.kind == K::Skip)
            EXPECT_EQ(l.reason.isEmpty(), QByteArray(c.local).isEmpty()) << c.href;
        else
            EXPECT_EQ(l.local, QString::fromUtf8(c.local)) << c.href;
    }
}

TEST(Listing, LocalFoldersNeverLeadOutThroughALink)
{
    QTemporaryDir dir;
    const QString save = dir.filePath("save/"), outside = dir.filePath("outside");
    QDir().mkpath(save);
    QDir().mkpath(outside);
    // One link leads to a real folder outside, the other to a target that does not exist. The
    // second matters because an existence check follows the link and reports nothing there.
    ASSERT_TRUE(QFile::link(outside, save + "out"));
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), save + "dangling"));

    EXPECT_TRUE(MakeLocalFolder(save + "a/b/", save));
    EXPECT_TRUE(QFileInfo(save + "a/b").isDir());
    QString why;
    EXPECT_FALSE(MakeLocalFolder(save + "out/x/", save, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(MakeLocalFolder(save + "dangling/x/", save));
    // Climbs out by name instead of by link: from save/a two steps up is the temporary folder
    // itself, where x would appear.
    EXPECT_FALSE(MakeLocalFolder(save + "a/../../x/", save));
    // A refusal must also come before anything is created, so the places the three paths point to
    // are checked as well.
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x")));
}

// Encodes a small real image in memory, so the bytes served pass the same decoder that the
// download uses.
QByteArray Picture(const char *format, QColor colour)
{
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return out;
}

using tvtest::ReadFile;
using tvtest::WriteFile;

// Every file below `dir`, relative, sorted.
QStringList Files(const QString &dir)
{
    QStringList out;
    // Hidden and system entries are included so that leftover temporary files and broken links
    // show up too.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    // The iterator promises no order. The sort is by character code, which puts "Nagy Kép.JPG"
    // before "a.png".
    out.sort();
    return out;
}

// The window layer's decoder: the picture cache's.
bool Decodes(const QByteArray &bytes, QString *reason) { return !DecodePicture(bytes, reason).isNull(); }

// Each test serves the folder web over a local server and mirrors it into save. The library holds
// four pictures on three levels and one text file that must not be fetched; ok.png lies outside it
// for the looping listing.
class ImageDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(web.filePath("lib/a.png"), Picture("png", Qt::red));
        WriteFile(web.filePath("lib/Nagy Kép.JPG"), Picture("jpg", Qt::green));
        WriteFile(web.filePath("lib/notes.txt"), "no picture");
        WriteFile(web.filePath("lib/sub/c.bmp"), Picture("bmp", Qt::blue));
        WriteFile(web.filePath("lib/sub/deeper/d.png"), Picture("png", Qt::white));
        WriteFile(web.filePath("ok.png"), Picture("png", Qt::black));
        // Only the path is set; the folder does not exist until a download creates it.
        save = folder.path("mentes/");
    }
    // Runs one download to its end and returns the success flag carried by its finished signal. A
    // timeout also returns false.
    bool Run(const QString &url, const QString &into)
    {
        TImageDownload::THost h;
        h.Progress = [this](const QString &line) { lines << line; };
        h.PictureDecodes = Decodes;
        TImageDownload d(h);
        // Connected before the start, because an unusable address may finish within the call
        // itself.
        QSignalSpy done(&d, &TImageDownload::finished);
        d.ParseHTMLDirectory(QUrl(url), into);
        if (d.Running())
            d.ParseHTMLDirectory(QUrl(url), into);   // a second press while it runs starts nothing
        // A signal that has already arrived must not be waited for, or the wait would run its full
        // minute for a second one.
        if (done.isEmpty() && !done.wait(60000))
            return false;
        // Also shows that the repeated call did not start a run of its own.
        EXPECT_EQ(done.size(), 1);
        // Copied out because the download object ends with this function.
        downloaded = d.Downloaded;
        return done.value(0).value(0).toBool();
    }

    tvtest::ProgramFolder folder;
    QTemporaryDir web;
    QString save;
    QStringList lines;
    int downloaded = 0;
};

TEST_F(ImageDownloadTest, MirrorsTheTreeAndSkipsPicturesPresent)
{
    tvtest::HttpServer http;
    const QString base = http.Start(web.path());
    ASSERT_FALSE(base.isEmpty());
    ASSERT_TRUE(Run(base + "/lib/", save));
    EXPECT_EQ(Files(save), QStringList({"Nagy Kép.JPG", "a.png", "sub/c.bmp", "sub/deeper/d.png"}));
    // Compares the bytes, so pictures are stored as served and not encoded again.
    for (const QString &f : Files(save))
        EXPECT_EQ(ReadFile(save + f), ReadFile(web.filePath("lib/" + f))) << f.toStdString();
    EXPECT_EQ(downloaded, 4);
    EXPECT_TRUE(lines.contains("------------------------------"));
    EXPECT_TRUE(lines.contains(base + "/lib/sub/deeper/d.png -> " + save + "sub/deeper/d.png"));

    // A second run lists but fetches no picture, and never replaces one.
    WriteFile(save + "a.png", "local copy");
    // Marks where the second run's requests begin in the server's log.
    const int before = http.Requests().size();
    lines.clear();
    // Both the address and the folder are passed without their final slash this time and must
    // still mean the same places.
    ASSERT_TRUE(Run(base + "/lib", save.chopped(1)));
    EXPECT_EQ(downloaded, 0);
    EXPECT_EQ(ReadFile(save + "a.png"), "local copy");
    // Only listings may be requested now: their paths end in a slash, or in /lib for the address
    // as given.
    for (const QString &r : http.Requests().mid(before))
        EXPECT_TRUE(r.endsWith('/') || r.endsWith("/lib")) << r.toStdString();
    // A picture already present is still reported in the progress lines, though it is not counted
    // as downloaded.
    EXPECT_TRUE(lines.contains(base + "/lib/a.png -> " + save + "a.png"));
}

TEST_F(ImageDownloadTest, HostileListingStaysInsideTheSavePathAndEnds)
{
    tvtest::ReplyServer reply;
    const QString base = reply.Start(web.path());
    ASSERT_FALSE(base.isEmpty());
    ASSERT_TRUE(Run(base + "/loop/", save));

    // ok.png at the top and at each of the 16 levels below it; nothing else
    QStringList expected;
    QString level;
    // Builds "ok.png", "deeper/ok.png" and so on. Both ends are included, so a limit of 16 gives
    // 17 entries.
    for (int depth = 0; depth <= ListingMaxDepth; ++depth, level += "deeper/")
        expected << level + "ok.png";
    expected.sort();
    EXPECT_EQ(Files(save), expected);
    // Searches the whole program folder and not just save, since a file that got out would land
    // beside it.
    EXPECT_EQ(Files(folder.path()).filter("escape").size(), 0);
    EXPECT_EQ(Files(folder.path()).filter("mentes/").size(), expected.size());
    // each folder listed once ("./" names the folder itself), none below 16 levels
    EXPECT_EQ(reply.Requests().filter(QRegularExpression("^GET /loop/(deeper/)*$")).size(), ListingMaxDepth + 1);
    EXPECT_EQ(reply.Requests().filter("ok.png").size(), ListingMaxDepth + 1);
    EXPECT_EQ(reply.Requests().filter("escape").size(), 0);
    // The limit is reported once, at the bottom, and not for each level passed on the way.
    EXPECT_EQ(lines.filter("túl mély könyvtár").size(), 1);
    // backslash, encoded backslash, absolute path, another port, a file address: each level
    EXPECT_EQ(lines.filter(QRegularExpression("^Kihagyva: .*escape\\.png \\(")).size(), 5 * (ListingMaxDepth + 1));
}

TEST_F(ImageDownloadTest, FailuresLeaveNoFile)
{
    QTemporaryDir certs;
    // A certificate made for this test, so it is unknown until CaFile names it.
    ASSERT_TRUE(tvtest::MakeCertificate(certs.path()));
    tvtest::ReplyServer reply, tls;
    const QString base = reply.Start(web.path()), secure = tls.Start(web.path(), certs.path());
    ASSERT_FALSE(base.isEmpty());
    ASSERT_FALSE(secure.isEmpty());
    // Keeps the case with the slow picture short; the wait in Run is far longer, so the download's
    // own timeout ends it.
    IniFile().WriteInteger("Download", "TimeoutSec", 2);
    // Each faulty picture gets a folder of its own, whose listing names a good picture first. That
    // shows what happens to files fetched before the failure.
    for (const char *name : {"garbage.png", "truncated.png", "oversized.png", "missing.png", "slow.png"})
        WriteFile(web.filePath(QString("pictures-%1/index.html").arg(name)),
            QString("<a href=\"a.png\">a</a> <a href=\"%1\">x</a>").arg(name).toUtf8());
    for (const char *name : {"garbage.png", "truncated.png", "oversized.png", "missing.png", "slow.png"})
        WriteFile(web.filePath(QString("pictures-%1/a.png").arg(name)), Picture("png", Qt::red));

    // The message tells where it failed: "Get error" for a picture, "Main error" for the first
    // listing, and the last text for an address that is empty or not of a supported kind.
    const struct {
        QString url;
        const char *error;
    } cases[] = {
        {base + "/pictures-garbage.png/", "Get error. A fájlt nem sikerült letölteni. "},
        {base + "/pictures-truncated.png/", "Get error. A fájlt nem sikerült letölteni. "},
        {base + "/pictures-oversized.png/", "Get error. A fájlt nem sikerült letölteni. "},
        {base + "/pictures-missing.png/", "Get error. A fájlt nem sikerült letölteni. "},
        {base + "/pictures-slow.png/", "Get error. A fájlt nem sikerült letölteni. "},
        {base + "/plain/", "Main error. A fájlt nem sikerült letölteni. "},
        {base + "/oversized.html", "Main error. A fájlt nem sikerült letölteni. "},
        {base + "/missing.html", "Main error. A fájlt nem sikerült letölteni. "},
        {secure + "/lib/", "Main error. A fájlt nem sikerült letölteni. "},   // not trusted
        {"ftp://127.0.0.1/lib/", "Az url nincs megadva."},
        {"", "Az url nincs megadva."},
    };
    for (const auto &c : cases) {
        // Starts each case with no files, otherwise an a.png from the case before would be
        // mistaken for this one's.
        QDir(save).removeRecursively();
        folder.errors.clear();
        EXPECT_FALSE(Run(c.url, save)) << c.url.toStdString();
        ASSERT_FALSE(folder.errors.isEmpty()) << c.url.toStdString();
        // Only the beginning is compared, as details of the failure may follow it.
        EXPECT_TRUE(folder.errors.last().startsWith(QString::fromUtf8(c.error))) << folder.errors.last().toStdString();
        const QStringList left = Files(save);
        // a picture before the failing one may stay; the failing one never lands, not even as a temporary file
        EXPECT_TRUE(left.isEmpty() || left == QStringList({"a.png"})) << left.join(", ").toStdString();
    }
    // the same library over HTTPS once its certificate is trusted
    IniFile().WriteString("Download", "CaFile", certs.filePath("cert.pem"));
    // Cleared again so that the four files can only come from this run.
    QDir(save).removeRecursively();
    ASSERT_TRUE(Run(secure + "/lib/", save));
    EXPECT_EQ(Files(save).size(), 4);
}

TEST_F(ImageDownloadTest, DestroyedMidDownloadWritesNothingMore)
{
    tvtest::ReplyServer reply;
    const QString base = reply.Start(web.path());
    ASSERT_FALSE(base.isEmpty());
    WriteFile(web.filePath("lassu/index.html"), "<a href=\"a.png\">a</a><a href=\"slow.png\">s</a>");
    WriteFile(web.filePath("lassu/a.png"), Picture("png", Qt::red));
    // Progress is left unset; a download has to manage without anyone listening.
    TImageDownload::THost h;
    h.PictureDecodes = Decodes;
    auto d = std::make_unique<TImageDownload>(h);
    d->ParseHTMLDirectory(QUrl(base + "/lassu/"), save);
    // Once the slow picture has been requested, a.png is expected to be complete, which fixes the
    // state in which the object is destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.Requests().contains("GET /lassu/slow.png"); }, 15000));
    d.reset();   // the slow picture is still arriving
    // Keeps the event loop turning so that a late reply or timer would have its chance to write
    // something.
    QTest::qWait(300);
    EXPECT_EQ(Files(save), QStringList{"a.png"});
}

TEST_F(ImageDownloadTest, TheButtonReadsTheLibraryFromTheIni)
{
    tvtest::HttpServer http;
    const QString base = http.Start(web.path());
    ASSERT_FALSE(base.isEmpty());
    TMainForm mf;
    QStringList shown, memo;
    // Collects the texts of the main window's message line, while memo receives the download's
    // progress lines.
    QObject::connect(&mf, &TMainForm::errorInfoChanged, [&](const QString &t, bool) { shown << t; });
    mf.KepDownProgress = [&](const QString &line) { memo << line; };
    mf.PictureDecodes = Decodes;

    // No library address is set in the ini yet, so the button reports that and its caption names
    // no host.
    mf.KepDownBtnClick();
    EXPECT_EQ(shown.value(0), "Az url nincs megadva.");
    EXPECT_EQ(mf.KepDownBtnCaption(), "Kép letöltés");

    // The same main form picks up the new address, so the setting is read when needed and not once
    // at construction.
    IniFile().WriteString("Download", "ImageLibraryUrl", base + "/lib/");
    EXPECT_EQ(mf.KepDownBtnCaption(), "Kép letöltés (127.0.0.1)");
    // the save dialog cancelled: nothing happens
    mf.KepDownChooseFile = [](const QString &, std::function<void(const QString &)> chosen) { chosen({}); };
    mf.KepDownBtnClick();
    EXPECT_FALSE(mf.ImageDownload().Running());
    EXPECT_TRUE(http.Requests().isEmpty());

    // confirmed: the folder of the chosen file
    QString proposed;
    mf.KepDownChooseFile = [&](const QString &file, std::function<void(const QString &)> chosen) {
        proposed = file;
        chosen(folder.path("Letöltött/x.bmp"));
    };
    // The main form hands out its own download object, so the spy can be attached before the click
    // starts it.
    QSignalSpy done(&mf.ImageDownload(), &TImageDownload::finished);
    mf.KepDownBtnClick();
    ASSERT_TRUE(done.wait(30000));
    EXPECT_TRUE(done[0][0].toBool());
    // The dialog is offered a file in the default picture folder. Its name is a mere placeholder,
    // as only the folder of the answer is used.
    EXPECT_EQ(proposed, folder.path("Képek/x.bmp"));
    // The chosen folder is remembered with its final slash and without the file name.
    EXPECT_EQ(mf.savepath, folder.path("Letöltött/"));
    EXPECT_EQ(Files(folder.path("Letöltött")).size(), 4);
    EXPECT_TRUE(memo.contains(base + "/lib/a.png -> " + folder.path("Letöltött/a.png")));
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Needed before any test runs, because the downloads depend on an event loop. No widgets are
    // used, so the GUI application is enough.
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
