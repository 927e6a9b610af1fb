// The panes of map pages against real peers: a local HTTP server for the web
// pane, PDF files written here, and libvlc playing a raw-video clip.
#include "MapFixture.h"
#include "maps/Panes.h"
#include "maps/PictureLibrary.h"
#include <QBuffer>
#include <QElapsedTimer>
#include <QPointer>
#include <QApplication>
#include <QFile>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPainter>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace tv;

namespace {
class Panes : public tvtest::MapFixture {};

// Serves one page whose script fails and opens dialogs.
class HttpPeer : public QTcpServer {
public:
    int requests = 0;
    HttpPeer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    s->readAll();
                    ++requests;
                    const QByteArray body = "<html><head><title>Lap</title></head><body>"
                                            "<script>alert('x'); nincsilyen();</script>ok</body></html>";
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString url() const { return "http://127.0.0.1:" + QString::number(serverPort()) + "/lap.html"; }
};

void writePdf(const QString &file)
{
    QPdfWriter w(file);
    QPainter p(&w);
    p.drawText(100, 100, "Dokumentum");
}

// A raw YUV4MPEG2 clip of 16×16 frames: VLC's raw-video demuxer reads it without a codec.
void writeClip(const QString &file, int frames)
{
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write("YUV4MPEG2 W16 H16 F25:1 Ip A1:1 C420jpeg\n");
    for (int i = 0; i < frames; ++i) {
        f.write("FRAME\n");
        f.write(QByteArray(256, char(200)));
        f.write(QByteArray(64, char(90)));
        f.write(QByteArray(64, char(240)));
    }
}
} // namespace

TEST_F(Panes, WebPaneLoadsWithoutDialogsAndDefaultSize)
{
    HttpPeer peer;
    const int web = addControl({{"ControlType2", 3}, {"Caption", peer.url()}, {"Width", Variant()}});
    mf->SetZoom(150);
    auto *pane = qobject_cast<TWebBrowser *>(control(map1, name(map1, web)));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->size(), QSize(320, 240));
    EXPECT_EQ(column(web, "Width").toInt(), 320);
    EXPECT_EQ(column(web, "Height").toInt(), 240);
    QSignalSpy loaded(pane->View(), &QWebEngineView::loadFinished);
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_GE(peer.requests, 1);
    EXPECT_EQ(pane->View()->title(), "Lap");
    for (QWidget *w : QApplication::topLevelWidgets())   // no dialog opened
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
}

TEST_F(Panes, PdfPaneOrItsSubstitute)
{
    writePdf(pf.path("doc.pdf"));
    const int good = addControl({{"ControlType2", 5}, {"Caption", "doc.pdf"}});   // relative: the program folder
    const int missing = addControl({{"ControlType2", 5}, {"Caption", "nincs.pdf"}, {"ClickOperation", 1}});
    mf->SetZoom(100);
    auto *pane = qobject_cast<TPdfPane *>(control(map1, name(map1, good)));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->Document()->pageCount(), 1);
    auto *sub = qobject_cast<TBlinkText *>(control(map1, name(map1, missing)));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->Caption(), "nincs.pdf");
    EXPECT_EQ(sub->FontPoints(), 12);
    EXPECT_EQ(sub->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(errors.contains(QStringLiteral("Hiba a pdf megjelenítő inicializálásakor. FileNotFound: ") +
                                pf.path("nincs.pdf")));
    // The pane belongs to its page: a zoom frees it with the other controls.
    QPointer<TPdfPane> old = pane;
    mf->SetZoom(120);
    EXPECT_TRUE(old.isNull());
}

TEST_F(Panes, PageControlTabs)
{
    // Tab pictures: a file on disk (its library row is garbage, so the file
    // serves), a missing file (no picture, one message), a picture kept only
    // in the design database under a Windows folder name.
    TPictureList cache;
    cache.PictureLibrary = DesignPictureLibrary();
    SetPictureList(&cache);
    QImage red(8, 8, QImage::Format_RGB32), blue(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    ASSERT_TRUE(red.save(pf.path("a.bmp"), "BMP"));
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    blue.save(&buf, "BMP");
    const QString folder = "C:" + QString(pf.path()).replace('/', '\\');
    dm->Connection->Execute("insert into Picture (FileName, Directory, Picture) values (?, ?, ?)",
                            {"C.BMP", folder.toUpper(), bmp});
    dm->Connection->Execute("insert into Picture (FileName, Directory, Picture) values (?, ?, ?)",
                            {"a.bmp", folder, QByteArray("nem kép")});
    const int pc = addControl({{"ControlType2", 2}, {"Caption", "Első\r\nMásodik\r\nHarmadik\r\nNegyedik"},
                               {"Files", "a.bmp\r\nb.bmp\r\nc.bmp"}, {"PageIndex", 1}, {"Alignment", 5},
                               {"Width", 300}, {"Height", 500}});
    const int child = addControl({{"ParentID", pc}, {"ParentPageIndex", 2}, {"ZOrder", 1}});
    mf->SetZoom(100);
    auto *tabs = qobject_cast<TMapPageControl *>(control(map1, name(map1, pc)));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::West);
    EXPECT_TRUE(tabs->Bar()->Turned());
    const auto iconPixel = [&](int i) {
        const QImage img = tabs->tabIcon(i).pixmap(32, 32).toImage();
        return img.isNull() ? QColor() : img.pixelColor(16, 16);
    };
    EXPECT_EQ(iconPixel(0), QColor(Qt::red));
    EXPECT_FALSE(iconPixel(1).isValid());
    EXPECT_EQ(iconPixel(2), QColor(Qt::blue));
    EXPECT_FALSE(iconPixel(3).isValid());
    EXPECT_EQ(tabs->iconSize(), QSize(32, 32));
    QStringList reports = (errors + pf.errors).filter("Hiba a kép beolvasásakor.");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith("Hiba a kép beolvasásakor. b.bmp  ")) << reports[0].toStdString();
    // The turned bar shows the picture before the text: red near the tab's start.
    tabs->show();
    const QImage bar = tabs->Bar()->grab().toImage();
    const QRect r0 = tabs->Bar()->tabRect(0);
    EXPECT_EQ(bar.pixelColor(r0.center().x(), r0.bottom() - 6 - 16), QColor(Qt::red));
    SetPictureList(nullptr);
    QWidget *c = tabs->widget(2)->findChild<QWidget *>(name(map1, child));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pos(), QPoint(10, 10));   // no page offsets inside a tab
    EXPECT_EQ(mf->MapControls.FindID(child)->Parent, tabs->widget(2));
}

