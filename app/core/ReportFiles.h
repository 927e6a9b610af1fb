#pragma once
// What TMainForm asks of the chart subsystem's file exports (the data
// monitor's file). charts/reports implements it and the window layer
// installs it; without one the export fails with its own text.

#include <QString>

namespace tv {

class TReportFiles {
public:
    virtual ~TReportFiles() = default;
    // Writes the monitor's file; its full name, or empty with `error` set.
    virtual QString SaveMonitorCSV(int monitorId, QString &error) = 0;
};

} // namespace tv
