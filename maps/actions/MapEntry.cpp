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

// Places the entry windows on the screen, opens them for a variable and carries their values to
// the PLC. ModVarItem serves value displays and ModVarItem2 table cells; both choose the
// two-number entry for formats 0 to 8 and the key pad for the rest. Each window gets a shared
// logic object holding the variable's ID, the rights and the limits as they were at opening. On
// confirmation Ok checks the limits and passes the value to WriteEntry, which looks the variable
// up again; the menu's Choose does its own checks and write.
QPoint PlaceEntryWindow(const QRect &control, const QSize &window, const QRect &screen)
{
    int left = control.left();
    // QRect::right() is left + width - 1, hence the + 1 here and in the functions below. On a
    // screen 1920 wide, a 300 wide window at 1800 would end at 2100, so it moves to 1500.
    if (left + window.width() > screen.right() + 1)
        left = control.left() - window.width();
    int top = control.top() - window.height();
    if (top < screen.top())
        top = control.top() + control.height();
    return {left, top};
}

// The height is handled first because its shift to the right can push the pad over the edge. On a
// 1920 × 1080 screen a 300 × 400 pad at (1800, 800) is raised to 680 and moved to 1950, then set
// to 1920 - 600 = 1320.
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
    // The left and top limits are applied last, so a window larger than the screen still shows its
    // top-left corner.
    return {std::max(left, screen.left()), std::max(top, screen.top())};
}

// On a screen 1080 high, a button at 1000 puts a 187 high menu at 1020; it would end at 1207, so
// it is raised to 893.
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

// An unset limit gives an empty text, which leaves the label with its heading alone.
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
    // Tested before the rights, so a read-only field never asks for a login.
    if (row.b("ReadOnly")) {
        views_->ShowMyMessage(besideControl(hit), EntryText::ReadOnlyField);
        return;
    }
    if (!allowed(row, hit))
        return;
    TVar *v = core_->Vars->GetVarByName(row.s("CaptionValue").trimmed());
    // A CaptionValue that names no variable is passed on as ID 0, which ModVarItem answers with
    // the message for computed values.
    ModVarItem(v ? v->ID : 0, hit);
}

void TMapActions::showModValue(const TVar &v, int fmt, const TControlHit &hit, int tag, const QString &rights,
                               std::optional<qint64> min, std::optional<qint64> max, bool bothLabels)
{
    auto w = std::make_shared<TModValueLogic>();
    w->Set(this, hit, tag, v.ID, rights);
    w->Fmt = fmt;
    w->Minimum = min;
    w->Maximum = max;
    w->Info = v.LongName();
    // Table cells ask for both labels even without limits; a value display shows only those that
    // are set.
    if (min || bothLabels)
        w->MinText = QStringLiteral("Minimum:\n") + limitText(fmt, min);
    if (max || bothLabels)
        w->MaxText = QStringLiteral("Maximum:\n") + limitText(fmt, max);
    // The fields start from the current value, rounded to a whole number first: in format 0, 450
    // is 7 × 60 + 30 and shows as 7 and 30.
    DecodeTimeValue(fmt, Round(v.AsDouble()), w->Hour, w->Minute);
    views_->ShowModValue(w);
}

// Limits travel as text, empty for none, because the pad shows and steps them as text and Ok reads
// them back into numbers.
void TMapActions::showKeyPad(const TVar &v, const TControlHit &hit, int tag, const QString &rights,
                             const QString &text, const QString &min, const QString &max)
{
    auto w = std::make_shared<TKeyPadLogic>();
    w->Set(this, hit, tag, v.ID, rights);
    w->Info = v.Block + QStringLiteral(".") + v.ValueName;
    if (!v.FLongName.isEmpty())
        w->Info += QStringLiteral("\r") + v.FLongName;
    w->Text = text;
    w->Minimum = min;
    w->Maximum = max;
    views_->ShowKeyPad(w);
}

