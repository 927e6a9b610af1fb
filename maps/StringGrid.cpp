// The table control's grid: cells, sizing, selection, mouse, keys and hints.
#include "maps/StringGrid.h"
#include "common/Colors.h"
#include "controls/Abra.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace tv {

// Shared by all grids: the column and the row for which mouseMoveEvent last showed a hint at once.
int TMyStringGrid::LastHintCol = 0;
int TMyStringGrid::LastHintRow = 0;

namespace {
// Counts across all grids and is never reset here, so only differences between two readings tell
// something.
qint64 paintedCells = 0;

// One pixel wide, because CellBackground stretches it to the size it needs. Dividing by 254 makes
// the last of the 255 rows reach a factor of exactly 1.
QImage gradient(TColor c)
{
    TColor light = c;
    Lighting(light, 5, 10);
    QImage img(1, 255, QImage::Format_RGB32);
    for (int y = 0; y < 255; ++y)
        img.setPixelColor(0, y, ToQColor(GradientColor(light, c, float(y) / 254.0f)));
    return img;
}

// Start of each cell along one axis; a cell of no size takes no line.
QVector<int> starts(const QVector<int> &sizes)
{
    QVector<int> s(sizes.size());
    int x = 0;
    // The extra pixel is the grid line after a cell. Sizes 50, 0, 30 start at 0, 51, 51: the
    // hidden cell shares its start with the next one and adds no line.
    for (int k = 0; k < sizes.size(); ++k) {
        s[k] = x;
        if (sizes[k] > 0)
            x += sizes[k] + 1;
    }
    return s;
}

int indexAt(const QVector<int> &start, const QVector<int> &size, int x)
{
    // A point on a grid line belongs to no cell. With sizes 50, 0, 30 the pixel 50 gives -1 and 51
    // gives index 2, as cells of no size are skipped.
    for (int k = 0; k < size.size(); ++k)
        if (size[k] > 0 && x >= start[k] && x < start[k] + size[k])
            return k;
    return -1;
}
} // namespace

qint64 TMyStringGrid::PaintedCells() { return paintedCells; }

TMyStringGrid::TMyStringGrid(QWidget *parent) : QWidget(parent)
{
    // Without tracking, move events come only with a button held and the hints would not follow
    // the mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Builds the three gradients at once, so CellBackground has sources even before real colours
    // arrive.
    SetColors(0, 0, 0, 0);
}

void TMyStringGrid::SetColors(TColor fixed, TColor back, TColor font, TColor selected)
{
    Color1 = fixed;
    Color2 = back;
    Color3 = font;
    Color4 = selected;
    StringGridFixBitmap = gradient(fixed);
    StringGridBitmap = gradient(back);
    StringGridSelBitmap = gradient(selected);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(back));
    setPalette(pal);
    setAutoFillBackground(true);
    // The cached backgrounds were stretched from the old gradients and would keep showing the old
    // colours.
    backgrounds_.clear();
    update();
}

void TMyStringGrid::SetDesc(const TTableDesc &desc)
{
    desc_ = desc;
    // All texts start empty; nothing is carried over from the former table.
    cells_ = QVector<QString>(qsizetype(ColCount()) * RowCount());
    // The selection starts at the first data cell, or at (-1, -1) when that place holds no data.
    sel_ = desc_.IsDataCell(FixedCols(), FixedRows()) ? QPoint(FixedCols(), FixedRows()) : QPoint(-1, -1);
    layoutCells();
}

// One pixmap serves all cells of the same kind and height, whatever their width. The reference
// points into the cache, so it must not be kept across SetColors or layoutCells, which clear it.
const QPixmap &TMyStringGrid::CellBackground(int kind, QSize cell) const
{
    // The kind sits above the low 32 bits that hold the height, so the pairs can't collide.
    const qint64 key = qint64(kind) << 32 | quint32(cell.height());
    QPixmap &pm = backgrounds_[key];
    // A new entry is an empty pixmap of width 0 and is therefore built here. It is made as wide as
    // the widest column, so other columns of that height find it ready.
    if (pm.width() < cell.width()) {
        // Stretched without smoothing, as the gradient over each cell always was.
        const QImage &src = kind == 0 ? StringGridFixBitmap : kind == 2 ? StringGridSelBitmap : StringGridBitmap;
        int widest = cell.width();
        for (int w : colW_)
            widest = std::max(widest, w);
        pm = QPixmap::fromImage(src.scaled(widest, std::max(1, cell.height()), Qt::IgnoreAspectRatio,
                                           Qt::FastTransformation));
    }
    return pm;
}

QString TMyStringGrid::Cell(int c, int r) const
{
    if (c < 0 || r < 0 || c >= ColCount() || r >= RowCount())
        return {};
    // Cells are stored row by row: with 4 columns, column 1 of row 2 is element 9.
    return cells_[qsizetype(r) * ColCount() + c];
}

void TMyStringGrid::SetCell(int c, int r, const QString &text)
{
    if (c < 0 || r < 0 || c >= ColCount() || r >= RowCount())
        return;
    QString &cell = cells_[qsizetype(r) * ColCount() + c];
    // An unchanged text causes no repaint, which keeps frequent pushes cheap. A changed one is
    // stored even if the cell is hidden.
    if (cell == text)
        return;
    cell = text;
    const QRect rect = CellRect(c, r);
    if (!rect.isEmpty())
        update(rect.adjusted(-1, -1, 1, 1));
}

// An empty rectangle stands for both an index outside the layout and a cell of no size.
QRect TMyStringGrid::CellRect(int c, int r) const
{
    if (c < 0 || r < 0 || c >= colW_.size() || r >= rowH_.size() || colW_[c] <= 0 || rowH_[r] <= 0)
        return {};
    return QRect(colX_[c], rowY_[r], colW_[c], rowH_[r]);
}

