#pragma once
// Panes of map pages: the tabbed page control, the web page, the PDF
// document and the video player.

#include <QImage>
#include <QMutex>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <memory>

struct libvlc_instance_t;
struct libvlc_media_player_t;
class QWebEngineView;
class QPdfDocument;
class QPdfView;

namespace tv {

// A tab bar that draws its texts upright or turned by 90°, on any side.
class TMapTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TMapTabBar(QWidget *parent = nullptr) : QTabBar(parent) {}
    void SetTurned(bool turned);
    bool Turned() const { return turned_; }
    // The texts are drawn turned by 90°.
    bool TextAcross() const;

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent *) override;

private:
    bool turned_ = false;
};

// The page control of a '1' row with ControlType2 2: one tab per caption line.
class TMapPageControl : public QTabWidget {
    Q_OBJECT
public:
    // bar: a tab bar of a derived kind; nullptr makes a plain TMapTabBar.
    explicit TMapPageControl(QWidget *parent = nullptr, TMapTabBar *bar = nullptr);
    // Alignment 0..7: top, top turned, bottom, bottom turned, left, left
    // turned, right, right turned.
    void SetTabPlacement(int alignment);
    TMapTabBar *Bar() const { return bar_; }

private:
    TMapTabBar *bar_;
};

// The web pane: script errors and dialogs never show, nothing is permitted.
class TWebBrowser : public QWidget {
    Q_OBJECT
public:
    explicit TWebBrowser(QWidget *parent = nullptr);
    void Navigate(const QString &address);
    QWebEngineView *View() const { return view_; }

private:
    QWebEngineView *view_;
};

// The PDF pane. Load() tells whether the document opened.
class TPdfPane : public QWidget {
    Q_OBJECT
public:
    explicit TPdfPane(QWidget *parent = nullptr);
    bool Load(const QString &fileName, QString &error);
    QPdfDocument *Document() const { return doc_; }

private:
    QPdfDocument *doc_;
    QPdfView *view_;
};

struct TVlcSink;

// The video pane over libvlc: one libvlc instance per program, frames
// through the video callbacks into an image this widget paints. Stopping a
// player can take seconds (a camera that never answers), so players are
// stopped and released on a worker thread; the widget goes at once.
class TVlcPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TVlcPlayer(QWidget *parent = nullptr);
    ~TVlcPlayer() override;
    // False when libvlc could not start (the page shows a substitute).
    bool Ok() const { return player_ != nullptr; }
    static QString InitError();

    int OldCtrl = 0;
    // Starts playing without waiting; a stream that has not started within
    // the time-out counts as failed (logged once per address).
    void Play(const QString &mrl, int timeoutMs = 1000);
    void Pause();
    void Resume();
    void Stop();
    bool IsPlaying() const;
    bool IsPaused() const;
    // Saves the last frame as a JPEG; false without a frame.
    bool TakeSnapshot(const QString &fileName) const;
    QImage LastFrame() const;
    int Frames() const;
    // Command n of the value push (0 pause, 1 resume/play, 2 restart, 3 snapshot).
    void Command(int n, const QString &mrl, const QString &snapshotDir);
    // Waits up to `msecs` for the players handed to the worker to be released.
    static bool WaitForReleases(int msecs);

signals:
    void frameReady();
    void playFailed(const QString &mrl);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    static void *lockCb(void *opaque, void **planes);
    static void unlockCb(void *opaque, void *picture, void *const *planes);
    static void displayCb(void *opaque, void *picture);
    static unsigned formatCb(void **opaque, char *chroma, unsigned *width, unsigned *height, unsigned *pitches,
                             unsigned *lines);

    // A new player on a new sink; the old one, if any, goes to the worker.
    void newPlayer();
    void retirePlayer();

    libvlc_media_player_t *player_ = nullptr;
    std::shared_ptr<TVlcSink> sink_;   // what libvlc's threads write; lives until the player is released
    QString mrl_;
    bool paused_ = false;
};

// An address or file of a row: web addresses as they are, files through the
// stored-path normalisation.
QString PaneAddress(const QString &text);

} // namespace tv
