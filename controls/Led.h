#pragma once
// TLed: a lamp with a dark rim shadow, a soft glow and a bright centre when
// lit, in its off, lit or error colour, with an optional caption. The glow
// is part of the cached image, so a blinking LED rebuilds on every tick.

#include "controls/Abra.h"

class QPainterPath;

namespace tv {

// True when the font family exists on this machine.
bool FontExists(const QString &family);

class TLed : public TAbra {
    Q_OBJECT
public:
    explicit TLed(QWidget *parent = nullptr);

    TColor Color_Light() const { return FColor_Light; }
    void SetColorLight(TColor v);
    TColor Error_Light() const { return FError_Light; }
    void SetErrorLight(TColor v);
    TColor Error_FontColor() const { return FError_FontColor; }
    void SetError_FontColor(TColor v);
    TShapeType Shape() const { return FShape; }
    void SetShape(int v);   // unknown ordinals keep the current shape
    bool Error() const { return FError; }
    void SetError(bool v);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    // The control's own colour: the background rectangle.
    TColor Color() const { return FColor; }
    void SetColor(TColor v);

    // The lamp colour now: error, else lit, else off.
    TColor LampColor() const;
    bool Lit() const { return FError || Active(); }
    // The caption colour: error font colour, else the mean of off and lit.
    TColor CaptionColor() const;

    void TimerEvent() override;

protected:
    void DrawBackGround(QPainter &p) override;
    const char *PaintLabel() const override { return " proc: Led.Paint   name: "; }

private:
    QPainterPath outline(const QRectF &R) const;

    TColor FColor_Light = 0x00FF00;
    TColor FError_Light = 0x2828FF;
    TColor FError_FontColor = 0x00FFFF;
    TShapeType FShape = tst_Circle;
    bool FError = false;
    bool FTransparent = false;
    TColor FColor = 0x004000;
};

} // namespace tv
