#pragma once
// The polygon point text of a shape row: "x,y;" per vertex, unzoomed pixels
// from the control's top-left corner. The page builder and the designer's
// polygon editor share it.

#include <QPoint>
#include <QString>
#include <QVector>

namespace tv {

using TPoints = QVector<QPoint>;

// The vertices read up to the first pair that is not "x,y;" with two whole
// numbers; the default trapezoid when none could be read. Clean is false
// when a non-empty text gave no vertex or stopped at such a pair.
TPoints StrToPolyPoints(const QString &Text, bool *Clean = nullptr);
// The text form of the vertices, as StrToPolyPoints reads it.
QString PolyPointsToStr(const TPoints &Points);

} // namespace tv
