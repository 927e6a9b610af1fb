/*
 * Base widget of the drawn figures, with the images and the error log they share. A paint rebuilds
 * the cached image through DrawBackGround if BitmapsOk is false, then draws the moving parts, the
 * blink light and the error mark over it. So changes of look or size must drop the cache, while
 * blinking and the error mark only need a repaint. SetOrigin keeps the unrotated geometry from
 * which SetRotation and RestoreOrigin work out the bounds. Figure code runs inside Guard with a
 * label that names the place in the error log.
 */
#include "controls/Abra.h"
#include "common/Colors.h"
#include "common/DelphiFmt.h"
#include "common/Log.h"
#include "common/ProgramDir.h"
#include "common/Win1250.h"
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <stdexcept>

namespace tv {

TColor MapBackColor = 0;
bool DesignerMode = false;
int AntiAliasFactor = 4;

namespace {
// Counts the image rebuilds of all figures together; it has no lock, as widgets paint in the GUI
// thread only.
qint64 g_rebuilds = 0;

QImage drawErrorBmp()
{
    QImage img(14, 14, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPolygon tri({QPoint(6, 1), QPoint(7, 1), QPoint(13, 12), QPoint(0, 12)});
    p.setPen(QColor(0x99, 0x99, 0x99));
    p.setBrush(QColor(0xFF, 0xFF, 0x00));
    p.drawPolygon(tri);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(6, 4, 2, 5);
    p.drawRect(6, 10, 2, 1);
    // The painter has to let go of the image before single pixels are set directly.
    p.end();
    img.setPixel(6, 1, qRgb(0xCC, 0xCC, 0xCC));
    img.setPixel(7, 1, qRgb(0xCC, 0xCC, 0xCC));
    img.setPixel(0, 12, qRgb(0x66, 0x66, 0x99));
    img.setPixel(13, 12, qRgb(0x66, 0x66, 0x99));
    return img;
}

// The colour scale red - yellow - green - blue - purple - red at its sample columns.
QRgb colorBarAt(int x)
{
    static const std::pair<int, QRgb> samples[] = {
        {0, 0xFE0100}, {48, 0xED8300}, {96, 0xBDE500}, {144, 0x3EF600}, {192, 0x00B34B},
        {240, 0x0023DB}, {288, 0x6E0090}, {335, 0xFC0002}};
    // Finds the first sample at or right of x and mixes it with the one before. For x = 24,
    // between 0 and 48, t is 0.5: red goes from 254 and 237 to 246, green from 1 and 131 to 66,
    // and blue stays 0.
    for (size_t i = 1; i < std::size(samples); ++i) {
        if (x <= samples[i].first) {
            const auto [x0, c0] = samples[i - 1];
            const auto [x1, c1] = samples[i];
            const double t = double(x - x0) / double(x1 - x0);
            auto mix = [&](int sh) { return int(std::lround((1 - t) * ((c0 >> sh) & 0xFF) + t * ((c1 >> sh) & 0xFF))); };
            return qRgb(mix(16), mix(8), mix(0));
        }
    }
    // Columns beyond the last sample take its colour.
    return 0xFFFC0002;
}
} // namespace

const QImage &ErrorBmp()
{
    static const QImage img = drawErrorBmp();
    return img;
}

// The scale lying (336×12) or standing (12×336, red at the bottom).
static QImage drawColorBar(bool standing)
{
    QImage i(standing ? 12 : 336, standing ? 336 : 12, QImage::Format_RGB32);
    for (int k = 0; k < 336; ++k)
        for (int j = 0; j < 12; ++j) {
            // Row 335 takes column 0 of the scale, so the standing bar reads upwards.
            if (standing)
                i.setPixel(j, k, colorBarAt(335 - k));
            else
                i.setPixel(k, j, colorBarAt(k));
        }
    return i;
}

const QImage &ColorBarH()
{
    static const QImage img = drawColorBar(false);
    return img;
}

const QImage &ColorBarV()
{
    static const QImage img = drawColorBar(true);
    return img;
}

void WriteErrorLog(const QString &text)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString name = PathJoin(ProgramDir(), QStringLiteral("Log") + now.toString(QStringLiteral("yyMM")) + QStringLiteral(".txt"));
    QFile f(name);
    // A log that cannot be opened is thrown to the caller; ReportFigureError turns that into an
    // entry in the other log.
    if (!f.open(QIODevice::Append | QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + name.toStdString());
    // The text follows the milliseconds directly, so it has to bring its own leading space.
    f.write(ToWin1250(QStringLiteral("abrak ERROR ") + now.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss:zzz")) + text +
                      QStringLiteral("\r\n")));
}

void ReportFigureError(const QString &text)
{
    try {
        WriteErrorLog(text);
    } catch (const std::exception &e) {
        // The line holds both the reason why the first log failed and the text meant for it.
        WriteLog(QString::fromUtf8(e.what()) + ' ' + text);
    }
}

QColor ToQColor(TColor c) { return QColor::fromRgb(ColorToRgba(c) | 0xFF000000u); }

// Reckons with 96 pixels and 72 points to the inch: 9 points give 12 pixels.
int PointsToPixels(double points) { return int(Round(points * 96.0 / 72.0)); }

void DrawShadedLines(QPainter &p, TColor base, int across, int half, int half2, bool rows, int along)
{
    for (int i = 0; i <= across; ++i) {
        // Every line starts from the base colour again, so the shades do not add up.
        TColor c = base;
        if (i < half)
            Lighting(c, i, half);
        else
            Darking(c, i - half, half2);
        p.setPen(ToQColor(c));
        if (rows)
            p.drawLine(0, i, along, i);
        else
            p.drawLine(i, 0, i, along);
    }
}

qint64 TAbra::TotalRebuilds() { return g_rebuilds; }

TAbra::TAbra(QWidget *parent) : QWidget(parent), FAbraColor(0x808080)
{
    // Qt does not clear the widget before a paint; paintEvent has to supply what is seen.
    setAttribute(Qt::WA_NoSystemBackground);
}

TAbra::~TAbra() { TimerStop(); }

void TAbra::GuardFailed(const QString &label, const std::exception &e) const
{
    // The labels end in "name: ", so the object name completes them.
    ReportFigureError(label + objectName() + QStringLiteral("  msg: ") + QString::fromUtf8(e.what()));
}

void TAbra::DoChange()
{
    Guard(" proc: TAbra.DoChange name: ", [&] {
        // The callback runs before the Invalidate, so what it changes on the figure is covered by
        // the same redraw.
        if (OnChange)
            OnChange(this);
        Invalidate();
    });
}

void TAbra::SetActive(bool v)
{
    // Setting the same value again costs neither a callback nor a rebuild.
    if (v != FActive) {
        FActive = v;
        DoChange();
    }
}

void TAbra::SetSzam(const QString &v)
{
    if (v != ASzam) {
        ASzam = v;
        DoChange();
    }
}

void TAbra::SetAbraColor(TColor v) { SetLook(FAbraColor, v); }
void TAbra::SetFrameColor(TColor v) { SetLook(FFRameColor, v); }
void TAbra::SetNoFrame(bool v) { SetLook(FNoFrame, v); }
void TAbra::SetFrameWidth(int v) { SetLook(FFrameWidth, v); }

void TAbra::SetErrorFlag(bool v)
{
    // Drawn over the cached image: the cache stays valid.
    if (v != FErrorFlag) {
        FErrorFlag = v;
        update();
    }
}

void TAbra::SetBlinking(int v)
{
    if (v == FBlinking)
        return;
    Guard(" proc: TAbra.SetBlinking   name: ", [&] {
        // The old timer has to go first: TimerStart does nothing while one is running, and the
        // former rate would stay. The light is switched off too, so a new rate starts from the
        // dark state.
        if (GetTimerRunning()) {
            TimerStop();
            BlinkState = false;
        }
        FBlinking = v;
        // The value picks the time between two flips: 1 gives 500 ms, 2 gives 1000 ms, other
        // values except 0 give 1500 ms.
        if (v == 1)
            TimerStart(500, 500);
        else if (v == 2)
            TimerStart(1000, 1000);
        else if (v != 0)
            TimerStart(1500, 1500);
        else
            BlinkState = false;
        // The light is drawn over the cached image, so a repaint is enough.
        update();
    });
}

// Starts a timer whose first tick may come after another delay than the later ones. With first = 0
// the interval counts from the start, and with both 0 no timer is made. A running timer is left as
// it is.
void TAbra::TimerStart(int first, int interval)
{
    if (GetTimerRunning())
        return;
    FTimerInterval = interval;
    int period = 0;
    if (first != 0) {
        period = first;
        FTimerFirstMessage = true;
    } else if (interval != 0) {
        period = interval;
        FTimerFirstMessage = false;
    }
    if (period == 0)
        return;
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, &TAbra::timerTick);
    }
    timer_->start(period);
    FTimerID = 1;
}

