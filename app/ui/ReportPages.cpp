/*
 * Builds the logic for two settings pages, wraps each in a view and puts that view on the tab
 * whose object name matches. The logic belongs to a QObject child of the main window's view, and
 * the page views are built on references to it. The main form reaches the monitor logic through
 * its ReportFiles pointer for as long as that owner lives.
 */
#include "app/ui/ReportPages.h"

#include "app/core/MainForm.h"
#include "app/ui/MainFormView.h"
#include "charts/reports/DataMonitorPage.h"
#include "charts/reports/StackViewer.h"
#include "charts/ui/ReportPageViews.h"

#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace tv {

namespace {

// Owns the pages' logic for as long as the main window's view lives.
class TReportPagesOwner : public QObject {
public:
    TReportPagesOwner(TMainForm *core, QObject *parent)
        : QObject(parent), core_(core), monitor(std::make_unique<TDataMonitorPage>(*core)),
          stack(std::make_unique<TStackPage>(*core))
    {
        core_->ReportFiles = monitor.get();
    }
    ~TReportPagesOwner() override
    {
        // The form may be gone already, which makes the QPointer null, or ReportFiles may point
        // elsewhere by now.
        if (core_ && core_->ReportFiles == monitor.get())
            core_->ReportFiles = nullptr;
    }
    QPointer<TMainForm> core_;
    std::unique_ptr<TDataMonitorPage> monitor;
    std::unique_ptr<TStackPage> stack;
};

} // namespace

void InstallReportPages(TMainFormView *view)
{
    auto *owner = new TReportPagesOwner(view->Core(), view);
    auto place = [view](const char *page, QWidget *w) {
        for (int i = 0; i < view->SetPages->count(); ++i) {
            QWidget *host = view->SetPages->widget(i);
            if (host->objectName() != QLatin1String(page))
                continue;
            auto *l = new QVBoxLayout(host);
            l->setContentsMargins(0, 0, 0, 0);
            w->setParent(host);
            l->addWidget(w);
            return;
        }
        // No tab has this name, so nothing took ownership of the widget.
        delete w;
    };
    place("DataMonitorTab", new TDataMonitorTabView(*owner->monitor));
    place("StackTab", new TStackTabView(*owner->stack));
}

} // namespace tv
