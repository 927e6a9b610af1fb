#pragma once
// The data monitor page ("Adat monitor"): the monitor and line buttons, the
// test file, and the export the main window and the e-mails ask for.

#include "app/core/ReportFiles.h"
#include <QList>

namespace tv {

class TMainForm;

class TDataMonitorPage : public TReportFiles {
public:
    explicit TDataMonitorPage(TMainForm &mf) : mf_(mf) {}
    // "Új Monitor csoport", "Javít", "Töröl" of the monitor.
    void NewMonitorBtnClick();
    void EditMonitorBtnClick();
    void DelMonitorBtnClick();
    // "Teszt fájl": the current monitor's file written and opened; a failure
    // goes to the error line.
    void TestMonitorBtnClick();
    // "Változó hozzáadás": the saved-variable picker, several rows; one line
    // per chosen variable in the order chosen.
    void UjMonitorLineBtnClick();
    // "Töröl": the selected lines (MonitorLine IDs), without a question.
    void DelMonitorLineBtnClick(const QList<int> &lineIds);

    // TReportFiles
    QString SaveMonitorCSV(int monitorId, QString &error) override;

private:
    TMainForm &mf_;
};

} // namespace tv