void TAbra::TimerStop()
{
    // The timer exists only while it runs.
    delete timer_;
    timer_ = nullptr;
    FTimerID = 0;
}

void TAbra::timerTick()
{
    // The first tick has used up the starting delay; from here on the timer runs at the regular
    // interval.
    if (FTimerFirstMessage && timer_) {
        FTimerFirstMessage = false;
        timer_->start(FTimerInterval);
    }
    TimerEvent();
}

void TAbra::TimerEvent()
{
    Guard(" proc: TAbra.TimerEvent   name: ", [&] {
        if (FBlinking > 0) {
            // One tick lights the figure and the next darkens it, so a full blink takes two
            // intervals.
            BlinkState = !BlinkState;
            update();
        }
    });
}

void TAbra::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    Guard(" proc: TAbra.SetBounds   name: ", [&] {
        BeforeResize(ALeft, ATop, AWidth, AHeight);
        // The cached image takes the widget's size, so neither side may shrink to nothing.
        AWidth = std::max(AWidth, 2);
        AHeight = std::max(AHeight, 2);
        // For a visible widget setGeometry delivers the resize event at once; the flag keeps
        // resizeEvent from running SizeEvent in addition to the call below.
        inSetBounds_ = true;
        setGeometry(ALeft, ATop, AWidth, AHeight);
        inSetBounds_ = false;
        SizeEvent();
    });
}

