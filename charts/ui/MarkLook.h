#pragma once
// How a mark looks, shared by the marks of both chart layers: a text box at
// the end of an arrow drawn from a point (arrow length in pixels, upwards;
// negative downwards).

#include <QBrush>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace tv {

struct TMarkLook {
    QColor TextColor = Qt::black, ArrowColor = Qt::black;
    QBrush Box = QBrush(Qt::white);
    QFont Font;
    int ArrowLength = 12;

    // The box centred on the arrow's tip, moved sideways into bounds (when
    // given): a point near the chart's edge keeps its whole box, the arrow
    // still shows the point.
    QRectF TextRectAt(QPointF anchor, const QString &text, const QRectF &bounds = {}) const
    {
        const QSizeF size = boxSize(text);
        const double tipY = anchor.y() - ArrowLength;
        const double top = ArrowLength >= 0 ? tipY - size.height() : tipY;
        QRectF r(QPointF(anchor.x() - size.width() / 2, top), size);
        if (bounds.isValid()) {
            if (r.right() > bounds.right())
                r.moveRight(bounds.right());
            if (r.left() < bounds.left())
                r.moveLeft(bounds.left());
        }
        return r;
    }
    void PaintAt(QPainter *p, QPointF anchor, const QString &text, const QRectF &bounds = {}) const
    {
        p->setPen(QPen(ArrowColor, 1));
        p->drawLine(anchor, QPointF(anchor.x(), anchor.y() - ArrowLength));
        const QRectF r = TextRectAt(anchor, text, bounds);
        p->setBrush(Box);
        p->drawRect(r);
        p->setFont(Font);
        p->setPen(TextColor);
        p->drawText(r, Qt::AlignCenter, text);
    }

private:
    // The box's size, measured again only when the text or the font changed:
    // a mark is drawn at each replot, its text rarely changes.
    QSizeF boxSize(const QString &text) const
    {
        if (!sized_ || text != sizedText_ || Font != sizedFont_) {
            const QFontMetricsF fm(Font);
            size_ = QSizeF(fm.horizontalAdvance(text) + 6, fm.height() + 2);
            sizedText_ = text;
            sizedFont_ = Font;
            sized_ = true;
        }
        return size_;
    }
    mutable QString sizedText_;
    mutable QFont sizedFont_;
    mutable QSizeF size_;
    mutable bool sized_ = false;
};

} // namespace tv
