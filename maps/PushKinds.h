#pragma once
// The value push of the figure and button kinds and their blinking.

#include "charts/runtime/ChartPush.h"
#include "database/ColorSchema.h"
#include <QString>
#include <functional>

class QWidget;

namespace tv {

class TMainForm;
struct TBuildContext;

// Evaluates a column with its label (0 and the error text on failure).
using TPushCalc = std::function<double(const char *column, const QString &label)>;

// Values by ControlType 2 (pipe, bend, LED), 3, 5, 6 and 7.
void PushFigureValues(TMainForm *core, TBuildContext &ctx, QWidget *control, const TPushCalc &calc);
// A chart control (ControlType 8 but tables): axis range, live points,
// parameter graphs; `buffers` keeps each chart's break points between pushes.
void PushChartValues(TMainForm *core, TBuildContext &ctx, QWidget *control, const TPushCalc &calc,
                     TParamGraphBuffers &buffers);
// A table: one variable per data cell from its first variable on.
void PushTableValues(TMainForm *core, QWidget *control);
// The blink code for the kinds that take one; false for other kinds.
bool SetKindBlinking(QWidget *control, int blink);

} // namespace tv
