#include "expression/FormulaBinder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tv {

namespace {

bool IsNameStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u >= 128;
}

bool IsNamePart(QChar c)
{
    const char16_t u = c.unicode();
    return IsNameStart(c) || (u >= '0' && u <= '9') || u == '.';
}

bool IsDigitChar(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Scans names in text[from, to); calls onName with absolute positions.
template <class F>
void ScanRange(const QString &text, int from, int to, F &&onName)
{
    int i = from;
    while (i < to) {
        if (!IsNameStart(text.at(i))) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < to && IsNamePart(text.at(i)))
            ++i;
        onName(start, i - start);
    }
}

QString Quoted(const QString &s)
{
    QString r;
    r.reserve(s.size() + 2);
    r += QLatin1Char('\'');
    for (QChar c : s) {
        if (c == QLatin1Char('\''))
            r += QLatin1String("''");
        else
            r += c;
    }
    r += QLatin1Char('\'');
    return r;
}

} // namespace

void ScanExpressionNames(const QString &text, const std::function<void(int, int)> &onName)
{
    ScanRange(text, 0, int(text.size()), onName);
}

double RoundTo15Digits(double v)
{
    if (!std::isfinite(v) || v == 0)
        return v;
    // whole numbers below 10^15 are exact already
    if (std::fabs(v) < 1e15 && v == std::trunc(v))
        return v;
    char buf[40];
    const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15).ptr;
    double r = v;
    std::from_chars(buf, end, r);
    return r;
}

