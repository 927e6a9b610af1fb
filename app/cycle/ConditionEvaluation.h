#pragma once
// An alarm condition through the program's cached evaluator, as the main
// window's AlarmEvaluate does it; for the engine's Evaluate hook.

#include "app/alarms/AlarmEngine.h"
#include "app/cycle/CalcEvaluator.h"

namespace tv {

inline TEvalResult EvaluateCondition(TCalcEvaluator &ev, const QString &context, const QString &expression,
                                     TConditionCode *code = nullptr)
{
    TEvalResult r;
    QString unknown;
    TCalcOutcome o;
    r.Value = ev.CalcValueOf(context, QString(), unknown, expression, &o, code);
    r.Failed = o.failed;
    r.Compiled = o.compiled;
    return r;
}

} // namespace tv
