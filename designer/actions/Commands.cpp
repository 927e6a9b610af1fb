// The edit commands: new controls, z-order, duplication, child rebuilds.
#include "designer/actions/DesignerActions.h"
#include "app/core/MainForm.h"

namespace tv {

bool TDesignerActions::GetLastSizeValues(const QString &ControlType, const QString &DisplayContent)
{
    (void)ControlType, (void)DisplayContent;
    return false;
}

void TDesignerActions::InsertChildControls() {}

} // namespace tv