QPoint TMyStringGrid::CellAt(QPoint p) const
{
    const int c = indexAt(colX_, colW_, p.x()), r = indexAt(rowY_, rowH_, p.y());
    // A miss on either axis gives (-1, -1), never a half valid cell.
    return c < 0 || r < 0 ? QPoint(-1, -1) : QPoint(c, r);
}

void TMyStringGrid::SetSelection(int c, int r)
{
    // Places that aren't data cells are ignored, so the mouse and key handlers can pass on
    // whatever they computed.
    if (!desc_.IsDataCell(c, r) || QPoint(c, r) == sel_)
        return;
    const QRect old = CellRect(sel_.x(), sel_.y());
    sel_ = QPoint(c, r);
    update(old.adjusted(-1, -1, 1, 1));
    update(CellRect(c, r).adjusted(-1, -1, 1, 1));
}

void TMyStringGrid::layoutCells()
{
    // Sizes come first, then the starts derived from them. Runs on a new description and on each
    // resize.
    colW_ = SizeTableColumns(desc_.ColSizes(), width());
    rowH_ = SizeTableRows(desc_.RowSizes(), height());
    colX_ = starts(colW_);
    rowY_ = starts(rowH_);
    backgrounds_.clear();
    update();
}

void TMyStringGrid::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    layoutCells();
}

void TMyStringGrid::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    const bool focused = hasFocus();
    // The cells under each rectangle of the region only: a push that changed
    // a few scattered cells repaints those.
    QVector<bool> done(qsizetype(ColCount()) * RowCount());
    auto range = [](const QVector<int> &start, int from, int to) {
        // Finds the last cell starting at or before the pixel: with starts 0, 51, 51 the pixel 60
        // gives index 2. An empty axis gives 0 to -1, so the loops don't run.
        const int first = int(std::upper_bound(start.begin(), start.end(), from) - start.begin()) - 1;
        const int last = int(std::upper_bound(start.begin(), start.end(), to) - start.begin()) - 1;
        return std::make_pair(std::max(0, first), last);
    };
    for (const QRect &u : e->region()) {
        const auto [c0, c1] = range(colX_, u.left(), u.right());
        const auto [r0, r1] = range(rowY_, u.top(), u.bottom());
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                const QRect rect = CellRect(c, r);
                const qsizetype k = qsizetype(r) * ColCount() + c;
                // The found range may begin with a cell that ends before the rectangle, hence the
                // intersection test. done keeps a cell touched by two rectangles from being
                // painted twice.
                if (rect.isEmpty() || done[k] || !u.intersects(rect))
                    continue;
                done[k] = true;
                ++paintedCells;
                PaintTableCell(p, *this, c, r, rect, focused && sel_ == QPoint(c, r));
            }
        }
    }
}

void TMyStringGrid::mousePressEvent(QMouseEvent *e)
{
    QWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint cell = CellAt(e->position().toPoint());
    // The selection moves before OnClick is called, so the handler sees the new one. The handler
    // also gets clicks on fixed cells, and (-1, -1) for a grid line.
    SetSelection(cell.x(), cell.y());
    if (OnClick)
        OnClick(this, cell, e->globalPosition().toPoint());
}

void TMyStringGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The base class isn't called, because its version forwards to mousePressEvent and would raise
    // OnClick again.
    if (e->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this, CellAt(e->position().toPoint()), e->globalPosition().toPoint());
}

void TMyStringGrid::mouseMoveEvent(QMouseEvent *e)
{
    QWidget::mouseMoveEvent(e);
    const QPoint cell = CellAt(e->position().toPoint());
    const QString hint = TableHint(desc_, RowSettings, cell.x(), cell.y(), FixHint);
    if (toolTip() != hint)
        setToolTip(hint);
    // Entering another column (row) shows its hint at once.
    int &last = RowSettings > 1 ? LastHintRow : LastHintCol;
    // RowSettings above 1 means the hints go by row, so moving along a row doesn't pop the hint up
    // again.
    const int now = RowSettings > 1 ? cell.y() : cell.x();
    if (now != last) {
        last = now;
        QToolTip::showText(e->globalPosition().toPoint(), hint, this);
    }
}

// Arrow keys move the selection among the data cells; nothing scrolls.
void TMyStringGrid::keyPressEvent(QKeyEvent *e)
{
    QPoint to = sel_;
    switch (e->key()) {
    case Qt::Key_Left: to.rx() -= 1; break;
    case Qt::Key_Right: to.rx() += 1; break;
    case Qt::Key_Up: to.ry() -= 1; break;
    case Qt::Key_Down: to.ry() += 1; break;
    // Home and End stay in the row: Home goes to the first column after the fixed ones, End to the
    // last column.
    case Qt::Key_Home: to.rx() = FixedCols(); break;
    case Qt::Key_End: to.rx() = ColCount() - 1; break;
    // Other keys go to the base class, which lets the parent widget have them.
    default: QWidget::keyPressEvent(e); return;
    }
    // A step beyond the edge isn't a data cell, so SetSelection leaves the selection where it was.
    SetSelection(to.x(), to.y());
}

void TMyStringGrid::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    // paintEvent marks the selected cell only while the grid has focus, so gaining or losing it
    // must repaint that cell.
    update(CellRect(sel_.x(), sel_.y()).adjusted(-1, -1, 1, 1));
}

void TMyStringGrid::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    update(CellRect(sel_.x(), sel_.y()).adjusted(-1, -1, 1, 1));
}

} // namespace tv
