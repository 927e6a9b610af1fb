#pragma once
// The form page of the main window ("Űrlap"): definitions and items of the
// data module, the two templates and the window of the current definition.
// Editing handlers switch designer mode on first; the order buttons and the
// window button do not.

#include <QString>

namespace tv {

class TUrlapForm;

namespace UrlapPage {
void UrlapNewBtnClick();
void UrlapModBtnClick();
void UrlapDelBtnClick();
void UrlapListNewBtnClick();
void UrlapListModBtnClick();
void UrlapListDelBtnClick();
void ToolButton11Click();   // "Előrébb"
void ToolButton12Click();   // "Hátrébb"
void PrintUrlap1BtnClick();
void PrintUrlap2BtnClick();
void ToolButton3Click();    // "Űrlap táblázat megjelenítése"

// The item's record column and its filter columns leave their tables
// (failures ignored); the statements run.
QStringList DropItemColumns(int urlapId, int itemId);

// The form tables the designer of the main page shows (the current
// definition's), built on demand and released at the close.
TUrlapForm *PageReports();
TUrlapForm *BuildPageReports(int urlapId);
void ReleasePageReports();
} // namespace UrlapPage

} // namespace tv
