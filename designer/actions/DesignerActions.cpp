#include "designer/actions/DesignerActions.h"
#include "app/core/MainForm.h"

namespace tv {

TDesignerActions::TDesignerActions(TMainForm *core, TDesignerView *view)
    : core_(core), view_(view ? view : &noView_), history_(std::make_unique<TDesignHistory>(core))
{
    core_->Designer = this;
}

TDesignerActions::~TDesignerActions()
{
    worker_.waitForDone();
    if (core_->Designer == this)
        core_->Designer = nullptr;
}

} // namespace tv
