// Painting one table cell: the prepared gradient stretched over it, its text
// centred or its lamp symbol, and its frame. Aliased, as the grid's cells
// have always been drawn.
#include "common/Colors.h"
#include "controls/Abra.h"
#include "maps/StringGrid.h"
#include <QPainter>
#include <QPolygon>

namespace tv {

namespace {
// Filled shapes cover R's pixels, right and bottom exclusive.
QRect inner(const QRect &r) { return QRect(r.x(), r.y(), std::max(0, r.width() - 1), std::max(0, r.height() - 1)); }

void paintSymbol(QPainter &p, int code, const QRect &cell, const QColor &colour)
{
    const QRect r = TableSymbolRect(cell);
    p.setPen(colour);
    p.setBrush(colour);
    switch (code) {
    case 15: p.drawEllipse(inner(r)); break;
    case 16: p.drawRect(inner(r)); break;
    case 17: {
        const QSize corner = TableSymbolCorner(r);
        p.drawRoundedRect(inner(r), corner.width() / 2.0, corner.height() / 2.0);
        break;
    }
    case 22: {
        // The check mark: two strokes, no fill.
        QPen pen(colour);
        pen.setWidth(std::max(1, r.height() / 8));
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygon(TableSymbolPoints(code, r)));
        break;
    }
    default: p.drawPolygon(QPolygon(TableSymbolPoints(code, r))); break;
    }
}
} // namespace

void PaintTableCell(QPainter &p, const TMyStringGrid &g, int c, int r, const QRect &rect, bool selected)
{
    const bool fixed = c < g.FixedCols() || r < g.FixedRows();
    p.drawPixmap(rect.topLeft(), g.CellBackground(fixed ? 0 : selected ? 2 : 1, rect.size()),
                 QRect(QPoint(0, 0), rect.size()));
    const int code = fixed ? -1 : TableCellFormat(g.Desc(), g.RowSettings, c - g.FixedCols(), r - g.FixedRows());
    const QString text = g.Cell(c, r);
    const QColor font = ToQColor(g.Color3);
    if (!IsSymbolFormat(code)) {
        if (!text.isEmpty()) {
            p.save();
            p.setClipRect(rect);
            p.setFont(g.font());
            p.setPen(font);
            const QFontMetrics fm(g.font());
            const int x = rect.left() + (rect.width() - fm.horizontalAdvance(text)) / 2;
            const int y = rect.top() + (rect.height() - fm.height()) / 2;
            p.drawText(x, y + fm.ascent(), text);
            p.restore();
        }
    } else if (TableSymbolOn(text)) {
        paintSymbol(p, code, rect, font);
    }
    if (!g.NoFrame) {
        TColor frame = g.Color3;
        Lighting(frame, 7, 10);
        p.setPen(ToQColor(frame));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect.adjusted(-1, -1, 0, 0));
    }
}

} // namespace tv
