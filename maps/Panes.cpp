/*
 * Implements the widgets that fill map pages: tabs with turnable labels, a web view, a PDF view
 * and a video player. The three content panes pass their address through PaneAddress, which
 * separates URLs from file paths. For video, libvlc's threads write into a sink shared with the
 * widget under the sink's mutex, and queued calls bring the repaint back to the widget's thread. A
 * used player is never stopped in place: it is detached from the widget and handed to a worker,
 * and a new one takes over its last picture and frame count.
 */
#include "maps/Panes.h"
#include "common/Log.h"
#include "common/ProgramDir.h"
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QSet>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <vlc/vlc.h>

namespace tv {

QString PaneAddress(const QString &text)
{
    const QString t = text.trimmed();
    // Only text containing "://" counts as a URL; callers repeat this test on the result to choose
    // between a URL and a local file.
    if (t.contains(QLatin1String("://")))
        return t;
    return NormalizeStoredPath(t);
}

// --- tab bar -------------------------------------------------------------------

void TMapTabBar::SetTurned(bool turned)
{
    turned_ = turned;
    // Turning swaps the width and height of the size hints, so the layout has to ask for them
    // again.
    updateGeometry();
    update();
}

bool TMapTabBar::TextAcross() const { return turned_; }

QSize TMapTabBar::tabSizeHint(int index) const
{
    const QFontMetrics fm(font());
    // A 60 pixel text in a 14 pixel high font without icon gives 76 x 24, and 24 x 76 when turned;
    // a 16 pixel icon makes it 96 x 26.
    const QSize text(fm.horizontalAdvance(tabText(index)) + 16 + (tabIcon(index).isNull() ? 0 : iconSize().width() + 4),
                     std::max(fm.height(), tabIcon(index).isNull() ? 0 : iconSize().height()) + 10);
    return TextAcross() ? text.transposed() : text;
}

void TMapTabBar::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        const QString text = opt.text;
        // The style draws the tab's shape alone; the label is painted by hand below so that it can
        // be rotated.
        opt.text.clear();
        p.drawControl(QStyle::CE_TabBarTabShape, opt);
        p.save();
        const QRectF r = opt.rect;
        // With the origin at the tab's centre, the rotation turns the label in place.
        p.translate(r.center());
        if (TextAcross())
            p.rotate(shape() == QTabBar::RoundedEast ? 90 : -90);
        // In rotated coordinates the sides change roles: a 24 x 76 tab gets a 76 x 24 box starting
        // at (-38, -12).
        const QSizeF box = TextAcross() ? QSizeF(r.height(), r.width()) : r.size();
        QRectF textBox(-box.width() / 2, -box.height() / 2, box.width(), box.height());
        // The tab's picture stands before its text, turned with it.
        if (!opt.icon.isNull()) {
            const QSize is = iconSize();
            const QPixmap pm = opt.icon.pixmap(is);
            p.drawPixmap(QPointF(textBox.left() + 6, -is.height() / 2.0), pm);
            textBox.setLeft(textBox.left() + 6 + is.width());
        }
        // tabTextColor is invalid unless a colour was set for that tab.
        p.setPen(tabTextColor(i).isValid() ? tabTextColor(i) : palette().color(QPalette::WindowText));
        p.drawText(textBox, Qt::AlignCenter, text);
        p.restore();
    }
}

TMapPageControl::TMapPageControl(QWidget *parent, TMapTabBar *bar)
    : QTabWidget(parent), bar_(bar ? bar : new TMapTabBar(this))
{
    // QTabWidget needs its bar installed before any page is added, hence in the constructor.
    setTabBar(bar_);
}

void TMapPageControl::SetTabPlacement(int alignment)
{
    static const QTabWidget::TabPosition pos[] = {North, South, West, East};
    const int a = std::clamp(alignment, 0, 7);
    // Each side owns two consecutive values: 4 is West upright, 5 is West turned, and 9 is clamped
    // to 7, East turned.
    setTabPosition(pos[a / 2]);
    // Odd placements turn the tab texts by 90°; even ones keep them upright.
    bar_->SetTurned(a % 2 == 1);
}

