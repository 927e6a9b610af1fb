// The variable page's file commands (export, workbook import, HVAC import)
// and the same-address search.
#include "app/core/MainForm.h"

namespace tv {

void TMainForm::ToolButton7Click() {}
void TMainForm::ToolButton14Click() {}
void TMainForm::HVACImportBtnClick() {}
void TMainForm::SearchSameAddressBtnClick() {}
void TMainForm::ShowSameAddress() {}

} // namespace tv
