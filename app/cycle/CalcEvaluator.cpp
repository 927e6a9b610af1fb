/*
 * Evaluates expression texts and turns each way they can fail into a program message. CalcValueOf
 * passes the text to the binder, maps the returned status to a value, an outcome and messages, and
 * keeps the result in last_, from which strCalcResult reads. ExpandAlarmText runs CalcValueOf for
 * each braced part and takes that result text, so the two calls belong together. GetVarListFromExp
 * evaluates nothing; it only sorts the names found in an expression by class.
 */
#include "app/cycle/CalcEvaluator.h"
#include "expression/BraceText.h"

#include "common/ErrorLine.h"

#include <new>

namespace tv {

TCalcEvaluator::TCalcEvaluator(TArtFormula &calc, TProgramNames &names, int cacheCapacity)
    : names_(names), binder_(calc, names, cacheCapacity)
{
}

void TCalcEvaluator::AppendUnknown(QString &unknown, const QString &message)
{
    // Adding "a", "b" and "a" again gives "a; b": a repeated message does not lengthen the text.
    if (unknown.contains(message))
        return;
    if (!unknown.isEmpty())
        unknown += QStringLiteral("; ");
    unknown += message;
}

double TCalcEvaluator::CalcValueOf(const QString &OName, const QString &VName, QString &Unknown, const QString &s,
                                   TCalcOutcome *outcome, TFormulaBinder::THandle *held)
{
    TCalcOutcome local;
    TCalcOutcome &o = outcome ? *outcome : local;
    o = TCalcOutcome();
    // With no callback set, the program counts as not in designer mode and the map page as shown,
    // so errors are displayed.
    const bool designer = DesignerMode && DesignerMode();
    const bool mapShown = !MapTabShown || MapTabShown();
    auto show = [&](const QString &t) {
        if (ShowError)
            ShowError(t);
        else
            ErrorInfo(t);
    };
    auto add = [&](const QString &m) {
        AppendUnknown(Unknown, m);
        o.reported = true;
    };
    QString notes;
    TBoundResult r;
    try {
        r = binder_.Evaluate(s, notes, held);
    } catch (const std::bad_alloc &) {
        // bad_alloc is itself a std::exception; without this clause, lack of memory would be
        // reported as a failed formula.
        throw;
    } catch (const std::exception &e) {
        r.status = TBoundResult::RunError;
        r.message = QString::fromUtf8(e.what());
    }
    switch (r.status) {
    case TBoundResult::Empty:
        // An empty expression is no failure: it gives 0, adds no message and replaces last_, so no
        // earlier result text remains.
        last_ = TBoundResult();
        last_.resultIsNumber = true;
        return 0;
    case TBoundResult::UnknownName:
        // An unknown name or a failed look-up leaves last_ as it was. After a failed outcome
        // strCalcResult may therefore still belong to an earlier expression, so check failed
        // first.
        o.failed = true;
        add(QStringLiteral("Ismeretlen változó: ") + r.name);
        return 0;
    case TBoundResult::LookupError:
        o.failed = true;
        add(QStringLiteral("Változó kereséskor hiba: ") + r.message + QLatin1Char(' ') + r.name);
        return 0;
    case TBoundResult::CompileError:
    case TBoundResult::RunError: {
        last_ = r;
        o.failed = true;
        // A run failure, including an exception caught above, still counts as compiled; only a
        // CompileError clears the flag.
        o.compiled = r.status != TBoundResult::CompileError;
        const QString m = QStringLiteral("Hiba változó kiszámításakor! ") + r.message + QLatin1Char(' ') + OName +
                          QLatin1Char(' ') + VName + QLatin1Char('=') + s;
        add(m);
        if (!designer && mapShown)
            show(m);
        return 0;
    }
    case TBoundResult::NotNumber: {
        last_ = r;
        o.failed = true;
        const QString m = QStringLiteral("Hibás eredmény: ") + s + QStringLiteral("; ") + r.ResultText();
        add(m);
        // Unlike compile and run errors, a result that is no number is shown whichever page is
        // open.
        if (!designer)
            show(m);
        return 0;
    }
    case TBoundResult::Ok:
        break;
    }
    last_ = r;
    // look-up notes (no value, PLC error) are reported whatever page is shown;
    // they do not make the value fail
    if (!notes.isEmpty() && !designer)
        add(notes);
    return r.value;
}

void TCalcEvaluator::GetVarListFromExp(const QString &VName, QStringList &ExistLst, QStringList &SystemLst,
                                       QStringList &UnknownLst)
{
    const QString label = QStringLiteral("Hiba változó lista kigyűjtésekor: ");
    auto report = [this](const QString &m) {
        if (ShowError)
            ShowError(m);
        else
            ErrorInfo(m);
    };
    // Every failure is said: one of a name with that name, any other with
    // the whole text; the lists keep what was collected.
    try {
        ScanExpressionNames(VName, [&](int start, int length) {
            const QString name = VName.mid(start, length);
            try {
                // Names are appended without a duplicate check, so one the scan reports twice is
                // listed twice. Function names go into no list.
                switch (names_.Classify(name)) {
                case TProgramNames::Class::System: SystemLst << name; break;
                case TProgramNames::Class::Function: break;
                case TProgramNames::Class::Variable: ExistLst << name; break;
                case TProgramNames::Class::Unknown: UnknownLst << name; break;
                }
            } catch (const std::exception &e) {
                report(label + QString::fromUtf8(e.what()) + QLatin1Char(' ') + name);
            }
        });
    } catch (const std::exception &e) {
        report(label + QString::fromUtf8(e.what()) + QLatin1Char(' ') + VName);
    }
}

QString TCalcEvaluator::ExpandAlarmText(const QString &text)
{
    QString unknown;
    return ExpandBraces(text, [&](const QString &inner, QString &value) {
        // A variable holding text stands for its characters: they are never
        // handed to the engine, whatever braces or calls they contain.
        if (names_.VarText(inner.trimmed(), value))
            return true;
        TCalcOutcome o;
        CalcValueOf(QStringLiteral("Riasztás szöveg "), inner, unknown, inner, &o);
        // Returning false tells ExpandBraces that this part has no value. The messages gathered in
        // unknown are dropped here; only errors that CalcValueOf displays itself are seen.
        if (o.failed)
            return false;
        // Read directly after CalcValueOf, before another evaluation replaces last_.
        value = strCalcResult();
        return true;
    });
}

} // namespace tv
