// The built-in functions of the expression language, in their fixed table
// order: the compiled code names them by index (the "$" references compile
// to SET 0, VAL 1, INC 5 and DEC 6).

#include "expression/Formula.h"
#include "expression/FormulaFast.h"
#include "expression/FormulaState.h"

#include "common/Clock.h"
#include "common/DelphiFmt.h"
#include "common/UiHooks.h"
#include "common/Win1250.h"

#include <cfloat>
#include <cmath>

namespace tv {

namespace {

using C = TFormulaCalc;

TArtFormula &P(C &c) { return *c.Parent(); }

// Arguments of fixed-count functions: A(c, n, i) is argument i (0-based) of n.
const TCalcItem &A(C &c, int n, int i) { return c.Item(n - 1 - i); }
// Items count back from the last argument: with n = 3, argument 0 is item 2 and argument 2 is item
// 0. n must equal the parameter count in the function's table entry, or the indexes shift onto the
// wrong values.
double AN(C &c, int n, int i) { return c.ItemN(n - 1 - i); }
QString AS(C &c, int n, int i) { return c.ItemS(n - 1 - i); }

TCalcItem Num(double v) { return TCalcItem::Number(v); }
TCalcItem Str(const QString &s) { return TCalcItem::String(s); }

[[noreturn]] void Raise(const char *msg) { RaiseFormula(QString::fromLatin1(msg)); }

double Check(double r, double x) { return TFormulaCalc::CheckResult(r, x); }

// TDateTime values a calendar date can be made of: 0001-01-01 .. 9999-12-31.
double DateArg(C &c, int n, int i)
{
    // The range test is written as a negated "inside", so NaN fails it too. The upper bound is
    // exclusive and lies one day after 9999-12-31, which lets any time of that last day through.
    const double d = AN(c, n, i);
    if (!(d >= -693593.0 && d < 2958466.0))
        Raise(fmsg::InvalidOp);
    return d;
}

// The values of a function with any number of arguments, last first.
std::vector<TCalcItem> AllArgs(C &c, bool wantNumber)
{
    // A function with a variable number of arguments finds their count on top of the stack, as
    // item 0, with the values below it.
    const int count = TFormulaCalc::ToIntClamped(c.ItemN(0));
    if (count <= 0)
        RaiseFormula(P(c).Msg(cNotEnoughParameters));
    TArtFormula &f = P(c);
    f.StartGetVars(count);
    std::vector<TCalcItem> out;
    out.reserve(size_t(count));
    TCalcItem v;
    // Each value is stored before the flag is tested, so the result holds at least one item. The
    // callers rely on this when they take front() or divide by size(). GetNextVar decides when the
    // walk ends; count only starts it and sizes the reservation.
    bool more = true;
    while (more) {
        more = f.GetNextVar(v, wantNumber);
        out.push_back(v);
    }
    return out;
}

std::vector<double> AllNumbers(C &c)
{
    std::vector<TCalcItem> items = AllArgs(c, true);
    std::vector<double> xs;
    xs.reserve(items.size());
    for (const TCalcItem &i : items)
        xs.push_back(c.ToNumber(i));
    return xs;
}

// The running sum goes through CheckResult after every addition, together with the two operands,
// so a bad partial sum is caught at the step that made it and not at the end.
double Sum(const std::vector<double> &xs)
{
    double s = 0;
    for (double x : xs)
        s = TFormulaCalc::CheckResult(s + x, s, x);
    return s;
}

// Sum of squared deviations from the mean: the same quantity as
// n*Sum(x^2) - Sum(x)^2 over n, without its cancellation (equal values give
// exactly 0, never a negative number under the square root).
double SquaredDeviations(const std::vector<double> &xs)
{
    const double n = double(xs.size());
    const double mean = Sum(xs) / n;
    // For 1, 2, 3 the mean is 2, ss ends at 2 and d at 0, so the result is 2; VARIANCE then
    // divides by 2 and gives 1, VARIANCEP divides by 3.
    double ss = 0, d = 0;
    for (double x : xs) {
        ss += (x - mean) * (x - mean);
        d += x - mean;
    }
    // the second term takes out the rounding error of the mean
    return std::max(0.0, TFormulaCalc::CheckResult(ss - d * d / n, mean));
}

// Tells 0/0 (invalid operation) from any other division by zero. STDDEV and VARIANCE of a single
// value reach the first case: the deviations are 0 and n - 1 is 0.
double SafeDivide(double a, double b)
{
    if (b == 0)
        Raise(a == 0 ? fmsg::InvalidOp : fmsg::ZeroDivide);
    return a / b;
}

// Strips every character up to and including the space, thus tabs and line ends too, but not the
// no-break space. If the text is all blanks, the first loop brings b up to e, the second has
// nothing left to do and the result is empty.
QString TrimChars(const QString &s, bool left, bool right)
{
    qsizetype b = 0, e = s.size();
    if (left)
        while (b < e && s.at(b).unicode() <= ' ')
            ++b;
    if (right)
        while (e > b && s.at(e - 1).unicode() <= ' ')
            --e;
    return s.mid(b, e - b);
}

// Only a to z change, so accented letters still differ by case. The length stays the same, which
// lets POS use a position found in the folded text as a position in the original.
QString AsciiFold(const QString &s)
{
    QString r = s;
    for (QChar &ch : r)
        if (ch.unicode() >= 'a' && ch.unicode() <= 'z')
            ch = QChar(char16_t(ch.unicode() - 32));
    return r;
}

// FORMATF takes exactly one floating-point value: every conversion must be
// one of e, f, g, n, m and name argument 0.
QString FormatF(const QString &format, double v, const TFormatSettings &fs)
{
    auto invalid = [&]() { RaiseFormula(QString::fromLatin1(fmsg::InvalidFormat).arg(format)); };
    QString out;
    const qsizetype n = format.size();
    // The argument number a conversion without an index takes. It becomes 1 after the first
    // conversion, so a second plain "%f" is refused, while "%f %0:.2f" passes because it names
    // argument 0 again.
    int next = 0;
    qsizetype i = 0;
    while (i < n) {
        if (format[i] != QLatin1Char('%')) {
            out += format[i++];
            continue;
        }
        if (i + 1 < n && format[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i += 2;
            continue;
        }
        qsizetype p = i + 1;
        // Reads a run of ASCII digits at p and tells whether there was one. The value is capped at
        // 1000000 on each step, so no run, however long, can overflow. A "*" here is refused, as
        // there is no further argument to supply a width or precision.
        auto digits = [&](qint64 &value) {
            bool any = false;
            value = 0;
            while (p < n && format[p].isDigit() && format[p].unicode() < 128) {
                value = std::min<qint64>(value * 10 + format[p].digitValue(), 1000000);
                ++p;
                any = true;
            }
            if (p < n && format[p] == QLatin1Char('*'))
                invalid();
            return any;
        };
        qint64 num = 0;
        int arg = next;
        // Digits after "%" may be an argument index or a width, and only a following ":" tells
        // which. For "%8.2f" the 8 is read, no colon follows, and p goes back so that the 8 is
        // read again as the width. In "%0:8.2f" the 0 is the index.
        const qsizetype save = p;
        if (digits(num) && p < n && format[p] == QLatin1Char(':')) {
            arg = int(num);
            ++p;
        } else {
            p = save;
        }
        QString spec = QStringLiteral("%");
        if (p < n && format[p] == QLatin1Char('-')) {
            spec += QLatin1Char('-');
            ++p;
        }
        // The width is checked as a number but copied as text. When there are no digits, num is
        // reset to 0 and mid() adds nothing to the spec.
        const qsizetype w = p;
        digits(num);
        if (num > 4096)
            invalid();
        spec += format.mid(w, p - w);
        if (p < n && format[p] == QLatin1Char('.')) {
            const qsizetype d = p;
            ++p;
            digits(num);
            spec += format.mid(d, p - d);
        }
        if (p >= n || arg != 0)
            invalid();
        // The letter is lowered for the test only; the spec passed to FormatNumber keeps it as it
        // was written.
        const char16_t t = format[p].toLower().unicode();
        if (t != 'e' && t != 'f' && t != 'g' && t != 'n' && t != 'm')
            invalid();
        spec += format[p];
        out += FormatNumber(spec, v, fs);
        next = arg + 1;
        i = p + 1;
    }
    return out;
}

qint64 HexValue(const QString &s)
{
    // Sixteen hex digits fill exactly 64 bits, so the shifting sum below cannot lose any. The text
    // must be digits alone: a prefix, sign or blank raises the same error as an empty text.
    if (s.isEmpty() || s.size() > 16)
        RaiseFormula(QString::fromLatin1(fmsg::InvalidInteger).arg(s));
    quint64 v = 0;
    for (QChar ch : s) {
        const char16_t u = ch.unicode();
        int d;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else if (u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else
            RaiseFormula(QString::fromLatin1(fmsg::InvalidInteger).arg(s));
        v = v * 16 + quint64(d);
    }
    // The bits are taken as a signed number: "1F" gives 31, but sixteen F's give -1. HEX then
    // turns this into a double, which is exact only up to 2^53 in size.
    return qint64(v);
}

// --- the function bodies ---

TCalcItem fSet(C &c)
{
    const QString name = c.ItemS(1);
    const TCalcItem v = c.Item(0);
    P(c).SetVar(name, v);
    return v;
}
TCalcItem fVal(C &c) { return P(c).GetVar(c.ItemS(0)); }
TCalcItem fDefine(C &c)
{
    const QString name = c.ItemS(1);
    const TCalcItem v = c.Item(0);
    P(c).AddVar(name, v);
    return v;
}
TCalcItem fBlock(C &c)
{
    // The arguments are already evaluated by the time this runs. Item 0 is their count and item 1
    // the last of them, which is the value of the block; an empty block gives 0.
    const int n = TFormulaCalc::ToIntClamped(c.ItemN(0));
    return n > 0 ? c.Item(1) : Num(0);
}
TCalcItem fDefines(C &c)
{
    // The empty case is answered here because AllArgs would raise an error for it.
    const int n = TFormulaCalc::ToIntClamped(c.ItemN(0));
    if (n <= 0)
        return Num(0);
    // AllArgs returns the last argument first, so the reverse walk below creates the variables in
    // the order they were written.
    std::vector<TCalcItem> names = AllArgs(c, false);
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        P(c).AddVar(c.ToText(*it), Num(0));
    return Num(double(names.size()));
}
TCalcItem fInc(C &c) { return P(c).IncVar(c.ItemS(0)); }
TCalcItem fDec(C &c) { return P(c).DecVar(c.ItemS(0)); }

TCalcItem fSin(C &c) { const double x = c.ItemN(0); return Num(Check(std::sin(x), x)); }
TCalcItem fCos(C &c) { const double x = c.ItemN(0); return Num(Check(std::cos(x), x)); }
TCalcItem fTan(C &c) { const double x = c.ItemN(0); return Num(Check(std::tan(x), x)); }
TCalcItem fLog(C &c)
{
    // Zero is caught before the logarithm, which would return minus infinity, and is reported as a
    // division by zero. A negative x gives NaN and is left to Check.
    const double x = c.ItemN(0);
    if (x == 0)
        Raise(fmsg::ZeroDivide);
    return Num(Check(std::log(x), x));
}
TCalcItem fLg(C &c)
{
    const double x = c.ItemN(0);
    if (x == 0)
        Raise(fmsg::ZeroDivide);
    return Num(Check(std::log10(x), x));
}
TCalcItem fExp(C &c) { const double x = c.ItemN(0); return Num(Check(std::exp(x), x)); }
TCalcItem fSqrt(C &c) { const double x = c.ItemN(0); return Num(Check(std::sqrt(x), x)); }
TCalcItem fInt(C &c) { return Num(std::trunc(c.ItemN(0))); }
TCalcItem fFrac(C &c)
{
    // Both INT and FRAC cut toward zero, so the fraction keeps the sign: -2.75 splits into -2 and
    // -0.75.
    const double x = c.ItemN(0);
    return Num(Check(x - std::trunc(x), x));
}
TCalcItem fAbs(C &c) { return Num(std::fabs(c.ItemN(0))); }
TCalcItem fAtan(C &c) { return Num(std::atan(c.ItemN(0))); }
TCalcItem fAsin(C &c) { const double x = c.ItemN(0); return Num(Check(std::asin(x), x)); }
TCalcItem fAcos(C &c) { const double x = c.ItemN(0); return Num(Check(std::acos(x), x)); }
TCalcItem fAsinh(C &c)
{
    // Fn1 in the fast path repeats this formula, as it does those of the other one-argument
    // numeric functions. Change both together, or a formula's result would depend on which path
    // ran it.
    const double x = c.ItemN(0);
    return Num(Check(std::log(x + std::sqrt(x * x + 1)), x));
}
TCalcItem fAcosh(C &c)
{
    // For x >= 1 this equals log(x + sqrt(x^2 - 1)), without squaring x; x = 1 gives log(1) = 0.
    // Below 1 the square root or the logarithm gives NaN, which goes to Check.
    const double x = c.ItemN(0);
    return Num(Check(std::log(x + (x + 1) * std::sqrt((x - 1) / (x + 1))), x));
}
TCalcItem fAtanh(C &c)
{
    const double x = c.ItemN(0);
    // Next to +1 and -1 FormulaAtanh returns an infinity on purpose, and the test below lets it
    // out unchecked. It must use the same tolerance as FormulaAtanh. The fast path gives up on an
    // infinity, so this value comes from the full run.
    const double r = FormulaAtanh(x);
    return Num(std::fabs(std::fabs(x) - 1) <= DBL_EPSILON ? r : Check(r, x));
}
TCalcItem fCosh(C &c) { const double x = c.ItemN(0); return Num(Check(std::cosh(x), x)); }
TCalcItem fSinh(C &c) { const double x = c.ItemN(0); return Num(Check(std::sinh(x), x)); }
TCalcItem fTanh(C &c) { return Num(std::tanh(c.ItemN(0))); }
TCalcItem fSign(C &c)
{
    const double x = c.ItemN(0);
    return Num(x > 0 ? 1 : (x < 0 ? -1 : 0));
}
TCalcItem fRnd(C &c) { return Num(P(c).Random()); }
TCalcItem fRandomize(C &c)
{
    P(c).Randomize();
    return Num(0);
}

TCalcItem fMax(C &c)
{
    const std::vector<double> xs = AllNumbers(c);
    double r = xs.front();
    for (double x : xs)
        if (x > r)
            r = x;
    return Num(r);
}
TCalcItem fMin(C &c)
{
    const std::vector<double> xs = AllNumbers(c);
    double r = xs.front();
    for (double x : xs)
        if (x < r)
            r = x;
    return Num(r);
}
TCalcItem fAvg(C &c)
{
    const std::vector<double> xs = AllNumbers(c);
    return Num(Sum(xs) / double(xs.size()));
}
TCalcItem fStddev(C &c)
{
    const std::vector<double> xs = AllNumbers(c);
    // The sample form divides by n - 1, STDDEVP by n. For 2 and 4 the squared deviations add up to
    // 2, so STDDEV gives sqrt(2) and STDDEVP gives 1.
    const double n = double(xs.size());
    return Num(std::sqrt(SafeDivide(SquaredDeviations(xs), n - 1)));
}
TCalcItem fStddevp(C &c)
{
    const std::vector<double> xs = AllNumbers(c);
    return Num(std::sqrt(SquaredDeviations(xs) / double(xs.size())));
}
TCalcItem fSum(C &c) { return Num(Sum(AllNumbers(c))); }
TCalcItem fConcat(C &c)
{
    const std::vector<TCalcItem> items = AllArgs(c, false);
    QString r;
    // The items come last first, so they are walked backwards to join the texts in written order.
    // The new length is checked before the append, so a text over the limit is never built.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const QString t = c.ToText(*it);
        c.CheckTextLength(qint64(r.size()) + t.size());
        r += t;
    }
    return Str(r);
}
TCalcItem fSumOfSquares(C &c)
{
    double s = 0;
    for (double x : AllNumbers(c))
        s = TFormulaCalc::CheckResult(s + x * x, s, x);
    return Num(s);
}
TCalcItem fCount(C &c)
{
    // Counts the arguments whose text is not empty; a single space therefore counts.
    int n = 0;
    for (const TCalcItem &i : AllArgs(c, false))
        if (!c.ToText(i).isEmpty())
            ++n;
    return Num(n);
}
TCalcItem fVariance(C &c)
{
    const std::vector<double> xs = AllNumbers(c);
    return Num(SafeDivide(SquaredDeviations(xs), double(xs.size()) - 1));
}
TCalcItem fVariancep(C &c)
{
    const std::vector<double> xs = AllNumbers(c);
    return Num(SquaredDeviations(xs) / double(xs.size()));
}

// Both results are already on the stack, so this only picks one and cannot keep the other from
// being evaluated. The third argument defaults to 0 in the table.
TCalcItem fIff(C &c) { return AN(c, 3, 0) != 0 ? A(c, 3, 1) : A(c, 3, 2); }
TCalcItem fChr(C &c)
{
    // Only the low eight bits choose the character: 321 gives the same "A" as 65.
    const qint64 n = TFormulaCalc::ToInt64(c.ItemN(0));
    return Str(QString(Win1250ToUnicode(static_cast<unsigned char>(n & 0xFF))));
}
TCalcItem fLength(C &c) { return Num(double(c.ItemS(0).size())); }
TCalcItem fTrim(C &c) { return Str(TrimChars(c.ItemS(0), true, true)); }
TCalcItem fTrimLeft(C &c) { return Str(TrimChars(c.ItemS(0), true, false)); }
TCalcItem fTrimRight(C &c) { return Str(TrimChars(c.ItemS(0), false, true)); }
TCalcItem fUpper(C &c) { return Str(c.ItemS(0).toUpper()); }
TCalcItem fLower(C &c) { return Str(c.ItemS(0).toLower()); }
TCalcItem fMidStr(C &c)
{
    const QString s = AS(c, 3, 0);
    // Positions count from 1. A start below 1 moves to 1 and the count is not shortened: start 0
    // with count 2 on "abcdef" gives "ab". A count running past the end is cut: start 5 with count
    // 10 gives min(10, 6 - 5 + 1) = 2 characters, "ef".
    qint64 start = TFormulaCalc::ToIntClamped(AN(c, 3, 1));
    const qint64 count = TFormulaCalc::ToIntClamped(AN(c, 3, 2));
    if (start < 1)
        start = 1;
    if (count <= 0 || start > s.size())
        return Str(QString());
    return Str(s.mid(start - 1, std::min<qint64>(count, s.size() - start + 1)));
}
TCalcItem fLeftStr(C &c)
{
    const QString s = AS(c, 2, 0);
    // The test for n <= 0 is needed, since QString::left and right return the whole text for a
    // negative length. A length beyond the end also gives the whole text.
    const int n = TFormulaCalc::ToIntClamped(AN(c, 2, 1));
    return Str(n <= 0 ? QString() : s.left(n));
}
TCalcItem fRightStr(C &c)
{
    const QString s = AS(c, 2, 0);
    const int n = TFormulaCalc::ToIntClamped(AN(c, 2, 1));
    return Str(n <= 0 ? QString() : s.right(n));
}
TCalcItem fPos(C &c)
{
    const QString sub = AS(c, 2, 0);
    const QString s = AS(c, 2, 1);
    if (sub.isEmpty())
        return Num(0);
    // indexOf counts from 0 and returns -1 for no match, so adding 1 gives positions from 1 and 0
    // for "not found". An empty search text is answered above, as indexOf would find it at the
    // start.
    const qsizetype i = P(c).CaseSensitiveString ? s.indexOf(sub) : AsciiFold(s).indexOf(AsciiFold(sub));
    return Num(double(i + 1));
}
TCalcItem fDate(C &c)
{
    const QString s = c.ItemS(0);
    TDateTime d = 0;
    if (!TryStrToDateTime(s, d, P(c).SystemSettings))
        RaiseFormula(QString::fromLatin1(fmsg::InvalidDate).arg(s));
    return Num(d);
}
TCalcItem fNow(C &) { return Num(TClock::Now()); }
TCalcItem fDayOfWeek(C &c)
{
    // DayOfWeek counts from Sunday; the language from Monday.
    const int d = DayOfWeek(DateArg(c, 1, 0));
    return Num(d == 1 ? 7 : d - 1);
}
// Part is the index into the parts array: 0 for the year up to 6 for the milliseconds. The table
// binds one instance to each of YEAR to MILLISECOND.
template <int Part>
TCalcItem fDatePart(C &c)
{
    const double d = DateArg(c, 1, 0);
    int y, m, dd, h, n, s, ms;
    DecodeDate(d, y, m, dd);
    DecodeTime(d, h, n, s, ms);
    const int parts[] = {y, m, dd, h, n, s, ms};
    return Num(parts[Part]);
}
TCalcItem fIsLeapYear(C &c)
{
    // The argument is a year number, not a date. 2000 is a leap year, being divisible by 400; 1900
    // is not. NaN and infinity are refused before the remainders are taken.
    const double v = std::trunc(c.ItemN(0));
    if (!std::isfinite(v))
        Raise(fmsg::InvalidOp);
    const double y = v;
    const bool leap = std::fmod(y, 4) == 0 && (std::fmod(y, 100) != 0 || std::fmod(y, 400) == 0);
    return Num(leap ? 1 : 0);
}
TCalcItem fEncodeDate(C &c)
{
    // The ranges are tested while the parts are still doubles, because converting an out-of-range
    // double to int is undefined. NaN fails the test as well. TryEncodeDate then refuses days the
    // month lacks, such as 30 February.
    const double y = std::trunc(AN(c, 3, 0)), m = std::trunc(AN(c, 3, 1)), d = std::trunc(AN(c, 3, 2));
    TDateTime r = 0;
    if (!(y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= 31) ||
        !TryEncodeDate(int(y), int(m), int(d), r))
        Raise(fmsg::DateEncode);
    return Num(r);
}
TCalcItem fFormat(C &c)
{
    const QString fmt = AS(c, 2, 0);
    return Str(FormatFloat(fmt, AN(c, 2, 1), P(c).SystemSettings));
}
TCalcItem fFormatF(C &c)
{
    const QString fmt = AS(c, 2, 0);
    return Str(FormatF(fmt, AN(c, 2, 1), P(c).SystemSettings));
}
TCalcItem fFormatDate(C &c)
{
    const QString fmt = AS(c, 2, 0);
    return Str(FormatDateTime(fmt, DateArg(c, 2, 1), P(c).SystemSettings));
}
TCalcItem fIsNumber(C &c)
{
    double v = 0;
    return Num(c.TryNumber(c.Item(0), v) ? 1 : 0);
}
TCalcItem fCode(C &c)
{
    // The result is the UTF-16 value of the first character, so it can exceed 255; CHR takes a
    // Windows-1250 code, and the two agree for ASCII only in general.
    const QString s = c.ItemS(0);
    return Num(s.isEmpty() ? 0 : s.at(0).unicode());
}
TCalcItem fStringOfChar(C &c)
{
    const QString ch = AS(c, 2, 0);
    const int n = TFormulaCalc::ToIntClamped(AN(c, 2, 1));
    if (ch.isEmpty() || n <= 0)
        return Str(QString());
    // The length is checked before the text is allocated. Only the first character of the argument
    // is repeated.
    c.CheckTextLength(n);
    return Str(QString(n, ch.at(0)));
}
TCalcItem fInput(C &c)
{
    const QString caption = AS(c, 3, 0), prompt = AS(c, 3, 1);
    // The third argument is the value offered to the user. If the query is not confirmed, the
    // result is an empty text and not this default.
    QString value = AS(c, 3, 2);
    if (!UserPrompt().InputQuery(caption, prompt, value))
        value.clear();
    return Str(value);
}
TCalcItem fMsg(C &c)
{
    const QString text = AS(c, 3, 0), caption = AS(c, 3, 1);
    const qint64 flags = TFormulaCalc::ToInt64(AN(c, 3, 2));
    return Num(UserPrompt().MessageBoxFlags(text, caption, int(flags)));
}
TCalcItem fExists(C &c) { return Num(P(c).VarExists(c.ItemS(0)) ? 1 : 0); }
TCalcItem fTrunc(C &c)
{
    const double x = AN(c, 2, 0);
    return Num(Check(FormulaTruncTo(x, TFormulaCalc::ToIntClamped(AN(c, 2, 1))), x));
}
TCalcItem fRound(C &c)
{
    const double x = AN(c, 2, 0);
    return Num(Check(FormulaRoundTo(x, TFormulaCalc::ToIntClamped(AN(c, 2, 1))), x));
}
TCalcItem fHex(C &c) { return Num(double(HexValue(c.ItemS(0)))); }

// A params value of -1 marks a function with any number of arguments; such a body reads their
// count from item 0. The bodies with a fixed count rely on params matching the n they pass to AN
// and AS.
FTableItem Entry(const char *name, int params, TCalcItem (*fun)(C &), TDefArray defs = {})
{
    FTableItem e;
    e.name = QString::fromLatin1(name);
    e.paramcount = params;
    e.defvalues = std::move(defs);
    e.fun = fun;
    return e;
}

std::vector<FTableItem> MakeTable()
{
    // Marks a parameter that has no default. It may stand after one that has: FORMATDATE and
    // STRINGOFCHAR default their first argument and require the second.
    const TCalcItem req = TCalcItem::Required();
    // The position of an entry is its call index. The fast path holds some of these numbers too
    // (SIN 7, MAX 29, IFF 40, TRUNC 73, ROUND 74), so an entry inserted or moved would make both
    // compiled code and that list call the wrong function. A new entry belongs at the end.
    std::vector<FTableItem> t;
    t.reserve(76);
    t.push_back(Entry("SET", 2, fSet));
    t.push_back(Entry("VAL", 1, fVal));
    t.push_back(Entry("DEFINE", 2, fDefine));
    t.push_back(Entry("BLOCK", -1, fBlock));
    t.push_back(Entry("DEFINES", -1, fDefines));
    t.push_back(Entry("INC", 1, fInc));
    t.push_back(Entry("DEC", 1, fDec));
    t.push_back(Entry("SIN", 1, fSin));
    t.push_back(Entry("COS", 1, fCos));
    t.push_back(Entry("TAN", 1, fTan));
    t.push_back(Entry("LOG", 1, fLog));
    t.push_back(Entry("LG", 1, fLg));
    t.push_back(Entry("EXP", 1, fExp));
    t.push_back(Entry("SQRT", 1, fSqrt));
    t.push_back(Entry("INT", 1, fInt));
    t.push_back(Entry("FRAC", 1, fFrac));
    t.push_back(Entry("ABS", 1, fAbs));
    t.push_back(Entry("ATAN", 1, fAtan));
    t.push_back(Entry("ASIN", 1, fAsin));
    t.push_back(Entry("ACOS", 1, fAcos));
    t.push_back(Entry("ASINH", 1, fAsinh));
    t.push_back(Entry("ACOSH", 1, fAcosh));
    t.push_back(Entry("ATANH", 1, fAtanh));
    t.push_back(Entry("COSH", 1, fCosh));
    t.push_back(Entry("SINH", 1, fSinh));
    t.push_back(Entry("TANH", 1, fTanh));
    t.push_back(Entry("SIGN", 1, fSign));
    t.push_back(Entry("RND", 0, fRnd));
    t.push_back(Entry("RANDOMIZE", 0, fRandomize));
    t.push_back(Entry("MAX", -1, fMax));
    t.push_back(Entry("MIN", -1, fMin));
    t.push_back(Entry("AVG", -1, fAvg));
    t.push_back(Entry("STDDEV", -1, fStddev));
    t.push_back(Entry("STDDEVP", -1, fStddevp));
    t.push_back(Entry("SUM", -1, fSum));
    t.push_back(Entry("CONCAT", -1, fConcat));
    t.push_back(Entry("SUMOFSQUARES", -1, fSumOfSquares));
    t.push_back(Entry("COUNT", -1, fCount));
    t.push_back(Entry("VARIANCE", -1, fVariance));
    t.push_back(Entry("VARIANCEP", -1, fVariancep));
    t.push_back(Entry("IFF", 3, fIff, {req, req, Num(0)}));
    t.push_back(Entry("CHR", 1, fChr));
    t.push_back(Entry("LENGTH", 1, fLength));
    t.push_back(Entry("TRIM", 1, fTrim));
    t.push_back(Entry("TRIMLEFT", 1, fTrimLeft));
    t.push_back(Entry("TRIMRIGHT", 1, fTrimRight));
    t.push_back(Entry("UPPERCASE", 1, fUpper));
    t.push_back(Entry("LOWERCASE", 1, fLower));
    t.push_back(Entry("MIDSTR", 3, fMidStr));
    t.push_back(Entry("LEFTSTR", 2, fLeftStr));
    t.push_back(Entry("RIGHTSTR", 2, fRightStr));
    t.push_back(Entry("POS", 2, fPos));
    t.push_back(Entry("DATE", 1, fDate));
    t.push_back(Entry("NOW", 0, fNow));
    t.push_back(Entry("DAYOFWEEK", 1, fDayOfWeek));
    t.push_back(Entry("YEAR", 1, fDatePart<0>));
    t.push_back(Entry("MONTH", 1, fDatePart<1>));
    t.push_back(Entry("DAY", 1, fDatePart<2>));
    t.push_back(Entry("HOUR", 1, fDatePart<3>));
    t.push_back(Entry("MINUTE", 1, fDatePart<4>));
    t.push_back(Entry("SECOND", 1, fDatePart<5>));
    t.push_back(Entry("MILLISECOND", 1, fDatePart<6>));
    t.push_back(Entry("ISLEAPYEAR", 1, fIsLeapYear));
    t.push_back(Entry("ENCODEDATE", 3, fEncodeDate));
    t.push_back(Entry("FORMAT", 2, fFormat));
    t.push_back(Entry("FORMATF", 2, fFormatF));
    t.push_back(Entry("FORMATDATE", 2, fFormatDate, {Str(QStringLiteral("c")), req}));
    t.push_back(Entry("ISNUMBER", 1, fIsNumber));
    t.push_back(Entry("CODE", 1, fCode));
    t.push_back(Entry("STRINGOFCHAR", 2, fStringOfChar, {Str(QStringLiteral(" ")), req}));
    t.push_back(Entry("INPUT", 3, fInput,
                      {Str(QStringLiteral("Input value")), Str(QStringLiteral("Value:")), Str(QString())}));
    t.push_back(Entry("MSG", 3, fMsg, {req, Str(QStringLiteral("Message")), Num(0)}));
    t.push_back(Entry("EXISTS", 1, fExists));
    t.push_back(Entry("TRUNC", 2, fTrunc, {req, Num(0)}));
    t.push_back(Entry("ROUND", 2, fRound, {req, Num(0)}));
    t.push_back(Entry("HEX", 1, fHex));
    return t;
}

} // namespace

double FormulaAtanh(double x)
{
    // +/-infinity at +/-1 within the float's resolution
    if (std::fabs(x - 1) <= DBL_EPSILON)
        return HUGE_VAL;
    if (std::fabs(x + 1) <= DBL_EPSILON)
        return -HUGE_VAL;
    return 0.5 * std::log((1 + x) / (1 - x));
}

double FormulaTruncTo(double x, int decimals)
{
    // Double precision: single precision gives wrong digits beyond seven.
    const double f = std::pow(10.0, decimals);
    // Cuts toward zero: -1.239 with 2 decimals becomes -123.9, then -123, then -1.23. Negative
    // decimals cut before the point: 1234 with -2 gives 1200.
    return std::trunc(x * f) / f;
}

double FormulaRoundTo(double x, int n)
{
    // Halves are decided on the float's actual value: x * 10^n is taken in
    // extended precision with an exact power of ten, so 1.25 (a true half)
    // goes to 1.3 while 1.005 (stored a little below) goes to 1.
    if (!std::isfinite(x))
        return x;
    // 10^27 is the last power of ten exact in a 64-bit significand, since 5^27 is below 2^64 and
    // 5^28 is not. Beyond that, plain double arithmetic is used.
    if (n < -27 || n > 27) {
        const double f = std::pow(10.0, -double(n));
        return x >= 0 ? std::trunc(x / f + 0.5) * f : std::trunc(x / f - 0.5) * f;
    }
    long double p = 1;
    for (int i = 0; i < std::abs(n); ++i)
        p *= 10;
    // A negative n divides by p instead of multiplying by a fraction, so p stays a whole power of
    // ten. 1250 with n = -2 gives 12.5, then 13, then 1300; -1250 gives -1300, as halves go away
    // from zero.
    const long double q = n >= 0 ? (long double)x * p : (long double)x / p;
    const long double t = x >= 0 ? std::trunc(q + 0.5L) : std::trunc(q - 0.5L);
    return double(n >= 0 ? t / p : t * p);
}

const std::vector<FTableItem> &BuiltinFunctions()
{
    // Built once at the first call and never changed afterwards, so references to its entries stay
    // valid.
    static const std::vector<FTableItem> table = MakeTable();
    return table;
}

int BuiltinIndex(const QString &upperName)
{
    // The hash is filled from the table itself, so names and indexes cannot drift apart. Its keys
    // are the upper-case names and the lookup is exact: the caller must pass upper case, and an
    // unknown name gives -1.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const auto &t = BuiltinFunctions();
        for (size_t i = 0; i < t.size(); ++i)
            h.insert(t[i].name, int(i));
        return h;
    }();
    return index.value(upperName, -1);
}

} // namespace tv
