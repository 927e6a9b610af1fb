// Page navigation's window side: the login that does not wait, the state of
// Pages, and the settings' map tab.
#include "app/core/MainForm.h"
#include "app/ui/MainFormView.h"
#include "app/ui/MapsSetPage.h"
#include "app/ui/users/UserFormView.h"
#include <QTabWidget>

namespace tv {

void TMainFormView::SetupNavigation()
{
    core_->PagesEnabled = [this] { return Pages->isEnabled(); };
    // One non-modal login dialog; its end reports whether it logged in.
    core_->AsyncLoginDialog = [this](std::function<void(bool)> done) {
        auto *dialog = new TUserFormView(*core_, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, this, [done](int r) { done(r == QDialog::Accepted); });
        dialog->open();
    };
    for (int i = 0; i < SetPages->count(); ++i)
        if (SetPages->widget(i)->objectName() == QLatin1String("TerkepSetTab"))
            InstallMapsSetPage(core_, SetPages->widget(i), this);
}

} // namespace tv
