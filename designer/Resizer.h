#pragma once
// TcyResizer: the designer's selection and resize overlay. It lies over the
// viewport of one page container (a child of the scroll area, so it stays
// over the visible part whatever the scroll), keeps the handling list of the
// selected controls in join order, draws handles, frames and the grid, and
// moves and resizes the selection by mouse and keys. What a move means for
// the rows is its owner's: it reports through the On*/After* events.

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

#include <QAbstractScrollArea>

namespace tv {

class TcyResizer : public QWidget {
    Q_OBJECT
public:
    explicit TcyResizer(QWidget *parent = nullptr);

    // Lays the overlay over the container's viewport; Deactivate leaves the
    // selection empty and hides it.
    void Activate(QAbstractScrollArea *container);
    void Deactivate();
    bool Active() const { return container_ != nullptr; }
    QAbstractScrollArea *Container() const { return container_; }
    QWidget *ParentControl() const;

    // --- the handling list, in join order ------------------------------------
    int Count() const { return int(list_.size()); }
    QWidget *Control(int i) const { return list_.value(i); }
    int IndexOf(QWidget *c) const;
    // false when OnControlListInsert refused it or it is selected already
    bool Insert(QWidget *c);
    void Remove(int i);
    void Clear();
    QList<QWidget *> Selection() const;
    // The widget that moves for a selected one (a tab sheet: its page
    // control); unset: the widget itself.
    std::function<QWidget *(QWidget *)> StandIn;

    // --- settings ------------------------------------------------------------
    bool GridVisible = false;
    bool SnapToGrid = true;
    int GridSize = 4;
    bool SelectWhollyInside = false;   // rubber band: only controls wholly inside it
    QColor Color;                      // outside the working area
    QColor WorkColor;                  // the working area
    QColor GridColor = Qt::gray;
    // Working area in overlay pixels (0: no limit); controls on the container stay inside it.
    int MaxWidth = 0, MaxHeight = 0;
    void SetMaxDim(int w, int h);

    // Which widgets may join the selection (the walk up from the widget under
    // the mouse stops at the first that may); unset: direct children only.
    std::function<bool(QWidget *)> Selectable;
    // The control at a point of the overlay (selectable or not, windowed or
    // not); nullptr on empty area.
    QWidget *ControlAtPos(const QPoint &p) const;
    QWidget *SelectableAt(const QPoint &p) const;
    // A control's rectangle in overlay coordinates.
    QRect RectOf(const QWidget *c) const;

    // --- operations ----------------------------------------------------------
    // Moves every selected control by (dx, dy), kept in its area; false when nothing moved.
    bool MoveSelection(int dx, int dy);
    // Grows every selected control by (dw, dh) (at least 1 x 1 stays).
    bool ResizeSelection(int dw, int dh);
    // Sets the selected controls' rectangles (parent coordinates), in
    // selection order; used by the alignment commands.
    void SetRects(const QList<QRect> &rects);
    // Forgets any drag in progress (a dialog opened over it).
    void DropDrag();
    bool Dragging() const { return drag_ != Drag::None; }

    // --- events --------------------------------------------------------------
    std::function<bool(QWidget *)> OnControlListInsert;
    std::function<void(Qt::KeyboardModifiers)> AfterMoveSelection, AfterResizeSelection;
    std::function<void(QPainter &)> AfterPaint;
    std::function<void(const QPoint &)> OnClick, OnDblClick;
    std::function<void(QKeyEvent *)> OnKeyDown, OnKeyUp;
    std::function<void(const QPoint &, Qt::KeyboardModifiers)> OnMouseMove, OnMouseUp;
    // The container scrolled.
    std::function<void()> OnScroll;
    // The selection changed (a control joined or left, or it was emptied).
    std::function<void()> OnSelectionChanged;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    bool event(QEvent *e) override;

private:
    enum class Drag { None, Pending, Move, Resize, Band };
    // handle index 0..7: corners TL, TR, BR, BL, then edges T, R, B, L
    int handleAt(const QPoint &p, int *controlIndex) const;
    QList<QWidget *> targets() const;   // the selection, stand-ins taken
    QList<QRect> handleRects(const QRect &r, bool single) const;
    bool multiResizeAllowed() const;
    // The area a control must stay in, in its parent's coordinates.
    QRect limitOf(const QWidget *c) const;
    int snap(int v) const;
    void selectBand(const QRect &band, bool add);
    void followViewport();
    void dropDead();
    void changed();

    QPointer<QAbstractScrollArea> container_;
    QList<QPointer<QWidget>> list_;
    Drag drag_ = Drag::None;
    QPoint pressPos_, lastPos_;
    int handle_ = -1, handleControl_ = -1;
    QList<QRect> startRects_;   // the selection's rectangles when the drag began (parent coords)
    QRect band_;
    bool moved_ = false, resized_ = false;
};

} // namespace tv
