#pragma once
// Who may see and use what: the rights test of maps and controls and the
// window state the rights application computes. The view applies the state
// by object name, so widgets created later under those names follow it.

#include <QHash>
#include <QString>

namespace tv {

// True for an administrator (rights >= 100), otherwise when the group fits
// (empty or equal, case-sensitive) and the user's rights reach the required
// level. A non-numeric or empty level counts as 0, as do empty user rights.
bool UserHasRight(const QString &RightsText, const QString &UserGroup, const QString &userRights,
                  const QString &userGroup);
// The same for the logged-in user of Dm->UserNowT.
bool UserHasRight(const QString &RightsText, const QString &UserGroup);

struct TRightsInput {
    QString Rights;      // of the logged-in user; empty: nobody
    QString UserGroup;
    bool UsersEditUsers = false;
    bool EventsTabsVisibleUneder90 = false;
    bool OnlyMapsAndGraphs = false;
    bool GsmModem = false;
    bool SeeMeSms = false;
    bool DesignMode = false;
    bool InternetConnected = false;
    bool NewVersion = false;
    QString GrafikonRights;   // Rights of the current chart row
};

struct TRightsState {
    bool Admin100 = false;
    bool Admin90 = false;
    int R = 0;                      // the user's rights, 0 when empty
    QHash<QString, bool> Visible;   // object name -> shown (pages: their tab)
    QHash<QString, bool> Enabled;   // object name -> enabled
    QString UsersFilter;            // empty: every user
    bool DbLabelHandCursor = false;
};

TRightsState ComputeRights(const TRightsInput &in);

// Whether the active map may stay on the map page after a rights change.
bool MapMayStay(const QString &mapRights, const QString &mapGroup, const QString &userRights,
                const QString &userGroup);

} // namespace tv
