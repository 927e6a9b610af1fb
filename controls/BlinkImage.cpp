/*
 * Holds a list of frames and shows one of them, which can blink, step through the list, turn in
 * eighths or flow across the widget. The Load functions store each picture with its key colour.
 * restartTimers puts blinking on the base's timer and the other movements on TAnimationClock,
 * whose tick runs AnimationEvent; that advances the state and either shows a kept background again
 * or clears BitmapsOk to have it rebuilt. DrawBackGround picks and prepares the frame, and may
 * wrap FlowPos or reset FImageIndex while doing so.
 */
#include "controls/BlinkImage.h"
#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include "controls/AnimationClock.h"
#include <cmath>

namespace tv {

// The sign is dropped: 3 and -3 both give 300, so a larger speed means slower blinking, turning
// and stepping. Zero gets 50 so that the period stays positive.
int ImagePeriod(int speed) { return speed == 0 ? 50 : std::abs(speed) * 100; }

QImage KeyOut(const QImage &picture, TColor key)
{
    QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    if (key == clNone || img.isNull())
        return img;
    const QRgb k = ToQColor(key).rgb();
    // Each channel may differ from the key by 20, cut off at the ends of the range: 100 accepts 80
    // to 120, and 255 accepts 235 to 255.
    const int r0 = std::max(qRed(k) - 20, 0), r1 = std::min(qRed(k) + 20, 255);
    const int g0 = std::max(qGreen(k) - 20, 0), g1 = std::min(qGreen(k) + 20, 255);
    const int b0 = std::max(qBlue(k) - 20, 0), b1 = std::min(qBlue(k) + 20, 255);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = line[x];
            if (qRed(px) >= r0 && qRed(px) <= r1 && qGreen(px) >= g0 && qGreen(px) <= g1 && qBlue(px) >= b0 &&
                qBlue(px) <= b1)
                line[x] = 0;
        }
    }
    return img;
}

