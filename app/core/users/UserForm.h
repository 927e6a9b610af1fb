#pragma once
// The login dialog's logic ("Belépés"): the list of users who may log in,
// the password check and the log-in / log-out of Dm->UserNowT.

#include <QHash>
#include <QList>
#include <QString>

namespace tv {

class TMainForm;

// Failed tries per user, kept in memory: from the third failure in a row the
// next try waits 1 s, doubling per further failure up to 30 s.
class TLoginThrottle {
public:
    void Failed(int userId);
    void Succeeded(int userId) { fails_.remove(userId); }
    qint64 WaitMs(int userId) const;   // 0: the user may try now
    static TLoginThrottle &Instance();

private:
    struct Entry {
        int count = 0;
        double last = 0;   // TDateTime of the last failure
    };
    QHash<int, Entry> fails_;
};

class TUserForm {
public:
    explicit TUserForm(TMainForm &mf) : mf_(mf) {}
    ~TUserForm();

    struct TUserItem {
        int ID = 0;
        QString UserNev;
    };
    QList<TUserItem> Users;       // not denied, table order
    int SelectedID = 0;           // 0: no selection
    bool WrongPasswordShown = false;   // "A jelszó nem a megfelelő"
    bool Open() const { return open_; }

    // Loads the users and preselects adminID when given, else LastUser, else
    // the first user.
    void FormShow(int adminID = 0);
    void UserNameChange(int id);
    void UserPassPropertiesChange() { WrongPasswordShown = false; }
    // "OKÉ": true when the user is logged in and the dialog closes.
    bool OkClick(const QString &password);
    // "Mégse" or the close button: a log-out.
    void CancelClick();
    qint64 RetryWaitMs() const { return TLoginThrottle::Instance().WaitMs(SelectedID); }
    // The first user of rights 100; 0 when there is none.
    static int FirstAdminID();

private:
    void Close();
    TMainForm &mf_;
    bool open_ = false;
};

// Logs the user out: every stored column of the one UserNowT row emptied.
void ClearUserNow();

} // namespace tv
