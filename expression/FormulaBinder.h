#pragma once
// Evaluation of expressions over the program's names (variables, system
// names). Names are never spliced into the text: each one is bound as an
// operand of the compiled code, so no value can change what an expression
// does. Compiled codes are kept by text and run again with fresh values.

#include "expression/Formula.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace tv {

// What a name of an expression stands for; the resolver's own data in
// `index` and `ref` tell it again at evaluation time.
struct TNameBinding {
    enum Kind : quint8 {
        Unknown,       // no such name: nothing is computed
        PassThrough,   // a function name handed to the engine as written
        Value,         // a name with a current value
        LookupFailed,  // the look-up raised; `error` holds its message
    };
    Kind kind = Unknown;
    int index = 0;
    const void *ref = nullptr;
    QString error;
};

// The current value of a bound name: a number (the resolver's own number) or
// a value text.
struct TNameValue {
    bool isNumber = false;
    double number = 0;
    QString text;
};

class TNameResolver {
public:
    virtual ~TNameResolver() = default;
    virtual TNameBinding Bind(const QString &name) = 0;
    // The value now; problems of the look-up (no value, PLC error) are
    // appended to `notes`.
    virtual void ValueOf(const TNameBinding &binding, const QString &name, TNameValue &out, QString &notes) = 0;
    // Changes whenever a name may bind otherwise (names added, renamed,
    // deleted, PLC list rebuilt).
    virtual quint64 Generation() const = 0;
    // A hint: asks the memory for what ValueOf of the binding will read,
    // without reading it (the binding may be out of date).
    virtual void Prefetch(const TNameBinding &) const {}
};

// The identifiers of an expression as the program sees them: a letter,
// "_" or a character of code 128 or more starts one; those, digits and "."
// continue it. Quotes and comments are not special here.
void ScanExpressionNames(const QString &text, const std::function<void(int start, int length)> &onName);

// One of the function names the program hands to the engine as written (a
// resolver binds them as PassThrough); case-insensitive.
bool IsPassThroughFunction(const QString &name);

// A number's value as its 15-digit text denotes it (what a number becomes
// when it travels as text).
double RoundTo15Digits(double v);

struct TBoundResult {
    enum Status : quint8 {
        Ok,
        Empty,          // blank text: 0, nothing reported
        UnknownName,    // `name` is not known (the first such name)
        LookupError,    // the look-up of `name` raised `message`
        CompileError,   // the text does not compile: `message`
        RunError,       // the run failed: `message`
        NotNumber,      // the result is a text that is no number
    };
    Status status = Ok;
    double value = 0;          // 0 unless Ok
    QString name;
    QString message;
    // The engine's result: a number result is formatted on demand.
    bool resultIsNumber = false;
    double resultNumber = 0;
    QString resultText;
    QString ResultText() const;
};

class TFormulaBinder {
public:
    // capacity: compiled texts kept; the oldest go first.
    TFormulaBinder(TArtFormula &calc, TNameResolver &resolver, int capacity = 4096);
    ~TFormulaBinder();
    TFormulaBinder(const TFormulaBinder &) = delete;
    TFormulaBinder &operator=(const TFormulaBinder &) = delete;

    struct Entry;
    // A compiled text held by its user (an alarm condition keeps one per
    // text): its evaluations skip the look-up by text. It stays valid while
    // held, whatever the cache drops; a changed text gets another.
    using THandle = std::shared_ptr<Entry>;

    // Evaluates `expr`; look-up notes of the names are appended to `notes`.
    // With `held`, the code it holds is used when it is that of `expr`, and
    // it is set to the code used.
    TBoundResult Evaluate(const QString &expr, QString &notes, THandle *held = nullptr);
    // A hint for a held code evaluated soon, in three stages each of which
    // reads what the one before asked for: 0 its own memory, 1 its
    // operands, 2 what their values will read. A pass over many held codes
    // asks for them a few evaluations ahead.
    static void Prefetch(const THandle &held, int stage);
    // The pass over many held codes: before code i of count is evaluated,
    // asks for the holder of code i + 4·ahead, then for the stages of the
    // codes 3·ahead, 2·ahead and ahead further on. codeAt(k) gives code k
    // as it is held.
    template <class CodeAt> static void PrefetchAhead(size_t i, size_t count, size_t ahead, CodeAt &&codeAt)
    {
        if (i + 4 * ahead < count)
            __builtin_prefetch(&codeAt(i + 4 * ahead));
        for (int stage = 0; stage < 3; ++stage)
            if (const size_t k = i + size_t(3 - stage) * ahead; k < count)
                Prefetch(codeAt(k), stage);
    }

    int CompileCount() const { return compiles_; }
    int CachedCount() const { return int(cache_.size()); }
    int Capacity() const { return capacity_; }
    void Clear();

private:
    std::shared_ptr<Entry> EntryFor(const QString &expr);
    void Evict();
    void Bind(Entry &e);
    void Prepare(Entry &e);

    TArtFormula &calc_;
    TNameResolver &resolver_;
    int capacity_;
    int compiles_ = 0;
    QHash<QString, std::shared_ptr<Entry>> cache_;
    // The same entries by the address of their text's characters: a caller
    // passing a copy of a cached text (a condition, a variable's expression)
    // finds it without hashing or comparing the characters.
    QHash<const QChar *, std::shared_ptr<Entry>> byChars_;
    quint64 uses_ = 0;   // use stamps: the least recently used go first
};

} // namespace tv
