// The PLC page's and the variable page's commands: forwards to the settings'
// logic (settings/runtime), which reaches the designer only through the host.
#include "app/core/MainForm.h"
#include "settings/runtime/MoveValsForm.h"
#include "settings/runtime/NewValueForm.h"
#include "settings/runtime/PlcEditForm.h"

namespace tv {

// Builds a fresh set of callbacks for each command and returns it by value. The lambdas hold this
// window's pointer and read its state when called, so Admin100 is the current value, but a kept
// copy must not be used after the window is gone.
TAdminHost TMainForm::AdminHost()
{
    TAdminHost h;
    h.Admin100 = [this] { return Admin100; };
    h.EnterDesign = [this] { PostEnterDesign(); };
    h.MakeUndoValues = [this](const QString &title) { MakeUndoValues(title); };
    // Designer is tested at the time of the call, not when the host is built. Without one,
    // BeginStep, UndoValues and RedoValues return false, while CommitStep and RollbackStep do
    // nothing.
    h.BeginStep = [this](const QString &title) { return Designer && Designer->BeginValuesStep(title); };
    h.CommitStep = [this] {
        if (Designer)
            Designer->CommitValuesStep();
    };
    h.RollbackStep = [this] {
        if (Designer)
            Designer->RollbackValuesStep();
    };
    h.UndoValues = [this] { return Designer && Designer->UndoValuesBtnClick(); };
    h.RedoValues = [this] { return Designer && Designer->RedoValuesBtnClick(); };
    h.StatusInfoSizeing = [this] { StatusInfoSizeing(); };
    h.PlcForm = [this](int id) { return GetPLCForm(id); };
    h.ErrorInfo = [this](const QString &text) { WErrorInfo(text); };
    return h;
}

// The tv:: prefix is needed in all these forwards: inside the class the bare name would find the
// member itself, which does not take a host.
void TMainForm::PlcNewBtnClick() { tv::PlcNewBtnClick(AdminHost()); }
void TMainForm::PlcModBtnClick() { tv::PlcModBtnClick(AdminHost()); }
void TMainForm::PlcDelBtnClick() { tv::PlcDelBtnClick(AdminHost()); }
void TMainForm::PlcUndoBtnClick() { tv::PlcUndoBtnClick(AdminHost()); }
void TMainForm::PlcRedoBtnClick() { tv::PlcRedoBtnClick(AdminHost()); }
void TMainForm::PlcClockUploadBtnClick() { tv::PlcClockUploadBtnClick(AdminHost()); }
void TMainForm::DelValueBtnClick(const QList<int> &SelectedIDs) { tv::DelValueBtnClick(AdminHost(), SelectedIDs); }
void TMainForm::DelVarTableBtnClick() { tv::DelVarTableBtnClick(AdminHost()); }
void TMainForm::MoveValuesBtnClick() { tv::MoveValuesBtnClick(AdminHost()); }
void TMainForm::CopyVarTableBtnClick() { tv::CopyVarTableBtnClick(AdminHost()); }

} // namespace tv
