/*
 * Resolves the names in expressions to values for the formula binder. Bind looks a name up once
 * and stores what it found in a TNameBinding, and ValueOf later reads the current value through
 * that binding without repeating the search where it can. Generation tells the holder of bindings
 * that the name list or the variables changed, so old bindings must not be used after it moves.
 * System names come first, then functions, then variables, so an earlier kind hides a later one of
 * the same name.
 */
#include "app/cycle/ProgramNames.h"

#include "common/Clock.h"
#include "database/vars/Var.h"

namespace tv {

namespace {
// Stored in TNameBinding::index by Bind and read back by ValueOf and Prefetch; it decides what ref
// means.
enum BindKind { kSystem = 1, kVar = 2, kPseudo = 3 };

QString One(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

const QLatin1String PlcErrorPrefix("sv_PlcError.");
} // namespace

// The order is fixed: SysVarValue selects by position. These 19 names take indexes 0 to 18, so the
// PLC entries begin at SysVarFirstPlc; a name added here shifts both.
TProgramNames::TProgramNames()
    : sysVars_{QStringLiteral("sv_Second"), QStringLiteral("sv_Minute"), QStringLiteral("sv_Hour"),
               QStringLiteral("sv_Day"), QStringLiteral("sv_Month"), QStringLiteral("sv_Year"),
               QStringLiteral("sv_Time"), QStringLiteral("sv_Date"), QStringLiteral("sv_DayOfTheWeek"),
               QStringLiteral("True"), QStringLiteral("False"), QStringLiteral("Igaz"),
               QStringLiteral("Hamis"), QStringLiteral("sv_AlarmRegister"), QStringLiteral("sv_Alarmed"),
               QStringLiteral("sv_NewAlarm"), QStringLiteral("sv_NyugtazniKell"), QStringLiteral("sv_PlcError"),
               QStringLiteral("sv_UnsentMails")}
{
}

void TProgramNames::SetPlcErrors(const QStringList &plcNames)
{
    // Runs downwards because removeAt moves the later entries. The prefix ends in a dot, so the
    // plain sv_PlcError at index 17 stays.
    for (int i = int(sysVars_.size()) - 1; i >= 10; --i)
        if (sysVars_[i].startsWith(PlcErrorPrefix))
            sysVars_.removeAt(i);
    for (const QString &n : plcNames)
        sysVars_ << PlcErrorPrefix + n;
    // Positions of the PLC names may have changed, and bindings hold positions, so the generation
    // must move.
    ++own_;
}

int TProgramNames::SysVarIndex(const QString &name) const
{
    for (int i = 0; i < int(sysVars_.size()); ++i)
        if (sysVars_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TProgramNames::SysVarValue(int index) const
{
    const QDateTime now = TClock::NowQ();
    const quint16 j = Source.JelzoW ? Source.JelzoW() : 0;
    switch (index) {
    case 0: return QString::number(now.time().second());
    case 1: return QString::number(now.time().minute());
    case 2: return QString::number(now.time().hour());
    case 3: return QString::number(now.date().day());
    case 4: return QString::number(now.date().month());
    case 5: return QString::number(now.date().year());
    case 6: return now.time().toString(QStringLiteral("HH:mm:ss"));
    case 7: return now.date().toString(QStringLiteral("yyyy.MM.dd."));
    case 8: return QString::number(now.date().dayOfWeek());
    case 9: case 11: return QStringLiteral("1");
    case 10: case 12: return QStringLiteral("0");
    case 13: return QString::number(j);
    // Single bits of the JelzoW word: a value of 5 gives "1" for sv_Alarmed and sv_NewAlarm and
    // "0" for sv_NyugtazniKell.
    case 14: return One(j & 1);
    case 15: return One(j & 4);
    case 16: return One(j & 8);
    case 17: {
        const int n = Source.PlcCount ? Source.PlcCount() : 0;
        // Source.PlcError must be set whenever PlcCount can return more than 0; it is called
        // without a test.
        for (int i = 0; i < n; ++i)
            if (Source.PlcError(i))
                return QStringLiteral("1");
        return QStringLiteral("0");
    }
    case 18: return QString::number(Source.UnSentMails ? Source.UnSentMails() : 0);
    default: {
        // a PLC that is no longer in the list counts as failing
        const int plc = index - SysVarFirstPlc;
        const int n = Source.PlcCount ? Source.PlcCount() : 0;
        // With two PLCs, index 20 gives plc 1 and asks PlcError(1); index 21 gives plc 2, which is
        // outside the list, and returns "1".
        return One(plc < 0 || plc >= n || Source.PlcError(plc));
    }
    }
}

TProgramNames::Class TProgramNames::Classify(const QString &name) const
{
    if (SysVarIndex(name) >= 0)
        return Class::System;
    if (IsFunction(name))
        return Class::Function;
    if (!vars_)
        return Class::Unknown;
    bool found = false;
    QString notes;
    // Only found matters here; the value and the notes are dropped.
    vars_->GetValueByName(name, found, notes);
    return found ? Class::Variable : Class::Unknown;
}

bool TProgramNames::VarText(const QString &name, QString &text) const
{
    // A system name hides a variable of the same name, as it does in Bind.
    if (!vars_ || SysVarIndex(name) >= 0)
        return false;
    const TVar *v = vars_->GetVarByName(name);
    if (!v || !v->Value.IsText())
        return false;
    text = v->Value.Text();
    return true;
}

TNameBinding TProgramNames::Bind(const QString &name)
{
    TNameBinding b;
    const int sys = SysVarIndex(name);
    if (sys >= 0) {
        b.kind = TNameBinding::Value;
        b.index = kSystem;
        // ref carries the list position itself, not an address; ValueOf casts it back and nothing
        // may dereference it.
        b.ref = reinterpret_cast<const void *>(quintptr(sys));
        return b;
    }
    if (IsFunction(name)) {
        b.kind = TNameBinding::PassThrough;
        return b;
    }
    if (!vars_)
        return b;
    if (TVar *v = vars_->GetVarByName(name)) {
        b.kind = TNameBinding::Value;
        b.index = kVar;
        b.ref = v;
        return b;
    }
    // No variable object has this name, but the list may still answer for it as a pseudo-name.
    // Such a binding has no ref, so ValueOf asks by name each time.
    bool found = false;
    QString notes;
    vars_->GetValueByName(name, found, notes);
    if (found) {
        b.kind = TNameBinding::Value;
        b.index = kPseudo;
    }
    return b;
}

void TProgramNames::ValueOf(const TNameBinding &b, const QString &name, TNameValue &out, QString &notes)
{
    switch (b.index) {
    case kSystem:
        out.text = SysVarValue(int(reinterpret_cast<quintptr>(b.ref)));
        return;
    case kVar: {
        const TVar *var = static_cast<const TVar *>(b.ref);
        // the common case without notes: a number of a PLC without error
        if (var->Value.IsNumber() && !var->PlcError) {
            out.isNumber = true;
            out.number = var->Value.Number();
            return;
        }
        TVarValue v;
        // Text values and variables of a failing PLC take this longer way, which can add to notes.
        vars_->ValueOfVar(static_cast<const TVar *>(b.ref), name, v, notes);
        if (v.IsNumber()) {
            out.isNumber = true;
            out.number = v.Number();
        } else {
            out.text = v.Text();
        }
        return;
    }
    default: {
        bool found = false;
        out.text = vars_->GetValueByName(name, found, notes);
        return;
    }
    }
}

void TProgramNames::Prefetch(const TNameBinding &b) const
{
    // the address only: the variable may be gone since the binding was made
    if (b.index == kVar)
        __builtin_prefetch(&static_cast<const TVar *>(b.ref)->Value);
}

quint64 TProgramNames::Generation() const
{
    // both counters only grow: their sum changes whenever either does
    return own_ + (vars_ ? vars_->Generation() : 0);
}

} // namespace tv
