#pragma once
// The settings' "Térkép" tab: the page grid MapsView with its bar ("Új
// oldal", "Módosít", "Töröl", "Feljebb", "Lejjebb"; "Egyezőt keres" and
// "Egyező törlés" over the map controls) and the placement
// settings of the map and chart trees. Bound to the data module when shown.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTableView;

namespace tv {

class TMainForm;
class TSettingsBinding;

class TMapsSetPage : public QWidget {
    Q_OBJECT
public:
    TMapsSetPage(TMainForm *core, QWidget *parent = nullptr);

    QTableView *MapsView = nullptr;
    QPushButton *NewPageBtn, *ModPageBtn, *DelPageBtn, *UpPageBtn, *DownPageBtn;
    QPushButton *FindSameControlBtn, *DelSameControlBtn;
    QComboBox *MapsTreeV, *GrafTreeV;
    QSpinBox *MapsTreeX, *MapsTreeY, *MapsTreeW, *MapsTreeH;
    QSpinBox *GrafTreeX, *GrafTreeY, *GrafTreeW, *GrafTreeH;
    QCheckBox *MapsTreeSizing, *GrafTreeSizing, *GrafTreeEqualMap;
    QPushButton *GrafikonTreeFontBtn;
    // Binds the grid and the settings (again) to the data module.
    void Bind();
    // The enabling of the tree placement controls from the settings.
    void UpdateTreeControls();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void selectCurrentRow();
    TMainForm *core_;
    TSettingsBinding *binding_;
    bool bound_ = false;
    // Both "Átméreteződő" boxes: TreeHeight follows TreeSizing.
    void treeSizingChanged();
    static constexpr int kSizingTreeHeight = 30;
    int keptTreeHeight_ = 0;   // the map tree's height before sizing was ticked
};

// Puts the page on the settings' "TerkepSetTab" and installs the page dialog.
void InstallMapsSetPage(TMainForm *core, QWidget *terkepSetTab, QWidget *dialogParent);

} // namespace tv
