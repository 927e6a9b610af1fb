#pragma once
// The bare peer of the chart benchmarks: one chart drawn straight with
// QCustomPlot, the same picture as ours (a line per series on
// a date-time bottom axis with "hh:mm" labels turned upright, a value axis,
// the legend, a minimum and a maximum marker with their texts, and the
// measuring cursor). X values are TDateTime days, as the program keeps them.
// Each live step hands the chart its new points and ranges; Repaint() lets
// queued work run and grabs the page, so work deferred to the paint counts.

#include "common/DelphiFmt.h"
#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tvbench {

struct PeerMarks {
    QPointF Min, Max;   // days, value
    double CursorX = 0;
    int LineWidth = 3;  // ours: map charts 3, the chart page its lines' width
};

// Days to the milliseconds the peers' date-time axes take, by the local
// offset of the first call (a conversion through QDateTime per point would
// cost the peers more than their charts).
inline double PeerMsecs(double days)
{
    static const double offset = [days] {
        return double(tv::DateTimeToQ(days).toMSecsSinceEpoch()) - (days - 25569.0) * 86400000.0;
    }();
    return (days - 25569.0) * 86400000.0 + offset;
}

class QCustomPlotPeer {
public:
    QCustomPlotPeer(QWidget *parent, const QList<QList<QPointF>> &lines, QSize size, const PeerMarks &m)
    {
        plot = new QCustomPlot(parent);
        plot->setFixedSize(size);
        plot->yAxis->setVisible(false);
        plot->yAxis2->setVisible(true);
        QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
        ticker->setDateTimeFormat(QStringLiteral("hh:mm"));
        plot->xAxis->setTicker(ticker);
        plot->xAxis->setTickLabelRotation(-90);
        plot->legend->setVisible(true);
        for (const QList<QPointF> &pts : lines) {
            QCPGraph *g = plot->addGraph(plot->xAxis, plot->yAxis2);
            g->setPen(QPen(QColor(0x00, 0x1F, 0xD2), m.LineWidth));
            Replace(int(graphs.size()), pts, g);
            graphs << g;
        }
        QCPGraph *marks = plot->addGraph(plot->xAxis, plot->yAxis2);
        marks->setLineStyle(QCPGraph::lsNone);
        marks->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 6));
        marks->removeFromLegend();
        for (const QPointF &p : {m.Min, m.Max}) {
            marks->addData(secs(p.x()), p.y());
            auto *text = new QCPItemText(plot);
            text->setClipToAxisRect(false);
            text->position->setAxes(plot->xAxis, plot->yAxis2);
            text->position->setCoords(secs(p.x()), p.y());
            text->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            text->setText(QString::number(p.y()));
        }
        cursor_ = new QCPItemStraightLine(plot);
        SetCursor(m.CursorX);
    }
    QWidget *Widget() const { return plot; }
    void Append(int k, double x, double y) { graphs[k]->addData(secs(x), y); }
    void Replace(int k, const QList<QPointF> &pts, QCPGraph *g = nullptr)
    {
        QVector<double> keys, values;
        keys.reserve(pts.size());
        values.reserve(pts.size());
        for (const QPointF &p : pts) {
            keys << secs(p.x());
            values << p.y();
        }
        (g ? g : graphs[k])->setData(keys, values, true);
    }
    void SetRanges(double x0, double x1, double y0, double y1)
    {
        plot->xAxis->setRange(secs(x0), secs(x1));
        plot->yAxis2->setRange(y0, y1);
        plot->replot(QCustomPlot::rpQueuedReplot);
    }
    void SetCursor(double x)
    {
        cursor_->point1->setCoords(secs(x), 0);
        cursor_->point2->setCoords(secs(x), 1);
    }
    // The peer's key of a day number.
    static double secs(double days) { return PeerMsecs(days) / 1000.0; }
    QCustomPlot *plot;
    QList<QCPGraph *> graphs;

private:
    QCPItemStraightLine *cursor_;
};

// Per-step times of a live benchmark: the step (timed by the benchmark) and
// the repaint after it, reported as medians; the medians of the whole
// (step + repaint) are kept by name for the summary printed at the end.
struct StepTimes {
    std::vector<double> step, repaint;
    static std::map<std::string, double> &Totals()
    {
        static std::map<std::string, double> totals;
        return totals;
    }
    // The medians of the step and of the repaint alone, by name.
    static std::map<std::string, double> &Steps()
    {
        static std::map<std::string, double> steps;
        return steps;
    }
    static std::map<std::string, double> &Repaints()
    {
        static std::map<std::string, double> repaints;
        return repaints;
    }
    // The floor no tuning of ours passes: our step without chart work plus
    // the bare peer's repaint, measured in this run (kept as `key`).
    static void Floor(const std::string &key, const std::string &step, const std::string &repaint)
    {
        if (Steps().count(step) && Repaints().count(repaint))
            Totals()[key] = Steps().at(step) + Repaints().at(repaint);
    }
    static double Median(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    void Report(benchmark::State &state, const std::string &name) const
    {
        std::vector<double> total;
        for (size_t i = 0; i < step.size() && i < repaint.size(); ++i)
            total.push_back(step[i] + repaint[i]);
        state.counters["step_ms"] = Median(step);
        state.counters["repaint_ms"] = Median(repaint);
        state.counters["total_ms"] = Median(total);
        Totals()[name] = Median(total);
        Steps()[name] = Median(step);
        Repaints()[name] = Median(repaint);
    }
};

// "name  total  (step + repaint)" for each line of the summary.
inline void PrintSummary(const char *title, const std::vector<std::pair<std::string, std::string>> &rows)
{
    std::printf("\n%s (median ms of step + repaint)\n", title);
    const auto &t = StepTimes::Totals();
    const auto &s = StepTimes::Steps();
    const auto &r = StepTimes::Repaints();
    for (const auto &[key, text] : rows) {
        if (!t.count(key))
            continue;
        std::printf("  %-62s %8.2f ms", text.c_str(), t.at(key));
        if (s.count(key) && r.count(key))
            std::printf("  (step %.2f + repaint %.2f)", s.at(key), r.at(key));
        std::printf("\n");
    }
}

// Delivers the queued replots and layout requests (no timers run), then
// paints the page.
inline void RepaintPage(QWidget *page)
{
    QCoreApplication::sendPostedEvents();
    const QImage img = page->grab().toImage();
    benchmark::DoNotOptimize(img.constBits());
}

// After a live benchmark: TV_BENCH_LIVE_SHOT=<png> saves a grab of the page
// (for comparing looks between builds), TV_BENCH_HOLD_MS=<n> keeps the window
// on screen that long (for a screenshot under a real X server).
inline void LiveShotAndHold(QWidget *page)
{
    QCoreApplication::sendPostedEvents();
    if (!qEnvironmentVariableIsEmpty("TV_BENCH_LIVE_SHOT"))
        page->grab().save(qEnvironmentVariable("TV_BENCH_LIVE_SHOT"));
    const int hold = qEnvironmentVariableIntValue("TV_BENCH_HOLD_MS");
    if (hold <= 0)
        return;
    page->window()->raise();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < hold)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace tvbench
