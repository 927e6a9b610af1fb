#pragma once
// Internals of TArtFormula shared by the compiler, the interpreter and the
// built-in functions: instruction codes, message keys and the state of one
// evaluation.

#include "expression/Formula.h"

namespace tv {

// Instruction codes of the compiled text.
namespace fc {
enum : char16_t {
    NOT = 33,
    MOD = 37,
    AND = 38,
    LPAREN = 40,
    RPAREN = 41,
    MUL = 42,
    ADD = 43,
    COMMA = 44,
    SUB = 45,
    DIVIDE = 47,
    LT = 60,
    EQ = 61,
    GT = 62,
    CONCAT = 64,
    IDIV = 92,
    POW = 94,
    OR = 124,
    LINE = 219,
    CALLSUB = 220,
    GVAR = 222,
    LIKE = 223,
    RET = 224,
    BNOT = 225,
    BAND = 226,
    BOR = 227,
    BXOR = 228,
    SHIFTRIGHT = 229,   // ">>", written SHL
    SHIFTLEFT = 230,    // "<<", written SHR
    HOSTVAR = 231,
    SUBMODULE = 232,
    MODULE = 233,
    MODCALL = 234,
    DROP = 241,
    JMP = 242,
    JZ = 244,
    CALL = 245,
    STR = 246,
    XOR = 247,
    USERCALL = 248,
    LE = 249,
    GE = 250,
    NEG = 251,
    NE = 252,
    VAR = 253,
    NUM = 254,
};
} // namespace fc

// Replaceable message texts (LoadLang keys).
enum TFormulaMsg : int {
    cGetVarValueNotSet,
    cGetVarsCountorGetVarValuenotset,
    cReturnsZeroVars,
    cDoesNotExists,
    cVariable,
    cAlreadyExists,
    cFunction,
    cAlreadyDefined,
    cTooManyFunctionsDefined,
    cUserFunction,
    cTooManyUserFunctionsDefined,
    cConstant,
    cWrongbytecode,
    cIllegalCharacter,
    cUnknownIdentifier,
    cExpected,
    cSyntaxError,
    cVariableNotUsed,
    cNotEnoughParameters,
    cIdentifierAlreadyDefined,
    cMsgCount
};
const char *FormulaMsgKey(int id);
const char *FormulaMsgDefault(int id);

// Messages of run-time failures (the platform's standard texts).
namespace fmsg {
inline constexpr const char *InvalidFloat = "'%1' is not a valid floating point value";
inline constexpr const char *InvalidInteger = "'%1' is not a valid integer value";
inline constexpr const char *DivByZero = "Division by zero";
inline constexpr const char *ZeroDivide = "Floating point division by zero";
inline constexpr const char *InvalidOp = "Invalid floating point operation";
inline constexpr const char *Overflow = "Floating point overflow";
inline constexpr const char *DateEncode = "Invalid argument to date encode";
inline constexpr const char *InvalidDate = "'%1' is not a valid date and time";
inline constexpr const char *InvalidFormat = "Format '%1' invalid or incompatible with argument";
inline constexpr const char *InvalidMask = "'%1' is an invalid mask at (%2)";
inline constexpr const char *StackOverflow = "Stack overflow";
inline constexpr const char *OutOfMemory = "Out of memory";
inline constexpr const char *TooManyLoops = "Too many loop passes";
} // namespace fmsg

[[noreturn]] void RaiseFormula(const QString &message);

int BuiltinIndex(const QString &upperName);   // -1 when unknown

// Everything one evaluation changes while it compiles and runs. A nested
// evaluation (started while this one runs) gets a child state of its own.
struct TArtFormula::State {
    explicit State(TArtFormula *owner) : S(200), calc(owner, 200) {}

    // compiling
    QString input;           // text + U+0000
    int len = 0;             // length without the end mark
    int p = 0;               // 0-based scan position
    int lineStart = 0;
    int lines = 1;
    int offset = 0, soffset = 0;
    int xoffset = 0, xsoffset = 0, xlines = 0;
    QString tmp;
    double data = 0;
    int index = 0;
    QString temp;
    TFormulaStack S;
    bool fexsyntax = false;
    int replacements = 0;
    int nesting = 0;
    bool ungot = false;
    int ungotTok = 0;
    QString ungotTmp;
    double ungotData = 0;
    int ungotIndex = 0;
    int ungotP = 0;
    int endToken = 0;
    std::vector<char> usedvars;

    TArtSubFormula formula;
    TArtSubFormula *pformula = &formula;
    std::vector<std::unique_ptr<TArtSubFormula>> subs;

    // running
    TFormulaCalc calc;
    int running = 0;
    bool stop = false;
    const FTableItem *curfn = nullptr;
    QString modulename;
    const FTableItem *curmodule = nullptr;
    int ncnt = 0, npos = 0, gvcnt = 0, gvpos = 0;
    QString gvname;
    qint64 loops = 0;
    std::vector<double> faststack;

    std::unique_ptr<State> child;
};

// Makes the calls of one public entry run on a state that no running
// evaluation uses: while a run is in progress (a dialog of INPUT or MSG
// processes window messages), a nested call gets a child state of its own.
class TArtFormula::NestGuard {
public:
    explicit NestGuard(TArtFormula &f) : ff(f)
    {
        if (f.st->running > 0) [[unlikely]]
            Enter();
    }
    ~NestGuard()
    {
        if (fsaved) [[unlikely]]
            Leave();
    }

private:
    void Enter();
    void Leave();
    TArtFormula &ff;
    std::unique_ptr<State> fsaved;
};

} // namespace tv
