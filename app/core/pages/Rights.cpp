/*
 * Decides what a user may see or use by comparing numeric rights levels and group names, both
 * given as text. The four-argument UserHasRight, ComputeRights and MapMayStay work on their
 * arguments alone, while the two-argument UserHasRight first reads the level and group from the
 * Dm->UserNowT row. Every level passes through levelOf, so they agree on what odd text means.
 */
#include "app/core/pages/Rights.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"

namespace tv {

namespace {
int levelOf(const QString &text)
{
    // Text that is only partly a number, such as "90a", fails as a whole and gives 0. For a
    // required level this means no more than 0 is asked.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}
} // namespace

bool UserHasRight(const QString &RightsText, const QString &UserGroup, const QString &userRights,
                  const QString &userGroup)
{
    const int u = levelOf(userRights);
    if (u >= 100)
        return true;
    const bool groupFits = UserGroup.isEmpty() || UserGroup == userGroup;
    return groupFits && u >= levelOf(RightsText);
}

bool UserHasRight(const QString &RightsText, const QString &UserGroup)
{
    QString rights, group;
    // Without a current row both strings stay empty, which is level 0 and no group.
    if (Dm && Dm->UserNowT && Dm->UserNowT->Active() && !Dm->UserNowT->IsEmpty()) {
        rights = Dm->UserNowT->FieldByName(QStringLiteral("Rights"))->AsString();
        group = Dm->UserNowT->FieldByName(QStringLiteral("UserGroup"))->AsString();
    }
    return UserHasRight(RightsText, UserGroup, rights, group);
}

TRightsState ComputeRights(const TRightsInput &in)
{
    TRightsState s;
    const bool has = !in.Rights.trimmed().isEmpty();
    s.R = levelOf(in.Rights);
    s.Admin100 = has && s.R == 100;
    s.Admin90 = has && s.R > 89;
    auto show = [&](const char *name, bool on) { s.Visible.insert(QLatin1String(name), on); };

    for (const char *n : {"RebootBtn", "PLCTab", "ValuesSetTab", "ModemTab", "TerkepSetTab", "ColorsTab",
                          "SetGrafikonTab", "CaptionsTab", "StackTab", "DataMonitorTab", "ImagesTab", "UrlapTab",
                          "EmailTimeTTab", "SMTPpanel", "SimulatorTab", "EditReceptPanel", "ReceptVarPanel",
                          "ReceptItemsPanel", "TervezoMod", "DesignStartBtn", "NewEventBtn", "ModEventBtn",
                          "DelEventBtn", "NewEventExpBtn", "ModEventExpBtn", "DelEventExpBtn", "CopyEventExpBtn",
                          "AktualTab"})
        show(n, s.Admin100);
    show("TelefonTab", in.GsmModem || in.SeeMeSms);
    show("CommandListTab", false);
    show("UserEventPanel", s.Admin90);
    s.DbLabelHandCursor = s.Admin100;
    show("DelGrafikonBtn2", s.R >= levelOf(in.GrafikonRights));
    // UsersEditUsers lowers the level needed for the user page from 90 to 50.
    show("UserTab", s.Admin100 || (in.UsersEditUsers ? s.R >= 50 : s.R > 89));
    show("AlarmTab", in.EventsTabsVisibleUneder90 || s.Admin90);
    const bool settingsTabs = !in.OnlyMapsAndGraphs || s.Admin90;
    show("SettingsTab", settingsTabs);
    show("AktualTab", s.Admin100 && settingsTabs);
    // The comparison is strict: a user of level 50 gets "Rights<50", which leaves out other users
    // of level 50 and the user's own row.
    if (s.R < 100)
        s.UsersFilter = QStringLiteral("Rights<") + QString::number(s.R);
    // Unless both flags are set, UpdateBtn and HistoryEdit get no entry at all, which is not the
    // same as an entry of false.
    if (in.DesignMode && in.InternetConnected) {
        show("UpdateBtn", true);
        s.Enabled.insert(QStringLiteral("UpdateBtn"), in.NewVersion);
        show("HistoryEdit", in.NewVersion);
    }
    show("NewUserGroupBtn", s.R > 89);
    show("ModUserGroupBtn", s.R > 89);
    show("UsersEditUsers", s.R > 99);
    show("UserEnterNeed", s.R > 99);
    return s;
}

bool MapMayStay(const QString &mapRights, const QString &mapGroup, const QString &userRights,
                const QString &userGroup)
{
    const int r = levelOf(userRights);
    // Level 100 skips the checks only for a user without a group, unlike in UserHasRight. A user
    // of level 100 in group "B" may not stay on a map of group "A".
    if (r >= 100 && userGroup.isEmpty())
        return true;
    const bool rightsOk = mapRights.trimmed().isEmpty() || levelOf(mapRights) <= r;
    const bool groupOk = mapGroup.isEmpty() || mapGroup == userGroup;
    return rightsOk && groupOk;
}

} // namespace tv
