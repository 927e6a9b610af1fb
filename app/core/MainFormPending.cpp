// Steps of the first activation and the cycle that later subsystems provide.
// Each is the one place its subsystem plugs in; until then it does nothing
// and reports nothing as done.
#include "app/core/MainForm.h"
#include "app/alarms/AlarmEngine.h"

namespace tv {

void TMainForm::StartModemIfEnabled() {}         // GSM modem
void TMainForm::CreateSpeechEngine() {}          // speech
void TMainForm::CreateTreesAndPages() { cxMapPagesChange(); }   // CreateTree, PagesPageChanging, FindGrafikonIDs
void TMainForm::BeallitasokEngedelyezese() {}    // rights applied to the window
void TMainForm::OpenPopupMaps() {}               // maps marked OnlyPopup and NoClosePopup
void TMainForm::HandlePhone() {}                 // telephone queue
void TMainForm::GsmWatchdog() {}                 // modem watchdog of the per-second step
void TMainForm::MakeEmail(const QString &) {}    // mail composition
void TMainForm::QueryUnsentMails() {}            // mail queue count
void TMainForm::SendEmail() {}                   // mail sender start
void TMainForm::SetPagesChange() {}              // settings page change
void TMainForm::PagesChange() {}                 // page change: posts pending edits
void TMainForm::CloseGsmPort() {}                // GSM port close
void TMainForm::DetachFormReports() {}           // frxUrlapFilterT, frxUrlapTableT, frxUrlapT
void TMainForm::StopOwnersTimers() { StopAlarmTimers(); }   // GrafikonStartTimer, SaveAdatTimer, EmailTimeOut: their owners
void TMainForm::SelectOptionClick() {}           // designer selection option
void TMainForm::PlcModBtnClick() {}              // PLC edit dialog (settings)

// Alarms and logging.
void TMainForm::PopupMap(bool, int) {}           // map pop-up
void TMainForm::AddGrafikonPoint(TVar &, bool) {}   // live chart points
void TMainForm::RefreshChartPage() {}            // WM_GRAFIKONREFRESH when the chart page shows a trend
void TMainForm::SlideTrendWindows() {}           // trend windows of map charts and pop-ups
void TMainForm::EventRefreshTimerTimer() { EventRefreshTimer->stop(); }   // event list reload
void QueueCall(std::optional<int>, std::optional<int>, bool, bool, const QString &, const QString &,
               TDateTime) {}                     // telephone queue

} // namespace tv
