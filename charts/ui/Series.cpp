/*
 * Fills a series' shared fields and turns rows into one line of bar outlines, four points per row
 * from baseline to baseline.
 */
#include "charts/ui/Series.h"

namespace tv {

void SetTypes(TSeriesFields *f, int typ, int id, int avgType, double timeOffset, double offset)
{
    f->Typ = typ;
    f->ID = id;
    f->AvgType = avgType;
    f->TimeOffset = timeOffset;
    f->Offset = offset;
}

TChartPoints BarOutline(const TChartPoints &rows)
{
    double gap = 0;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const double d = rows[i].X - rows[i - 1].X;
        if (d > 0 && (gap == 0 || d < gap))
            gap = d;
    }
    // Bars one smallest gap apart keep a fifth of it free; without a positive gap an hour stands
    // in.
    const double half = (gap > 0 ? gap : 1.0 / 24) * 0.4;
    TChartPoints out;
    out.reserve(rows.size() * 4);
    for (const TChartPoint &p : rows) {
        out.append({p.X - half, 0});
        out.append({p.X - half, p.Y});
        out.append({p.X + half, p.Y});
        out.append({p.X + half, 0});
    }
    return out;
}

} // namespace tv
