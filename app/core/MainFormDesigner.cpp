// The map designer's entries of the main window: each forwards to the
// designer logic installed at start-up (designer/actions).
#include "app/core/MainForm.h"

namespace tv {

// Hands the window's design commands to the Designer object. Designer is optional and tested
// before each call, so without one the commands have no effect and the size query answers false.
// TervezoModStatus tells whether design mode is on: the plain click inverts it, and the block and
// scroll entries act only while it is set. The start button also looks after the alarm watchdog.
void TMainForm::TervezoModClick() { TervezoModClick(!TervezoModStatus); }

void TMainForm::TervezoModClick(bool on)
{
    if (Designer)
        Designer->TervezoModClick(on);
}

// A request that arrives when design mode is already on is dropped, so the switch does not run a
// second time.
void TMainForm::EnterDesign()
{
    if (!TervezoModStatus)
        TervezoModClick(true);
}

void TMainForm::WMEnterDesign() { EnterDesign(); }

void TMainForm::DesignStartBtnClick()
{
    TervezoModClick(true);
    // The watchdog stays off after a successful switch; the next alarm pass re-arms it.
    HandleEventTimer->stop();
    // The status is read again because the switch may not have happened, for instance when no
    // Designer is installed. The watchdog then starts over with a full interval.
    if (!TervezoModStatus)
        HandleEventTimer->start();
}

void TMainForm::DesignStopBtnClick() { TervezoModClick(false); }

void TMainForm::MakeUndo(const QString &Operation)
{
    if (Designer)
        Designer->MakeUndo(Operation);
}

void TMainForm::MakeUndoValues(const QString &Operation)
{
    if (Designer)
        Designer->MakeUndoValues(Operation);
}

void TMainForm::UndoBtnClick()
{
    if (Designer)
        Designer->UndoBtnClick();
}

void TMainForm::RedoBtnClick()
{
    if (Designer)
        Designer->RedoBtnClick();
}

void TMainForm::SavePositions()
{
    if (Designer)
        Designer->SavePositions();
}

bool TMainForm::GetLastSizeValues(const QString &ControlType, const QString &DisplayContent)
{
    // False has two meanings here: there is no Designer, or the Designer itself answered false.
    return Designer && Designer->GetLastSizeValues(ControlType, DisplayContent);
}

void TMainForm::Paste(TDataSet *Clipboard)
{
    if (Designer)
        Designer->Paste(Clipboard);
}

void TMainForm::BlockSaveMenuClick()
{
    if (Designer && TervezoModStatus)
        Designer->BlockSaveMenuClick();
}

void TMainForm::BlockLoadMenuClick()
{
    if (Designer && TervezoModStatus)
        Designer->BlockLoadMenuClick();
}

void TMainForm::SetMaxDim()
{
    if (Designer)
        Designer->SetMaxDim();
}

void TMainForm::KvScrollBox1HScrollEnd()
{
    if (TervezoModStatus)
        SetMaxDim();
}

void TMainForm::KvScrollBox1VScrollEnd()
{
    if (TervezoModStatus)
        SetMaxDim();
}

void TMainForm::InsertChildControls()
{
    if (Designer)
        Designer->InsertChildControls();
}

void TMainForm::InspectorOnBtnClick()
{
    if (Designer)
        Designer->InspectorOnBtnClick();
}

void TMainForm::SelectInspectorItem(bool First)
{
    if (Designer)
        Designer->SelectInspectorItem(First);
}

void TMainForm::ChangePathBtnClick()
{
    if (Designer)
        Designer->ChangePathBtnClick();
}

void TMainForm::RepaintResizer()
{
    if (Designer)
        Designer->RepaintResizer();
}

void TMainForm::SelectOptionClick()
{
    if (Designer)
        Designer->SelectOptionClick();
}

} // namespace tv
