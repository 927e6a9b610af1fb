#pragma once
// TIv: a pipe bend. Square (CsoSzelesseg 0): a shaded quarter disc around one
// corner of a square control. Otherwise a pipe of that width made of two
// shaded quarter-ring knees joined by a straight piece along which the
// arrows slide while the medium flows. Black is its transparent colour.

#include "controls/Cso.h"
#include "controls/FigureMath.h"

namespace tv {

class TIv : public TCso {
    Q_OBJECT
public:
    explicit TIv(QWidget *parent = nullptr);

    TIvIrany Irany() const { return FIrany; }
    void SetIrany(int v);   // unknown ordinals keep the current direction
    int CsoSzelesseg() const { return FCsoSzelesseg; }
    void SetCsoSzelesseg(int v);
    bool IvNelkul() const { return FIvNelkul; }
    void SetIvNelkul(bool v);
    bool CsoInitialized() const { return FCsoInitialized; }
    double Alfa() const { return FGeom.Alfa; }

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    void BeforeResize(int &ALeft, int &ATop, int &AWidth, int &AHeight) override;
    void DrawBackGround(QPainter &p) override;
    void DrawMoving(QPainter &p) override;
    // The bend slides its arrows along its straight piece, not the pipe's layers.
    void DrawFace(QPainter &p) override { TAbra::DrawFace(p); }
    TColor KeyColor() const override { return 0; }
    const char *PaintLabel() const override { return " proc: Iv.Paint  name: "; }

private:
    void shadePen(QPainter &p, int i, int w, int c) const;

    TIvIrany FIrany = BalrolLe;
    int FCsoSzelesseg = 0;
    bool FCsoInitialized = false;
    bool FIvNelkul = false;
    IvGeometry FGeom;
};

} // namespace tv