// --- web -------------------------------------------------------------------------

namespace {
// Answers script dialogs at once so that a page cannot open a modal window: confirm and prompt act
// as cancelled, and console output is dropped.
class QuietPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}
};
} // namespace

TWebBrowser::TWebBrowser(QWidget *parent) : QWidget(parent), view_(new QWebEngineView(this))
{
    auto *page = new QuietPage(view_);
    // A feature request stays pending until it is answered, so each one is denied immediately.
    connect(page, &QWebEnginePage::featurePermissionRequested, page,
            [page](const QUrl &origin, QWebEnginePage::Feature feature) {
                page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    view_->setPage(page);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(view_);
    setFocusPolicy(Qt::NoFocus);
}

void TWebBrowser::Navigate(const QString &address)
{
    const QString a = PaneAddress(address);
    view_->setUrl(a.contains(QLatin1String("://")) ? QUrl(a) : QUrl::fromLocalFile(a));
}

// --- PDF -------------------------------------------------------------------------

TPdfPane::TPdfPane(QWidget *parent) : QWidget(parent), doc_(new QPdfDocument(this)), view_(new QPdfView(this))
{
    view_->setDocument(doc_);
    view_->setPageMode(QPdfView::PageMode::MultiPage);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(view_);
    setFocusPolicy(Qt::NoFocus);
}

// Leaves error untouched on success; on failure it becomes the error's name and the resolved path.
bool TPdfPane::Load(const QString &fileName, QString &error)
{
    const QString path = PaneAddress(fileName);
    const QPdfDocument::Error e = doc_->load(path);
    if (e == QPdfDocument::Error::None)
        return true;
    // The order must follow the values of QPdfDocument::Error, which index this table; values
    // outside 0 to 6 read as Unknown.
    static const char *const texts[] = {"None", "Unknown", "DataNotYetAvailable", "FileNotFound", "InvalidFileFormat",
                                        "IncorrectPassword", "UnsupportedSecurityScheme"};
    const int k = int(e);
    error = QString::fromLatin1(k >= 0 && k < 7 ? texts[k] : "Unknown") + QStringLiteral(": ") + path;
    return false;
}

// --- video -----------------------------------------------------------------------

namespace {
// Created on first use. A null result from a failed start is kept too, so later calls do not try
// again.
libvlc_instance_t *vlcInstance()
{
    // One instance per program; no audio, no video output window of its own.
    static libvlc_instance_t *inst = [] {
        const char *args[] = {"--no-audio", "--quiet", "--no-xlib"};
        return libvlc_new(int(std::size(args)), args);
    }();
    return inst;
}
} // namespace

// libvlc keeps its last error per thread, so this must be called on the thread where the failure
// happened.
QString TVlcPlayer::InitError()
{
    const char *e = libvlc_errmsg();
    return e ? QString::fromUtf8(e) : QStringLiteral("libvlc");
}

// The callbacks' side of a player. The widget may be gone while its old
// player is still being stopped; `owner` is cleared under the lock then.
struct TVlcSink {
    // Guards all the fields below. It is taken in lockCb and released in unlockCb, so it stays
    // held while libvlc writes a picture.
    QMutex mutex;
    QImage buffer;   // written by libvlc's threads
    QImage frame;    // the last complete frame
    int frames = 0;
    TVlcPlayer *owner = nullptr;
};

namespace {
// A pool of its own lets WaitForReleases wait for player shutdowns alone.
QThreadPool &releasePool()
{
    static QThreadPool pool;
    return pool;
}
} // namespace

TVlcPlayer::TVlcPlayer(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // paintEvent covers the whole rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    newPlayer();
}

TVlcPlayer::~TVlcPlayer() { retirePlayer(); }

void TVlcPlayer::newPlayer()
{
    retirePlayer();
    libvlc_instance_t *inst = vlcInstance();
    if (!inst)
        return;
    // Each player gets its own sink, because the retired one may still be writing into the old
    // sink.
    auto sink = std::make_shared<TVlcSink>();
    sink->owner = this;
    if (sink_) {
        QMutexLocker lock(&sink_->mutex);
        sink->frame = sink_->frame;   // the pane keeps its picture until a new frame comes
        // The count carries on across players, which lets Play compare it with an earlier value.
        sink->frames = sink_->frames;
    }
    player_ = libvlc_media_player_new(inst);
    sink_ = sink;
    if (player_) {
        // libvlc gets a bare pointer; sink_, and later the release job, keep the object alive for
        // it.
        libvlc_video_set_callbacks(player_, &TVlcPlayer::lockCb, &TVlcPlayer::unlockCb, &TVlcPlayer::displayCb,
                                   sink.get());
        libvlc_video_set_format_callbacks(player_, &TVlcPlayer::formatCb, nullptr);
    }
}

void TVlcPlayer::retirePlayer()
{
    if (sink_) {
        QMutexLocker lock(&sink_->mutex);
        sink_->owner = nullptr;
    }
    if (!player_)
        return;
    // Clearing player_ here makes a second call harmless, such as the destructor's after a failed
    // newPlayer.
    libvlc_media_player_t *player = std::exchange(player_, nullptr);
    // The stop can block until libvlc's threads finish, and these may need the sink's mutex, so it
    // runs on the worker with no lock held. The captured sink outlives the release.
    releasePool().start([player, sink = sink_] {
        libvlc_media_player_stop(player);
        libvlc_media_player_release(player);   // no callback reaches the sink after this
        (void)sink;
    });
}

bool TVlcPlayer::WaitForReleases(int msecs) { return releasePool().waitForDone(msecs); }

unsigned TVlcPlayer::formatCb(void **opaque, char *chroma, unsigned *width, unsigned *height, unsigned *pitches,
                              unsigned *lines)
{
    auto *sink = static_cast<TVlcSink *>(*opaque);
    // The chroma is four characters without a terminator; RV32 matches the 32-bit pixels of
    // Format_RGB32.
    memcpy(chroma, "RV32", 4);
    QMutexLocker lock(&sink->mutex);
    sink->buffer = QImage(int(*width), int(*height), QImage::Format_RGB32);
    // The pitch is in bytes: a 640 x 480 picture gives 2560 and 480 lines.
    pitches[0] = unsigned(sink->buffer.bytesPerLine());
    lines[0] = *height;
    return 1;
}

void *TVlcPlayer::lockCb(void *opaque, void **planes)
{
    auto *sink = static_cast<TVlcSink *>(opaque);
    sink->mutex.lock();
    planes[0] = sink->buffer.bits();
    return nullptr;
}

void TVlcPlayer::unlockCb(void *opaque, void *, void *const *)
{
    auto *sink = static_cast<TVlcSink *>(opaque);
    // A deep copy keeps the shown frame apart from the memory the next picture is written to.
    sink->frame = sink->buffer.copy();
    ++sink->frames;
    sink->mutex.unlock();
}

void TVlcPlayer::displayCb(void *opaque, void *)
{
    auto *sink = static_cast<TVlcSink *>(opaque);
    QMutexLocker lock(&sink->mutex);
    // Posted under the lock: the widget cannot go in between, and a posted
    // call dies with it.
    if (TVlcPlayer *self = sink->owner)
        QMetaObject::invokeMethod(self, [self] {
            // Runs on the widget's thread, where update() must be called.
            self->update();
            emit self->frameReady();
        }, Qt::QueuedConnection);
}

QImage TVlcPlayer::LastFrame() const
{
    if (!sink_)
        return {};
    QMutexLocker lock(&sink_->mutex);
    return sink_->frame;
}

int TVlcPlayer::Frames() const
{
    if (!sink_)
        return 0;
    QMutexLocker lock(&sink_->mutex);
    return sink_->frames;
}

void TVlcPlayer::Play(const QString &mrl, int timeoutMs)
{
    if (!player_)
        return;
    mrl_ = mrl;
    const QString a = PaneAddress(mrl);
    // libvlc_media_new_location expects a URL, so a local path is turned into a file URL.
    const QByteArray loc = (a.contains(QLatin1String("://")) ? a : QUrl::fromLocalFile(a).toString()).toUtf8();
    // Setting a media stops the one before, which may block: a used player goes to the worker.
    if (libvlc_media_t *before = libvlc_media_player_get_media(player_)) {
        // The getter returns a reference of its own that must be released; it served only to tell
        // whether the player was used.
        libvlc_media_release(before);
        newPlayer();
        if (!player_)
            return;
    }
    libvlc_media_t *m = libvlc_media_new_location(vlcInstance(), loc.constData());
    if (!m)
        return;
    libvlc_media_player_set_media(player_, m);
    // The player holds its own reference to the media now.
    libvlc_media_release(m);
    paused_ = false;
    // The count is not reset per stream: if it stands at 500, only 501 or more proves that this
    // one delivered a picture.
    const int framesBefore = Frames();
    libvlc_media_player_play(player_);   // returns at once; the stream starts on libvlc's threads
    QTimer::singleShot(timeoutMs, this, [this, mrl, framesBefore] {
        // A later Play with another address makes this check void.
        if (mrl_ != mrl || Frames() > framesBefore)
            return;
        const libvlc_state_t st = libvlc_media_player_get_state(player_);
        if (st == libvlc_Playing && Frames() > framesBefore)
            return;
        static QSet<QString> logged;
        // Each address is logged once per program run, while playFailed is emitted on every
        // failure.
        if (!logged.contains(mrl)) {
            logged.insert(mrl);
            WriteLog(QStringLiteral("A videó nem indult el: ") + mrl);
        }
        emit playFailed(mrl);
    });
}

void TVlcPlayer::Pause()
{
    // IsPlaying is also true for a paused player, so paused_ is what prevents a second pause.
    if (player_ && IsPlaying() && !paused_) {
        libvlc_media_player_set_pause(player_, 1);
        paused_ = true;
    }
}

void TVlcPlayer::Resume()
{
    if (player_ && paused_) {
        libvlc_media_player_set_pause(player_, 0);
        paused_ = false;
    }
}

void TVlcPlayer::Stop()
{
    // The replacement inherits the last frame, so the picture stays visible after a stop.
    if (player_)
        newPlayer();   // the stop itself runs on the worker
    paused_ = false;
}

bool TVlcPlayer::IsPlaying() const
{
    if (!player_)
        return false;
    const libvlc_state_t st = libvlc_media_player_get_state(player_);
    return st == libvlc_Playing || st == libvlc_Opening || st == libvlc_Buffering || st == libvlc_Paused;
}

bool TVlcPlayer::IsPaused() const { return paused_; }

// Saves the frame at the video's own size; returns false before the first frame or when writing
// fails.
bool TVlcPlayer::TakeSnapshot(const QString &fileName) const
{
    const QImage f = LastFrame();
    return !f.isNull() && f.save(fileName, "JPG");
}

void TVlcPlayer::Command(int n, const QString &mrl, const QString &snapshotDir)
{
    // Acts on changes only: 3, 3 takes one snapshot, while 3, 0, 3 takes two.
    if (n == OldCtrl)
        return;
    OldCtrl = n;
    switch (n) {
    case 0: Pause(); break;
    case 1:
        if (paused_)
            Resume();
        else if (!IsPlaying())
            Play(mrl);
        break;
    case 2:
        // Stop leaves a player without media, so Play starts on it directly, even for the same
        // address.
        Stop();
        Play(mrl);
        break;
    case 3: {
        QDir().mkpath(snapshotDir);
        TakeSnapshot(PathJoin(snapshotDir, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) +
                                               QStringLiteral(".jpg")));
        break;
    }
    default: break;
    }
}

void TVlcPlayer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QImage f = LastFrame();
    if (f.isNull()) {
        // The placeholder until a frame arrives.
        p.fillRect(rect(), Qt::black);
        p.setPen(Qt::gray);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    // The frame is stretched to the pane without keeping its proportions.
    p.drawImage(rect(), f);
}

} // namespace tv
