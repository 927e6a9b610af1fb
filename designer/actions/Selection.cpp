// The selection's geometry written back, the working area, the overlay's options.
#include "designer/actions/DesignerActions.h"
#include "app/core/MainForm.h"

namespace tv {

void TDesignerActions::SavePositions() {}
void TDesignerActions::SetMaxDim() {}
void TDesignerActions::RepaintResizer() { view_->RepaintOverlay(); }
void TDesignerActions::SelectOptionClick() {}

} // namespace tv
