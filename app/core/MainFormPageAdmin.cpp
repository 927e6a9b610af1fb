// Page management of the settings' map tab: new page, properties, delete,
// moving up and down, and the parent-page list of the page grid.
#include "app/core/MainForm.h"
#include "app/core/MapScreens.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/RowSwap.h"
#include "database/TorzsEdit.h"
#include "database/dataset/DataSet.h"

namespace tv {

namespace {
// Edits the rows of the maps table and keeps the open tabs and pop-up windows in step with them.
// The operations start with ready() and work on the current row. New page and properties hand the
// row to ShowMapForm while it is in insert or edit state, and the callback cancels what is still
// pending when the form ends. Delete and move write to the database first, and MapScreens hears of
// the change only after that succeeded.
TField *F(TDataSet &ds, const char *name) { return ds.FieldByName(QLatin1String(name)); }
// The connection is part of the test because delete and move need it besides the dataset.
bool ready() { return Dm && Dm->MapsT && Dm->MapsT->Active() && Dm->Connection; }
} // namespace

void TMainForm::NewPageBtnClick()
{
    if (!ready() || !ShowMapForm)
        return;
    TDataSet &maps = *Dm->MapsT;
    // From here the dataset is in insert state, and each way out has to end it: Cancel on an
    // error, or the form and its callback.
    maps.Append();
    try {
        // The screen size chosen in the settings.
        if (Dm->SettingsT && Dm->SettingsT->Active() && !Dm->SettingsT->IsEmpty() && Dm->FelbontasT &&
            Dm->FelbontasT->Active()) {
            // The setting holds the ID of a row in FelbontasT, and the size is looked up there.
            // Without an open table or a settings row, Width and Height stay as Append left them.
            const Variant id = F(*Dm->SettingsT, "Felbontas")->Value();
            F(maps, "Width")->SetValue(Dm->FelbontasT->Lookup(QStringLiteral("ID"), {id}, QStringLiteral("Width")));
            F(maps, "Height")->SetValue(Dm->FelbontasT->Lookup(QStringLiteral("ID"), {id}, QStringLiteral("Height")));
        }
        F(maps, "X")->SetAsInteger(20);
        F(maps, "Y")->SetAsInteger(20);
        F(maps, "Modal")->SetAsBoolean(false);
        F(maps, "OnlyPopup")->SetAsBoolean(false);
    } catch (const std::exception &e) {
        // Drops the half-filled row, so the dataset is usable again before the message appears.
        maps.Cancel();
        WErrorInfo(QStringLiteral("Hiba új térkép lap felvételekor. ") + QString::fromUtf8(e.what()));
        return;
    }
    ShowMapForm(maps, [this](bool ok) {
        TDataSet &maps = *Dm->MapsT;
        // A row the form has stored is back in browse state. Anything else is unfinished and
        // dropped, even when ok is true.
        if (maps.State() != DataSetState::Browse)
            maps.Cancel();
        if (ok && MapScreens)
            MapScreens->AddMapTab(int(F(maps, "ID")->AsInteger()), F(maps, "MapName")->AsString(),
                                  unsigned(F(maps, "Color")->AsInteger()));
    });
}

void TMainForm::ModPageBtnClick()
{
    if (!ready() || !ShowMapForm || Dm->MapsT->IsEmpty())
        return;
    TDataSet &maps = *Dm->MapsT;
    maps.Edit();
    ShowMapForm(maps, [this](bool ok) {
        TDataSet &maps = *Dm->MapsT;
        if (maps.State() != DataSetState::Browse)
            maps.Cancel();
        // Open windows are adjusted only for pages with both flags set; other pages take no
        // further step here.
        if (!ok || !F(maps, "OnlyPopup")->AsBoolean() || !F(maps, "NoClosePopup")->AsBoolean())
            return;
        const int id = int(F(maps, "ID")->AsInteger());
        // Goes through the whole list, since more than one window may carry this map's ID. Entries
        // with Grafikon set are passed over even when their Tag equals the ID.
        for (TPopupMapForm *f : Popups.PopupMapList)
            if (!f->Grafikon && f->Tag == id && f->Window) {
                f->Window->Move(int(F(maps, "X")->AsInteger()), int(F(maps, "Y")->AsInteger()));
                f->Window->ResizeOuter(int(F(maps, "Width")->AsInteger()), int(F(maps, "Height")->AsInteger()));
                f->Window->SetColor(TColor(F(maps, "Color")->AsInteger()));
            }
    });
}

void TMainForm::DelPageBtnClick()
{
    if (!ready() || Dm->MapsT->IsEmpty())
        return;
    PostEnterDesign();
    TDataSet &maps = *Dm->MapsT;
    // Kept for the steps after the delete, when the row can no longer be read. Of the answers only
    // 6, which is IDYES, goes on.
    const int id = int(F(maps, "ID")->AsInteger());
    // MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, as every record delete asks.
    if (UserPrompt().MessageBoxFlags(TorzsDeleteQuestion(&maps), QStringLiteral("Record törlés!"), 0x3 | 0x20 | 0x100) != 6)
        return;
    // The page and its controls go together or not at all.
    TConnection *c = Dm->Connection;
    try {
        c->BeginTrans();
        // Controls go before their page, so at no point does a control refer to a page already
        // deleted.
        c->Execute(QStringLiteral("delete from controls where mapid=?"), {id});
        c->Execute(QStringLiteral("delete from maps where id=?"), {id});
        c->CommitTrans();
    } catch (const std::exception &e) {
        // The rollback can fail too, for example when BeginTrans itself threw. That second error
        // is swallowed so the first one is reported.
        try {
            c->RollbackTrans();
        } catch (const std::exception &) {
        }
        WErrorInfo(QStringLiteral("Hiba a térkép lap törlésekor. ") + QString::fromUtf8(e.what()));
        return;
    }
    // The rows were deleted past the datasets, so both are read again before tabs and pop-ups are
    // cleared.
    maps.Requery();
    if (Dm->ControlsT && Dm->ControlsT->Active())
        Dm->ControlsT->Requery();
    // Its pop-ups and the registry entries of its controls go with it.
    Popups.CloseMap(id);
    if (MapScreens)
        MapScreens->RemoveMapTab(id);
    FindGrafikonIDs(true);   // its charts take no more points
}

void TMainForm::UpPageBtnClick() { movePage(true); }
void TMainForm::DownPageBtnClick() { movePage(false); }

void TMainForm::movePage(bool up)
{
    if (!ready() || Dm->MapsT->IsEmpty())
        return;
    TDataSet &maps = *Dm->MapsT;
    // Read before the swap, because the tab move and the final Locate need it whatever row is
    // current by then.
    const int id = int(F(maps, "ID")->AsInteger());
    try {
        // False means that nothing was swapped, and then the tab must keep its place too.
        if (!SwapWithNeighbour(maps, *Dm->Connection, TableHome::Design, QStringLiteral("Maps"), QStringLiteral("MapIndex"), up))
            return;
    } catch (const std::exception &e) {
        WErrorInfo(QStringLiteral("Hiba a térkép lap mozgatásakor. ") + QString::fromUtf8(e.what()));
        return;
    }
    if (MapScreens)
        MapScreens->MoveMapTab(id, up ? -1 : 1);
    // Last: the tab move's page change locates the active page.
    maps.Locate(QStringLiteral("ID"), Variant(id));
}

void TMainForm::MapsViewFocusedRecordChanged()
{
    if (!ready() || !Dm->TreeMapsQ || Dm->MapsT->IsEmpty())
        return;
    TSqlQuery &q = *Dm->TreeMapsQ;
    // The query's own parameter serves as the memory of the last map. A null counts as -1, so the
    // first focused page always runs the query, while focusing the same page again with the query
    // open costs nothing.
    const Variant param = q.Param(QStringLiteral("mapid"));
    const int current = param.isNull() ? -1 : int(param.toInt());
    const int id = int(F(*Dm->MapsT, "ID")->AsInteger());
    if (current == id && q.Active())
        return;
    try {
        // Closed first, so that Open runs the query anew with the new map ID.
        q.Close();
        q.SetParam(QStringLiteral("mapid"), Variant(id));
        q.Open();
    } catch (const std::exception &e) {
        WErrorInfo(QStringLiteral("Hiba választható térkép fa lista készítésekor. ") + QString::fromUtf8(e.what()));
    }
}

} // namespace tv
