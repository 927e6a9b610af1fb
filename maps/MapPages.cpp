/*
 * Builds the map screens from the database. RebuildAll frees the old controls and walks the Maps
 * table through InsertMapControls, which finds or makes a tab sheet with a scroll box for a map
 * and reads its Controls rows. InsertMapControl then turns one row into a live widget: it resolves
 * the parent, createControl picks the builder by type, and the result is registered in the main
 * form's MapControls. Parents have to be on the box before their children, and the current Maps
 * row has to be the map being built. The constructor hangs hooks and pointers on the main form;
 * the destructor takes them back.
 */
#include "maps/EntryForms.h"
#include "app/cycle/Platform.h"
#include <QDesktopServices>
#include "maps/MapPages.h"
#include "app/core/MainForm.h"
#include "common/Log.h"
#include "controls/Abra.h"
#include "controls/KvScrollBox.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "maps/BuildContext.h"
#include "maps/MonitorForm.h"
#include "maps/Panes.h"
#include "maps/runtime/MapRuntime.h"
#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tv {

namespace {
const QString kCaption = QStringLiteral("Caption");

// A row without an ID column gives an empty text, so the error messages built from it can still be
// written.
QString rowIdText(TDataSet &row)
{
    TField *f = row.FindField(QStringLiteral("ID"));
    return f ? f->AsString() : QString();
}

// A missing, closed or empty settings table counts as one monitor, so no monitor window is built
// then: windows 2 and 3 need a count of at least 2 and 3.
int settingsMonitors()
{
    if (!Dm || !Dm->SettingsT || !Dm->SettingsT->Active() || Dm->SettingsT->IsEmpty())
        return 1;
    return int(Dm->SettingsT->FieldByName(QStringLiteral("Monitors"))->AsInteger());
}
} // namespace

TMapPages::TMapPages(TMainForm *core, QTabWidget *mapPages, QTabWidget *pages, QWidget *terkepTab)
    : QObject(mapPages), core_(core), mapPages_(mapPages), pages_(pages), terkepTab_(terkepTab)
{
    // The map pages' pop-up menu with its zoom submenu; the tag is the percent asked.
    terkepMenu_ = new QMenu(mapPages);
    terkepMenu_->setObjectName(QStringLiteral("TerkepMenu"));
    zoomMenu_ = terkepMenu_->addMenu(QStringLiteral("Nagyítás"));
    zoomMenu_->setObjectName(QStringLiteral("Nagyitas"));
    zoomGroup_ = new QActionGroup(zoomMenu_);
    zoomGroup_->setExclusive(true);
    // The label and the check mark go by `shown`, while `tag` is what SetZoom receives. The two
    // differ just in the last entry, which reads 50% and asks for 51.
    struct Entry { int shown, tag; Qt::Key key; };
    static const Entry entries[] = {{200, 200, Qt::Key_F2}, {175, 175, Qt::Key_F1}, {150, 150, Qt::Key_F12},
                                    {120, 120, Qt::Key_F11}, {100, 100, Qt::Key_F10}, {90, 90, Qt::Key_F9},
                                    {80, 80, Qt::Key_F8},   {75, 75, Qt::Key_F7},   {67, 67, Qt::Key_F6},
                                    {50, 51, Qt::Key_F5}};
    for (const Entry &e : entries) {
        QAction *a = zoomMenu_->addAction(QString::number(e.shown) + QLatin1Char('%'));
        a->setCheckable(true);
        a->setChecked(e.shown == 100);
        a->setProperty("Tag", e.tag);
        a->setProperty("Percent", e.shown);
        a->setShortcut(QKeySequence(Qt::CTRL | e.key));
        a->setShortcutContext(Qt::WindowShortcut);
        zoomGroup_->addAction(a);
        // The page control carries the actions too, so the shortcuts belong to a widget of the
        // main window and do not depend on the pop-up menu being open.
        mapPages->addAction(a);
    }
    connect(zoomGroup_, &QActionGroup::triggered, this, &TMapPages::N2001Click);
    mapPages->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mapPages, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { terkepMenu_->popup(mapPages_->mapToGlobal(pos)); });
    connect(mapPages, &QTabWidget::currentChanged, this, &TMapPages::mapPageChanged);
    if (QTabBar *bar = mapPages->tabBar())
        bar->installEventFilter(this);
    lastPage_ = mapPages->currentWidget();
    // A provider set by someone else is left in place; the flag makes the destructor clear the
    // function only when it was installed here. It answers 0 when there is no page, and mapPages_
    // is a QPointer, so a destroyed page control also gives 0.
    if (!core_->ActiveMapID) {
        ownsActiveMapID_ = true;
        core_->ActiveMapID = [this] { return mapPages_ && mapPages_->currentWidget() ? TagOf(mapPages_->currentWidget()) : 0; };
    }
    InstallPopupHooks();
    // The operators' actions on the controls and the windows they open.
    actionViews_ = std::make_unique<TMapActionViews>();
    // The views come first because the actions receive a raw pointer to them. The member order in
    // the class matters for the same reason: actions_ is declared later and so is destroyed
    // earlier.
    actions_ = std::make_unique<TMapActions>(core_, actionViews_.get());
    core_->ControlActions = actions_.get();
    SetOpenUrlHandler([](const QUrl &url) { return QDesktopServices::openUrl(url); });
}

