/*
 * Checks a chosen user's password against the Users table and records who is logged in in the one
 * Dm->UserNowT row. FormShow comes first, UserNameChange moves the selection, and a successful
 * OkClick or a CancelClick ends the dialog through Close, which informs the main form. Failed
 * tries are counted in one TLoginThrottle for the whole process, so reopening the dialog does not
 * shorten a wait.
 */
#include "app/core/users/UserForm.h"
#include "app/core/MainForm.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/Log.h"
#include "database/Dm.h"
#include "database/PasswordHash.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

namespace tv {

TLoginThrottle &TLoginThrottle::Instance()
{
    static TLoginThrottle t;
    return t;
}

void TLoginThrottle::Failed(int userId)
{
    // The first failure creates the entry with count 0. Time alone does not lower the count; only
    // Succeeded removes the entry.
    Entry &e = fails_[userId];
    ++e.count;
    e.last = TClock::Now();
}

qint64 TLoginThrottle::WaitMs(int userId) const
{
    const auto it = fails_.constFind(userId);
    if (it == fails_.cend() || it->count < 3)
        return 0;
    // The third failure gives 1000 << 0 = 1000 ms, the fourth 2000 and the seventh 16000. From the
    // eighth on the shift stays at 5, and its 32000 is cut to 30000, so a large count cannot
    // overflow the shift.
    const qint64 wait = std::min<qint64>(30000, 1000LL << std::min(it->count - 3, 5));
    // TClock::Now() counts in days, hence the factor of 86400000 ms per day; adding 0.5 rounds to
    // the nearest millisecond.
    const qint64 passed = qint64((TClock::Now() - it->last) * 86400000.0 + 0.5);
    return std::max<qint64>(0, wait - passed);
}

namespace {
// Binds params to the "?" marks in order. The result of exec is not reported: after a failure
// next() returns false, so callers see an empty result. Dm and its Connection must exist.
QSqlQuery run(const QString &sql, const QVariantList &params = {})
{
    QSqlQuery q = Dm->Connection->Prepare(sql);
    for (const QVariant &p : params)
        q.addBindValue(p);
    q.exec();
    return q;
}

void clearPassNow()
{
    TDataSet &u = *Dm->UserNowT;
    // The row is edited and posted only when there is something to clear.
    if (TField *f = u.FindField(QStringLiteral("PassNow")); f && !f->IsNull()) {
        u.Edit();
        f->Clear();
        u.Post();
    }
}
} // namespace

void ClearUserNow()
{
    TDataSet &u = *Dm->UserNowT;
    u.Edit();
    // Calculated and lookup fields have no stored value of their own to clear.
    for (int i = 0; i < u.FieldCount(); ++i)
        if (!u.Fields(i)->Calculated() && !u.Fields(i)->IsLookup())
            u.Fields(i)->Clear();
    u.Post();
}

// Destroying an open dialog counts as a log-out. After a finished log-in open_ is already false,
// so the user stays logged in. Close uses mf_, so the main form must still exist here.
TUserForm::~TUserForm()
{
    // a dialog outliving the data module has nobody left to log out
    if (open_ && Dm && Dm->UserNowT)
        CancelClick();
}

int TUserForm::FirstAdminID()
{
    if (!Dm || !Dm->Connection || !Dm->Connection->Connected())
        return 0;
    // AccessDenied is not tested here, but FormShow lists only users who are not denied, so it
    // selects nobody when given the ID of a denied one.
    QSqlQuery q = run(QStringLiteral("SELECT ID FROM Users WHERE Rights=100 ORDER BY ID"));
    return q.next() ? q.value(0).toInt() : 0;
}

void TUserForm::FormShow(int adminID)
{
    Users.clear();
    QSqlQuery q = run(QStringLiteral("SELECT ID, UserNev FROM Users WHERE AccessDenied IS NULL OR AccessDenied=0 "
                                     "ORDER BY ID"));
    while (q.next())
        Users.append({q.value(0).toInt(), q.value(1).toString()});
    open_ = true;
    mf_.UserFormShowing = true;
    const TIniFile &ini = IniFile();
    int id = adminID;
    if (!id)
        id = ini.ValueExists(QStringLiteral("PROGRAM"), QStringLiteral("LastUser"))
                 ? ini.ReadInteger(QStringLiteral("PROGRAM"), QStringLiteral("LastUser"))
                 : (Users.isEmpty() ? 0 : Users.first().ID);
    // a LastUser naming nobody who may log in selects nobody
    SelectedID = std::any_of(Users.cbegin(), Users.cend(), [&](const TUserItem &u) { return u.ID == id; }) ? id : 0;
    WrongPasswordShown = false;
    clearPassNow();
}

void TUserForm::UserNameChange(int id)
{
    SelectedID = id;
    WrongPasswordShown = false;
}

bool TUserForm::OkClick(const QString &password)
{
    // A try made too early ends before the password is looked at and does not count as another
    // failure.
    if (RetryWaitMs() > 0)
        return false;
    // The row is read again instead of relying on Users, so a denial or a new password stored
    // since FormShow takes effect.
    QSqlQuery q = run(QStringLiteral("SELECT ID, UserNev, PassNev, Rights, UserGroup, ExpiredMinutes FROM Users "
                                     "WHERE ID=? AND (AccessDenied IS NULL OR AccessDenied=0)"),
                      {SelectedID});
    const bool found = SelectedID != 0 && q.next();
    const QString stored = found ? q.value(2).toString() : QString();
    bool ok = false;
    // Only a stored hash can match; any other stored value refuses every password, and so does an
    // empty entry.
    if (IsPasswordHash(stored))
        ok = !password.isEmpty() && VerifyPassword(password, stored);
    else
        (void)HashPassword(password);   // an unusable row costs as much as a usable one
    if (!ok) {
        if (found) {
            WriteLog(QStringLiteral("Belépés sikertelen: ") + q.value(1).toString());
            TLoginThrottle::Instance().Failed(SelectedID);
        }
        clearPassNow();
        WrongPasswordShown = true;
        return false;
    }
    TLoginThrottle::Instance().Succeeded(SelectedID);
    TDataSet &u = *Dm->UserNowT;
    u.Edit();
    u.FieldByName(QStringLiteral("ID"))->SetAsInteger(q.value(0).toInt());
    u.FieldByName(QStringLiteral("UserNev"))->SetAsString(q.value(1).toString());
    u.FieldByName(QStringLiteral("PassNev"))->SetAsString(stored);
    u.FieldByName(QStringLiteral("Rights"))->SetAsInteger(q.value(3).toInt());
    u.FieldByName(QStringLiteral("UserGroup"))->SetAsString(q.value(4).toString());
    u.FieldByName(QStringLiteral("ExpiredMinutes"))->SetAsInteger(q.value(5).toInt());
    u.FieldByName(QStringLiteral("PassNow"))->Clear();
    TField *expired = u.FieldByName(QStringLiteral("ExpiredTime"));
    const int minutes = q.value(5).toInt();
    // A day has 1440 minutes, so 30 minutes add 30 / 1440 = 0.0208 days. Below 1 minute no expiry
    // time is set.
    if (minutes >= 1)
        expired->SetAsDateTime(TClock::Now() + minutes / 1440.0);
    else
        expired->Clear();
    u.Post();
    // Logged after the post, when UserNowT already names the new user; CancelClick logs before
    // clearing the row for the same reason.
    LogUserEvent(QStringLiteral("Belépés"));
    IniFile().WriteInteger(QStringLiteral("PROGRAM"), QStringLiteral("LastUser"), q.value(0).toInt());
    Close();
    return true;
}

void TUserForm::CancelClick()
{
    LogUserEvent(QStringLiteral("Kilépés"));
    ClearUserNow();
    Close();
}

void TUserForm::Close()
{
    // Both flags are reset before the main form is called, so it finds the dialog closed and
    // UserNowT already changed.
    open_ = false;
    mf_.UserFormShowing = false;
    mf_.BeallitasokEngedelyezese();
}

} // namespace tv
