// The chart tab's names other parts call, forwarded to TGrafikonPage.
#include "app/core/MainForm.h"
#include "charts/runtime/ChartTree.h"
#include "charts/runtime/GrafikonDefs.h"
#include "charts/runtime/GrafikonPage.h"
#include "database/Dm.h"

namespace tv {

TGrafikonPage *TMainForm::ChartPage()
{
    // The page is created on first use as a direct child of the window and found there afterwards,
    // so the window owns it and later calls return the same one.
    auto *page = findChild<TGrafikonPage *>(QString(), Qt::FindDirectChildrenOnly);
    if (!page) {
        page = new TGrafikonPage(this);
        page->Host.Closing = [this] { return FInFormClose; };
        page->Host.ChartTabActive = [this] { return PageShown("GrafikonTab"); };
        page->Host.UserRights = [] {
            if (!Dm || !Dm->UserNowT || !Dm->UserNowT->Active() || Dm->UserNowT->IsEmpty())
                return QString();
            return Dm->UserNowT->FieldByName(QStringLiteral("Rights"))->AsString();
        };
    }
    // Set on every call, not just at creation, so chart screens installed later still reach an
    // existing page.
    page->View = ChartScreens;
    return page;
}

TGrafikonDefs *TMainForm::ChartDefs()
{
    auto *defs = findChild<TGrafikonDefs *>(QString(), Qt::FindDirectChildrenOnly);
    if (!defs) {
        // ChartPage() creates the page if needed, so the definitions always have one to work on,
        // and its UserRights callback can be copied below.
        defs = new TGrafikonDefs(ChartPage(), this);
        defs->Host.Admin100 = [this] { return Admin100; };
        defs->Host.UserRights = ChartPage()->Host.UserRights;
        defs->Host.CreateTree = [this] { CreateTree(); };
        defs->Host.SelectLastTab = [this] {
            // The captions are read when the callback runs, so a tab just added is included. With
            // no tabs nothing is requested.
            const QStringList tabs = Dm && Dm->GrafikonT ? ChartTabCaptions(*Dm->GrafikonT) : QStringList();
            if (!tabs.isEmpty())
                emit chartTabRequested(tabs.last());
        };
    }
    return defs;
}

// These forwards go through ChartPage(), so even the first call finds a page, with its View up to
// date.
void TMainForm::StartGrafikonBtnClick() { ChartPage()->StartGrafikonBtnClick(); }
void TMainForm::RemoveGrafikons() { ChartPage()->RemoveGrafikons(); }
void TMainForm::GrafikonPagesChange() { ChartPage()->GrafikonPagesChange(); }
void TMainForm::GrafikonLastBtnClick(bool rebuild) { ChartPage()->GrafikonLastBtnClick(rebuild); }
void TMainForm::WMGrafikonRefresh() { ChartPage()->WMGrafikonRefresh(); }
// Pop-up-only pages show in designer mode only.
void TMainForm::CreateTree() { tv::CreateTree(ChartScreens, TervezoModStatus); }

// After a saving pass: WM_GRAFIKONREFRESH, queued, while the chart tab shows.
void TMainForm::RefreshChartPage()
{
    // Queued, so the refresh runs from the event loop after the saving pass has returned. The tab
    // is tested when queuing, not again when the refresh runs.
    if (PageShown("GrafikonTab"))
        QMetaObject::invokeMethod(this, &TMainForm::WMGrafikonRefresh, Qt::QueuedConnection);
}

} // namespace tv

namespace tv {

void TMainForm::ChartPageShown(bool shown)
{
    // Leaving the tab removes its charts, and showing it goes through the page change again.
    if (shown)
        GrafikonPagesChange();
    else
        RemoveGrafikons();
}

} // namespace tv
