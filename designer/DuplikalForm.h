#pragma once
// "Duplikálás": the duplication parameters of the one-row DuplaT table,
// stored when the dialog closes with OK.

#include "designer/actions/Duplication.h"
#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QSpinBox;

namespace tv {

class TConnection;

class TDuplikalForm : public QDialog {
    Q_OBJECT
public:
    TDuplikalForm(TConnection *design, QWidget *parent = nullptr);

    QSpinBox *Col, *Row, *XGap, *YGap;
    QButtonGroup *LeftToRight;   // "Sorról sorra", "Oszlopról oszlopra"
    QButtonGroup *WithVar;       // "N", "V", "C" by id 0, 1, 2
    QCheckBox *IncMain, *IncMin, *IncMax;
    // F1: the help topic of the dialog's keyword (the main window's help).
    std::function<void(const QString &keyword)> Help;

    TDuplaParams Params() const;
    void done(int r) override;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    TConnection *design_;
};

// Opens the dialog without waiting; `done(true)` after OK, when DuplaT holds
// the parameters. The duplication command's dialog.
void OpenDuplikalForm(TConnection *design, QWidget *parent, std::function<void(const QString &)> help,
                      std::function<void(bool ok)> done);

} // namespace tv
