/*
 * Connects the runtime windows to the main window's core by filling its callbacks for documents,
 * the log and the information window, and installs the F1 filter on the application.
 */
#include "app/ui/windows/RuntimeWindows.h"
#include "app/core/MainForm.h"
#include "app/ui/MainFormView.h"
#include "app/ui/windows/HelpKeys.h"
#include "database/Dm.h"
#include "maps/EntryForms.h"
#include <QApplication>
#include <QPointer>

namespace tv {

void InstallRuntimeWindows(TMainFormView *view)
{
    TMainForm *core = view->Core();
    core->OpenDocument = OpenDocumentUrl;
    // The QPointer becomes null when the main window is destroyed, so a late call does nothing.
    core->ShowLogForm = [v = QPointer<TMainFormView>(view)] {
        if (!v)
            return;
        auto *log = new TLogFormView(v->Core(), v);
        log->setAttribute(Qt::WA_DeleteOnClose);
        log->open();
    };
    // The information window belongs to the application, not to the main window.
    core->ShowInfoForm = [](int controlId) { OpenInfoForm(controlId, Dm ? Dm->ControlsT : nullptr); };
    SetInfoFormOpener(core->ShowInfoForm);
    // The view is the filter's parent, so the filter is deleted, and thereby removed, with it.
    qApp->installEventFilter(new THelpKeyFilter(core, view));
}

} // namespace tv
