// Steps of the first activation and the cycle that later subsystems provide.
// Each is the one place its subsystem plugs in; until then it does nothing
// and reports nothing as done.
#include "app/core/MainForm.h"

namespace tv {

void TMainForm::CreatePLCList() {}               // PLC and port objects
void TMainForm::CreateTreesAndPages() {}         // CreateTree, PagesPageChanging, cxMapPagesChange, FindGrafikonIDs
void TMainForm::BeallitasokEngedelyezese() {}    // rights applied to the window
void TMainForm::SetPlcErrors() {}                // PLC error system variables
void TMainForm::OpenPopupMaps() {}               // maps marked OnlyPopup and NoClosePopup
void TMainForm::SelectFirstPage() { emit activePageRequested(QStringLiteral("NevjegyTab")); }   // FindRightMap
void TMainForm::LookSaveData() {}                // saving PC decision
void TMainForm::ShowMonitorWindows() {}          // monitors 2 and 3
void TMainForm::SelectOptionClick() {}           // designer selection option
void TMainForm::Timer1Timer() {}                 // main cycle

} // namespace tv
