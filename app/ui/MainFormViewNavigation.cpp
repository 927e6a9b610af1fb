// Page navigation's window side: the state of Pages and the settings' map
// tab (the login that does not wait is installed with the other logins).
#include "app/core/MainForm.h"
#include "app/ui/MainFormView.h"
#include "app/ui/MapsSetPage.h"
#include <QTabWidget>

namespace tv {

void TMainFormView::SetupNavigation()
{
    core_->PagesEnabled = [this] { return Pages->isEnabled(); };
    for (int i = 0; i < SetPages->count(); ++i)
        if (SetPages->widget(i)->objectName() == QLatin1String("TerkepSetTab"))
            InstallMapsSetPage(core_, SetPages->widget(i), this);
}

} // namespace tv
