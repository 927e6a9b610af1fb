/*
 * Opens, places, closes and frees pop-up windows for maps and for charts of one variable, with all
 * outside work done through hooks and the window interface. PopupMap is the entry: a chart goes to
 * openChart and a map to openMap, and both make room, create the window, add the form to
 * PopupMapList, fill it and show it. FormClose undoes this by dropping the list entry and the
 * registry entries, and for a chart also the variable's links, after which it stores the chart's
 * place. The list order is the opening order, which makeRoom and FreeAll rely on. Map places are
 * kept in client size and chart places in outer size, so saving and restoring must use the same
 * measure.
 */
#include "maps/runtime/PopupMaps.h"
#include "common/ErrorLine.h"
#include "common/Log.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/schema/Sync.h"
#include "database/vars/Var.h"
#include "maps/runtime/MapControls.h"

namespace tv {

// The checks run from narrow to wide, and 13 is what remains for widths from 1281 to 1600: a width
// of 1600 gives 13, while 1920 gives 15.
int PopupChartFontSize(int screenWidth)
{
    if (screenWidth <= 800)
        return 7;
    if (screenWidth <= 1024)
        return 9;
    if (screenWidth <= 1280)
        return 11;
    if (screenWidth > 1600)
        return 15;
    return 13;
}

// Only the top left point is tested, so a window may still hang over the right or bottom edge.
// Otherwise it is centred: an 800x600 place at (3000,100) with a 1920x1080 fallback at (0,0) lands
// at (560,240). With an empty fallback the place comes back unchanged and moved stays false.
QRect PlaceOnScreens(const QRect &place, const QList<QRect> &screens, const QRect &fallback, bool *moved)
{
    if (moved)
        *moved = false;
    // The title bar's corner must be reachable: the top left point on a screen.
    for (const QRect &s : screens)
        if (s.contains(place.topLeft()))
            return place;
    if (fallback.isEmpty())
        return place;
    if (moved)
        *moved = true;
    const int w = std::min(place.width(), fallback.width());
    const int h = std::min(place.height(), fallback.height());
    return QRect(fallback.left() + (fallback.width() - w) / 2, fallback.top() + (fallback.height() - h) / 2, w, h);
}

TPopupMapForm::TPopupMapForm() = default;
TPopupMapForm::~TPopupMapForm() = default;

void TPopupMapForm::FormCreate(bool noClosePopup, bool admin100)
{
    SavePosBtnVisible = admin100 && !noClosePopup;
    Grafikon = false;
    NoClose = noClosePopup;
    // openChart calls this before its window exists and sets the look itself later; openMap
    // attaches the window first, so the look is applied here.
    if (Window) {
        Window->SetNoCloseLook(NoClose);
        Window->SetSavePosVisible(SavePosBtnVisible);
    }
}

// FreeAll goes through FormClose, which uses both control registries, so these must outlive this
// object.
TPopupMaps::~TPopupMaps() { FreeAll(); }

// Both kind and tag must match, because a map and a variable can have the same number: map 7 and
// the chart of variable 7 are different windows.
TPopupMapForm *TPopupMaps::Find(bool grafikon, int tag) const
{
    for (TPopupMapForm *f : PopupMapList)
        if (f->Grafikon == grafikon && f->Tag == tag)
            return f;
    return nullptr;
}

void TPopupMaps::makeRoom()
{
    // Room is made before the new form is added, so at ten open windows one has to go.
    if (PopupMapList.size() < MaxPopups)
        return;
    for (TPopupMapForm *f : PopupMapList) {
        if (f->NoClose)
            continue;   // frameless windows are not the limit's to close
        ErrorInfo(QStringLiteral("Túl sok térkép lap. Legkorábban megnyitott bezárva. ") +
                  (f->Window ? f->Window->Caption() : QString()));
        if (f->Window)
            f->Window->CloseWindow();
        else
            FormClose(*f);
        // One close is enough, and the loop must end here because closing can change the list
        // being walked.
        return;
    }
    // With nothing closable the limit gives way: this is only logged, and the caller still opens
    // its window.
    WriteLog(QStringLiteral("Túl sok térkép lap, mind bezárhatatlan: ") + QString::number(PopupMapList.size()));
}

void TPopupMaps::closeTagged(bool grafikon, int tag)
{
    // Closing removes entries from PopupMapList, so the walk uses a copy. The contains test comes
    // first so that a form which has left the list in the meantime is not dereferenced.
    const QList<TPopupMapForm *> open = PopupMapList;
    for (TPopupMapForm *f : open)
        if (PopupMapList.contains(f) && f->Grafikon == grafikon && f->Tag == tag) {
            if (f->Window)
                f->Window->CloseWindow();
            else
                FormClose(*f);
        }
}

void TPopupMaps::PopupMap(bool Grafikon, int MapOrVarID)
{
    // FreeAll loops until the list is empty, so no new window may be added while it runs.
    if (freeing_)
        return;
    if (Grafikon) {
        openChart(MapOrVarID);
        return;
    }
    // A frameless window of the map is shown again rather than stacked.
    if (TPopupMapForm *open = Find(false, MapOrVarID); open && open->NoClose) {
        if (open->Window)
            open->Window->Raise();
        return;
    }
    openMap(MapOrVarID, false);
}

void TPopupMaps::placeWindow(TPopupMapForm &form, QRect place, bool outer)
{
    if (!form.Window)
        return;
    // Without a Screens hook, or with an empty screen list, the stored place is used unchecked.
    const QList<QRect> screens = Hooks.Screens ? Hooks.Screens() : QList<QRect>();
    if (!screens.isEmpty()) {
        bool moved = false;
        place = PlaceOnScreens(place, screens, Hooks.MainScreen ? Hooks.MainScreen() : screens.first(), &moved);
        if (moved)
            WriteLog(QStringLiteral("Felbukkanó ablak helye képernyőn kívül, áthelyezve: ") + form.Window->Caption());
    }
    form.Window->Move(place.left(), place.top());
    // A place without a size only moves the window and leaves its current size alone.
    if (place.width() > 0 && place.height() > 0)
        outer ? form.Window->ResizeOuter(place.width(), place.height())
              : form.Window->ResizeClient(place.width(), place.height());
}

void TPopupMaps::openChart(int varID)
{
    TVar *v = Vars ? Vars->GetVarByID(varID) : nullptr;
    if (!v || !Hooks.CreateWindow)
        return;
    // The same variable again replaces its window, as maps do.
    closeTagged(true, varID);
    // Comes after closeTagged, so that a replaced window can give back its entry before the limit
    // is checked.
    makeRoom();
    auto *form = new TPopupMapForm;
    form->FormCreate(false, false);
    TPopupWindow *w = Hooks.CreateWindow(*form);
    // The form belongs to this method until a window takes it over, so it is deleted here when no
    // window was made.
    if (!w) {
        delete form;
        return;
    }
    form->Window = w;
    double interval = 1;
    QRect place;
    TDataSet *pos = Dm ? Dm->PopupPosT : nullptr;
    try {
        // The table is opened on demand. If that fails the lookup is skipped, and the chart opens
        // without a stored place, at interval 1.
        if (pos && !pos->Active() && !OpenCheckedTable(pos))
            pos = nullptr;
        if (pos && pos->Locate(QStringLiteral("Grafikon;MapOrVarId"), {Variant(true), Variant(varID)})) {
            form->HasPopupPos = true;
            place = QRect(int(pos->FieldByName(QStringLiteral("X"))->AsInteger()),
                          int(pos->FieldByName(QStringLiteral("Y"))->AsInteger()),
                          int(pos->FieldByName(QStringLiteral("Width"))->AsInteger()),
                          int(pos->FieldByName(QStringLiteral("Height"))->AsInteger()));
            interval = pos->FieldByName(QStringLiteral("Intervall"))->AsFloat();
        }
    } catch (const std::exception &e) {
        // Without the saved-data database the chart opens at interval 1.
        WriteLog(QStringLiteral("PopupPos nem olvasható: ") + QString::fromUtf8(e.what()));
        form->HasPopupPos = false;
        place = QRect();
        interval = 1;
    }
    form->Selfi = form;
    form->Tag = varID;
    w->SetCaption(v->LongName());
    // FormClose stores the outer size, so the outer size is restored; taking it as client size
    // would make the window grow by its frame at each reopening.
    if (form->HasPopupPos)
        placeWindow(*form, place, true);
    PopupMapList << form;

    // AddGrafikon: the chart row and its links.
    form->Grafikon = true;
    // FormClose finds the variable and the PopupPos row by this ID, and falls back on Intervall
    // when the chart has no interval picker.
    form->MapOrVarID = varID;
    form->Intervall = interval;
    form->NoClose = false;
    form->SavePosBtnVisible = false;
    w->SetNoCloseLook(false);
    w->SetSavePosVisible(false);
    if (Dm && Dm->ControlsT) {
        // The field layout is copied from the real Controls table, so FillChart gets a row of the
        // same shape, held in memory and private to this form.
        QList<FieldDef> defs = Dm->ControlsT->FieldDefs();
        if (!defs.isEmpty())
            defs[0].type = FieldType::Integer;   // the row carries the variable's ID
        form->ControlsT = std::make_unique<TMemTable>(QStringLiteral("ControlsT"));
        TMemTable &t = *form->ControlsT;
        t.SetFieldDefs(defs);
        t.Open();
        t.Append();
        auto set = [&t](const char *name, const Variant &value) {
            // A field the Controls table does not have is skipped, so the row is filled as far as
            // the layout allows.
            if (TField *f = t.FindField(QLatin1String(name)))
                f->SetValue(value);
        };
        set("ID", Variant(varID));
        set("CaptionValueMax", Variant(QStringLiteral("1")));
        set("CaptionValueMin", Variant(QString()));
        set("Caption", Variant(v->LongName()));
        set("Intervall", Variant(interval));
        set("XDateTime", Variant(true));
        set("ColorValueMax", Variant(QStringLiteral("0")));
        set("ColorValueMin", Variant(QStringLiteral("0")));
        set("DisplayContent", Variant(3));
        set("ControlType", Variant(QStringLiteral("8")));
        set("FontName", Variant(QStringLiteral("Arial")));
        set("FontSize", Variant(PopupChartFontSize(Hooks.ScreenWidth ? Hooks.ScreenWidth() : 1920)));
        set("Bold", Variant(false));
        set("Italic", Variant(false));
        set("Transparent", Variant(false));
        set("ReadOnly", Variant(true));
        set("XPoz", Variant(5));
        set("YPoz", Variant(5));
        set("MapID", Variant(varID));
        set("ZOrder", Variant(1));
        set("Alignment", Variant(varID));
        // The row is posted before FillChart runs, so the hook reads a finished record.
        t.Post();
        if (Hooks.FillChart)
            Hooks.FillChart(*form);
    }
    // Links of a pop-up chart are negated, so they never name a control.
    v->GrafikonID << -varID;
    v->GrafikonLineID << -varID;
    // Taken in the same form FormClose later measures: the top left corner with the outer size.
    const QRect p = w->Place();
    form->OpenedPlace = QRect(p.topLeft(), w->OuterSize());
    w->ShowWindow();
}

void TPopupMaps::openMap(int mapID, bool afterLogin)
{
    if (!Dm || !Dm->MapsT || !Hooks.CreateWindow)
        return;
    // An open window of this map is closed before the rights are checked, so it is gone even when
    // the user is then refused.
    closeTagged(false, mapID);
    TDataSet &maps = *Dm->MapsT;
    if (!maps.Active() || !maps.Locate(QStringLiteral("ID"), Variant(mapID)))
        return;
    const QString rights = maps.FieldByName(QStringLiteral("Rights"))->AsString();
    const QString group = maps.FieldByName(QStringLiteral("UserGroup"))->AsString();
    // Without a HasRight hook the map is refused.
    if (!Hooks.HasRight || !Hooks.HasRight(rights, group)) {
        // The login runs on its own; the caller (an alarm pass) never waits.
        if (!afterLogin && Hooks.Login)
            Hooks.Login([this, mapID](bool ok) {
                // The whole opening starts again, since the Maps row and the open windows may have
                // changed during the login. With afterLogin true a user who still lacks the right
                // is turned away without a second login dialog.
                if (ok)
                    openMap(mapID, true);
            });
        return;
    }
    // A map that is not restricted to pop-ups is shown as a page of the main window, and no form
    // is made.
    if (!maps.FieldByName(QStringLiteral("OnlyPopup"))->AsBoolean()) {
        if (Hooks.ShowMapPage)
            Hooks.ShowMapPage(mapID);
        return;
    }
    if (TPopupMapForm *open = Find(false, mapID); open && open->NoClose) {
        if (open->Window)
            open->Window->Raise();
        return;
    }
    makeRoom();
    // makeRoom's close may have moved the dataset.
    if (!maps.Locate(QStringLiteral("ID"), Variant(mapID)))
        return;
    auto *form = new TPopupMapForm;
    TPopupWindow *w = Hooks.CreateWindow(*form);
    if (!w) {
        delete form;
        return;
    }
    form->Window = w;
    // The window must be attached already, since FormCreate passes the frame look and the save
    // button's visibility on to it.
    form->FormCreate(maps.FieldByName(QStringLiteral("NoClosePopup"))->AsBoolean(),
                     Hooks.Admin100 && Hooks.Admin100());
    form->Selfi = form;
    form->Tag = mapID;
    w->SetCaption(maps.FieldByName(QStringLiteral("MapName"))->AsString());
    w->SetColor(TColor(maps.FieldByName(QStringLiteral("Color"))->AsInteger()));
    const int x = int(maps.FieldByName(QStringLiteral("X"))->AsInteger());
    const int y = int(maps.FieldByName(QStringLiteral("Y"))->AsInteger());
    const int width = int(maps.FieldByName(QStringLiteral("Width"))->AsInteger());
    const int height = int(maps.FieldByName(QStringLiteral("Height"))->AsInteger());
    PopupMapList << form;
    if (Hooks.FillMap)
        Hooks.FillMap(*form, mapID);
    // Values of 0 or below count as not set. Position and size are judged as pairs, so a row with
    // X 100, Y 50 and no size is only moved, and one with only a size is only resized. The size is
    // the client size, as SavePosBtnClick stores it.
    if (x > 0 && y > 0 && width > 0 && height > 0) {
        placeWindow(*form, QRect(x, y, width, height), false);
    } else {
        if (x > 0 && y > 0)
            placeWindow(*form, QRect(x, y, 0, 0), false);
        if (width > 0 && height > 0)
            w->ResizeClient(width, height);
    }
    w->ShowWindow();
}

void TPopupMaps::FormClose(TPopupMapForm &form)
{
    // Being in the list is what marks a form as open, so a second call for the same form ends here
    // and nothing is undone or stored twice.
    if (!PopupMapList.removeOne(&form))
        return;
    QObject *window = form.Window ? form.Window->WindowObject() : nullptr;
    try {
        controls_.DeleteMap(form.Tag, window);
        clocks_.DeleteMap(form.Tag, window);
    } catch (const std::exception &e) {
        // The error is reported without leaving the method, so a chart's links and place are still
        // handled.
        ErrorInfo(QStringLiteral("Hiba a felugró ablak vezérlőinek törlésekor. ") + QString::fromUtf8(e.what()));
    }
    if (!form.Grafikon)
        return;
    if (TVar *v = Vars ? Vars->GetVarByID(form.MapOrVarID) : nullptr) {
        // Takes back the negated links openChart added: for variable 12 that is -12.
        v->GrafikonID.removeOne(-form.MapOrVarID);
        v->GrafikonLineID.removeOne(-form.MapOrVarID);
    }
    if (!form.Window)
        return;
    double interval = form.Intervall;
    // The call gets interval by reference, so the opened value is put back when it reports no
    // picker.
    if (!form.Window->ChartInterval(interval))
        interval = form.Intervall;
    const QRect p = form.Window->Place();
    const QSize outer = form.Window->OuterSize();
    const QRect now(p.topLeft(), outer);
    TDataSet *pos = Dm ? Dm->PopupPosT : nullptr;
    try {
        if (!pos || !pos->Active())
            return;   // the saved-data database is not there: nothing stored
        const bool found = pos->Locate(QStringLiteral("Grafikon;MapOrVarId"), {Variant(true), Variant(form.MapOrVarID)});
        // An unchanged place and interval cause no write to the database.
        if (found && pos->FieldByName(QStringLiteral("X"))->AsInteger() == now.left() &&
            pos->FieldByName(QStringLiteral("Y"))->AsInteger() == now.top() &&
            pos->FieldByName(QStringLiteral("Width"))->AsInteger() == now.width() &&
            pos->FieldByName(QStringLiteral("Height"))->AsInteger() == now.height() &&
            pos->FieldByName(QStringLiteral("Intervall"))->AsFloat() == interval)
            return;
        found ? pos->Edit() : pos->Append();
        pos->FieldByName(QStringLiteral("X"))->SetAsInteger(now.left());
        pos->FieldByName(QStringLiteral("Y"))->SetAsInteger(now.top());
        pos->FieldByName(QStringLiteral("Width"))->SetAsInteger(now.width());
        pos->FieldByName(QStringLiteral("Height"))->SetAsInteger(now.height());
        pos->FieldByName(QStringLiteral("Intervall"))->SetAsFloat(interval);
        // Together with Grafikon this is the key both Locate calls search by, so an appended row
        // is found at the next opening.
        pos->FieldByName(QStringLiteral("MapOrVarId"))->SetAsInteger(form.MapOrVarID);
        pos->FieldByName(QStringLiteral("Grafikon"))->SetAsBoolean(true);
        pos->Post();
    } catch (const std::exception &e) {
        // A failed write would leave the shared table in edit or insert state, so it is cancelled
        // before the error is reported.
        if (pos && pos->State() != DataSetState::Browse)
            pos->Cancel();
        ErrorInfo(QStringLiteral("Hiba a felbukkanó grafikon helyének mentésekor. ") + QString::fromUtf8(e.what()));
    }
}

void TPopupMaps::SavePosBtnClick(TPopupMapForm &form)
{
    // The right is asked again at the click, because the logged-in user can change while the
    // window stays open.
    if (!Hooks.Admin100 || !Hooks.Admin100() || !form.Window || !Dm || !Dm->MapsT)
        return;
    TDataSet &maps = *Dm->MapsT;
    try {
        if (!maps.Locate(QStringLiteral("ID"), Variant(form.Tag)))
            return;
        // Place gives the client size, which is what openMap restores with ResizeClient.
        const QRect p = form.Window->Place();
        maps.Edit();
        maps.FieldByName(QStringLiteral("X"))->SetAsInteger(p.left());
        maps.FieldByName(QStringLiteral("Y"))->SetAsInteger(p.top());
        maps.FieldByName(QStringLiteral("Width"))->SetAsInteger(p.width());
        maps.FieldByName(QStringLiteral("Height"))->SetAsInteger(p.height());
        maps.Post();
    } catch (const std::exception &e) {
        if (maps.State() != DataSetState::Browse)
            maps.Cancel();
        ErrorInfo(QStringLiteral("Hiba a pozíció mentésekor. ") + QString::fromUtf8(e.what()));
        return;
    }
    // Reached only after a successful Post, so the growing button confirms a stored place.
    form.Window->GrowSaveButton();
}

void TPopupMaps::FreeAll()
{
    freeing_ = true;
    while (!PopupMapList.isEmpty()) {
        TPopupMapForm *f = PopupMapList.last();
        // Free skips the close handler, so FormClose has to be called here first. It does not
        // delete the form, which is why f can still be used below.
        FormClose(*f);
        PopupMapList.removeOne(f);
        if (f->Window)
            f->Window->Free();   // the window owns its logic
        else
            delete f;
    }
    freeing_ = false;
}

} // namespace tv
