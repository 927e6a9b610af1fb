// Value stack, operators and the interpreter of TArtFormula.

#include "expression/Formula.h"
#include "expression/FormulaFast.h"
#include "expression/FormulaMask.h"
#include "expression/FormulaState.h"

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

namespace tv {

namespace {

[[noreturn]] void RaiseConvert(const QString &text)
{
    RaiseFormula(QString::fromLatin1(fmsg::InvalidFloat).arg(text));
}

// Joins two code units, low half first, and moves ip past them: 0x0002, 0x0001 give 65538. The
// bounds are the caller's business, hence the need(2) before each call.
inline qint32 ReadInt(const char16_t *code, int &ip)
{
    const quint32 v = quint32(code[ip]) | (quint32(code[ip + 1]) << 16);
    ip += 2;
    return qint32(v);
}

} // namespace

// --- value stack ----------------------------------------------------------------------

TFormulaCalc::TFormulaCalc(TArtFormula *parent, int capacity)
    : fParent(parent), fdata(std::max(capacity, 1))
{
}

// Resizing can move the items, so a pointer or reference into fdata must not be used after a push.
void TFormulaCalc::Grow() { fdata.resize(fdata.size() + 200); }

void TFormulaCalc::RaiseStackFault() const { RaiseFormula(fParent->Msg(cWrongbytecode)); }

void TFormulaCalc::PushS(const QString &s)
{
    if (fpos == int(fdata.size()))
        Grow();
    // The slot may still hold the number of an earlier use; typ tells which field counts.
    TCalcItem &it = fdata[fpos++];
    it.str = s;
    it.typ = fdtstring;
}

// A negative n pops nothing and too large an n empties the stack: 5 popped from 3 items leaves 0.
void TFormulaCalc::Pop(int n)
{
    fpos = std::max(0, fpos - std::max(0, n));
}

double TFormulaCalc::PopN()
{
    const double v = ItemN(0);
    --fpos;
    return v;
}

QString TFormulaCalc::PopS()
{
    QString v = ItemS(0);
    --fpos;
    return v;
}

// Returns false for text that is no number, so that callers can fall back to text rules. A host
// variable's item carries just its name; the value is fetched here, at each conversion, with the
// last argument true to ask for a number.
bool TFormulaCalc::TryNumber(const TCalcItem &item, double &out) const
{
    if (item.typ == fdtnumber) {
        out = item.data;
        return true;
    }
    QString text;
    if (item.typ == fdtstring) {
        text = item.str;
    } else {
        if (!fParent->GetVarValue)
            RaiseFormula(fParent->Msg(cGetVarValueNotSet));
        fParent->GetVarValue(item.str, 0, text, true);
    }
    // With ZeroEmptyString on, an empty text or an empty host value counts as 0.
    if (text.isEmpty() && fParent->ZeroEmptyString) {
        out = 0;
        return true;
    }
    return TryStrToFloat(text, out, FormulaFormatSettings());
}

// For a host variable the error text is fetched by a second call to the host, this time asking for
// text.
double TFormulaCalc::ToNumberSlow(const TCalcItem &item) const
{
    double v = 0;
    if (!TryNumber(item, v))
        RaiseConvert(ToText(item));
    return v;
}

QString TFormulaCalc::ToText(const TCalcItem &item) const
{
    switch (item.typ) {
    case fdtnumber:
        return FloatToStr(item.data, FormulaFormatSettings());
    case fdtstring:
        return item.str;
    case fdtgetvar: {
        if (!fParent->GetVarValue)
            RaiseFormula(fParent->Msg(cGetVarValueNotSet));
        QString text;
        fParent->GetVarValue(item.str, 0, text, false);
        return text;
    }
    }
    return item.str;
}

// The test is negated so that NaN, which fails both comparisons, raises too. The cast drops the
// fraction towards zero: -2.7 becomes -2.
qint64 TFormulaCalc::ToInt64(double v)
{
    // the float range of a 64-bit integer: [-2^63, 2^63)
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
        RaiseFormula(QString::fromLatin1(fmsg::InvalidOp));
    return qint64(v);
}

// Raises nothing: NaN gives 0 and values out of range stick to the nearest limit. The limits are
// tested first because casting a double that does not fit an int is undefined in C++.
int TFormulaCalc::ToIntClamped(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return int(v);
}

// A result that is not finite although its operands are ends the evaluation.
double TFormulaCalc::CheckResultSlow(double r, double a, double b)
{
    // Infinity or NaN that came in with an operand passes through. From finite operands, 1e308 *
    // 10 ends in Overflow and (-8)^0.5, being NaN, in InvalidOp.
    if (std::isfinite(r) || !std::isfinite(a) || !std::isfinite(b))
        return r;
    RaiseFormula(QString::fromLatin1(std::isnan(r) ? fmsg::InvalidOp : fmsg::Overflow));
}

// The length comes in as 64 bits and is tested before the text is built, so an oversized result is
// refused without allocating it.
void TFormulaCalc::CheckTextLength(qint64 len) const
{
    if (len > fParent->MaxTextLength)
        RaiseFormula(QString::fromLatin1(fmsg::OutOfMemory));
}

// Orders by UTF-16 code unit, not by language rules, and folds just a to z. With case ignored "a"
// becomes 65 and sorts before "B" (66); with CaseSensitiveString on it is 97 and sorts after. If
// one text begins the other, the shorter is less.
int TFormulaCalc::CompareText(const QString &a, const QString &b) const
{
    const char16_t *x = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *y = reinterpret_cast<const char16_t *>(b.constData());
    const qsizetype n = std::min(a.size(), b.size());
    const bool fold = !fParent->CaseSensitiveString;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = x[i], d = y[i];
        if (fold) {
            if (c >= 'a' && c <= 'z')
                c = char16_t(c - 32);
            if (d >= 'a' && d <= 'z')
                d = char16_t(d - 32);
        }
        if (c != d)
            return c < d ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Converts both operands but leaves them on the stack, for TV_BINARY_RESULT to replace. The left
// one is converted first, so its error is the one reported when both are bad.
inline void TFormulaCalc::BinaryNumbers(double &a, double &b)
{
    if (fpos < 2)
        RaiseStackFault();
    const TCalcItem &l = fdata[fpos - 2];
    const TCalcItem &r = fdata[fpos - 1];
    a = l.typ == fdtnumber ? l.data : ToNumber(l);
    b = r.typ == fdtnumber ? r.data : ToNumber(r);
}

// Overwrites the left operand's slot and drops the right one: 7, 2 under Minus becomes 5. The
// argument is evaluated while fpos still covers both operands.
#define TV_BINARY_RESULT(v)                   \
    do {                                      \
        SetNum(fdata[fpos - 2], (v));         \
        --fpos;                               \
    } while (0)

// Adds if both sides are numbers or read as numbers, otherwise joins them as text: "2" + "3" gives
// 5, "2" + "x" gives "2x".
void TFormulaCalc::Plus()
{
    if (fpos < 2)
        RaiseStackFault();
    TCalcItem &l = fdata[fpos - 2];
    const TCalcItem &r = fdata[fpos - 1];
    double a, b;
    if ((l.typ == fdtnumber && r.typ == fdtnumber) || (TryNumber(l, a) && TryNumber(r, b))) {
        // For two plain numbers the condition above stops before TryNumber, leaving a and b unset;
        // they are loaded here.
        if (l.typ == fdtnumber && r.typ == fdtnumber) {
            a = l.data;
            b = r.data;
        }
        TV_BINARY_RESULT(CheckResult(a + b, a, b));
        return;
    }
    PlusS();
}

void TFormulaCalc::PlusS()
{
    if (fpos < 2)
        RaiseStackFault();
    TCalcItem &l = fdata[fpos - 2];
    const TCalcItem &r = fdata[fpos - 1];
    // Both texts are made before the left slot is overwritten. A host variable is asked again
    // here, now for text, even if Plus has just asked it for a number.
    QString a = ToText(l);
    const QString b = ToText(r);
    CheckTextLength(qint64(a.size()) + b.size());
    a += b;
    l.str = std::move(a);
    l.typ = fdtstring;
    --fpos;
}

void TFormulaCalc::Minus()
{
    double a, b;
    BinaryNumbers(a, b);
    TV_BINARY_RESULT(CheckResult(a - b, a, b));
}

void TFormulaCalc::Mult()
{
    double a, b;
    BinaryNumbers(a, b);
    TV_BINARY_RESULT(CheckResult(a * b, a, b));
}

void TFormulaCalc::Division()
{
    double a, b;
    BinaryNumbers(a, b);
    // 0/0 is reported as InvalidOp and 5/0 as ZeroDivide. Infinity or NaN over 0 is let through,
    // and CheckResult then returns it as it is.
    if (b == 0 && std::isfinite(a))
        RaiseFormula(QString::fromLatin1(a == 0 ? fmsg::InvalidOp : fmsg::ZeroDivide));
    TV_BINARY_RESULT(CheckResult(a / b, a, b));
}

void TFormulaCalc::cDiv()
{
    double a, b;
    BinaryNumbers(a, b);
    // Both operands lose their fraction before the division: 7.9 and 2.9 give 7 / 2 = 3, and a
    // divisor of 0.5 turns into 0 and raises. The quotient is cut towards zero, so -7 and 2 give
    // -3.
    const qint64 x = ToInt64(a), y = ToInt64(b);
    if (y == 0)
        RaiseFormula(QString::fromLatin1(fmsg::DivByZero));
    // the one quotient that does not fit wraps around as in two's complement
    const qint64 q = (y == -1) ? qint64(0 - quint64(x)) : x / y;
    TV_BINARY_RESULT(double(q));
}

void TFormulaCalc::cMod()
{
    double a, b;
    BinaryNumbers(a, b);
    const qint64 x = ToInt64(a), y = ToInt64(b);
    if (y == 0)
        RaiseFormula(QString::fromLatin1(fmsg::DivByZero));
    // The sign follows the left operand: -7 and 3 give -1. A divisor of -1 is answered directly,
    // since the lowest 64-bit value % -1 is undefined in C++.
    TV_BINARY_RESULT(double(y == -1 ? 0 : x % y));
}

void TFormulaCalc::Pow()
{
    double a, b;
    BinaryNumbers(a, b);
    // Tested here because FormulaPow answers this case with NaN, which CheckResult would report as
    // InvalidOp instead of ZeroDivide.
    if (a == 0 && b < 0)
        RaiseFormula(QString::fromLatin1(fmsg::ZeroDivide));
    TV_BINARY_RESULT(CheckResult(FormulaPow(a, b), a, b));
}

// -1, 0, 1; 2 for unordered numbers (NaN).
int TFormulaCalc::Compare()
{
    // Compare pops nothing; the operators below put their 0 or 1 over the two items.
    if (fpos < 2)
        RaiseStackFault();
    const TCalcItem &l = fdata[fpos - 2];
    const TCalcItem &r = fdata[fpos - 1];
    double a, b;
    if ((l.typ == fdtnumber && r.typ == fdtnumber)) {
        a = l.data;
        b = r.data;
    } else if (!(TryNumber(l, a) && TryNumber(r, b))) {
        // One side that is no number is enough for text order: "10" against "9" gives 1 as
        // numbers, while "10" against "9a" gives -1 because "1" comes before "9".
        return CompareText(ToText(l), ToText(r));
    }
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    if (a == b)
        return 0;
    return 2;
}

// An unordered result of 2 fits none of the tests but c != 0, so with NaN on either side NE yields
// 1 and the other five yield 0.
void TFormulaCalc::EQ() { const int c = Compare(); TV_BINARY_RESULT(c == 0 ? 1 : 0); }
void TFormulaCalc::NE() { const int c = Compare(); TV_BINARY_RESULT(c != 0 ? 1 : 0); }
void TFormulaCalc::LT() { const int c = Compare(); TV_BINARY_RESULT(c == -1 ? 1 : 0); }
void TFormulaCalc::LE() { const int c = Compare(); TV_BINARY_RESULT(c == -1 || c == 0 ? 1 : 0); }
void TFormulaCalc::GT() { const int c = Compare(); TV_BINARY_RESULT(c == 1 ? 1 : 0); }
void TFormulaCalc::GE() { const int c = Compare(); TV_BINARY_RESULT(c == 1 || c == 0 ? 1 : 0); }

// Both operands are already on the stack, but a left 0 settles the result without converting the
// right one: 0 and "x" gives 0, where 1 and "x" raises. The result is 0 or 1, not an operand.
void TFormulaCalc::cAND()
{
    if (fpos < 2)
        RaiseStackFault();
    const TCalcItem &l = fdata[fpos - 2];
    const double a = l.typ == fdtnumber ? l.data : ToNumber(l);
    if (a == 0) {
        TV_BINARY_RESULT(0);
        return;
    }
    const TCalcItem &r = fdata[fpos - 1];
    const double b = r.typ == fdtnumber ? r.data : ToNumber(r);
    TV_BINARY_RESULT(b != 0 ? 1 : 0);
}

// Mirror of cAND: a left value other than 0 gives 1 without converting the right one, so a text
// there raises just when the left is 0.
void TFormulaCalc::cOR()
{
    if (fpos < 2)
        RaiseStackFault();
    const TCalcItem &l = fdata[fpos - 2];
    const double a = l.typ == fdtnumber ? l.data : ToNumber(l);
    if (a != 0) {
        TV_BINARY_RESULT(1);
        return;
    }
    const TCalcItem &r = fdata[fpos - 1];
    const double b = r.typ == fdtnumber ? r.data : ToNumber(r);
    TV_BINARY_RESULT(b != 0 ? 1 : 0);
}

// Compares truth, not bits: 5 and 3 are both true and give 0. Neither side can settle it alone, so
// both are converted.
void TFormulaCalc::cXOR()
{
    double a, b;
    BinaryNumbers(a, b);
    TV_BINARY_RESULT(((a == 0) != (b == 0)) ? 1 : 0);
}

// The bit operators cut fractions first and raise for values outside the 64-bit range: 6.9 and 3
// give 6 & 3 = 2.
void TFormulaCalc::bAND()
{
    double a, b;
    BinaryNumbers(a, b);
    TV_BINARY_RESULT(double(ToInt64(a) & ToInt64(b)));
}

void TFormulaCalc::bOR()
{
    double a, b;
    BinaryNumbers(a, b);
    TV_BINARY_RESULT(double(ToInt64(a) | ToInt64(b)));
}

void TFormulaCalc::bXOR()
{
    double a, b;
    BinaryNumbers(a, b);
    TV_BINARY_RESULT(double(ToInt64(a) ^ ToInt64(b)));
}

// Logical shifts; a count outside 0..63 shifts every bit out.
void TFormulaCalc::bSHR()
{
    double a, b;
    BinaryNumbers(a, b);
    const quint64 x = quint64(ToInt64(a));
    const qint64 n = ToInt64(b);
    // x is unsigned, so zeros come in from the left: -1 shifted by 60 gives 15. The count is
    // tested first because a C++ shift by 64 or more, or by a negative count, is undefined.
    TV_BINARY_RESULT(n < 0 || n > 63 ? 0.0 : double(qint64(x >> n)));
}

void TFormulaCalc::bSHL()
{
    double a, b;
    BinaryNumbers(a, b);
    const quint64 x = quint64(ToInt64(a));
    const qint64 n = ToInt64(b);
    // Bits pushed past the top are lost and bit 63 becomes the sign: 1 shifted by 63 gives -2^63.
    TV_BINARY_RESULT(n < 0 || n > 63 ? 0.0 : double(qint64(x << n)));
}

// The left operand is the text and the right one the mask; numbers are matched by their text form.
void TFormulaCalc::Like()
{
    if (fpos < 2)
        RaiseStackFault();
    const bool m = MatchesMask(ToText(fdata[fpos - 2]), ToText(fdata[fpos - 1]));
    TV_BINARY_RESULT(m ? 1 : 0);
}

void TFormulaCalc::Uminus()
{
    if (fpos < 1)
        RaiseStackFault();
    TCalcItem &it = fdata[fpos - 1];
    // Changing the sign of a finite number cannot overflow, so no CheckResult is needed.
    SetNum(it, -(it.typ == fdtnumber ? it.data : ToNumber(it)));
}

void TFormulaCalc::cNOT()
{
    if (fpos < 1)
        RaiseStackFault();
    TCalcItem &it = fdata[fpos - 1];
    SetNum(it, (it.typ == fdtnumber ? it.data : ToNumber(it)) == 0 ? 1 : 0);
}

void TFormulaCalc::bNOT()
{
    if (fpos < 1)
        RaiseStackFault();
    TCalcItem &it = fdata[fpos - 1];
    // In two's complement ~x is -x - 1, so 5 gives -6, and so does 5.9.
    SetNum(it, double(~ToInt64(it.typ == fdtnumber ? it.data : ToNumber(it))));
}

#undef TV_BINARY_RESULT

// Calls fn on its c arguments plus a further items below them, then puts the result in place of
// them all. A c of 65535 means that the count itself was pushed last, on top of the arguments.
void TFormulaCalc::DoFunction(const FTableItem &fn, int c, int a)
{
    if (c == 65535) {
        const double n = ItemN(0);
        // The count must leave room for its own item, so 3 needs at least 4 items on the stack.
        // Written so that NaN fails it too; c then includes the count item.
        if (!(n >= 0 && n < fpos))
            RaiseStackFault();
        c = int(n) + 1;
    }
    // A call without arguments gets a 0 as its one item. This also gives the result a slot:
    // otherwise base could equal fdata.size() on a full stack.
    if (c == 0) {
        PushN(0);
        c = 1;
    }
    if (c + a > fpos || !fn.fun)
        RaiseStackFault();
    // Kept as an index because fn may push and so move the storage. With fpos 5, c 2 and a 1, base
    // is 2 and fpos ends at 3, whatever fn itself pushed or popped.
    const int base = fpos - (c + a);
    TArtFormula::State &s = *fParent->st;
    const FTableItem *prev = s.curfn;
    s.curfn = &fn;
    TCalcItem r = fn.fun(*this);
    s.curfn = prev;
    fdata[base] = std::move(r);
    fpos = base + 1;
}

// --- variables -----------------------------------------------------------------------

bool TArtFormula::VarInFormula(const TArtSubFormula &f, const QString &name, int &index) const
{
    // Names and values belong together by position, but the lists can differ in length; positions
    // present in both are searched. The first match wins, and index stays untouched on a miss.
    const int n = int(std::min(f.varnames.size(), qsizetype(f.values.size())));
    for (int i = 0; i < n; ++i)
        if (CaseSensitive ? f.varnames[i] == name : f.varnames[i].compare(name, Qt::CaseInsensitive) == 0) {
            index = i;
            return true;
        }
    return false;
}

// Looks in the running formula first, then in the main one, so a sub-program's variable hides a
// main variable of the same name. The pointer leads into a vector and is void once a variable is
// added.
TCalcItem *TArtFormula::FindVarItem(const QString &name)
{
    State &s = *st;
    int i = 0;
    if (VarInFormula(*s.pformula, name, i))
        return &s.pformula->values[i];
    if (s.pformula != &s.formula && VarInFormula(s.formula, name, i))
        return &s.formula.values[i];
    return nullptr;
}

// Same search order as FindVarItem. The index does not tell which of the two formulas it belongs
// to, so it serves as an existence test rather than as an address.
int TArtFormula::FindVar(const QString &name) const
{
    const State &s = *st;
    int i = 0;
    if (VarInFormula(*s.pformula, name, i))
        return i;
    if (s.pformula != &s.formula && VarInFormula(s.formula, name, i))
        return i;
    return -1;
}

bool TArtFormula::VarExists(const QString &name) const { return FindVar(name) >= 0; }

void TArtFormula::RaiseNoVar(const QString &name) const
{
    RaiseFormula(Msg(cVariable) + QLatin1Char(' ') + name + QLatin1Char(' ') + Msg(cDoesNotExists));
}

// Within a sub-program this changes a main variable if that is the one found; a name found nowhere
// becomes a variable of the running formula, provided AutoCreateVars is on.
void TArtFormula::SetVar(const QString &name, const TCalcItem &value)
{
    if (TCalcItem *v = FindVarItem(name)) {
        *v = value;
        return;
    }
    if (!AutoCreateVars)
        RaiseNoVar(name);
    AddVar(name, value);
}

TCalcItem TArtFormula::GetVar(const QString &name) const
{
    // The cast just reuses the non-const search; the item is read and returned by value.
    if (const TCalcItem *v = const_cast<TArtFormula *>(this)->FindVarItem(name))
        return *v;
    RaiseNoVar(name);
}

TCalcItem TArtFormula::IncVar(const QString &name)
{
    TCalcItem *v = FindVarItem(name);
    if (!v)
        RaiseNoVar(name);
    // Converted before anything is stored, so a text that is no number raises and leaves the
    // variable as it was. A text such as "4" is replaced by the number 5.
    const double x = st->calc.ToNumber(*v);
    *v = TCalcItem::Number(TFormulaCalc::CheckResult(x + 1, x));
    return *v;
}

TCalcItem TArtFormula::DecVar(const QString &name)
{
    TCalcItem *v = FindVarItem(name);
    if (!v)
        RaiseNoVar(name);
    // Like IncVar: the variable becomes a number, and the new value is returned.
    const double x = st->calc.ToNumber(*v);
    *v = TCalcItem::Number(TFormulaCalc::CheckResult(x - 1, x));
    return *v;
}

void TArtFormula::AddVar(const QString &name, const TCalcItem &value)
{
    // FindVar covers the main formula as well, so a sub-program cannot add a variable under a name
    // that the main formula already has.
    if (FindVar(name) >= 0)
        RaiseFormula(Msg(cVariable) + QLatin1Char(' ') + name + QLatin1Char(' ') + Msg(cAlreadyExists));
    TArtSubFormula &f = *st->pformula;
    // Brings the names to the length of the values so that the new pair shares one index: with 3
    // values and 2 names, an empty name fills position 2 and the new variable gets 3.
    f.varnames.resize(qsizetype(f.values.size()));
    f.varnames << name;
    f.values.push_back(value);
}

// Must come before a series of GetNextVar calls. Counting starts at item 1 because item 0, the
// top, is the argument count; zeroing gvcnt and gvpos drops a host variable left half read by an
// earlier series.
void TArtFormula::StartGetVars(int count)
{
    State &s = *st;
    s.ncnt = count;
    s.npos = 1;
    s.gvcnt = 0;
    s.gvpos = 0;
    s.gvname.clear();
}

// Hands out one value per call, last argument first, and returns whether more follow: 10, 20, 30
// with the count 3 on top come as 30, 20, 10. A host variable among the arguments is expanded into
// all its values before the next argument is taken.
bool TArtFormula::GetNextVar(TCalcItem &item, bool wantNumber)
{
    State &s = *st;
    if (s.gvpos >= s.gvcnt) {
        if (s.npos > s.ncnt)
            RaiseFormula(Msg(cNotEnoughParameters));
        const TCalcItem &arg = s.calc.Item(s.npos++);
        if (arg.typ != fdtgetvar) {
            item = arg;
            return s.npos <= s.ncnt;
        }
        if (!GetVarsCount || !GetVarValue)
            RaiseFormula(Msg(cGetVarsCountorGetVarValuenotset));
        int count = 0;
        GetVarsCount(arg.str, count, wantNumber);
        // Each call has to deliver one value, so a host variable without values ends the
        // evaluation instead of being skipped.
        if (count <= 0)
            RaiseFormula(QLatin1Char('"') + arg.str + Msg(cReturnsZeroVars));
        s.gvname = arg.str;
        s.gvcnt = count;
        s.gvpos = 0;
    }
    // a host variable's values come last first too, like the arguments
    QString text;
    // With gvcnt 3 the host is asked for indexes 2, 1 and 0. The value is stored as text even when
    // wantNumber is set.
    GetVarValue(s.gvname, s.gvcnt - 1 - s.gvpos++, text, wantNumber);
    item = TCalcItem::String(text);
    return s.gvpos < s.gvcnt || s.npos <= s.ncnt;
}

// --- running ------------------------------------------------------------------------------

namespace {

// Restores the running formula and a sub-program's variables after its run,
// so that recursive calls keep their own parameters.
struct SubFrame {
    TArtFormula::State &s;
    TArtSubFormula *prev;
    TArtSubFormula *sub;
    QStringList names;
    TCalcArray values;
    // Being a destructor, it also runs when an exception or a Stop leaves the call early.
    ~SubFrame()
    {
        sub->varnames = std::move(names);
        sub->values = std::move(values);
        s.pformula = prev;
    }
};

} // namespace

// Runs the code of f; false when a step-mode Stop ended it.
bool TArtFormula::RunCode(TArtSubFormula *f, int depth)
{
    // fstep is read once per call, so a change made during a run takes effect at the next
    // sub-program call or run.
    return fstep ? RunLoop<true>(f, depth) : RunLoop<false>(f, depth);
}

// Arithmetic and comparisons of two numbers run inline; anything else (a
// text, a non-finite result) takes the operator's full rules.
#define TV_FAST_ARITH(OP, SLOW)                                                       \
    {                                                                                  \
        if (c.fpos >= 2) {                                                             \
            TCalcItem *t = c.fdata.data() + c.fpos;                                    \
            if (t[-2].typ == fdtnumber && t[-1].typ == fdtnumber) {                    \
                const double r = t[-2].data OP t[-1].data;                             \
                if (std::isfinite(r)) [[likely]] {                                     \
                    t[-2].data = r;                                                    \
                    --c.fpos;                                                          \
                    break;                                                             \
                }                                                                      \
            }                                                                          \
        }                                                                              \
        c.SLOW();                                                                      \
        break;                                                                         \
    }
// A comparison gives 0 or 1, so no test for a finite result is needed, and NaN behaves as with
// Compare: != alone is true. Plain braces, not do/while, let break leave the switch in RunLoop.
#define TV_FAST_COMPARE(OP, SLOW)                                                     \
    {                                                                                  \
        if (c.fpos >= 2) {                                                             \
            TCalcItem *t = c.fdata.data() + c.fpos;                                    \
            if (t[-2].typ == fdtnumber && t[-1].typ == fdtnumber) {                    \
                t[-2].data = (t[-2].data OP t[-1].data) ? 1.0 : 0.0;                   \
                --c.fpos;                                                              \
                break;                                                                 \
            }                                                                          \
        }                                                                              \
        c.SLOW();                                                                      \
        break;                                                                         \
    }

// Executes f's code from its start, working on the shared value stack above whatever lies there
// already. Operands follow their instruction in the same array of 16-bit units, so ip has to be
// moved past them before the next instruction is read. The result is what remains on top.
template <bool StepMode>
bool TArtFormula::RunLoop(TArtSubFormula *f, int depth)
{
    State &s = *st;
    TFormulaCalc &c = s.calc;
    // A running state's code never changes: compiling while it runs goes to
    // a child state (NestGuard).
    const char16_t *k = reinterpret_cast<const char16_t *>(f->fcompiled.constData());
    const int len = int(f->fcompiled.size());
    int ip = 0;
    // Called before operands are read, so that code cut off in the middle raises instead of
    // reading beyond its end.
    auto need = [&](int n) {
        if (ip + n > len) [[unlikely]]
            c.RaiseStackFault();
    };
    while (ip < len) {
        if constexpr (StepMode) {
            // Stop is tested before events are handled, so a Stop coming from an event handler
            // still lets one more instruction run.
            if (s.stop)
                return false;
            if (QCoreApplication::instance())
                QCoreApplication::processEvents();
        }
        // Start of this instruction; a jump target at or before it marks a loop.
        const int at = ip;
        switch (k[ip++]) {
        case fc::NUM: {
            need(4);
            double d;
            // The double lies across four 16-bit units and may not be aligned for direct access,
            // hence the copy.
            std::memcpy(&d, k + ip, sizeof d);
            ip += 4;
            c.PushN(d);
            break;
        }
        case fc::VAR: {
            need(1);
            const unsigned i = k[ip++];
            if (i >= s.pformula->values.size()) [[unlikely]]
                c.RaiseStackFault();
            c.Push(s.pformula->values[i]);
            break;
        }
        // Reaches the main formula's variables even while a sub-program runs, whereas VAR means
        // those of the running formula.
        case fc::GVAR: {
            need(1);
            const unsigned i = k[ip++];
            if (i >= s.formula.values.size()) [[unlikely]]
                c.RaiseStackFault();
            c.Push(s.formula.values[i]);
            break;
        }
        case fc::STR: {
            need(2);
            const int n = ReadInt(k, ip);
            // A negative length would pass need(n) and has to be caught by itself. For "ab" the
            // operands are 2, 0, a, b, and ip moves by 4.
            if (n < 0)
                c.RaiseStackFault();
            need(n);
            c.PushS(QString(reinterpret_cast<const QChar *>(k + ip), n));
            ip += n;
            break;
        }
        case fc::HOSTVAR: {
            need(2);
            const int n = ReadInt(k, ip);
            if (n < 0)
                c.RaiseStackFault();
            need(n);
            // Pushes just the name. The host is asked when an operator converts the item, or when
            // GetNextVar expands it into several values.
            TCalcItem it;
            it.typ = fdtgetvar;
            it.str = QString(reinterpret_cast<const QChar *>(k + ip), n);
            ip += n;
            c.Push(it);
            break;
        }
        case fc::ADD: TV_FAST_ARITH(+, Plus)
        case fc::SUB: TV_FAST_ARITH(-, Minus)
        case fc::MUL: TV_FAST_ARITH(*, Mult)
        case fc::DIVIDE: TV_FAST_ARITH(/, Division)
        case fc::EQ: TV_FAST_COMPARE(==, EQ)
        case fc::NE: TV_FAST_COMPARE(!=, NE)
        case fc::LT: TV_FAST_COMPARE(<, LT)
        case fc::LE: TV_FAST_COMPARE(<=, LE)
        case fc::GT: TV_FAST_COMPARE(>, GT)
        case fc::GE: TV_FAST_COMPARE(>=, GE)
        case fc::CONCAT: c.PlusS(); break;
        case fc::IDIV: c.cDiv(); break;
        case fc::MOD: c.cMod(); break;
        case fc::POW: c.Pow(); break;
        case fc::AND: c.cAND(); break;
        case fc::OR: c.cOR(); break;
        case fc::XOR: c.cXOR(); break;
        case fc::BAND: c.bAND(); break;
        case fc::BOR: c.bOR(); break;
        case fc::BXOR: c.bXOR(); break;
        case fc::SHIFTRIGHT: c.bSHR(); break;
        case fc::SHIFTLEFT: c.bSHL(); break;
        case fc::LIKE: c.Like(); break;
        case fc::NEG: c.Uminus(); break;
        case fc::NOT: c.cNOT(); break;
        case fc::BNOT: c.bNOT(); break;
        case fc::LINE:
            need(2);
            // Remembered for error reports: Execute computes ferrLine from it when the run raises.
            s.lines = ReadInt(k, ip);
            break;
        case fc::DROP:
            // Pop stops at an empty stack, so a DROP with nothing to drop is harmless.
            c.Pop(1);
            break;
        case fc::JMP: {
            need(2);
            const int t = ReadInt(k, ip);
            // Targets are absolute positions; t == len is allowed and simply ends the loop.
            if (t < 0 || t > len) [[unlikely]]
                c.RaiseStackFault();
            // Jumps backwards or to itself count as loop passes; forward jumps are free. The
            // counter covers the whole run, nested sub-programs included, and Execute resets it.
            if (t <= at && ++s.loops > MaxLoopPasses)
                RaiseFormula(QString::fromLatin1(fmsg::TooManyLoops));
            ip = t;
            break;
        }
        case fc::JZ: {
            need(2);
            const int t = ReadInt(k, ip);
            if (t < 0 || t > len) [[unlikely]]
                c.RaiseStackFault();
            const TCalcItem &v = c.Item(0);
            double x = 0;
            // A text that is no number counts as true here, where cAND would raise; "0" is false.
            // The truth is worked out before the item is dropped.
            const bool truth = v.typ == fdtnumber ? v.data != 0 : (!c.TryNumber(v, x) || x != 0);
            --c.fpos;
            if (!truth) {
                if (t <= at && ++s.loops > MaxLoopPasses)
                    RaiseFormula(QString::fromLatin1(fmsg::TooManyLoops));
                ip = t;
            }
            break;
        }
        case fc::RET:
            return true;
        case fc::CALL: {
            need(2);
            // An n of 65535 is passed on to DoFunction, which then takes the count from the stack.
            const unsigned idx = k[ip], n = k[ip + 1];
            ip += 2;
            const auto &builtins = BuiltinFunctions();
            if (idx >= builtins.size()) [[unlikely]]
                c.RaiseStackFault();
            // A plain call stands outside any module, so the path left by an earlier module call
            // is removed.
            s.modulename.clear();
            c.DoFunction(builtins[idx], int(n));
            break;
        }
        case fc::USERCALL: {
            need(2);
            const unsigned idx = k[ip], n = k[ip + 1];
            ip += 2;
            if (idx >= fuserfunc.size())
                c.RaiseStackFault();
            s.modulename.clear();
            c.DoFunction(*fuserfunc[idx], int(n));
            break;
        }
        case fc::MODULE: {
            need(1);
            const unsigned idx = k[ip++];
            if (idx >= fuserfunc.size())
                c.RaiseStackFault();
            // Starts a module path: SUBMODULE steps from here to a nested module, and MODCALL
            // calls a function of the module reached. Names join as they go, such as "A.B".
            s.curmodule = fuserfunc[idx].get();
            s.modulename = s.curmodule->name;
            break;
        }
        case fc::SUBMODULE: {
            need(1);
            const unsigned idx = k[ip++];
            // curmodule is null at the start of a run, so a SUBMODULE or MODCALL without a MODULE
            // before it raises.
            if (!s.curmodule || idx >= s.curmodule->funs.size())
                c.RaiseStackFault();
            s.curmodule = s.curmodule->funs[idx].get();
            s.modulename += QLatin1Char('.') + s.curmodule->name;
            break;
        }
        case fc::MODCALL: {
            need(3);
            const unsigned idx = k[ip], a = k[ip + 1], n = k[ip + 2];
            ip += 3;
            if (!s.curmodule || idx >= s.curmodule->funs.size())
                c.RaiseStackFault();
            // The extra item count a comes first in the code but last in the call; DoFunction
            // removes those items along with the n arguments.
            c.DoFunction(*s.curmodule->funs[idx], int(n), int(a));
            break;
        }
        case fc::CALLSUB: {
            need(2);
            const unsigned idx = k[ip];
            const int n = k[ip + 1];
            ip += 2;
            if (idx >= s.subs.size() || n > c.Count())
                c.RaiseStackFault();
            if (depth + 1 > MaxCallDepth)
                RaiseFormula(QString::fromLatin1(fmsg::StackOverflow));
            // calls count as loop passes: branching recursion could run
            // for ever below the depth limit
            if (++s.loops > MaxLoopPasses)
                RaiseFormula(QString::fromLatin1(fmsg::TooManyLoops));
            TArtSubFormula *sub = s.subs[idx].get();
            // Saves the sub-program's names and values before they are replaced below. In a
            // recursive call these belong to the outer call of the same sub-program, which finds
            // them again when frame goes out of scope.
            SubFrame frame{s, s.pformula, sub, sub->varnames, std::move(sub->values)};
            const int pc = std::max(0, sub->paramcount);
            // Keeps the parameter names and forgets variables that an outer call of the same
            // sub-program added.
            sub->varnames = sub->varnames.mid(0, pc);
            sub->values.assign(pc, TCalcItem());
            // Item 0 is the last argument, so the order is turned round: for 10, 20 values[0]
            // takes Item(1) = 10 and values[1] takes Item(0) = 20. Missing arguments stay default
            // items, surplus ones are ignored.
            for (int i = 0; i < n && i < pc; ++i)
                sub->values[i] = c.Item(n - 1 - i);
            c.Pop(n);
            // Taken after the arguments are gone; anything above base afterwards comes from the
            // sub-program.
            const int base = c.Count();
            s.pformula = sub;
            if (!RunCode(sub, depth + 1))
                return false;
            // Copied before fpos drops, since the push below may reuse its slot. A sub-program
            // that leaves nothing yields 0, and further leftovers are discarded.
            TCalcItem r = c.Count() > base ? c.Item(0) : TCalcItem::Number(0);
            c.fpos = base;
            c.Push(r);
            break;
        }
        default:
            RaiseFormula(Msg(cWrongbytecode));
        }
        if constexpr (StepMode) {
            // Runs after each completed instruction, though not after RET, which returns first.
            if (OnStep)
                OnStep(*this);
        }
    }
    // Running off the end counts as finished, just like RET.
    return true;
}

#undef TV_FAST_ARITH
#undef TV_FAST_COMPARE

template bool TArtFormula::RunLoop<true>(TArtSubFormula *, int);
template bool TArtFormula::RunLoop<false>(TArtSubFormula *, int);

namespace {

// Counts a run for as long as the object lives, also when an exception ends it. ComputeN reads the
// count to tell whether a run is in progress.
struct RunningMark {
    int &n;
    explicit RunningMark(int &r) : n(r) { ++n; }
    ~RunningMark() { --n; }
};

} // namespace

// One run of the current formula's code: the values become its first
// variables and are written back afterwards.
void TArtFormula::Execute(std::span<TCalcItem> values)
{
    // Works on whatever s.pformula points to, so ComputeCode and RunSub set it beforehand. The
    // result stays on the value stack for the caller to fetch.
    State &s = *st;
    TArtSubFormula *pf = s.pformula;
    s.xlines = 0;
    s.lines = 1;
    if (!s.modulename.isNull())
        s.modulename.clear();
    s.curmodule = nullptr;
    const size_t pc = size_t(std::max(0, pf->paramcount));
    // Cuts off variables that an earlier run added, so each run starts with the parameters alone.
    if (pf->values.size() != pc)
        pf->values.resize(pc);
    if (size_t(pf->varnames.size()) > pc)
        pf->varnames.resize(qsizetype(pc));
    // Surplus values are not passed in; parameters without a value keep what they held before.
    const size_t n = std::min(values.size(), pc);
    for (size_t i = 0; i < n; ++i)
        TFormulaCalc::Assign(pf->values[i], values[i]);
    ferror = ER_Ok;
    s.stop = false;
    s.loops = 0;
    // Discards the whole stack, including items of a caller on the same state; RunSub saves those
    // first.
    s.calc.fpos = 0;
    bool done = false;
    {
        RunningMark mark(s.running);
        try {
            done = RunCode(pf, 0);
        } catch (...) {
            // Recorded before the exception travels on. A sub-program may have been running, so
            // pformula is set back too; the caller's values are not written back in this case.
            ferrLine = s.lines + s.xlines;
            s.stop = false;
            s.pformula = pf;
            throw;
        }
    }
    s.pformula = pf;
    // Measured after the run, so added variables can reach the caller: with 1 parameter, 3 values
    // and one variable added, m is 2 and values[1] receives the new variable.
    const size_t m = std::min(values.size(), pf->values.size());
    for (size_t i = 0; i < m; ++i)
        TFormulaCalc::Assign(values[i], pf->values[i]);
    s.stop = false;
    // A stopped run leaves half-finished items; with the stack emptied, callers return their empty
    // or zero result.
    if (!done)
        s.calc.fpos = 0;
}

QString TArtFormula::Compute(std::span<TCalcItem> values)
{
    NestGuard guard(*this);
    double r = 0;
    // The full run is needed just when TryFast declines; its number is then formatted like any
    // number turned into text.
    if (TryFast(values, r))
        return FloatToStr(r, FormulaFormatSettings());
    Execute(values);
    return st->calc.Count() > 0 ? st->calc.TopS() : QString();
}

double TArtFormula::ComputeN(std::span<TCalcItem> values)
{
    // with no run in progress the guard would do nothing: spare it
    const bool top = st->running == 0;
    double r;
    if (top && TryFast(values, r)) [[likely]]
        return r;
    // During another run top is false and the fast path has not been tried; ComputeNRest does so
    // once its guard is in place.
    return ComputeNRest(values, top);
}

// ComputeN past the fast path (tried when triedFast).
double TArtFormula::ComputeNRest(std::span<TCalcItem> values, bool triedFast)
{
    NestGuard guard(*this);
    double r = 0;
    if (!triedFast && TryFast(values, r))
        return r;
    Execute(values);
    return st->calc.Count() > 0 ? st->calc.TopN() : 0.0;
}

QString TArtFormula::ComputeStr(const QString &expr, std::span<TCalcItem> values, const QStringList &vars)
{
    // Held across both steps so that Compute runs on the state that Compile has just filled.
    NestGuard guard(*this);
    Compile(expr, int(values.size()), vars);
    return Compute(values);
}

double TArtFormula::ComputeStrN(const QString &expr, std::span<TCalcItem> values, const QStringList &vars)
{
    NestGuard guard(*this);
    Compile(expr, int(values.size()), vars);
    return ComputeN(values);
}

std::shared_ptr<TArtSubFormula> TArtFormula::CompileCode(const QString &expr, const QStringList &vars)
{
    NestGuard guard(*this);
    Compile(expr, int(vars.size()), vars);
    // The parts are copied out, so a later Compile does not alter the returned code. Its values
    // start as default items, one per parameter.
    const TArtSubFormula &pf = *st->pformula;
    auto code = std::make_shared<TArtSubFormula>();
    code->paramcount = pf.paramcount;
    code->varnames = pf.varnames;
    code->values.assign(size_t(std::max(0, pf.paramcount)), TCalcItem());
    code->fcompiled = pf.fcompiled;
    return code;
}

TCalcItem TArtFormula::ComputeCode(TArtSubFormula &code, std::span<TCalcItem> values)
{
    NestGuard guard(*this);
    State &s = *st;
    // Destroyed before guard, being declared after it, so pformula is put back on the same state
    // it was taken from. Execute keeps its variables in code itself, which is why code is not
    // const.
    struct Restore {
        TArtFormula::State &s;
        TArtSubFormula *prev;
        ~Restore() { s.pformula = prev; }
    } restore{s, s.pformula};
    s.pformula = &code;
    double r = 0;
    if (TryFast(values, r))
        return TCalcItem::Number(r);
    Execute(values);
    // Returned as an item, so a text stays a text; a run that leaves nothing gives an empty text.
    return s.calc.Count() > 0 ? s.calc.Item(0) : TCalcItem::String(QString());
}

QString TArtFormula::RunSub(const QString &name, std::span<TCalcItem> values)
{
    NestGuard guard(*this);
    for (size_t i = 0; i < st->subs.size(); ++i) {
        const QString &sn = st->subs[i]->name;
        // The first sub-program with a matching name wins, with letter case treated as
        // CaseSensitive says.
        if (CaseSensitive ? sn == name : sn.compare(name, Qt::CaseInsensitive) == 0)
            return RunSub(int(i), values);
    }
    RaiseFormula(Msg(cUnknownIdentifier) + QStringLiteral(" '") + name + QLatin1Char('\''));
}

QString TArtFormula::RunSub(int index, std::span<TCalcItem> values)
{
    NestGuard guard(*this);
    State &s = *st;
    if (index < 0 || index >= int(s.subs.size()))
        RaiseFormula(Msg(cUnknownIdentifier) + QStringLiteral(" '") + QString::number(index) + QLatin1Char('\''));
    TArtSubFormula *sub = s.subs[index].get();
    // The count has to match exactly, too many values included, unlike CALLSUB, which fills up or
    // ignores.
    if (int(values.size()) != sub->paramcount)
        RaiseFormula(Msg(cNotEnoughParameters));
    TArtSubFormula *prev = s.pformula;
    const int count = s.calc.Count();
    s.pformula = sub;
    struct Restore {
        TArtFormula::State &s;
        TArtSubFormula *prev;
        ~Restore() { s.pformula = prev; }
    } restore{s, prev};
    // Execute clears the value stack; keep what lies below for the caller.
    std::vector<TCalcItem> below(s.calc.fdata.begin(), s.calc.fdata.begin() + count);
    Execute(values);
    // Taken out first, because the result may sit in one of the slots that the loop below refills.
    const QString r = s.calc.Count() > 0 ? s.calc.TopS() : QString();
    for (int i = 0; i < count; ++i)
        s.calc.fdata[i] = below[i];
    s.calc.fpos = count;
    return r;
}

// --- random numbers --------------------------------------------------------------------

double TArtFormula::Random()
{
    // xorshift64*: enough for RND, and reproducible until RANDOMIZE
    frandom ^= frandom >> 12;
    // Shifts and xors alone can never turn 0 into anything else, so frandom must not be 0.
    frandom ^= frandom << 25;
    frandom ^= frandom >> 27;
    const uint64_t v = frandom * 0x2545F4914F6CDD1DULL;
    // Keeps the upper 53 bits, as many as a double holds exactly, and divides by 2^53. The result
    // is at least 0 and stays below 1.
    return double(v >> 11) * (1.0 / 9007199254740992.0);
}

void TArtFormula::Randomize()
{
    const auto t = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    frandom = uint64_t(t) ^ 0x9E3779B97F4A7C15ULL;
    // A zero state would make Random return 0 for ever.
    if (frandom == 0)
        frandom = 1;
}

} // namespace tv
