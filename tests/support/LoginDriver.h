#pragma once
// The real login dialog "Belépés" answered as a user answers it: the user
// chosen in the list, the password typed, "OKÉ" clicked.

#include "app/ui/users/UserFormView.h"
#include "database/Dm.h"
#include "database/PasswordHash.h"
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace tvtest {

// A user of the design database (a light hash keeps the tests quick).
inline int AddLoginUser(const QString &name, const QString &password, int rights, const QString &group = {})
{
    tv::Dm->Connection->Execute(QStringLiteral("INSERT INTO Users (UserNev, PassNev, PassNow, Rights, AccessDenied, "
                                               "UserGroup) VALUES (?,?,?,?,?,?)"),
                                {name, tv::HashPassword(password, 1000), QString(), rights, false, group});
    return tv::Dm->Connection->ScalarValue(QStringLiteral("SELECT MAX(ID) FROM Users")).toInt();
}

// The login dialog shown now, or nullptr.
inline tv::TUserFormView *ShownLoginDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = dynamic_cast<tv::TUserFormView *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Answers the shown dialog; false when none shows or the user is not listed.
// The password is typed key by key: ASCII only (QTest's key table).
inline bool AnswerLogin(const QString &user, const QString &password, bool ok = true)
{
    tv::TUserFormView *d = ShownLoginDialog();
    if (!d)
        return false;
    const int i = d->UserName->findText(user);
    if (i < 0)
        return false;
    d->UserName->setCurrentIndex(i);
    QTest::keyClicks(d->UserPass, password);
    QTest::mouseClick(ok ? d->OkBtn : d->CancelBtn, Qt::LeftButton);
    return true;
}

// For a modal dialog opened later: answers it from inside its own loop as
// soon as it shows; tries every 10 ms for 5 s. `answered` is set on success.
inline void AnswerNextLogin(const QString &user, const QString &password, bool *answered, int triesLeft = 500)
{
    QTimer::singleShot(10, qApp, [=] {
        if (ShownLoginDialog()) {
            if (answered)
                *answered = AnswerLogin(user, password);
            return;
        }
        if (triesLeft > 0)
            AnswerNextLogin(user, password, answered, triesLeft - 1);
    });
}

} // namespace tvtest
