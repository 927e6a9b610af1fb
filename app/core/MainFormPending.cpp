// Steps of the first activation and the cycle that later subsystems provide.
// Each is the one place its subsystem plugs in; until then it does nothing
// and reports nothing as done.
#include "app/core/MainForm.h"

namespace tv {

void TMainForm::StartModemIfEnabled() {}         // GSM modem
void TMainForm::CreateSpeechEngine() {}          // speech
void TMainForm::CreateTreesAndPages() { cxMapPagesChange(); }   // CreateTree, PagesPageChanging, FindGrafikonIDs
void TMainForm::BeallitasokEngedelyezese() {}    // rights applied to the window
void TMainForm::OpenPopupMaps() {}               // maps marked OnlyPopup and NoClosePopup
void TMainForm::LookSaveData() {}                // saving PC decision
void TMainForm::HandleAlarms() {}                // alarm and event engine
void TMainForm::AdatMentes() {}                  // data logging
void TMainForm::SaveStack() {}                   // stack tables
void TMainForm::HandlePhone() {}                 // telephone queue
void TMainForm::GsmWatchdog() {}                 // modem watchdog of the per-second step
void TMainForm::MakeEmail(const QString &) {}    // mail composition
void TMainForm::QueryUnsentMails() {}            // mail queue count
void TMainForm::SendEmail() {}                   // mail sender start
void TMainForm::SetPagesChange() {}              // settings page change
void TMainForm::PagesChange() {}                 // page change: posts pending edits
void TMainForm::StopOwnersTimers() {}            // EventBeepTimer, BeepTimer, GrafikonStartTimer, SaveAdatTimer, EmailTimeOut, EventRefreshTimer, BeepOff
void TMainForm::CloseGsmPort() {}                // GSM port close
void TMainForm::DetachFormReports() {}           // frxUrlapFilterT, frxUrlapTableT, frxUrlapT
void TMainForm::SelectOptionClick() {}           // designer selection option
void TMainForm::PlcModBtnClick() {}              // PLC edit dialog (settings)

} // namespace tv
