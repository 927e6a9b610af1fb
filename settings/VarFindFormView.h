#pragma once
// The variable picker's window over TVarFindForm: the filter row and grid,
// the chart line panel, the "OKÉ"/"Mégse" panel or one "Hozzáad" button.
// Opened with open(); the answer goes to the opener's callback.

#include "settings/runtime/VarFindForm.h"
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;
class QTableView;
class QWidget;

namespace tv {

class TColorComboBox;
class TFilterRow;

class TVarFindFormView : public QDialog {
    Q_OBJECT
public:
    TVarFindFormView(const TVarFindOptions &options, TVarFindHost host, TVarFindDone done, QWidget *parent = nullptr);
    TVarFindForm &Logic() { return *logic_; }

    QTableView *VarView;
    TFilterRow *FilterRow;
    QWidget *LinePanel;
    TColorComboBox *Color;
    QComboBox *LineStyle;
    QSpinBox *LineWidth;
    QCheckBox *LeftAxis;
    QDoubleSpinBox *Offset;
    QCheckBox *Smooth;
    QComboBox *Average;
    QComboBox *TimeOffset;
    QCheckBox *Stair;
    QCheckBox *Invert;
    QSpinBox *GStyle;
    QCheckBox *Emphasized;
    QWidget *ButtonPanel;
    QPushButton *OkBtn;       // "OKÉ"
    QPushButton *CancelBtn;   // "Mégse"
    QPushButton *AddBtn;      // "Hozzáad"

    void done(int r) override;

private:
    void showLine();
    void takeLine();
    void selectRow(int row);
    TVarFindForm *logic_;
    TVarFindDone done_;
    bool closing_ = false;
};

// Installs the picker as the program's variable picker (OpenVarFind).
void InstallVarFind(std::function<TVarFindHost()> host, QWidget *parent);

} // namespace tv
