// The widget side of page navigation, page management and the pop-up
// windows: the page-changing check on every change of the map pages, the
// immediate push, designer showing, rebuilds, tabs, and the pop-up hooks.
#include "app/core/MainForm.h"
#include "app/core/pages/Rights.h"
#include "controls/Abra.h"
#include "controls/KvScrollBox.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "maps/BuildContext.h"
#include "maps/MapPages.h"
#include "maps/PopupMapFormView.h"
#include "maps/runtime/MapRuntime.h"
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

namespace tv {

namespace {
// With allPage set, the rows marked AllPage=1 are added whatever map they belong to. The sort
// order matters to the callers: controls are inserted and raised in this sequence, so within one
// parent the highest ZOrder comes last.
QString controlsOfMap(int mapID, bool allPage)
{
    return QStringLiteral("select * from controls where mapid=") + QString::number(mapID) +
           (allPage ? QStringLiteral(" or AllPage=1") : QString()) +
           QStringLiteral(" order by Mapid, ParentID, parentpageindex, ZOrder");
}
// Looks at the row on which MapsT stands now, so the answer depends on the table's position. A
// closed or empty table gives false.
bool onlyPopupRow()
{
    return Dm && Dm->MapsT && Dm->MapsT->Active() && !Dm->MapsT->IsEmpty() &&
           Dm->MapsT->FieldByName(QStringLiteral("OnlyPopup"))->AsBoolean();
}
} // namespace

// Runs after the tab has already changed, so a refused change has to be undone by switching back.
// lastPage_ holds the page to return to and is updated once the change is accepted.
void TMapPages::mapPageChanged(int index)
{
    // Switching back emits the change signal again; the flag keeps that second call from running
    // the check a second time.
    if (revertingPage_ || !mapPages_)
        return;
    QWidget *page = mapPages_->widget(index);
    QWidget *old = lastPage_;
    if (page && page != old && !core_->cxMapPagesPageChanging(mapPages_->tabText(index), TagOf(page))) {
        // The old page may have been deleted by RemoveMapTab. Its pointer is only compared here,
        // and the result is -1 when the page is no longer among the tabs.
        const int oldIndex = old ? mapPages_->indexOf(old) : -1;
        if (oldIndex >= 0 && mapPages_->isTabVisible(oldIndex)) {
            revertingPage_ = true;
            mapPages_->setCurrentIndex(oldIndex);
            revertingPage_ = false;
        } else if (core_->FindRightMap() && Dm && Dm->MapsT) {
            // The old page is gone: the first page the user may see.
            lastPage_ = page;
            // The ID is that of the row on which FindRightMap left the table, so that call has to
            // come first.
            ShowMapPage(int(Dm->MapsT->FieldByName(QStringLiteral("ID"))->AsInteger()));
            return;
        } else {
            emit core_->activePageRequested(QStringLiteral("NevjegyTab"));
        }
        core_->cxMapPagesChange();
        return;
    }
    lastPage_ = page;
    core_->cxMapPagesChange();
}

// Only watches the mouse release on the tab bar and passes the event on, so the tabs still react
// as usual. The position is relative to the tab bar.
bool TMapPages::eventFilter(QObject *o, QEvent *e)
{
    if (mapPages_ && o == mapPages_->tabBar() && e->type() == QEvent::MouseButtonRelease) {
        const QPoint p = static_cast<QMouseEvent *>(e)->position().toPoint();
        core_->cxMapPagesMouseUp(p.x(), p.y());
    }
    return QObject::eventFilter(o, e);
}

// Nothing is pushed if the map has no built page, there is no connection or a refresh is already
// running. The query includes the AllPage rows, since such controls may stand on this page too.
void TMapPages::PushPageValues(int mapID)
{
    QWidget *page = FindMapPage(1, mapID);
    TKvScrollBox *box = BoxOf(page);
    if (!box || !Dm || !Dm->Connection || MapRefreshBusy)
        return;
    try {
        TSqlQuery q(QStringLiteral("PageQ"), Dm->Connection);
        q.UpdateTable = QStringLiteral("Controls");
        q.SetSQL(controlsOfMap(mapID, true));
        q.Open();
        pushPass(q, box, false, "change");
    } catch (const std::exception &) {
        // A failing query leaves the push to the next scan.
    }
}

// Makes hidden controls reachable for the designer. The overlay goes off before the controls are
// touched and comes back after the last change; if the current page has no box, it stays off.
void TMapPages::DesignerPageShow()
{
    TKvScrollBox *box = mapPages_ ? BoxOf(mapPages_->currentWidget()) : nullptr;
    if (DesignerHooks.OverlayOff)
        DesignerHooks.OverlayOff();
    if (!box)
        return;
    // The scroll position is read once, before anything moves, so each TAbra restores its origin
    // from the same offset.
    const int h = box->HorzScrollPosition(), v = box->VertScrollPosition();
    auto reveal = [&](QWidget *w) {
        SetControlTovisible(w);
        if (auto *a = qobject_cast<TAbra *>(w)) {
            a->SetErrorFlag(false);
            a->RestoreOrigin(h, v);
        }
    };
    for (QWidget *w : box->Controls()) {
        reveal(w);
        // Goes one level down into containers, but leaves the children of a TAbra as they are.
        if (!qobject_cast<TAbra *>(w))
            for (QWidget *child : w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                reveal(child);
    }
    box->SetAutoScroll(true);
    core_->SetMaxDim();
    if (DesignerHooks.OverlayOn)
        DesignerHooks.OverlayOn();
}

QList<int> TMapPages::SelectedControlTags()
{
    return DesignerHooks.SelectedTags ? DesignerHooks.SelectedTags() : QList<int>();
}

// The order matters: overlay off, old controls freed, rows inserted, overlay on again. With
// freeFirst false the existing controls stay while the rows are inserted.
void TMapPages::RebuildActivePage(bool freeFirst)
{
    QWidget *page = mapPages_ ? mapPages_->currentWidget() : nullptr;
    TKvScrollBox *box = BoxOf(page);
    if (!box || !Dm || !Dm->Connection)
        return;
    // The overlay holds pointers to the controls: off while they are rebuilt.
    if (DesignerHooks.OverlayOff)
        DesignerHooks.OverlayOff();
    // A named object, so that it lives until the method returns and covers both the freeing and
    // the inserting.
    const TSnapOff snapOff(DesignerHooks);
    if (freeFirst)
        freeBoxControls(box, windowOf(box));
    // The AllPage rows are left out when the current map row is marked OnlyPopup.
    insertActiveRows(page, box, controlsOfMap(TagOf(page), !onlyPopupRow()));
    if (DesignerHooks.OverlayOn)
        DesignerHooks.OverlayOn();
}

// Inserts only the direct children of the given parent on the current page; deeper levels need a
// call of their own.
void TMapPages::InsertChildControls(int parentID)
{
    QWidget *page = mapPages_ ? mapPages_->currentWidget() : nullptr;
    TKvScrollBox *box = BoxOf(page);
    if (!box || !Dm || !Dm->Connection)
        return;
    insertActiveRows(page, box,
                     QStringLiteral("select * from controls where mapid=") + QString::number(TagOf(page)) +
                         QStringLiteral(" and parentid=") + QString::number(parentID) +
                         QStringLiteral(" order by mapid, parentid, parentpageindex, zorder"));
}

// The callers have already checked the box and the connection, which are used here without a test.
// The box is scrolled to its start first, so the controls are not placed against a shifted
// content.
void TMapPages::insertActiveRows(QWidget *page, TKvScrollBox *box, const QString &sql)
{
    box->ScrollTo(0, 0);
    const int tag = TagOf(page);
    TSqlQuery q(QStringLiteral("ActiveQ"), Dm->Connection);
    q.UpdateTable = QStringLiteral("Controls");
    q.SetSQL(sql);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        InsertMapControl(q, tag, box, true);
}

void TMapPages::ReZorder()
{
    QWidget *page = mapPages_ ? mapPages_->currentWidget() : nullptr;
    TKvScrollBox *box = BoxOf(page);
    if (!box || !Dm || !Dm->Connection)
        return;
    const TSnapOff snapOff(DesignerHooks);
    TSqlQuery q(QStringLiteral("ZOrderQ"), Dm->Connection);
    q.SetSQL(controlsOfMap(TagOf(page), !onlyPopupRow()));
    q.Open();
    // Each raise puts a control above its siblings, so the last row ends on top: with ZOrder 1, 2,
    // 3 under one parent, 3 covers the others. Rows with no control in the box are passed over.
    for (q.First(); !q.Eof(); q.Next())
        if (QWidget *w = box->FindComponent(ControlName(q)))
            w->raise();
    box->viewport()->update();
}

// A map that already has a tab is left alone, so there are no duplicates. Tag and box are set
// before addTab, because adding the first tab makes it current and mapPageChanged then reads the
// tag.
void TMapPages::AddMapTab(int mapID, const QString &caption, unsigned color)
{
    if (!mapPages_ || FindMapPage(1, mapID))
        return;
    auto *sheet = new QWidget;
    SetTag(sheet, mapID);
    colourSheet(sheet, color);
    newPageBox(sheet, TColor(color));
    mapPages_->addTab(sheet, caption);
}

void TMapPages::RemoveMapTab(int mapID)
{
    if (!mapPages_)
        return;
    for (int i = mapPages_->count() - 1; i >= 0; --i)
        if (TagOf(mapPages_->widget(i)) == mapID) {
            QWidget *sheet = mapPages_->widget(i);
            // The controls are freed while their box still exists, before the tab and its sheet
            // go.
            if (TKvScrollBox *box = BoxOf(sheet))
                freeBoxControls(box, windowOf(box));
            mapPages_->removeTab(i);   // Qt's re-selection passes the check
            // removeTab only takes the page out of the tab widget and does not delete it.
            delete sheet;
            return;
        }
}

void TMapPages::MoveMapTab(int mapID, int delta)
{
    if (!mapPages_)
        return;
    QWidget *sheet = FindMapPage(1, mapID);
    const int from = sheet ? mapPages_->indexOf(sheet) : -1;
    // A missing tab and a move past either end are both ignored: with five tabs, moving index 4 by
    // 1 gives 5, which is out of range. Moving the tab in the bar takes its page along.
    const int to = from + delta;
    if (from < 0 || to < 0 || to >= mapPages_->count())
        return;
    mapPages_->tabBar()->moveTab(from, to);
}

void TMapPages::RenameMapTab(const QString &oldCaption, const QString &newCaption, unsigned color)
{
    if (!mapPages_)
        return;
    // The tab is found by its caption, not by its map ID. If two tabs have the same caption, only
    // the first one is renamed.
    for (int i = 0; i < mapPages_->count(); ++i) {
        if (mapPages_->tabText(i) != oldCaption)
            continue;
        QWidget *sheet = mapPages_->widget(i);
        mapPages_->setTabText(i, newCaption);
        colourSheet(sheet, color);
        if (TKvScrollBox *box = BoxOf(sheet))
            box->SetColor(TColor(color));
        return;
    }
}

QList<QWidget *> TMapPages::PopupMaps() const
{
    QList<QWidget *> l;
    for (TPopupMapForm *f : core_->Popups.PopupMapList)
        if (auto *w = dynamic_cast<TPopupMapFormView *>(f->Window))
            l << w;
    return l;
}

namespace {
// Keeps a control filling a viewport as the window around it is sized (a
// pop-up chart's window gets its stored size only once shown).
class TViewportFill : public QObject {
public:
    // The filter is a child of the control and is deleted with it, which also ends the event
    // filtering. That is why FillViewport needs to keep no pointer.
    TViewportFill(QWidget *viewport, QWidget *control) : QObject(control), control_(control)
    {
        viewport->installEventFilter(this);
        control->setGeometry(viewport->rect());
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Resize)
            control_->setGeometry(static_cast<QWidget *>(o)->rect());
        // Returning false lets the viewport handle the resize itself as well.
        return false;
    }

private:
    QWidget *control_;
};

void FillViewport(QWidget *viewport, QWidget *control) { new TViewportFill(viewport, control); }
} // namespace

// The hooks keep plain pointers to this object and to the main form, so both must live as long as
// the hooks can be called.
void TMapPages::InstallPopupHooks()
{
    TPopupHooks &h = core_->Popups.Hooks;
    TMainForm *core = core_;
    h.HasRight = [](const QString &rights, const QString &group) { return UserHasRight(rights, group); };
    // The limit is inclusive: 100 passes and 99 does not. With no open user table or no row in it
    // the answer is false.
    h.Admin100 = [] {
        if (!Dm || !Dm->UserNowT || !Dm->UserNowT->Active() || Dm->UserNowT->IsEmpty())
            return false;
        return Dm->UserNowT->FieldByName(QStringLiteral("Rights"))->AsInteger() >= 100;
    };
    h.Login = [core](std::function<void(bool)> done) { core->RequestLogin(std::move(done)); };
    h.Help = [core](const QString &keyword) { core->HH(keyword); };
    // The new view takes ownership of the form through the unique_ptr. The form must therefore
    // have been created with new, and nobody else may delete it.
    h.CreateWindow = [core](TPopupMapForm &form) -> TPopupWindow * {
        return new TPopupMapFormView(core->Popups, std::unique_ptr<TPopupMapForm>(&form));
    };
    // Unlike the tab pages, a pop-up gets only the rows of its own map, without the AllPage ones.
    // After an error the controls inserted so far remain, and the box is still scrolled to its
    // start.
    h.FillMap = [this](TPopupMapForm &form, int mapID) {
        auto *view = dynamic_cast<TPopupMapFormView *>(form.Window);
        if (!view || !Dm || !Dm->Connection)
            return;
        TSqlQuery q(QStringLiteral("PopupQ"), Dm->Connection);
        q.UpdateTable = QStringLiteral("Controls");
        q.SetSQL(QStringLiteral("select * from controls where mapid=") + QString::number(mapID) +
                 QStringLiteral(" order by mapid,parentid,parentpageindex,zorder"));
        try {
            q.Open();
            for (q.First(); !q.Eof(); q.Next())
                InsertMapControl(q, mapID, view->Box, true);
        } catch (const std::exception &e) {
            core_->WErrorInfo(QStringLiteral("Hiba a térkép elem felhelyezéskor. ") + QString::fromUtf8(e.what()));
        }
        view->Box->ScrollTo(0, 0);
    };
    // Creates the control from the row on which the form's ControlsT stands, so the table must be
    // positioned before the call.
    h.FillChart = [this](TPopupMapForm &form) {
        auto *view = dynamic_cast<TPopupMapFormView *>(form.Window);
        if (!view || !form.ControlsT)
            return;
        // The chart creator makes the chart (nothing until it exists).
        view->Chart = InsertMapControl(*form.ControlsT, form.Tag, view->Box, false);
        if (view->Chart)
            FillViewport(view->Box->viewport(), view->Chart);
    };
    h.ShowMapPage = [this](int mapID) { return ShowMapPage(mapID); };
    h.ScreenWidth = [] {
        QScreen *s = QGuiApplication::primaryScreen();
        return s ? s->geometry().width() : 1920;
    };
    // These are the available areas, without space reserved by the system such as a task bar,
    // whereas HitOf works with full screen areas.
    h.Screens = [] {
        QList<QRect> l;
        for (QScreen *s : QGuiApplication::screens())
            l << s->availableGeometry();
        return l;
    };
    // Prefers the screen that shows the window with the map tabs; with no screen the result is an
    // empty rectangle.
    h.MainScreen = [this] {
        QScreen *s = mapPages_ && mapPages_->window() ? mapPages_->window()->screen() : QGuiApplication::primaryScreen();
        return s ? s->availableGeometry() : QRect();
    };
    h.Help = [](const QString &) {};   // HH with the window's keyword, once the help arrives
}

} // namespace tv