void TAbra::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A resize from outside SetBounds (layouts) still invalidates the cache.
    if (!inSetBounds_)
        SizeEvent();
}

void TAbra::SizeEvent() { Invalidate(); }

void TAbra::SetRotation(int v)
{
    if (v == FRotation)
        return;
    Guard(" proc: TAbra.SetRotation   name: ", [&] {
        FRotation = v;
        // The unrotated geometry must be stored before the bounds change. Otherwise the next turn
        // would start from the enlarged square and the figure would grow each time.
        if (!OriginOk)
            SetOrigin();
        if (!DesignerMode) {
            // A square with the diagonal as its side holds the figure at any angle. A 30 by 40
            // figure at (100, 100) gets side 50 and moves to (90, 95), so its centre stays at
            // (115, 120).
            const int side = int(Round(std::sqrt(double(OriginWidth) * OriginWidth + double(OriginHeight) * OriginHeight)));
            SetBounds(OriginLeft - (side - OriginWidth) / 2, OriginTop - (side - OriginHeight) / 2, side, side);
        }
        DoChange();
    });
}

void TAbra::SetOrigin()
{
    // The first geometry is kept until NewOrigin clears the flag.
    if (OriginOk)
        return;
    OriginLeft = x();
    OriginTop = y();
    OriginWidth = width();
    OriginHeight = height();
    OriginOk = true;
    BitmapsOk = false;
    ++lookChanges_;
    // What the last paint found about opacity no longer holds; the next paint sets it anew.
    SetOpaqueFace(false);
}

void TAbra::NewOrigin()
{
    OriginOk = false;
    SetOrigin();
}

void TAbra::RestoreOrigin(int ScrollX, int ScrollY)
{
    // The stored origin itself does not change, so each call counts the scroll from the same
    // place. Before an origin is stored nothing happens.
    if (OriginOk)
        SetBounds(OriginLeft - ScrollX, OriginTop - ScrollY, OriginWidth, OriginHeight);
}

