/*
 * Declares a dialog whose public widgets mirror the fields of its Logic member; done() copies them
 * there and lets Logic refuse an accepted close.
 */
#pragma once
// The user dialog "Felhasználó adatai" over TUserNewForm.

#include "app/core/users/UserNewForm.h"
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tv {

class TUserNewFormView : public QDialog {
public:
    explicit TUserNewFormView(TDataSet &userT, QWidget *parent = nullptr);
    TUserNewForm Logic;
    QLineEdit *UserPass;
    QLineEdit *PassConf;
    QLineEdit *UserName;
    QComboBox *UserGroup;
    QSpinBox *ExpiredMinutes;
    QLineEdit *Rights;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;

    void done(int r) override;
};

} // namespace tv
