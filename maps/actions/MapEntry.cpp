// The value entry windows' logic: opening them for a value display or a
// table cell, their placement, and their writes.
#include "app/core/MainForm.h"
#include "common/DelphiFmt.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"
#include "database/tables/CodeSets.h"
#include "database/vars/Var.h"
#include "maps/actions/EntryRules.h"
#include "maps/actions/MapActions.h"
#include "maps/runtime/MapRuntime.h"
#include "plc/PlcForm.h"

namespace tv {

QPoint PlaceEntryWindow(const QRect &control, const QSize &window, const QRect &screen)
{
    int left = control.left();
    if (left + window.width() > screen.right() + 1)
        left = control.left() - window.width();
    int top = control.top() - window.height();
    if (top < screen.top())
        top = control.top() + control.height();
    return {left, top};
}

QPoint KeyPadOnScreen(QPoint pos, const QSize &window, const QRect &screen)
{
    int left = pos.x(), top = pos.y();
    if (top + window.height() > screen.bottom() + 1) {
        top = screen.bottom() + 1 - window.height();
        left += 150;
    }
    if (left + window.width() > screen.right() + 1)
        left = screen.right() + 1 - 2 * window.width();
    return {std::max(left, screen.left()), std::max(top, screen.top())};
}

QPoint KeepOnScreen(QPoint pos, const QSize &window, const QRect &screen)
{
    int left = std::min(pos.x(), screen.right() + 1 - window.width());
    int top = std::min(pos.y(), screen.bottom() + 1 - window.height());
    return {std::max(left, screen.left()), std::max(top, screen.top())};
}

QPoint PlaceMenu(const QRect &button, const QSize &window, const QRect &screen)
{
    int left = button.left() + 20, top = button.top() + 20;
    if (top + window.height() > screen.bottom() + 1)
        top = screen.bottom() + 1 - window.height();
    if (left + window.width() > screen.right() + 1)
        left = screen.right() + 1 - window.width();
    return {left, top};
}

namespace {
// Messages about the control go to its top-right corner.
QPoint besideControl(const TControlHit &hit) { return {hit.Screen.left() + hit.Screen.width(), hit.Screen.top()}; }

QString limitText(int fmt, std::optional<qint64> v)
{
    return v ? VarTypeStr(fmt, double(*v)) : QString();
}
} // namespace

void TMapActions::ValueDblClickDblClick(const TControlHit &hit)
{
    TRowData row;
    if (core_->TervezoModStatus || !locate(hit.ID, row))
        return;
    if (row.b("ReadOnly")) {
        views_->ShowMyMessage(besideControl(hit), EntryText::ReadOnlyField);
        return;
    }
    if (!allowed(row, hit))
        return;
    TVar *v = core_->Vars->GetVarByName(row.s("CaptionValue").trimmed());
    ModVarItem(v ? v->ID : 0, hit);
}

void TMapActions::ModVarItem(int varID, const TControlHit &hit)
{
    TRowData row;
    if (!locate(hit.ID, row))
        return;
    TVar *v = varID ? core_->Vars->GetVarByID(varID) : nullptr;
    if (!v) {
        views_->ShowMyMessage(besideControl(hit), EntryText::Computed + QStringLiteral("\r\r") + row.s("CaptionValue"));
        return;
    }
    const int fmt = row.i("ValueFormat");
    if (IsTimeFormat(fmt)) {
        auto w = std::make_shared<TModValueLogic>();
        w->Actions = this;
        w->Hit = hit;
        w->Tag = hit.ID;
        w->VarID = v->ID;
        w->Rights = row.s("Rights");
        w->Fmt = fmt;
        if (!row.s("Minimum").isEmpty())
            w->Minimum = Round(calc(row, hit.Name, QStringLiteral("Minimum"), row.s("Minimum")));
        if (!row.s("Maximum").isEmpty())
            w->Maximum = Round(calc(row, hit.Name, QStringLiteral("Maximum"), row.s("Maximum")));
        w->Info = v->LongName();
        if (w->Minimum)
            w->MinText = QStringLiteral("Minimum:\n") + limitText(fmt, w->Minimum);
        if (w->Maximum)
            w->MaxText = QStringLiteral("Maximum:\n") + limitText(fmt, w->Maximum);
        DecodeTimeValue(fmt, Round(v->AsDouble()), w->Hour, w->Minute);
        views_->ShowModValue(w);
        return;
    }
    auto w = std::make_shared<TKeyPadLogic>();
    w->Actions = this;
    w->Hit = hit;
    w->Tag = hit.ID;
    w->VarID = v->ID;
    w->Rights = row.s("Rights");
    w->Info = v->Block + QStringLiteral(".") + v->ValueName;
    if (!v->FLongName.isEmpty())
        w->Info += QStringLiteral("\r") + v->FLongName;
    const int decimals = std::max(0, row.i("Decimals"));
    w->Text = FormatDecimals(v->AsDouble(), decimals);
    if (!row.s("Minimum").isEmpty())
        w->Minimum = FormatDecimals(calc(row, hit.Name, QStringLiteral("Minimum"), row.s("Minimum")), decimals);
    if (!row.s("Maximum").isEmpty())
        w->Maximum = FormatDecimals(calc(row, hit.Name, QStringLiteral("Maximum"), row.s("Maximum")), decimals);
    views_->ShowKeyPad(w);
}

// A table cell: its own format and limits; rights are the calling control's.
void TMapActions::ModVarItem2(int varID, int fmt, const TControlHit &hit, std::optional<double> min,
                              std::optional<double> max)
{
    TRowData row;
    locate(hit.ID, row);
    TVar *v = varID ? core_->Vars->GetVarByID(varID) : nullptr;
    if (!v) {
        views_->ShowMyMessage(besideControl(hit), EntryText::Computed + QStringLiteral("\r\r") + row.s("CaptionValue"));
        return;
    }
    if (IsTimeFormat(fmt)) {
        auto w = std::make_shared<TModValueLogic>();
        w->Actions = this;
        w->Hit = hit;
        w->Tag = v->ID;
        w->VarID = v->ID;
        w->Rights = row.s("Rights");
        w->Fmt = fmt;
        if (min)
            w->Minimum = Round(*min);
        if (max)
            w->Maximum = Round(*max);
        w->Info = v->LongName();
        w->MinText = QStringLiteral("Minimum:\n") + limitText(fmt, w->Minimum);
        w->MaxText = QStringLiteral("Maximum:\n") + limitText(fmt, w->Maximum);
        DecodeTimeValue(fmt, Round(v->AsDouble()), w->Hour, w->Minute);
        views_->ShowModValue(w);
        return;
    }
    auto w = std::make_shared<TKeyPadLogic>();
    w->Actions = this;
    w->Hit = hit;
    w->Tag = v->ID;
    w->VarID = v->ID;
    w->Rights = row.s("Rights");
    w->Info = v->Block + QStringLiteral(".") + v->ValueName;
    if (!v->FLongName.isEmpty())
        w->Info += QStringLiteral("\r") + v->FLongName;
    // Hexadecimal formats are entered in decimal.
    const int shown = fmt >= 9 && fmt <= 14 ? -1 : fmt;
    w->Text = VarTypeStr(shown, v->AsDouble());
    w->Minimum = min ? VarTypeStr(shown, *min) : QString();
    w->Maximum = max ? VarTypeStr(shown, *max) : QString();
    views_->ShowKeyPad(w);
}

bool TMapActions::WriteEntry(int varID, double value, const QString &rights, const TControlHit &hit, QPoint cursor)
{
    // A modeless window can outlive a login: the rights are asked again.
    if (!core_->UserOkForComp(rights, hit.Control))
        return false;
    TVar *v = core_->Vars->GetVarByID(varID);
    if (!v) {
        core_->WErrorInfo(QStringLiteral("Nem található változó. ID:") + QString::number(varID));
        return true;
    }
    if (!FitsVarType(*v, value)) {
        views_->ShowMyMessage(cursor, EntryText::OutOfType);
        return false;
    }
    if (!plcReachable(*v) || !core_->GetPLCForm(v->PlcID)) {
        views_->ShowMyMessage(cursor, EntryText::PlcUnreachable);
        return false;
    }
    writeValue(*v, value, QStringLiteral("Érték változó módosítás"), QString(), v->AsDouble());
    return true;
}

bool TKeyPadLogic::Ok(const QString &entry, QPoint cursor)
{
    const std::optional<double> value = ReadDotNumber(entry);
    if (!value) {
        Actions->Core()->WErrorInfo(QStringLiteral("'") + entry + QStringLiteral("' is not a valid floating point value"));
        return true;
    }
    if (!Maximum.trimmed().isEmpty()) {
        const auto mx = ReadDotNumber(Maximum);
        if (!mx || *value > *mx) {
            Actions->Views()->ShowMyMessage(cursor, EntryText::AboveMaximum);
            return false;
        }
    }
    if (!Minimum.trimmed().isEmpty()) {
        const auto mn = ReadDotNumber(Minimum);
        if (mn && *value < *mn) {
            Actions->Views()->ShowMyMessage(cursor, EntryText::BelowMinimum);
            return false;
        }
    }
    return Actions->WriteEntry(VarID, *value, Rights, Hit, cursor);
}

qint64 TModValueLogic::GetTime(int h, int m) const { return EncodeTimeValue(Fmt, h, m); }
bool TModValueLogic::MinRed(int h, int m) const { return Minimum && GetTime(h, m) < *Minimum; }
bool TModValueLogic::MaxRed(int h, int m) const { return Maximum && GetTime(h, m) > *Maximum; }

bool TModValueLogic::Ok(int h, int m, QPoint cursor)
{
    const qint64 value = GetTime(h, m);
    if (Maximum && value > *Maximum) {
        Actions->Views()->ShowMyMessage(cursor, EntryText::TimeAboveMaximum + VarTypeStr(Fmt, double(*Maximum)));
        return false;
    }
    if (Minimum && value < *Minimum) {
        Actions->Views()->ShowMyMessage(cursor, EntryText::TimeBelowMinimum + VarTypeStr(Fmt, double(*Minimum)));
        return false;
    }
    return Actions->WriteEntry(VarID, double(value), Rights, Hit, cursor);
}

// The raw row value, unscaled, written as the variable's type and word order.
bool TMenuLogic::Choose(int index)
{
    if (index < 0 || index >= Rows.size())
        return false;
    TMainForm *core = Actions->Core();
    if (!core->UserOkForComp(Rights, Hit.Control))
        return false;
    TVar *v = core->Vars->GetVarByID(VarID);
    if (!v) {
        core->WErrorInfo(QStringLiteral("Nem található változó. ID:") + QString::number(VarID));
        return false;
    }
    if (!VarWritable(*v)) {
        core->WErrorInfo(EntryText::OutOfType + QStringLiteral(" ") + v->VarName());
        return false;
    }
    const int value = Rows[index].AValue & 0xFFFF;
    LogUserValueChange(QStringLiteral("Menü gomb választás"), v->LongName(), Rows[index].Caption, v->AsDouble(), value);
    try {
        if (!v->WriteVarToPlc(value * v->Scale))
            core->WErrorInfo(QStringLiteral("A változó írása nem sikerült: ") + v->VarName());
    } catch (const std::exception &e) {
        core->WErrorInfo(QStringLiteral("A változó írása nem sikerült: ") + v->VarName() + QStringLiteral(" ") +
                         QString::fromUtf8(e.what()));
    }
    return true;
}

} // namespace tv