TMapPages::~TMapPages()
{
    // The pop-ups were built by these screens: they go with them.
    core_->Popups.FreeAll();
    core_->Popups.Hooks = TPopupHooks();
    if (ownsActiveMapID_)
        core_->ActiveMapID = nullptr;
    // The monitor windows have no parent, so they are deleted here. A window already gone reads as
    // null through its QPointer, and deleting null does nothing.
    for (auto &f : monitorForms_)
        delete f.data();
    // The main form's pointers are cleared only while they still point to this object, so a
    // successor that has already registered itself is not unhooked.
    if (core_->MapScreens == this)
        core_->MapScreens = nullptr;
    if (core_->ControlActions == actions_.get())
        core_->ControlActions = nullptr;
}

// Qt has already checked the clicked entry when this runs. With the zoom at 1.0 and a click on
// 150%, the loop puts the mark back on 100 (Round(1.0 * 100)), and only then is 150 asked for.
void TMapPages::N2001Click(QAction *item)
{
    // The check mark is SetZoom's to set: a refused or unlisted percent keeps the old one.
    for (QAction *a : zoomGroup_->actions())
        a->setChecked(a->property("Percent").toInt() == int(Round(core_->FZoom * 100)));
    core_->SetZoom(item->property("Tag").toInt());
}

// The group is exclusive, so checking one entry unchecks the previous one. A percent with no
// entry, say 110, leaves the marks as they are.
void TMapPages::CheckZoomMenu(int percent)
{
    for (QAction *a : zoomGroup_->actions())
        if (a->property("Percent").toInt() == percent)
            a->setChecked(true);
}

TMonitorForm *TMapPages::MonitorForm(int n) const
{
    // Monitor 2 sits in slot 0 and monitor 3 in slot 1. Other numbers give null, as does a window
    // that was never made or has been deleted.
    return n >= 2 && n <= 3 ? monitorForms_[size_t(n - 2)].data() : nullptr;
}

QTabWidget *TMapPages::MapPagesOf(int Monitor) const
{
    if (Monitor == 1)
        return mapPages_;
    TMonitorForm *f = MonitorForm(Monitor);
    return f ? f->MapPages : nullptr;
}

// The loop does not stop at the first hit, so if two pages carried the same tag the last one would
// be returned.
QWidget *TMapPages::FindMapPage(int Monitor, int ID) const
{
    QTabWidget *tabs = MapPagesOf(Monitor);
    QWidget *found = nullptr;
    if (tabs)
        for (int i = 0; i < tabs->count(); ++i)
            if (TagOf(tabs->widget(i)) == ID)
                found = tabs->widget(i);
    return found;
}

TKvScrollBox *TMapPages::BoxOf(QWidget *sheet) const
{
    if (!sheet)
        return nullptr;
    // The name has to match what newPageBox gave the box, so renaming a sheet after its box was
    // made would hide the box from this search. Only direct children are looked at; a box nested
    // deeper is not taken for the page's own.
    const QString name = sheet->objectName() + QStringLiteral("Box");
    for (QObject *o : sheet->children())
        if (auto *b = qobject_cast<TKvScrollBox *>(o); b && b->objectName() == name)
            return b;
    return nullptr;
}

