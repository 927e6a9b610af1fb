/*
 * Carries out the user's edits of chart definitions and their lines: creating, changing, deleting
 * and reordering them, with the rights checks, the user log and the refresh that follows. The
 * buttons of the settings page and of the chart tab share newDefinition and deleteDefinition,
 * where a flag selects the extra steps of the chart tab. The datasets belong to Dm, so the current
 * row of GrafikonT or GrafikonLinesT decides what most actions work on. Line edits go through the
 * variable finder, whose answer arrives in a callback that finds its record again by ID.
 */
#include "charts/runtime/GrafikonDefs.h"
#include "charts/runtime/GrafikonPage.h"
#include "common/ErrorLine.h"
#include "common/UiHooks.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/RowSwap.h"
#include "database/TorzsEdit.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"
#include "database/tables/ChartTabs.h"
#include "settings/runtime/VarFindOpener.h"

namespace tv {

namespace {
TField *F(const TDataSet &ds, const char *name) { return ds.FieldByName(QLatin1String(name)); }
// A dataset that is null and one that is closed count the same, so callers need no separate null
// test.
bool open(TDataSet *ds) { return ds && ds->Active(); }
const QString OneMustStay = QStringLiteral("Egy grafikon oldal muszáj hogy maradjon!");

// Text that is no whole number counts as level 0: " 3 " gives 3, while an empty text or "abc"
// gives 0.
int level(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

QString lineName(const TDataSet &lines)
{
    const QString shown = F(lines, "ValueName")->AsString();
    return shown.isEmpty() ? F(lines, "ValueID")->AsString() : shown;
}

// Takes the chart's name from the current row of GrafikonT, so that row must be the chart owning
// the line.
void logLine(const char *what, const TDataSet &lines)
{
    LogUserEvent(QStringLiteral("Grafikon vonal ") + QString::fromUtf8(what) + QStringLiteral(": ") +
                 GrafikonLogName(*Dm->GrafikonT) + QStringLiteral(", ") + lineName(lines));
}

// The picker's line record field by field into the line being edited.
void copyLine(TDataSet &l, const TVarFindLine &s, int valueId)
{
    // The setters need the dataset in insert or edit state; the callers do the Append or Edit
    // before and the Post after.
    F(l, "Color")->SetAsInteger(s.Color);
    F(l, "LineStyle")->SetAsInteger(s.LineStyle);
    F(l, "LineWidth")->SetAsInteger(s.LineWidth);
    F(l, "LeftAxis")->SetAsBoolean(s.LeftAxis);
    F(l, "Offset")->SetAsFloat(s.Offset);
    F(l, "Smooth")->SetAsBoolean(s.Smooth);
    F(l, "Average")->SetAsInteger(s.Average);
    F(l, "TimeOffset")->SetAsFloat(s.TimeOffset);
    F(l, "Stair")->SetAsBoolean(s.Stair);
    F(l, "Invert")->SetAsBoolean(s.Invert);
    F(l, "GStyle")->SetAsInteger(s.GStyle);
    F(l, "EmphaSized")->SetAsBoolean(s.Emphasized);
    F(l, "ValueID")->SetAsInteger(valueId);
}

// The reverse of copyLine, without ValueID, which reaches the finder as PreselectID. A field added
// to one of the two belongs in the other as well, or changing a line would overwrite it with the
// default of TVarFindLine.
TVarFindLine lineOf(const TDataSet &l)
{
    TVarFindLine s;
    s.Color = TColor(F(l, "Color")->AsInteger());
    s.LineStyle = int(F(l, "LineStyle")->AsInteger());
    s.LineWidth = int(F(l, "LineWidth")->AsInteger());
    s.LeftAxis = F(l, "LeftAxis")->AsBoolean();
    s.Offset = F(l, "Offset")->AsFloat();
    s.Smooth = F(l, "Smooth")->AsBoolean();
    s.Average = int(F(l, "Average")->AsInteger());
    s.TimeOffset = F(l, "TimeOffset")->AsFloat();
    s.Stair = F(l, "Stair")->AsBoolean();
    s.Invert = F(l, "Invert")->AsBoolean();
    s.GStyle = int(F(l, "GStyle")->AsInteger());
    s.Emphasized = F(l, "EmphaSized")->AsBoolean();
    return s;
}

// Cleared on every way out of the record editor.
struct TInsertingFlag {
    bool &flag;
    explicit TInsertingFlag(bool &f) : flag(f) { flag = true; }
    ~TInsertingFlag() { flag = false; }
};
} // namespace

// A chart without a name appears in the log by its key, such as "ID:7".
QString GrafikonLogName(const TDataSet &g)
{
    const QString name = F(g, "Grafikon")->AsString();
    return name.isEmpty() ? QStringLiteral("ID:") + F(g, "ID")->AsString() : name;
}

TGrafikonDefs::TGrafikonDefs(TGrafikonPage *page, QObject *parent) : QObject(parent), page_(page) {}

bool TGrafikonDefs::admin() const
{
    // Without the hook installed the answer is no, and the user sees the message.
    if (Host.Admin100 && Host.Admin100())
        return true;
    ErrorInfo(QStringLiteral("Ehhez nincs jogosultsága."));
    return false;
}

bool TGrafikonDefs::DeleteAllowed() const
{
    if (!Dm || !open(Dm->GrafikonT) || Dm->GrafikonT->IsEmpty())
        return false;
    // A missing hook yields an empty text, which is level 0, so only charts needing level 0 or
    // less can then be deleted.
    return ChartRightsReach(Host.UserRights ? Host.UserRights() : QString(), F(*Dm->GrafikonT, "Rights")->AsString());
}

// Compares as numbers, not as text: "10" reaches "9". An empty requirement is level 0, which a
// user with empty rights reaches too.
bool ChartRightsReach(const QString &userRights, const QString &needed) { return level(userRights) >= level(needed); }

// Refills TreeGrafQ with the top-level charts, leaving out the focused one so that it is not
// listed for itself. With no focused record, or one without an ID yet, all top-level charts are
// listed.
void TGrafikonDefs::SetGrafikonViewFocusedRecordChanged()
{
    if (!Dm || !Dm->TreeGrafQ || !open(Dm->GrafikonT))
        return;
    TSqlQuery &q = *Dm->TreeGrafQ;
    const Variant id = Dm->GrafikonT->IsEmpty() ? Variant() : F(*Dm->GrafikonT, "ID")->Value();
    const bool all = id.isNull();
    const int key = all ? -1 : int(id.toInt());
    // Focus changes that would give the same statement end here and spare a query.
    if (q.Active() && all == treeStatementAll_ && key == treeId_)
        return;
    try {
        q.Close();
        q.ClearParams();
        if (all) {
            q.SetSQL(QStringLiteral("select id, grafikon from grafikon where tree is null"));
        } else {
            q.SetSQL(QStringLiteral("select id, grafikon from grafikon where tree is null and id <> :id"));
            q.SetParam(QStringLiteral("id"), Variant(key));
        }
        q.Open();
        // Remembered only after Open succeeded, so the early return above does not take a failed
        // statement for the loaded one.
        treeStatementAll_ = all;
        treeId_ = key;
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba grafikon fa készítésekor. ") + ExceptionText(e));
    }
}

bool TGrafikonDefs::newDefinition(bool chartTab)
{
    if (!Dm || !open(Dm->GrafikonT))
        return false;
    bool saved = false;
    {
        // The inner block ends the flag's life right after the record editor, so the log, the
        // renumbering and the tree below run with GrafikonInserting false again.
        TInsertingFlag inserting(page_->GrafikonInserting);
        saved = TorzsNewRecord(Dm->GrafikonT);
    }
    // The editor was left without saving: nothing is logged or rebuilt.
    if (!saved)
        return false;
    LogUserEvent(QStringLiteral("Grafikon létrehozás: ") + GrafikonLogName(*Dm->GrafikonT));
    Dm->GrafikonRendezes();
    if (chartTab && Host.CreateTree)
        Host.CreateTree();
    if (Host.SelectLastTab)
        Host.SelectLastTab();
    // Only the chart tab goes on to show the new chart, the last one, and asks for the settings
    // panel to open.
    if (chartTab) {
        page_->GrafikonLastBtnClick(true);
        emit setPanelOpenRequested();
    }
    return true;
}

// admin comes first, so a refused user gets the message and no editor opens. The chart tab's
// button below makes no such check.
bool TGrafikonDefs::UjGrafikonBtnClick() { return admin() && newDefinition(false); }
bool TGrafikonDefs::UjGrafikonBtn2Click() { return newDefinition(true); }

bool TGrafikonDefs::ModGrafikonBtnClick()
{
    if (!admin() || !Dm || !open(Dm->GrafikonT) || Dm->GrafikonT->IsEmpty())
        return false;
    if (!TorzsEditRecord(Dm->GrafikonT))
        return false;
    LogUserEvent(QStringLiteral("Grafikon módosítás: ") + GrafikonLogName(*Dm->GrafikonT));
    return true;
}

// Asks, deletes the current chart with its lines in one transaction, then brings the datasets back
// in step with the database. Returns false with nothing deleted when it is the last chart tab,
// when the question is not confirmed or when a statement fails.
bool TGrafikonDefs::deleteDefinition(bool chartTab)
{
    if (!Dm || !open(Dm->GrafikonT) || Dm->GrafikonT->IsEmpty())
        return false;
    TDataSet &g = *Dm->GrafikonT;
    // Tree-only rows are no chart pages: the tabs count.
    if (ChartTabs(g).size() < 2) {
        UserPrompt().ShowMessage(OneMustStay);
        return false;
    }
    if (UserPrompt().MessageBoxFlags(TorzsDeleteQuestion(&g), QStringLiteral("Record törlés!"), 0x3 | 0x20 | 0x100) != 6)
        return false;
    // Key and name are read now, because after the Requery the current row is another chart and
    // the log still needs the name.
    const int id = int(F(g, "ID")->AsInteger());
    const QString name = GrafikonLogName(g);
    // The definition and its lines go together or not at all.
    TConnection *c = Dm->ConnectData;
    try {
        c->BeginTrans();
        // The lines go first, while the chart they refer to still exists.
        c->Execute(QStringLiteral("delete from GrafikonLines where GrafikonID=?"), {id});
        c->Execute(QStringLiteral("delete from Grafikon where ID=?"), {id});
        c->CommitTrans();
    } catch (const std::exception &e) {
        // The rollback can fail as well, for instance when the transaction never began. That
        // second error is swallowed so that the first one, the real cause, is reported.
        try {
            c->RollbackTrans();
        } catch (const std::exception &) {
        }
        ErrorInfo(QStringLiteral("Hiba a grafikon törlésekor. ") + ExceptionText(e));
        return false;
    }
    const int recNo = g.RecNo();
    g.Requery();
    // Keeps the position: after deleting row 2 of 5 the former row 3 is current, and after
    // deleting row 5 of 5 the new last row, 4.
    g.SetRecNo(qMin(recNo, g.RecordCount()));
    // The lines were deleted past this dataset, by a statement on the connection, so it would
    // still hold them.
    if (open(Dm->GrafikonLinesT))
        Dm->GrafikonLinesT->Requery();
    LogUserEvent(QStringLiteral("Grafikon törlés: ") + name);
    Dm->GrafikonRendezes();
    if (chartTab && Host.CreateTree)
        Host.CreateTree();
    return true;
}

bool TGrafikonDefs::DelGrafikonBtnClick() { return admin() && deleteDefinition(false); }

bool TGrafikonDefs::DelGrafikonBtn2Click()
{
    // Unlike the settings page, the chart tab asks for the chart's own rights level, and refuses
    // without a message.
    if (!DeleteAllowed())
        return false;
    return deleteDefinition(true);
}

// Swaps the GIndex of the current chart with that of its neighbour. settingsTab decides only
// whether administrator rights are demanded.
bool TGrafikonDefs::moveDefinition(bool up, bool settingsTab)
{
    if ((settingsTab && !admin()) || !Dm || !open(Dm->GrafikonT) || Dm->GrafikonT->IsEmpty())
        return false;
    TDataSet &g = *Dm->GrafikonT;
    try {
        // A false result leaves without a log entry or renumbering, as there was no move to
        // record.
        if (!SwapWithNeighbour(g, *Dm->ConnectData, TableHome::SavedData, QStringLiteral("Grafikon"),
                               QStringLiteral("GIndex"), up))
            return false;
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba a grafikon mozgatásakor. ") + ExceptionText(e));
        return false;
    }
    LogUserEvent(QStringLiteral("Grafikon sorrend: ") + GrafikonLogName(g));
    Dm->GrafikonRendezes();
    return true;
}

bool TGrafikonDefs::BitBtn1Click()
{
    if (!admin() || !Dm || !Dm->ConnectData)
        return false;
    try {
        // The statement has no condition, so it moves the lines of every chart to the right axis,
        // not just those of the current one.
        Dm->ConnectData->Execute(QStringLiteral("Update GrafikonLines set LeftAxis=0"));
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("A jobb lépték megadása az összes vonalra nem sikerült. ") + ExceptionText(e));
        return false;
    }
    LogUserEvent(QStringLiteral("Jobb lépték minden grafikon vonalra."));
    if (open(Dm->GrafikonLinesT))
        Dm->GrafikonLinesT->Requery();
    rebuild();
    return true;
}

// Saves what is still being edited, the chart before its lines. A failure in one dataset does not
// keep the other from being posted, and an EAbort passes without a message. Dm must exist; the
// callers check it.
void TGrafikonDefs::postPending()
{
    for (TDataSet *ds : {static_cast<TDataSet *>(Dm->GrafikonT), static_cast<TDataSet *>(Dm->GrafikonLinesT)}) {
        if (!open(ds) || ds->State() == DataSetState::Browse)
            continue;
        try {
            ds->Post();
        } catch (const EAbort &) {
        } catch (const std::exception &e) {
            ErrorInfo(ExceptionText(e));
        }
    }
}

void TGrafikonDefs::rebuild()
{
    if (page_)
        page_->StartGrafikonBtnClick();
}

void TGrafikonDefs::GrafikonSetBtnClick(bool nowOpen)
{
    // Acts only on the call with nowOpen false; that is when pending edits are saved and the chart
    // is drawn again.
    if (nowOpen || !Dm)
        return;
    postPending();
    rebuild();
}

void TGrafikonDefs::GrafikonApplyBtnClick()
{
    if (!Dm)
        return;
    // Must come before the refresh and the Requery, which fetch the stored rows, so that they
    // bring back the values just edited.
    postPending();
    if (open(Dm->GrafikonT) && !Dm->GrafikonT->IsEmpty())
        Dm->GrafikonT->RefreshRow(F(*Dm->GrafikonT, "ID")->Value());
    if (open(Dm->GrafikonLinesT))
        Dm->GrafikonLinesT->Requery();
    rebuild();
    if (Host.CreateTree)
        Host.CreateTree();
}

// A missing Visible field, a null and a failed read all count as not shown, so no exception
// reaches the caller.
bool TGrafikonDefs::LineShown(const TDataSet &lines, int row)
{
    try {
        const TField *f = lines.FindField(QStringLiteral("Visible"));
        if (!f)
            return false;
        const Variant v = lines.FieldValue(row, f->Index());
        return !v.isNull() && v.toBool();
    } catch (const std::exception &) {
        return false;
    }
}

// Proposes the variable after the one on the last line, so that neighbouring variables can be
// added in turn. If the last line has ValueID 41, the result is 42 when SavedFieldsT has that ID,
// otherwise 41; without lines it is 0.
int TGrafikonDefs::NewLinePreselect(TDataSet &lines)
{
    if (!lines.Active() || lines.IsEmpty())
        return 0;
    const TField *f = lines.FindField(QStringLiteral("ValueID"));
    const int last = int(lines.FieldValue(lines.RecordCount() - 1, f->Index()).toInt());
    TDataSet *saved = Dm ? Dm->SavedFieldsT : nullptr;
    if (saved && saved->Active()) {
        const TDataSet::Bookmark keep = saved->GetBookmark();
        const bool next = saved->Locate(QStringLiteral("ID"), Variant(last + 1));
        // Locate moves the shared dataset, so its position is put back before either return.
        saved->GotoBookmark(keep);
        if (next)
            return last + 1;
    }
    return last;
}

bool TGrafikonDefs::GrafikonAddLineBtnClick()
{
    if (!Dm || !open(Dm->GrafikonT) || Dm->GrafikonT->IsEmpty() || !open(Dm->GrafikonLinesT))
        return false;
    TVarFindOptions o;
    o.Mode = TVarFindMode::Chart;
    o.ChartLineCount = Dm->GrafikonLinesT->RecordCount();
    o.PreselectID = NewLinePreselect(*Dm->GrafikonLinesT);
    // Captured by value, so the lines go to the chart the button was pressed on, even if another
    // one is current when the answer comes.
    const int chart = int(F(*Dm->GrafikonT, "ID")->AsInteger());
    return OpenVarFind(o, [chart](const TVarFindResult &r) {
        // Everything is checked again here, since the tests made before opening the finder need
        // not hold any more.
        if (!Dm || !open(Dm->GrafikonT) || !Dm->GrafikonT->Locate(QStringLiteral("ID"), Variant(chart)))
            return;
        TDataSet &l = *Dm->GrafikonLinesT;
        // Each picked variable becomes a line of its own, all with the same look from r.Line.
        for (const TVarFindPick &p : r.Picks) {
            try {
                l.Append();
                copyLine(l, r.Line, p.ID);
                l.Post();
                logLine("hozzáadás", l);
            } catch (const std::exception &e) {
                // Drops the half-filled record so the dataset does not stay in insert state. Lines
                // posted before the failure remain, and the remaining picks are not tried.
                if (l.State() != DataSetState::Browse)
                    l.Cancel();
                if (!dynamic_cast<const EAbort *>(&e))
                    ErrorInfo(ExceptionText(e));
                return;
            }
        }
    });
}

bool TGrafikonDefs::GrafikonModLineBtnClick()
{
    if (!Dm || !open(Dm->GrafikonLinesT) || Dm->GrafikonLinesT->IsEmpty())
        return false;
    TDataSet &l = *Dm->GrafikonLinesT;
    TVarFindOptions o;
    o.Mode = TVarFindMode::Chart;
    o.ChartLineCount = l.RecordCount();
    o.PreselectID = int(F(l, "ValueID")->AsInteger());
    // Tells the finder to start from the line's present settings, which come back in r.Line with
    // the user's changes.
    o.HasLine = true;
    o.InitialLine = lineOf(l);
    const int lineId = int(F(l, "ID")->AsInteger());
    return OpenVarFind(o, [lineId](const TVarFindResult &r) {
        if (!Dm || !open(Dm->GrafikonLinesT) || r.Picks.isEmpty())
            return;
        TDataSet &l = *Dm->GrafikonLinesT;
        // If the line has gone in the meantime, the answer is dropped.
        if (!l.Locate(QStringLiteral("ID"), Variant(lineId)))
            return;
        try {
            l.Edit();
            // One line holds one variable, so further picks are ignored.
            copyLine(l, r.Line, r.Picks.first().ID);
            l.Post();
            logLine("módosítás", l);
        } catch (const std::exception &e) {
            if (l.State() != DataSetState::Browse)
                l.Cancel();
            if (!dynamic_cast<const EAbort *>(&e))
                ErrorInfo(ExceptionText(e));
        }
    });
}

bool TGrafikonDefs::GrafikonDelLineBtnClick()
{
    if (!Dm || !open(Dm->GrafikonLinesT) || Dm->GrafikonLinesT->IsEmpty())
        return false;
    TDataSet &l = *Dm->GrafikonLinesT;
    // Read before the deletion, since afterwards the current row is no longer this line.
    const QString name = lineName(l);
    try {
        l.Delete();   // without a question
    } catch (const std::exception &e) {
        ErrorInfo(ExceptionText(e));
        return false;
    }
    LogUserEvent(QStringLiteral("Grafikon vonal törlés: ") + GrafikonLogName(*Dm->GrafikonT) + QStringLiteral(", ") + name);
    return true;
}

bool TGrafikonDefs::GrafLineUpBtnClick()
{
    if (!Dm || !open(Dm->GrafikonLinesT) || Dm->GrafikonLinesT->IsEmpty())
        return false;
    try {
        // The last argument is the direction, here up; the result is passed on, and a swap is not
        // logged, unlike one of charts.
        return SwapWithNeighbour(*Dm->GrafikonLinesT, *Dm->ConnectData, TableHome::SavedData,
                                 QStringLiteral("GrafikonLines"), QStringLiteral("LIndex"), true);
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba a grafikon vonal mozgatásakor. ") + ExceptionText(e));
        return false;
    }
}

} // namespace tv
