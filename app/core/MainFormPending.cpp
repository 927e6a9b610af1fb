// Steps of the first activation and the cycle that later subsystems provide.
// Each is the one place its subsystem plugs in; until then it does nothing
// and reports nothing as done.
#include "app/core/MainForm.h"

namespace tv {

void TMainForm::CreateTreesAndPages() { cxMapPagesChange(); }   // CreateTree, PagesPageChanging, FindGrafikonIDs
void TMainForm::BeallitasokEngedelyezese() {}    // rights applied to the window
void TMainForm::SetPlcErrors() {}                // PLC error system variables
void TMainForm::OpenPopupMaps() {}               // maps marked OnlyPopup and NoClosePopup
void TMainForm::LookSaveData() {}                // saving PC decision
void TMainForm::SelectOptionClick() {}           // designer selection option
void TMainForm::WMAfterScan(int WParam) { Q_UNUSED(WParam); AfterScanForced = false; }   // after-scan pass
void TMainForm::PlcModBtnClick() {}              // PLC edit dialog (settings)

} // namespace tv
