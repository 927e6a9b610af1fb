#pragma once
// The settings tab's work that settings/ holds (recipes, schemas, users,
// command lists). TMainForm keeps the names other parts call and forwards
// them here; the window layer installs the implementation as
// MainForm->SettingsPages.

#include <functional>

namespace tv {

class TSettingsPages {
public:
    virtual ~TSettingsPages() = default;
    // Recipes: the current recipe's saved set (ReceptT, SaveReceptT).
    virtual void ReceptMentesBtnClick() = 0;
    virtual void ReceptReloadBtnClick() = 0;
    virtual void ReceptEditBtnClick() = 0;
    // The saved-set chooser; `chosen` runs once when it closes with OK.
    virtual void SelectRecept(std::function<void()> chosen) = 0;
    virtual void ChangeSaveReceptID() = 0;
};

} // namespace tv
