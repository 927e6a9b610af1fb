/*
 * Passes three button clicks to the shared record editing functions and reads the ID of the row
 * the dataset currently stands on, so the selection follows its cursor.
 */
#include "app/core/windows/FelbontasForm.h"
#include "database/TorzsEdit.h"
#include "database/dataset/DataSet.h"

namespace tv {

void TFelbontasForm::BitBtn1Click() { TorzsNewRecord(Felbontas); }
void TFelbontasForm::BitBtn2Click() { TorzsEditRecord(Felbontas); }
void TFelbontasForm::BitBtn3Click() { TorzsDeleteRecord(Felbontas); }

int TFelbontasForm::SelectedID() const
{
    if (!Felbontas || !Felbontas->Active() || Felbontas->IsEmpty())
        return 0;
    return int(Felbontas->FieldByName(QStringLiteral("ID"))->AsInteger());
}

} // namespace tv
