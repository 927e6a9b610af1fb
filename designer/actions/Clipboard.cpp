// Copy, cut, delete and paste through the clipboard table.
#include "designer/actions/DesignerActions.h"
#include "app/core/MainForm.h"

namespace tv {

void TDesignerActions::toolCopyBtnClick() {}
void TDesignerActions::toolCutBtnClick() {}
void TDesignerActions::toolDeleteBtnClick() {}
void TDesignerActions::toolPasteBtnClick() {}
void TDesignerActions::PasteItemClick(int copyAlign) { (void)copyAlign; }
void TDesignerActions::DisablePaste() { view_->EnableEditMenus(false); }
void TDesignerActions::EnablePaste() { view_->EnableEditMenus(true); }
void TDesignerActions::Paste(TDataSet *Clipboard) { (void)Clipboard; }

} // namespace tv
