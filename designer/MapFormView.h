#pragma once
// "Térkép oldal adatai": the page dialog over TMapForm, editing the Maps row
// its caller put into insert or edit state.

#include "designer/runtime/MapForm.h"
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace tv {

class TDataSet;

class TMapFormView : public QDialog {
    Q_OBJECT
public:
    TMapFormView(TDataSet &maps, QWidget *parent = nullptr);

    TMapForm Logic;
    QLineEdit *MapName;
    QComboBox *Color;
    QLineEdit *Rights;
    QComboBox *UserGroup;
    QCheckBox *cxDBCheckBox1;   // OnlyPopup
    QCheckBox *NoClosePopup;
    QCheckBox *cxDBCheckBox3;   // OnlyTreeRoot
    QSpinBox *Width, *Height, *X, *Y;
    // F1: the help topic of the dialog's keyword (the main window's help).
    std::function<void(const QString &keyword)> Help;

    void done(int r) override;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void checkRules();
    void store();
    TDataSet &maps_;
};

} // namespace tv
