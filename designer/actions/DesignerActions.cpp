/*
 * Construction registers the object as core's Designer, and a null view is replaced by the
 * do-nothing noView_, so view_ can be called without a check. The inspector is built on first
 * demand and from then on refreshes through the history's AfterChange hook; DetachInspector alone
 * does not build it.
 */
#include "designer/actions/DesignerActions.h"
#include "app/core/MainForm.h"
#include "designer/actions/Inspector.h"

namespace tv {

TDesignerActions::TDesignerActions(TMainForm *core, TDesignerView *view)
    : core_(core), view_(view ? view : &noView_), history_(std::make_unique<TDesignHistory>(core))
{
    core_->Designer = this;
}

TDesignerActions::~TDesignerActions()
{
    // The hook captures this, so it goes first. Waiting then lets a running backup finish before
    // the members are destroyed.
    history_->AfterChange = nullptr;
    worker_.waitForDone();
    if (core_->Designer == this)
        core_->Designer = nullptr;
}

TInspectorForm &TDesignerActions::Inspector()
{
    if (!inspector_) {
        inspector_ = std::make_unique<TInspectorForm>(core_, *this);
        history_->AfterChange = [this] { inspector_->Refresh(); };
    }
    return *inspector_;
}

void TDesignerActions::InspectorOnBtnClick()
{
    Inspector().InspectorOnBtnClick(view_->ToggleDown(QStringLiteral("InspectorOnBtn")));
}

void TDesignerActions::SelectInspectorItem(bool First) { Inspector().SelectInspectorItem(First); }

void TDesignerActions::DetachInspector()
{
    if (inspector_)
        inspector_->Detach();
}

} // namespace tv
