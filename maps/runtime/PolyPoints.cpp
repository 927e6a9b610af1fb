/*
 * Converts between the point text of a shape and its vertex list: the reader takes pairs one by
 * one and falls back to a default shape, and the writer gives text the reader accepts.
 */
#include "maps/runtime/PolyPoints.h"

namespace tv {

TPoints StrToPolyPoints(const QString &Text, bool *Clean)
{
    TPoints points;
    bool clean = true;
    qsizetype from = 0;
    for (;;) {
        const qsizetype comma = Text.indexOf(QLatin1Char(','), from);
        const qsizetype semi = Text.indexOf(QLatin1Char(';'), from);
        if (comma < 0 || semi < 0 || comma > semi)
            break;
        bool okX = false, okY = false;
        // Numbers beyond int (or not whole) end the reading like any other bad pair.
        const int x = QStringView(Text).mid(from, comma - from).toInt(&okX);
        const int y = QStringView(Text).mid(comma + 1, semi - comma - 1).toInt(&okY);
        // The vertices read so far are kept: "10,20;30,x;" gives the single point (10,20) and
        // clean false, because "x" is no number.
        if (!okX || !okY) {
            clean = false;
            break;
        }
        points.append(QPoint(x, y));
        from = semi + 1;
    }
    if (points.isEmpty()) {
        clean = Text.isEmpty();
        points = {QPoint(30, 0), QPoint(0, 100), QPoint(100, 100), QPoint(70, 0)};
    }
    if (Clean)
        *Clean = clean;
    return points;
}

QString PolyPointsToStr(const TPoints &Points)
{
    QString s;
    for (const QPoint &p : Points)
        s += QString::number(p.x()) + QLatin1Char(',') + QString::number(p.y()) + QLatin1Char(';');
    return s;
}

} // namespace tv
