// The edit commands: new controls, property dialogs, alignment, z-order,
// duplication, child rebuilds, the newest size of a kind and the inspector's
// merged rows.
#include "designer/actions/DesignCommands.h"
#include "designer/actions/Inspector.h"

#include "app/core/MainForm.h"
#include "app/core/MapScreens.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"
#include "designer/actions/Duplication.h"
#include "designer/actions/ToolDefaults.h"
#include "maps/runtime/MapRuntime.h"

namespace tv {

namespace {

TField *F(const TDataSet &ds, const char *name) { return ds.FieldByName(QLatin1String(name)); }

} // namespace

// Brings ControlsT to browsing state so that a caller can move its cursor. An edit or insert still
// pending there is cancelled and its values are lost, so it must not be called while a dialog is
// working on the row.
bool ControlsReady()
{
    if (!Dm || !Dm->ControlsT)
        return false;
    if (!Dm->ControlsT->Active())
        Dm->ControlsT->Open();
    if (Dm->ControlsT->State() != DataSetState::Browse)
        Dm->ControlsT->Cancel();
    return true;
}

namespace {

bool controlsReady() { return ControlsReady(); }

// Moves the shared cursor of ControlsT, and on true the control is its current row.
bool locateControl(int id) { return controlsReady() && Dm->ControlsT->Locate(QStringLiteral("ID"), id); }

} // namespace

// Compares the first three letters, with case: "LED12" opens the shape dialog, "Led12" none. Page
// controls share the label dialog. Shorter or unknown names give None, which the double click
// treats as a cancel.
TPropertyDialog DialogForName(const QString &controlName)
{
    using D = TPropertyDialog;
    static const QList<QPair<QString, D>> prefixes = {
        {"Cim", D::Label}, {"Pag", D::Label},  {"Bro", D::Label},    {"Ala", D::Shape},
        {"Cso", D::Shape}, {"Iv_", D::Shape},  {"LED", D::Shape},    {"But", D::Button},
        {"Val", D::Value}, {"Bar", D::BarGraph}, {"Gau", D::Meter}, {"Gra", D::Chart},
        {"Ima", D::Image},
    };
    const QString p = controlName.left(3);
    for (const auto &[prefix, d] : prefixes)
        if (p == prefix)
            return d;
    return D::None;
}

TPropertyDialog DialogForKind(int controlType)
{
    using D = TPropertyDialog;
    // Indexed by the kind number, so the order is fixed and there must be an entry for each value
    // up to kToolKinds. 6 gives Image and 7 gives Meter; 0 and values out of range give None.
    static const D kinds[] = {D::None,  D::Label,    D::Shape, D::Button, D::Value,
                              D::BarGraph, D::Image, D::Meter, D::Chart};
    return controlType >= 0 && controlType <= kToolKinds ? kinds[controlType] : D::None;
}

// Turns a click into stored, unzoomed coordinates. With x 250, scroll 50 and zoom 2 the result on
// the map is (250 + 50) / 2 = 150; inside a parent whose origin is at 200 it is (250 - 200) / 2 =
// 25, and the scroll is not used. A zoom of zero or less counts as 1.
QPoint NewControlPosition(const TToolClick &click, bool insideParent, QPoint scroll, double zoom)
{
    const double z = zoom > 0 ? zoom : 1.0;
    const QPoint p = insideParent ? click.Pos - click.ParentOrigin : click.Pos + scroll;
    return QPoint(int(Round(p.x() / z)), int(Round(p.y() / z)));
}

// Copies the size of the newest control of the kind, the one with the highest ID, into the current
// record of `controls` without posting it. A non-empty `displayContent` narrows the search. False
// covers both no such control and a database error, and neither is reported, so the caller keeps
// its own size.
bool LastSizeValues(TConnection *design, TDataSet &controls, const QString &controlType,
                    const QString &displayContent)
{
    try {
        QString where = QStringLiteral("controltype = :ct");
        if (!displayContent.isEmpty())
            where += QStringLiteral(" and DisplayContent = :dc");
        TSqlQuery q(QStringLiteral("LastSizeQ"), design);
        q.SetSQL(QStringLiteral("select width, height from controls where id = (select max(id) from controls where ") +
                 where + QStringLiteral(")"));
        q.SetParam(QStringLiteral("ct"), controlType);
        if (!displayContent.isEmpty())
            q.SetParam(QStringLiteral("dc"), displayContent.toLongLong());
        q.Open();
        if (q.IsEmpty())
            return false;
        F(controls, "Width")->SetValue(F(q, "width")->Value());
        F(controls, "Height")->SetValue(F(q, "height")->Value());
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Gives the memory table the stored columns of `controls`. It must be closed while its field list
// is replaced, and calculated and lookup fields stay out because they have no stored value to
// merge.
void ResetMemControls(TMemTable &mem, const TDataSet &controls)
{
    mem.Close();
    QList<FieldDef> defs;
    for (const FieldDef &d : controls.FieldDefs())
        if (d.stored())
            defs << d;
    mem.SetFieldDefs(defs);
    mem.Open();
}

// Call it once per selected row with `controls` on that row, and with `first` true for the first
// one only. Record 1 holds the merged values and a copy of each row follows, so three rows make
// four records. Widths 50, 50 and 80 leave the merged Width at 50 after the second row and empty
// after the third.
void MergeSelectedRow(TMemTable &mem, const TDataSet &controls, bool first)
{
    mem.First();
    if (first) {
        mem.Append();
        CopyRecordFields(mem, controls);
    } else {
        mem.Edit();
        for (int i = 0; i < mem.FieldCount(); ++i) {
            TField *m = mem.Fields(i);
            const TField *c = controls.FindField(m->FieldName());
            // A column that `controls` does not have is left alone. A value that differs is
            // cleared, and later rows do not fill it again.
            if (c && Variant::compare(m->Value(), c->Value(), false) != 0)
                m->Clear();
        }
    }
    mem.Post();
    mem.Append();
    CopyRecordFields(mem, controls);
    mem.Post();
}

// --- TDesignerActions' link entries --------------------------------------------

bool TDesignerActions::GetLastSizeValues(const QString &ControlType, const QString &DisplayContent)
{
    return Dm && Dm->ControlsT && LastSizeValues(Dm->Connection, *Dm->ControlsT, ControlType, DisplayContent);
}

void TDesignerActions::InsertChildControls()
{
    if (core_->MapScreens && Dm && Dm->ControlsT && Dm->ControlsT->Active() && !Dm->ControlsT->IsEmpty())
        core_->MapScreens->InsertChildControls(int(F(*Dm->ControlsT, "ID")->AsInteger()));
}

// --- TDesignCommands ------------------------------------------------------------

TDesignCommands::TDesignCommands(TMainForm *core, TDesignerActions &actions) : core_(core), actions_(actions) {}
TDesignCommands::~TDesignCommands() = default;

// Runs `body` as one undoable step. False means either that the step was refused and `body` never
// ran, or that it threw and everything was rolled back; only the second case puts a message on the
// error line. The work belongs inside `body`, since database changes made before the call are not
// part of the step.
bool DesignStep(TMainForm *core, TDesignerActions &actions, const QString &title, const std::function<void()> &body)
{
    TDesignHistory &h = actions.History();
    if (!h.BeginStep(title))
        return false;
    try {
        body();
        h.CommitStep();
        return true;
    } catch (const std::exception &e) {
        h.RollbackStep();
        if (Dm && Dm->ControlsT && Dm->ControlsT->Active()) {
            // The unposted record is given up before the requery, so no pending edit is left on a
            // row that the rollback may have removed.
            if (Dm->ControlsT->State() != DataSetState::Browse)
                Dm->ControlsT->Cancel();
            Dm->ControlsT->Requery();   // rows the step posted are gone again
        }
        if (core)
            core->WErrorInfo(title + QStringLiteral(": ") + ExceptionText(e));
        return false;
    }
}

bool TDesignCommands::step(const QString &title, const std::function<void()> &body)
{
    return DesignStep(core_, actions_, title, body);
}

// Tag 0 is the selection tool. Shift together with another tool keeps that tool for further
// clicks; restoreTool reads MoreControl to decide.
void TDesignCommands::toolBtnClick(int tag, bool shift)
{
    ControlType = tag;
    MoreControl = tag != 0 && shift;
}

void TDesignCommands::restoreTool()
{
    if (!MoreControl)
        ControlType = 0;
}

// With the selection tool it only follows the selection; with another it prepares an unposted row,
// lets the dialog edit it and posts it in an undo step. `done` gets the new ID, or 0 if no control
// was made, and may be called long after this method returns.
void TDesignCommands::cyResizer1Click(const TDesignSelection &sel, const TToolClick &at,
                                      std::function<void(int newID)> done)
{
    if (!done)
        done = [](int) {};
    // Copied first, because restoreTool may set ControlType back to 0 before the kind is used.
    const int kind = ControlType;
    if (kind == 0) {
        SyncSelectionRows(sel, actions_.View()->ToggleDown(QStringLiteral("InspectorOnBtn")));
        done(0);
        return;
    }
    // Every click returns to the selection tool unless Shift chose the tool,
    // also when the dialog is cancelled or the row cannot be made.
    restoreTool();
    if (sel.MapID <= 0 || !controlsReady()) {
        done(0);
        return;
    }
    TDataSet &c = *Dm->ControlsT;
    try {
        const int z = Dm->MaxMapZOrder(sel.MapID) + 1;
        // A single selected tab sheet or chart takes the new control inside.
        int parentID = 0, pageIndex = -1;
        if (sel.Items.size() == 1) {
            const TDesignItem &it = sel.Items.front();
            if (it.TabSheet) {
                parentID = it.ID;
                // A chart is not marked in the selection, so its kind is read from the database.
                // It has no pages, so pageIndex stays -1 and ParentPageIndex is not set.
                pageIndex = it.PageIndex;
            } else if (Dm->Connection->ScalarValue(QStringLiteral("SELECT ControlType FROM Controls WHERE ID = ?"),
                                                   {it.ID}).toString() == QLatin1String("8")) {
                parentID = it.ID;
            }
        }
        const QPoint pos = NewControlPosition(at, parentID != 0, sel.Scroll, sel.Zoom);
        // The tool defaults go in first, and the map, z-order, position and parent are written
        // over them. The row stays in insert state for the dialog, and an error on the way cancels
        // it.
        c.Append();
        FillToolDefaults(c, kind);
        F(c, "MapID")->SetAsInteger(sel.MapID);
        F(c, "Zorder")->SetAsInteger(z);
        F(c, "Xpoz")->SetAsInteger(pos.x());
        F(c, "YPoz")->SetAsInteger(pos.y());
        if (parentID) {
            F(c, "ParentID")->SetAsInteger(parentID);
            if (pageIndex >= 0)
                F(c, "ParentPageIndex")->SetAsInteger(pageIndex);
        }
    } catch (const std::exception &e) {
        if (c.State() != DataSetState::Browse)
            c.Cancel();
        core()->WErrorInfo(ExceptionText(e));
        done(0);
        return;
    }
    if (!opener_) {
        c.Cancel();
        done(0);
        return;
    }
    opener_->Open(DialogForKind(kind), c, [this, done](bool ok) {
        TDataSet &c = *Dm->ControlsT;
        if (!ok) {
            c.Cancel();
            done(0);
            return;
        }
        int id = 0;
        // The ID is read after the post, because it is an automatic value the new row does not
        // have before.
        if (step(QStringLiteral("Új objektum"), [&] {
                c.Post();
                id = int(F(c, "ID")->AsInteger());
            })) {
            if (core()->MapScreens)
                core()->MapScreens->FollowControlRows({}, {}, {id}, {});
            actions_.View()->Select({id});
        } else {
            // The post may have given an ID before the commit failed; that row is rolled back, so
            // the caller must get 0.
            id = 0;
            if (c.State() != DataSetState::Browse)
                c.Cancel();
        }
        core()->FindGrafikonIDs(true);
        done(id);
    });
}

// One selected control becomes the current row of ControlsT. With several, the memory table is
// prepared for the merged row, and it is filled only when the inspector is on.
void TDesignCommands::SyncSelectionRows(const TDesignSelection &sel, bool inspectorOn)
{
    if (sel.IsEmpty() || !controlsReady())
        return;
    if (sel.Items.size() == 1) {
        Dm->ControlsT->Locate(QStringLiteral("ID"), sel.Items.front().ID);
        if (inspectorOn)
            actions_.Inspector().Bind(sel.IDs());
        return;
    }
    if (!Dm->MemControlsT)
        return;
    ResetMemControls(*Dm->MemControlsT, *Dm->ControlsT);
    // With the inspector on it merges the rows and chooses its own.
    if (inspectorOn)
        actions_.Inspector().Bind(sel.IDs());
}

// Only the first selected control is edited. Its row is in edit state while the dialog is open and
// is posted or cancelled in the callback, so nothing else should move ControlsT's cursor in
// between.
void TDesignCommands::cyResizer1DblClick(const TDesignSelection &sel, std::function<void(bool ok)> done)
{
    if (!done)
        done = [](bool) {};
    if (sel.IsEmpty() || !locateControl(sel.Items.front().ID)) {
        done(false);
        return;
    }
    TDataSet &c = *Dm->ControlsT;
    const QString prefix = ControlName(c).left(3);
    const TPropertyDialog dialog = DialogForName(prefix);
    // An unknown prefix counts as cancelled: nothing opens, nothing changes.
    if (dialog == TPropertyDialog::None || !opener_) {
        done(false);
        return;
    }
    const int id = sel.Items.front().ID;
    c.Edit();
    opener_->Open(dialog, c, [this, done, prefix, id](bool ok) mutable {
        TDataSet &c = *Dm->ControlsT;
        TDesignerView *view = actions_.View();
        if (ok) {
            // The control is freed and rebuilt below, so the selection must let go of it first.
            view->ClearSelection();
            // `ok` now tells whether the row was saved, not just whether the dialog was accepted;
            // a failed post skips the rebuild and is passed on as false.
            ok = step(QStringLiteral("Objektum módosítása: ") + prefix, [&] { c.Post(); });
            // Freed and built again from its row, with what a page control
            // or chart holds (page controls are named as text controls
            // here, so the prefix cannot tell them).
            if (ok && core()->MapScreens)
                core()->MapScreens->FollowControlRows({}, {id}, {}, {});
        }
        if (c.State() != DataSetState::Browse)
            c.Cancel();
        // The z-order and the overlay are also set up again after a cancel.
        core()->ReZorder();
        view->DeactivateOverlay();
        view->ActivateOverlay();
        if (ok)
            core()->FindGrafikonIDs(true);
        done(ok);
    });
}

bool TDesignCommands::AlignBtnClick(const QString &name, const TDesignSelection &sel, QSize parentSize,
                                    const std::function<void(const QList<QRect> &)> &move)
{
    const TAlignButton *b = AlignButton(name);
    if (!b || sel.IsEmpty())
        return false;
    TAlignInput in;
    in.parentSize = parentSize;
    for (const TDesignItem &it : sel.Items) {
        // sameParent stays true only if each control shares parent, parent ID and page with the
        // first one; one exception is enough to turn it off for the whole selection.
        in.rects << it.Rect;
        in.sameParent = in.sameParent && it.Parent == sel.Items.front().Parent &&
                        it.ParentID == sel.Items.front().ParentID && it.PageIndex == sel.Items.front().PageIndex;
    }
    // Moving and saving are in the same step, so undo takes back the stored positions together.
    // Without `move` the controls stay put and their present positions are saved.
    const bool done = step(QString::fromUtf8(b->undoTitle), [&] {
        if (move)
            move(AlignRects(b->op, in));
        core()->SavePositions();
    });
    core()->FindGrafikonIDs(true);
    return done;
}

// Renumbers the selected controls beyond the current extreme and keeps the order of the selection.
// For A, B, C and a highest value of 10, to the front gives 11, 12 and 13; with a lowest value of
// 1, to the back gives C 0, B -1 and A -2, so C is above A both times.
TDesignTouched TDesignCommands::stack(const TDesignSelection &sel, bool toFront)
{
    TDesignTouched touched;
    if (sel.IsEmpty() || !controlsReady())
        return touched;
    const QString title = toFront ? QStringLiteral("Előrehoz") : QStringLiteral("Hátraküldés");
    const bool ok = step(title, [&] {
        int z = toFront ? Dm->MaxMapZOrder(sel.MapID) : Dm->MinMapZOrder(sel.MapID);
        const int n = int(sel.Items.size());
        TDataSet &c = *Dm->ControlsT;
        for (int k = 0; k < n; ++k) {
            // To the back from the last selected, so the first ends lowest.
            const int id = sel.Items[toFront ? k : n - 1 - k].ID;
            // A control whose row is gone is passed over without using up a z-order.
            if (!c.Locate(QStringLiteral("ID"), id))
                continue;
            z += toFront ? 1 : -1;
            c.Edit();
            F(c, "Zorder")->SetAsInteger(z);
            c.Post();
            touched.Changed << id;
        }
    });
    // After a rollback no row has changed, but the map ID is still returned and the map is still
    // put in order below.
    if (!ok)
        touched.Changed.clear();
    touched.MapIDs << sel.MapID;
    core()->ReZorder();
    actions_.View()->RepaintOverlay();
    core()->FindGrafikonIDs(true);
    return touched;
}

TDesignTouched TDesignCommands::toolSendToBackBtnClick(const TDesignSelection &sel) { return stack(sel, false); }
TDesignTouched TDesignCommands::toolBringToFrontBtnClick(const TDesignSelection &sel) { return stack(sel, true); }

void TDesignCommands::DuplikacioMenuClick(const TDesignSelection &sel, std::function<void(const TDesignTouched &)> done)
{
    if (!done)
        done = [](const TDesignTouched &) {};
    if (!core()->TervezoModStatus)
        return done({});
    if (sel.Items.size() != 1) {
        ShowMessage(QStringLiteral("Csak egy objektumot lehet duplikálni"));
        return done({});
    }
    if (!DuplikalDialog || !Dm)
        return done({});
    // Copied out of `sel`, because the dialog's callback may run when the caller's selection no
    // longer exists or has changed.
    const int sourceID = sel.Items.front().ID;
    const int mapID = sel.MapID;
    DuplikalDialog([this, done, sourceID, mapID](bool accepted) {
        TDesignTouched touched;
        if (!accepted)
            return done(touched);
        TDuplaParams p;
        try {
            // Read only after the dialog is accepted, so the values are those it left in the
            // database. If they cannot be read, no undo step is started.
            p = ReadDuplaParams(Dm->Connection);
        } catch (const std::exception &e) {
            core()->WErrorInfo(ExceptionText(e));
            return done(touched);
        }
        // The map and the variables it may make are both kept for the undo.
        const bool ok = step(QStringLiteral("Duplikálás"), [&] {
            // The state of the variables has to be saved before DuplicateControl adds to them.
            // Every value except "N" counts as duplicating with variables.
            if (p.WithVar != QLatin1String("N"))
                actions_.History().MakeUndoValues(QStringLiteral("Duplikálás"));
            if (controlsReady())
                touched.Added = DuplicateControl(*Dm, *core()->Vars, sourceID, p).newControlIDs;
        });
        if (!ok)
            touched.Added.clear();
        touched.MapIDs << mapID;
        core()->ReDrawBtnClick();
        actions_.View()->RepaintOverlay();
        core()->FindGrafikonIDs(true);
        done(touched);
    });
}

} // namespace tv
