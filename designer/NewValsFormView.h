#pragma once
// "Új változó táblázat": the window of the variable table generator
// (designer/runtime/NewValsForm.h). Opened without waiting; a refused OK
// keeps it open with the generator's message.

#include "designer/runtime/NewValsForm.h"
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace tv {

class TMainForm;

class TNewValsFormView : public QDialog {
    Q_OBJECT
public:
    explicit TNewValsFormView(TMainForm *core, QWidget *parent = nullptr);

    TNewValsForm Form;
    QComboBox *PlcList = nullptr;      // "PLC"
    QLineEdit *BlockEdit = nullptr;    // "Block"
    QComboBox *SpaceList = nullptr;    // "Címtér"
    QLineEdit *StartEdit = nullptr;    // "Kezdő cím"
    QLineEdit *RowCountEdit = nullptr; // "Töréspontok/ Sorok száma"
    QLabel *CountLabel = nullptr;      // n + " regiszter"
    QTableWidget *Grid = nullptr;      // "Oszlop nevek"
    // Grid columns.
    enum { ColName, ColType, ColSave, ColScale, ColFormat, ColPrefix, ColSuffix, ColCount };

    // The grid's and the editors' values into Form; an error text for a
    // scale that is no number (empty when all read).
    QString ReadEditors();
    void done(int r) override;
    // Runs once when the window has finished: OK with the first variable's ID.
    std::function<void(bool ok, int firstVarId)> Finished;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void fillGrid();
    void updateCount();
    void plcOrSpaceChanged();
    TMainForm *core_;
    bool finished_ = false;
};

// Opens the generator; `done(ok, FirstVarId)` once it closed.
void OpenNewValsForm(TMainForm *core, QWidget *parent, std::function<void(bool ok, int firstVarId)> done);

} // namespace tv