// Reads the row the Maps cursor stands on, so the caller has to position it first.
QString TMapPages::mapName() const
{
    if (!Dm || !Dm->MapsT || !Dm->MapsT->Active() || Dm->MapsT->IsEmpty())
        return QString();
    return Dm->MapsT->FieldByName(QStringLiteral("MapName"))->AsString();
}

QObject *TMapPages::windowOf(QObject *o) const
{
    auto *w = qobject_cast<QWidget *>(o);
    return w ? w->window() : nullptr;
}

// With All the whole table is walked from its first row and the cursor is put back there at the
// end. Without it only the current Maps row is built and the cursor stays.
void TMapPages::InsertMapControls(int Monitor, bool All)
{
    if (!Dm || !Dm->MapsT || !Dm->Connection)
        return;
    TDataSet &maps = *Dm->MapsT;
    QTabWidget *tabs = MapPagesOf(Monitor);
    if (!tabs || !maps.Active())
        return;
    const int rows = maps.RecordCount();
    // Progress step per map in whole percent: 3 maps give 33, and more than 100 maps give 0. The
    // zero test avoids a division by zero on an empty table.
    const int step = rows == 0 ? 1 : 100 / rows;
    const TSnapOff snapOff(DesignerHooks);
    if (All)
        maps.First();
    while (!maps.Eof() && !core_->FInFormClose) {
        const int id = int(maps.FieldByName(QStringLiteral("ID"))->AsInteger());
        const bool onlyPopup = maps.FieldByName(QStringLiteral("OnlyPopup"))->AsBoolean();
        const bool onlyRoot = maps.FieldByName(QStringLiteral("OnlyTreeRoot"))->AsBoolean();
        const bool inTree = !maps.FieldByName(QStringLiteral("Tree"))->IsNull();
        // A tree root never gets a page. A pop-up-only map gets one just in designer mode or when
        // its Tree column is filled; an ordinary map gets one in both modes.
        const bool page = !onlyRoot && (!onlyPopup || core_->TervezoModStatus || inTree);
        if (page) {
            const QString name = maps.FieldByName(QStringLiteral("MapName"))->AsString();
            const TColor color = TColor(maps.FieldByName(QStringLiteral("Color"))->AsInteger());
            core_->SetInf(QStringLiteral("Térkép oldal: ") + name, step);
            QWidget *sheet = FindMapPage(Monitor, id);
            TKvScrollBox *box = BoxOf(sheet);
            // After a rebuild the sheet usually exists and is reused with its box. A new one stays
            // hidden until its controls are in place.
            if (!sheet) {
                sheet = new QWidget;
                SetTag(sheet, id);
                colourSheet(sheet, color);
                const int index = tabs->addTab(sheet, name);
                tabs->setTabVisible(index, false);
            }
            if (!box)
                box = newPageBox(sheet, color);
            sheet->setEnabled(false);
            // Paired with EnableControls below. The handlers in between catch standard exceptions,
            // so a failing row or query does not leave the dataset disabled.
            if (Dm->ValuesSetsT)
                Dm->ValuesSetsT->DisableControls();
            {
                TSqlQuery q(QStringLiteral("MapControlsQ"), Dm->Connection);
                q.UpdateTable = QStringLiteral("Controls");
                // A pop-up-only map leaves out the AllPage rows. The order puts rows without a
                // parent first within a map, since nulls sort first in SQLite and SQL Server;
                // InsertMapControl can only attach a child to a parent that is already built.
                q.SetSQL(QStringLiteral("select * from controls where mapid=") + QString::number(id) +
                         (onlyPopup ? QString() : QStringLiteral(" or AllPage=1")) +
                         QStringLiteral(" order by Mapid, ParentID, parentpageindex, ZOrder"));
                try {
                    q.Open();
                    for (q.First(); !q.Eof() && !core_->FInFormClose; q.Next()) {
                        // A row that fails is logged and the next one is tried; the outer handler
                        // is for the query itself failing.
                        try {
                            InsertMapControl(q, id, box, true);
                        } catch (const std::exception &e) {
                            WriteLog(QStringLiteral("Hiba a térkép elem felhelyezéskor. ID:") + rowIdText(q) +
                                     QStringLiteral(". ") + QString::fromUtf8(e.what()));
                        }
                    }
                } catch (const std::exception &e) {
                    WriteLog(QStringLiteral("Hiba a térkép elem felhelyezéskor. ID:. ") + QString::fromUtf8(e.what()));
                }
            }
            if (Dm->ValuesSetsT)
                Dm->ValuesSetsT->EnableControls();
            sheet->setEnabled(true);
            box->ScrollTo(0, 0);
            // A pop-up-only map keeps its page, but its tab stays hidden.
            tabs->setTabVisible(tabs->indexOf(sheet), !onlyPopup);
        }
        if (!All)
            break;
        maps.Next();
    }
    if (All)
        maps.First();
}

