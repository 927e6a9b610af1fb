#pragma once
// TArtFormula: compiler and stack interpreter of the expression language
// used by computed variables, conditions, captions and alarm texts.
//
// The compiled code is a text of 16-bit code units in postfix order with
// inline operands (codes in FormulaState.h). A run works on the value stack
// TFormulaCalc; purely numeric code with numeric inputs runs on plain
// doubles from its second run on (FormulaFast.cpp), with the same results.
// Every compile or run failure raises FormulaException.
//
// Defined results chosen where the language leaves them open:
// - floating-point operations whose operands are finite but whose result is
//   not end the evaluation: "Floating point division by zero" (x/0, 0^-n,
//   LOG(0)), "Invalid floating point operation" (0/0, SQRT(-1), ...),
//   "Floating point overflow" (EXP(1000)). ATANH(1) and ATANH(-1) give
//   +/-infinity as the function is defined to.
// - "\" and "%" by zero end the evaluation with "Division by zero";
//   truncating a value outside the 64-bit range (or NaN) to an integer ends
//   it with "Invalid floating point operation".
// - shifts by a count outside 0..63 give 0 (every bit is shifted out).
// - loops are limited to MaxLoopPasses passes (backward jumps and
//   sub-program calls) per evaluation ("Too many loop passes"), texts to
//   MaxTextLength characters ("Out of memory"), sub-program recursion to
//   MaxCallDepth ("Stack overflow") and the nesting of parentheses, calls
//   and control forms to MaxNesting ("Syntax error").
// - an evaluation started while another runs on the same instance (a dialog
//   of INPUT or MSG lets timers in) runs on a state of its own and leaves the
//   running one untouched.

#include "common/DelphiFmt.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tv {

enum TFormulaDataType : int { fdtnumber = 0, fdtstring = 1, fdtgetvar = 2 };

struct TCalcItem {
    double data = 0;
    QString str;
    TFormulaDataType typ = fdtnumber;

    static TCalcItem Number(double v) { TCalcItem i; i.data = v; return i; }
    static TCalcItem String(const QString &s) { TCalcItem i; i.str = s; i.typ = fdtstring; return i; }
    // A default entry that marks a parameter without default value.
    static TCalcItem Required() { TCalcItem i; i.typ = fdtgetvar; return i; }
};
using TCalcArray = std::vector<TCalcItem>;
using TDefArray = std::vector<TCalcItem>;   // at most 256 entries used

enum TFormulaError : int {
    ER_Ok = 0,
    ER_ILLEGAL,
    ER_UNKNOWN,
    ER_RIGHT,
    ER_LEFT,
    ER_SYNTAX,
    ER_VARS,
    ER_NOTENOUGH,
    ER_IDENT,
};

class FormulaException : public std::exception {
public:
    explicit FormulaException(const QString &message);
    const QString &Message() const { return fmessage; }
    const char *what() const noexcept override { return futf8.constData(); }

private:
    QString fmessage;
    QByteArray futf8;
};

// "." as decimal separator, no thousands separator: every conversion between
// numbers and texts inside the engine uses it.
const TFormatSettings &FormulaFormatSettings();
// "." and the 128 upper characters of Windows-1250: what the program appends
// to VarNameLiterals so that names hold block dots and accented letters.
QString ExtendedVarNameLiterals();

class TArtFormula;
class TFormulaCalc;

using pformulafunction = std::function<TCalcItem(TFormulaCalc &)>;

struct FTableItem {
    QString name;                 // upper case
    int paramcount = 0;           // -1: any number
    TDefArray defvalues;          // empty: no defaults
    pformulafunction fun;
    bool module = false;
    std::vector<std::unique_ptr<FTableItem>> funs;   // members of a module
};

// The 76 built-in functions in their fixed order (compiled code names them
// by index).
const std::vector<FTableItem> &BuiltinFunctions();

struct TFastCode;

// One sub-program or the main formula.
struct TArtSubFormula {
    QString name;
    int paramcount = 0;
    QStringList varnames;
    TCalcArray values;
    TDefArray defvalues;
    QString fcompiled;
    // numeric fast path of fcompiled (null when it has texts or calls with
    // side effects); made at the second run of a code, so that compiling
    // for one run costs nothing more; used only while it was made from
    // the current code
    std::shared_ptr<const TFastCode> fast;
    int fastRuns = 0;
};

// Pending operator codes and call markers while compiling.
class TFormulaStack {
public:
    explicit TFormulaStack(int capacity = 200);
    void Push(char16_t code);
    char16_t Top() const { return fpos > 0 ? fdata[fpos - 1] : 0; }
    char16_t Pop() { return fpos > 0 ? fdata[--fpos] : 0; }
    // Removes the top entry and gives its compiled text (a call marker with
    // the codes that belong to it).
    QString PopEx();
    void Clear() { fpos = 0; }
    int Count() const { return fpos; }
    int Capacity() const { return int(fdata.size()); }

private:
    std::vector<char16_t> fdata;
    int fpos = 0;
};

