// TMainForm's names of the page navigation, the pop-up maps and the page
// management. The rules live in maps/runtime (TPopupMaps, Navigation.h);
// widget work goes through the installed TMapScreens.
#include "app/core/MainForm.h"
#include "app/core/MapScreens.h"
#include "app/core/pages/Rights.h"
#include "common/Log.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/TorzsEdit.h"
#include "database/dataset/DataSet.h"
#include "settings/runtime/VarFindOpener.h"
#include <QTimer>

namespace tv {

namespace {
// Decides which map page, pop-up or chart the user gets to see, and keeps the tables in step with
// that choice. A page change runs in two stages: cxMapPagesPageChanging finds the page's row and
// checks the rights, then cxMapPagesChange settles the row, the designer overlay and the tree.
// Both stages, FindRightMap and the tree handler move the one shared record of Dm->MapsT, so code
// reading that table must know who positioned it last. A refused page leads to an asynchronous
// login, whose callback tries the page again.
QString text(TDataSet &ds, const char *name) { return ds.FieldByName(QLatin1String(name))->AsString(); }
bool mapsOpen() { return Dm && Dm->MapsT && Dm->MapsT->Active(); }
} // namespace

void TMainForm::PopupMap(bool Grafikon, int MapID)
{
    // Handed over at each call, so the pop-ups work with the form's current Vars.
    Popups.Vars = Vars;
    Popups.PopupMap(Grafikon, MapID);
}

void TMainForm::OpenPopupMaps()
{
    if (!mapsOpen())
        return;
    TDataSet &maps = *Dm->MapsT;
    // The IDs are collected before anything is opened, so the walk through MapsT does not depend
    // on where PopupMap leaves the record.
    QList<int> ids;
    for (maps.First(); !maps.Eof(); maps.Next())
        if (maps.FieldByName(QStringLiteral("OnlyPopup"))->AsBoolean() &&
            maps.FieldByName(QStringLiteral("NoClosePopup"))->AsBoolean())
            ids << int(maps.FieldByName(QStringLiteral("ID"))->AsInteger());
    for (int id : ids)
        PopupMap(false, id);
}

bool TMainForm::FindRightMap()
{
    if (!mapsOpen())
        return false;
    // The tv:: prefix is needed: without it the name would find this member instead of the free
    // function. SelectFirstPage reads the page's ID from MapsT right after this call, so the
    // record's position is part of the result.
    return tv::FindRightMap(*Dm->MapsT, [](const QString &r, const QString &g) { return UserHasRight(r, g); });
}

void TMainForm::RequestLogin(std::function<void(bool ok)> done)
{
    // One login at a time: a second request is only logged, and its done callback is not called.
    if (loginOpen_) {
        WriteLog(QStringLiteral("Belépés már folyamatban, a kérés elutasítva."));
        return;
    }
    loginOpen_ = true;
    auto finish = [this, done = std::move(done)](bool ok) {
        // Cleared before done runs, so done itself may ask for another login.
        loginOpen_ = false;
        if (done)
            done(ok);
    };
    // Always after the caller returns: the request is refused first.
    QTimer::singleShot(0, this, [this, finish] {
        // Without an installed dialog the request ends as a failed login, which also frees
        // loginOpen_ again.
        if (AsyncLoginDialog)
            AsyncLoginDialog(finish);
        else
            finish(false);
    });
}

bool TMainForm::cxMapPagesPageChanging(const QString &caption, int newTag)
{
    // With no open map table there is nothing to check, so the change is allowed.
    if (!mapsOpen())
        return true;
    TDataSet &maps = *Dm->MapsT;
    try {
        // Saves a search when the record already stands on the page. This comparison is
        // case-sensitive, but a mismatch in case alone is still found by the Locate, which ignores
        // case.
        const bool onRow = !maps.IsEmpty() && text(maps, "MapName") == caption;
        if (!onRow && !maps.Locate(QStringLiteral("MapName"), Variant(caption), loCaseInsensitive)) {
            WErrorInfo(QStringLiteral("map name ") + caption + QStringLiteral(" not found!"));
            return false;
        }
    } catch (const std::exception &e) {
        WErrorInfo(QStringLiteral("map name ") + caption + QStringLiteral(" not found! ") + QString::fromUtf8(e.what()));
        return false;
    }
    bool allow = true;
    // With Pages disabled only the program switches pages: unchecked.
    if (!PagesEnabled || PagesEnabled()) {
        allow = UserHasRight(text(maps, "Rights"), text(maps, "UserGroup"));
        // The change is refused now, and the callback shows the page later if the login brings the
        // right. The caption and the tag are captured by value because the callback outlives this
        // call.
        if (!allow)
            RequestLogin([this, caption, newTag](bool ok) {
                // The row is located and its rights are read again, since MapsT may have moved and
                // the user may have changed while the dialog was open. A successful login alone is
                // not enough.
                bool now = false;
                if (ok && mapsOpen() && Dm->MapsT->Locate(QStringLiteral("MapName"), Variant(caption)))
                    now = UserHasRight(text(*Dm->MapsT, "Rights"), text(*Dm->MapsT, "UserGroup"));
                if (now && MapScreens && MapScreens->ShowMapPage(newTag))
                    return;
                // If the wanted page could not be shown and no other page is permitted either, the
                // user lands on NevjegyTab.
                if (!FindRightMap())
                    emit activePageRequested(QStringLiteral("NevjegyTab"));
                // FindRightMap and the Locate above may have left MapsT on another page; this call
                // puts it back on the active one.
                cxMapPagesChange();
            });
    }
    // Values are pushed only for an allowed page while the map tab is showing and the designer is
    // off.
    if (allow && PageShown("TerkepTab") && !TervezoModStatus && MapScreens)
        MapScreens->PushPageValues(newTag);
    return allow;
}

void TMainForm::cxMapPagesChange()
{
    // A tag of 0 stands for no active page; the record then stays where it is, and the designer
    // and tree steps are skipped.
    const int tag = ActiveMapID ? ActiveMapID() : 0;
    bool located = false;
    if (tag != 0 && mapsOpen()) {
        try {
            // A throwing Locate is logged and leaves located false, so the steps below do not use
            // a wrong row.
            located = Dm->MapsT->Locate(QStringLiteral("ID"), Variant(tag));
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("Térkép lap nem található: ") + QString::fromUtf8(e.what()));
        }
    }
    if (MapScreens)
        MapScreens->MapPagesChange();   // MapBackColor
    if (located && TervezoModStatus) {
        // The overlay goes off, the page shows every control, the working
        // area is set and the overlay comes back over the page.
        if (MapScreens)
            MapScreens->DesignerPageShow();
        // Both overlay colours come from the located row, so MapsT must still stand on the active
        // page here.
        const TColor page = TColor(Dm->MapsT->FieldByName(QStringLiteral("Color"))->AsInteger());
        ResizerColor = OverlayColor(page);
        ResizerWorkColor = page;
        RepaintResizer();
        if (Designer)
            Designer->DetachInspector();
    }
    if (located)
        emit mapTreeSelectRequested(text(*Dm->MapsT, "MapName"));
    HintPause = 200;
    HintHidePause = 3000;
    HintShortPause = 20;
}

