// The main window's side of data logging: the saving run, the stack run and
// the choice of the saving PC.
#include "app/core/MainForm.h"
#include "app/logging/DataLogger.h"
#include "app/logging/SaveDataPC.h"
#include "database/Dm.h"
#include "database/vars/Var.h"

namespace tv {

void TMainForm::AdatMentes()
{
    if (!Dm)
        return;
    Logger->Vars = Vars;
    Logger->Data = Dm->ConnectData;
    Logger->Design = Dm->Connection;
    Logger->SavingPC = IsSavingPC(Dm->SetByPCT);
    Logger->OldMin = OldMin;   // set by the first activation
    Logger->AdatMentes();
    OldMin = Logger->OldMin;
}

void TMainForm::SaveStack()
{
    if (!Dm)
        return;
    Logger->Vars = Vars;
    Logger->Data = Dm->ConnectData;
    Logger->Design = Dm->Connection;
    Logger->SaveStack();
}

void TMainForm::LookSaveData()
{
    if (!Dm || !Dm->Connection)
        return;
    std::function<void()> choose;
    if (ShowSaveDataPCForm)
        choose = [this] {
            ShowSaveDataPCForm();
            // This PC's row may have changed in the window.
            if (Dm->SetByPCT->Active())
                Dm->SetByPCT->Requery();
        };
    SettleSavingPC(Dm->Connection, Dm->SetByPCT, choose);
}

} // namespace tv
