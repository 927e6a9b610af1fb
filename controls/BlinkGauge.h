#pragma once
// TBlinkGauge: a round meter on the bar graph's value model. The dial (rim,
// zone arcs, ticks) is drawn at a multiple of its size and reduced with a
// box filter; it does not depend on the position, so a new position only
// redraws the anti-aliased pointer over the cached dial.

#include "controls/BarGraph.h"

namespace tv {

enum TKarima { k_None, k_Full, k_Half };
enum TPointerType { ptrArrowHead, ptrLine, ptrNArrow, ptrArrow, ptrWArrow, ptrWind, ptrSword, ptrPotMeter };
enum TPointerLength { plNone, plShort, plMedium, plLong, plLongLong, plToOtherSide };
enum TCenterPointPosition { LeftTop, CenterTop, RightTop, LeftCenter, CenterCenter, RightCenter, LeftBottom,
                            CenterBottom, RightBottom };

class TBlinkGauge : public TBarGraph {
    Q_OBJECT
public:
    explicit TBlinkGauge(QWidget *parent = nullptr);

    int StartAngle() const { return FStartAngle; }
    void SetStartAngle(int v);
    int EndAngle() const { return FEndAngle; }
    void SetEndAngle(int v);
    TKarima Karima() const { return FKarima; }
    void SetKarima(int v);
    bool CenterVisible() const { return FCenterVisible; }
    void SetCenterVisible(bool v);
    TCenterPointPosition CenterPointPosition() const { return FCenterPointPosition; }
    void SetCenterPointPosition(int v);
    TPointerType PointerType() const { return FPointerType; }
    void SetPointerType(int v);
    TPointerLength PointerLength() const { return FPointerLength; }
    void SetPointerLength(int v);

    void SetPosition(double v) override;
    // The factor the dial is drawn at (smaller for big gauges).
    int DialFactor() const;

protected:
    bool NewMouseValue() override;
    void BeforeResize(int &ALeft, int &ATop, int &AWidth, int &AHeight) override;
    void paintEvent(QPaintEvent *) override;

private:
    void DrawDial();
    void DrawPtrBmp(QPainter &p);

    int FStartAngle = 120;
    int FEndAngle = 420;
    TKarima FKarima = k_Full;
    bool FCenterVisible = true;
    TCenterPointPosition FCenterPointPosition = LeftTop;
    TPointerType FPointerType = ptrArrowHead;
    TPointerLength FPointerLength = plNone;
};

} // namespace tv
