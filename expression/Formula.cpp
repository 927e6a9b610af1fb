// The component's configuration (constants, user functions, message texts);
// the scanner and compiler are in FormulaCompile.cpp.

#include "expression/Formula.h"
#include "expression/FormulaFast.h"
#include "expression/FormulaScan.h"
#include "expression/FormulaState.h"

#include "common/IniFile.h"
#include "common/Win1250.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tv {

using namespace formula_scan;

// --- messages ------------------------------------------------------------------

namespace {

struct MsgDef {
    const char *key;
    const char *text;
};

// Indexed directly by message number, so the rows must keep the order of that numbering. The
// compiler accepts a missing row and leaves null pointers at the end.
const MsgDef kMsgs[cMsgCount] = {
    {"cGetVarValueNotSet", "GetVarValue not set!"},
    {"cGetVarsCountorGetVarValuenotset", "GetVarsCount or GetVarValue not set!"},
    {"cReturnsZeroVars", "returns zero vars!"},
    {"cDoesNotExists", "does not exists"},
    {"cVariable", "Variable"},
    {"cAlreadyExists", "already exists"},
    {"cFunction", "Function"},
    {"cAlreadyDefined", "already defined"},
    {"cTooManyFunctionsDefined", "Too many functions defined"},
    {"cUserFunction", "User Function"},
    {"cTooManyUserFunctionsDefined", "Too many user functions defined"},
    {"cConstant", "Constant"},
    {"cWrongbytecode", "Wrong bytecode!"},
    {"cIllegalCharacter", "Illegal character"},
    {"cUnknownIdentifier", "Unknown identifier"},
    {"cExpected", "expected"},
    {"cSyntaxError", "Syntax error"},
    {"cVariableNotUsed", "Variable not used"},
    {"cNotEnoughParameters", "Not enough parameters"},
    {"cIdentifierAlreadyDefined", "Identifier already defined"},
};

// Upper case of ASCII letters only: names are matched this way.
} // namespace

// The id is not checked here, in FormulaMsgDefault or in Msg: it must lie in 0 to cMsgCount - 1.
const char *FormulaMsgKey(int id) { return kMsgs[id].key; }
const char *FormulaMsgDefault(int id) { return kMsgs[id].text; }

// Keeps a UTF-8 copy as a member because what() hands out a pointer into it, which must live as
// long as the exception.
FormulaException::FormulaException(const QString &message)
    : fmessage(message), futf8(message.toUtf8())
{
}

void RaiseFormula(const QString &message) { throw FormulaException(message); }

const TFormatSettings &FormulaFormatSettings()
{
    static const TFormatSettings fs = [] {
        TFormatSettings s = DotFormatSettings();
        s.DecimalSeparator = QLatin1Char('.');
        s.ThousandSeparator = QChar();
        return s;
    }();
    return fs;
}

QString ExtendedVarNameLiterals()
{
    QString s = QStringLiteral(".");
    for (int c = 128; c < 256; ++c)
        s += Win1250ToUnicode(static_cast<unsigned char>(c));
    return s;
}

// --- compile stack -----------------------------------------------------------------

TFormulaStack::TFormulaStack(int capacity) : fdata(std::max(capacity, 1)) {}

void TFormulaStack::Push(char16_t code)
{
    if (fpos == int(fdata.size()))
        fdata.resize(fdata.size() + 200);
    fdata[fpos++] = code;
}

// Codes come out top first, so a marker must be pushed after the codes that belong to it: pushing
// a, b and CALL gives the text CALL, b, a.
QString TFormulaStack::PopEx()
{
    if (fpos == 0)
        return {};
    const char16_t code = fdata[fpos - 1];
    int n = 1;
    if (code == fc::CALLSUB || code == fc::CALL || code == fc::USERCALL)
        n = 3;
    else if (code == fc::MODCALL)
        n = 4;
    n = std::min(n, fpos);
    QString r;
    for (int i = 0; i < n; ++i)
        r += QChar(fdata[fpos - 1 - i]);
    fpos -= n;
    return r;
}

// --- the component ---------------------------------------------------------------

