// A plot of 400 x 300 on 0..10 both ways without grid lines, with lines
// added in a colour and the picture read back once the queued repaint ran.
#pragma once

#include "charts/ui/PlotLayer.h"

#include <gtest/gtest.h>
#include <QApplication>

namespace tvtest {

struct PlotFixture : ::testing::Test {
    tv::TPlotView view;
    tv::TPlotAxis x{view.xAxis}, y{view.yAxis};
    QList<tv::TPlotLine *> lines;
    void SetUp() override
    {
        view.resize(400, 300);
        x.setRange(0, 10);
        y.setRange(0, 10);
        view.xAxis->grid()->setVisible(false);
        view.yAxis->grid()->setVisible(false);
        view.show();
    }
    tv::TPlotLine *AddLine(const tv::TChartPoints &pts, QColor c, bool stairs = false)
    {
        auto *l = new tv::TPlotLine(&view, view.xAxis, view.yAxis, &view);
        l->Stairs = stairs;
        l->SetPen(QPen(c, 3));
        l->SetData(pts);
        lines << l;
        return l;
    }
    // What the window shows once the queued repaint has run.
    QImage Grab()
    {
        QApplication::processEvents();
        return view.grab().toImage();
    }
    QPoint At(double vx, double vy) const
    {
        view.LayoutIfQueued();
        return QPoint(qRound(view.xAxis->coordToPixel(vx)), qRound(view.yAxis->coordToPixel(vy)));
    }
    static bool Reddish(QRgb p) { return qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90; }
};

} // namespace tvtest