void TAbra::rebuild()
{
    BackGround = QImage(width(), height(), QImage::Format_ARGB32);
    const QColor back = ToQColor(KeyColor());
    BackGround.fill(back);
    {
        // The inner block ends the painter before the pixels are read and the format is changed.
        QPainter p(&BackGround);
        DrawBackGround(p);
    }
    // The free area keeps the page colour and is keyed out.
    const QRgb key = ToQColor(KeyColor()).rgb();   // the figure may have chosen its key while drawing
    bool opaqueOrClear = true, opaque = true;
    for (int y = 0; y < BackGround.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(BackGround.scanLine(y));
        for (int x = 0; x < BackGround.width(); ++x) {
            // This hits every pixel of the key colour, so a figure that draws with that exact
            // colour gets holes there.
            if (line[x] == key)
                line[x] = 0;
            if (qAlpha(line[x]) != 255) {
                opaque = false;
                opaqueOrClear = opaqueOrClear && line[x] == 0;
            }
        }
    }
    // Every pixel opaque or cleared to 0 holds the same values premultiplied;
    // a premultiplied image is blended without a conversion at each paint
    // (animated figures paint it many times a second).
    // An image of opaque pixels only is the same as one without alpha, which
    // the painter copies instead of blending.
    if (opaque)
        BackGround.reinterpretAsFormat(QImage::Format_RGB32);
    else if (opaqueOrClear)
        BackGround.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    // Set only after all steps have succeeded; if the drawing throws, the next paint tries again.
    BitmapsOk = true;
    ++rebuilds_;
    ++g_rebuilds;
}

void TAbra::paintEvent(QPaintEvent *)
{
    if (width() <= 0 || height() <= 0)
        return;
    Guard(PaintLabel(), [&] {
        if (!BitmapsOk)
            rebuild();
        QPainter p(this);
        DrawFace(p);
        // The light goes over the face and the error mark over both, so the mark keeps its colours
        // while the figure blinks.
        if (BlinkState)
            DrawLight(p);
        if (FErrorFlag)
            DrawErrorFlag(p);
        // What is drawn over the image keeps it opaque, so the next paints
        // of the same image need not have the page painted under them.
        SetOpaqueFace(OpaqueBackGround());
    });
}

void TAbra::DrawFace(QPainter &p)
{
    p.drawImage(0, 0, BackGround);
    DrawMoving(p);
}

void TAbra::DrawLight(QPainter &p)
{
    if (!BitmapsOk)
        return;
    // The colour matrix of a 60° hue turn, applied to the figure's own
    // pixels (the keyed-out free area stays out).
    constexpr float c = 0.5f, s = 0.8660254f;
    // Works on a copy, because the cached image is needed unchanged for the dark half of the
    // blink.
    QImage light = BackGround.copy();
    for (int y = 0; y < light.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(light.scanLine(y));
        for (int x = 0; x < light.width(); ++x) {
            const QRgb px = line[x];
            if (qAlpha(px) == 0)
                continue;
            const float r = qRed(px) / 255.0f, g = qGreen(px) / 255.0f, b = qBlue(px) / 255.0f;
            auto ch = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            // Pure red (255, 0, 0) becomes (128, 221, 128). The sums can leave the range, as with
            // the blue of white at about 1.87, so each is clamped. Pixels that are not clear hold
            // plain, unmultiplied colour in each format rebuild can leave, so the channels can be
            // used directly.
            line[x] = qRgba(ch(c * r - s * g + c * b), ch(s * r + c * g - s * b), ch(c * r + c * g + s * b), qAlpha(px));
        }
    }
    p.drawImage(0, 0, light);
}

void TAbra::DrawErrorFlag(QPainter &p) { p.drawImage(1, 1, ErrorBmp()); }

void TAbra::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
    QWidget::mouseDoubleClickEvent(e);
}

void TAbra::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::RightButton && OnRButtonUp)
        OnRButtonUp(this, quint16(e->position().x()), quint16(e->position().y()));
    else if (e->button() == Qt::LeftButton && OnClick && rect().contains(e->position().toPoint()))
        OnClick(this);
    QWidget::mouseReleaseEvent(e);
}

} // namespace tv
