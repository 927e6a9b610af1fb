// The value update over real variables, a real ValuesNowT memory table and
// hand-filled process images: decoding into rows, life signs, computed
// variables and the mended failures; the caches of a pass (compiled texts,
// each row's variable) against the changes of their inputs.
#include "app/alarms/AlarmEngine.h"
#include "app/cycle/ConditionEvaluation.h"
#include "app/cycle/ValueUpdate.h"
#include "common/Clock.h"
#include "database/dataset/DataSet.h"
#include "database/tables/CodeSets.h"
#include "database/vars/Var.h"
#include "expression/Formula.h"
#include "support/TestEnv.h"
#include "support/VarsFixture.h"

#include <gtest/gtest.h>
#include <functional>
#include <map>

using namespace tv;
using namespace tv::TValueTypeCode;

namespace {

// The PLC side of variable writes: what the program queued.
struct QueuedWrites : TPlcWriter {
    std::vector<std::pair<int, std::vector<quint16>>> writes;
    bool GetPlcWordOrder(int, TWordOrder &o) override { o = {}; return true; }
    bool WritePLC(int, int, int wordNo, int, int value) override
    {
        writes.push_back({wordNo, {quint16(value)}});
        return true;
    }
    bool WritePLCMore(int, quint16, quint16 wordNo, std::span<const quint16> v) override
    {
        writes.push_back({wordNo, std::vector<quint16>(v.begin(), v.end())});
        return true;
    }
};

struct UpdateFixture : ::testing::Test {
    tvtest::ProgramFolder folder;
    TVars vars;
    TProgramNames names;
    TArtFormula calc;
    TCalcEvaluator ev{calc, names};
    TMemTable now{"ValuesNowT"};
    QueuedWrites plc;
    std::vector<quint16> regs = std::vector<quint16>(65536, 0);
    bool plcError = false;
    bool savingPc = true;
    quint16 jelzo = 0xFFFF;
    QStringList reports;
    TValueUpdate up;

    void SetUp() override
    {
        calc.SetVarNameLiterals(calc.VarNameLiterals() + ExtendedVarNameLiterals());
        names.SetVars(&vars);
        vars.SetPlcWriter(&plc);
        now.SetFieldDefs({IntField("ID"), IntField("PlcID"), TextField("Block", 20), TextField("ValueName", 50),
                          IntField("FCode"), IntField("VSize"), IntField("SaveFlag"), FloatField("Value")});
        now.Open();
        up.Vars = &vars;
        up.ValuesNowT = &now;
        up.JelzoW = &jelzo;
        up.GetPLCForm = [this](int plcId, TPlcImageRef &out) {
            if (plcId != 1)
                return false;
            out.Image.Registers = regs;
            out.PlcError = plcError;
            return true;
        };
        up.CalcValueOf = [this](const QString &o, const QString &v, QString &u, const QString &e, TCalcOutcome *oc,
                                TFormulaBinder::THandle *held) { return ev.CalcValueOf(o, v, u, e, oc, held); };
        up.SavingPc = [this] { return savingPc; };
        up.Report = [this](const QString &s) { reports << s; };
    }