void TMainForm::cxMapPagesMouseUp(int X, int Y)
{
    LastMouseX = X;
    LastMouseY = Y;
}

void TMainForm::TreeNodeChosen(bool chartSideTree, bool fromBox, bool isRoot, const QString &rootText,
                               const QString &nodeText)
{
    if (fromBox && FInFormClose)
        return;
    // The root's text tells the two kinds of node apart: below this root are charts, below other
    // roots map pages.
    const QString grafikonok = QStringLiteral("Grafikonok");
    auto showTab = [&](bool chart) {
        const char *tab = chart ? "GrafikonTab" : "TerkepTab";
        const char *other = chart ? "TerkepTab" : "GrafikonTab";
        // The fixed trees switch from any tab, the boxes only between the two.
        if (!PageShown(tab) && (!fromBox || PageShown(other)))
            emit activePageRequested(QLatin1String(tab));
    };
    // A root node has no page or chart of its own, so it only switches the tab.
    if (isRoot) {
        showTab(nodeText == grafikonok);
        return;
    }
    if (!Dm)
        return;
    try {
        if (rootText != grafikonok) {
            if (!mapsOpen() || !Dm->MapsT->Locate(QStringLiteral("MapName"), Variant(nodeText), loCaseInsensitive))
                return;
            // A row marked OnlyTreeRoot opens nothing when chosen.
            if (Dm->MapsT->FieldByName(QStringLiteral("OnlyTreeRoot"))->AsBoolean())
                return;
            if (MapScreens)
                MapScreens->ShowMapPage(int(Dm->MapsT->FieldByName(QStringLiteral("ID"))->AsInteger()));
            showTab(false);
            // A choice made in the chart-side tree is passed on to the map tree; the chart branch
            // below does the reverse.
            if (chartSideTree)
                emit mapTreeSelectRequested(nodeText);
            return;
        }
        TDataSet *g = Dm->GrafikonT;
        // A name from a box is matched without regard to case, one from a fixed tree is matched
        // exactly.
        if (!g || !g->Active() ||
            !g->Locate(QStringLiteral("Grafikon"), Variant(nodeText), fromBox ? loCaseInsensitive : 0))
            return;
        if (g->FieldByName(QStringLiteral("OnlyTreeRoot"))->AsBoolean())
            return;
        // The boxes load the chosen definition through the tab change; the
        // fixed trees load it too, so a choice never shows another's lines.
        emit chartTabRequested(nodeText, true);
        showTab(true);
        if (!chartSideTree)
            emit chartTreeSelectRequested(nodeText);
    } catch (const std::exception &e) {
        WErrorInfo(QStringLiteral("Hiba a fa navigáláskor. ") + QString::fromUtf8(e.what()));
    }
}

