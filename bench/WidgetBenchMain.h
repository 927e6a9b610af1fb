#pragma once
// The main of the window benchmarks: the offscreen platform, one
// application object, then the registered benchmarks. `around` runs them
// (so a fixture can live around the whole run); none: they run as they are.

#include <QApplication>
#include <benchmark/benchmark.h>
#include <functional>

namespace tvbench {

inline int RunWidgetBenchmarks(int argc, char **argv, const std::function<void(const std::function<void()> &)> &around = {})
{
    if (qEnvironmentVariableIsEmpty("TV_BENCH_HOLD_MS"))   // held for a screenshot: the display given
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const std::function<void()> run = [] { benchmark::RunSpecifiedBenchmarks(); };
    if (around)
        around(run);
    else
        run();
    benchmark::Shutdown();
    return 0;
}

} // namespace tvbench
