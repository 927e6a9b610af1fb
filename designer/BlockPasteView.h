#pragma once
// The block paste dialog "Térkép blokk beillesztés" over TBlockPaste: the
// file's variables coloured by clash, PLC and start addresses, new block
// names, the conditions with "Módosít" and "Töröl", and the three buttons.
// Shown with open(); OK and "Új változók nélkül" commit through the logic
// and keep the dialog open when it refuses.

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tv {

class TBlockPaste;

class TBlockPasteView : public QDialog {
    Q_OBJECT
public:
    TBlockPasteView(TBlockPaste &logic, QWidget *parent = nullptr);

    QTableWidget *VarGrid, *BlockGrid, *EventGrid;
    QComboBox *PlcBox;
    QSpinBox *WordNo, *MNo, *INo, *IWNo;
    QCheckBox *WithEventExpression;
    QPushButton *ModEventExpBtn, *DelEventExpBtn;
    QPushButton *OkBtn, *NoVarsBtn, *CancelBtn;
    QProgressBar *Progress;

    void ModEventExpBtnClick();
    void DelEventExpBtnClick();
    // OKÉ (true) or "Új változók nélkül" (false).
    void Finish(bool withVariables);

    // The grids filled again from the logic.
    void Refresh();

private:
    void refreshVars();
    void refreshEvents();
    TBlockPaste &logic_;
    bool filling_ = false;
};

// Shows the dialog over `logic` without waiting; `done(result)` when it
// closes: 1 after OK, 2 after "Új változók nélkül", 0 cancelled.
void OpenBlockPaste(TBlockPaste &logic, QWidget *parent, std::function<void(int result)> done);

} // namespace tv
