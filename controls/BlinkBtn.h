#pragma once
// TBlinkBtn: the map button: a speed button with a header above its caption
// in a font size of its own, anti-aliased texts, and a blink that lays a
// translucent glow of the font colour over the button every other tick.

#include "controls/SpeedButton.h"

namespace tv {

class TBlinkTimer;

// Height of the header band: MulDiv(client height, header size, header size + caption size).
int BtnHeaderHeight(int clientHeight, int headerSize, int captionSize);

class TBlinkBtn : public TcySpeedButton {
    Q_OBJECT
public:
    explicit TBlinkBtn(QWidget *parent = nullptr);
    ~TBlinkBtn() override;

    int ImageID = -1;
    QString Fejlec() const { return FFejlec; }
    void SetFejlec(const QString &v);
    const QFont &FontFejlec() const { return FFontFejlec; }
    void SetFontFejlec(const QFont &v);
    int Blinking() const;
    void SetBlinking(int v);
    bool BlinkOn() const { return BlinkState; }

    bool GetTimerRunning() const;
    void TimerStart(int first, int interval);
    void TimerStop();
    int TimerInterval() const;
    virtual void TimerEvent();
    // The header and caption rectangles of the last paint.
    QRect HeaderRect() const { return headerRect_; }
    QRect CaptionRect() const { return captionRect_; }

protected:
    void DrawButton(QPainter &p) override;
    QSize CaptionSize() const override;

private:
    template <class F> void guard(const char *label, F &&f);
    void DrawLight(QPainter &p);

    QString FFejlec;
    QFont FFontFejlec;
    TBlinkTimer *timer_;
    bool BlinkState = false;
    QRect headerRect_, captionRect_;
};

} // namespace tv
