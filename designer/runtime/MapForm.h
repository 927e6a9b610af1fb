#pragma once
// The page dialog "Térkép oldal adatai" without widgets: the check-box rules
// and the close of the Maps row its caller put into insert or edit state.

#include <QString>

namespace tv {

class TDataSet;

class TMapForm {
public:
    explicit TMapForm(TDataSet &maps) : maps_(maps) {}

    // "Ne lehessen bezárni" follows "Csak felbukkanó" and the tree-only box;
    // "Csak felbukkanó" follows the tree-only box. Values stay as they are.
    struct TBoxes {
        bool OnlyPopupEnabled = true;
        bool NoClosePopupEnabled = false;
    };
    static TBoxes CheckBoxRules(bool onlyPopup, bool onlyTreeRoot);

    // Closing with OK: false keeps the dialog open (Message says why; a post
    // the Maps rules refused keeps the row in edit). Any other close cancels.
    bool FormClose(bool ok);
    QString Message;   // for the message box; empty when the rules reported

    static constexpr const char *HelpKeyword = "térképoldallétrehozása";

private:
    TDataSet &maps_;
};

} // namespace tv
