// The variable table generator on a real project: the rows it creates through
// the variable rules, its refusals, and the address arithmetic.
#include "designer/runtime/NewValsForm.h"
#include "maps/MapFixture.h"
#include "maps/WidgetTestMain.h"
#include <QSqlQuery>

using namespace tv;

namespace {

// Checks the generator of variable rows by filling a TNewValsForm directly, without a window, and
// calling FormClose, where true stands for OK and false for Cancel. The resulting ValuesSets rows
// are read back in ID order and compared as name, word and bit. Successful runs must also register
// the variables in mf->Vars, while a refused or failed run must leave the row count as it was. The
// PLC is not set by the form helper, so each test that needs one sets PLCID before FormClose. The
// last test covers the register count alone and needs no project.
struct Made {
    QString name;
    int word, bit;
    bool operator==(const Made &) const = default;
};
void PrintTo(const Made &m, std::ostream *os) { *os << m.name.toStdString() << '@' << m.word << '.' << m.bit; }

class NewVals : public tvtest::MapFixture {
protected:
    void SetUp() override
    {
        MapFixture::SetUp();
        // Any existing PLC will do; the lowest ID gives the same one each time.
        plc = int(dm->Connection->ScalarValue("SELECT MIN(ID) FROM Plc").toInt());
        before = count();
        // Messages from opening the project are dropped, so the tests can compare the list
        // exactly.
        pf.prompt.messages.clear();
    }
    int count() { return int(dm->Connection->ScalarValue("SELECT COUNT(*) FROM ValuesSets").toInt()); }
    // The rows of a block, in ID order.
    std::vector<Made> rows(const QString &block)
    {
        // ID order is creation order, so the result also shows in which sequence the columns were
        // filled.
        std::vector<Made> r;
        QSqlQuery q(dm->Connection->Database());
        q.prepare("SELECT ValueName, WordNo, BitNo FROM ValuesSets WHERE Block = ? ORDER BY ID");
        q.addBindValue(block);
        q.exec();
        while (q.next())
            r.push_back({q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt()});
        return r;
    }
    TNewValsForm form(const QString &block, int fcode, int start, int rowCount,
                      const QList<QPair<QString, int>> &columns)
    {
        TNewValsForm f;
        // Must come first: it creates the empty column entries that the loop below fills by index.
        // More columns than that would run past the list.
        f.FormCreate();
        f.NewVals.Block = block;
        f.NewVals.FCode = Variant(fcode);
        f.NewVals.StartAddress = Variant(start);
        f.NewVals.RowCount = Variant(rowCount);
        for (int i = 0; i < columns.size(); ++i) {
            f.Oszlop[i].Oszlop = columns[i].first;
            f.Oszlop[i].TypeI = Variant(columns[i].second);
        }
        return f;
    }
    int plc = 0;
    int before = 0;
};

// n names stem0.. at consecutive places of the address arithmetic.
std::vector<Made> run(const QString &stem, int word, int n, int type, int fcode)
{
    std::vector<Made> r;
    TVarAddress at{word, 0};
    for (int i = 0; i < n; ++i) {
        r.push_back({stem + QString::number(i), at.Word, at.Bit});
        at = NextVarAddress(at, type, fcode, false, 0);
    }
    return r;
}

// Joins the expected rows of two columns in the order in which the form creates them.
std::vector<Made> operator+(std::vector<Made> a, const std::vector<Made> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(NewVals, CreatesRowsAndVariablesAtConsecutiveAddresses)
{
    // Only the case in address space 7 is affected. The cases in space 3 run on the same PLC and
    // still count full registers.
    exec("UPDATE Plc SET MDHalf = 1 WHERE ID = " + QString::number(plc));
    // Each case has a block name and a start address of its own, so the rows of one do not show up
    // in another. A column is a name and a type number, and all rows of one column are created
    // before the next column begins.
    struct Case {
        const char *block;
        int fcode, start, rowCount;
        QList<QPair<QString, int>> columns;
        std::vector<Made> want;
    } cases[] = {
        {"Two", 3, 100, 3, {{"Temp", 3}, {"Set", 3}},
         {{"Temp_0", 100, 0}, {"Temp_1", 101, 0}, {"Temp_2", 102, 0},
          {"Set_0", 103, 0}, {"Set_1", 104, 0}, {"Set_2", 105, 0}}},
        // 20 bits fill one word and four bits of the next; the word after
        // them starts on a word of its own.
        {"Bits", 3, 200, 20, {{"B", 1}}, run("B_", 200, 20, 1, 3)},
        {"BitsWord", 3, 250, 20, {{"B", 1}, {"W", 3}}, run("B_", 250, 20, 1, 3) + run("W_", 252, 20, 3, 3)},
        {"BitWord", 3, 300, 2, {{"B", 1}, {"W", 2}},
         {{"B_0", 300, 0}, {"B_1", 300, 1}, {"W_0", 301, 0}, {"W_1", 302, 0}}},
        {"Bit32Word", 3, 400, 1, {{"B", 11}, {"W", 2}}, {{"B_0", 400, 0}, {"W_0", 402, 0}}},
        // Bit columns of one type are packed into the same word.
        {"BitBit", 3, 500, 2, {{"A", 1}, {"B", 1}},
         {{"A_0", 500, 0}, {"A_1", 500, 1}, {"B_0", 500, 2}, {"B_1", 500, 3}}},
        {"Coils", 1, 10, 2, {{"C", 1}, {"W", 2}}, {{"C_0", 10, 0}, {"C_1", 11, 0}, {"W_0", 12, 0}, {"W_1", 13, 0}}},
        // In the 32-bit spaces a PLC with MDHalf counts half the words.
        {"Md", 7, 600, 2, {{"D", 5}, {"Q", 7}, {"F", 8}},
         {{"D_0", 600, 0}, {"D_1", 601, 0}, {"Q_0", 602, 0}, {"Q_1", 604, 0}, {"F_0", 606, 0}, {"F_1", 607, 0}}},
        {"Regs", 3, 700, 2, {{"D", 5}, {"Q", 9}},
         {{"D_0", 700, 0}, {"D_1", 702, 0}, {"Q_0", 704, 0}, {"Q_1", 708, 0}}},
        // An empty block takes the first column's name; a trailing "_" stays single.
        {"", 3, 800, 2, {{"Lev_", 2}}, {{"Lev_0", 800, 0}, {"Lev_1", 801, 0}}},
    };
    for (const Case &c : cases) {
        // A fresh form for each case, so no column or address is carried over.
        TNewValsForm f = form(c.block, c.fcode, c.start, c.rowCount, c.columns);
        f.NewVals.PLCID = Variant(plc);
        EXPECT_TRUE(f.FormClose(true)) << c.block << pf.prompt.messages.join('|').toStdString();
        // For the empty block the expected name is the first column's as typed, "Lev_" with its
        // underscore.
        const QString block = *c.block ? QString(c.block) : c.columns.first().first;
        EXPECT_EQ(rows(block), c.want) << c.block;
        // FirstVarId must point at the first row of this run, which is the lowest ID because the
        // block did not exist before.
        EXPECT_EQ(f.FirstVarId, dm->Connection->ScalarValue("SELECT MIN(ID) FROM ValuesSets WHERE Block = ?",
                                                          {block}).toInt());
        for (const Made &m : c.want)
            EXPECT_NE(mf->Vars->GetVarByName(block + '.' + m.name), nullptr) << m.name.toStdString();
    }
    EXPECT_TRUE(pf.prompt.messages.isEmpty()) << pf.prompt.messages.join('|').toStdString();
}

TEST_F(NewVals, BitsWrapIntoTheNextWord)
{
    TNewValsForm b = form("Narrow", 3, 10, 20, {{"B", 1}});
    b.NewVals.PLCID = Variant(plc);
    ASSERT_TRUE(b.FormClose(true));
    const std::vector<Made> n = rows("Narrow");
    ASSERT_EQ(n.size(), 20u);
    // A 16-bit word takes bits 0 to 15. Starting at word 10, the bit with index 15 is the last one
    // there, index 16 opens word 11, and index 19 is its bit 3.
    EXPECT_EQ(n[15], (Made{"B_15", 10, 15}));
    EXPECT_EQ(n[16], (Made{"B_16", 11, 0}));
    EXPECT_EQ(n[19], (Made{"B_19", 11, 3}));

    TNewValsForm f = form("Wide", 3, 10, 33, {{"X", 11}});
    f.NewVals.PLCID = Variant(plc);
    ASSERT_TRUE(f.FormClose(true));
    const std::vector<Made> r = rows("Wide");
    ASSERT_EQ(r.size(), 33u);
    // Type 11 counts 32 bits from one address, so bit 31 still belongs to word 10. Such a unit
    // covers two words, so the next one starts at 12 and not 11.
    EXPECT_EQ(r[31], (Made{"X_31", 10, 31}));
    EXPECT_EQ(r[32], (Made{"X_32", 12, 0}));
}

TEST_F(NewVals, NumberingSkipsNamesTheBlockHas)
{
    TNewValsForm old = form("Tank", 3, 100, 1, {{"Temp", 3}});
    old.NewVals.PLCID = Variant(plc);
    ASSERT_TRUE(old.FormClose(true));
    // Renaming leaves a gap below the taken number, so the test can tell "skip what exists" from
    // "continue after the highest".
    exec("UPDATE ValuesSets SET ValueName = 'Temp_2' WHERE Block = 'Tank' AND ValueName = 'Temp_0'");
    // Two columns of the same name share one numbering.
    TNewValsForm f = form("Tank", 3, 200, 2, {{"Temp", 3}, {" Temp ", 3}});
    f.NewVals.PLCID = Variant(plc);
    ASSERT_TRUE(f.FormClose(true));
    std::vector<Made> r = rows("Tank");
    // The old row is r[0], so the new ones start at index 1.
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[1].name, "Temp_0");
    EXPECT_EQ(r[2].name, "Temp_1");
    EXPECT_EQ(r[3].name, "Temp_3");
    EXPECT_EQ(r[4].name, "Temp_4");
}

TEST_F(NewVals, EachRefusalKeepsTheDialogOpenAndCreatesNothing)
{
    // Each case starts from a form that would be accepted and breaks one thing, so the message can
    // only come from that.
    struct Case {
        const char *why;
        std::function<void(TNewValsForm &)> spoil;
        const char *message;
    } cases[] = {
        {"block digit", [](TNewValsForm &f) { f.NewVals.Block = "1Tank"; }, "A blokk neveknek betűvel kell kezdődnie."},
        {"block blank", [](TNewValsForm &f) { f.NewVals.Block = "Ta nk"; },
         "A blokk nevek nem tartalmazhatnak speciális karaktereket vagy szóközt. A _ megengedett."},
        {"no plc", [](TNewValsForm &f) { f.NewVals.PLCID = Variant(); }, "Nincs megadva a PLC!"},
        {"no start", [](TNewValsForm &f) { f.NewVals.StartAddress = Variant(); }, "Nincs megadva az első változó címe!"},
        {"negative start", [](TNewValsForm &f) { f.NewVals.StartAddress = Variant(-1); },
         "Nincs megadva az első változó címe!"},
        {"no columns", [](TNewValsForm &f) { for (auto &c : f.Oszlop) c.Oszlop = "  "; }, "Nincsenek megadva oszlopok!"},
        {"no rows", [](TNewValsForm &f) { f.NewVals.RowCount = Variant(0); }, "Nincs megadva a sorok száma!"},
        {"no space", [](TNewValsForm &f) { f.NewVals.FCode = Variant(); }, "Nincs megadva a címtér!"},
        {"column digit", [](TNewValsForm &f) { f.Oszlop[1].Oszlop = "2nd"; }, "A változó neveknek betűvel kell kezdődnie."},
        {"column dash", [](TNewValsForm &f) { f.Oszlop[1].Oszlop = "Set-point"; },
         "A változó nevek nem tartalmazhatnak speciális karaktereket vagy szóközt. Csak _ megengedett."},
    };
    for (const Case &c : cases) {
        pf.prompt.messages.clear();
        TNewValsForm f = form("Tank", 3, 100, 3, {{"Temp", 3}, {"Set", 3}});
        f.NewVals.PLCID = Variant(plc);
        c.spoil(f);
        EXPECT_FALSE(f.FormClose(true)) << c.why;
        // Exactly one message is expected: the check stops at the first fault and does not go on
        // to list others.
        EXPECT_EQ(pf.prompt.messages, QStringList{QString::fromUtf8(c.message)}) << c.why;
        EXPECT_EQ(count(), before) << c.why;
    }
    // No column left: the twelve empty rows come back.
    TNewValsForm f = form("Tank", 3, 100, 3, {});
    f.NewVals.PLCID = Variant(plc);
    // The form is complete except for its columns, so their absence is what causes the refusal.
    EXPECT_FALSE(f.FormClose(true));
    EXPECT_EQ(f.Oszlop.size(), TNewValsForm::EmptyColumns);
    // Cancel creates nothing and closes.
    TNewValsForm g = form("Tank", 3, 100, 3, {{"Temp", 3}});
    g.NewVals.PLCID = Variant(plc);
    EXPECT_TRUE(g.FormClose(false));
    EXPECT_EQ(count(), before);
}

TEST_F(NewVals, AFailingPostIsReportedByNameAndTheRunIsUndone)
{
    // The columns are created one after the other, so Temp_0 to Temp_2 and Set_0 are already in
    // when Set_1 is refused. The run has four rows to take back.
    exec("CREATE TRIGGER NoSet1 BEFORE INSERT ON ValuesSets WHEN NEW.ValueName = 'Set_1' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    TNewValsForm f = form("Tank", 3, 100, 3, {{"Temp", 3}, {"Set", 3}});
    f.NewVals.PLCID = Variant(plc);
    EXPECT_FALSE(f.FormClose(true));
    ASSERT_EQ(pf.prompt.messages.size(), 1);
    // The message names the variable in full, so the user can see which of the six failed.
    EXPECT_TRUE(pf.prompt.messages.first().contains("Tank.Set_1")) << pf.prompt.messages.first().toStdString();
    EXPECT_EQ(count(), before);
    EXPECT_TRUE(rows("Tank").empty());
    // Undoing the rows must also take the variables out of memory, or the map would know names
    // with no row behind them.
    EXPECT_EQ(mf->Vars->GetVarByName("Tank.Temp_0"), nullptr);
    // After the failure the table must not be left in insert mode, where the half-filled record
    // would get in the way of later work.
    EXPECT_EQ(dm->ValuesSetsT->State(), DataSetState::Browse);
}

// Bit types 1 and 11 are counted in groups of 16 and rounded up: 2 columns of 10 rows are 20 bits,
// so 2 registers, and 17 bits also need 2. Other types multiply columns, rows and a width: type 5
// with 2 x 3 gives 6 values of 2 registers, so 12. Type 10 takes its width from size, so size 0
// gives 0.
TEST(NewValsArithmetic, RegisterCountByTheDialogsType)
{
    struct Case {
        int varTypeI, columns, rows, size, want;
    } cases[] = {
        {3, 3, 10, 0, 30}, {2, 1, 5, 0, 5},   {1, 2, 10, 0, 2}, {11, 1, 16, 0, 1}, {1, 1, 17, 0, 2},
        {1, 0, 10, 0, 1},  {5, 2, 3, 0, 12},  {8, 1, 1, 0, 2},  {7, 2, 2, 0, 16}, {9, 1, 3, 0, 12},
        {10, 2, 3, 4, 24}, {10, 2, 3, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NewValsRegisterCount(c.varTypeI, c.columns, c.rows, c.size), c.want)
            << c.varTypeI << ' ' << c.columns << 'x' << c.rows;
    EXPECT_EQ(RegisterCountText(30), "30 regiszter");
    TNewValsForm f;
    f.FormCreate();
    // Without a named column the label shows 0, although the form already has its empty entries.
    EXPECT_EQ(f.CountLabel(), "0 regiszter");
    f.Oszlop[0].Oszlop = "A";
    f.Oszlop[3].Oszlop = "B";
    f.Oszlop[5].Oszlop = " C";
    // Named columns need not be adjacent, and a name of blanks does not count. A, B and C with 10
    // rows each, one register per value, make 30.
    f.Oszlop[6].Oszlop = "   ";
    f.NewVals.RowCount = Variant(10);
    EXPECT_EQ(f.CountLabel(), "30 regiszter");
}

} // namespace
int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
