// Button operations, jumps and the writes of check boxes, radio groups and
// dragged scales.
#include "maps/actions/MapActions.h"
#include "app/core/MainForm.h"
#include "app/cycle/Platform.h"
#include "common/DelphiFmt.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"
#include "database/tables/CodeSets.h"
#include "database/vars/Var.h"
#include "database/vars/WordCodec.h"
#include "maps/actions/EntryRules.h"
#include "charts/runtime/ChartPush.h"
#include "charts/runtime/MapChart.h"
#include "charts/runtime/ParGraf.h"
#include "plc/PlcForm.h"
#include <QHash>
#include <array>

namespace tv {

// Turns operators' clicks and drags on map controls into map jumps, menus, recipe commands and PLC
// writes. A handler finds the control's row by hit.ID and works on a copy of it, so the shared
// table may move on meanwhile. Ordinary writes go through writableVar, which reports an unusable
// variable, and then writeValue, which logs and sends. Bar colours and parameter curves have their
// own write paths, because they send several values at once.
QStringList CaptionLines(const QString &text);

namespace {
QString idText(int id) { return QStringLiteral(" ID:") + QString::number(id); }
// Words written by the stepping and latching buttons and the bar graph.
int word16(qint64 n) { return int(((n % 65536) + 65536) % 65536); }
} // namespace

// Both pointers are only stored, never deleted here, so the core and the views must outlive this
// object.
TMapActions::TMapActions(TMainForm *core, TActionViews *views) : core_(core), views_(views) {}

// Fills the row only when the data module is there, the table is open and the ID is found;
// otherwise it returns false and leaves the row as it was. It also moves the current record of the
// shared table.
bool TMapActions::locate(int id, TRowData &row) const
{
    TDataSet *t = Dm ? Dm->ControlsT : nullptr;
    if (!t || !t->Active() || !t->Locate(QStringLiteral("ID"), Variant(id)))
        return false;
    // Names are stored in lower case because TRowData::get lowers the name it looks for; a key
    // kept in mixed case would never be found.
    for (int k = 0; k < t->FieldCount(); ++k)
        row.v.insert(t->Fields(k)->FieldName().toLower(), t->Fields(k)->Value());
    return true;
}

bool TMapActions::allowed(const TRowData &row, const TControlHit &hit) const
{
    return core_->UserOkForComp(row.s("Rights"), hit.Control);
}

TVar *TMapActions::varByName(const TRowData &row, const QString &name, bool report) const
{
    TVar *v = core_->Vars->GetVarByName(name.trimmed());
    if (!v && report)
        core_->WErrorInfo(QStringLiteral("Nem található változó: ") + name.trimmed() + idText(row.ID()));
    return v;
}

// Null means either an unknown variable or one that takes no write. Both have been reported by
// then, so callers just return.
TVar *TMapActions::writableVar(const TRowData &row, const char *column) const
{
    TVar *v = varByName(row, row.s(column), true);
    if (v && !VarWritable(*v)) {
        core_->WErrorInfo(EntryText::OutOfType + QStringLiteral(" ") + v->VarName());
        return nullptr;
    }
    return v;
}

// With the simulator on, this is true even if the variable has no PLC form. Callers that need the
// form itself must test for it separately.
bool TMapActions::plcReachable(const TVar &v) const
{
    if (core_->PlcSimulator())
        return true;
    TPlcForm *plc = core_->GetPLCForm(v.PlcID);
    return plc && plc->Connected();
}

double TMapActions::calc(const TRowData &row, const QString &name, const QString &label,
                         const QString &expression) const
{
    QString err;
    return core_->MapCalcValueOf(name, label, err, expression);
}

// An empty reason means the write returned false; otherwise it holds the text of the exception.
void TMapActions::reportWriteFailed(const TVar &v, const QString &why)
{
    core_->WErrorInfo(QStringLiteral("A változó írása nem sikerült: ") + v.VarName() +
                      (why.isEmpty() ? QString() : QStringLiteral(" ") + why));
}

// The event line first, then the write; a write the runtime refuses is
// reported with the variable's name.
void TMapActions::writeValue(TVar &v, double value, const QString &event, const QString &text, double oldValue)
{
    // Logging comes first, so an attempt that then fails also leaves an event line. The caller
    // passes the old value, read before the write.
    LogUserValueChange(event, v.VarName(), text, oldValue, value);
    try {
        // A write can fail by returning false or by throwing a std::exception; both end on the
        // error line and the click handler goes on normally.
        if (!v.WriteVarToPlc(value))
            reportWriteFailed(v, QString());
    } catch (const std::exception &e) {
        reportWriteFailed(v, QString::fromUtf8(e.what()));
    }
}

void TMapActions::BitBtnReadOnlyClick(const TControlHit &hit)
{
    views_->ShowMyMessage(hit.Cursor, EntryText::NotModifiable);
}

// Runs one operation chosen by the row's ClickOperation. The numbers are not those of jump: a
// pop-up map is 3 here and 1 there.
void TMapActions::BitBtnClickClick(const TControlHit &hit)
{
    TRowData row;
    if (!locate(hit.ID, row))
        return;
    const int op = row.i("ClickOperation");
    // A null ClickOperation reads as 0, so a row without one acts as a stepping button.
    if (op < 0 || op > 14 || op == 7 || op == 8)
        return;
    // Only the operations that write a value ask for the rights (and a login).
    if ((op == 0 || op == 2 || op == 5) && !allowed(row, hit))
        return;
    switch (op) {
    case 0: {
        TVar *v = writableVar(row, "CaptionValue");
        if (!v)
            return;
        const QStringList captions = CaptionLines(row.s("Caption"));
        const int old = v->AsInteger();
        // The sum is made in 64 bits and wrapped to a word, so 65535 steps to 0 instead of leaving
        // the range.
        int n = word16(qint64(old) + 1);
        // A bit has two states, so 1 steps back to 0 even when the row has more captions.
        if ((v->VType == TValueTypeCode::Bit || v->VType == TValueTypeCode::Bit32) && n > 1)
            n = 0;
        // The captions set the cycle: with three of them the value runs 0, 1, 2, 0. Without
        // captions the button writes 0 each time and logs an empty text.
        if (n >= captions.size())
            n = 0;
        writeValue(*v, n, QStringLiteral("Vezérlő gomb kattintás"), n < captions.size() ? captions[n] : QString(),
                   old);
        break;
    }
    case 1:
        // A null ReadOnly reads as false, so such a row opens as editable.
        views_->ShowInfoForm(row.ID(), !row.b("ReadOnly"), row.s("Fejlec"), row.s("Caption"));
        break;
    case 2: {
        // Only the existence of the variable is checked here; whether it can take a write is
        // decided in TMenuLogic::Choose, after a row is picked.
        if (TVar *v = varByName(row, row.s("CaptionValue"), true))
            openMenu(row, *v, hit);
        break;
    }
    case 3: core_->PopupMap(false, row.i("PopupMap")); break;
    case 4: showChartTab(row.i("GrafikonID")); break;
    case 5: {
        TVar *v = writableVar(row, "CaptionValue");
        if (!v)
            return;
        // The value is an expression worked out at the click, rounded and wrapped to a word: 70000
        // becomes 4464 and -1 becomes 65535.
        const int n = word16(Round(calc(row, hit.Name, QStringLiteral("Értékmax."), row.s("CaptionValueMax"))));
        writeValue(*v, n, QStringLiteral("Választó gomb kattintás"), hit.Name, v->AsInteger());
        break;
    }
    case 6: OpenDocument(row.s("Caption")); break;
    case 9:
        // The recipe must be the table's current record before the command runs; an unknown
        // ReceptID does nothing.
        if (Dm->ReceptT->Locate(QStringLiteral("ID"), row.get("ReceptID")))
            core_->ReceptMentesBtnClick();
        break;
    case 10: loadRecipe(row); break;
    case 11:
        if (Dm->ReceptT->Locate(QStringLiteral("ID"), row.get("ReceptID")))
            core_->ReceptEditBtnClick();
        break;
    case 12: {
        const int urlap = row.i("UrlapID");
        // Queued, so the form opens from the event loop after this click has returned. The lambda
        // holds copies only, since row and hit are gone by then.
        QMetaObject::invokeMethod(core_, [core = core_, urlap] { core->WMShowUrlap(0, urlap); }, Qt::QueuedConnection);
        break;
    }
    case 13: core_->Nyugtazas(false); break;
    case 14:
        // For this operation the variable's name is in Caption, not in CaptionValue.
        if (TVar *v = varByName(row, row.s("Caption"), true))
            core_->PopupMap(true, v->ID);
        break;
    default: break;
    }
}

void TMapActions::loadRecipe(const TRowData &row)
{
    if (!Dm->ReceptT->Locate(QStringLiteral("ID"), row.get("ReceptID")))
        return;
    // When the row names a saved recipe that exists, both tables stand on the right records and
    // the reload starts at once. Otherwise the operator is asked to select one.
    if (!row.isNull("SaveReceptID") && Dm->SaveReceptT->Locate(QStringLiteral("ID"), row.get("SaveReceptID"))) {
        core_->ReceptReloadBtnClick();
        return;
    }
    // The reload is handed over as a callback, which captures only the core pointer because the
    // row may no longer exist when it runs.
    core_->SelectRecept([core = core_] { core->ReceptReloadBtnClick(); });
}

void TMapActions::openMenu(const TRowData &row, TVar &v, const TControlHit &hit)
{
    auto menu = std::make_shared<TMenuLogic>();
    // The menu keeps the variable's ID instead of a pointer; Choose looks the variable up again
    // when a row is picked.
    menu->Set(this, hit, row.ID(), v.ID, row.s("Rights"));
    const QStringList captions = CaptionLines(row.s("Caption"));
    const QStringList files = CaptionLines(row.s("Files"));
    // The longer list sets the number of rows, so three captions and five files give five rows,
    // the last two without a caption. A row's value is its index.
    const int count = int(std::max(captions.size(), files.size()));
    const int current = v.AsInteger();
    for (int i = 0; i < count; ++i) {
        menu->Rows << TMenuLogic::TRow{i < captions.size() ? captions[i] : QString(),
                                       i < files.size() ? files[i].trimmed() : QString(), i};
        // If the current value matches no row, Selected keeps its -1 and nothing is marked.
        if (i == current)
            menu->Selected = i;
    }
    views_->ShowMenu(menu);
}

// The chart page is brought forward even when the chart ID is unknown; only the choice of the tab
// is then left out.
void TMapActions::showChartTab(int grafikonID)
{
    emit core_->activePageRequested(QStringLiteral("GrafikonTab"));
    TDataSet *g = Dm ? Dm->GrafikonT : nullptr;
    if (g && g->Active() && g->Locate(QStringLiteral("ID"), Variant(grafikonID)))
        emit core_->chartTabRequested(g->FieldByName(QStringLiteral("Grafikon"))->AsString());
}

// Shared by JumpClick and ValueClick, which check the rights before calling it. Other numbers do
// nothing.
void TMapActions::jump(int op, const TRowData &row)
{
    switch (op) {
    case 1: core_->PopupMap(false, row.i("PopupMap")); break;
    case 2: showChartTab(row.i("GrafikonID")); break;
    case 3: OpenDocument(row.s("URL")); break;
    case 4:
        // Only an explicit false opens the chart named by PopupGrafikonID. A null counts as true
        // and leads to the variable found from the CaptionValue expression.
        if (!row.isNull("CaptionToPopup") && !row.b("CaptionToPopup")) {
            core_->PopupMap(true, row.i("PopupGrafikonID"));
        } else if (TVar *v = core_->Vars->GetVarByExp(row.s("CaptionValue"))) {
            core_->PopupMap(true, v->ID);
        }
        break;
    default: break;
    }
}

// Returns the index of the picture to show from now on; each refusal and each plain jump gives
// back the index it received.
int TMapActions::JumpClick(const TControlHit &hit)
{
    TRowData row;
    if (core_->TervezoModStatus || !locate(hit.ID, row))
        return hit.ImageIndex;
    const int op = row.i("ClickOperation");
    // Operation 5 steps the picture and so needs an image control. A null operation reads as 0 and
    // is turned away here.
    if (op < 1 || op > 5 || (op == 5 && !hit.IsImage) || !allowed(row, hit))
        return hit.ImageIndex;
    if (op != 5) {
        jump(op, row);
        return hit.ImageIndex;
    }
    // With three pictures, index 2 goes to 3 and wraps to 0.
    int next = hit.ImageIndex + 1;
    if (next >= hit.ImageCount)
        next = 0;
    // The shown picture becomes the row's constant, so the push keeps it.
    TDataSet *t = Dm->ControlsT;
    // The row is located again because the rights check may have moved the table, and Edit works
    // on the current record.
    if (t->Locate(QStringLiteral("ID"), Variant(hit.ID))) {
        t->Edit();
        t->FieldByName(QStringLiteral("CaptionValue"))->SetAsString(QString::number(next));
        t->Post();
    }
    return next;
}

// Jumps from read-only fields only, with operations 1 to 4; picture stepping belongs to JumpClick.
void TMapActions::ValueClick(const TControlHit &hit)
{
    TRowData row;
    if (core_->TervezoModStatus || !locate(hit.ID, row) || !row.b("ReadOnly"))
        return;
    const int op = row.i("ClickOperation");
    if (op >= 1 && op <= 4 && allowed(row, hit))
        jump(op, row);
}

// The check box fires before it toggles; the radio group after its choice.
// Both log under the check box's event name.
void TMapActions::CheckBox1Click(const TControlHit &hit) { writeChoice(hit, hit.Checked ? 0 : 1, QString()); }

void TMapActions::RadioGroup1Click(const TControlHit &hit) { writeChoice(hit, hit.Item, hit.ItemText); }

// The value is the new state: a check box showing checked sends 0, a radio group sends the index
// of the chosen item.
void TMapActions::writeChoice(const TControlHit &hit, int value, const QString &text)
{
    TRowData row;
    if (!locate(hit.ID, row) || !allowed(row, hit))
        return;
    if (TVar *v = writableVar(row, "CaptionValue"))
        writeValue(*v, value, QStringLiteral("Ellenőrző pipa kattintás"), text, v->AsInteger());
}

void TMapActions::BarGraphChange(const TControlHit &hit)
{
    const double position = hit.Position;
    TRowData row;
    if (!locate(hit.ID, row) || !allowed(row, hit))
        return;
    TVar *v = varByName(row, row.s("CaptionValue"), true);
    if (!v)
        return;
    // Colours are written through the form itself, so a missing form is refused here even when the
    // simulator makes plcReachable true.
    TPlcForm *plc = core_->GetPLCForm(v->PlcID);
    if (!plc || !plcReachable(*v)) {
        core_->WErrorInfo(EntryText::PlcUnreachable + QStringLiteral(" ") + v->VarName());
        return;
    }
    if (hit.ColorBar) {
        const quint32 c = quint32(hit.BarColor);
        // The colour is split into three words, lowest byte first: 0xFF8040 gives 0x40, 0x80 and
        // 0xFF.
        const std::array<quint16, 3> rgb{quint16(c & 0xFF), quint16((c >> 8) & 0xFF), quint16((c >> 16) & 0xFF)};
        LogUserValueChange(QStringLiteral("Bárgráf kattintás"), v->VarName(), QString(), v->AsDouble(), position);
        if (!plc->WriteRegisters(quint16(v->FCode), quint16(v->WrModbusWordNo), rgb))
            reportWriteFailed(*v, QString());
        return;
    }
    // Checked only on this path, because the colour words above go straight to registers and use
    // neither the variable's type nor its scale.
    if (!VarWritable(*v)) {
        core_->WErrorInfo(EntryText::OutOfType + QStringLiteral(" ") + v->VarName());
        return;
    }
    const double old = v->AsDouble();
    LogUserValueChange(QStringLiteral("Bárgráf kattintás"), v->VarName(), QString(), old, position);
    try {
        // The dragged position is sent as a whole word, so 12.6 is written as 13.
        if (!v->WriteVarToPlc(word16(Round(position))))
            reportWriteFailed(*v, QString());
    } catch (const std::exception &e) {
        reportWriteFailed(*v, QString::fromUtf8(e.what()));
    }
}

void TMapActions::PCChange(const TControlHit &hit)
{
    TDataSet *t = Dm ? Dm->ControlsT : nullptr;
    if (!t || !t->Active() || !t->Locate(QStringLiteral("ID"), Variant(hit.ID)))
        return;
    TField *f = t->FieldByName(QStringLiteral("PageIndex"));
    // Choosing the page already stored causes no edit. A null field is not taken as page 0, so a
    // first choice of page 0 is still saved.
    if (!f->IsNull() && f->AsInteger() == hit.Item)
        return;
    t->Edit();
    f->SetAsInteger(hit.Item);
    t->Post();
}

// The parameter curve editor comes with the map charts; what "Mentés a
// PLC-be" hands back is written, value by value, into the chart's variables.
void TMapActions::ChartDblClick(const TControlHit &hit)
{
    TRowData row;
    if (!locate(hit.ID, row))
        return;
    if (row.b("ReadOnly")) {
        views_->ShowMyMessage(hit.Cursor, EntryText::ChartReadOnly);
        return;
    }
    if (!allowed(row, hit))
        return;
    // The lambda copies hit because the editor calls it after this method may have returned. Its
    // result tells the editor whether it may close.
    core_->EditParameterCurves(hit, [this, hit](const TParGrafTable &table, QPoint cursor) {
        return writeCurves(hit, table, cursor);
    });
}

// Everything is checked before the first write: a refused value or an
// unreachable PLC writes nothing and keeps the editor open.
bool TMapActions::writeCurves(const TControlHit &hit, const TParGrafTable &table, QPoint cursor)
{
    TRowData row;
    // If the row has gone there is nothing to write to, so the editor is allowed to close.
    if (!locate(hit.ID, row))
        return true;
    if (table.Kind != 0 && table.Kind != 1)
        return true;
    if (table.Unread) {
        views_->ShowMyMessage(cursor, ParGrafText::BadData);
        return false;
    }
    // Asked again here because the login may have changed while the editor was open.
    if (!allowed(row, hit))
        return false;
    const QList<double> values = ParGrafValues(table);
    // Variables and values are paired by position, and the loops below index values by the
    // variable's place. The variable list must therefore never be longer than the value list.
    const QList<TVar *> vars =
        MapChartVariables(*core_->Vars, row.s("Alignment").trimmed().toInt(), int(values.size()), row.b("VarsInBlock"));
    for (int i = 0; i < vars.size(); ++i)
        if (!FitsVarType(*vars[i], values[i])) {
            views_->ShowMyMessage(cursor, EntryText::OutOfType + QStringLiteral(" ") + vars[i]->VarName());
            return false;
        }
    for (TVar *v : vars)
        if (!plcReachable(*v)) {
            views_->ShowMyMessage(cursor, EntryText::PlcUnreachable);
            return false;
        }
    for (int i = 0; i < vars.size(); ++i) {
        TVar &v = *vars[i];
        double old = 0;
        // Only a changed or unreadable old value is logged, but each value is written: ten points
        // with one change give one event line and ten writes.
        if (!ChartValueOf(&v, old) || old != values[i])
            LogUserValueChange(QStringLiteral("Paraméter görbe módosítás"), v.VarName(), QString(), v.AsDouble(),
                               values[i]);
        // A failed write is reported and the loop goes on with the next variable; values already
        // sent stay written.
        try {
            if (!v.WriteVarToPlc(values[i]))
                reportWriteFailed(v, QString());
        } catch (const std::exception &e) {
            reportWriteFailed(v, QString::fromUtf8(e.what()));
        }
    }
    return true;
}

// Asked before a calendar edit; CalendarChanged only logs the result and checks nothing itself.
bool TMapActions::CalendarChangeCheck(const TControlHit &hit)
{
    TRowData row;
    return locate(hit.ID, row) && allowed(row, hit);
}

void TMapActions::CalendarChanged(const TControlHit &, const QString &dayText, const QString &kind)
{
    LogUserEvent(QStringLiteral("Naptár módosítás: ") + dayText + QStringLiteral(" ") + kind);
}

void TMapActions::CalendarEnter(const TControlHit &hit) { views_->ReloadCalendar(hit.Control); }

} // namespace tv
