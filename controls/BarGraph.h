#pragma once
// TBarGraph: a horizontal or vertical bar over a scale with up to five value
// zones, a value label with a pointer, and mouse input: the operator drags
// the bar to a new value. In colour-bar mode the bar picks a colour of the
// ramp, and a colour set from outside moves the bar to it.

#include "controls/Abra.h"

namespace tv {

class TBarGraph : public TAbra {
    Q_OBJECT
public:
    explicit TBarGraph(QWidget *parent = nullptr);

    double Minimum() const { return FMinimum; }
    void SetMinimum(double v);
    double Maximum() const { return FMaximum; }
    void SetMaximum(double v);
    // Both ends in the order that keeps the configured range (a range moved
    // below the current minimum sets the minimum first).
    void SetRange(double min, double max);
    double Position() const { return FPosition; }
    virtual void SetPosition(double v);
    double Sector(int k) const { return FSector[k - 1]; }   // k = 1..4
    void SetSector1(double v);
    void SetSector2(double v);
    void SetSector3(double v);
    void SetSector4(double v);
    TColor SectorColor(int k) const { return FSectorColor[k - 1]; }   // k = 1..5
    void SetSectorColor(int k, TColor v);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor v);
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor v);
    bool Horizontal() const { return FHorizontal; }
    void SetHorizontal(bool v);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    int Margin() const { return FMargin; }
    void SetMargin(int v);
    int Decimals() const { return FDecimals; }
    void SetDecimals(int v);
    int ScaleWidth() const { return FScaleWidth; }
    void SetScaleWidth(int v);
    bool ScaleLines() const { return FScaleLines; }
    void SetScaleLines(bool v);
    int Alignment() const { return FAlignment; }
    void SetAlignment(int v);
    int MajorTicks() const { return FMajorTicks; }
    void SetMajorTicks(int v);
    int MinorTicks() const { return FMinorTicks; }
    void SetMinorTicks(int v);
    bool Sectors() const { return FSectors; }
    void SetSectors(bool v);
    bool Reverse() const { return FReverse; }
    void SetReverse(bool v);
    bool SectorsIsValue() const { return FSectorsIsValue; }
    void SetSectorsIsValue(bool v);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    bool ColorBar() const { return FColorBar; }
    void SetColorBar(bool v);
    TColor BarColor() const { return FBarColor; }
    void SetBarColor(TColor v);
    // The colour of the ramp under the bar end, given to SetBarColor.
    TColor CalcBarColor();

    bool Dragging() const { return MouseDown; }
    // The value label's text.
    QString ValueText() const;

protected:
    // Position from MouseX/MouseY; false when the band has no length.
    virtual bool NewMouseValue();
    void DrawBackGround(QPainter &p) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    // Redraws the shaded bar image.
    void DrawScale();
    // Takes the mouse position, held inside the confinement rectangle.
    void takeMouse(const QPointF &pos);
    void endDrag();
    template <class T> void setRebuild(const char *label, T &field, const T &v)
    {
        if (field == v)
            return;
        Guard(label, [&] { SetLook(field, v); });
    }

    double FMinimum = 0, FMaximum = 100, FPosition = 33.33;
    int FScaleWidth = 15;
    bool FScaleLines = true;
    double FSector[4] = {0, 60, 80, 100};
    TColor FSectorColor[5];
    QImage ScaleBmp;
    bool FHorizontal = false;
    int FMargin = 4;
    int FDecimals = 0;
    TColor FBackColor;
    TColor FFontColor = 0;
    bool FTransparent = false;
    int FAlignment = 0;
    int FMajorTicks = 10;
    int FMinorTicks = 5;
    bool FSectors = false;
    bool FReverse = false;
    bool FSectorsIsValue = true;
    bool FReadOnly = true;
    bool MouseDown = false;
    int MouseX = 0, MouseY = 0;
    QRect MouseClipRect;
    bool FColorBar = false;
    double OldPos = qQNaN();
    TColor FBarColor = 0;
    bool dragValid_ = false;

private:
    void paintBar(QPainter &p);
    void setSector(int k, double v, const char *label);
};

} // namespace tv
