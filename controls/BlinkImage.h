#pragma once
// TBlinkImage: the picture figure. A list of frames, one shown; it steps
// through the frames, turns in 45° steps, scrolls endlessly, tiles, mirrors
// and turns by a fixed angle, with a key colour left transparent. Blinking
// keeps the base's timer at the image's speed period; the animation has a
// timer of its own, so neither setter order nor stopping one disturbs the other.

#include "controls/Abra.h"
#include <QHash>
#include <QVector>

class QIODevice;

namespace tv {

enum TFlowType { ft_FlowNone, ft_FlowLeft, ft_FlowRight, ft_FlowTop, ft_FlowBottom };

// Period of the image's animation and blink: |Speed|·100 ms, 50 ms at 0.
int ImagePeriod(int speed);
// A copy with every pixel within ±20 per channel of key made transparent
// (nothing when key is clNone).
QImage KeyOut(const QImage &picture, TColor key);
// The picture turned counter-clockwise by a degrees into a picture of its size.
QImage RotateBitmap(const QImage &picture, int a);

class TBlinkImage : public TAbra {
    Q_OBJECT
public:
    explicit TBlinkImage(QWidget *parent = nullptr);
    ~TBlinkImage() override;

    bool Rotating() const { return FRotating; }
    void SetRotating(bool v);
    bool AutoSize = false;
    TFlowType Flow() const { return FFlow; }
    void SetFlow(int v);   // unknown ordinals keep the current direction
    bool Mozaik() const { return FMozaik; }
    void SetMozaik(bool v);
    int Speed() const { return FSpeed; }
    void SetSpeed(int v);
    int Mirror() const { return FMirror; }
    void SetMirror(int v);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int v);
    int ImageCount() const { return FImageCount; }
    bool Move() const { return FMove; }
    void SetMove(bool v);
    void SetBlinking(int v);
    void SetRotation(int v) override;
    QString FileName() const { return FFileName; }
    int FlowPos = 0;
    int RState = 0;

    void Load(const QImage &picture, int index, TColor transparent);
    void LoadFromFile(const QString &fileName, int index, TColor transparent);
    void LoadFromStream(QIODevice *stream, int index, TColor transparent);
    void LoadFromBitmap(const QImage &bitmap, int index, TColor transparent);
    QImage GetBitmap() const;
    QImage Frame(int index) const { return index >= 0 && index < ImageList.size() ? ImageList[index] : QImage(); }

    // One tick of the animation timer.
    void AnimationEvent();
    bool AnimationRunning() const;
    int AnimationInterval() const;

protected:
    void DrawBackGround(QPainter &p) override;
    TColor KeyColor() const override;
    const char *PaintLabel() const override { return " proc: BlinkImage.Paint  name: "; }

private:
    void restartTimers();
    int shownSlot();

    bool FRotating = false;
    QVector<TColor> FTransparentColors;
    TFlowType FFlow = ft_FlowNone;
    bool FMozaik = false;
    QString FFileName;
    int FSpeed = 1;
    int FMirror = 0;
    int FImageIndex = -1;
    bool FMove = false;
    QVector<QImage> ImageList;
    int FImageCount = 1;
    int shown_ = -1;
    int animPeriod_ = 0;   // the last animation period, kept while stopped
    struct PreparedKey {
        qint64 frame = 0;
        TColor transparent = 0;
        int mirror = 0, rotation = 0, turn = -1;
        bool operator==(const PreparedKey &) const = default;
    };
    PreparedKey preparedKey_;
    QImage prepared_;   // the shown frame keyed out, mirrored and turned
    // Built images of the animation's states for the look of framesLook_.
    struct KeptFrame {
        QImage image;
        int shown;
        int flowPos;   // where the build left FlowPos (wrapped past the picture's end)
    };
    static constexpr int MaxKeptFrames = 64;
    quint64 AnimationState() const;
    QHash<quint64, KeptFrame> frames_;
    qint64 framesLook_ = -1;
    quint64 builtFrom_ = 0;   // the state a rebuild was asked for, in the look of builtLook_
    qint64 builtLook_ = -1;
};

} // namespace tv