// The result keeps the picture's size at any angle, so corners turned beyond it are cut off.
QImage RotateBitmap(const QImage &picture, int a)
{
    QImage out(picture.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    const int w = picture.width(), h = picture.height();
    if (w == 0 || h == 0)
        return out;
    // Brings negative angles into 0 to 359: -90 becomes 270.
    const int n = ((a % 360) + 360) % 360;
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.translate(w / 2.0, h / 2.0);
    p.rotate(-n);   // counter-clockwise on the screen
    // The scale acts before the turn: 200 x 100 is first squeezed to 100 x 200 and, once turned,
    // covers 200 x 100 again.
    if (n == 90 || n == 270)
        p.scale(double(h) / w, double(w) / h);   // fills the target: stretched when not square
    p.drawImage(QPointF(-w / 2.0, -h / 2.0), picture);
    return out;
}

TBlinkImage::TBlinkImage(QWidget *parent) : TAbra(parent)
{
    FTransparentColors = {TColor(0xFFFFFF)};
    ImageList = {QImage()};
}

TBlinkImage::~TBlinkImage()
{
    // The clock's callback captures this, so the subscription must not outlive the image.
    Guard(" proc: TBlinkImage.Destroy  name: ", [&] { TAnimationClock::Unsubscribe(this); });
}

bool TBlinkImage::AnimationRunning() const { return TAnimationClock::PeriodOf(this) > 0; }
// Keeps the last period after the animation has stopped; AnimationRunning tells whether it still
// applies.
int TBlinkImage::AnimationInterval() const { return animPeriod_; }

void TBlinkImage::restartTimers()
{
    // Blinking runs on the base's timer at the speed period.
    const int p = ImagePeriod(FSpeed);
    // A blink timer already running at the right period is left alone, so a change of movement
    // does not break its rhythm.
    if (Blinking() != 0 && (TimerInterval() != p || !GetTimerRunning())) {
        TimerStop();
        TimerStart(p, p);
    }
    // Turning and stepping tick at the speed period. Flow alone ticks at a fixed 50, and the speed
    // sets the distance per tick instead; combined with one of the others it uses their period.
    const int period = (FRotating || FMove) ? p : FFlow != ft_FlowNone ? 50 : 0;
    // Animation ticks on the clock shared by every figure of its period.
    if (period > 0) {
        animPeriod_ = period;
        TAnimationClock::Subscribe(this, period, [this] { AnimationEvent(); });
    } else {
        TAnimationClock::Unsubscribe(this);
    }
    // A change that gets here also brings a hidden image back into view.
    if (isHidden())
        show();
}

void TBlinkImage::SetBlinking(int v)
{
    if (v == Blinking())
        return;
    Guard(" proc: TBlinkImage.SetBlinking   name: ", [&] {
        // The base has to hold the new value first, since restartTimers reads Blinking().
        TAbra::SetBlinking(v);
        restartTimers();
    });
}

void TBlinkImage::SetRotating(bool v)
{
    if (v == FRotating)
        return;
    Guard(" proc: TBlinkImage.SetRotating   name: ", [&] {
        FRotating = v;
        restartTimers();
        Invalidate();
    });
}

void TBlinkImage::SetMove(bool v)
{
    if (v == FMove)
        return;
    Guard(" proc: TBlinkImage.SetMove   name: ", [&] {
        FMove = v;
        restartTimers();
        Invalidate();
    });
}

void TBlinkImage::SetFlow(int v)
{
    if (v < ft_FlowNone || v > ft_FlowBottom || v == FFlow)
        return;
    Guard(" proc: TBlinkImage.SetFlow   name: ", [&] {
        FlowPos = 0;
        FFlow = TFlowType(v);
        restartTimers();
        Invalidate();
    });
}

void TBlinkImage::SetSpeed(int v)
{
    // The sign matters only to flow, where a negative speed runs against the named direction.
    v = std::clamp(v, -100, 100);
    if (v == FSpeed)
        return;
    Guard(" proc: TBlinkImage.SetSpeed   name: ", [&] {
        FSpeed = v;
        restartTimers();
    });
}

void TBlinkImage::SetMirror(int v)
{
    // 1 mirrors left to right, 2 top to bottom, and 0 leaves the picture as it is.
    v = std::clamp(v, 0, 2);
    if (v == FMirror)
        return;
    Guard(" proc: TBlinkImage.SetMirror   name: ", [&] { SetLook(FMirror, v); });
}

void TBlinkImage::SetMozaik(bool v)
{
    if (v != FMozaik)
        Guard(" proc: TBlinkImage.SetMozaik   name: ", [&] { SetLook(FMozaik, v); });
}

void TBlinkImage::SetImageIndex(int v)
{
    // An index outside the list is accepted here; shownSlot settles what to show for it.
    if (v != FImageIndex)
        Guard(" proc: TBlinkImage.SetImageIndex  name: ", [&] { SetLook(FImageIndex, v); });
}

void TBlinkImage::SetRotation(int v)
{
    // Unlike the other figures the image keeps its size.
    if (v != FRotation)
        Guard(" proc: TBlinkImage.SetRotation   name: ", [&] { SetLook(FRotation, v); });
}

quint64 TBlinkImage::AnimationState() const
{
    // Packs the three state values into one key: FlowPos 5, image 2 and step 3 give
    // 0x0000000500020003. The unsigned casts keep a negative value's sign bits out of its
    // neighbours.
    return (quint64(quint32(FlowPos)) << 32) | (quint64(quint16(FImageIndex)) << 16) | quint16(RState);
}

void TBlinkImage::AnimationEvent()
{
    Guard(" proc: TBlinkImage.TimerEvent   name: ", [&] {
        // The animation runs through a few states again and again: the image
        // of each is kept while the look stays, and shown again instead of
        // being rebuilt (the same pixels).
        if (BitmapsOk) {
            // Kept frames hold for one look only, so any change of it empties the store before the
            // current image goes in.
            if (framesLook_ != LookChanges()) {
                frames_.clear();
                framesLook_ = LookChanges();
            }
            if (frames_.size() < MaxKeptFrames) {
                frames_.insert(AnimationState(), {BackGround, shown_, FlowPos});
                // A state past the end was built as the start it wraps to.
                if (builtLook_ == LookChanges() && builtFrom_ != AnimationState())
                    frames_.insert(builtFrom_, {BackGround, shown_, FlowPos});
            }
        }
        // Forgets the last build, so that a tick answered from the store does not file its image
        // under an old starting state.
        builtLook_ = -1;
        // Flow comes before stepping: with both set, only FlowPos advances. The count check avoids
        // a remainder by zero.
        if (FFlow != ft_FlowNone)
            FlowPos += FSpeed;
        else if (FMove && FImageCount > 0)
            FImageIndex = (FImageIndex + 1) % FImageCount;
        // Eight steps of 45 degrees make a full turn.
        if (FRotating)
            RState = (RState + 1) % 8;
        if (framesLook_ == LookChanges())
            if (const auto it = frames_.constFind(AnimationState()); it != frames_.constEnd()) {
                BackGround = it->image;
                shown_ = it->shown;
                FlowPos = it->flowPos;   // the wrap the build made, so the next state follows it
                BitmapsOk = true;
                SetOpaqueFace(OpaqueBackGround());
                update();
                return;
            }
        BitmapsOk = false;   // a new state of the same look
        SetOpaqueFace(false);
        // Recorded before the paint, because the build may change FlowPos and the state it began
        // from would be lost.
        builtFrom_ = AnimationState();
        builtLook_ = LookChanges();
        update();
    });
}

void TBlinkImage::Load(const QImage &picture, int index, TColor transparent)
{
    if (index < 0)
        return;
    Guard(" proc: TBlinkImage.BlinkImage.Load   name: ", [&] {
        const int W = width(), H = height();
        QImage frame;
        if (!picture.isNull() && !FMozaik) {
            frame = picture.convertToFormat(QImage::Format_ARGB32);
            // W and H were read before this resize, but only the tiled and placeholder frames use
            // them.
            if (AutoSize)
                SetBounds(x(), y(), picture.width(), picture.height());
        } else if (!picture.isNull()) {
            // The tiles are baked into a frame of the widget's present size, laid out for the
            // present flow direction.
            frame = QImage(W, H, QImage::Format_ARGB32);
            frame.fill(Qt::transparent);
            QPainter p(&frame);
            const int pw = picture.width(), ph = picture.height();
            if (FFlow == ft_FlowLeft || FFlow == ft_FlowRight) {
                // For sideways flow a tile is scaled to the full height: 50 x 100 in a height of
                // 40 gives a width of 20. A width of zero would keep the loop from ending.
                const int tw = std::max(1, int(Round(double(pw) * H / ph)));   // at least a pixel a step
                for (int x = 0; x < W; x += tw)
                    p.drawImage(QRect(x, 0, tw, H), picture);
            } else if (FFlow == ft_FlowTop || FFlow == ft_FlowBottom) {
                const int th = std::max(1, int(Round(double(ph) * W / pw)));
                for (int y = 0; y < H; y += th)
                    p.drawImage(QRect(0, y, W, th), picture);
            } else {
                for (int y = 0; y < H; y += ph)
                    for (int x = 0; x < W; x += pw)
                        p.drawImage(x, y, picture);
            }
        }
        // Reached for an unreadable picture, which arrives as a null image, and for a tiled frame
        // without area. The sides of at least 1 give the painter something to draw on.
        if (frame.isNull()) {
            frame = QImage(std::max(W, 1), std::max(H, 1), QImage::Format_ARGB32);
            frame.fill(Qt::transparent);
            QPainter p(&frame);
            QFont f(QStringLiteral("Arial"));
            f.setPixelSize(16);
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(QRect(0, 0, frame.width(), frame.height()), Qt::AlignLeft | Qt::AlignTop,
                       QStringLiteral("File not found!"));
        }
        // Frames and key colours grow together so that one index fits both. Loading slot 3 into a
        // list of one leaves slots 1 and 2 null, and these draw nothing.
        if (index >= FImageCount) {
            ImageList.resize(index + 1);
            FTransparentColors.resize(index + 1, TColor(0xFFFFFF));
            FImageCount = index + 1;
        }
        ImageList[index] = frame;
        FTransparentColors[index] = transparent;
        Invalidate();
    });
}

void TBlinkImage::LoadFromFile(const QString &fileName, int index, TColor transparent)
{
    Guard(" proc: TBlinkImage.LoadFromFile   name: ", [&] {
        FFileName = fileName;
        QImageReader r(fileName);
        Load(r.read(), index, transparent);
    });
}

void TBlinkImage::LoadFromStream(QIODevice *stream, int index, TColor transparent)
{
    Guard(" proc: TBlinkImage.LoadFromStream  name: ", [&] {
        FFileName.clear();
        QImageReader r(stream);
        Load(r.read(), index, transparent);
    });
}

void TBlinkImage::LoadFromBitmap(const QImage &bitmap, int index, TColor transparent)
{
    Guard(" proc: TBlinkImage.LoadFromBitmap   name: ", [&] {
        FFileName.clear();
        Load(bitmap, index, transparent);
    });
}

QImage TBlinkImage::GetBitmap() const { return ImageList.isEmpty() ? QImage() : ImageList[0]; }

// While stepping or turning, a bad index shows the last frame and is left as it is; otherwise it
// is reset to 0. An empty list can give -1, which DrawBackGround checks for.
int TBlinkImage::shownSlot()
{
    const bool valid = FImageIndex >= 0 && FImageIndex < FImageCount;
    if (FMove || FRotating)
        return valid ? FImageIndex : FImageCount - 1;
    if (!valid)
        FImageIndex = 0;
    return FImageIndex;
}

TColor TBlinkImage::KeyColor() const
{
    // Before a frame has been chosen, or when the list no longer has it, the first slot's key is
    // used.
    const int s = shown_ >= 0 && shown_ < FTransparentColors.size() ? shown_ : 0;
    const TColor t = FTransparentColors.isEmpty() ? clNone : FTransparentColors[s];
    return t == clNone ? MapBackColor : t;
}

void TBlinkImage::DrawBackGround(QPainter &p)
{
    // The key colour of the frame chosen here is the one rebuild fills with.
    const int slot = shownSlot();
    // KeyColor depends on shown_, so a change of slot calls for filling the background anew.
    if (slot != shown_) {
        shown_ = slot;
        BackGround.fill(ToQColor(KeyColor()));
    }
    if (slot < 0 || slot >= ImageList.size() || ImageList[slot].isNull())
        return;   // an empty slot shows nothing
    const QImage &frame = ImageList[slot];
    // The prepared picture depends on the frame and its look only: a flowing
    // image redraws it at a new place many times a second, so it is kept,
    // premultiplied as the painter needs it (the same pixels it would make).
    const PreparedKey key{frame.cacheKey(), FTransparentColors[slot], FMirror, FRotation, FRotating ? RState : -1};
    if (!(key == preparedKey_) || prepared_.isNull()) {
        // Keying comes before the turns: smooth scaling mixes the key with the picture at its
        // edges, and such colours could fall outside the tolerance.
        QImage pic = KeyOut(frame, FTransparentColors[slot]);
        if (FMirror)
            pic = pic.mirrored(FMirror == 1, FMirror == 2);
        if (FRotation != 0) {
            pic = RotateBitmap(pic, FRotation);
            if (FRotating)
                pic = RotateBitmap(pic, RState * 45);
        } else if (FRotating) {
            pic = RotateBitmap(pic, RState * 45);
        }
        prepared_ = pic.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        preparedKey_ = key;
    }
    const QImage &pic = prepared_;
    const int W = width(), H = height(), pw = pic.width(), ph = pic.height();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    switch (FFlow) {
    case ft_FlowNone:
        if (!OriginOk || (W == OriginWidth && H == OriginHeight)) {
            p.drawImage(QRect(0, 0, W, H), pic);
        } else {
            p.translate(W / 2, H / 2);
            p.rotate(FRotation);
            p.drawImage(QRect(-(OriginWidth / 2), -(OriginHeight / 2), OriginWidth - 1, OriginHeight - 1), pic,
                        QRect(0, 0, frame.width(), frame.height()));
        }
        break;
    case ft_FlowLeft:
    case ft_FlowRight: {
        // FlowPos may equal pw, which shows the same picture as 0. A step below 0 continues from
        // pw, so backward flow wraps too.
        if (FlowPos > pw)
            FlowPos = 0;
        else if (FlowPos < 0)
            FlowPos = pw;
        if (FFlow == ft_FlowLeft) {
            // The picture is cut at FlowPos and its parts change places. With W 200, pw 100 and
            // FlowPos 25, s is 150: columns 25 to 99 fill 0 to 149 and the first 25 fill the rest.
            const int s = int(Round(W - double(FlowPos) * W / pw));
            p.drawImage(QRect(0, 0, s, H), pic, QRect(FlowPos, 0, pw - FlowPos, ph));
            p.drawImage(QRect(s, 0, W - s, H), pic, QRect(0, 0, FlowPos, ph));
        } else {
            // Here the cut is counted from the right end: with the same numbers m is 50, and the
            // last 25 columns fill the left 50 pixels.
            const int m = int(Round(double(FlowPos) * W / pw));
            p.drawImage(QRect(m, 0, W - m, H), pic, QRect(0, 0, pw - FlowPos, ph));
            p.drawImage(QRect(0, 0, m, H), pic, QRect(pw - FlowPos, 0, FlowPos, ph));
        }
        break;
    }
    case ft_FlowTop:
    case ft_FlowBottom: {
        if (FlowPos > ph)
            FlowPos = 0;
        else if (FlowPos < 0)
            FlowPos = ph;
        if (FFlow == ft_FlowTop) {
            // The same cut by rows: H 100, ph 50 and FlowPos 10 give s = 80, with the first 10
            // rows filling the lowest 20 pixels.
            const int s = int(Round(H - double(FlowPos) * H / ph));
            p.drawImage(QRect(0, 0, W, s), pic, QRect(0, FlowPos, pw, ph - FlowPos));
            p.drawImage(QRect(0, s, W, H - s), pic, QRect(0, 0, pw, FlowPos));
        } else {
            const int m = int(Round(double(FlowPos) * H / ph));
            p.drawImage(QRect(0, m, W, H - m), pic, QRect(0, 0, pw, ph - FlowPos));
            p.drawImage(QRect(0, 0, W, m), pic, QRect(0, ph - FlowPos, pw, FlowPos));
        }
        break;
    }
    }
}

} // namespace tv