// Returns the shown and registered control, or null when nothing was built. Failures are reported
// here and not passed on, except for errors outside the try blocks, which reach the caller's
// handler.
QWidget *TMapPages::InsertMapControl(TDataSet &ControlsRow, int MapID, TKvScrollBox *Box, bool More)
{
    if (!Box)
        return nullptr;
    TBuildContext ctx{ControlsRow};
    ctx.Box = Box;
    ctx.zoom = core_->FZoom > 0 ? core_->FZoom : 1.0;
    ctx.mapName = mapName();
    // The map comes from the current Maps row, and MapID is used only when that table is closed or
    // empty. An AllPage row is therefore registered under the page it is built on, not under its
    // own map.
    ctx.mapID = Dm && Dm->MapsT && Dm->MapsT->Active() && !Dm->MapsT->IsEmpty()
                    ? int(Dm->MapsT->FieldByName(QStringLiteral("ID"))->AsInteger())
                    : MapID;
    const QString tail = ctx.mapName + QStringLiteral(" ID:") + rowIdText(ControlsRow);
    // The designer's resizer is reset here in designer mode (designer's hand-over).

    // Parent and offsets.
    ctx.Parent = Box->viewport();
    // A box scrolled 40 to the right gives offX -40, because children of the viewport are placed
    // relative to its visible corner. A control that sits inside another control gets 0.
    ctx.offX = -Box->HorzScrollPosition();
    ctx.offY = -Box->VertScrollPosition();
    try {
        if (!ctx.isNull("ParentID")) {
            const int parentID = ctx.i("ParentID");
            const bool onPage = !ctx.isNull("ParentPageIndex");
            const int pageIndex = onPage ? ctx.i("ParentPageIndex") : -1;
            QWidget *found = nullptr;
            // The parent is recognised by its tag. With a page index it also has to be a tab
            // widget with enough pages: index 2 needs at least 3. A match that falls short is
            // passed over and the search goes on.
            for (QWidget *child : Box->Controls()) {
                if (TagOf(child) != parentID)
                    continue;
                if (!onPage) {
                    found = child;
                    break;
                }
                auto *pc = qobject_cast<QTabWidget *>(child);
                if (pc && pc->count() > pageIndex) {
                    found = pc->widget(pageIndex);
                    break;
                }
            }
            if (found) {
                ctx.Parent = found;
                ctx.offX = ctx.offY = 0;
            } else {
                // Only a row whose parent row is gone is repaired; a parent
                // that exists but was not built keeps the layout.
                TSqlQuery q(QStringLiteral("ParentQ"), Dm->Connection);
                q.SetSQL(QStringLiteral("select ID from controls where id=") + QString::number(parentID));
                q.Open();
                // If the parent row exists, nothing is written and this control stays directly on
                // the box. If not, ParentID is set to null in the table, so later builds skip the
                // search.
                if (q.IsEmpty()) {
                    ControlsRow.Edit();
                    ControlsRow.FieldByName(QStringLiteral("ParentID"))->Clear();
                    ControlsRow.Post();
                }
            }
        }
    } catch (const std::exception &e) {
        // A failed Post can leave the row in edit state, so it is brought back to browsing before
        // the next steps read it. The parent and offsets may be half set and return to the box as
        // well.
        if (ControlsRow.State() != DataSetState::Browse)
            ControlsRow.Cancel();
        core_->WErrorInfo(QStringLiteral("Hiba a szülő control kereséskor.  Map: ") + tail);
        ctx.Parent = Box->viewport();
        ctx.offX = -Box->HorzScrollPosition();
        ctx.offY = -Box->VertScrollPosition();
    }

    const QString type = ControlsRow.FieldByName(QStringLiteral("ControlType"))->AsString();
    // Only the first character counts, and it has to be between '1' and '8'. An empty type passes
    // this test on purpose of the next block, which throws and so logs it with a reason.
    if (!type.isEmpty() && (type.at(0) < QLatin1Char('1') || type.at(0) > QLatin1Char('8'))) {
        core_->WErrorInfo(QStringLiteral("Hibás ControlTipus kód. Map: ") + tail);
        return nullptr;
    }
    QWidget *control = nullptr;
    try {
        if (type.isEmpty())
            throw std::runtime_error("empty ControlType");
        control = createControl(ctx);
    } catch (const std::exception &e) {
        // Nothing half-built stays on the page; the reason goes to the log.
        delete ctx.created.data();
        core_->WErrorInfo(QStringLiteral("Hiba a térképre helyezéskor. Map: ") + tail);
        WriteLog(QStringLiteral("Hiba a térképre helyezéskor. Map: ") + tail + QStringLiteral(": ") +
                 QString::fromUtf8(e.what()));
        return nullptr;
    }
    // A builder may decline without an error: chart rows give null while no chart creator is
    // registered.
    if (!control)
        return nullptr;
    control->show();   // a page that already shows does not show new children by itself
    // The tag together with the window identifies the entry; freeBoxControls removes it with the
    // same pair, so copies of one row in several windows stay apart.
    core_->MapControls.AddID(new TMapControl(control->objectName(), ctx.Info, ctx.VarID, ctx.Parent, ctx.mapID,
                                             TagOf(control), windowOf(Box)));
    try {
        control->setToolTip(ctx.s("Hint"));
    } catch (const std::exception &) {
        core_->WErrorInfo(QStringLiteral("Hiba az első hint értékadáskor.  Map: ") + tail);
    }
    // In designer mode the periodic push skips the map pages, so a new control has to get its
    // first values here.
    if (core_->TervezoModStatus) {
        try {
            SetMapControlValue(ControlsRow, Box);
        } catch (const std::exception &) {
            core_->WErrorInfo(QStringLiteral("Hiba az első értékadáskor. Map: ") + tail);
        }
        // The resizer's selection takes the control (designer's hand-over).
    }
    Q_UNUSED(More);
    return control;
}

