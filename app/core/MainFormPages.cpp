// The rights application of the main window.
#include "app/core/MainForm.h"
#include "app/core/MapScreens.h"
#include "app/cycle/Platform.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"

namespace tv {

namespace {
// Works out what the current user may see and do and makes the window follow.
// BeallitasokEngedelyezese gathers the user's row, the settings switches and the design mode into
// one input, and ComputeRights turns that into RightsState, which the page change reads later.
// What is already on screen is then brought in line: the communication mode, the users filter and
// the active map. The rightsApplied signal goes out last, when all of this is settled.
QString fieldText(TDataSet *t, const char *name)
{
    if (!t || !t->Active() || t->IsEmpty())
        return QString();
    const TField *f = t->FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}

bool settingOn(const char *name)
{
    if (!Dm || !Dm->SettingsT || !Dm->SettingsT->Active() || Dm->SettingsT->IsEmpty())
        return false;
    const TField *f = Dm->SettingsT->FindField(QLatin1String(name));
    return f && f->AsBoolean();
}

// The active map after a rights change: it stays when allowed, else the
// first map the user may open, else the about page.
void CheckActiveMap(TMainForm &mf, const QString &rights, const QString &group)
{
    // Without the callback or an open maps table the map cannot be judged, and the page stays as
    // it is.
    if (!mf.ActiveMapID || !Dm || !Dm->MapsT || !Dm->MapsT->Active())
        return;
    TDataSet &maps = *Dm->MapsT;
    const int active = mf.ActiveMapID();
    // The map already open is judged by MapMayStay, while the candidates below go through
    // UserHasRight. Rights and group come from the caller, so both tests use the values
    // RightsState was computed from.
    if (active > 0 && maps.Locate(QStringLiteral("ID"), Variant(active)) &&
        MapMayStay(fieldText(&maps, "Rights"), fieldText(&maps, "UserGroup"), rights, group))
        return;
    // Takes the maps in the dataset's order. One that ShowMapPage turns down is passed over and
    // the search goes on; without MapScreens the loop runs out and the about page is requested.
    for (maps.First(); !maps.Eof(); maps.Next()) {
        if (!UserHasRight(fieldText(&maps, "Rights"), fieldText(&maps, "UserGroup"), rights, group))
            continue;
        if (mf.MapScreens && mf.MapScreens->ShowMapPage(int(maps.FieldByName(QStringLiteral("ID"))->AsInteger())))
            return;
    }
    emit mf.activePageRequested(QStringLiteral("NevjegyTab"));
}
} // namespace

void TMainForm::BeallitasokEngedelyezese()
{
    // without the data module there is no user record to apply
    if (!Dm)
        return;
    TRightsInput in;
    TDataSet *user = Dm ? Dm->UserNowT : nullptr;
    in.Rights = fieldText(user, "Rights");
    in.UserGroup = fieldText(user, "UserGroup");
    in.UsersEditUsers = settingOn("UsersEditUsers");
    in.EventsTabsVisibleUneder90 = settingOn("EventsTabsVisibleUneder90");
    in.OnlyMapsAndGraphs = settingOn("OnlyMapsAndGraphs");
    in.GsmModem = settingOn("GsmModem");
    in.SeeMeSms = settingOn("SeeMeSms");
    in.DesignMode = TervezoModStatus;
    // Each condition guards the next: outside design mode the connection is not tested, and
    // without a connection no new version is looked for.
    in.InternetConnected = in.DesignMode && InternetConnected();
    in.NewVersion = in.InternetConnected && NewVersionAvailable();
    // Taken from the chart table's current row; a closed or empty table gives an empty text.
    in.GrafikonRights = fieldText(Dm ? Dm->GrafikonT : nullptr, "Rights");
    RightsState = ComputeRights(in);
    // Copied before the mode check below, which has to judge by the new rights.
    Admin100 = RightsState.Admin100;
    Admin90 = RightsState.Admin90;

    // only an administrator may keep the program off line or simulating
    if (!Admin100 && CommMode != TCommMode::OnLine) {
        CommMode = TCommMode::OnLine;
        emit commModeChanged(CommMode);
    }
    if (ActivePageName == QLatin1String("SettingsTab") && ActiveSetPageName == QLatin1String("UserTab") && Dm &&
        Dm->UserT && Dm->UserT->Active()) {
        // Needed only while the users page is in front; otherwise SetPagesChange sets the filter
        // when that page is opened.
        Dm->UserT->SetFilter(RightsState.UsersFilter);
        Dm->UserT->SetFiltered(!RightsState.UsersFilter.isEmpty());
    }
    // On other pages no check is needed now, since PagesPageChanging makes it when the map page is
    // entered.
    if (ActivePageName == QLatin1String("TerkepTab"))
        CheckActiveMap(*this, in.Rights, in.UserGroup);
    emit rightsApplied();
}

} // namespace tv
