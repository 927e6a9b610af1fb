#pragma once
// The login dialog "Belépés" over TUserForm.

#include "app/core/users/UserForm.h"
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tv {

class TUserFormView : public QDialog {
public:
    explicit TUserFormView(TMainForm &mf, QWidget *parent = nullptr, int adminID = 0);
    TUserForm Logic;
    QComboBox *UserName;
    QLineEdit *UserPass;
    QLabel *WrongLabel;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;
    // Left at the control, above it or, without room, below it, inside the screen.
    void PlaceAt(const QRect &control, int screenWidth);

    void done(int r) override;

private:
    void syncLabel();
};

// The main window's login dialogs on the core: the one a control needs
// (next to the control, modal: its caller waits for the answer), the
// administrator's, and the one page navigation asks for without waiting.
void InstallLoginDialogs(TMainForm *core, QWidget *parent);

} // namespace tv
