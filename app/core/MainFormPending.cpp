// Steps of the first activation and the cycle that later subsystems provide.
// Each is the one place its subsystem plugs in; until then it does nothing
// and reports nothing as done.
#include "app/core/MainForm.h"
#include "app/alarms/AlarmEngine.h"

namespace tv {

void TMainForm::CreateTreesAndPages() { cxMapPagesChange(); }   // CreateTree, PagesPageChanging, FindGrafikonIDs
void TMainForm::SetPagesChange() {}              // settings page change
void TMainForm::PagesChange() {}                 // page change: posts pending edits
void TMainForm::CloseGsmPort() { CloseGsmPorts(); }
void TMainForm::DetachFormReports() {}           // frxUrlapFilterT, frxUrlapTableT, frxUrlapT
void TMainForm::StopOwnersTimers() { StopAlarmTimers(); }   // GrafikonStartTimer, SaveAdatTimer, EmailTimeOut: their owners
void TMainForm::SelectOptionClick() {}           // designer selection option
void TMainForm::PlcModBtnClick() {}              // PLC edit dialog (settings)

// Alarms and logging.
void TMainForm::AddGrafikonPoint(TVar &, bool) {}   // live chart points
void TMainForm::RefreshChartPage() {}            // WM_GRAFIKONREFRESH when the chart page shows a trend
void TMainForm::SlideTrendWindows() {}           // trend windows of map charts and pop-ups
void TMainForm::EventRefreshTimerTimer() { EventRefreshTimer->stop(); }   // event list reload

} // namespace tv
