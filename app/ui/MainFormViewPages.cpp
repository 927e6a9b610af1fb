// The rights state applied to the main window by object name.
#include "app/core/MainForm.h"
#include "app/ui/MainFormView.h"
#include "app/ui/pages/PagesView.h"
#include "app/ui/users/UserFormView.h"
#include "app/ui/users/UserNewFormView.h"
#include "app/ui/windows/RuntimeWindows.h"
#include "database/Dm.h"
#include "settings/pages/SettingsPages.h"
#include "settings/runtime/ImageDownload.h"
#include "settings/runtime/PictureLibraryPage.h"
#include "settings/runtime/Recipes.h"
#include "settings/runtime/SettingsCommands.h"
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QAction>
#include <QLabel>
#include <QTabWidget>

namespace tv {

namespace {
// A page of a page control: its tab follows, not the page widget itself.
bool setTab(QTabWidget *tabs, const QString &name, bool visible)
{
    // Returns true only when a page with that object name exists, so the caller can tell a tab
    // from an ordinary widget and go on searching.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->objectName() == name) {
            tabs->setTabVisible(i, visible);
            return true;
        }
    return false;
}
} // namespace

// SetPages must be filled before this runs, because the settings pages are installed onto it here.
void TMainFormView::SetupPages()
{
    connect(core_, &TMainForm::rightsApplied, this, &TMainFormView::ApplyRights);
    InstallLoginDialogs(core_, this);
    connect(SetPages, &QTabWidget::currentChanged, this, [this](int i) {
        QWidget *w = SetPages->widget(i);
        // The name is stored before SetPagesChange, which therefore runs with the new page's name;
        // without a current page (i is -1) the name is empty.
        core_->ActiveSetPageName = w ? w->objectName() : QString();
        core_->SetPagesChange();
    });
    InstallPageChange(this);
    // The settings pages; their dialogs open with open() and answer later.
    const TInstalledSettings settings = InstallSettingsPages(core_, SetPages, this);
    settings.Commands->Host.EditUser = [this](std::function<void(bool)> done) {
        auto *dialog = new TUserNewFormView(*Dm->UserT, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The dialog only opens here; the answer comes through done, true for accepted and false
        // for any other way of closing. The dialog then deletes itself.
        connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int r) { done(r == QDialog::Accepted); });
        dialog->open();
    };
    settings.Recipes->Host.ChooseSavedSet = [this](std::function<void(bool)> done) {
        ShowSelReceptForm(this, std::move(done));
    };
    InstallPictureDownload(settings.Pictures);
}

// "Képek"'s download button: the save dialog and the progress window
// "Képek letöltése..." open without waiting; the lines also stay in the memo.
void TMainFormView::InstallPictureDownload(TPictureLibraryPage *pictures)
{
    if (!pictures)
        return;
    pictures->DownloadRequested = [this] { core_->KepDownBtnClick(); };
    pictures->SetDownloadCaption(core_->KepDownBtnCaption());
    // Shared by the two hooks below: the file chooser stores the progress window in it and the
    // line handler reads it. The QPointer turns null when the user closes the window, so later
    // lines go to the memo alone.
    auto progress = std::make_shared<QPointer<TDownloadKepekForm>>();
    core_->KepDownProgress = [pictures, progress](const QString &line) {
        pictures->AddProgressLine(line);
        if (*progress)
            (*progress)->ItemsAdd(line);
    };
    core_->KepDownChooseFile = [this, progress](const QString &proposed, std::function<void(const QString &)> chosen) {
        auto *dialog = new QFileDialog(this, QString(), QFileInfo(proposed).absolutePath());
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->selectFile(QFileInfo(proposed).fileName());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, this, [this, dialog, progress, chosen = std::move(chosen)](int r) {
            // An empty name tells the caller that nothing was chosen. The running check is made at
            // this point because a download may have started while the dialog was open.
            const QStringList files = dialog->selectedFiles();
            if (r != QDialog::Accepted || files.isEmpty() || core_->ImageDownload().Running())
                return chosen(QString());
            auto *form = new TDownloadKepekForm(this);
            form->setAttribute(Qt::WA_DeleteOnClose);
            *progress = form;
            // The end of the download closes the window, and closing deletes it.
            connect(&core_->ImageDownload(), &TImageDownload::finished, form, &QWidget::close);
            form->show();
            // The answer comes last, so the progress window is already in place for the first
            // line.
            chosen(files.first());
        });
        dialog->open();
    };
}

// Can be run again at any time: it sets states from RightsState and keeps nothing of its own.
// Names without a matching widget, action or tab have no effect.
void TMainFormView::ApplyRights()
{
    const TRightsState &s = core_->RightsState;
    for (auto it = s.Visible.cbegin(); it != s.Visible.cend(); ++it) {
        // The search stops at the first hit: a name found in Pages is not looked for in SetPages,
        // and a tab's page widget is left alone.
        if (setTab(Pages, it.key(), it.value()) || setTab(SetPages, it.key(), it.value()))
            continue;
        for (QWidget *w : findChildren<QWidget *>(it.key()))
            w->setVisible(it.value());
        for (QAction *a : findChildren<QAction *>(it.key()))
            a->setVisible(it.value());
    }
    // Enabling has no tab case: a page named here is disabled as a widget, with its children,
    // while its tab stays visible.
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
