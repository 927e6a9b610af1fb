// Entering and leaving designer mode.
#include "designer/actions/DesignerActions.h"
#include "app/core/MainForm.h"

namespace tv {

void TDesignerActions::TervezoModClick(bool on)
{
    (void)on;
}

} // namespace tv
