#pragma once
// The polygon editor "Polygon": a frameless child laid over the map tab at
// the control's place. Its box shows the polygon and one 9 x 9 handle per
// vertex (TBlinkShape figures); handles are dragged inside the box, added,
// deleted or generated as regular polygons. "Rendben" hands the vertices to
// the shape dialog's grid unzoomed; "Átlátszó" leaves the box unpainted so
// the map shows through. It lives and dies with its shape dialog.

#include "maps/runtime/PolyPoints.h"
#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace tv {

class TBlinkShape;
class TShapeFormView;

class TPolygonFormView : public QWidget {
    Q_OBJECT
public:
    TPolygonFormView(TShapeFormView *shapeForm, QWidget *mapTab);

    TShapeFormView *ShapeForm;
    QWidget *Box = nullptr;
    TBlinkShape *Polygon = nullptr;
    QList<TBlinkShape *> Handles;     // tag i + 1 for vertex i
    TPoints Points;                   // screen pixels of the current zoom
    bool FirstStart = true;
    bool Modified = false;
    int Selected = -1;                // the selected vertex, -1 none
    QToolButton *OkBtn, *CancelBtn, *NewBtn, *DeleteBtn, *TransparentBtn;
    QLabel *Panels[3];

    // Loads the row's Files fitted to its size and the zoom, and places the handles.
    void LoadPolygon();
    void PlacePoints();
    void MoveHandle(int index, QPoint topLeft);
    void NewPoint();
    void DeletePoint();
    void Regular(int n);
    void Rendben();
    void Megse();
    void SetTransparent(bool on);
    // Placed over the map tab by the row's position and the zoom.
    void Place();
    double Zoom() const;

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void clearFigures();
    void redraw();
    QPoint dragOffset_;
    bool dragging_ = false;
    bool loading_ = false;
};

} // namespace tv
