#pragma once
// The user dialog's logic ("Felhasználó adatai"): the entries of the current
// Users row, their checks when the dialog ends with OK, and a new salted
// hash when the password was typed anew. The users page stores the row.

#include <QString>
#include <QStringList>

namespace tv {

class TDataSet;

class TUserNewForm {
public:
    // userT: the users table on the row being created or changed.
    explicit TUserNewForm(TDataSet &userT);

    QString UserPass;        // PassNev: the stored value until retyped
    QString PassConf;        // PassNow
    QString UserName;        // UserNev
    QString UserGroup;
    QString Rights;          // text of the rights edit (0-100)
    int ExpiredMinutes = 0;
    QStringList UserGroups;  // the choices: UserGroup values of the group table

    // The highest rights the logged-in user may give: 100 for an
    // administrator, otherwise own rights - 1.
    static int MaxRights();

    // "OKÉ": the first failing check's text goes to the error line and its
    // entry is named in Focus; false keeps the dialog open. On success the
    // entries are in the row (not posted).
    bool FormClose(bool ok);
    QString Focus;           // UserPass, PassConf, UserName or Rights
    QString FailText;

private:
    TDataSet &userT_;
    QString stored_;         // PassNev as the dialog found it
};

} // namespace tv
