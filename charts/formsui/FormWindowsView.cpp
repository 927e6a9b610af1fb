/*
 * Opens and closes the windows that belong to forms: one window per shown form, the report
 * designer and the stack form. Each form window takes over its TUrlapForm, while windows_ keeps
 * only guarded pointers to the views. The designer borrows its datasets from UrlapPage, which
 * decides the order of closing.
 */
#include "charts/formsui/FormWindowsView.h"
#include "charts/forms/UrlapForm.h"
#include "charts/forms/UrlapPage.h"
#include "charts/formsui/ReportDesigner.h"
#include "charts/formsui/ReportRender.h"
#include "charts/formsui/UrlapFormView.h"
#include "charts/reports/StackViewer.h"
#include "charts/ui/ReportPageViews.h"

#include <QWidget>
#include <memory>

namespace tv {

TFormWindowsView::TFormWindowsView(QWidget *mainWindow, QObject *parent) : QObject(parent), main_(mainWindow) {}

bool TFormWindowsView::ShowUrlap(int urlapId)
{
    // The shared holder lets a copyable callback carry the form; when the callback runs, the form
    // moves on into the view.
    auto logic = std::make_shared<std::unique_ptr<TUrlapForm>>(std::make_unique<TUrlapForm>());
    (*logic)->UrlapID = urlapId;
    if (!(*logic)->LocateDefinition())
        return false;
    TUrlapForm *form = logic->get();
    QPointer<TFormWindowsView> self(this);
    form->WithRight([self, logic] {
        // A holder already emptied means the form has gone to a window, so a repeated call opens
        // no second one.
        if (!self || !*logic)
            return;
        UrlapForm = logic->get();
        // A window of its own, above the main window but not owned by it.
        auto *view = new TUrlapFormView(std::move(*logic), nullptr);
        self->windows_ << view;
        view->show();
        view->raise();
        view->activateWindow();
    });
    // Says only that the definition was found; the window itself depends on the callback being
    // run.
    return true;
}

void TFormWindowsView::DesignReport(const QString &reportName)
{
    TUrlapForm *data = UrlapPage::PageReports();
    const TReportSources sources = data ? data->Sources() : TReportSources{};
    auto *d = new TReportDesigner(reportName, sources, main_);
    LastDesigner = d;
    d->show();
}

QStringList TFormWindowsView::ExportUrlap(int urlapId, const QString &base, QString &error)
{
    return ExportUrlapFiles(urlapId, base, &WriteReportFiles, error);
}

QList<TUrlapFormView *> TFormWindowsView::UrlapWindows() const
{
    QList<TUrlapFormView *> out;
    // A window that was destroyed leaves a null entry in windows_, which is skipped here.
    for (const auto &w : windows_)
        if (w)
            out << w;
    return out;
}

void TFormWindowsView::ShowStackForm(std::unique_ptr<TStackForm> form) { OpenStackForm(std::move(form), main_); }

void TFormWindowsView::CloseFormWindows()
{
    for (TUrlapFormView *w : UrlapWindows()) {
        // The program closes: the edit is posted where it can be, and the
        // window goes either way.
        w->Logic()->FormClose();
        w->hide();
        w->deleteLater();
    }
    windows_.clear();
    // Closed ahead of the release below, because the designer's sources point into the page's
    // form.
    if (LastDesigner)
        LastDesigner->close();
    UrlapPage::ReleasePageReports();
}

} // namespace tv
