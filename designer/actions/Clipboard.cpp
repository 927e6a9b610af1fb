// Copy, cut, delete and paste through the clipboard table. A clipboard row
// keeps the ID of the control it copies, so a pasted container takes the
// pasted copies of its contents; a container always goes with its contents.
#include "designer/actions/DesignerActions.h"
#include "app/core/MainForm.h"
#include "app/core/MapScreens.h"
#include "common/Log.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/schema/Sync.h"
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace tv {

namespace {

// Null while there is no Dm. controlsRows and withContents use the result unchecked, so the entry
// points test Dm before they get there.
TConnection *design() { return Dm ? Dm->Connection : nullptr; }

QString idList(const QList<int> &ids)
{
    QStringList l;
    for (int id : ids)
        l << QString::number(id);
    return l.join(QLatin1Char(','));
}

// A row as column name -> value.
using TRow = QHash<QString, QVariant>;

// The rows come back in the order of `ids`, not in the order the database delivers them; an ID
// without a row is left out silently. storeClipboard compares the result with its list to find
// such IDs.
QList<TRow> controlsRows(const QList<int> &ids)
{
    QList<TRow> rows;
    if (ids.isEmpty())
        return rows;
    QSqlQuery q(design()->Database());
    if (!q.exec(QStringLiteral("SELECT * FROM Controls WHERE ID IN (") + idList(ids) + QLatin1Char(')')))
        throw EDatabaseError(q.lastError().text());
    QHash<int, TRow> byId;
    while (q.next()) {
        TRow r;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            r.insert(rec.fieldName(i), q.value(i));
        byId.insert(r.value(QStringLiteral("ID")).toInt(), r);
    }
    for (int id : ids)
        if (byId.contains(id))
            rows << byId.value(id);
    return rows;
}

// Stored columns of the clipboard table, from its declaration.
QStringList clipColumns()
{
    QStringList cols;
    for (const FieldDef &f : Dm->ClipBoardT->FieldDefs())
        if (f.stored())
            cols << f.name;
    return cols;
}

// Column names are compared without case because the declared field names and the names the
// database returns may be spelled differently. A missing column gives an invalid QVariant, which
// is bound as NULL when it reaches an INSERT.
QVariant valueOf(const TRow &r, const QString &column)
{
    for (auto it = r.cbegin(); it != r.cend(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

// Two kinds hold other controls: type "1" with second type 2, and type "8" whatever its second
// type.
bool isContainer(const QVariant &type, const QVariant &type2)
{
    const QString t = type.toString();
    return (t == QLatin1String("1") && type2.toInt() == 2) || t == QLatin1String("8");
}

} // namespace

// Walks down ParentID one level per query. The given IDs stay in front in their order and the
// contents follow level by level: with 7 inside 5 and 9 inside 7, {5} becomes {5, 7}, then {5, 7,
// 9}. An ID already in the list is not followed again, so shared or circular links add nothing
// twice. A failed query throws.
QList<int> TDesignerActions::withContents(const QList<int> &ids)
{
    QList<int> all = ids;
    QList<int> level = ids;
    // Bounded by the rows there are: a link loop cannot keep it going.
    for (int depth = 0; !level.isEmpty() && depth < 64; ++depth) {
        QSqlQuery q(design()->Database());
        if (!q.exec(QStringLiteral("SELECT ID FROM Controls WHERE ParentID IN (") + idList(level) + QLatin1Char(')')))
            throw EDatabaseError(q.lastError().text());
        level.clear();
        while (q.next()) {
            const int id = q.value(0).toInt();
            if (!all.contains(id)) {
                all << id;
                level << id;
            }
        }
    }
    return all;
}

// Replaces the clipboard's contents with the rows of `ids`, read through the design connection and
// written through the clipboard's own. With `dropFirst` the table itself is dropped and has to
// come back when it is opened again; otherwise it is kept and only its rows are deleted. False
// means the clipboard cannot be relied on, and a cut must not go on.
bool TDesignerActions::storeClipboard(const QList<int> &ids, bool dropFirst)
{
    TConnection *clip = Dm ? Dm->ClipConnection : nullptr;
    if (!clip || !Dm->ClipBoardT)
        return false;
    if (dropFirst) {
        try {
            if (!clip->Connected())
                clip->Open();
            // A new clipboard file has no table yet: nothing to drop.
            if (clip->TableExists(QStringLiteral("ClipBoard")))
                clip->Execute(QStringLiteral("DROP TABLE ClipBoard"));
        } catch (const std::exception &e) {
            core_->WErrorInfo(QStringLiteral("Hiba a Clipboard tábla törlésekor.\r\r") + ExceptionText(e));
        }
    }
    // Tells the handler whether a transaction was started; an error in opening the table or
    // reading the rows comes before that and has nothing to roll back.
    bool began = false;
    try {
        Dm->ClipBoardT->Close();
        if (!OpenCheckedTable(Dm->ClipBoardT))
            throw EDatabaseError(QStringLiteral("ClipBoard"));
        const QStringList cols = clipColumns();
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        const QList<TRow> rows = controlsRows(ids);
        QSet<int> found;
        for (const TRow &r : rows)
            found.insert(r.value(QStringLiteral("ID")).toInt());
        // A missing control is only reported. The rows that were found are still stored and the
        // result is still true.
        for (int id : ids)
            if (!found.contains(id))
                core_->WErrorInfo(QStringLiteral("Hiba a Clipboard tábla feltöltésekor. Elem nem található. ID:") +
                                  QString::number(id));
        // Emptying and filling are one transaction, so when an INSERT fails after the DELETE the
        // former contents come back.
        clip->BeginTrans();
        began = true;
        if (!dropFirst)
            clip->Execute(QStringLiteral("DELETE FROM ClipBoard"));
        const QString sql = QStringLiteral("INSERT INTO ClipBoard (") + cols.join(QLatin1Char(',')) +
                            QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        for (const TRow &r : rows) {
            QVariantList values;
            // The values follow the order of `cols`, which is also the order of the column list
            // and the parameter marks in `sql`.
            for (const QString &c : cols)
                values << valueOf(r, c);
            clip->Execute(sql, values);
        }
        clip->CommitTrans();
        // The rows were written by plain SQL past the dataset, so it has to read them again before
        // a paste goes through it.
        Dm->ClipBoardT->Requery();
        return true;
    } catch (const std::exception &e) {
        if (began)
            try {
                clip->RollbackTrans();
            } catch (const std::exception &) {
            }
        core_->WErrorInfo(QStringLiteral("Hiba a Clipboard tábla feltöltésekor.\r\r") + ExceptionText(e));
        return false;
    }
}

// The selection, newest first, with everything inside it; false (a failure on
// the error line after `errorPrefix`) when there is nothing to take.
bool TDesignerActions::selectedWithContents(QList<int> &ids, const QString &errorPrefix)
{
    const TDesignSelection sel = view_->Selection();
    if (!core_->TervezoModStatus || sel.IsEmpty() || !Dm)
        return false;
    ids = sel.IDs();
    std::reverse(ids.begin(), ids.end());
    try {
        ids = withContents(ids);
    } catch (const std::exception &e) {
        core_->WErrorInfo(errorPrefix + ExceptionText(e));
        return false;
    }
    return true;
}

void TDesignerActions::toolCopyBtnClick()
{
    QList<int> ids;
    if (selectedWithContents(ids, QStringLiteral("Hiba a Clipboard tábla feltöltésekor.\r\r")))
        storeClipboard(ids, true);
}

// Shared by cut and delete. The clipboard is filled before the undo step starts, so a refused step
// leaves the controls in place although the clipboard already has their copies. The rows go in one
// DELETE inside the step, and the map is told only after the commit.
void TDesignerActions::removeSelected(const QString &Operation, bool toClipboard)
{
    QList<int> ids;
    if (!selectedWithContents(ids, QString()))
        return;
    // What the clipboard could not take stays where it is.
    if (toClipboard && !storeClipboard(ids, false))
        return;
    if (!history_->BeginStep(Operation))
        return;
    try {
        design()->Execute(QStringLiteral("DELETE FROM Controls WHERE ID IN (") + idList(ids) + QLatin1Char(')'));
        history_->CommitStep();
    } catch (const std::exception &e) {
        history_->RollbackStep();
        core_->WErrorInfo(Operation + QStringLiteral(": ") + ExceptionText(e));
        return;
    }
    TDesignTouched touched;
    // Includes the contents found by withContents, not just the controls the user selected.
    touched.Removed = ids;
    FollowRows(touched);
}

void TDesignerActions::toolCutBtnClick() { removeSelected(QStringLiteral("Kivágás"), true); }
void TDesignerActions::toolDeleteBtnClick() { removeSelected(QStringLiteral("Törlés"), false); }

// With -1 the direction in FCopyAlign stays as the last paste command set it.
void TDesignerActions::toolPasteBtnClick() { PasteItemClick(-1); }

// The edit menus are off for the duration of the paste. pasteStep handles the errors of the row
// work itself, so a failed paste also reaches the line that turns them on again.
void TDesignerActions::PasteItemClick(int copyAlign)
{
    DisablePaste();
    pasteStep(QStringLiteral("Beillesztés"), nullptr, copyAlign);
    EnablePaste();
}

void TDesignerActions::DisablePaste() { view_->EnableEditMenus(false); }
void TDesignerActions::EnablePaste() { view_->EnableEditMenus(true); }

// Takes the rows from the caller's dataset instead of ClipBoardT. That dataset is also the one
// whose positions are moved afterwards.
void TDesignerActions::Paste(TDataSet *Clipboard) { pasteStep(QString(), Clipboard, -1); }

// Puts the inserts of pasteRows into one undo step. A false result covers both nothing to paste
// and a failure pasteRows has already reported, so it is rolled back here without a second
// message; the map is updated only after a commit.
void TDesignerActions::pasteStep(const QString &Operation, TDataSet *source, int copyAlign)
{
    if (!history_->BeginStep(Operation))
        return;
    // Set only once the step has begun, and kept in the main form even if the paste is then rolled
    // back.
    if (copyAlign >= 0)
        core_->FCopyAlign = copyAlign;
    try {
        if (!pasteRows(source)) {
            history_->RollbackStep();
            return;
        }
        history_->CommitStep();
    } catch (const std::exception &e) {
        history_->RollbackStep();
        core_->WErrorInfo(QStringLiteral("A beillesztés nem sikerült. ") + ExceptionText(e));
        return;
    }
    afterPaste();
}

// Snapping is off while the new controls are built and selected, then follows the state of the
// toolbar button, not a remembered value. The selection comes last because the controls must be on
// the map before they can be selected.
void TDesignerActions::afterPaste()
{
    TDesignTouched touched;
    touched.Added = pasted_;
    view_->SetSnap(false);
    // The rows were inserted with separate queries, so an open ControlsT does not have them yet.
    if (Dm && Dm->ControlsT && Dm->ControlsT->Active())
        Dm->ControlsT->Requery();
    if (core_->MapScreens)
        core_->MapScreens->FollowControlRows({}, {}, touched.Added, {});
    core_->FindGrafikonIDs(true);
    view_->Select(pasted_);
    view_->SetSnap(view_->ToggleDown(QStringLiteral("SnapToGridBtn")));
}

// Reads the clipboard rows, works out where they go, inserts them parents first and leaves the new
// IDs in `pasted_` for afterPaste. It needs an open undo step: on false, rows inserted so far are
// removed only by the caller's rollback. Outside design mode or without an active map it does
// nothing.
bool TDesignerActions::pasteRows(TDataSet *source)
{
    pasted_.clear();
    if (!core_->TervezoModStatus || !Dm || !design())
        return false;
    const int mapID = core_->ActiveMapID ? core_->ActiveMapID() : 0;
    if (mapID <= 0)
        return false;
    TDataSet *clip = source ? source : Dm->ClipBoardT;
    // `id` and `parent` are the values from the time of copying, used only to find links within
    // the block. `depth` counts the ancestors that were copied too.
    struct TClipRow {
        int index;     // visible row of the clipboard dataset
        TRow values;
        int id, parent;
        int depth = 0;
    };
    QList<TClipRow> rows;
    try {
        if (!clip)
            throw EDatabaseError(QStringLiteral("ClipBoard"));
        if (!clip->Active() && !OpenCheckedTable(clip))
            throw EDatabaseError(QStringLiteral("ClipBoard"));
        for (int i = 0; i < clip->RecordCount(); ++i) {
            TClipRow r{i, {}, 0, 0};
            // Calculated and lookup fields have no column of their own in Controls, so only the
            // others are taken.
            for (int f = 0; f < clip->FieldCount(); ++f) {
                TField *field = clip->Fields(f);
                if (!field->Calculated() && !field->IsLookup())
                    r.values.insert(field->FieldName(), clip->FieldValue(i, f).toQVariant());
            }
            // A row of an unknown kind or with broken values is left out.
            const QString type = valueOf(r.values, QStringLiteral("ControlType")).toString();
            bool xOk = false, yOk = false;
            valueOf(r.values, QStringLiteral("Xpoz")).toString().toInt(&xOk);
            valueOf(r.values, QStringLiteral("YPoz")).toString().toInt(&yOk);
            // The kind must be a single character from "1" to "8", so an empty value or "12" drops
            // the row, as does a position that is null or not a whole number. Rows inside a
            // dropped container stay in and are then placed like outermost ones, since their
            // parent is not in the block.
            if (type.size() != 1 || type.at(0) < QLatin1Char('1') || type.at(0) > QLatin1Char('8') || !xOk || !yOk) {
                WriteLog(QStringLiteral("Beillesztés: hibás vágólap sor kimarad. ID:") +
                         valueOf(r.values, QStringLiteral("ID")).toString());
                continue;
            }
            r.id = valueOf(r.values, QStringLiteral("ID")).toInt();
            r.parent = valueOf(r.values, QStringLiteral("ParentID")).toInt();
            rows << r;
        }
    } catch (const std::exception &e) {
        core_->WErrorInfo(QStringLiteral("A beillesztés nem sikerült. ") + ExceptionText(e));
        return false;
    }
    if (rows.isEmpty())
        return false;

    QHash<int, int> indexOfId;
    for (int i = 0; i < rows.size(); ++i)
        indexOfId.insert(rows[i].id, i);
    // Depth inside the copied block: a container goes before its contents.
    for (TClipRow &r : rows) {
        int p = r.parent;
        // Climbs from parent to parent while they are in the block. With 7 inside 5 and 9 inside
        // 7, the depths of 5, 7 and 9 are 0, 1 and 2, even if 5 itself had a parent outside. The
        // guard ends the climb when the links form a circle.
        for (int guard = 0; p && indexOfId.contains(p) && guard < rows.size(); ++guard) {
            ++r.depth;
            p = rows[indexOfId.value(p)].parent;
        }
    }
    // A row that names itself as its parent does not count as being inside the block; it would
    // otherwise wait for its own new ID.
    const auto inBlock = [&](const TClipRow &r) { return r.parent && indexOfId.contains(r.parent) && r.parent != r.id; };

    // The target of the rows whose parent is not in the block.
    const TDesignSelection sel = view_->Selection();
    // A selected tab sheet gives both the container and the page. A selected chart gives only the
    // container, so the page stays -1 and is stored as null.
    int targetID = 0, targetPage = -1;
    if (sel.Items.size() == 1 && sel.Items[0].TabSheet) {
        targetID = sel.Items[0].ID;
        targetPage = sel.Items[0].PageIndex;
    }
    if (sel.Items.size() == 1 && !targetID) {
        // A selected chart takes the pasted controls as well.
        const QList<TRow> r = controlsRows({sel.Items[0].ID});
        if (!r.isEmpty() && valueOf(r[0], QStringLiteral("ControlType")).toString() == QLatin1String("8"))
            targetID = sel.Items[0].ID;
    }
    const bool nothingSelected = sel.IsEmpty();
    view_->ClearSelection();

    // Steps: 4 into a container, else the copied block's width and height.
    int stepX = 4, stepY = 4;
    if (!targetID) {
        int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
        // Only outermost rows are measured, because positions inside a container count from that
        // container. Controls at x 10 with width 50 and at x 100 with width 40 reach from 10 to
        // 140, so stepX is 130 and a sideways paste lands right beside them.
        for (const TClipRow &r : rows) {
            if (inBlock(r))
                continue;
            const int x = valueOf(r.values, QStringLiteral("Xpoz")).toInt();
            const int y = valueOf(r.values, QStringLiteral("YPoz")).toInt();
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x + valueOf(r.values, QStringLiteral("Width")).toInt());
            maxY = std::max(maxY, y + valueOf(r.values, QStringLiteral("Height")).toInt());
        }
        stepX = maxX - minX;
        stepY = maxY - minY;
    }
    int dx = 0, dy = 0;
    // 0 moves diagonally by 4, 1 and 2 along X by plus or minus the step, 3 and 4 likewise along
    // Y. Other values paste at the stored position.
    switch (core_->FCopyAlign) {
    case 0: dx = dy = 4; break;
    case 1: dx = stepX; break;
    case 2: dx = -stepX; break;
    case 3: dy = stepY; break;
    case 4: dy = -stepY; break;
    default: break;
    }

    // Depth comes first so that a parent's new ID is known when its contents are inserted. Zorder
    // comes last because the rows get new z-orders in this sequence, which keeps siblings stacked
    // as they were. Nulls compare as 0, and full ties keep the clipboard's order.
    std::stable_sort(rows.begin(), rows.end(), [](const TClipRow &a, const TClipRow &b) {
        if (a.depth != b.depth)
            return a.depth < b.depth;
        for (const char *c : {"MapID", "ParentID", "ParentPageIndex", "Zorder"}) {
            const int va = valueOf(a.values, QLatin1String(c)).toInt(), vb = valueOf(b.values, QLatin1String(c)).toInt();
            if (va != vb)
                return va < vb;
        }
        return false;
    });

    QStringList cols;
    // The automatic ID is left out of the INSERT, so the database gives each copy a new one.
    for (const FieldDef &f : Dm->ControlsT->FieldDefs())
        if (f.stored() && !f.isAutoInc())
            cols << f.name;
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO Controls (") + cols.join(QLatin1Char(',')) +
                           QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    // The copies go above everything on the map: with 12 as the highest z-order they get 13, 14
    // and so on.
    int z = Dm->MaxMapZOrder(mapID);
    QHash<int, int> newIdOf;
    QSet<int> shifted;
    try {
        for (TClipRow &r : rows) {
            TRow v = r.values;
            // Overwrites the column under whatever case it is stored. Inserting a second spelling
            // would leave two entries, and valueOf could return the old one.
            auto set = [&v](const char *c, const QVariant &value) {
                for (auto it = v.begin(); it != v.end(); ++it)
                    if (it.key().compare(QLatin1String(c), Qt::CaseInsensitive) == 0) {
                        it.value() = value;
                        return;
                    }
                v.insert(QLatin1String(c), value);
            };
            // Contents of the block are linked to the new copy of their container and keep their
            // page. Outermost rows go to the selected target if there is one. Without a target
            // they keep their old parent only when something is selected and that parent is a
            // container on this map; otherwise they go directly on the map.
            const bool top = !inBlock(r);
            if (!top) {
                set("ParentID", newIdOf.value(r.parent));
            } else if (targetID) {
                set("ParentID", targetID);
                set("ParentPageIndex", targetPage >= 0 ? QVariant(targetPage) : QVariant());
            } else if (nothingSelected || !r.parent || !isParentOnMap(r.parent, mapID)) {
                set("ParentID", QVariant());
                set("ParentPageIndex", QVariant());
            }
            set("MapID", mapID);
            // Contents keep their positions, which are relative to the container; shifting them as
            // well would move them twice.
            if (top) {
                set("Xpoz", valueOf(v, QStringLiteral("Xpoz")).toInt() + dx);
                set("YPoz", valueOf(v, QStringLiteral("YPoz")).toInt() + dy);
                shifted.insert(r.index);
            }
            set("Zorder", ++z);
            QVariantList values;
            for (const QString &c : cols)
                values << valueOf(v, c);
            QSqlQuery q(design()->Database());
            q.prepare(insert);
            for (const QVariant &value : values)
                q.addBindValue(value);
            if (!q.exec())
                throw EDatabaseError(q.lastError().text());
            // Keyed by the copied ID, so deeper rows can look up the new ID of their parent.
            const int newID = q.lastInsertId().toInt();
            newIdOf.insert(r.id, newID);
            pasted_ << newID;
        }
    } catch (const std::exception &e) {
        pasted_.clear();
        core_->WErrorInfo(QStringLiteral("A beillesztés nem sikerült. ") + ExceptionText(e));
        return false;
    }
    // The clipboard rows move as well: the next paste continues the series.
    if (dx || dy) {
        try {
            TField *x = clip->FieldByName(QStringLiteral("Xpoz"));
            TField *y = clip->FieldByName(QStringLiteral("YPoz"));
            for (int index : shifted) {
                // Record numbers start at 1, while `index` counts the dataset's rows from 0.
                clip->SetRecNo(index + 1);
                clip->Edit();
                x->SetValue(Variant(x->AsInteger() + dx));
                y->SetValue(Variant(y->AsInteger() + dy));
                clip->Post();
            }
        } catch (const std::exception &e) {
            if (clip->State() != DataSetState::Browse)
                clip->Cancel();
            WriteLog(QStringLiteral("Beillesztés: a vágólap sorai nem tolhatók. ") + ExceptionText(e));
        }
    }
    return true;
}

// True only if the parent still exists, is on the given map and is of a kind that can hold
// controls. This matters when the original container was deleted or the paste goes to another map.
bool TDesignerActions::isParentOnMap(int parentID, int mapID)
{
    const QList<TRow> r = controlsRows({parentID});
    return !r.isEmpty() && valueOf(r[0], QStringLiteral("MapID")).toInt() == mapID &&
           isContainer(valueOf(r[0], QStringLiteral("ControlType")), valueOf(r[0], QStringLiteral("ControlType2")));
}

} // namespace tv
