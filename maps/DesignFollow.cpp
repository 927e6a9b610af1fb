// The built pages follow the Controls rows after a designer step (undo,
// redo): only the controls whose rows changed are touched.
#include "app/core/MainForm.h"
#include "controls/Abra.h"
#include "controls/KvScrollBox.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "maps/BuildContext.h"
#include "maps/MapPages.h"
#include "maps/MonitorForm.h"
#include "maps/runtime/MapRuntime.h"
#include <QSet>
#include <QTabWidget>

namespace tv {

namespace {

// The control of a row on a page: the outermost widget with its tag (a page
// control's sheets carry the page control's tag too).
QWidget *liveIn(TKvScrollBox *box, int id)
{
    // The search is recursive, so controls inside containers are found too. A match is passed over
    // when an ancestor below the viewport has the same tag: for a page control tagged 40 with
    // sheets tagged 40, the page control is returned. Null means that the row has no control on
    // this page.
    for (QWidget *w : box->viewport()->findChildren<QWidget *>()) {
        if (TagOf(w) != id)
            continue;
        bool outer = true;
        for (QWidget *p = w->parentWidget(); p && p != box->viewport(); p = p->parentWidget())
            if (TagOf(p) == id) {
                outer = false;
                break;
            }
        if (outer)
            return w;
    }
    return nullptr;
}

QString idList(const QSet<int> &ids)
{
    // The order of a set is arbitrary, so the query has to sort for itself. An empty set gives an
    // empty text, which "in ()" cannot take; the caller checks for that first.
    QStringList l;
    for (int id : ids)
        l << QString::number(id);
    return l.join(QLatin1Char(','));
}

} // namespace

// Works in three passes: frees the controls of removed and changed rows, moves those whose place
// alone changed, then builds the changed and added ones from their rows. Freeing comes first
// because it can enlarge the set to rebuild, and both later passes depend on that set. Does
// nothing without pages or a connection.
void TMapPages::FollowControlRows(const QList<int> &moved, const QList<int> &changed, const QList<int> &added,
                                  const QList<int> &removed)
{
    if (!mapPages_ || !Dm || !Dm->Connection)
        return;
    const QSet<int> gone(removed.cbegin(), removed.cend());
    QSet<int> rebuild(changed.cbegin(), changed.cend());
    rebuild.unite(QSet<int>(added.cbegin(), added.cend()));
    QObject *window = mapPages_->window();
    // Freed first: the rows gone and the rows rebuilt; what lived inside a
    // freed container is built again when its row is still there.
    for (int i = 0; i < mapPages_->count(); ++i) {
        TKvScrollBox *box = BoxOf(mapPages_->widget(i));
        if (!box)
            continue;
        for (int id : gone + QSet<int>(changed.cbegin(), changed.cend())) {
            // Looked up afresh for each ID, because deleting a container earlier in this loop may
            // already have taken the control with it. A changed row is still rebuilt then, as its
            // ID is in the rebuild set from the start.
            QWidget *w = liveIn(box, id);
            if (!w)
                continue;
            // Deleting a container destroys the controls inside it. If container 10 changed and
            // holds 11 and 12, of which 12 was removed, 11 joins the rebuild set and 12 does not.
            for (QWidget *inner : w->findChildren<QWidget *>()) {
                const int tag = TagOf(inner);
                if (tag > 0 && tag != id && !gone.contains(tag)) {
                    rebuild.insert(tag);
                    core_->MapControls.DeleteID(tag, window);
                    core_->ClockControls.DeleteID(tag, window);
                }
            }
            // Both lists drop their entry while the widget still exists; deleting it first would
            // leave them naming a dead control.
            core_->MapControls.DeleteID(id, window);
            core_->ClockControls.DeleteID(id, window);
            delete w;
        }
    }
    const double zoom = core_->FZoom > 0 ? core_->FZoom : 1.0;
    for (int id : moved) {
        // A control built anew takes its place from its row, so moving it here would be wasted.
        if (rebuild.contains(id))
            continue;
        TSqlQuery q(QStringLiteral("MovedQ"), Dm->Connection);
        q.SetSQL(QStringLiteral("select Xpoz, YPoz, Width, Height from controls where id=") + QString::number(id));
        q.Open();
        if (q.IsEmpty())
            continue;
        for (int i = 0; i < mapPages_->count(); ++i) {
            TKvScrollBox *box = BoxOf(mapPages_->widget(i));
            QWidget *w = box ? liveIn(box, id) : nullptr;
            if (!w)
                continue;
            // A control directly on the viewport shifts with scrolling, so the scroll position is
            // taken off; one inside a container is placed relative to that container. If Zoomed
            // gives 300 and the page is scrolled by 50, the left edge is 250 on the page but 300
            // in a container.
            const bool onPage = w->parentWidget() == box->viewport();
            const int left = Zoomed(q.FieldByName(QStringLiteral("Xpoz"))->AsInteger(), zoom) -
                             (onPage ? box->HorzScrollPosition() : 0);
            const int top = Zoomed(q.FieldByName(QStringLiteral("YPoz"))->AsInteger(), zoom) -
                            (onPage ? box->VertScrollPosition() : 0);
            const int width = Zoomed(q.FieldByName(QStringLiteral("Width"))->AsInteger(), zoom);
            const int height = Zoomed(q.FieldByName(QStringLiteral("Height"))->AsInteger(), zoom);
            // PlaceInfo gets the row's own coordinates, without zoom or scrolling.
            core_->MapControls.PlaceInfo(id, int(q.FieldByName(QStringLiteral("Xpoz"))->AsInteger()),
                                         int(q.FieldByName(QStringLiteral("YPoz"))->AsInteger()));
            if (auto *a = qobject_cast<TAbra *>(w)) {
                a->SetBounds(left, top, width, height);
                a->NewOrigin();
            } else {
                w->setGeometry(left, top, width, height);
            }
        }
    }
    // Removal wins: an ID listed both as removed and as changed or added is not built again.
    rebuild.subtract(gone);
    if (!rebuild.isEmpty()) {
        TDataSet *maps = Dm->MapsT;
        // The loop below moves the Maps cursor, so the current ID is remembered here and located
        // again afterwards. It stays null when Maps is closed or empty, and then nothing is
        // restored.
        const Variant keep = maps && maps->Active() && !maps->IsEmpty() ? maps->FieldByName(QStringLiteral("ID"))->Value()
                                                                           : Variant();
        TSqlQuery q(QStringLiteral("FollowQ"), Dm->Connection);
        q.UpdateTable = QStringLiteral("Controls");
        // The sort keeps the rows of a map together and creates those on the same parent page in
        // ZOrder.
        q.SetSQL(QStringLiteral("select * from controls where id in (") + idList(rebuild) +
                 QStringLiteral(") order by Mapid, ParentID, parentpageindex, ZOrder"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            const int mapID = int(q.FieldByName(QStringLiteral("MapID"))->AsInteger());
            QWidget *sheet = FindMapPage(1, mapID);
            if (!sheet)
                continue;   // a page not built is built from its rows when it is
            // Maps is set to the control's own map before the control is built.
            if (maps && maps->Active())
                maps->Locate(QStringLiteral("ID"), mapID);
            InsertMapControl(q, mapID, BoxOf(sheet), true);
        }
        if (maps && maps->Active() && !keep.isNull())
            maps->Locate(QStringLiteral("ID"), keep);
    }
    // Runs after moves alone as well, not just after a rebuild.
    ReZorder();
}

void TMapPages::SetDesignerMode(bool on) { DesignerMode = on; }

void TMapPages::HideMonitorWindows()
{
    // The windows are only hidden and stay in the list; empty entries are skipped.
    for (auto &f : monitorForms_)
        if (f)
            f->hide();
}

// In designer mode every page's tab is shown; otherwise visibility follows each map's row. Both
// branches move the Maps cursor, which returns to its bookmark at the end unless another page had
// to be selected.
void TMapPages::SetDesignTabs(bool designer)
{
    if (!mapPages_ || !Dm || !Dm->MapsT || !Dm->MapsT->Active())
        return;
    TDataSet &maps = *Dm->MapsT;
    const bool had = !maps.IsEmpty();
    const TDataSet::Bookmark keep = had ? maps.GetBookmark() : 0;
    if (designer) {
        for (maps.First(); !maps.Eof(); maps.Next()) {
            const int id = int(maps.FieldByName(QStringLiteral("ID"))->AsInteger());
            QWidget *sheet = FindMapPage(1, id);
            // A map without a page, or whose tab text no longer equals its MapName, leads to a
            // call of InsertMapControls. The missing page is tested first, so indexOf gets a real
            // sheet.
            if (!sheet || mapPages_->tabText(mapPages_->indexOf(sheet)) != maps.FieldByName(QStringLiteral("MapName"))->AsString())
                InsertMapControls(1, false);
        }
        for (int i = 0; i < mapPages_->count(); ++i)
            mapPages_->setTabVisible(i, true);
    } else {
        for (int i = 0; i < mapPages_->count(); ++i) {
            // A page's tag is its map's ID. A page with no row in Maps keeps its present
            // visibility.
            if (!maps.Locate(QStringLiteral("ID"), TagOf(mapPages_->widget(i))))
                continue;
            const bool onlyPopup = maps.FieldByName(QStringLiteral("OnlyPopup"))->AsBoolean();
            const bool inTree = maps.FieldByName(QStringLiteral("Tree"))->AsInteger() > 0;
            // Only a popup-only map outside the tree is hidden: OnlyPopup with Tree 0 disappears,
            // OnlyPopup with Tree 2 stays.
            mapPages_->setTabVisible(i, !onlyPopup || inTree);
        }
        const int current = mapPages_->currentIndex();
        if (current < 0 || !mapPages_->isTabVisible(current))
            for (int i = 0; i < mapPages_->count(); ++i)
                if (mapPages_->isTabVisible(i)) {
                    mapPages_->setCurrentIndex(i);
                    // Maps has to stay on the newly selected page, so the return skips the
                    // bookmark. If no tab is visible, the loop ends without a choice and the old
                    // row is restored below.
                    maps.Locate(QStringLiteral("ID"), TagOf(mapPages_->widget(i)));
                    return;
                }
    }
    if (had)
        maps.GotoBookmark(keep);
}

} // namespace tv
