// The chart tab's view and the navigation trees, installed on the main window.
#include "app/core/MainForm.h"
#include "app/ui/AlarmFormView.h"
#include "app/ui/AlarmLinesView.h"
#include "app/ui/MainFormView.h"
#include "charts/runtime/GrafikonPage.h"
#include "charts/formsui/FormWindowsView.h"
#include "charts/formsui/UrlapPageView.h"
#include "charts/ui/GrafikonDefsView.h"
#include "charts/ui/GrafikonView.h"
#include "controls/DkTreeBox.h"
#include "controls/FontDesc.h"

#include <QApplication>
#include <QLayout>
#include <QVBoxLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tv {

// SetPages and GrafikonPages must exist and grafikonTab must already have a layout, since all
// three are used at once; Pages and MapPages are first touched from the hooks.
void TMainFormView::SetupCharts(QWidget *grafikonTab, QWidget *mapsArea)
{
    GrafikonView = new TGrafikonView(core_->ChartPage(), mapsArea, grafikonTab);
    grafikonTab->layout()->addWidget(GrafikonView);
    core_->ChartScreens = GrafikonView;
    new TGrafikonSetTools(GrafikonView, core_->ChartDefs());
    if (QWidget *set = findChild<QWidget *>(QStringLiteral("SetGrafikonTab"))) {
        if (!set->layout())
            new QVBoxLayout(set);
        set->layout()->addWidget(new TSetGrafikonPage(core_->ChartDefs(), set));
    }
    core_->ChartPage()->Host.PagesEnabled = [this] { return Pages->isEnabled(); };
    connect(GrafikonPages, &QTabBar::currentChanged, this, [this](int i) {
        // TabIndex is stored before the core is told, so the page change runs with the new value
        // in place. When the last tab goes, i is -1: it is stored, but no page change runs.
        core_->ChartPage()->TabIndex = i;
        if (i >= 0)
            core_->GrafikonPagesChange();
    });
    // Tree navigation: the hooks name the node; its place comes from the tree.
    auto chosen = [this](bool chartSide, bool fromBox) {
        // Makes one handler per tree: chartSide picks the chart or the map side, fromBox the
        // drop-down box's tree or the plain one. The tree is looked up at click time, not when the
        // handler is made.
        return [this, chartSide, fromBox](const QString &text) {
            QTreeWidget *tree = fromBox ? (chartSide ? GrafikonView->dkGrafTree : GrafikonView->dkMapsTree)->Items()
                                        : (chartSide ? GrafikonView->GrafTree : GrafikonView->MapsTree);
            bool isRoot = false;
            QString root;
            // A text for which NodeRoot returns false is dropped and the core hears nothing.
            if (TGrafikonView::NodeRoot(tree, text, isRoot, root))
                core_->TreeNodeChosen(chartSide, fromBox, isRoot, root, text);
        };
    };
    GrafikonView->OnGrafTreeClick = chosen(true, false);
    GrafikonView->OnMapsTreeClick = chosen(false, false);
    GrafikonView->OnGrafTreeCloseUp = chosen(true, true);
    GrafikonView->OnMapsTreeCloseUp = chosen(false, true);
    connect(core_, &TMainForm::mapTreeSelectRequested, GrafikonView,
            [this](const QString &name) { GrafikonView->FollowInTrees(false, name); });
    connect(core_, &TMainForm::chartTreeSelectRequested, GrafikonView,
            [this](const QString &name) { GrafikonView->FollowInTrees(true, name); });
    GrafikonView->ApplyWindowParts = [this](const TTreeSetup &s) {
        ApplyFontDesc(s.MapPagesFont, MapPages->tabBar());
        ApplyFontDesc(s.GrafPagesFont, GrafikonPages);
        // The panes are null until CreateAlarmPanes has run; a setup applied before that skips
        // them.
        if (AlarmsMemo)
            AlarmsMemo->setVisible(s.AlarmsMemoVisible);
        if (EventsMemo)
            EventsMemo->setVisible(s.EventsMemoVisible);
        // No list of alarm windows is kept here, so the existing ones are found among the
        // application's top-level windows.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *alarm = qobject_cast<TAlarmFormView *>(w))
                ApplyFontDesc(s.AlarmFont, alarm->Memo1);
    };

    // User forms: their windows, the designer and the form page.
    auto *formWindows = new TFormWindowsView(this, this);
    core_->FormWindows = formWindows;
    // The core pointer is copied into the lambda, so nothing is read through this while the main
    // window may itself be in destruction. Clearing FormWindows keeps the core from holding a
    // dangling pointer.
    connect(formWindows, &QObject::destroyed, core_, [core = core_] { core->FormWindows = nullptr; });
    for (int i = 0; i < SetPages->count(); ++i)
        if (QWidget *page = SetPages->widget(i); page->objectName() == QLatin1String("UrlapTab")) {
            auto *l = new QVBoxLayout(page);
            l->setContentsMargins(0, 0, 0, 0);
            l->addWidget(new TUrlapPageView(page));
        }
}

} // namespace tv
