#pragma once
// TAbra: the base of the screen figures on map pages. A figure keeps a cached
// image of itself (BackGround) rebuilt only when its look changed, one timer
// that runs only while it blinks or animates, a blink overlay drawn through a
// colour matrix, an error flag, a rotation that squares the control, and the
// origin rectangle that zoom, scroll and designer put it back to.

#include "common/DelphiFmt.h"
#include <QImage>
#include <QWidget>
#include <exception>
#include <functional>

class QTimer;
class QPainter;

namespace tv {

enum TShapeType { tst_Rectangle, tst_Circle, tst_RoundRectangle, tst_Triangle, tst_LineLeft, tst_LineRight,
                  tst_Polygon, tst_Cso, tst_Pie };

// Background colour of the page shown (the figures' transparent colour),
// written at every page change; and the designer's flag.
extern TColor MapBackColor;
extern bool DesignerMode;
extern int AntiAliasFactor;

// The shared bitmaps, drawn from their descriptions at first use.
const QImage &ErrorBmp();
const QImage &ColorBarH();
const QImage &ColorBarV();

// One line "abrak ERROR <time> <text>" in Log<yymm>.txt of the program folder;
// throws when the file cannot be written.
void WriteErrorLog(const QString &text);
// WriteErrorLog from inside a figure's event: a log that cannot be written
// goes to the main log instead of escaping the event handler.
void ReportFigureError(const QString &text);

// A TColor as an opaque QColor (system colours resolved).
QColor ToQColor(TColor c);
// Font sizes are points at 96 DPI: the pixel size of a point size, so texts
// fit the stored pixel boxes on any screen.
int PointsToPixels(double points);
// The round look of pipes and bars: lines 0..across, lighter toward the
// middle (Lighting over half, Darking over half2 from the middle on), each
// `along` long; rows when `rows`, else columns.
void DrawShadedLines(QPainter &p, TColor base, int across, int half, int half2, bool rows, int along);

class TAbra : public QWidget {
    Q_OBJECT
public:
    explicit TAbra(QWidget *parent = nullptr);
    ~TAbra() override;

    bool Active() const { return FActive; }
    void SetActive(bool v);
    TColor AbraColor() const { return FAbraColor; }
    void SetAbraColor(TColor v);
    QString Szam() const { return ASzam; }
    void SetSzam(const QString &v);
    int Blinking() const { return FBlinking; }
    void SetBlinking(int v);
    bool ErrorFlag() const { return FErrorFlag; }
    void SetErrorFlag(bool v);
    int Rotation() const { return FRotation; }
    virtual void SetRotation(int v);
    TColor FrameColor() const { return FFRameColor; }
    void SetFrameColor(TColor v);
    bool NoFrame() const { return FNoFrame; }
    void SetNoFrame(bool v);
    int FrameWidth() const { return FFrameWidth; }
    void SetFrameWidth(int v);

    std::function<void(TAbra *)> OnChange;
    std::function<void(TAbra *, int x, int y)> OnRButtonUp;
    std::function<void(QObject *)> OnClick;
    std::function<void(QObject *)> OnDblClick;

    // The one way bounds change: BeforeResize, at least 2×2, SizeEvent.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    bool GetTimerRunning() const { return FTimerID != 0; }
    void TimerStart(int first, int interval);
    void TimerStop();
    // One tick of the figure's timer (blinking; descendants animate).
    virtual void TimerEvent();

    void SetOrigin();
    void NewOrigin();
    void RestoreOrigin(int ScrollX, int ScrollY);
    bool OriginTaken() const { return OriginOk; }
    QRect Origin() const { return QRect(OriginLeft, OriginTop, OriginWidth, OriginHeight); }

    bool BlinkOn() const { return BlinkState; }
    bool CacheValid() const { return BitmapsOk; }
    // How often the cached image was rebuilt (only changed figures rebuild).
    int Rebuilds() const { return rebuilds_; }
    static qint64 TotalRebuilds();
    int TimerInterval() const { return FTimerInterval; }

protected:
    virtual void SizeEvent();
    virtual void BeforeResize(int &ALeft, int &ATop, int &AWidth, int &AHeight) {}
    // Draws the figure into BackGround (already W×H, filled with MapBackColor).
    virtual void DrawBackGround(QPainter &p) {}
    // The failure label of this figure's painting.
    virtual const char *PaintLabel() const { return " proc: TAbra.Paint   name: "; }
    // Moving parts drawn over the cached image.
    virtual void DrawMoving(QPainter &p) {}
    // The colour the cached image starts filled with and that is keyed out
    // (the page colour; the bend keys black).
    virtual TColor KeyColor() const { return MapBackColor; }
    // Draws the cached image and the moving parts; a figure with a cheaper
    // way to the same pixels overrides it.
    virtual void DrawFace(QPainter &p);
    void DoChange();
    void Invalidate()
    {
        BitmapsOk = false;
        ++lookChanges_;
        SetOpaqueFace(false);
        update();
    }
    // Whether the next paint covers every pixel opaquely: Qt then leaves out
    // the page under the figure. Cleared before any paint that rebuilds the
    // cached image (its coverage is known only after the build).
    void SetOpaqueFace(bool v)
    {
        if (testAttribute(Qt::WA_OpaquePaintEvent) != v)
            setAttribute(Qt::WA_OpaquePaintEvent, v);
    }

    // Counts the invalidations: images built since the last one show the current look.
    qint64 LookChanges() const { return lookChanges_; }
    // Stores a changed value of the look and invalidates the cached image.
    template <class T> void SetLook(T &field, const T &v)
    {
        if (field != v) {
            field = v;
            Invalidate();
        }
    }
    // Runs f; a failure goes to the figures' log with the label.
    template <class F> void Guard(const char *label, F &&f);
    void GuardFailed(const QString &label, const std::exception &e) const;

    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

    QImage BackGround;
    // Every pixel of BackGround is opaque: rebuild gives such an image the
    // format without alpha.
    bool OpaqueBackGround() const { return BackGround.format() == QImage::Format_RGB32; }
    bool BitmapsOk = false;
    qint64 lookChanges_ = 0;
    TColor FAbraColor;
    bool FErrorFlag = false;
    TColor FFRameColor = 0;
    bool FNoFrame = false;
    int FFrameWidth = 0;
    int FRotation = 0;
    bool FActive = false;
    QString ASzam;
    int OriginLeft = 0, OriginTop = 0, OriginWidth = 0, OriginHeight = 0;
    bool OriginOk = false;
    bool BlinkState = false;

    // Rebuilds BackGround through DrawBackGround (figures with a paint of their own).
    void rebuild();
    void DrawLight(QPainter &p);
    void DrawErrorFlag(QPainter &p);

private:
    void timerTick();

    QTimer *timer_ = nullptr;   // exists only while the figure blinks or animates
    int FTimerID = 0;
    bool FTimerFirstMessage = false;
    int FTimerInterval = 0;
    int FBlinking = 0;
    int rebuilds_ = 0;
    bool inSetBounds_ = false;
};

// The label is made a string only on failure: paints run through here many
// times a second.
template <class F> void TAbra::Guard(const char *label, F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        GuardFailed(QString::fromLatin1(label), e);
    }
}

} // namespace tv
