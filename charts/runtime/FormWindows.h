#pragma once
// The windows of the forms and viewers that the runtime opens (form window,
// report designer, stack viewer, ...): one small interface the window layer
// implements and app/ui installs on the main window as MainForm->FormWindows.
// Without one installed (headless runs) nothing opens and the exports fail
// with their own texts.

#include <QString>
#include <QStringList>
#include <memory>

namespace tv {

class TStackForm;

class TFormWindows {
public:
    virtual ~TFormWindows() = default;

    // --- user forms -------------------------------------------------------------
    // Opens a form window for form `urlapId` (not modal). The window checks the
    // form's rights itself; returns false when nothing opened.
    virtual bool ShowUrlap(int urlapId) = 0;
    // Opens the report designer on a template file (a missing file starts a new
    // template under that name) over the data module's own form tables.
    virtual void DesignReport(const QString &reportName) = 0;
    // The e-mail export of a form: runs the window's logic unshown and writes
    // the files by the form's DocFormat under `base`; the written files, or
    // none and `error` set.
    virtual QStringList ExportUrlap(int urlapId, const QString &base, QString &error) = 0;
    // The program's close: every open form window posts its edit and closes.
    virtual void CloseFormWindows() = 0;

    // --- stack viewer -------------------------------------------------------------
    // Shows "Verem adatok" (not modal) over the viewer's rows; the window owns
    // them and frees them when it closes.
    virtual void ShowStackForm(std::unique_ptr<TStackForm> form) = 0;
};

} // namespace tv