    TVar *add(int id, const char *name, int type, int word, const char *expr = "", bool writeToPlc = false,
              int plcId = 1, double scale = 1)
    {
        TVarRow r;
        r.ID = id;
        r.PlcID = plcId;
        r.ValueName = QString::fromUtf8(name);
        r.TypeI = type;
        r.FCode = TFCode::HoldingRegs;
        r.WordNo = word;
        r.Scale = scale;
        r.Expression = QString::fromUtf8(expr);
        r.WriteToPlc = writeToPlc;
        r.VSize = 4;
        TVar *v = vars.Add(r, false);
        now.AppendRecord({{"ID", id}, {"PlcID", plcId}, {"ValueName", r.ValueName}, {"FCode", 3}, {"VSize", 4},
                          {"SaveFlag", 0}, {"Value", 0.0}});
        vars.Sort();
        return v;
    }
    double row(int id)
    {
        EXPECT_TRUE(now.Locate("ID", {Variant(id)}));
        return now.FieldByName("Value")->AsFloat();
    }
};

TEST_F(UpdateFixture, DecodesScalesAndComputesInRowOrder)
{
    add(1, "a", Word, 10, "", false, 1, 0.5);
    add(2, "sum", Word, 0, "a*2 + later");   // sees this pass's a, last pass's later
    add(3, "later", Int16, 11);
    TVar *s = add(4, "s", String, 20);
    regs[10] = 40;
    regs[11] = 65535;
    regs[20] = 'O' | ('K' << 8);
    up.Run();
    EXPECT_EQ(jelzo & 1, 0);
    EXPECT_EQ(row(1), 20);
    EXPECT_EQ(vars.GetVarByID(1)->Value, TVarValue(20.0));
    // "later" had no value yet: it reads 0 and the note is reported
    EXPECT_EQ(row(2), 40);
    EXPECT_TRUE(reports.join('|').contains("later nincs inicializálva."));
    EXPECT_EQ(row(3), -1);
    EXPECT_EQ(s->Value, TVarValue(QString::fromLatin1("OK\0\0", 4)));
    up.Run();
    EXPECT_EQ(row(2), 39);
}

TEST_F(UpdateFixture, LifeSignSetsOnTheThirdUnchangedPass)
{
    TVar *c = add(1, "counter", Word, 5);
    c->LifeSign = 3;
    regs[5] = 7;
    up.Run();                       // 0 → 7: a change
    std::vector<bool> flags;
    for (int i = 0; i < 3; ++i) {
        up.Run();
        flags.push_back(c->LifeSignError);
    }
    EXPECT_EQ(flags, std::vector<bool>({false, false, true}));
    regs[5] = 8;
    up.Run();
    EXPECT_FALSE(c->LifeSignError);
    EXPECT_EQ(c->LifeSignErrors, 0);
}

TEST_F(UpdateFixture, FailingExpressionIsNullUntilItComputesAgain)
{
    TVar *d = add(1, "d", Word, 0);
    TVar *q = add(2, "q", Word, 0, "100/d");
    regs[0] = 0;
    up.Run();
    EXPECT_TRUE(q->Value.IsNull());
    EXPECT_TRUE(q->CalcError);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_TRUE(reports.last().startsWith("Hiba változó kiszámításakor! Floating point division by zero Értékadás  q=100/d"))
        << reports.last().toStdString();
    regs[0] = 4;
    up.Run();
    EXPECT_EQ(q->Value, TVarValue(25.0));
    EXPECT_FALSE(q->CalcError);
    EXPECT_EQ(row(2), 25);
    Q_UNUSED(d);
}

TEST_F(UpdateFixture, ComputedValueDoesNotDependOnPlcErrorNotes)
{
    add(1, "a", Word, 0);
    TVar *b = add(2, "b", Word, 0, "a+1");
    regs[0] = 1;
    plcError = true;
    up.Run();
    up.Run();   // a now carries its PLC's error
    EXPECT_EQ(b->Value, TVarValue(2.0));
    EXPECT_FALSE(b->CalcError);
    EXPECT_TRUE(b->PlcError);
}

TEST_F(UpdateFixture, OnlyTheSavingPcWritesButEveryPcShowsTheValue)
{
    add(1, "a", Word, 0);
    TVar *w = add(2, "w", Word, 30, "a*3", true);
    regs[0] = 5;
    savingPc = false;
    up.Run();
    EXPECT_EQ(w->Value, TVarValue(15.0));
    EXPECT_EQ(row(2), 15);
    EXPECT_TRUE(plc.writes.empty());
    // an unchanged value is not written again
    savingPc = true;
    up.Run();
    EXPECT_TRUE(plc.writes.empty());
    regs[0] = 6;
    up.Run();
    ASSERT_EQ(plc.writes.size(), 1u);
    EXPECT_EQ(plc.writes[0].first, 30);
    EXPECT_EQ(plc.writes[0].second, std::vector<quint16>({18}));
}

TEST_F(UpdateFixture, OneVariablesFailureDoesNotEndThePass)
{
    add(1, "a", Word, 0);
    add(2, "toobig", Word, 31, "a^40", true);   // beyond any integer register
    TVar *after = add(3, "after", Word, 1);
    regs[0] = 5;
    regs[1] = 9;
    up.Run();
    EXPECT_EQ(after->Value, TVarValue(9.0));
    EXPECT_TRUE(reports.join('|').contains("toobig: ")) << reports.join('|').toStdString();
}

TEST_F(UpdateFixture, ListMismatchMissingVariableAndMissingPlc)
{
    TVar *gone = add(1, "gone", Word, 0, "", false, 9);   // no window for PLC 9
    gone->Value = TVarValue(3.0);
    add(2, "kept", Word, 0);
    now.AppendRecord({{"ID", 77}, {"Block", "B"}, {"ValueName", "orphan"}, {"Value", 0.0}});
    regs[0] = 1;
    up.Run();
    EXPECT_EQ(gone->Value, TVarValue(3.0));
    EXPECT_TRUE(reports.contains("Vars list error 3<>2"));
    EXPECT_TRUE(reports.contains("B.orphan nincs felvéve a Vars listába."));
    EXPECT_EQ(vars.GetVarByID(2)->Value, TVarValue(1.0));
}

TEST_F(UpdateFixture, GridFrozenWhileItsPageIsHidden)
{
    add(1, "a", Word, 0);
    bool shown = false;
    up.AktualTabActive = [&] { return shown; };
    up.Run();
    EXPECT_TRUE(now.ControlsDisabled());
    up.Run();   // still off, not switched off twice
    shown = true;
    up.Run();
    EXPECT_FALSE(now.ControlsDisabled());
}

} // namespace

