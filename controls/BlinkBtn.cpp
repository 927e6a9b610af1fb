/*
 * Draws a speed button with a header above its caption and a glow that comes and goes while it
 * blinks. The timer calls TimerEvent, which flips BlinkState and asks for a repaint; DrawButton
 * then splits the height between the two texts, draws them and lays the glow on last. The setters
 * only store and call update(). Setters, ticks and painting run inside guard, so a std::exception
 * ends in an error report instead of reaching Qt's event loop.
 */
#include "controls/BlinkBtn.h"
#include "controls/Abra.h"
#include "controls/BlinkTimer.h"
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <stdexcept>

namespace tv {

int BtnHeaderHeight(int clientHeight, int headerSize, int captionSize)
{
    // Two zero sizes would divide by zero, so the header gets no height. Otherwise sizes 8 and 12
    // in a height of 40 give 40 * 8 / 20 = 16.
    if (headerSize + captionSize == 0)
        return 0;
    return MulDiv(clientHeight, headerSize, headerSize + captionSize);
}

// Catches std::exception and its descendants; anything else thrown passes through. The label is
// joined directly to the object name, hence its trailing space.
template <class F> void TBlinkBtn::guard(const char *label, F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        ReportFigureError(QString::fromLatin1(label) + objectName() + QStringLiteral("  msg: ") +
                          QString::fromUtf8(e.what()));
    }
}

TBlinkBtn::TBlinkBtn(QWidget *parent) : TcySpeedButton(parent), timer_(new TBlinkTimer(this, [this] { TimerEvent(); }))
{
    FFontFejlec = font();
}

TBlinkBtn::~TBlinkBtn()
{
    // The timer's callback captures this, so the ticks have to end before the button does.
    guard(" proc: TBlinkBtn.Destroy name: ", [&] { timer_->TimerStop(); });
}

void TBlinkBtn::SetFejlec(const QString &v)
{
    if (v == FFejlec)
        return;
    guard(" proc: TBlinkBtn.SetFejlec name: ", [&] {
        FFejlec = v;
        update();
    });
}

void TBlinkBtn::SetFontFejlec(const QFont &v)
{
    guard(" proc: TBlinkBtn.SetFontFejlec name: ", [&] {
        FFontFejlec = v;
        update();
    });
}

int TBlinkBtn::Blinking() const { return timer_->Blinking(); }

void TBlinkBtn::SetBlinking(int v)
{
    guard(" proc: TBlinkBtn.SetBlinking name: ", [&] {
        if (timer_->SetBlinking(v)) {
            // A changed setting starts in the dark half, so no glow is left over from the old one.
            BlinkState = false;
            update();
        }
    });
}

bool TBlinkBtn::GetTimerRunning() const { return timer_->GetTimerRunning(); }
void TBlinkBtn::TimerStart(int first, int interval) { timer_->TimerStart(first, interval); }
void TBlinkBtn::TimerStop() { timer_->TimerStop(); }
int TBlinkBtn::TimerInterval() const { return timer_->TimerInterval(); }

void TBlinkBtn::TimerEvent()
{
    guard(" proc: TBlinkBtn.TimerEvent name: ", [&] {
        // A timer started through TimerStart can tick with blinking off; such a tick changes
        // nothing.
        if (Blinking() > 0) {
            BlinkState = !BlinkState;
            update();
        }
    });
}

void TBlinkBtn::DrawButton(QPainter &p)
{
    guard(" proc: BlinkButton.DrawButton name: ", [&] {
        const QRect cap = DrawBackgroundAndGlyph(p);
        const int hs = FFontFejlec.pointSize() > 0 ? FFontFejlec.pointSize() : FFontFejlec.pixelSize();
        const int cs = font().pointSize() > 0 ? font().pointSize() : font().pixelSize();
        const int h = FFejlec.isEmpty() ? 0 : BtnHeaderHeight(height(), hs, cs);
        headerRect_ = QRect(cap.left() - 6, cap.top(), cap.width() + 12, h);
        captionRect_ = QRect(cap.left(), cap.top() + h, cap.width(), cap.height() - h);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setPen(ToQColor(FFontColor));   // also when disabled
        auto text = [&](const QRect &r, const QFont &style, const QString &s) {
            // Both texts take the header font's family; size, bold, italic and underline come from
            // the style passed in.
            QFont f(FFontFejlec.family());
            if (style.pointSizeF() > 0)
                f.setPointSizeF(style.pointSizeF());
            else
                f.setPixelSize(style.pixelSize());
            f.setBold(style.bold());
            f.setItalic(style.italic());
            f.setUnderline(style.underline());
            p.setFont(f);
            p.save();
            p.translate(QRectF(r).center());
            p.rotate(-FOrientation);
            // At 90 and 270 degrees the box swaps its sides so that it covers r once turned: an r
            // of 100 x 20 needs a box 20 wide and 100 high.
            const QSizeF sz = (FOrientation == 90 || FOrientation == 270) ? QSizeF(r.height(), r.width()) : QSizeF(r.size());
            p.drawText(QRectF(QPointF(-sz.width() / 2, -sz.height() / 2), sz), Qt::AlignCenter, s);
            p.restore();
        };
        if (h > 0)
            text(headerRect_, FFontFejlec, FFejlec);
        text(captionRect_, font(), FCaption);
        if (BlinkState)
            DrawLight(p);
    });
}

QSize TBlinkBtn::CaptionSize() const
{
    const QSize s = TcySpeedButton::CaptionSize();
    // The header shares the caption's place: the texts are laid out over the whole height.
    return FFejlec.isEmpty() ? s : QSize(s.width(), std::max(s.height(), height() - 2));
}

void TBlinkBtn::DrawLight(QPainter &p)
{
    guard(" proc: TBlinkBtn.DrawLight name: ", [&] {
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, width(), height()), 1, 1);
        const QColor c = ToQColor(FFontColor);
        QColor edge = c;
        edge.setAlpha(90);
        QRadialGradient g(QPointF(0, 0), 1);
        g.setColorAt(0, c);
        g.setColorAt(1, edge);
        QBrush b(g);
        QTransform t;
        t.translate(width() / 2.0, height() / 2.0);
        // The factor 1.4142 takes the gradient's rim through the corners: 100 x 40 gives radii
        // 70.7 and 28.3, so a corner gets the edge alpha of 90. The floor of 0.5 keeps the
        // transform invertible when a side is zero.
        t.scale(std::max(width() / 2.0, 0.5) * 1.4142, std::max(height() / 2.0, 0.5) * 1.4142);
        b.setTransform(t);
        p.fillPath(path, b);
    });
}

} // namespace tv
