#pragma once
// TBlinkShape: a filled shape figure (rectangle, ellipse, rounded rectangle,
// triangle, lines, polygon, quarter-arc pipe stroke) with linear or
// surround gradients, a fill ratio from the bottom, frame, zoom and rotation.

#include "controls/Abra.h"
#include <QPoint>
#include <QVector>
#include <array>

class QPainterPath;

namespace tv {

// A W×H image filled with the surround gradient: the centre colour blends
// toward the eight surround colours at the top centre, top right, right
// centre, bottom right, bottom centre, bottom left, left centre, top left.
QImage SurroundGradient(int W, int H, const std::array<TColor, 9> &colors);

class TBlinkShape : public TAbra {
    Q_OBJECT
public:
    explicit TBlinkShape(QWidget *parent = nullptr);

    TShapeType Shape() const { return FShape; }
    void SetShape(TShapeType v);
    TColor ToColor() const { return FToColor; }
    void SetToColor(TColor v);
    int GradientMode() const { return FGradientMode; }
    void SetGradientMode(int v);
    int Radius() const { return FRadius; }
    void SetRadius(int v);
    double Zoom() const { return FZoom; }
    void SetZoom(double v);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    int FillRatio() const { return FFillRatio; }
    void SetFillRatio(int v);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool v);
    TColor Gradients(int i) const { return FGradients[size_t(i)]; }
    void SetGradients(int i, TColor v);
    void SetPolygonPoints(const QVector<QPoint> &points);
    const QVector<QPoint> &PolygonPoints() const { return FPolygonPoints; }

protected:
    void DrawBackGround(QPainter &p) override;
    const char *PaintLabel() const override { return " proc: BlinkShape.Paint  name: "; }
    // The shape itself at the given rotation (the text panel draws it upright).
    void DrawShape(QPainter &p, int rotation);

    TColor FToColor;
    TShapeType FShape = tst_Rectangle;
    int FGradientMode = 1;
    int FRadius = 20;
    double FZoom = 1.0;
    bool FTransparent = false;
    int FFillRatio = 100;
    std::array<TColor, 9> FGradients;
    QVector<QPoint> FPolygonPoints;
    bool FStretch = true;
};

} // namespace tv
