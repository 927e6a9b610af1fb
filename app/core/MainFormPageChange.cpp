// The page change of the main window: the check before a switch, the grid
// binding after it, the simulator page's mode buttons and the user label.
#include "app/alarms/AlarmForm.h"
#include "app/core/MainForm.h"
#include "app/core/MapScreens.h"
#include "app/cycle/Platform.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"
#include "database/schema/Sync.h"
#include <utility>

namespace tv {

namespace {
// Carries a page switch in two stages. PagesPageChanging runs before it, stores what the settings
// page left in edit and decides whether the target may open; PagesChange runs after it, binds the
// shown page's grids and releases, closes or posts what other pages used. SetPagesChange does the
// same for the settings' sub-pages and is also called on leaving the settings. BoundGrids records
// which dataset each bound grid has, so that releasing a grid that was never bound sends no
// signal. PreviousPageName tells PagesChange which page was left.
TDataSet *settingsRow()
{
    if (!Dm || !Dm->SettingsT || !Dm->SettingsT->Active() || Dm->SettingsT->IsEmpty())
        return nullptr;
    return Dm->SettingsT;
}

// A missing settings row or column counts as switched off.
bool setting(const char *name)
{
    TDataSet *s = settingsRow();
    const TField *f = s ? s->FindField(QLatin1String(name)) : nullptr;
    return f && f->AsBoolean();
}

void postPending(TDataSet *ds)
{
    if (ds && ds->IsEditing())
        ds->Post();
}

QString fieldText(const TDataSet &ds, const char *name)
{
    const TField *f = ds.FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}

TDataSet *dataSetNamed(const char *name)
{
    // Datasets are found by their Qt object name among the data module's children, which lets the
    // binding tables hold plain text. An unknown name gives null, and the grid is then treated as
    // one to release.
    return Dm ? Dm->findChild<TDataSet *>(QLatin1String(name)) : nullptr;
}

// The alarm window follows AlarmWindowStayOnTop; only a real change reaches it.
void applyAlarmStayOnTop()
{
    if (AlarmForm && settingsRow())
        AlarmForm->SetStayOnTop(setting("AlarmWindowStayOnTop"));
}

// A stored tab position outside 0-8 is written back as 0.
TTabPlacement tabPlacement(const char *column, const TTabPlacement &old)
{
    // Starts from the placement in use, so a missing row or column changes nothing.
    TTabPlacement p = old;
    TDataSet *s = settingsRow();
    if (!s || !s->FindField(QLatin1String(column)))
        return p;
    TField *f = s->FieldByName(QLatin1String(column));
    if (!TabPlacementOf(int(f->AsInteger()), p)) {
        // PagesPageChanging has already posted the settings row by now, so the correction needs
        // its own Edit and Post.
        s->Edit();
        f->SetAsInteger(0);
        s->Post();
    }
    return p;
}
} // namespace

// True lets the switch go on. A false may come with something else done instead: the map page
// without an allowed map requests the about page, and the help page opens the manual. With
// noSender the settings are stored and applied even when another page is active.
bool TMainForm::PagesPageChanging(const QString &newPage, bool noSender)
{
    // 1. leaving the settings: what was typed is stored and its settings apply
    if ((ActivePageName == QLatin1String("SettingsTab") && Dm) || noSender) {
        // Text still in the focused editor has to reach its dataset first, or the posts below
        // would miss the last thing typed.
        if (CommitFocusedEdit)
            CommitFocusedEdit();
        if (Dm && Dm->SettingsT && Dm->SettingsT->IsEditing()) {
            Dm->SettingsT->Post();
            applyAlarmStayOnTop();
        }
        if (Dm)
            postPending(Dm->SetByPCT);
        // Read after the post, so a switch changed just now already counts.
        const bool statusShown = setting("PlcStatusPanel");
        emit statusInfoShown(statusShown);
        if (statusShown)
            StatusInfoSizeing();
        MapTabs = tabPlacement("MapPagesErth", MapTabs);
        GrafTabs = tabPlacement("GrafPagesErth", GrafTabs);
        emit tabPlacementsChanged();
    }
    // a page the rights hide is not reached by a menu key either; the
    // simulator page belongs to administrators even before any rights ran
    if (!RightsState.Visible.value(newPage, true) || (newPage == QLatin1String("SimulatorTab") && !Admin100))
        return false;
    // 2. the map page: the active map when allowed, else the first allowed one
    if (newPage == QLatin1String("TerkepTab")) {
        TDataSet *maps = Dm ? Dm->MapsT : nullptr;
        // Without an open maps table there is nothing to check rights against, and the page opens
        // as it is.
        if (!maps || !maps->Active())
            return true;
        const int active = ActiveMapID ? ActiveMapID() : 0;
        // Locate comes first in the chain because the rights are then read from the row it made
        // current. A missing callback gives 0, which skips this and goes to the search.
        if (active > 0 && maps->Locate(QStringLiteral("ID"), Variant(active)) &&
            UserHasRight(fieldText(*maps, "Rights"), fieldText(*maps, "UserGroup")))
            return true;
        // The order matters: FindRightMap leaves the maps table on the map it found, and the ID is
        // read from that row. A map that ShowMapPage turns down counts as not found.
        auto showFound = [&] {
            return FindRightMap() && MapScreens && MapScreens->ShowMapPage(int(maps->FieldByName(QStringLiteral("ID"))->AsInteger()));
        };
        if (showFound())
            return true;
        // No map for this user: a login, then the search again for the new
        // user; nothing found leaves the about page.
        const bool loggedIn = LoginDialog && LoginDialog(nullptr);
        // A login that was cancelled changes no rights, so the search is not repeated.
        if (loggedIn && showFound())
            return true;
        // The about page is requested and the map page refused together; otherwise the map page
        // would still become active.
        emit activePageRequested(QStringLiteral("NevjegyTab"));
        return false;
    }
    // 3. the help page opens the manual and never becomes the active page
    if (newPage == QLatin1String("HelpTab")) {
        HelpTabSelected();
        return false;
    }
    return true;
}

void TMainForm::PagesChange()
{
    const QString page = ActivePageName;
    // Stored before the try block, so that an error further down still leaves the right
    // predecessor for the next change.
    const QString previous = std::exchange(PreviousPageName, page);
    // With on set, binds the grids listed for the page, and signals even those already bound. With
    // it off, releases them except those marked StaysBound. A page with two grids, one marked,
    // keeps that one and sends a single signal for the other.
    auto bind = [this](const char *pageName, bool on) {
        for (const TGridBinding &b : GridBindings()) {
            if (qstrcmp(b.Page, pageName) != 0)
                continue;
            const QString grid = QLatin1String(b.Grid);
            TDataSet *ds = on ? dataSetNamed(b.DataSet) : nullptr;
            if (!on && b.StaysBound)
                continue;
            if (ds)
                BoundGrids.insert(grid, QLatin1String(b.DataSet));
            else if (!BoundGrids.remove(grid))
                continue;
            emit gridBindingChanged(grid, ds);
        }
    };
    // Releases one grid by name and, unlike bind, pays no heed to StaysBound.
    auto unbind = [this](const char *grid) {
        if (BoundGrids.remove(QLatin1String(grid)))
            emit gridBindingChanged(QLatin1String(grid), nullptr);
    };
    // One try covers the whole change: the first error ends it, and the steps after it are left
    // out.
    try {
        if (page == QLatin1String("SettingsTab")) {
            bind("SettingsTab", true);
            SetPagesChange();
            GrafTreeEqualMapPropertiesChange();
        } else {
            // ActivePageName already names the new page here, which is how SetPagesChange can tell
            // that the settings were left.
            if (previous == QLatin1String("SettingsTab"))
                SetPagesChange();   // leaving the settings: the users filter goes
            if (Dm && Dm->CallDoneQ && Dm->CallDoneQ->Active())
                Dm->CallDoneQ->Close();
            emit subPageRequested(QStringLiteral("CallPages"), 0);
            ClearGridViews();
            emit statusInfoShown(setting("PlcStatusPanel"));
        }
        bind("AktualTab", page == QLatin1String("AktualTab"));
        if (page == QLatin1String("GrafikonTab")) {
            // The grid is bound before the chart page is announced as shown; on leaving, the two
            // steps run in reverse.
            bind("GrafikonTab", true);
            ChartPageShown(true);
        } else {
            ChartPageShown(false);
            bind("GrafikonTab", false);
        }
        if (page == QLatin1String("TerkepTab")) {
            for (const char *grid : {"ControlsView", "MapsView", "ValuesNowView", "ColorSchemaS"})
                unbind(grid);
            if (TervezoModStatus)
                TervezoModClick();
            cxMapPagesChange();
        }
        if (page == QLatin1String("AlarmTab")) {
            bind("AlarmTab", true);
            // The event lists are loaded on entry only when their sub-page is the one in front.
            if (AlarmSubPage == 1)
                EventListsShown();
        } else {
            bind("AlarmTab", false);
            if (Dm && Dm->EventQ && Dm->EventQ->Active())
                Dm->EventQ->Close();
        }
        TDataSet *sim = Dm ? Dm->SimulatorT : nullptr;
        if (page == QLatin1String("SimulatorTab")) {
            // Goes back to the row that was current when the page was last left, before the grid
            // is bound. A SimulatorLastID of 0 means none was remembered.
            if (sim && sim->Active() && SimulatorLastID > 0)
                sim->Locate(QStringLiteral("ID"), Variant(SimulatorLastID));
            bind("SimulatorTab", true);
        } else {
            bind("SimulatorTab", false);
            if (sim && sim->Active()) {
                // Posted before the ID is read below, so a row still in insert is stored first.
                postPending(sim);
                // This branch runs for all other pages, but the row is remembered only on the
                // change that leaves the simulator page; later changes must not overwrite it.
                if (previous == QLatin1String("SimulatorTab") && !sim->IsEmpty())
                    SimulatorLastID = int(sim->FieldByName(QStringLiteral("ID"))->AsInteger());
            }
        }
        if (page == QLatin1String("WeatherTab")) {
            bind("WeatherTab", true);
            // An open query means the weather is already loaded, so coming back to the page does
            // not download it again.
            if (Dm && Dm->WeatherQ && !Dm->WeatherQ->Active())
                DownLoadWeatherData();
        } else {
            bind("WeatherTab", false);
        }
        // The conditions run left to right, so the connection is tested only on the about page in
        // design mode, and the new version is looked for only with a connection.
        if (page == QLatin1String("NevjegyTab") && TervezoModStatus && InternetConnected()) {
            const bool update = NewVersionAvailable();
            // The button is shown in either case but can be pressed only when there is an update;
            // the history appears only then.
            RightsState.Visible.insert(QStringLiteral("UpdateBtn"), true);
            RightsState.Enabled.insert(QStringLiteral("UpdateBtn"), update);
            RightsState.Visible.insert(QStringLiteral("HistoryEdit"), update);
            emit rightsApplied();
        }
        if (Dm) {
            postPending(Dm->TelEventLinkT);
            if (Dm->SettingsT && Dm->SettingsT->IsEditing()) {
                Dm->SettingsT->Post();
                applyAlarmStayOnTop();
            }
            // Edits left open anywhere are stored on each page change. The casts give the list one
            // element type, and null entries are skipped by postPending. A post that throws leaves
            // the loop, so the datasets behind it stay in edit.
            for (TDataSet *ds : {static_cast<TDataSet *>(Dm->SetByPCT), static_cast<TDataSet *>(Dm->ValuesSetsT),
                                 static_cast<TDataSet *>(Dm->TelefonT), static_cast<TDataSet *>(Dm->TelefonGroupT),
                                 static_cast<TDataSet *>(Dm->EventGroupT), static_cast<TDataSet *>(Dm->PlcT),
                                 static_cast<TDataSet *>(Dm->ColorSchemaT), static_cast<TDataSet *>(Dm->CaptionSchemaT),
                                 static_cast<TDataSet *>(Dm->ControlsT), static_cast<TDataSet *>(Dm->MapsT)})
                postPending(ds);
        }
    } catch (const EAbort &) {
        // a rule refused a post and said why itself
    } catch (const EDatabaseError &e) {
        ShowDbError(QStringLiteral("Hiba onPagesChange: ") + e.message());
    } catch (const std::exception &e) {
        ShowDbError(QStringLiteral("Hiba onPagesChange: ") + QString::fromUtf8(e.what()));
    }
}

namespace {
// The settings pages whose grids are bound only while the page is shown.
struct TSetPageGrid {
    const char *Page, *Grid, *DataSet;
};
// A page may have several rows, as TerkepSetTab, UrlapTab and StackTab do, but a grid may appear
// only once: with a second row under another page, the loop in SetPagesChange would bind and
// release it in one pass. The dataset text has to equal the object name, since dataSetNamed looks
// it up.
constexpr TSetPageGrid kSetPageGrids[] = {
    {"SetGrafikonTab", "SetGrafikonView", "GrafikonT"}, {"TerkepSetTab", "ControlsView", "ControlsT"},
    {"TerkepSetTab", "MapsView", "MapsT"},              {"CaptionsTab", "CaptionsView", "CaptionSchemaT"},
    {"UrlapTab", "UrlapView", "UrLapT"},                {"UrlapTab", "UrlapListView", "UrLapListT"},
    {"UserTab", "UserView", "UserT"},                   {"StackTab", "StackView", "StackT"},
    {"StackTab", "StackFldView", "StackFieldsT"},
};
} // namespace

// Pending edits are posted first, because the steps after them close queries, reopen the user
// table and take grids away from their datasets.
void TMainForm::SetPagesChange()
{
    if (!Dm)
        return;
    // A failing post is reported and its row stays in edit; the rest goes on.
    auto post = [this](TDataSet *ds) {
        if (!(ds && ds->IsEditing()))
            return;
        try {
            ds->Post();
        } catch (const EAbort &) {
            // the rule said why itself
        } catch (const std::exception &e) {
            WErrorInfo(ExceptionText(e));
        }
    };
    // 1. the settings row, then the alarm window's stay-on-top
    post(Dm->SettingsT);
    applyAlarmStayOnTop();
    // 2. pending edits, in this order
    for (TDataSet *ds : {static_cast<TDataSet *>(Dm->SetByPCT), static_cast<TDataSet *>(Dm->ValuesSetsT),
                         static_cast<TDataSet *>(Dm->TelefonT), static_cast<TDataSet *>(Dm->PlcT),
                         static_cast<TDataSet *>(Dm->CaptionSchemaT), static_cast<TDataSet *>(Dm->ColorSchemaT),
                         static_cast<TDataSet *>(Dm->EventExpT), static_cast<TDataSet *>(Dm->GrafikonT),
                         static_cast<TDataSet *>(Dm->MapsT), static_cast<TDataSet *>(Dm->SaveReceptVarT)})
        post(ds);
    // Empty when the settings are not active. No page name below matches then, so the call log
    // closes, the users filter is cleared and the grids of kSetPageGrids are released.
    const QString page = ActivePageName == QLatin1String("SettingsTab") ? ActiveSetPageName : QString();
    // 3. the call log belongs to the "Gsm" page
    if (page != QLatin1String("ModemTab")) {
        if (Dm->CallDoneQ && Dm->CallDoneQ->Active())
            Dm->CallDoneQ->Close();
        emit subPageRequested(QStringLiteral("CallPages"), 0);
    }
    // command lists open when their page is first shown
    if (page == QLatin1String("CommandListTab"))
        for (TDataSet *ds : {Dm->CommandListT, Dm->CommandsT})
            if (ds && !ds->Active())
                OpenCheckedTable(ds);
    // 5. the users a user below 100 may see, filtered before the grid shows them
    TDataSet *users = Dm->UserT;
    const bool usersShown = page == QLatin1String("UserTab");
    const QString filter = usersShown ? RightsState.UsersFilter : QString();
    // Text and switch are both compared, so the table is reopened, and its current row lost, only
    // when the filter really changes. An empty filter goes with Filtered off.
    if (users && (users->Filter() != filter || users->Filtered() != !filter.isEmpty())) {
        try {
            // The filter is set while the table is closed, so that Open already applies it.
            users->Close();
            users->SetFilter(filter);
            users->SetFiltered(!filter.isEmpty());
            users->Open();
        } catch (const std::exception &e) {
            WErrorInfo(ExceptionText(e));
        }
    }
    // 4. the grids of the shown page only
    for (const TSetPageGrid &g : kSetPageGrids) {
        const QString grid = QLatin1String(g.Grid);
        // Only grids of the shown page get a dataset; the others come out null and are released
        // below.
        TDataSet *ds = page == QLatin1String(g.Page) ? dataSetNamed(g.DataSet) : nullptr;
        if (ds) {
            // A grid already bound to the same dataset is left alone and gets no signal, unlike in
            // PagesChange.
            if (BoundGrids.value(grid) == QLatin1String(g.DataSet))
                continue;
            BoundGrids.insert(grid, QLatin1String(g.DataSet));
        } else if (!BoundGrids.remove(grid)) {
            continue;
        }
        emit gridBindingChanged(grid, ds);
    }
}

void TMainForm::ScanTimeSpinExit()
{
    TDataSet *s = settingsRow();
    if (!s || !s->IsEditing())
        return;
    try {
        // The running scan time follows only after a successful post. A rule that refused the
        // value with EAbort has already said why, so that case ends without a message.
        s->Post();
    } catch (const EAbort &) {
        return;
    } catch (const std::exception &e) {
        WErrorInfo(ExceptionText(e));
        return;
    }
    ScanTime = ScanTimeFromSetting(s->FieldByName(QStringLiteral("ScanTimeSec"))->AsFloat());
}

void TMainForm::ClearGridViews()
{
    // Covers the grids that GridBindings lists for the settings page; those in kSetPageGrids are
    // released by SetPagesChange. The remove stands last in the condition because it changes
    // BoundGrids and must run only for matching grids.
    for (const TGridBinding &b : GridBindings())
        if (qstrcmp(b.Page, "SettingsTab") == 0 && !b.StaysBound && BoundGrids.remove(QLatin1String(b.Grid)))
            emit gridBindingChanged(QLatin1String(b.Grid), nullptr);
}

bool TMainForm::CommModeBtnClick(TCommMode mode)
{
    // only an administrator may take the program off line or simulate
    if (mode != TCommMode::OnLine && !Admin100) {
        // Sends the unchanged mode, so the page's buttons return to the mode still in force.
        emit commModeChanged(CommMode);
        return false;
    }
    // The table is opened before the mode is announced, so receivers of the signal find it ready.
    if (mode == TCommMode::Simulator && Dm && Dm->SimulatorT && !Dm->SimulatorT->Active())
        Dm->SimulatorT->Open();
    // Choosing the mode already in force sends no signal but still counts as accepted.
    if (CommMode != mode) {
        CommMode = mode;
        emit commModeChanged(CommMode);
    }
    return true;
}

void TMainForm::UserNameLabelClick()
{
    if (TervezoModStatus)
        TervezoModClick();
    if (LoginDialog)
        LoginDialog(nullptr);
}

QString TMainForm::UserNameText() const
{
    // With no user row open the label text is empty.
    if (!Dm || !Dm->UserNowT || !Dm->UserNowT->Active() || Dm->UserNowT->IsEmpty())
        return QString();
    return fieldText(*Dm->UserNowT, "UserNev");
}

void TMainForm::WMWeather() { DownLoadWeatherData(); }

} // namespace tv
