/*
 * Runs the settings page commands for colour and caption schemas, users, user groups and command
 * lists. Each command checks permission through the Host callbacks, works on the current row of a
 * data module dataset and writes a user event once the change is stored. Schema and command rows
 * share one path, record(), which needs an administrator; users and groups have their own rights
 * thresholds. User editing finishes in a callback, so there the result tells that the dialog was
 * started, not that anything was saved.
 */
#include "settings/runtime/SettingsCommands.h"
#include "common/ErrorLine.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/TorzsEdit.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"
#include "database/schema/Sync.h"

namespace tv {

namespace {
enum { kNew, kEdit, kDelete };

// Tables no start-up step opens (command lists) open on first use.
TDataSet *opened(TDataSet *ds)
{
    // Null passes through, so has() can be asked about an absent table.
    if (ds && !ds->Active())
        OpenCheckedTable(ds);
    return ds;
}

// Asking also opens the table, so the callers can read the current row straight afterwards.
bool has(TDataSet *ds) { return opened(ds) && !ds->IsEmpty(); }

QString text(TDataSet *ds, const char *field)
{
    // A missing dataset or field gives an empty text, so building a log line does not depend on
    // the field being there.
    const TField *f = ds ? ds->FindField(QLatin1String(field)) : nullptr;
    return f ? f->AsString() : QString();
}

// Counts as off when the data module, the settings row or the field is missing.
bool settingOn(const char *field)
{
    TDataSet *s = Dm ? Dm->SettingsT : nullptr;
    const TField *f = has(s) ? s->FindField(QLatin1String(field)) : nullptr;
    return f && f->AsBoolean();
}
} // namespace

// Hands its argument back so it can stand inside a condition. Tests placed before it in an &&
// chain fail without a message.
bool SettingsAllowed(bool allowed)
{
    if (!allowed)
        ErrorInfo(QStringLiteral("Ehhez nincs jogosultsága."));
    return allowed;
}

// Only slots 3 to 10 depend on maxColors. With maxColors 5, slots 3 to 5 are enabled, 6 to 10 are
// not, and 11 is again.
bool ColorSlotEnabled(int slot, int maxColors) { return slot < 3 || slot > 10 || maxColors >= slot; }

// With maxColors 5, k may be at most 3.
bool ExchangeEnabled(int k, int maxColors) { return maxColors >= k + 2; }

// Without the callback the result is -1, below both the 50 and the 90 limits, so nothing is
// granted by default.
int TSettingsCommands::rights() const { return Host.UserRights ? Host.UserRights() : -1; }

bool AdminCommandAllowed(const std::function<bool()> &admin100, const std::function<void()> &enterDesign,
                         bool enter)
{
    // A missing admin100 callback refuses. The design callback runs only after permission is given
    // and before the caller touches a row.
    if (!SettingsAllowed(admin100 && admin100()))
        return false;
    if (enter && enterDesign)
        enterDesign();
    return true;
}

bool TSettingsCommands::admin(bool enterDesign) { return AdminCommandAllowed(Host.Admin100, Host.EnterDesign, enterDesign); }

bool TSettingsCommands::record(TDataSet *ds, int kind, bool enterDesign, const QString &caption, const char *nameField)
{
    // Permission is tested before has(), so a refused user does not cause the table to be opened.
    // Edit and delete need a current row; a new record may start from an empty table.
    if (!Dm || !ds || !admin(enterDesign) || (kind != kNew && !has(ds)))
        return false;
    // For a new record the test above skipped has(), so the table is opened here.
    opened(ds);
    // Read in advance because a deleted row can no longer supply its name. New and edited rows are
    // logged by the name they have afterwards.
    const QString before = text(ds, nameField);
    bool ok = false;
    switch (kind) {
    case kNew: ok = TorzsNewRecord(ds); break;
    case kEdit: ok = TorzsEditRecord(ds); break;
    default: ok = TorzsDeleteRecord(ds); break;
    }
    if (ok)
        LogUserEvent(caption + QStringLiteral(": ") + (kind == kDelete ? before : text(ds, nameField)));
    return ok;
}

// --- "Színek" and "Szövegek" -------------------------------------------------------

bool TSettingsCommands::NewColorSchemaBtnClick()
{
    return record(Dm ? Dm->ColorSchemaT : nullptr, kNew, true, QStringLiteral("Új szín séma"), "SchemaName");
}
bool TSettingsCommands::EditColorSchemaBtnClick()
{
    return record(Dm ? Dm->ColorSchemaT : nullptr, kEdit, true, QStringLiteral("Szín séma módosítás"), "SchemaName");
}
bool TSettingsCommands::DelColorSchemaBtnClick()
{
    return record(Dm ? Dm->ColorSchemaT : nullptr, kDelete, true, QStringLiteral("Szín séma törlés"), "SchemaName");
}

bool TSettingsCommands::SchemaViewCellDblClick(int schemaID)
{
    // The schema must be the current row before the callback shows it. True means it was found,
    // even when no callback is set.
    if (!Dm || !admin(false) || !Dm->ColorSchemaT->Locate(QStringLiteral("ID"), Variant(schemaID)))
        return false;
    if (Host.ShowColorSchema)
        Host.ShowColorSchema();
    return true;
}

// The three caption commands pass false, so unlike the colour schema commands they do not call
// EnterDesign.
bool TSettingsCommands::NewCaptionsBtnClick()
{
    return record(Dm ? Dm->CaptionSchemaT : nullptr, kNew, false, QStringLiteral("Új szöveg séma"), "CaptionName");
}
bool TSettingsCommands::EditCaptionsBtnClick()
{
    return record(Dm ? Dm->CaptionSchemaT : nullptr, kEdit, false, QStringLiteral("Szöveg séma módosítás"),
                  "CaptionName");
}
bool TSettingsCommands::DelCaptionsBtnClick()
{
    return record(Dm ? Dm->CaptionSchemaT : nullptr, kDelete, false, QStringLiteral("Szöveg séma törlés"),
                  "CaptionName");
}

// --- "Felhasználók" ------------------------------------------------------------------

bool TSettingsCommands::UsersAllowed() const
{
    if (Host.Admin100 && Host.Admin100())
        return true;
    const int r = rights();
    // Rights 60 is enough only while UsersEditUsers is on; with it off the editor needs at least
    // 90.
    return settingOn("UsersEditUsers") ? r >= 50 : r > 89;
}

// The current user row lies below the editor (administrators reach every row).
bool TSettingsCommands::userTarget() const
{
    if (Host.Admin100 && Host.Admin100())
        return true;
    // Strictly lower: an editor with rights 60 reaches a user with 59 but not one with 60. Callers
    // check Dm first.
    return has(Dm->UserT) && Dm->UserT->FieldByName(QStringLiteral("Rights"))->AsInteger() < rights();
}

// The user dialog on a new or the current row; OK posts it, anything else cancels.
bool TSettingsCommands::userDialog(bool isNew)
{
    TDataSet *u = Dm->UserT;
    isNew ? u->Append() : u->Edit();
    Host.EditUser([u, isNew](bool ok) {
        try {
            if (!ok) {
                u->Cancel();
                return;
            }
            u->Post();
            // The name is kept before the requery, which rereads the table; the new user is then
            // made current again by that name.
            const QString name = text(u, "UserNev");
            if (isNew) {
                u->Requery();
                u->Locate(QStringLiteral("UserNev"), Variant(name));
            }
            LogUserEvent((isNew ? QStringLiteral("Új Felhasználó: ") : QStringLiteral("Felhasználó módosítás: ")) + name);
        } catch (const std::exception &e) {
            ErrorInfo(ExceptionText(e));
        }
    });
    return true;
}

bool TSettingsCommands::NewUserBtnClick()
{
    // A new user needs no target check, as there is no existing row whose rights could be
    // compared.
    return Dm && SettingsAllowed(UsersAllowed()) && Host.EditUser && userDialog(true);
}

bool TSettingsCommands::ModUserBtnClick()
{
    // An empty user table ends the command without a message; lacking rights or too high a target
    // is reported.
    return Dm && has(Dm->UserT) && SettingsAllowed(UsersAllowed() && userTarget()) && Host.EditUser &&
           userDialog(false);
}

bool TSettingsCommands::UserAccessDeniedBtnClick()
{
    if (!Dm || !has(Dm->UserT) || !SettingsAllowed(UsersAllowed() && userTarget()))
        return false;
    TDataSet *u = Dm->UserT;
    try {
        u->Edit();
        TField *f = u->FieldByName(QStringLiteral("AccessDenied"));
        // Flips the stored flag, so the same button denies and restores access. The log line reads
        // the field after the post and so names the new state.
        f->SetAsBoolean(!f->AsBoolean());
        u->Post();
        LogUserEvent(QStringLiteral("Tiltás: ") + text(u, "UserNev") + (f->AsBoolean() ? QStringLiteral(" igen")
                                                                                        : QStringLiteral(" nem")));
        return true;
    } catch (const std::exception &e) {
        // Leaves no half-finished edit on the shared dataset when the post is refused.
        if (u->State() != DataSetState::Browse)
            u->Cancel();
        ErrorInfo(ExceptionText(e));
        return false;
    }
}

bool TSettingsCommands::NewUserGroupBtnClick()
{
    // UsersEditUsers does not lower the limit for groups: rights of 90 or an administrator are
    // needed.
    if (!Dm || !SettingsAllowed(rights() > 89 || (Host.Admin100 && Host.Admin100())))
        return false;
    const bool ok = TorzsNewRecord(Dm->UserGroupT);
    if (ok)
        LogUserEvent(QStringLiteral("Új csoport: ") + text(Dm->UserGroupT, "UserGroup"));
    return ok;
}

bool TSettingsCommands::ModUserGroupBtnClick()
{
    if (!Dm || !has(Dm->UserGroupT) || !SettingsAllowed(rights() > 89 || (Host.Admin100 && Host.Admin100())))
        return false;
    const bool ok = TorzsEditRecord(Dm->UserGroupT);
    if (ok)
        LogUserEvent(QStringLiteral("Csoport módosítás: ") + text(Dm->UserGroupT, "UserGroup"));
    return ok;
}

// --- "Funkciólisták" ---------------------------------------------------------------

bool TSettingsCommands::NewCommandListBtnClick()
{
    return record(Dm ? Dm->CommandListT : nullptr, kNew, true, QStringLiteral("Új parancs lista"), "Name");
}
bool TSettingsCommands::EditCommandListBtnClick()
{
    return record(Dm ? Dm->CommandListT : nullptr, kEdit, true, QStringLiteral("Parancs lista módosítás"), "Name");
}

bool TSettingsCommands::DelCommandListBtnClick()
{
    if (!Dm || !has(Dm->CommandListT))
        return false;
    // The ID is taken while the list row still exists; after the delete the current row is another
    // one or none.
    const Variant list = Dm->CommandListT->FieldByName(QStringLiteral("ID"))->Value();
    // The list goes first, so a refused or cancelled delete leaves its commands untouched.
    if (!record(Dm->CommandListT, kDelete, true, QStringLiteral("Parancs lista törlés"), "Name"))
        return false;
    try {
        Dm->Connection->Execute(QStringLiteral("DELETE FROM CommandsT WHERE CommandID = ?"), {list.toQVariant()});
        // The SQL bypasses the dataset, so an open one is reread to drop the deleted commands; a
        // closed one will read them fresh when first opened.
        if (Dm->CommandsT->Active())
            Dm->CommandsT->Requery();
    } catch (const std::exception &) {
        // the list is gone; its commands stay unreachable
    }
    return true;
}

bool TSettingsCommands::NewCommandBtnClick()
{
    // A command belongs to a list through CommandID, so without a list row none is created.
    if (!Dm || !has(Dm->CommandListT))
        return false;
    return record(Dm->CommandsT, kNew, true, QStringLiteral("Új parancs"), "CommandText");
}
bool TSettingsCommands::EditCommandBtnClick()
{
    return record(Dm ? Dm->CommandsT : nullptr, kEdit, true, QStringLiteral("Parancs módosítás"), "CommandText");
}
bool TSettingsCommands::DelCommandBtnClick()
{
    return record(Dm ? Dm->CommandsT : nullptr, kDelete, true, QStringLiteral("Parancs törlés"), "CommandText");
}

} // namespace tv