// The value stack. Positions count from the top: Item(0) is the top value.
class TFormulaCalc {
public:
    explicit TFormulaCalc(TArtFormula *parent, int capacity = 200);

    TArtFormula *Parent() const { return fParent; }
    int Count() const { return fpos; }
    int Capacity() const { return int(fdata.size()); }
    void Clear() { fpos = 0; }

    void Push(const TCalcItem &item)
    {
        if (fpos == int(fdata.size()))
            Grow();
        Assign(fdata[fpos++], item);
    }
    void PushN(double v)
    {
        if (fpos == int(fdata.size()))
            Grow();
        SetNum(fdata[fpos++], v);
    }
    void PushS(const QString &s);
    void Pop(int n = 1);
    double PopN();
    QString PopS();
    double TopN() { return ItemN(0); }
    QString TopS() { return ItemS(0); }
    const TCalcItem &Item(int i) const
    {
        if (i < 0 || i >= fpos)
            RaiseStackFault();
        return fdata[fpos - 1 - i];
    }
    double ItemN(int i) { return ToNumber(Item(i)); }
    QString ItemS(int i) { return ToText(Item(i)); }

    // Conversions with the engine's rules (conversion failures raise).
    double ToNumber(const TCalcItem &item) const
    {
        return item.typ == fdtnumber ? item.data : ToNumberSlow(item);
    }
    bool TryNumber(const TCalcItem &item, double &out) const;
    QString ToText(const TCalcItem &item) const;

    // Operators: the two top values (left below, right on top) give one.
    void Plus();
    void PlusS();
    void Minus();
    void Mult();
    void Division();
    void cDiv();
    void cMod();
    void Pow();
    void EQ();
    void NE();
    void LT();
    void LE();
    void GT();
    void GE();
    void cAND();
    void cOR();
    void cXOR();
    void bAND();
    void bOR();
    void bXOR();
    void bSHR();
    void bSHL();
    void Like();
    void Uminus();
    void cNOT();
    void bNOT();
    // Calls a function with c arguments (65535: the count is on top) and a
    // module's a own arguments below them; the result takes their place.
    void DoFunction(const FTableItem &fn, int c, int a = 0);

    // Value helpers for function bodies.
    static qint64 ToInt64(double v);          // raises outside the 64-bit range
    static int ToIntClamped(double v);        // saturating, NaN gives 0
    static double CheckResult(double r, double a, double b = 0)
    {
        return std::isfinite(r) ? r : CheckResultSlow(r, a, b);
    }
    // Copies a value; numbers without touching the text.
    static void Assign(TCalcItem &d, const TCalcItem &s)
    {
        if (s.typ == fdtnumber)
            SetNum(d, s.data);
        else
            d = s;
    }
    int CompareText(const QString &a, const QString &b) const;
    void CheckTextLength(qint64 len) const;

private:
    friend class TArtFormula;
    TCalcItem &Slot(int i) { return fdata[fpos - 1 - i]; }
    void Grow();
    static void SetNum(TCalcItem &it, double v) {
        it.data = v;
        if (it.typ != fdtnumber) {
            it.typ = fdtnumber;
            it.str = QString();
        }
    }
    void BinaryNumbers(double &a, double &b);
    double ToNumberSlow(const TCalcItem &item) const;
    static double CheckResultSlow(double r, double a, double b);
    int Compare();
    [[noreturn]] void RaiseStackFault() const;

    TArtFormula *fParent;
    std::vector<TCalcItem> fdata;
    int fpos = 0;
};

// Host variable callbacks (ExternGetVar).
using TGetVarValue = std::function<void(const QString &name, int index, QString &value, bool wantNumber)>;
using TGetVarsCount = std::function<void(const QString &name, int &count, bool wantNumber)>;

class TArtFormula {
public:
    TArtFormula();
    ~TArtFormula();
    TArtFormula(const TArtFormula &) = delete;
    TArtFormula &operator=(const TArtFormula &) = delete;

    // --- compiling ----------------------------------------------------------
    // True when the text compiles; the failure stays in Error. Raises nothing.
    bool Test(const QString &expr, int n = 0, const QStringList &vars = {});
    // Compiles into the current formula; raises FormulaException on failure.
    QString Compile(const QString &expr, int n = 0, const QStringList &vars = {});
    void CompileProgram(const QString &program);
    void AddUserConstant(const QString &name, const QString &value, bool test = false);
    FTableItem *AddUserFunction(const QString &name, int paramcount, bool replace, bool module,
                                const TDefArray &defvalues, pformulafunction fun);
    FTableItem *AddModuleFunction(FTableItem *module, const QString &name, bool replace, bool isModule,
                                  pformulafunction fun, int paramcount, const TDefArray &defvalues = {});

    TFormulaError Error() const { return ferror; }
    int ErrStrPos() const { return ferrStrPos; }
    int ErrPos() const { return ferrPos; }
    int ErrLine() const { return ferrLine; }
    // The message of the last compile failure ("Unknown identifier 'abc'").
    QString ErrorMessage() const;

