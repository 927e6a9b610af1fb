/*
 * Shows the login dialog over the TUserForm logic and hands the core three ways to open it. The
 * logic decides on users, passwords and waiting times; the view passes input to it and calls
 * syncLabel to show the result. Both buttons end in done(), which closes the dialog only after a
 * login or a cancel.
 */
#include "app/ui/users/UserFormView.h"
#include "app/core/MainForm.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace tv {

TUserFormView::TUserFormView(TMainForm &mf, QWidget *parent, int adminID) : QDialog(parent), Logic(mf)
{
    setObjectName(QStringLiteral("UserForm"));
    setWindowTitle(QStringLiteral("Belépés"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *lay = new QVBoxLayout(this);
    UserName = new QComboBox(this);
    UserName->setObjectName(QStringLiteral("UserName"));
    UserName->setMaxVisibleItems(8);
    UserPass = new QLineEdit(this);
    UserPass->setObjectName(QStringLiteral("UserPass"));
    UserPass->setEchoMode(QLineEdit::Password);
    WrongLabel = new QLabel(QStringLiteral("A jelszó nem a megfelelő"), this);
    WrongLabel->setStyleSheet(QStringLiteral("color: red;"));
    OkBtn = new QPushButton(QStringLiteral("OKÉ"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Mégse"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    lay->addWidget(UserName);
    lay->addWidget(UserPass);
    lay->addWidget(WrongLabel);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    lay->addLayout(buttons);

    // FormShow comes first, as the user list and SelectedID are read from the logic right after
    // it.
    Logic.FormShow(adminID);
    for (const TUserForm::TUserItem &u : Logic.Users)
        UserName->addItem(u.UserNev, u.ID);
    // findData gives -1 for an ID not in the list, which leaves no user selected. The change
    // handler is connected later, so filling the box does not count as a choice by the user.
    UserName->setCurrentIndex(UserName->findData(Logic.SelectedID));
    syncLabel();
    UserPass->setFocus();
    connect(UserName, &QComboBox::currentIndexChanged, this, [this](int i) {
        Logic.UserNameChange(i < 0 ? 0 : UserName->itemData(i).toInt());
        syncLabel();
    });
    // textEdited fires for typing but not for clear(), so emptying the field after a failed
    // attempt does not reach the logic as a new input.
    connect(UserPass, &QLineEdit::textEdited, this, [this] {
        Logic.UserPassPropertiesChange();
        syncLabel();
    });
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TUserFormView::syncLabel()
{
    WrongLabel->setVisible(Logic.WrongPasswordShown);
    const qint64 wait = Logic.RetryWaitMs();
    OkBtn->setEnabled(wait == 0);
    // The timer asks for the remaining wait again instead of simply enabling the button, since
    // another failure may have started a new wait meanwhile.
    if (wait > 0)
        QTimer::singleShot(int(wait), this, [this] { OkBtn->setEnabled(Logic.RetryWaitMs() == 0); });
}

// A refused password returns without calling the base class, so the dialog stays open and exec()
// or finished() reports nothing yet. The field is emptied before the check, whatever its outcome.
void TUserFormView::done(int r)
{
    if (r == Accepted) {
        const QString typed = UserPass->text();
        UserPass->clear();
        if (!Logic.OkClick(typed)) {
            UserPass->setFocus();
            syncLabel();
            return;
        }
    } else if (Logic.Open()) {
        UserPass->clear();
        Logic.CancelClick();
    }
    QDialog::done(r);
}

// Prefers the place above the control. With the control's top at 100 and a dialog 150 high, top
// would be -50, so it goes below instead. A dialog reaching past screenWidth is shifted left: 900
// + 300 against 1000 gives 700.
void TUserFormView::PlaceAt(const QRect &control, int screenWidth)
{
    const QSize s = sizeHint().expandedTo(size());
    int left = control.left();
    int top = control.top() - s.height();
    if (top < 0)
        top = control.top() + control.height();
    if (left + s.width() > screenWidth)
        left = screenWidth - s.width();
    move(left, top);
}

void InstallLoginDialogs(TMainForm *core, QWidget *parent)
{
    core->LoginDialog = [core, parent](QObject *control) {
        TUserFormView dialog(*core, parent);
        // A null or non-widget control leaves the dialog at its default position.
        if (auto *w = qobject_cast<QWidget *>(control)) {
            const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
            const QScreen *screen = w->screen();
            dialog.PlaceAt(r, screen ? screen->geometry().width() : r.right() + dialog.width());
        }
        return dialog.exec() == QDialog::Accepted;
    };
    core->AdminLoginDialog = [core, parent](int userID) {
        TUserFormView dialog(*core, parent, userID);
        return dialog.exec() == QDialog::Accepted;
    };
    // One non-modal login dialog; its end reports whether it logged in.
    core->AsyncLoginDialog = [core, parent](std::function<void(bool)> done) {
        auto *dialog = new TUserFormView(*core, parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The callback is copied into the connection because open() returns at once. It is called
        // when the dialog ends, not after each failed attempt.
        QObject::connect(dialog, &QDialog::finished, dialog, [done](int r) { done(r == QDialog::Accepted); });
        dialog->open();
    };
}

} // namespace tv