bool TMainForm::GrafTreeEqualMapPropertiesChange()
{
    if (!Dm || !Dm->SettingsT || !Dm->SettingsT->Active() || Dm->SettingsT->IsEmpty())
        return true;
    TDataSet &s = *Dm->SettingsT;
    // The map tree's values are copied only while the settings row is already being edited. The
    // method neither starts nor posts that edit, so the copy is kept or dropped with the rest of
    // the row.
    if (s.State() == DataSetState::Edit || s.State() == DataSetState::Insert) {
        // In each pair the chart tree's field is the target and the map tree's field is the
        // source.
        static const char *const pairs[][2] = {{"GrafTree", "Tree"},           {"GrafTreeLeft", "TreeLeft"},
                                               {"GrafTreeTop", "TreeTop"},     {"GrafTreeWidth", "TreeWidth"},
                                               {"GrafTreeHeight", "TreeHeight"}, {"GrafTreeFont", "TreeFont"},
                                               {"GrafTreeSizing", "TreeSizing"}};
        for (const auto &p : pairs)
            s.FieldByName(QLatin1String(p[0]))->SetValue(s.FieldByName(QLatin1String(p[1]))->Value());
    }
    // The result is the flag reversed: false while GrafTreeEqualMap is set, and true without a
    // settings row.
    return !s.FieldByName(QStringLiteral("GrafTreeEqualMap"))->AsBoolean();
}

void TMainForm::ReDrawBtnClick()
{
    if (MapScreens)
        MapScreens->RebuildActivePage(true);
}

void TMainForm::InsertActiveMapControls()
{
    if (MapScreens)
        MapScreens->RebuildActivePage(false);
}

void TMainForm::ReZorder()
{
    if (MapScreens)
        MapScreens->ReZorder();
}

bool TMainForm::LocValuesSetsT(const QString &Name)
{
    return Dm && Dm->ValuesSetsT && tv::LocValuesSetsT(Name, *Dm->ValuesSetsT);
}

bool TMainForm::LocValuesSetsT(const QString &Name, TDataSet &ValuesSetsT) { return tv::LocValuesSetsT(Name, ValuesSetsT); }

void TMainForm::GetVarListFromControl(const TDataSet &row, QStringList &exist, QStringList &system,
                                      QStringList &unknown)
{
    // The free function does the collecting; the lambda lends it this form's expression parser.
    tv::GetVarListFromControl(row, Dm ? Dm->ValuesSetsT : nullptr,
                              [this](const QString &e, QStringList &a, QStringList &b, QStringList &c) {
                                  GetVarListFromExp(e, a, b, c);
                              },
                              exist, system, unknown);
}

void TMainForm::VarFormBtnClick() { VarFormBtnClick(MapScreens ? MapScreens->SelectedControlTags() : QList<int>()); }

void TMainForm::VarFormBtnClick(const QList<int> &tags)
{
    if (tags.isEmpty() || !Dm || !Dm->ControlsT || !Dm->ControlsT->Active())
        return;
    // The three lists gather the variables of all the chosen controls, while caption keeps only
    // the last control found.
    QStringList exist, system, unknown;
    QString caption;
    for (int tag : tags)
        if (Dm->ControlsT->Locate(QStringLiteral("ID"), Variant(tag))) {
            GetVarListFromControl(*Dm->ControlsT, exist, system, unknown);
            caption = text(*Dm->ControlsT, "CaptionValue");
        }
    // One existing variable is enough to open the window, even if system or unknown names were
    // found beside it.
    if (!exist.isEmpty()) {
        VarFindFormShow(exist);
        return;
    }
    // With only system variables the user is told that they cannot be modified; in the other
    // cases, unknown names included, that no declared variable was found.
    UserPrompt().ShowMessage((system.isEmpty() ? QStringLiteral("Nincs deklarált változó a kiválsztott objektumban.")
                                               : QStringLiteral("Rendszer változókat nem lehet módosítani.")) +
                             QLatin1Char('\n') + caption);
}

void TMainForm::VarFindFormShow(const QStringList &exist)
{
    TVarFindOptions o;
    o.Mode = TVarFindMode::Plain;
    o.ExistLst = exist;
    o.FreeOnClose = true;
    OpenVarFind(o, {});
}

} // namespace tv