void TMapActions::ModVarItem(int varID, const TControlHit &hit)
{
    TRowData row;
    if (!locate(hit.ID, row))
        return;
    // ID 0 means no variable, so it is not looked up.
    TVar *v = varID ? core_->Vars->GetVarByID(varID) : nullptr;
    if (!v) {
        views_->ShowMyMessage(besideControl(hit), EntryText::Computed + QStringLiteral("\r\r") + row.s("CaptionValue"));
        return;
    }
    const int fmt = row.i("ValueFormat");
    // An empty column means no limit. Otherwise it is an expression, worked out once at opening,
    // so an open window keeps that limit even if the variables in it change.
    auto limit = [&](const char *column) {
        return row.s(column).isEmpty()
                   ? std::nullopt
                   : std::optional<double>(calc(row, hit.Name, QString::fromLatin1(column), row.s(column)));
    };
    const std::optional<double> min = limit("Minimum"), max = limit("Maximum");
    if (IsTimeFormat(fmt)) {
        auto rounded = [](std::optional<double> x) { return x ? std::optional<qint64>(Round(*x)) : std::nullopt; };
        showModValue(*v, fmt, hit, hit.ID, row.s("Rights"), rounded(min), rounded(max), false);
        return;
    }
    // A negative Decimals counts as 0. The value and both limits get the same number of decimals.
    const int decimals = std::max(0, row.i("Decimals"));
    auto text = [&](std::optional<double> x) { return x ? FormatDecimals(*x, decimals) : QString(); };
    showKeyPad(*v, hit, hit.ID, row.s("Rights"), FormatDecimals(v->AsDouble(), decimals), text(min), text(max));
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
        // The Tag is the variable's ID here, while ModVarItem passes the ID of the control's row.
        showModValue(*v, fmt, hit, v->ID, row.s("Rights"), min ? std::optional<qint64>(Round(*min)) : std::nullopt,
                     max ? std::optional<qint64>(Round(*max)) : std::nullopt, true);
        return;
    }
    // Hexadecimal formats are entered in decimal.
    const int shown = fmt >= 9 && fmt <= 14 ? -1 : fmt;
    auto text = [&](std::optional<double> x) { return x ? VarTypeStr(shown, *x) : QString(); };
    showKeyPad(*v, hit, v->ID, row.s("Rights"), VarTypeStr(shown, v->AsDouble()), text(min), text(max));
}

bool TMapActions::WriteEntry(int varID, double value, const QString &rights, const TControlHit &hit, QPoint cursor)
{
    // A modeless window can outlive a login: the rights are asked again.
    if (!core_->UserOkForComp(rights, hit.Control))
        return false;
    TVar *v = core_->Vars->GetVarByID(varID);
    if (!v) {
        // Returns true so that the window closes: without the variable, another try could not
        // succeed.
        core_->WErrorInfo(QStringLiteral("Nem található változó. ID:") + QString::number(varID));
        return true;
    }
    if (!FitsVarType(*v, value)) {
        views_->ShowMyMessage(cursor, EntryText::OutOfType);
        return false;
    }
    // The form is tested as well, because with the simulator on plcReachable is true without one.
    if (!plcReachable(*v) || !core_->GetPLCForm(v->PlcID)) {
        views_->ShowMyMessage(cursor, EntryText::PlcUnreachable);
        return false;
    }
    // A failed write is reported inside writeValue, so the window closes in that case too.
    writeValue(*v, value, QStringLiteral("Érték változó módosítás"), QString(), v->AsDouble());
    return true;
}

bool TKeyPadLogic::Ok(const QString &entry, QPoint cursor)
{
    const std::optional<double> value = ReadDotNumber(entry);
    // An unreadable entry goes to the error line and closes the window; nothing is written.
    if (!value) {
        Actions->Core()->WErrorInfo(QStringLiteral("'") + entry + QStringLiteral("' is not a valid floating point value"));
        return true;
    }
    if (!Maximum.trimmed().isEmpty()) {
        const auto mx = ReadDotNumber(Maximum);
        // A value equal to the limit is accepted. A maximum that is set but unreadable refuses the
        // entry, while an unreadable minimum below is ignored, as in LimitMarks.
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

// Limits are compared with this encoded number, so they must use the same format: 7:30 is 450 in
// format 0 and 730 in format 1.
qint64 TModValueLogic::GetTime(int h, int m) const { return EncodeTimeValue(Fmt, h, m); }
bool TModValueLogic::MinRed(int h, int m) const { return Minimum && GetTime(h, m) < *Minimum; }
bool TModValueLogic::MaxRed(int h, int m) const { return Maximum && GetTime(h, m) > *Maximum; }

bool TModValueLogic::Ok(int h, int m, QPoint cursor)
{
    const qint64 value = GetTime(h, m);
    // With format 0 and a maximum of 480, 8:00 gives 480 and passes, while 8:01 gives 481 and is
    // refused.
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
    // Covers the -1 of a menu without a selection.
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
    // A zero scale must be refused before the write below, which relies on the scale being divided
    // out again.
    if (!VarWritable(*v)) {
        core->WErrorInfo(EntryText::OutOfType + QStringLiteral(" ") + v->VarName());
        return false;
    }
    // Only the low word is sent, so a row value of -1 becomes 65535.
    const int value = Rows[index].AValue & 0xFFFF;
    LogUserValueChange(QStringLiteral("Menü gomb választás"), v->LongName(), Rows[index].Caption, v->AsDouble(), value);
    try {
        // Multiplied by Scale because values are divided by it on their way to PLC units: with a
        // scale of 0.1, row value 3 is passed as 0.3 and arrives as 3.
        if (!v->WriteVarToPlc(value * v->Scale))
            core->WErrorInfo(QStringLiteral("A változó írása nem sikerült: ") + v->VarName());
    } catch (const std::exception &e) {
        core->WErrorInfo(QStringLiteral("A változó írása nem sikerült: ") + v->VarName() + QStringLiteral(" ") +
                         QString::fromUtf8(e.what()));
    }
    return true;
}

} // namespace tv
