/*
 * Reads a chart line's rows from its log table and turns them into points, either raw or averaged
 * into time buckets. LoadGrafikonLine feeds the rows one by one to TAverager::Add and collects the
 * result with Finish, so the averaging relies on the statement returning rows in time order.
 */
#include "charts/runtime/GrafikonLine.h"

#include "database/Connection.h"
#include "database/dataset/DataSet.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

namespace tv {

// Lengths are in days, the unit of TDateTime; a type other than 1 or 2 counts as weekly.
double TAverager::BucketLength(int avgType)
{
    switch (avgType) {
    case 1: return 1.0 / 24;
    case 2: return 1.0;
    default: return 7.0;
    }
}

TAverager::TAverager(int avgType, TDateTime windowStart) : s_(BucketLength(avgType)), windowStart_(windowStart) {}

void TAverager::closeBucket()
{
    // Without any weight the value in force at the bucket's start stands in, which also avoids
    // dividing by zero.
    lastAvg_ = weight_ > 0 ? sum_ / weight_ : inForce_;
    haveAvg_ = true;
    out_.append({cur_, lastAvg_});
}

void TAverager::Add(TDateTime t, double v)
{
    if (!started_) {
        // The first bucket ends one length after the nearest boundary, so it
        // may run up to one and a half lengths.
        started_ = true;
        // Daily, a first row at 10.3 gives index 10 and an end at 11; one at 10.6 gives index 11
        // and an end at 12, a bucket of 1.4 days.
        n_ = Round(t / s_);
        cur_ = t;
        end_ = double(n_ + 1) * s_;
        prev_ = t;
        inForce_ = v;
        lastT_ = t;
        lastV_ = v;
        return;
    }
    while (t >= end_) {
        closeBucket();
        ++n_;
        cur_ = end_;
        end_ = double(n_ + 1) * s_;
        // Empty buckets wholly before the window: jump to the last of them.
        if (t >= end_ && end_ <= windowStart_) {
            // Daily with the window starting at 100 and the next row at 200, the jump lands on
            // bucket 99..100; the loop then goes on bucket by bucket.
            const qint64 last = qint64(std::floor(std::min(t, windowStart_) / s_)) - 1;
            if (last > n_) {
                n_ = last;
                cur_ = double(n_) * s_;
                end_ = double(n_ + 1) * s_;
            }
        }
        // The row that crosses a boundary is weighted from the start of its own bucket, not from
        // the previous row.
        prev_ = cur_;
        sum_ = weight_ = 0;
        inForce_ = lastV_;
    }
    weight_ += t - prev_;
    sum_ += v * (t - prev_);
    prev_ = t;
    lastT_ = t;
    lastV_ = v;
}

TChartPoints TAverager::Finish()
{
    if (!started_)
        return {};
    // A last row exactly on a boundary has just opened an empty bucket, so there is nothing to
    // close.
    if (cur_ < lastT_)
        closeBucket();
    // Rows all at one time give one point, their value.
    out_.append({lastT_, haveAvg_ ? lastAvg_ : lastV_});
    TChartPoints r;
    r.swap(out_);
    return r;
}

TChartPoints MakeAverageDataSet(int avgType, const TChartPoints &rows, TDateTime windowStart)
{
    TAverager a(avgType, windowStart);
    for (const TChartPoint &p : rows)
        a.Add(p.X, p.Y);
    return a.Finish();
}

TSqlText GrafikonLineSql(TConnection &data, TGrafikonQueryArgs args)
{
    // The arguments come by value, so the caller's copy keeps its own Newest.
    args.Newest = GrafikonNewestRow(data, args.ID);
    return GrafikonSQL(args, data.Dialect());
}

bool LogRowTime(const QVariant &time, TDateTime &t)
{
    if (time.typeId() == QMetaType::QDateTime) {
        t = DateTimeFromQ(time.toDateTime());
        return true;
    }
    return SqlDialect::parseStoredDateTime(time.toString(), t);
}

TChartPoints LoadGrafikonLine(TConnection &data, const TGrafikonQueryArgs &args, int avgType)
{
    QSqlQuery q = ExecSqlText(data, GrafikonLineSql(data, args));
    TChartPoints raw;
    TAverager avg(avgType, args.StartTime);
    while (q.next()) {
        const QVariant value = q.value(0);
        if (value.isNull())
            continue;   // a null is no point and no weight
        TDateTime t = 0;
        if (!LogRowTime(q.value(1), t))
            continue;
        if (avgType > 0)
            avg.Add(t, value.toDouble());
        else
            raw.append({t, value.toDouble()});
    }
    return avgType > 0 ? avg.Finish() : raw;
}

} // namespace tv
