// Free addresses and unique names, with rows written through a second
// connection as another PC would.
#include "common/IniFile.h"
#include "database/VarNames.h"
#include "support/ProjectDb.h"
#include "support/TestEnv.h"
#include <QDir>
#include <gtest/gtest.h>

using namespace tv;
using tvtest::RawDb;

namespace {

class VarNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        MsSqlMode = false;
        QDir().mkpath(pf.path("ADAT"));
        start = std::make_unique<tvtest::Start>();
        other = std::make_unique<RawDb>(pf.path("ADAT/Tarvolin.accdb"));
        other->exec("DELETE FROM ValuesSets");
    }
    // A row another process writes.
    void row(int plc, int fcode, const QString &block, const QString &name, int word, int type, int bit = 0, int vsize = 0)
    {
        other->exec("INSERT INTO ValuesSets (PlcID, FCode, Block, ValueName, WordNo, TypeI, BitNo, VSize) "
                    "VALUES (?,?,?,?,?,?,?,?)",
                    {plc, fcode, block, name, word, type, bit, vsize});
    }
    tvtest::ProgramFolder pf;
    std::unique_ptr<tvtest::Start> start;
    std::unique_ptr<RawDb> other;
};

TEST_F(VarNames, Addresses)
{
    TDm &dm = start->dm;
    EXPECT_EQ(dm.GetNewAddress(1, 3), 1);   // an empty address space
    row(1, 3, "T", "D", 100, 9);            // a Double at 100
    row(1, 3, "T", "W", 90, 3);
    EXPECT_EQ(dm.GetNewAddress(1, 3), 104);
    row(1, 3, "T", "S", 102, 10, 0, 9);     // a String of 9 characters ends at word 106
    EXPECT_EQ(dm.GetNewAddress(1, 3), 107);
    EXPECT_EQ(dm.GetMinAddress(1, "T", 3), 90);
    EXPECT_EQ(dm.GetMinAddress(1, "X", 3), -1);

    struct Case { int word, size, bit, wantWord, wantBit; };
    other->exec("DELETE FROM ValuesSets");
    row(2, 3, "B", "a", 11, 3);
    row(2, 3, "B", "b", 12, 3);
    row(2, 1, "B", "c", 6, 1, 0);
    row(2, 1, "B", "d", 6, 1, 1);
    const Case cases[] = {
        {10, 1, 0, 13, 0},    // words 11 and 12 used
        {9, 2, 0, 13, 0},     // [10, 11] would overlap the Word at 11
        {8, 2, 0, 9, 0},
        {20, 4, 0, 21, 0},
    };
    for (const Case &c : cases) {
        int w = c.word, b = c.bit;
        FindFreeAddress(2, 3, w, c.size, b);
        EXPECT_EQ(w, c.wantWord) << c.word << "/" << c.size;
    }
    row(2, 3, "B", "e", 10, 3);   // written by another process meanwhile
    int w = 8, b = 0;
    FindFreeAddress(2, 3, w, 2, b);
    EXPECT_EQ(w, 13);
    // Bit modes: the next bit, wrapping into the next (double) word.
    w = 5, b = 15;
    FindFreeAddress(2, 1, w, FreeAddressBit, b);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(b, 2);   // bits 0 and 1 of word 6 are taken
    w = 5, b = 31;
    FindFreeAddress(2, 1, w, FreeAddressBit32, b);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(b, 0);
}

TEST_F(VarNames, Names)
{
    row(1, 3, "Tank7", "Level", 1, 3);
    row(1, 3, "Tank7", "Level2", 2, 3);
    row(1, 3, "Tank7", "Érték", 3, 3);
    row(1, 3, "Block", "x", 4, 3);
    row(1, 3, "Block1", "x", 5, 3);
    row(1, 3, "Digits", "P12", 7, 3);
    row(1, 3, "Digits", "P13", 8, 3);
    row(1, 3, "Digits", "x01", 9, 3);
    struct Case { QString got, want; };
    const Case cases[] = {
        {UniqueBlockName("Free"), "Free"},
        {UniqueBlockName("Tank7"), "Tank8"},
        {UniqueBlockName("tank7"), "tank8"},
        {UniqueBlockName("Block"), "Block2"},
        {UniqueBlockName(""), ""},            // the empty block is not in use
        {NewBlockName("", 0), "Block2"},
        {UniqueValueName("Tank7", "Level", false), "Level3"},
        {UniqueValueName("Tank7", "LEVEL", false), "LEVEL3"},
        {UniqueValueName("Tank7", "", false), "Value0"},
        {UniqueValueName("Tank7", "Level2", true), "Level3"},
        {UniqueValueName("Tank7", "ÉRTÉK", false), "ÉRTÉK2"},
        {NewValueName("Tank7", "Érték", -1), "Érték0"},   // the bare name first
        {UniqueVarName("Tank7.Level", true), "Tank7.Level3"},
        {UniqueVarName("Tank7.Pump9", false), "Tank7.Pump10"},
        {UniqueVarName("Tank7.Pump", false), "Tank7.Pump_2"},
        {IncNameSuffix("Pump"), "Pump_2"},
        {IncNameSuffix("Pump_2"), "Pump_3"},
        {IncNameSuffix("Pump9"), "Pump10"},
        {IncNameSuffix(""), ""},
        {IncNameSuffix("P99999999999"), "P"},
        {NewValueName("Tank7", "Level", 0), "Level0"},
        {NewValueName("Tank7", "Level", 2), "Level3"},
        {NewValueName("Tank7", "Lev", 0), "Lev0"},
        {NewValueName("Digits", "P1", 2), "P14"},      // P12 and P13 taken
        {NewValueName("Digits", "x", 1), "x1"},        // x01 is another name
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want);
    const QStringList taken{"BLOCK2"};
    EXPECT_EQ(NewBlockName("", 0, &taken), "Block3");
    EXPECT_TRUE(start->dm.BlockExists("TANK7"));
    // A row of another process counts at once.
    row(1, 3, "Tank7", "Level3", 6, 3);
    EXPECT_EQ(UniqueValueName("Tank7", "Level", false), "Level4");
}

} // namespace
