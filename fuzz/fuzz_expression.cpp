// Fuzzes the expression compiler and interpreter: any text must end in a
// result or a FormulaException, never a crash, a hang or another exception.
// The first byte picks the component's options; the rest is the text,
// compiled as an expression or, with bit 7, as a program whose sub-programs
// then run. Bytes below 128 are characters; the others stand for words of
// the language (function names, statement words, operators), or for the
// Windows-1250 letters when the options allow accented names. Every result
// (value or message) must be the same with and without the numeric fast
// path.
//
// Input: [options byte] text

#include "common/UiHooks.h"
#include "common/Win1250.h"
#include "expression/Formula.h"

#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace tv;

namespace {

// Dialogs of INPUT and MSG answer at once; nothing reaches the log files.
class SilentPrompt : public TUserPrompt {
public:
    void ShowMessage(const QString &, Kind) override {}
    bool AskYesNo(const QString &, Kind, bool) override { return true; }
    bool InputQuery(const QString &, const QString &, QString &value) override
    {
        value = QStringLiteral("12");
        return true;
    }
};

const QStringList &Words()
{
    static const QStringList words = [] {
        QStringList w;
        for (const FTableItem &e : BuiltinFunctions())
            w << e.name + QLatin1Char('(');
        for (const char *k : {"IF ", " THEN ", " ELSE ", " ENDIF", " ENDD", "WHILE ", " DO ", " WEND",
                              "FOR ", " NEXT", "REPEAT ", " UNTIL ", "BEGIN ", " END", "VAR ", " AND ",
                              " OR ", " NOT ", " XOR ", " BXOR ", " LIKE ", " DIV ", " MOD ", " SHL ",
                              " SHR ", "CONDITION(", "LOOP(", "TILL(", "SERIES(", "RETURN(", "SUB ",
                              "GLOBAL ", "CONST ", "PI", "TRUE", "FALSE", ":=", "$", "1E308", "twice(",
                              "tank.level(", "tank(1).level(", "$x", "$y", "'*'", "[a-z]", " == ",
                              " <> ", " >= ", " <= ", "&&", "||", "!!", "++", "--", "#13", "{c}", "//"})
            w << QString::fromLatin1(k);
        return w;
    }();
    return words;
}

QString Decode(const uint8_t *d, size_t n, bool accents)
{
    QString t;
    for (size_t i = 0; i < n; ++i) {
        if (d[i] < 128)
            t += QChar(d[i]);
        else if (accents)
            t += Win1250ToUnicode(d[i]);
        else
            t += Words()[int(d[i] - 128) % Words().size()];
    }
    return t;
}

void Configure(TArtFormula &f, uint8_t o)
{
    f.MaxLoopPasses = 2000;
    f.MaxTextLength = 4096;
    f.AutoCreateVars = o & 1;
    f.ZeroEmptyString = o & 2;
    f.CaseSensitiveString = o & 4;
    f.StoreLines = o & 8;
    f.NoLeadingZero = o & 16;
    if (o & 32)
        f.SetVarNameLiterals(f.VarNameLiterals() + ExtendedVarNameLiterals());
    if (o & 64) {
        f.ExternGetVar = true;
        f.GetVarValue = [](const QString &name, int i, QString &v, bool) {
            v = name.size() % 3 == 0 ? QStringLiteral("x") : QString::number(name.size() + i);
        };
        f.GetVarsCount = [](const QString &name, int &count, bool) { count = int(name.size() % 4); };
    }
    f.AddUserFunction("twice", 1, false, false, {}, [](TFormulaCalc &c) {
        return TCalcItem::Number(c.TopN() * 2);
    });
    FTableItem *m = f.AddUserFunction("tank", 1, false, true, {TCalcItem::Number(1)}, nullptr);
    f.AddModuleFunction(m, "level", false, false,
                        [](TFormulaCalc &c) { return TCalcItem::Number(c.ItemN(0) + c.ItemN(1)); }, 1);
}

// Runs one text: its result, or "!" and the message of its failure.
QString Run(TArtFormula &f, const QString &text, bool program)
{
    try {
        if (program) {
            f.CompileProgram(text);
            for (int i = 0; i < f.SubFormulaCount(); ++i) {
                std::vector<TCalcItem> args(size_t(f.SubFormula(i)->paramcount), TCalcItem::Number(2));
                try {
                    f.RunSub(i, args);
                } catch (const FormulaException &) {
                }
            }
            return {};
        }
        f.Compile(text, 2, {"x", "y"});
        // the second run of a compiled code takes the numeric fast path
        try {
            TCalcItem first[2] = {TCalcItem::Number(3), TCalcItem::Number(-1.5)};
            f.Compute(first);
        } catch (const FormulaException &) {
        }
        TCalcItem vals[2] = {TCalcItem::Number(3), TCalcItem::Number(-1.5)};
        return f.Compute(vals);
    } catch (const FormulaException &e) {
        return QLatin1Char('!') + e.Message();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static SilentPrompt prompt;
    SetUserPrompt(&prompt);
    if (size < 1 || size > 4096)
        return 0;
    const uint8_t o = data[0];
    const QString text = Decode(data + 1, size - 1, o & 32);
    const bool program = o & 128;

    TArtFormula fast, full;
    Configure(fast, o);
    Configure(full, o);
    full.FastPath = false;
    QString r1, r2;
    try {
        r1 = Run(fast, text, program);
        r2 = Run(full, text, program);
    } catch (...) {
        std::abort();   // only FormulaException may leave the engine
    }
    // RND and RANDOMIZE differ between the two instances by design
    if (!program && r1 != r2 && !text.contains(QLatin1String("rnd"), Qt::CaseInsensitive) &&
        !text.contains(QLatin1String("randomize"), Qt::CaseInsensitive) &&
        !text.contains(QLatin1String("now"), Qt::CaseInsensitive))
        std::abort();
    return 0;
}