TEST_F(Panes, VideoPaneCommands)
{
    writeClip(pf.path("clip.y4m"), 50);
    addVar(501, "B", "cmd", 1);
    const int video = addControl({{"ControlType2", 10}, {"Caption", "clip.y4m"}, {"CaptionValue", "B.cmd"}});
    mf->SetZoom(100);
    auto *v = qobject_cast<TVlcPlayer *>(control(map1, name(map1, video)));
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->Ok());
    QSignalSpy frames(v, &TVlcPlayer::frameReady);
    mf->TerkepFrissites();   // 1: play, without waiting for the stream
    EXPECT_EQ(v->OldCtrl, 1);
    ASSERT_TRUE(frames.wait(10000));
    EXPECT_EQ(v->LastFrame().size(), QSize(16, 16));
    mf->TerkepFrissites();   // the same value again: nothing
    EXPECT_EQ(v->OldCtrl, 1);

    mf->Vars->GetVarByID(501)->Value = TVarValue(3.0);
    mf->TerkepFrissites();   // 3: a snapshot of the last frame
    const QStringList shots = QDir(pf.path("SnapShots")).entryList({"*.jpg"});
    EXPECT_EQ(shots.size(), 1);

    // A file that does not exist: the play command still returns at once and the pane stays.
    TVlcPlayer missing;
    QSignalSpy failed(&missing, &TVlcPlayer::playFailed);
    missing.Play(pf.path("nincs.y4m"), 300);
    EXPECT_TRUE(failed.wait(5000));
    EXPECT_TRUE(missing.LastFrame().isNull());
}

TEST_F(Panes, AStalledCameraNeverHoldsTheWindow)
{
    // A network camera that accepts and never answers: stopping its player
    // waits seconds inside libvlc.
    QTcpServer camera;
    ASSERT_TRUE(camera.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> asked;
    auto requestArrives = [&] {
        return QTest::qWaitFor([&] {
            while (QTcpSocket *s = camera.nextPendingConnection())
                asked << s;
            for (QTcpSocket *s : asked)
                if (s->bytesAvailable() > 0) {
                    s->readAll();
                    return true;
                }
            return false;
        }, 10000);
    };
    addVar(502, "B", "cam", 1);
    const int video = addControl({{"ControlType2", 10}, {"CaptionValue", "B.cam"},
                                  {"Caption", "rtsp://127.0.0.1:" + QString::number(camera.serverPort()) + "/cam"}});
    mf->SetZoom(100);
    QPointer<TVlcPlayer> v = qobject_cast<TVlcPlayer *>(control(map1, name(map1, video)));
    ASSERT_TRUE(v && v->Ok());
    mf->TerkepFrissites();   // 1: play
    ASSERT_TRUE(requestArrives());

    // 2: restart, through the value push.
    mf->Vars->GetVarByID(502)->Value = TVarValue(2.0);
    QElapsedTimer t;
    t.start();
    mf->TerkepFrissites();
    EXPECT_LT(t.elapsed(), 100);
    EXPECT_EQ(v->OldCtrl, 2);
    ASSERT_TRUE(requestArrives());   // the new player asks again

    // A zoom rebuild: the pane is gone from the page at once.
    t.restart();
    mf->SetZoom(110);
    EXPECT_LT(t.elapsed(), 100);
    EXPECT_TRUE(v.isNull());
    EXPECT_NE(control(map1, name(map1, video)), nullptr);

    // The worker gets the players released once the camera hangs up.
    for (QTcpSocket *s : asked)
        s->abort();
    EXPECT_TRUE(TVlcPlayer::WaitForReleases(20000));
}

int main(int argc, char **argv)
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
