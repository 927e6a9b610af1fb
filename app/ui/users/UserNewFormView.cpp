/*
 * Builds the user data dialog from the values held in Logic and gives the entries back to it on
 * OK. The constructor fills the widgets from Logic once; from then on the widgets hold the edits,
 * and done() copies them back before Logic.FormClose decides whether the dialog may close. A
 * refusal leaves the dialog open, with the password fields reloaded and the focus on the widget
 * that Logic.Focus names.
 */
#include "app/ui/users/UserNewFormView.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tv {

TUserNewFormView::TUserNewFormView(TDataSet &userT, QWidget *parent) : QDialog(parent), Logic(userT)
{
    setObjectName(QStringLiteral("UserNewForm"));
    setWindowTitle(QStringLiteral("Felhasználó adatai"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // The object name matters beyond styling: done() looks up the widget to focus by it, so it
    // must match what Logic.Focus can hold.
    auto edit = [this](const char *name, const QString &value, bool masked) {
        auto *e = new QLineEdit(value, this);
        e->setObjectName(QLatin1String(name));
        if (masked)
            e->setEchoMode(QLineEdit::Password);
        return e;
    };
    UserName = edit("UserName", Logic.UserName, false);
    UserName->setMaxLength(30);
    UserPass = edit("UserPass", Logic.UserPass, true);
    PassConf = edit("PassConf", Logic.PassConf, true);
    UserGroup = new QComboBox(this);
    UserGroup->setObjectName(QStringLiteral("UserGroup"));
    UserGroup->addItem(QString());
    UserGroup->addItems(Logic.UserGroups);
    // findText gives -1 for a group that is not in the list, and qMax turns that into 0, the blank
    // entry added first. OK would then store an empty group.
    UserGroup->setCurrentIndex(qMax(0, UserGroup->findText(Logic.UserGroup)));
    Rights = edit("Rights", Logic.Rights, false);
    // The validator does not rule out an empty field, and done() passes the text on as it stands,
    // so FormClose can receive an empty string.
    Rights->setValidator(new QIntValidator(0, 100, Rights));
    ExpiredMinutes = new QSpinBox(this);
    ExpiredMinutes->setObjectName(QStringLiteral("ExpiredMinutes"));
    ExpiredMinutes->setRange(0, 100000);
    ExpiredMinutes->setValue(Logic.ExpiredMinutes);
    auto *logout = new QHBoxLayout;
    logout->addWidget(new QLabel(QStringLiteral("Kiléptetés "), this));
    logout->addWidget(ExpiredMinutes);
    logout->addWidget(new QLabel(QStringLiteral("perc"), this));
    form->addRow(QStringLiteral("Felhasználó név"), UserName);
    form->addRow(QStringLiteral("Jelszó"), UserPass);
    form->addRow(QStringLiteral("Jelszó megerősítés"), PassConf);
    form->addRow(QStringLiteral("Felhasználó csoport"), UserGroup);
    form->addRow(QStringLiteral("Jog"), Rights);
    form->addRow(logout);
    lay->addLayout(form);
    OkBtn = new QPushButton(QStringLiteral("OKÉ"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Mégse"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    lay->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TUserNewFormView::done(int r)
{
    // Cancelling or closing the window skips the copy, so Logic keeps the values it had before.
    if (r == Accepted) {
        Logic.UserPass = UserPass->text();
        Logic.PassConf = PassConf->text();
        Logic.UserName = UserName->text();
        Logic.UserGroup = UserGroup->currentText();
        Logic.Rights = Rights->text();
        Logic.ExpiredMinutes = ExpiredMinutes->value();
        // FormClose may have changed the passwords in Logic, so both fields are loaded again.
        // Returning before QDialog::done keeps the dialog open and sends no finished signal.
        if (!Logic.FormClose(true)) {
            UserPass->setText(Logic.UserPass);
            PassConf->setText(Logic.PassConf);
            if (auto *w = findChild<QWidget *>(Logic.Focus))
                w->setFocus();
            return;
        }
    }
    QDialog::done(r);
}

} // namespace tv
