#pragma once
// The list of screen resolutions (TFelbontasForm) without its widgets:
// the Felbontas rows, edited through the record editor; the chosen row's ID
// is what the screen size buttons store.

#include <QString>

namespace tv {

class TDataSet;

class TFelbontasForm {
public:
    explicit TFelbontasForm(TDataSet *felbontas) : Felbontas(felbontas) {}
    static QString Caption() { return QStringLiteral("Felbontások"); }
    TDataSet *Felbontas;
    void BitBtn1Click();   // "Új"
    void BitBtn2Click();   // "Módosít"
    void BitBtn3Click();   // "Töröl"
    // The current row's ID; 0 without a row.
    int SelectedID() const;
};

} // namespace tv