// Needs a ControlType that is not empty and starts with '1' to '8'; InsertMapControl has checked
// both. The default branch is therefore '8', where DisplayContent 4 means a table and other
// contents a chart.
QWidget *TMapPages::createControl(TBuildContext &ctx)
{
    switch (ctx.s("ControlType").at(0).unicode()) {
    case '1': return InsertLabelControl(ctx);
    case '2': return InsertShapeControl(ctx);
    case '3': return InsertButtonControl(ctx);
    case '4': return InsertValueControl(ctx);
    case '5': return InsertBarGraphControl(ctx);
    case '6': return InsertImageControl(ctx);
    case '7': return InsertGaugeControl(ctx);
    default: return ctx.i("DisplayContent") == 4 ? InsertTableControl(ctx) : InsertChartControl(ctx);
    }
}

// The list is taken once and walked backwards, so a control listed after its parent is deleted
// before it. The other way round, the parent would take its child along and leave a dangling
// pointer in the list. The registry entries go before the widget.
void TMapPages::freeBoxControls(TKvScrollBox *box, QObject *window)
{
    const QList<QWidget *> controls = box->Controls();
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        QWidget *w = *it;
        const int tag = TagOf(w);
        core_->MapControls.DeleteID(tag, window);
        core_->ClockControls.DeleteID(tag, window);
        delete w;
    }
}