    // --- running -------------------------------------------------------------
    QString ComputeStr(const QString &expr, std::span<TCalcItem> values = {}, const QStringList &vars = {});
    double ComputeStrN(const QString &expr, std::span<TCalcItem> values = {}, const QStringList &vars = {});
    QString Compute(std::span<TCalcItem> values = {});
    double ComputeN(std::span<TCalcItem> values = {});
    // A code the caller keeps: compiled once (raises like Compile), run
    // again and again with fresh values; the result is the top value.
    std::shared_ptr<TArtSubFormula> CompileCode(const QString &expr, const QStringList &vars);
    TCalcItem ComputeCode(TArtSubFormula &code, std::span<TCalcItem> values);
    QString RunSub(const QString &name, std::span<TCalcItem> values = {});
    QString RunSub(int index, std::span<TCalcItem> values = {});

    int FindVar(const QString &name) const;
    void SetVar(const QString &name, const TCalcItem &value);
    TCalcItem GetVar(const QString &name) const;
    TCalcItem IncVar(const QString &name);
    TCalcItem DecVar(const QString &name);
    void AddVar(const QString &name, const TCalcItem &value);
    bool VarExists(const QString &name) const;
    // Arguments of a function with any number of parameters, last first;
    // host variable references stand for all their values (last index
    // first). GetNextVar gives one value and tells whether another follows.
    void StartGetVars(int count);
    bool GetNextVar(TCalcItem &item, bool wantNumber);

    TFormulaCalc &Calc();
    TArtSubFormula &Global();
    TArtSubFormula *Subroutine();
    int SubFormulaCount() const;
    TArtSubFormula *SubFormula(int index);

    QString FunctionName() const;
    int ParamCount() const;
    QString ModuleName() const;

    void SetStop(bool stop);
    bool Stop() const;
    bool Step() const { return fstep; }
    void SetStep(bool step) { fstep = step; }
    std::function<void(TArtFormula &)> OnStep;

    // --- language texts -----------------------------------------------------
    QString GetLocalString(const QString &key, const QString &def = {}) const;
    void SetLocalString(const QString &key, const QString &value);
    void LoadLang(const QString &iniFileName);
    const QMap<QString, QString> &LocalStrings() const { return flocal; }
    std::function<void(TArtFormula &)> OnLoadLang;

    // --- properties -------------------------------------------------------------
    QString VarNameLiterals() const { return fvarNameLiterals; }
    void SetVarNameLiterals(const QString &chars);
    bool NoLeadingZero = false;
    bool UnQuotedString = false;
    bool ExternGetVar = false;
    bool CaseSensitive = false;
    bool CaseSensitiveString = false;
    bool TestUsedVars = false;
    bool StoreLines = false;
    bool ZeroEmptyString = false;
    bool AutoCreateVars = false;
    TGetVarValue GetVarValue;
    TGetVarsCount GetVarsCount;

    // Regional settings of FORMAT, FORMATF, FORMATDATE and DATE (the
    // "system" settings; Hungarian by default). Every other conversion
    // uses FormulaFormatSettings().
    TFormatSettings SystemSettings;

    // Runs purely numeric code on numeric inputs over plain doubles (the
    // results are the same; off only to compare the two paths).
    bool FastPath = true;

    // Limits that keep a faulty expression from hanging or exhausting memory.
    qint64 MaxLoopPasses = 50'000'000;
    qint64 MaxTextLength = 16 * 1024 * 1024;
    int MaxCallDepth = 1000;
    int MaxNesting = 1000;

    // Random generator of RND / RANDOMIZE.
    double Random();
    void Randomize();

    // A message text by its TFormulaMsg number (FormulaState.h).
    QString Msg(int id) const;

    struct State;

private:
    friend class TFormulaCalc;
    friend struct Compiler;
    class NestGuard;

    void Execute(std::span<TCalcItem> values);
    bool TryFast(std::span<TCalcItem> values, double &result);
    double ComputeNRest(std::span<TCalcItem> values, bool triedFast);
    bool RunCode(TArtSubFormula *f, int depth);
    template <bool StepMode>
    bool RunLoop(TArtSubFormula *f, int depth);
    void RaiseCompileError();
    bool VarInFormula(const TArtSubFormula &f, const QString &name, int &index) const;
    TCalcItem *FindVarItem(const QString &name);
    [[noreturn]] void RaiseNoVar(const QString &name) const;

    std::unique_ptr<State> st;

    // configuration
    QString fvarNameLiterals;
    std::vector<uint64_t> fnameBits;   // 65536 bits
    QHash<QString, QString> fconsts;   // upper-case name -> replacement
    std::vector<std::unique_ptr<FTableItem>> fuserfunc;
    QMap<QString, QString> flocal;
    bool fstep = false;
    uint64_t frandom = 0x2545F4914F6CDD1DULL;

    // last failure
    TFormulaError ferror = ER_Ok;
    QString ferrDetail;
    int ferrStrPos = 0, ferrPos = 0, ferrLine = 0;
};

} // namespace tv
