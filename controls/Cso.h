#pragma once
// TCso: a straight pipe shaded to look round, with a strip of arrows that
// moves while the medium flows. The flow ticks on the shared animation clock
// apart from the blink timer (the base's), so blinking and flowing keep their
// periods whatever the order of the setters, and stopping one never stops
// the other.

#include "controls/Abra.h"
#include <QHash>
#include <QImage>
#include <QPolygon>
#include <QVector>

namespace tv {

class TCso : public TAbra {
    Q_OBJECT
public:
    explicit TCso(QWidget *parent = nullptr);
    ~TCso() override;

    bool Folyik() const { return FFolyik; }
    void SetFolyik(bool v);
    bool Vissza() const { return FVissza; }
    void SetVissza(bool v);
    int Sebesseg() const { return FSebesseg; }
    void SetSebesseg(int v);
    bool Szeles() const { return FSzeles; }
    void SetSzeles(bool v);

    int FolyasPoz = 0;
    int FolyasWidth() const { return FFolyasWidth; }
    // One step of the flow (the flow timer's tick).
    void FlowTimerEvent();
    bool FlowTimerRunning() const;
    int FlowInterval() const { return FInterval; }

protected:
    void SizeEvent() override;
    void DrawBackGround(QPainter &p) override;
    void DrawFace(QPainter &p) override;
    const char *PaintLabel() const override { return " proc: TCso.Paint name: "; }
    // Starts or stops the flow timer for the current flow and speed.
    void RestartFlow();
    // Base colour of the shading: white shades from grey.
    TColor BaseColor() const;
    // The arrows, filled and outlined, clipped to the strip rectangle.
    void DrawArrows(QPainter &p, QPoint at) const;

    bool FSzeles = false;
    bool FFolyik = false;
    bool FVissza = false;
    int FFolyasWidth = 3;
    int FSebesseg = 10;
    int FInterval = 10;
    // The arrow strip: its rectangle and triangles (Folyam).
    QRect FolyamRect;
    QVector<QPolygon> Folyam;
    TColor ArrowColor = 0;

private:
    bool vertical() const;
    // The layer of the current arrow position; with `merged` it holds the
    // cached image under it.
    const QImage &Layer(bool merged);
    // Drawn layers by arrow offset, for the image of build layersBuild_.
    QHash<int, QImage> layers_;
    int layersBuild_ = -1;
    bool layersFlow_ = false;
};

} // namespace tv
