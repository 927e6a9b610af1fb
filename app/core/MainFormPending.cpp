// Steps of the first activation and the cycle that later subsystems provide.
// Each is the one place its subsystem plugs in; until then it does nothing
// and reports nothing as done.
#include "app/core/MainForm.h"
#include "charts/runtime/FormWindows.h"
#include "app/alarms/AlarmEngine.h"

namespace tv {

void TMainForm::CreateTreesAndPages() { CreateTree(); cxMapPagesChange(); PagesPageChanging(QString(), true); FindGrafikonIDs(true); }
void TMainForm::CloseGsmPort() { CloseGsmPorts(); }
// Open form windows post their edit and close; the report datasets are released.
void TMainForm::DetachFormReports()
{
    if (FormWindows)
        FormWindows->CloseFormWindows();
}
void TMainForm::StopOwnersTimers() { StopAlarmTimers(); }   // GrafikonStartTimer, SaveAdatTimer, EmailTimeOut: their owners
void TMainForm::EventListsShown() {}             // the events view runs AlarmTabChange itself

} // namespace tv
