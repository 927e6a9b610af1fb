#include "charts/ui/Series.h"

#include "charts/runtime/ChartMath.h"
#include "common/DelphiFmt.h"

#include <QPieSlice>
#include <algorithm>
#include <cmath>

namespace tv {

namespace {

QList<QPointF> ToQ(const TChartPoints &pts)
{
    QList<QPointF> out;
    out.reserve(pts.size());
    for (const TChartPoint &p : pts)
        out.append(QPointF(p.X, p.Y));
    return out;
}

} // namespace

TMyAreaSeries::TMyAreaSeries(QObject *parent) : QAreaSeries(parent) { setUpperSeries(new QLineSeries(this)); }

TMyBarSeries::TMyBarSeries(QObject *parent) : QAreaSeries(parent) { setUpperSeries(new QLineSeries(this)); }

QAbstractSeries *CreateSerie(int style, QObject *owner)
{
    switch (style) {
    case 1: return new TMyAreaSeries(owner);
    case 2: return new TMyBarSeries(owner);
    case 3: return new TMyPieSeries(owner);
    default: return new TMyLineSeries(owner);
    }
}

TSeriesFields *SeriesFields(QAbstractSeries *s)
{
    if (auto *l = qobject_cast<TMyLineSeries *>(s))
        return l;
    if (auto *a = qobject_cast<TMyAreaSeries *>(s))
        return a;
    if (auto *b = qobject_cast<TMyBarSeries *>(s))
        return b;
    if (auto *p = qobject_cast<TMyPieSeries *>(s))
        return p;
    return nullptr;
}

void SetTypes(QAbstractSeries *s, int typ, int id, int avgType, double timeOffset, double offset)
{
    if (TSeriesFields *f = SeriesFields(s)) {
        f->Typ = typ;
        f->ID = id;
        f->AvgType = avgType;
        f->TimeOffset = timeOffset;
        f->Offset = offset;
    }
}

QXYSeries *SeriesLine(QAbstractSeries *s)
{
    if (auto *a = qobject_cast<QAreaSeries *>(s))
        return a->upperSeries();
    return qobject_cast<QXYSeries *>(s);
}

TChartPoints BarOutline(const TChartPoints &rows)
{
    double gap = 0;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const double d = rows[i].X - rows[i - 1].X;
        if (d > 0 && (gap == 0 || d < gap))
            gap = d;
    }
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

void SetSeriesData(QAbstractSeries *s, const TChartPoints &rows)
{
    TSeriesFields *f = SeriesFields(s);
    if (f)
        f->Data = rows;
    if (auto *pie = qobject_cast<QPieSeries *>(s)) {
        pie->clear();
        QList<QPieSlice *> slices;
        for (const TChartPoint &p : rows)
            slices << new QPieSlice(FormatDateTime(QStringLiteral("yyyy.mm.dd. hh:nn"), p.X), std::abs(p.Y));
        pie->append(slices);
        return;
    }
    QXYSeries *line = SeriesLine(s);
    if (!line)
        return;
    if (qobject_cast<TMyBarSeries *>(s))
        line->replace(ToQ(BarOutline(rows)));
    else if (f && f->Stairs)
        line->replace(ToQ(StepPoints(rows, f->InvertedStairs)));
    else
        line->replace(ToQ(rows));
}

int SeriesTag(const QAbstractSeries *s) { return s ? s->property("Tag").toInt() : 0; }
void SetSeriesTag(QAbstractSeries *s, int tag) { s->setProperty("Tag", tag); }
bool SeriesInLegend(const QAbstractSeries *s)
{
    const QVariant v = s ? s->property("InLegend") : QVariant();
    return !v.isValid() || v.toBool();
}
void SetSeriesInLegend(QAbstractSeries *s, bool on) { s->setProperty("InLegend", on); }

} // namespace tv