TEST_F(UpdateFixture, MinMaxNowOnEveryRowOfTheVariable)
{
    // A variable on two lines of one chart: both "Most" cells follow it.
    TMemTable mm{"GMinMaxT"};
    mm.SetFieldDefs({TextField("Grafikon", 30), FloatField("Now"), IntField("ValueId")});
    mm.Open();
    mm.AppendRecord({{"Grafikon", "a"}, {"ValueId", 1}});
    mm.AppendRecord({{"Grafikon", "b"}, {"ValueId", 2}});
    mm.AppendRecord({{"Grafikon", "a eltolva"}, {"ValueId", 1}});
    up.GMinMaxT = &mm;
    up.GrafikonTabActive = [] { return true; };
    add(1, "a", Word, 10);
    regs[10] = 7;
    up.Run();
    QList<Variant> nows;
    for (mm.First(); !mm.Eof(); mm.Next())
        nows << mm.FieldByName("Now")->Value();
    EXPECT_EQ(nows, (QList<Variant>{Variant(7.0), Variant(), Variant(7.0)}));
}

namespace {

// A pass as the main window runs it: the value update, then the alarm
// conditions through the same evaluator.
struct PassFixture : UpdateFixture {
    TMemTable x{"EventXT"};
    TMemTable valuesSets{"ValuesSetsT"};
    TAlarmEngine e;
    std::vector<TEvalResult> results;   // of the last pass, in condition order

