// The main window's side of data logging: the saving run, the stack run and
// the choice of the saving PC.
#include "app/core/MainForm.h"
#include "app/logging/DataLogger.h"
#include "app/logging/SaveDataPC.h"
#include "database/Dm.h"
#include "database/vars/Var.h"

namespace tv {

namespace {
// The logger works on the data module's current connections and this PC's role.
bool BindLogger(TDataLogger &log, TVars *vars)
{
    if (!Dm)
        return false;
    log.Vars = vars;
    log.Data = Dm->ConnectData;
    log.Design = Dm->Connection;
    log.SavingPC = IsSavingPC(Dm->SetByPCT);
    return true;
}
} // namespace

void TMainForm::AdatMentes()
{
    if (!BindLogger(*Logger, Vars))
        return;
    Logger->OldMin = OldMin;   // set by the first activation
    Logger->AdatMentes();
    OldMin = Logger->OldMin;
}

void TMainForm::SaveStack()
{
    if (BindLogger(*Logger, Vars))
        Logger->SaveStack();
}

void TMainForm::FlushHeldLogRows()
{
    if (Logger && BindLogger(*Logger, Vars))
        Logger->FlushHeld();
}

void TMainForm::LookSaveData()
{
    if (!Dm || !Dm->Connection)
        return;
    std::function<void()> choose;
    if (ShowSaveDataPCForm)
        choose = [this] {
            ShowSaveDataPCForm([] {
                // This PC's row may have changed in the window.
                if (Dm && Dm->SetByPCT->Active())
                    Dm->SetByPCT->Requery();
            });
        };
    SettleSavingPC(Dm->Connection, Dm->SetByPCT, choose);
}

} // namespace tv