TKvScrollBox *TMapPages::newPageBox(QWidget *sheet, unsigned color)
{
    auto *box = new TKvScrollBox(sheet);
    box->setObjectName(sheet->objectName() + QStringLiteral("Box"));
    box->SetAutoScroll(true);
    box->SetColor(color);
    // In designer mode a scroll moves the overlay's working area.
    TMainForm *core = core_;
    box->OnHScroll = box->OnHScrollEnd = [core](QObject *) { core->KvScrollBox1HScrollEnd(); };
    box->OnVScroll = box->OnVScrollEnd = [core](QObject *) { core->KvScrollBox1VScrollEnd(); };
    // A sheet that already has a layout keeps it, since a widget can hold only one.
    auto *lay = sheet->layout() ? sheet->layout() : new QVBoxLayout(sheet);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(box);
    return box;
}

void TMapPages::colourSheet(QWidget *sheet, unsigned color)
{
    // A plain child widget does not paint its palette background unless this is switched on.
    sheet->setAutoFillBackground(true);
    QPalette pal = sheet->palette();
    pal.setColor(QPalette::Window, ToQColor(TColor(color)));
    sheet->setPalette(pal);
}

void TMapPages::RebuildAll()
{
    // Nothing is rebuilt under the designer's overlay.
    if (core_->TervezoModStatus)
        core_->TervezoModClick(false);
    if (mapPages_) {
        // The sheets themselves stay, only their contents go; InsertMapControls finds them again
        // by tag. The monitor windows below are deleted whole and made anew.
        for (int i = mapPages_->count() - 1; i >= 0; --i)
            if (TKvScrollBox *box = BoxOf(mapPages_->widget(i)))
                freeBoxControls(box, mapPages_->window());
    }
    for (auto &f : monitorForms_) {
        delete f.data();
        f = nullptr;
    }
    InsertMapControls(1, true);
    const int screens = int(QGuiApplication::screens().size());
    const int monitors = settingsMonitors();
    for (int n = 2; n <= 3; ++n) {
        // Both the connected screens and the setting have to reach n: with 3 screens and Monitors
        // at 2, only window 2 is made.
        if (screens < n || monitors < n)
            continue;
        auto *form = new TMonitorForm;
        form->SetMonitorID(n);
        // The slot is filled before the build, because InsertMapControls reaches the window's
        // pages through MapPagesOf, which looks here.
        monitorForms_[size_t(n - 2)] = form;
        InsertMapControls(n, true);
    }
}

void TMapPages::ShowMonitorWindows()
{
    // The screens are counted again, as one may have been unplugged since the windows were built;
    // a window without its screen is then not shown.
    const int screens = int(QGuiApplication::screens().size());
    const int monitors = settingsMonitors();
    for (int n = 2; n <= 3; ++n)
        if (screens >= n && monitors >= n)
            if (TMonitorForm *f = MonitorForm(n))
                f->show();
}

void TMapPages::MapPagesChange()
{
    if (!mapPages_ || !Dm || !Dm->MapsT || !Dm->MapsT->Active())
        return;
    QWidget *page = mapPages_->currentWidget();
    if (!page)
        return;
    TDataSet &maps = *Dm->MapsT;
    TField *id = maps.FieldByName(QStringLiteral("ID"));
    TField *color = maps.FieldByName(QStringLiteral("Color"));
    // The table is read by row number and the cursor is not moved, so a build or edit that relies
    // on the current Maps row is not disturbed. If no row matches, the old back colour stays.
    for (int i = 0; i < maps.RecordCount(); ++i)
        if (maps.FieldValue(i, id->Index()).toInt() == TagOf(page)) {
            MapBackColor = TColor(maps.FieldValue(i, color->Index()).toInt());
            break;
        }
}

// Looks in the main window only and returns false when the map has no page there. Switching the
// page raises currentChanged, so mapPageChanged runs as for a click on the tab.
bool TMapPages::ShowMapPage(int mapID)
{
    QWidget *page = FindMapPage(1, mapID);
    if (!page || !mapPages_)
        return false;
    mapPages_->setCurrentWidget(page);
    return true;
}

} // namespace tv
