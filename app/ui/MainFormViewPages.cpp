// The rights state applied to the main window by object name.
#include "app/core/MainForm.h"
#include "app/ui/MainFormView.h"
#include "app/ui/pages/PagesView.h"
#include "app/ui/users/UserFormView.h"
#include "app/ui/users/UserNewFormView.h"
#include "app/ui/windows/RuntimeWindows.h"
#include "database/Dm.h"
#include "settings/pages/SettingsPages.h"
#include "settings/runtime/Recipes.h"
#include "settings/runtime/SettingsCommands.h"
#include <QScreen>
#include <QAction>
#include <QLabel>
#include <QTabWidget>

namespace tv {

namespace {
// A page of a page control: its tab follows, not the page widget itself.
bool setTab(QTabWidget *tabs, const QString &name, bool visible)
{
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->objectName() == name) {
            tabs->setTabVisible(i, visible);
            return true;
        }
    return false;
}
} // namespace

void TMainFormView::SetupPages()
{
    connect(core_, &TMainForm::rightsApplied, this, &TMainFormView::ApplyRights);
    InstallLoginDialogs(core_, this);
    connect(SetPages, &QTabWidget::currentChanged, this, [this](int i) {
        QWidget *w = SetPages->widget(i);
        core_->ActiveSetPageName = w ? w->objectName() : QString();
        core_->SetPagesChange();
    });
    InstallPageChange(this);
    // The settings pages; their dialogs open with open() and answer later.
    const TInstalledSettings settings = InstallSettingsPages(core_, SetPages, this);
    settings.Commands->Host.EditUser = [this](std::function<void(bool)> done) {
        auto *dialog = new TUserNewFormView(*Dm->UserT, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int r) { done(r == QDialog::Accepted); });
        dialog->open();
    };
    settings.Recipes->Host.ChooseSavedSet = [this](std::function<void(bool)> done) {
        ShowSelReceptForm(this, std::move(done));
    };
}

void TMainFormView::ApplyRights()
{
    const TRightsState &s = core_->RightsState;
    for (auto it = s.Visible.cbegin(); it != s.Visible.cend(); ++it) {
        if (setTab(Pages, it.key(), it.value()) || setTab(SetPages, it.key(), it.value()))
            continue;
        for (QWidget *w : findChildren<QWidget *>(it.key()))
            w->setVisible(it.value());
        for (QAction *a : findChildren<QAction *>(it.key()))
            a->setVisible(it.value());
    }
    for (auto it = s.Enabled.cbegin(); it != s.Enabled.cend(); ++it) {
        for (QWidget *w : findChildren<QWidget *>(it.key()))
            w->setEnabled(it.value());
        for (QAction *a : findChildren<QAction *>(it.key()))
            a->setEnabled(it.value());
    }
    for (QLabel *l : findChildren<QLabel *>(QStringLiteral("DbNameLabel")))
        l->setCursor(s.DbLabelHandCursor ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

} // namespace tv
