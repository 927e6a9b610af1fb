/*
 * Loads a user row into plain entries, checks them and writes them back with the password as a
 * hash. The constructor reads the row and the group choices, and FormClose does the rest; posting
 * is left to the caller. When the password of "admin" is replaced, a one-time handler is hung on
 * the table's AfterPost, so the start password file goes only after the row is really stored.
 */
#include "app/core/users/UserNewForm.h"
#include "common/ErrorLine.h"
#include "database/Dm.h"
#include "database/PasswordHash.h"
#include "database/dataset/DataSet.h"
#include "common/Log.h"
#include "common/ProgramDir.h"
#include <QFile>
#include <memory>

namespace tv {

namespace {
QString text(const TDataSet &ds, const char *name)
{
    const TField *f = ds.FindField(QLatin1String(name));
    // A missing field, a closed dataset and an empty one all give empty text, so callers need no
    // checks of their own.
    return f && ds.Active() && !ds.IsEmpty() ? f->AsString() : QString();
}
// Once the administrator's new password is stored, the generated start
// password written at the first start is of no use and must not lie around.
// One shot on the row's post: a cancelled edit deletes nothing, and the next
// post (whatever row) puts the table's own handler back.
void ForgetStartPasswordOnPost(TDataSet &users, const QString &hash)
{
    struct State {
        DataSetEvent previous;
        QString hash;
    };
    // The table's present handler is kept here before the next statement replaces it.
    auto state = std::make_shared<State>(State{users.AfterPost, hash});
    users.AfterPost = [state](TDataSet &ds) {
        const std::shared_ptr<State> st = state;   // outlives the handler replaced below
        // The old handler is put back before it is called, so a post made inside it does not come
        // here again. The assignment destroys this lambda together with its capture, which is why
        // st holds the state.
        ds.AfterPost = st->previous;
        if (st->previous)
            st->previous(ds);
        // The posted row must be admin's and carry the very hash made in FormClose. If that edit
        // was cancelled and another user is posted, the file stays.
        if (text(ds, "UserNev").trimmed().compare(QLatin1String("admin"), Qt::CaseInsensitive) != 0 ||
            text(ds, "PassNev") != st->hash)
            return;
        const QString file = ProgramDir() + QStringLiteral("admin-jelszo.txt");
        if (QFile::exists(file) && QFile::remove(file))
            WriteLog(QStringLiteral("Az \"admin\" felhasználó jelszava megváltozott, a kezdő jelszó fájlja törölve: ") +
                     file);
    };
}
} // namespace

TUserNewForm::TUserNewForm(TDataSet &userT) : userT_(userT)
{
    stored_ = text(userT, "PassNev");
    UserPass = stored_;
    PassConf = text(userT, "PassNow");
    UserName = text(userT, "UserNev");
    UserGroup = text(userT, "UserGroup");
    Rights = text(userT, "Rights");
    ExpiredMinutes = text(userT, "ExpiredMinutes").toInt();
    if (Dm && Dm->UserGroupT && Dm->UserGroupT->Active()) {
        // The walk leaves UserGroupT behind its last row; its former position is not restored.
        TDataSet &g = *Dm->UserGroupT;
        for (g.First(); !g.Eof(); g.Next())
            UserGroups << text(g, "UserGroup");
    }
}

int TUserNewForm::MaxRights()
{
    const QString own = Dm && Dm->UserNowT ? text(*Dm->UserNowT, "Rights") : QString();
    const int r = own.trimmed().toInt();
    // Level 50 may give at most 49. With nobody logged in the result is -1, so FormClose refuses
    // even a level of 0.
    return r >= 100 ? 100 : r - 1;
}

bool TUserNewForm::FormClose(bool ok)
{
    Focus.clear();
    FailText.clear();
    // Cancel closes without checking anything or touching the row.
    if (!ok)
        return true;
    bool numeric = false;
    const int rights = Rights.trimmed().toInt(&numeric);
    const int max = MaxRights();
    auto fail = [this](const QString &msg, const char *focus) {
        FailText = msg;
        Focus = QLatin1String(focus);
        ErrorInfo(msg);
        return false;
    };
    if (UserPass.isEmpty())
        return fail(QStringLiteral("A felhasználó jelszó nem lehet üres."), "UserPass");
    if (PassConf.isEmpty())
        return fail(QStringLiteral("A felhasználó jelszó megerősítés nem lehet üres."), "PassConf");
    if (UserName.trimmed().isEmpty())
        return fail(QStringLiteral("A felhasználó név nem lehet üres."), "UserName");
    // Empty text and text that is not a whole number both end here.
    if (!numeric)
        return fail(QStringLiteral("A felhasználó jog nem lehet üres."), "Rights");
    if (rights > max)
        return fail(QStringLiteral("Túl magas joga van a felhasználónak. Max:") + QString::number(max), "Rights");
    if (UserPass != PassConf) {
        // Both entries are emptied, so another OK without retyping stops at the empty password
        // check. stored_ keeps the original value.
        UserPass.clear();
        PassConf.clear();
        return fail(QStringLiteral("A jelszó és a megerősítés nem egyezik meg."), "UserPass");
    }
    // typed anew (even the same text): a new hash with a new salt
    if (UserPass != stored_ || !IsPasswordHash(stored_)) {
        // A stored value that is not yet a hash comes here even when unchanged, so what reaches
        // the row is a hash. PassConf has to follow, because it is written to PassNow below.
        UserPass = HashPassword(UserPass);
        PassConf = UserPass;
        if (UserName.trimmed().compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0)
            ForgetStartPasswordOnPost(userT_, UserPass);
    }
    // A row being inserted or already in edit keeps its state; only a browsed row has to be opened
    // for editing.
    if (userT_.State() == DataSetState::Browse)
        userT_.Edit();
    userT_.FieldByName(QStringLiteral("PassNev"))->SetAsString(UserPass);
    // Both password columns get the same value, so a dialog opened again on this row starts with
    // matching entries and needs no retyping.
    userT_.FieldByName(QStringLiteral("PassNow"))->SetAsString(PassConf);
    userT_.FieldByName(QStringLiteral("UserNev"))->SetAsString(UserName.trimmed());
    // No group is stored as null, not as an empty string.
    if (UserGroup.isEmpty())
        userT_.FieldByName(QStringLiteral("UserGroup"))->Clear();
    else
        userT_.FieldByName(QStringLiteral("UserGroup"))->SetAsString(UserGroup);
    userT_.FieldByName(QStringLiteral("Rights"))->SetAsInteger(rights);
    userT_.FieldByName(QStringLiteral("ExpiredMinutes"))->SetAsInteger(ExpiredMinutes);
    return true;
}

} // namespace tv