TArtFormula::TArtFormula()
    : st(std::make_unique<State>(this)), fnameBits(1024, 0)
{
    SystemSettings = HungarianFormatSettings();
    SetVarNameLiterals(QStringLiteral("_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Replacements are source text, so control words turn into calls: IF a THEN b ENDIF becomes
    // CONDITION( a ,BLOCK( b ),0), and WHILE a DO b WEND becomes LOOP( a ,BLOCK( b )). Keys must
    // be upper case, since added names are compared after AsciiUpper.
    static const char *const consts[][2] = {
        {"FALSE", "0"}, {"TRUE", "1"}, {"DIV", "\\"}, {"MOD", "%"}, {"AND", "&"}, {"OR", "|"},
        {"NOT", "!"}, {"BAND", "&&"}, {"BOR", "||"}, {"BNOT", "!!"}, {"SHR", "<<"}, {"SHL", ">>"},
        {"BEGIN", "BLOCK("}, {"END", ")"}, {"ENDD", "))"}, {"VAR", "DEFINES("}, {"IF", "CONDITION("},
        {"THEN", ",BLOCK("}, {"ELSE", "),BLOCK("}, {"ENDIF", "),0)"}, {"WHILE", "LOOP("},
        {"DO", ",BLOCK("}, {"WEND", "))"}, {"FOR", "SERIES("}, {"NEXT", "))"},
        {"REPEAT", "TILL(BLOCK("}, {"UNTIL", "),"}, {"LN", "LOG"}, {"PROCEDURE", "SUB"},
        {"FUNCTION", "SUB"},
    };
    for (const auto &c : consts)
        fconsts.insert(QString::fromLatin1(c[0]), QString::fromLatin1(c[1]));
    for (int i = 0; i < cMsgCount; ++i)
        flocal.insert(QString::fromLatin1(kMsgs[i].key), QString::fromLatin1(kMsgs[i].text));
}

// Defined here, where State is a complete type; the header only declares it, and unique_ptr could
// not delete it there.
TArtFormula::~TArtFormula() = default;

void TArtFormula::SetVarNameLiterals(const QString &chars)
{
    fvarNameLiterals = chars;
    std::fill(fnameBits.begin(), fnameBits.end(), 0);
    // The upper ten bits of the code unit pick the word, the lower six the bit: '_' is 95, so word
    // 1, bit 31.
    for (QChar c : chars)
        fnameBits[c.unicode() >> 6] |= uint64_t(1) << (c.unicode() & 63);
}

QString TArtFormula::Msg(int id) const
{
    return flocal.value(QString::fromLatin1(kMsgs[id].key), QString::fromLatin1(kMsgs[id].text));
}

QString TArtFormula::GetLocalString(const QString &key, const QString &def) const
{
    for (auto it = flocal.cbegin(); it != flocal.cend(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.value();
    return def;
}

// An existing entry keeps its own spelling of the key, whatever case the caller uses. Msg searches
// with exact case and would miss a second entry that differs only in case.
void TArtFormula::SetLocalString(const QString &key, const QString &value)
{
    for (auto it = flocal.begin(); it != flocal.end(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0) {
            it.value() = value;
            return;
        }
    flocal.insert(key, value);
}

void TArtFormula::LoadLang(const QString &iniFileName)
{
    TIniFile ini(iniFileName);
    for (int i = 0; i < cMsgCount; ++i) {
        const QString key = QString::fromLatin1(kMsgs[i].key);
        const QString v = ini.ReadString(QStringLiteral("ArtFormula"), key);
        // A text read as empty restores the default, so texts of a language loaded earlier do not
        // linger. Keys outside the table stay as they are.
        flocal[key] = v.isEmpty() ? QString::fromLatin1(kMsgs[i].text) : v;
    }
    if (OnLoadLang)
        OnLoadLang(*this);
}

QString TArtFormula::ErrorMessage() const
{
    switch (ferror) {
    case ER_Ok: return QStringLiteral("Ok");
    case ER_ILLEGAL: return Msg(cIllegalCharacter) + QStringLiteral(" '") + ferrDetail + QLatin1Char('\'');
    case ER_UNKNOWN: return Msg(cUnknownIdentifier) + QStringLiteral(" '") + ferrDetail + QLatin1Char('\'');
    case ER_IDENT: return Msg(cIdentifierAlreadyDefined) + QStringLiteral(" '") + ferrDetail + QLatin1Char('\'');
    case ER_RIGHT: return QStringLiteral("\")\" ") + Msg(cExpected);
    case ER_LEFT: return QStringLiteral("\"(\" ") + Msg(cExpected);
    case ER_SYNTAX: return Msg(cSyntaxError);
    case ER_VARS: return Msg(cVariableNotUsed);
    case ER_NOTENOUGH: return Msg(cNotEnoughParameters);
    }
    return Msg(cSyntaxError);
}

void TArtFormula::RaiseCompileError()
{
    // A failure without a code of its own counts as a syntax error; otherwise Error would report
    // success and the message would read Ok.
    if (ferror == ER_Ok)
        ferror = ER_SYNTAX;
    RaiseFormula(ErrorMessage());
}

// With test set, only the check for a duplicate is made and nothing is stored; a taken name raises
// either way.
void TArtFormula::AddUserConstant(const QString &name, const QString &value, bool test)
{
    const QString up = AsciiUpper(name);
    if (fconsts.contains(up))
        RaiseFormula(Msg(cConstant) + QStringLiteral(" \"") + up + QStringLiteral("\" ") + Msg(cAlreadyDefined));
    if (!test)
        fconsts.insert(up, value);
}

// Checks go from constants to built-ins to user functions. A constant's name is refused even with
// replace, while replace lets a built-in be shadowed or a user function be overwritten.
FTableItem *TArtFormula::AddUserFunction(const QString &name, int paramcount, bool replace, bool module,
                                         const TDefArray &defvalues, pformulafunction fun)
{
    const QString up = AsciiUpper(name);
    if (fconsts.contains(up))
        RaiseFormula(Msg(cConstant) + QStringLiteral(" \"") + up + QStringLiteral("\" ") + Msg(cAlreadyDefined));
    auto fill = [&](FTableItem &e) {
        e.name = up;
        e.paramcount = paramcount;
        e.defvalues = defvalues;
        e.fun = std::move(fun);
        e.module = module;
    };
    const int bi = BuiltinIndex(up);
    if (bi >= 0 && !replace)
        RaiseFormula(Msg(cFunction) + QStringLiteral(" \"") + up + QStringLiteral("\" ") + Msg(cAlreadyDefined));
    for (auto &u : fuserfunc)
        if (u->name == up) {
            if (!replace)
                RaiseFormula(Msg(cUserFunction) + QStringLiteral(" \"") + up + QStringLiteral("\" ") +
                             Msg(cAlreadyDefined));
            // Refilled in place, so the function keeps its index and pointers handed out earlier
            // stay valid.
            fill(*u);
            return u.get();
        }
    // The highest index is 65534, which fits a single 16-bit unit.
    if (fuserfunc.size() >= 65535)
        RaiseFormula(Msg(cTooManyUserFunctionsDefined));
    // A replaced built-in is shadowed: user functions are looked up first
    // for such names (see the scanner).
    auto e = std::make_unique<FTableItem>();
    fill(*e);
    fuserfunc.push_back(std::move(e));
    // The vector holds unique_ptrs, so this address survives later growth; the item belongs to the
    // formula and callers must not delete it.
    return fuserfunc.back().get();
}

// Names need to be unique within one module only: neither constants nor built-ins nor other
// modules are checked.
FTableItem *TArtFormula::AddModuleFunction(FTableItem *module, const QString &name, bool replace,
                                           bool isModule, pformulafunction fun, int paramcount,
                                           const TDefArray &defvalues)
{
    if (!module)
        RaiseFormula(Msg(cWrongbytecode));
    const QString up = AsciiUpper(name);
    for (auto &m : module->funs)
        if (m->name == up) {
            if (!replace)
                RaiseFormula(Msg(cFunction) + QStringLiteral(" \"") + up + QStringLiteral("\" ") +
                             Msg(cAlreadyDefined));
            m->paramcount = paramcount;
            m->fun = std::move(fun);
            m->module = isModule;
            m->defvalues = defvalues;
            return m.get();
        }
    if (module->funs.size() >= 65535)
        RaiseFormula(Msg(cTooManyFunctionsDefined));
    auto e = std::make_unique<FTableItem>();
    e->name = up;
    e->paramcount = paramcount;
    e->fun = std::move(fun);
    e->module = isModule;
    e->defvalues = defvalues;
    module->module = true;
    module->funs.push_back(std::move(e));
    return module->funs.back().get();
}

// Puts a separate state in place for a nested evaluation, while fsaved holds the outer one
// untouched. Deeper levels work the same way, through the child's own child.
void TArtFormula::NestGuard::Enter()
{
    State *parent = ff.st.get();
    // The child is made once and kept by its parent for later nested runs. It starts with copies
    // of the main formula's variables and of the sub-programs, so writes there do not reach the
    // running ones. The main formula's compiled text is not copied.
    if (!parent->child) {
        auto c = std::make_unique<State>(&ff);
        c->formula.name = parent->formula.name;
        c->formula.paramcount = parent->formula.paramcount;
        c->formula.varnames = parent->formula.varnames;
        c->formula.values = parent->formula.values;
        c->formula.defvalues = parent->formula.defvalues;
        for (const auto &s : parent->subs)
            c->subs.push_back(std::make_unique<TArtSubFormula>(*s));
        parent->child = std::move(c);
    }
    // The parent must be moved out first: assigning over ff.st would destroy it while its
    // evaluation is still running.
    fsaved = std::move(ff.st);
    ff.st = std::move(fsaved->child);
}

void TArtFormula::NestGuard::Leave()
{
    // The child goes back to its parent before the parent returns to ff.st; in the other order the
    // assignment would destroy the child and leave fsaved null.
    fsaved->child = std::move(ff.st);
    ff.st = std::move(fsaved);
}

// The accessors from here on read the current state, which NestGuard exchanges: during a nested
// evaluation they show the nested one, and SetStop marks that one alone. A reference taken before
// Enter still belongs to the outer state.
TFormulaCalc &TArtFormula::Calc() { return st->calc; }
TArtSubFormula &TArtFormula::Global() { return st->formula; }
TArtSubFormula *TArtFormula::Subroutine() { return st->pformula; }
int TArtFormula::SubFormulaCount() const { return int(st->subs.size()); }
TArtSubFormula *TArtFormula::SubFormula(int index)
{
    return index >= 0 && index < int(st->subs.size()) ? st->subs[index].get() : nullptr;
}
QString TArtFormula::FunctionName() const { return st->curfn ? st->curfn->name : QString(); }
int TArtFormula::ParamCount() const { return st->curfn ? st->curfn->paramcount : 0; }
QString TArtFormula::ModuleName() const { return st->modulename; }
void TArtFormula::SetStop(bool stop) { st->stop = stop; }
bool TArtFormula::Stop() const { return st->stop; }

} // namespace tv
