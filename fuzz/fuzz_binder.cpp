// Fuzzes the binding of names into expressions: random expressions over
// names with random value texts must end in a result or a failure status,
// never a crash, a hang or a dialog; a value never reaches the code (the
// same text with other values compiles once), and a cached text gives the
// same outcome when evaluated again.
//
// Input: [options byte] value texts separated by 0x01, then 0x02, then the
// expression. Names bind by their length: 1 unknown, 2 a function name kept
// as written, others a value (the value texts in turn).

#include "common/UiHooks.h"
#include "expression/FormulaBinder.h"

#include <QStringList>
#include <cstdint>
#include <cstdlib>

using namespace tv;

namespace {

// INPUT and MSG must never be reached through a value.
class NoPrompt : public TUserPrompt {
public:
    bool asked = false;
    void ShowMessage(const QString &, Kind) override { asked = true; }
    bool AskYesNo(const QString &, Kind, bool) override { asked = true; return true; }
    bool InputQuery(const QString &, const QString &, QString &) override { asked = true; return false; }
};

struct Names : TNameResolver {
    QStringList values;
    quint64 gen = 1;
    TNameBinding Bind(const QString &name) override
    {
        TNameBinding b;
        const int n = int(name.size() % 5);
        b.kind = n == 1 ? TNameBinding::Unknown : n == 2 ? TNameBinding::PassThrough : TNameBinding::Value;
        b.index = int(qHash(name) % 997);
        return b;
    }
    void ValueOf(const TNameBinding &b, const QString &, TNameValue &out, QString &notes) override
    {
        if (values.isEmpty()) {
            out.isNumber = true;
            out.number = b.index;
            return;
        }
        out.text = values[b.index % values.size()];
        if (b.index % 7 == 0)
            notes += QStringLiteral("note");
    }
    quint64 Generation() const override { return gen; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static NoPrompt prompt;
    SetUserPrompt(&prompt);
    if (size < 2 || size > 4096)
        return 0;
    const QByteArray all(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    const int split = all.indexOf('\x02');
    Names names;
    QString expr;
    if (split >= 0) {
        for (const QByteArray &v : all.left(split).split('\x01'))
            names.values << QString::fromLatin1(v);
        expr = QString::fromLatin1(all.mid(split + 1));
    } else {
        expr = QString::fromLatin1(all);
    }
    TArtFormula calc;
    calc.MaxLoopPasses = 2000;
    calc.MaxTextLength = 4096;
    if (data[0] & 1)
        calc.SetVarNameLiterals(calc.VarNameLiterals() + ExtendedVarNameLiterals());
    TFormulaBinder binder(calc, names, 4);
    QString n1, n2;
    TBoundResult r1, r2;
    try {
        r1 = binder.Evaluate(expr, n1);
        r2 = binder.Evaluate(expr, n2);
        // other values: no new compilation
        const int compiles = binder.CompileCount();
        names.values.append(QStringLiteral("')+LOOP(1,1)+('"));
        names.values.append(QStringLiteral("MSG('x')"));
        QString n3;
        binder.Evaluate(expr, n3);
        if (binder.CompileCount() != compiles)
            std::abort();
    } catch (...) {
        std::abort();
    }
    if (prompt.asked)
        std::abort();
    // RND differs from run to run by design
    if ((r1.status != r2.status || (r1.status == TBoundResult::Ok && r1.value != r2.value && r1.value == r1.value)) &&
        !expr.contains(QLatin1String("rnd"), Qt::CaseInsensitive) &&
        !expr.contains(QLatin1String("now"), Qt::CaseInsensitive) &&
        !expr.contains(QLatin1String("randomize"), Qt::CaseInsensitive))
        std::abort();
    return 0;
}
