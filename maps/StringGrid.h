#pragma once
// The table control of map pages: a grid of cell texts with one optional
// fixed row and column, owner-drawn from three prepared gradients, hints per
// column or row, and no scrolling. Its description and cell rules are in
// maps/runtime/TableControl.h.

#include "common/DelphiFmt.h"
#include "maps/runtime/TableControl.h"
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QVector>
#include <QWidget>
#include <functional>

namespace tv {

class TMyStringGrid : public QWidget {
    Q_OBJECT
public:
    explicit TMyStringGrid(QWidget *parent = nullptr);

    // The description (counts, fixed row and column, the per column and row
    // data); every cell starts empty.
    void SetDesc(const TTableDesc &desc);
    const TTableDesc &Desc() const { return desc_; }
    int ColCount() const { return desc_.ColCount(); }
    int RowCount() const { return desc_.RowCount(); }
    int FixedCols() const { return desc_.FixedCols; }
    int FixedRows() const { return desc_.FixedRows; }

    QString Cell(int c, int r) const;
    // Repaints that cell only when its text changes.
    void SetCell(int c, int r, const QString &text);

    QString FixHint;
    bool RowByRow = false;
    int RowSettings = 0;
    int VarItemId = 0;
    bool VarsInBlock = false;
    bool NoFrame = false;
    TColor Color1 = 0, Color2 = 0, Color3 = 0, Color4 = 0;
    // Gradients 1 × 255 from the lightened colour down to the colour.
    QImage StringGridBitmap, StringGridFixBitmap, StringGridSelBitmap;
    void SetColors(TColor fixed, TColor back, TColor font, TColor selected);

    // The gradient of a fixed (0), normal (1) or selected (2) cell already
    // stretched to a cell's height and at least its width: a repaint copies it.
    const QPixmap &CellBackground(int kind, QSize cell) const;

    // Current widths and heights (hidden rows -1) and where a cell lies.
    const QVector<int> &ColWidths() const { return colW_; }
    const QVector<int> &RowHeights() const { return rowH_; }
    QRect CellRect(int c, int r) const;
    // The cell under a point of the grid, (-1, -1) outside the cells.
    QPoint CellAt(QPoint p) const;
    // The selected cell (the first data cell at start).
    QPoint Selection() const { return sel_; }
    void SetSelection(int c, int r);

    // OnClick and OnDblClick: the cell clicked ((-1, -1) outside) and the
    // mouse position on the screen.
    std::function<void(TMyStringGrid *, QPoint cell, QPoint global)> OnClick, OnDblClick;
    // Cells painted since start (the benchmark's count of repaints).
    static qint64 PaintedCells();

    // The column (rows by row settings) whose hint showed last, for all tables.
    static int LastHintCol, LastHintRow;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void layoutCells();
    TTableDesc desc_;
    QVector<QString> cells_;
    QVector<int> colW_, rowH_, colX_, rowY_;
    QPoint sel_{-1, -1};
    mutable QHash<qint64, QPixmap> backgrounds_;
};

// Paints one cell: gradient, centred text or lamp symbol, frame.
void PaintTableCell(QPainter &p, const TMyStringGrid &g, int c, int r, const QRect &rect, bool selected);

} // namespace tv