    void SetUp() override
    {
        UpdateFixture::SetUp();
        x.SetFieldDefs({IntField("ID"), MemoField("ExpOn"), TextField("StrOn", 250), IntField("AlarmOnScan")});
        x.Open();
        valuesSets.SetFieldDefs(tvtest::ValuesSetsDefs());
        valuesSets.Open();
        // with each condition's own compiled code, as the main window does
        e.Hooks.Evaluate = [this](const QString &context, const QString &expression, TConditionCode &code) {
            const TEvalResult r = EvaluateCondition(ev, context, expression, &code);
            results.push_back(r);
            return r;
        };
    }
    TVar *var(int id, const char *name, int type, int word, const char *expr = "")
    {
        valuesSets.AppendRecord({{"ID", id}, {"PlcID", 1}, {"ValueName", name}, {"TypeI", type},
                                 {"FCode", TFCode::HoldingRegs}, {"WordNo", word}, {"Scale", 1.0},
                                 {"Expression", expr}, {"VSize", 4}});
        return add(id, name, type, word, expr);
    }
    // Changes one column of a variable's ValuesSets row as its dialog does.
    void change(int id, const char *field, const Variant &v)
    {
        ASSERT_TRUE(valuesSets.Locate("ID", {Variant(id)}));
        valuesSets.Edit();
        valuesSets.FieldByName(field)->SetValue(v);
        valuesSets.Post();
        vars.UpdateFromValuesSets(valuesSets);
    }
    void condition(int id, const char *exp)
    {
        if (x.Locate("ID", {Variant(id)})) {
            x.Edit();
            x.FieldByName("ExpOn")->SetAsString(exp);
            x.Post();
        } else {
            x.AppendRecord({{"ID", id}, {"ExpOn", exp}, {"StrOn", "H"}, {"AlarmOnScan", 1}});
        }
        e.LoadConditions(x);
    }
    // One pass; the conditions' values ("-" failed).
    QStringList pass()
    {
        results.clear();
        up.Run();
        e.HandleAlarms();
        QStringList l;
        for (const TEvalResult &r : results)
            l << (r.Failed ? QStringLiteral("-") : FloatToStr(r.Value));
        return l;
    }
};

// Every change reaches the next pass: nothing compiled, bound or found for
// an earlier input is read again.
TEST_F(PassFixture, CachesFollowTheChangesOfTheirInputs)
{
    var(1, "a", Word, 10);
    var(2, "b", Word, 11);
    var(3, "c", Word, 0, "a + b");
    regs[10] = 0xFFFF;
    regs[11] = 2;
    condition(1, "a < 0");
    condition(2, "c > 65536");
    condition(3, "b = 2");
    for (int i = 0; i < 2; ++i)   // the second pass runs on what the first cached
        EXPECT_EQ(pass(), QStringList({"0", "1", "1"}));
    EXPECT_EQ(row(3), 65537);

    // a changed condition
    condition(3, "b = 3");
    EXPECT_EQ(pass(), QStringList({"0", "1", "0"}));
    // a changed type: the same word read as Int16
    change(1, "TypeI", Variant(Int16));
    EXPECT_EQ(pass(), QStringList({"1", "0", "0"}));
    EXPECT_EQ(row(1), -1);
    EXPECT_EQ(row(3), 1);
    // a renamed variable: its old name is unknown to conditions and computed
    // values alike (c has no value: 0 with a note), its new name is bound
    change(1, "ValueName", Variant(QStringLiteral("x")));
    condition(3, "x < 0");
    EXPECT_EQ(pass(), QStringList({"-", "0", "1"}));
    EXPECT_TRUE(reports.join("|").contains("Ismeretlen változó: a"));
    // a variable deleted and another made under its ID: its row reads the new one
    vars.DeleteID(2);
    TVarRow r;
    r.ID = 2;
    r.PlcID = 1;
    r.ValueName = "b";
    r.TypeI = Word;
    r.FCode = TFCode::HoldingRegs;
    r.WordNo = 12;
    r.Scale = 1;
    vars.Add(r, false);
    vars.Sort();
    regs[12] = 3;
    condition(2, "b = 3");
    EXPECT_EQ(pass(), QStringList({"-", "1", "1"}));
    EXPECT_EQ(row(2), 3);
}

// A condition keeps its result while its operands stay the same numbers;
// names that follow the clock or the PLC list are read anew on every pass,
// and the pass counts of a delayed switch-on go on while a result is kept.
TEST_F(PassFixture, KeptResultsFollowTheClockThePlcListAndDelays)
{
    TClock::SetTestTime(QDateTime(QDate(2026, 6, 1), QTime(10, 0, 0)));
    QStringList plcs{"P1"};
    bool p1Error = false;
    names.Source.PlcCount = [&] { return int(plcs.size()); };
    names.Source.PlcError = [&](int i) { return i == 0 && p1Error; };
    names.SetPlcErrors(plcs);
    var(1, "a", Word, 10);
    regs[10] = 7;
    condition(1, "a > 5");   // its operand never changes; switches on at the third pass
    ASSERT_TRUE(x.Locate("ID", {Variant(1)}));
    x.Edit();
    x.FieldByName("AlarmOnScan")->SetValue(Variant(3));
    x.Post();
    condition(2, "sv_Second >= 30");
    condition(3, "sv_PlcError.P1 * 10 + a");
    condition(4, "sv_PlcError.P2 * 10 + a");   // no such name until P2 is listed
    const struct {
        const char *change;
        std::function<void()> apply;
        QStringList values;
        bool open;   // the delayed condition switched on
    } steps[] = {
        {"first pass", [] {}, {"1", "0", "7", "-"}, false},
        {"nothing changes", [] {}, {"1", "0", "7", "-"}, false},
        {"nothing changes again", [] {}, {"1", "0", "7", "-"}, true},
        {"the clock moves on", [] { TClock::AdvanceTestTime(40 * 1000); }, {"1", "1", "7", "-"}, true},
        {"P1 fails", [&] { p1Error = true; }, {"1", "1", "17", "-"}, true},
        {"the PLC list rebuilt with P2",
         [&] {
             plcs << "P2";
             names.SetPlcErrors(plcs);
         },
         {"1", "1", "17", "7"}, true},
    };
    for (const auto &s : steps) {
        s.apply();
        EXPECT_EQ(pass(), s.values) << s.change;
        EXPECT_EQ(e.Conditions()[0].EventOpen, s.open) << s.change;
    }
    TClock::UseSystemClock();
}

// A computed row keeps its compiled code; a changed expression (even one of
// the same length) or another variable in the row is computed anew.
TEST_F(PassFixture, AComputedRowFollowsItsExpression)
{
    var(1, "a", Word, 10);
    var(2, "c", Word, 0, "a * 2");
    regs[10] = 5;
    pass();
    EXPECT_EQ(row(2), 10);
    change(2, "Expression", Variant(QStringLiteral("a * 3")));
    pass();
    EXPECT_EQ(row(2), 15);
    change(2, "Expression", Variant(QStringLiteral("a * 3 + 1")));
    pass();
    EXPECT_EQ(row(2), 16);
}

// The message of a computed variable that fails names it as it is now.
TEST_F(PassFixture, AFailingComputedVariableIsNamedAsItIsNow)
{
    var(1, "a", Word, 10);
    var(2, "c", Word, 0, "a +");
    const struct {
        const char *field, *value, *named;
    } steps[] = {{nullptr, nullptr, " c=a +"}, {"ValueName", "d", " d=a +"}, {"Block", "K", " K.d=a +"}};
    for (const auto &s : steps) {
        if (s.field)
            change(2, s.field, Variant(QString::fromUtf8(s.value)));
        reports.clear();
        pass();
        ASSERT_EQ(reports.size(), 1) << s.named;
        EXPECT_TRUE(reports[0].endsWith(QString::fromUtf8(s.named))) << reports[0].toStdString();
    }
}

// A cached text is found by its characters; a text changed in place, a
// freed one and texts of the same length are never taken for one another.
TEST(CalcCacheTexts, EveryTextEvaluatesAsWritten)
{
    TVars vars;
    TProgramNames names;
    names.SetVars(&vars);
    TArtFormula calc;
    TCalcEvaluator ev(calc, names, 4);
    QString u;
    QString t = QStringLiteral("2*3") + QString();
    EXPECT_EQ(ev.CalcValueOf("", "", u, t), 6);
    t[0] = QLatin1Char('5');   // the cache holds the old characters; this detaches
    EXPECT_EQ(ev.CalcValueOf("", "", u, t), 15);
    for (int i = 0; i < 200; ++i) {
        const QString s = QString::number(i % 10) + QStringLiteral("+") + QString::number(i / 10);
        ASSERT_EQ(ev.CalcValueOf("", "", u, s), i % 10 + i / 10) << s.toStdString();
    }
    EXPECT_LE(ev.Binder().CachedCount(), 4);
}

} // namespace
