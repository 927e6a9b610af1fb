#pragma once
// The record commands of the settings pages "Szövegek", "Színek",
// "Felhasználók" and "Funkciólisták": rights decided here, the record editor
// and the user dialog reached through the data module and the host. A
// refused command changes nothing and leaves one error line.

#include <QString>
#include <functional>

namespace tv {

class TDataSet;

struct TSettingsHost {
    std::function<bool()> Admin100;
    // The logged-in user's rights; -1 when nobody (or no number).
    std::function<int()> UserRights;
    std::function<void()> EnterDesign;   // WM_ENTERDESIGN first
    // The user dialog "Felhasználó adatai" over the current UserT row, shown
    // without waiting; `done(true)` when it closed with OK (the row filled).
    std::function<void(std::function<void(bool ok)> done)> EditUser;
    // "Színséma adatai" over the current ColorSchemaT row, shown without waiting.
    std::function<void()> ShowColorSchema;
};

// One error line for a refused command; returns `allowed`.
bool SettingsAllowed(bool allowed);
// An administrator's command (Admin100); a marked button enters design mode first.
bool AdminCommandAllowed(const std::function<bool()> &admin100, const std::function<void()> &enterDesign,
                         bool enter);

// Colour slots 3 to 10 and switch points k (1-8, enabled from k + 2 basic
// colours) follow MaxColors; slots 0, 1, 2 and 11 are always enabled.
bool ColorSlotEnabled(int slot, int maxColors);
bool ExchangeEnabled(int k, int maxColors);

class TSettingsCommands {
public:
    TSettingsHost Host;

    // "Színek" (administrators; the designer switch first)
    bool NewColorSchemaBtnClick();
    bool EditColorSchemaBtnClick();
    bool DelColorSchemaBtnClick();
    // A double click on a schema row: the dialog on that row.
    bool SchemaViewCellDblClick(int schemaID);
    // "Szövegek" (administrators)
    bool NewCaptionsBtnClick();
    bool EditCaptionsBtnClick();
    bool DelCaptionsBtnClick();

    // "Felhasználók": users by the users-page rule, on users below the
    // editor unless an administrator; groups from rights 90.
    bool NewUserBtnClick();
    bool ModUserBtnClick();
    bool UserAccessDeniedBtnClick();
    bool NewUserGroupBtnClick();
    bool ModUserGroupBtnClick();
    bool UsersAllowed() const;

    // "Funkciólisták" (administrators; the designer switch first)
    bool NewCommandListBtnClick();
    bool EditCommandListBtnClick();
    bool DelCommandListBtnClick();
    bool NewCommandBtnClick();
    bool EditCommandBtnClick();
    bool DelCommandBtnClick();

private:
    bool admin(bool enterDesign);
    bool record(TDataSet *ds, int kind, bool enterDesign, const QString &caption, const char *nameField);
    bool userTarget() const;
    bool userDialog(bool isNew);
    int rights() const;
};

} // namespace tv
