#pragma once
// The program's one evaluator (TMainForm.CalcValueOf and its companions):
// binds the program's names into an expression, runs it through the
// engine's cache and reports failures in the program's texts.

#include "app/cycle/ProgramNames.h"
#include "expression/FormulaBinder.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace tv {

class TArtFormula;

// How one evaluation ended.
struct TCalcOutcome {
    bool failed = false;     // no value: unknown name, compile or run failure, a text result
    bool compiled = true;    // false only when the engine rejects the text itself
    bool reported = false;   // something was added to Unknown (failure or note)
};

class TCalcEvaluator {
public:
    TCalcEvaluator(TArtFormula &calc, TProgramNames &names, int cacheCapacity = 16384);

    // Shown state of the main window the texts depend on.
    std::function<bool()> DesignerMode;
    std::function<bool()> MapTabShown;
    // The error line (TMainForm.WErrorInfo).
    std::function<void(const QString &)> ShowError;

    // Appends a message to Unknown unless it holds it already ("; " between).
    static void AppendUnknown(QString &unknown, const QString &message);

    // held: the caller's compiled code of s (see TFormulaBinder::Evaluate).
    double CalcValueOf(const QString &OName, const QString &VName, QString &Unknown, const QString &s,
                       TCalcOutcome *outcome = nullptr, TFormulaBinder::THandle *held = nullptr);
    // The engine's result text of the last computation.
    QString strCalcResult() const { return last_.ResultText(); }

    void GetVarListFromExp(const QString &VName, QStringList &ExistLst, QStringList &SystemLst,
                           QStringList &UnknownLst);
    // Each part in braces replaced by its value (a variable holding text by
    // that text as read); from the first failing part on the text stays as
    // written.
    QString ExpandAlarmText(const QString &text);

    TFormulaBinder &Binder() { return binder_; }

private:
    TProgramNames &names_;
    TFormulaBinder binder_;
    TBoundResult last_;
};

} // namespace tv
