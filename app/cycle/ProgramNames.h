#pragma once
// The names an expression may use: system names (SysVars), the function
// names handed to the engine as written (IsFunction), variables and the
// variable list's pseudo-names (PLC error and life-sign names).

#include "expression/FormulaBinder.h"

#include <QStringList>
#include <functional>

namespace tv {

class TVars;

// The index of the first "sv_PlcError." entry of SysVars.
inline constexpr int SysVarFirstPlc = 19;

// What the system names read besides the clock.
struct TSystemNameSource {
    std::function<quint16()> JelzoW;
    std::function<int()> UnSentMails;
    std::function<int()> PlcCount;
    std::function<bool(int index)> PlcError;   // the PLC window at PlcList[index]
};

class TProgramNames : public TNameResolver {
public:
    enum class Class { System, Function, Variable, Unknown };

    TProgramNames();

    void SetVars(TVars *vars) { vars_ = vars; ++own_; }
    TSystemNameSource Source;

    const QStringList &SysVars() const { return sysVars_; }
    // Entries from index 10 on that begin with "sv_PlcError." are replaced by
    // one per PLC name, in list order.
    void SetPlcErrors(const QStringList &plcNames);

    int SysVarIndex(const QString &name) const;       // -1 when none; case-insensitive
    static bool IsFunction(const QString &name) { return IsPassThroughFunction(name); }
    QString SysVarValue(int index) const;
    // Raises what the variable look-up raises.
    Class Classify(const QString &name) const;
    // A variable holding text (a String read from its PLC): its value exactly
    // as held. False for every other name or value.
    bool VarText(const QString &name, QString &text) const;

    // TNameResolver
    TNameBinding Bind(const QString &name) override;
    void ValueOf(const TNameBinding &binding, const QString &name, TNameValue &out, QString &notes) override;
    quint64 Generation() const override;
    void Prefetch(const TNameBinding &binding) const override;

private:
    QStringList sysVars_;
    TVars *vars_ = nullptr;
    quint64 own_ = 1;
};

} // namespace tv