bool IsPassThroughFunction(const QString &name)
{
    // "UPPER " and "LOG " keep their blanks: those two never match a name.
    static const QStringList list{
        "OR", "AND", "IFF", "ISBLANK", "ISNA", "ISNUMBER", "ISTEXT", "CONCATENATE", "LEN", "LEFT",
        "RIGHT", "MID", "UPPER ", "LOWER", "TRIM", "FIXED", "DOLLAR", "ABS", "INT", "MOD", "EVEN",
        "ODD", "SIGN", "TRUNC", "ROUND", "ROUNDDOWN", "ROUNDUP", "CEILING", "FLOOR", "RAND", "SQR",
        "SQRT", "POWER", "INVRT", "FACT", "EXP", "LN", "LOG ", "LOG10", "PI", "DEGREES", "RADIANS",
        "SIN", "COS", "TAN", "ASIN", "ACOS", "ATAN", "COSH", "ATAN2", "ASINH", "ACOSH", "ATANH"};
    for (const QString &f : list)
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString TBoundResult::ResultText() const
{
    return resultIsNumber ? FloatToStr(resultNumber, FormulaFormatSettings()) : resultText;
}

// --- a cached text ---------------------------------------------------------------

struct TFormulaBinder::Entry {
    // One piece of the text as written.
    struct Piece {
        enum Kind : quint8 { Verbatim, Name, Literal } kind = Verbatim;
        QString text;          // Verbatim: the text; Literal: the whole literal as written
        int name = -1;         // Name: index into names
        // Literal: its parts; a part is fixed text (quoted content or a
        // "#n" code as written) or a name
        struct Part {
            bool isCode = false;
            QString text;
            int name = -1;
        };
        std::vector<Part> parts;
        bool unterminated = false;
    };
    // An operand as an evaluation reads it: its name's binding, and its last
    // number with the 15-digit value of it, so that a value that stays from
    // pass to pass is not formatted again.
    struct Operand {
        int name = -1;
        bool quoted = false;
        TNameBinding binding;
        double in = 0, out = 0;
    };

    // what every evaluation reads first, together
    QString expr;
    TNameResolver *resolver = nullptr;
    quint64 used = 0;
    quint64 generation = 0;
    bool bound = false;
    bool compiled = false;
    // Its result follows from its operands alone (no call of a function
    // with a state or a clock, no operand inside a literal); the last
    // result is kept while every operand stays the same number.
    bool pure = false;
    bool haveLast = false;
    int firstFailure = -1;
    int busy = 0;
    double lastResult = 0, lastValue = 0;
    std::shared_ptr<TArtSubFormula> code;
    std::vector<Operand> hot;      // the operands with their bindings (made by Bind)
    QStringList names;             // distinct names in order of first occurrence

    std::vector<Piece> pieces;
    std::vector<TNameBinding> bindings;
    // the rewritten text and its code
    QString rewritten;
    std::vector<std::pair<int, bool>> operands;   // name index, inside a literal
    QString compileError;
};

namespace {

int NameIndex(QStringList &names, const QString &n)
{
    const int i = int(names.indexOf(n));
    if (i >= 0)
        return i;
    names << n;
    return int(names.size()) - 1;
}

// Cuts the text into verbatim parts, names, literals and comments. Names in
// comments are looked up like any other (an unknown one fails) but the
// comment is passed on as written.
void Split(TFormulaBinder::Entry &e)
{
    using Piece = TFormulaBinder::Entry::Piece;
    const QString &t = e.expr;
    const int n = int(t.size());
    QString verbatim;
    auto flush = [&] {
        if (!verbatim.isEmpty()) {
            Piece p;
            p.text = verbatim;
            e.pieces.push_back(std::move(p));
            verbatim.clear();
        }
    };
    auto commentNames = [&](int from, int to) {
        ScanRange(t, from, to, [&](int s, int l) { NameIndex(e.names, t.mid(s, l)); });
    };
    int i = 0;
    while (i < n) {
        const QChar c = t.at(i);
        const bool code = c == QLatin1Char('#') && i + 1 < n && IsDigitChar(t.at(i + 1));
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || code) {
            flush();
            Piece lit;
            lit.kind = Piece::Literal;
            const int start = i;
            while (i < n) {
                const QChar q = t.at(i);
                if (q == QLatin1Char('#') && i + 1 < n && IsDigitChar(t.at(i + 1))) {
                    const int s = i++;
                    while (i < n && IsDigitChar(t.at(i)))
                        ++i;
                    lit.parts.push_back({true, t.mid(s, i - s), -1});
                    continue;
                }
                if (q != QLatin1Char('\'') && q != QLatin1Char('"'))
                    break;
                ++i;
                QString fixed;
                bool closed = false;
                auto flushFixed = [&] {
                    if (!fixed.isEmpty()) {
                        lit.parts.push_back({false, fixed, -1});
                        fixed.clear();
                    }
                };
                while (i < n) {
                    const QChar ch = t.at(i);
                    if (ch == q) {
                        if (i + 1 < n && t.at(i + 1) == q) {
                            fixed += q;
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    if (IsNameStart(ch)) {
                        const int s = i;
                        while (i < n && IsNamePart(t.at(i)) && t.at(i) != q)
                            ++i;
                        flushFixed();
                        lit.parts.push_back({false, QString(), NameIndex(e.names, t.mid(s, i - s))});
                        continue;
                    }
                    fixed += ch;
                    ++i;
                }
                flushFixed();
                if (!closed) {
                    lit.unterminated = true;
                    break;
                }
            }
            lit.text = t.mid(start, i - start);
            e.pieces.push_back(std::move(lit));
            continue;
        }
        if (c == QLatin1Char('{')) {
            int end = int(t.indexOf(QLatin1Char('}'), i + 1));
            end = end < 0 ? n : end + 1;
            commentNames(i, end);
            verbatim += t.mid(i, end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && t.at(i + 1) == QLatin1Char('/')) {
            int end = int(t.indexOf(QLatin1Char('\n'), i));
            end = end < 0 ? n : end;
            commentNames(i, end);
            verbatim += t.mid(i, end - i);
            i = end;
            continue;
        }
        if (IsNameStart(c)) {
            const int s = i;
            while (i < n && IsNamePart(t.at(i)))
                ++i;
            flush();
            Piece p;
            p.kind = Piece::Name;
            p.name = NameIndex(e.names, t.mid(s, i - s));
            e.pieces.push_back(std::move(p));
            continue;
        }
        verbatim += c;
        ++i;
    }
    flush();
}

QString SlotName(int slot) { return QStringLiteral("_b") + QString::number(slot); }

// Functions handed to the engine whose result depends on their arguments
// alone: all but the random number.
bool PureFunction(const QString &name)
{
    return IsPassThroughFunction(name) && name.compare(QLatin1String("RAND"), Qt::CaseInsensitive) != 0;
}

} // namespace

// --- the binder --------------------------------------------------------------------

TFormulaBinder::TFormulaBinder(TArtFormula &calc, TNameResolver &resolver, int capacity)
    : calc_(calc), resolver_(resolver), capacity_(std::max(1, capacity))
{
}

TFormulaBinder::~TFormulaBinder() = default;

void TFormulaBinder::Clear()
{
    cache_.clear();
    byChars_.clear();
}

namespace {
// The characters of a text that owns them (a literal or raw data has no
// allocation of its own and is looked up by its text).
const QChar *OwnChars(const QString &s)
{
    return s.data_ptr().isMutable() ? s.constData() : nullptr;
}
} // namespace

std::shared_ptr<TFormulaBinder::Entry> TFormulaBinder::EntryFor(const QString &expr)
{
    // Characters a cached text owns are never changed while it holds them,
    // so the same address and length are the same text.
    if (const QChar *chars = OwnChars(expr)) {
        auto hit = byChars_.constFind(chars);
        if (hit != byChars_.constEnd() && hit.value()->expr.size() == expr.size()) {
            hit.value()->used = ++uses_;
            return hit.value();
        }
    }
    auto it = cache_.constFind(expr);
    if (it != cache_.constEnd()) {
        it.value()->used = ++uses_;
        return it.value();
    }
    // bounded: a text typed key by key must not grow the cache for ever
    if (int(cache_.size()) >= capacity_)
        Evict();
    auto e = std::make_shared<Entry>();
    e->expr = expr;
    e->resolver = &resolver_;
    e->used = ++uses_;
    Split(*e);
    cache_.insert(expr, e);
    if (const QChar *chars = OwnChars(e->expr))
        byChars_.insert(chars, e);
    return e;
}

// The least recently used texts go first: a quarter of the cache at a time,
// so that a full cache does not look for the oldest on every new text.
void TFormulaBinder::Evict()
{
    std::vector<quint64> stamps;
    stamps.reserve(size_t(cache_.size()));
    for (auto it = cache_.cbegin(); it != cache_.cend(); ++it)
        stamps.push_back(it.value()->used);
    const size_t drop = std::max<size_t>(1, stamps.size() / 4);
    std::nth_element(stamps.begin(), stamps.begin() + long(drop - 1), stamps.end());
    const quint64 oldest = stamps[drop - 1];
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it.value()->used <= oldest) {
            if (const QChar *chars = OwnChars(it.value()->expr); chars && byChars_.value(chars) == it.value())
                byChars_.remove(chars);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

void TFormulaBinder::Bind(Entry &e)
{
    e.bindings.assign(size_t(e.names.size()), TNameBinding());
    e.firstFailure = -1;
    for (int i = 0; i < int(e.names.size()); ++i) {
        TNameBinding b;
        try {
            b = resolver_.Bind(e.names[i]);
        } catch (const std::bad_alloc &) {
            throw;
        } catch (const std::exception &ex) {
            b.kind = TNameBinding::LookupFailed;
            b.error = QString::fromUtf8(ex.what());
        }
        if (e.firstFailure < 0 && (b.kind == TNameBinding::Unknown || b.kind == TNameBinding::LookupFailed))
            e.firstFailure = i;
        e.bindings[size_t(i)] = std::move(b);
    }
    e.generation = resolver_.Generation();
    e.bound = true;
    Prepare(e);
    e.hot.clear();
    e.hot.reserve(e.operands.size());
    e.pure = true;
    e.haveLast = false;
    for (const auto &[name, quoted] : e.operands) {
        e.hot.push_back({name, quoted, e.bindings[size_t(name)]});
        e.pure = e.pure && !quoted;
    }
    for (int i = 0; i < int(e.names.size()); ++i)
        if (e.bindings[size_t(i)].kind == TNameBinding::PassThrough && !PureFunction(e.names[i]))
            e.pure = false;
}

// The text the engine compiles: bound names become operands "_b<n>"; a
// literal holding bound names becomes a concatenation of its parts.
void TFormulaBinder::Prepare(Entry &e)
{
    using Piece = Entry::Piece;
    std::vector<std::pair<int, bool>> operands;
    auto slotOf = [&](int name, bool quoted) {
        for (size_t k = 0; k < operands.size(); ++k)
            if (operands[k].first == name && operands[k].second == quoted)
                return int(k);
        operands.emplace_back(name, quoted);
        return int(operands.size()) - 1;
    };
    auto passes = [&](int name) { return e.bindings[size_t(name)].kind == TNameBinding::PassThrough; };
    QString out;
    out.reserve(e.expr.size() + 16);
    for (const Piece &p : e.pieces) {
        switch (p.kind) {
        case Piece::Verbatim:
            out += p.text;
            break;
        case Piece::Name:
            if (passes(p.name)) {
                out += e.names[p.name];
            } else {
                out += QLatin1Char(' ');
                out += SlotName(slotOf(p.name, false));
                out += QLatin1Char(' ');
            }
            break;
        case Piece::Literal: {
            bool bound = false;
            for (const auto &part : p.parts)
                bound = bound || (part.name >= 0 && !passes(part.name));
            // an unclosed literal stays as written: the engine reports it
            if (!bound || p.unterminated) {
                out += p.text;
                break;
            }
            out += QLatin1Char('(');
            bool first = true;
            QString fixed;
            auto put = [&](const QString &s) {
                if (!first)
                    out += QLatin1Char('@');
                out += s;
                first = false;
            };
            auto flushFixed = [&] {
                if (!fixed.isEmpty()) {
                    put(Quoted(fixed));
                    fixed.clear();
                }
            };
            for (const auto &part : p.parts) {
                if (part.isCode) {
                    flushFixed();
                    put(part.text);
                } else if (part.name < 0) {
                    fixed += part.text;
                } else if (passes(part.name)) {
                    fixed += e.names[part.name];
                } else {
                    flushFixed();
                    put(QLatin1Char(' ') + SlotName(slotOf(part.name, true)) + QLatin1Char(' '));
                }
            }
            flushFixed();
            out += QLatin1Char(')');
            break;
        }
        }
    }
    if (e.compiled && out == e.rewritten)
        return;
    e.rewritten = out;
    e.operands = std::move(operands);
    e.compiled = false;
    e.code.reset();
    e.compileError.clear();
}

void TFormulaBinder::Prefetch(const THandle &held, int stage)
{
    const Entry *e = held.get();
    if (!e)
        return;
    switch (stage) {
    case 0:
        // the fields an evaluation reads, up to names, and the counts just
        // before them (one allocation with the entry)
        for (const char *p = reinterpret_cast<const char *>(e) - 16;
             p < reinterpret_cast<const char *>(&e->names + 1); p += 64)
            __builtin_prefetch(p);
        return;
    case 1:
        for (const Entry::Operand &m : e->hot)
            __builtin_prefetch(&m);
        return;
    default:
        if (!e->bound || e->generation != e->resolver->Generation())
            return;
        for (const Entry::Operand &m : e->hot)
            e->resolver->Prefetch(m.binding);
        return;
    }
}

TBoundResult TFormulaBinder::Evaluate(const QString &expr, QString &notes, THandle *held)
{
    TBoundResult r;
    if (expr.isEmpty()) {
        r.status = TBoundResult::Empty;
        return r;
    }
    // kept alive here: a dialog of the engine lets timers in, which may
    // drop the holder's code or evict it from the cache
    std::shared_ptr<Entry> keep;
    if (held && *held && (*held)->expr.size() == expr.size()
        && ((*held)->expr.constData() == expr.constData() || (*held)->expr == expr)) {
        keep = *held;
        keep->used = ++uses_;
    } else {
        keep = EntryFor(expr);
        if (held)
            *held = keep;
    }
    Entry &e = *keep;
    if (!e.bound || e.generation != resolver_.Generation())
        Bind(e);
    if (e.firstFailure >= 0) {
        const TNameBinding &b = e.bindings[size_t(e.firstFailure)];
        r.status = b.kind == TNameBinding::Unknown ? TBoundResult::UnknownName : TBoundResult::LookupError;
        r.name = e.names[e.firstFailure];
        r.message = b.error;
        return r;
    }
    if (!e.compiled) {
        QStringList vars;
        for (size_t k = 0; k < e.operands.size(); ++k)
            vars << SlotName(int(k));
        e.compiled = true;
        ++compiles_;
        try {
            e.code = calc_.CompileCode(e.rewritten, vars);
        } catch (const FormulaException &ex) {
            e.compileError = ex.Message();
        }
    }
    if (!e.code) {
        r.status = TBoundResult::CompileError;
        r.message = e.compileError;
        return r;
    }

    // the values now; a few operands live on the stack
    const size_t count = e.hot.size();
    std::array<TCalcItem, 8> few;
    std::vector<TCalcItem> many;
    if (count > few.size())
        many.resize(count);
    const std::span<TCalcItem> values = count > few.size() ? std::span<TCalcItem>(many)
                                                           : std::span<TCalcItem>(few.data(), count);
    TNameValue nv;
    // every operand read (their notes are wanted whatever the result), the
    // last result stands when each is the same number as then
    bool same = e.haveLast;
    bool numbers = true;
    for (size_t k = 0; k < count; ++k) {
        Entry::Operand &m = e.hot[k];
        const bool quoted = m.quoted;
        nv = TNameValue();
        // at(): a look, not a write; operator[] would read the list's header
        resolver_.ValueOf(m.binding, e.names.at(m.name), nv, notes);
        if (nv.isNumber) {
            if (quoted) {
                values[k] = TCalcItem::String(FloatToStr(nv.number, FormulaFormatSettings()));
            } else {
                // bitwise: -0 and NaN are numbers of their own
                if (std::memcmp(&m.in, &nv.number, sizeof(double)) != 0) {
                    m.in = nv.number;
                    m.out = RoundTo15Digits(nv.number);
                    same = false;
                }
                values[k] = TCalcItem::Number(m.out);
            }
        } else {
            numbers = false;
            double d = 0;
            if (!quoted && TryStrToFloat(nv.text, d, FormulaFormatSettings()))
                values[k] = TCalcItem::Number(d);
            else
                values[k] = TCalcItem::String(nv.text);
        }
    }
    if (same && numbers) {
        r.resultIsNumber = true;
        r.resultNumber = e.lastResult;
        r.value = e.lastValue;
        return r;
    }
    e.haveLast = false;

    // a nested evaluation of the same text runs on a copy of the code
    std::shared_ptr<TArtSubFormula> code = e.code;
    if (e.busy > 0)
        code = std::make_shared<TArtSubFormula>(*code);
    TCalcItem item;
    ++e.busy;
    struct Busy {
        int &n;
        ~Busy() { --n; }
    } busy{e.busy};
    try {
        item = calc_.ComputeCode(*code, values);
    } catch (const FormulaException &ex) {
        r.status = TBoundResult::RunError;
        r.message = ex.Message();
        return r;
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &ex) {
        r.status = TBoundResult::RunError;
        r.message = QString::fromUtf8(ex.what());
        return r;
    }
    if (item.typ == fdtnumber) {
        r.resultIsNumber = true;
        r.resultNumber = item.data;
        r.value = RoundTo15Digits(item.data);
        if (e.pure && numbers) {
            e.haveLast = true;
            e.lastResult = r.resultNumber;
            e.lastValue = r.value;
        }
        return r;
    }
    r.resultText = item.str;
    double d = 0;
    if (TryStrToFloat(item.str, d, FormulaFormatSettings())) {
        r.value = d;
    } else {
        r.status = TBoundResult::NotNumber;
        r.value = 0;
    }
    return r;
}

} // namespace tv
