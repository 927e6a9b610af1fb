// The variable model: building from ValuesSets rows, writes through the word
// codec, lookups, value texts for the expression engine, limits and hints.

#include "database/Connection.h"
#include "database/tables/CodeSets.h"
#include "database/vars/Var.h"
#include "support/VarsFixture.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <optional>

using namespace tv;
using tvtest::ValuesSetsDefs;

namespace {

// One ValuesSets row with usable defaults, so a test names just what matters to it. Designated
// initialisers must keep the order of these members, so moving one breaks the calls below.
struct VarSpec {
    int id = 1;
    QString block;
    QString name = "v";
    int type = TValueTypeCode::Word;
    int fcode = TFCode::HoldingRegs;
    int word = 100;
    Variant wrAddr;          // null: write to the read address
    int bit = 0;
    double scale = 1;
    int plc = 1;
    // Null counts as format -1 when limits are worked out.
    Variant varType;
    QString minimum, maximum, longName, expression;
    // -1 means the variable is not logged; 0 and above choose how.
    int saveFlag = -1;
};

// A PLC link that keeps a register image per PLC, as the PLC window does
// with its writes.
class ImagePlc : public TPlcWriter {
public:
    // One PLC with all 65536 registers a 16-bit word number can name, so tests can look at any
    // address without growing the image.
    struct Plc {
        TWordOrder order;
        std::vector<quint16> regs = std::vector<quint16>(65536, 0);
        QString name;
        bool error = false;
    };
    // Keyed by PLC ID. A PLC missing from the map counts as one without a window.
    std::map<int, Plc> plcs;
    // Counts calls, not registers: a DWord sent in one go is one write.
    int writes = 0;

    // The answer false tells the variable that this PLC can't be reached, and it gives up before
    // sending anything.
    bool GetPlcWordOrder(int plcId, TWordOrder &order) override
    {
        auto it = plcs.find(plcId);
        if (it == plcs.end())
            return false;
        order = it->second.order;
        return true;
    }
    // A negative bit number writes the whole word; otherwise one bit is set or cleared and the
    // other fifteen stay. An unknown PLC makes at() throw, so a write that should not have come
    // this far fails the test.
    bool WritePLC(int plcId, int, int wordNo, int bitNo, int value) override
    {
        ++writes;
        auto &r = plcs.at(plcId).regs[size_t(wordNo)];
        if (bitNo < 0)
            r = quint16(value);
        else if (value)
            r |= quint16(1u << bitNo);
        else
            r &= quint16(~(1u << bitNo));
        return true;
    }
    // Stores the words as they come, since the encoder has already put them in the PLC's word
    // order.
    bool WritePLCMore(int plcId, quint16, quint16 wordNo, std::span<const quint16> values) override
    {
        ++writes;
        for (size_t k = 0; k < values.size(); ++k)
            plcs.at(plcId).regs[wordNo + k] = values[k];
        return true;
    }
    // Builds a fresh list on each call, so a changed error flag shows at the next lookup. The map
    // gives it in order of ID.
    QList<PlcWindowState> PlcWindows() override
    {
        QList<PlcWindowState> l;
        for (auto &[id, p] : plcs)
            l.append({p.name, p.error});
        return l;
    }
};

// Keeps the rows, the PLC table and the register image in memory. The model works on plcT and plc
// through pointers, so a test can change a word order or a register between two calls and the
// model sees it.
class VarsTest : public ::testing::Test {
protected:
    TMemTable valuesSets{"ValuesSetsT"};
    TMemTable plcT{"PlcT"};
    TVars vars;
    ImagePlc plc;

    void SetUp() override
    {
        valuesSets.SetFieldDefs(ValuesSetsDefs());
        valuesSets.Open();
        plcT.SetFieldDefs({IntField("ID"), TextField("Name", 20), IntField("CommTypeI"),
                           BoolField("MDHalf")});
        plcT.Open();
        // Three kinds of PLC: 1 is an ordinary one, 2 is internal with communication type 0, and 3
        // counts its MD addresses in halves.
        plcT.AppendRecord({{"ID", 1}, {"Name", "PLC1"}, {"CommTypeI", 3}, {"MDHalf", false}});
        plcT.AppendRecord({{"ID", 2}, {"Name", "Belso"}, {"CommTypeI", 0}, {"MDHalf", false}});
        plcT.AppendRecord({{"ID", 3}, {"Name", "MD"}, {"CommTypeI", 3}, {"MDHalf", true}});
        // Set before a variable is built, so that PLC 3's MDHalf reaches the variables made from
        // its rows.
        vars.SetPlcTable(&plcT);
        vars.SetPlcWriter(&plc);
        // Naming an entry creates it. PLC 2 gets none and so has no window to write to.
        plc.plcs[1].name = "PLC1";
        plc.plcs[3].name = "MD";
    }

    void Append(const VarSpec &s)
    {
        // A null write address is stored as null, which differs from 0, a real address.
        valuesSets.AppendRecord({{"ID", s.id}, {"PlcID", s.plc}, {"Block", s.block},
                                 {"ValueName", s.name}, {"LongName", s.longName}, {"TypeI", s.type},
                                 {"FCode", s.fcode}, {"WordNo", s.word}, {"WrAddr", s.wrAddr},
                                 {"BitNo", s.bit}, {"Scale", s.scale}, {"SaveFlag", s.saveFlag},
                                 {"Expression", s.expression}, {"VarType", s.varType},
                                 {"Minimum", s.minimum}, {"Maximum", s.maximum}});
    }
    TVar *Add(const VarSpec &s)
    {
        // The appended row becomes the current one, and that is the row the model builds from.
        Append(s);
        return vars.NewFromValuesSets(valuesSets);
    }
    // The value the value update would decode from the image.
    double ReadBack(const TVar &v)
    {
        const auto &p = plc.plcs.at(v.PlcID);
        // This is the read address on the wire. A variable written elsewhere doesn't see its own
        // write here.
        const int w = v.ModbusWordNo;
        if (v.VType == TValueTypeCode::Bit || v.VType == TValueTypeCode::Bit32) {
            // Bits 16 to 31 lie in the next register: bit 20 at word 100 is bit 4 of word 101.
            const quint16 r = v.BitNo <= 15 ? p.regs[size_t(w)] : p.regs[size_t(w + 1)];
            return ((r >> (v.BitNo % 16)) & 1) * v.Scale;
        }
        return DecodeRaw(v.VType, &p.regs[size_t(w)], p.order) * v.Scale;
    }
};

// --- the codec ----------------------------------------------------------------

TEST(WordCodec, DecodesRegistersInThePlcsWordOrder)
{
    struct Case { int type; std::vector<quint16> regs; bool dwLH; int singleLH; double want; };
    // With the low word first {1, 2} is 1 + 2 * 65536 = 131073, otherwise 1 * 65536 + 2 = 65538.
    // Double follows dwLH like the integers. Single goes by singleLH alone: 1 puts the low word
    // first, 0 and 2 the high one, where 16256 is the upper half of 1.0. A String has no number
    // and decodes to 0.
    const Case cases[] = {
        {TValueTypeCode::DWord, {1, 2}, true, 1, 131073},
        {TValueTypeCode::DWord, {1, 2}, false, 1, 65538},
        {TValueTypeCode::Word, {65535}, true, 1, 65535},
        {TValueTypeCode::Int16, {65535}, true, 1, -1},
        {TValueTypeCode::Int32, {0xFFFE, 0xFFFF}, true, 1, -2},
        {TValueTypeCode::QWord, {0, 0, 0, 0x8000}, true, 1, 0x1p63},
        {TValueTypeCode::Int64, {0, 0, 0, 0x8000}, true, 1, -0x1p63},
        {TValueTypeCode::QWord, {0x8000, 0, 0, 1}, false, 1, 0x1p63 + 1},
        {TValueTypeCode::Single, {0, 16256}, false, 1, 1.0},
        {TValueTypeCode::Single, {16256, 0}, true, 0, 1.0},
        {TValueTypeCode::Single, {16256, 0}, true, 2, 1.0},
        {TValueTypeCode::Double, {0x3FF8, 0, 0, 0}, false, 1, 1.5},
        {TValueTypeCode::Double, {0, 0, 0, 0x3FF8}, true, 0, 1.5},
        {TValueTypeCode::String, {1, 2}, true, 1, 0},
    };
    for (const Case &c : cases) {
        const TWordOrder order{c.dwLH, c.singleLH};
        // Exact comparison is right here: each wanted number is a double, and 0x1p63 + 1 is
        // rounded the same way on both sides.
        EXPECT_EQ(DecodeRaw(c.type, c.regs.data(), order), c.want)
            << "type " << c.type << " dwLH " << c.dwLH << " singleLH " << c.singleLH;
    }
}

TEST(WordCodec, RejectsWhatAnIntegerRegisterCannotHold)
{
    // The default order is enough, as these values are refused before any word is placed.
    const TWordOrder lh;
    EXPECT_THROW(EncodeRaw(TValueTypeCode::Word, std::nan(""), lh), EVarConvertError);
    // Each value lies just outside its type: 1e19 is above 2^63, 0x1p64 is one past the largest
    // QWord, and 1e39 is beyond a float. Converting them anyway would be undefined in C++.
    EXPECT_THROW(EncodeRaw(TValueTypeCode::Int64, 1e19, lh), EVarConvertError);
    EXPECT_THROW(EncodeRaw(TValueTypeCode::QWord, 0x1p64, lh), EVarConvertError);
    EXPECT_THROW(EncodeRaw(TValueTypeCode::Single, 1e39, lh), EVarConvertError);
    // Words keep their low 16 bits, as the PLC register does.
    EXPECT_EQ(EncodeRaw(TValueTypeCode::Word, 70000, lh).W[0], 70000 - 65536);
}

// --- writes -------------------------------------------------------------------

TEST_F(VarsTest, WritesProduceTheExactWordsAndReadBackEqual)
{
    struct Case {
        int type; double value; double scale; bool dwLH; int singleLH;
        std::vector<quint16> words;   // at the write address, in register order
        // Needed where rounding loses something: 2.5 is sent as 2 and comes back as 2.
        std::optional<double> back = std::nullopt;   // read back; the value itself when not given
    };
    // The raw number is value / scale, then rounded: 12.3 / 0.1 is sent as 123, and 0.5 / 0.01 as
    // the float 50. 0x1p64 - 2048 is the largest double below 2^64 and fills all but the lowest
    // eleven bits. The last case lists no words and checks just the way there and back.
    const Case cases[] = {
        {TValueTypeCode::Int16, -1, 1, true, 1, {65535}},
        {TValueTypeCode::Word, 12.3, 0.1, true, 1, {123}},
        {TValueTypeCode::Word, 2.5, 1, true, 1, {2}, 2},      // halves to even
        {TValueTypeCode::Word, 3.5, 1, true, 1, {4}, 4},
        {TValueTypeCode::DWord, 131073, 1, true, 1, {1, 2}},
        {TValueTypeCode::DWord, 131073, 1, false, 1, {2, 1}},
        {TValueTypeCode::Int32, -2, 1, true, 1, {0xFFFE, 0xFFFF}},
        {TValueTypeCode::Int32, -2, 1, false, 1, {0xFFFF, 0xFFFE}},
        {TValueTypeCode::QWord, double(0x0001000200030004ULL), 1, true, 1, {4, 3, 2, 1}},
        {TValueTypeCode::QWord, double(0x0001000200030004ULL), 1, false, 1, {1, 2, 3, 4}},
        {TValueTypeCode::QWord, 0x1p64 - 2048, 1, false, 1, {0xFFFF, 0xFFFF, 0xFFFF, 0xF800}},
        {TValueTypeCode::Int64, -5, 1, true, 1, {0xFFFB, 0xFFFF, 0xFFFF, 0xFFFF}},
        {TValueTypeCode::Int64, -5, 1, false, 1, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFB}},
        {TValueTypeCode::Single, 1.0, 1, false, 1, {0, 16256}},
        {TValueTypeCode::Single, 1.0, 1, true, 0, {16256, 0}},
        {TValueTypeCode::Single, 1.0, 1, true, 2, {16256, 0}},
        {TValueTypeCode::Single, 0.5, 0.01, true, 1, {0, 0x4248}},  // 50.0f
        {TValueTypeCode::Double, 1.5, 1, true, 0, {0, 0, 0, 0x3FF8}},
        {TValueTypeCode::Double, 1.5, 1, false, 1, {0x3FF8, 0, 0, 0}},
        {TValueTypeCode::Double, -1234.5678, 0.001, false, 1, {}},
    };
    int id = 0;
    for (const Case &c : cases) {
        // The order is read from the link at each write, so setting it here is enough for the
        // variable added below.
        plc.plcs[1].order = TWordOrder{c.dwLH, c.singleLH};
        // A pattern that no case writes, so a register touched by mistake can be told from one
        // left alone.
        plc.plcs[1].regs.assign(65536, 0xAAAA);
        TVar *v = Add({.id = ++id, .name = QString("n%1").arg(id), .type = c.type, .word = 200,
                       .scale = c.scale});
        const QString what = QString("type %1 value %2 dwLH %3 singleLH %4")
                                 .arg(c.type).arg(c.value).arg(c.dwLH).arg(c.singleLH);
        ASSERT_TRUE(v->WriteVarToPlc(c.value)) << what.toStdString();
        for (size_t k = 0; k < c.words.size(); ++k)
            EXPECT_EQ(plc.plcs[1].regs[200 + k], c.words[k]) << what.toStdString() << " word " << k;
        // The register just behind the variable must still hold the pattern: a write may not run
        // over into its neighbour.
        EXPECT_EQ(plc.plcs[1].regs[200 + size_t(v->Size())], 0xAAAA) << what.toStdString();
        // Dividing by the scale and multiplying again may be off in the last digits, so the
        // comparison allows for that.
        EXPECT_DOUBLE_EQ(ReadBack(*v), c.back.value_or(c.value)) << what.toStdString();
        // The variable keeps the value it was given, not the rounded one: after writing 2.5 it
        // shows 2.5 while the PLC holds 2.
        EXPECT_EQ(v->Value, TVarValue(c.value));
    }
}

TEST_F(VarsTest, BitWritesAndWriteAddresses)
{
    struct Case { int type; int bit; Variant wrAddr; double value; int wantWord; quint16 wantReg; };
    // For a bit, anything but zero sets it, and that includes NaN, which an integer type would
    // refuse. A negative write address counts as none, while 150 and 160 send the value there and
    // not to word 100.
    const Case cases[] = {
        {TValueTypeCode::Bit, 3, Variant(), 1, 100, 0x0008},
        {TValueTypeCode::Bit32, 20, Variant(), 1, 101, 0x0010},   // bit 4 of the next register
        {TValueTypeCode::Bit, 3, Variant(), std::nan(""), 100, 0x0008},
        {TValueTypeCode::Bit, 3, Variant(-1), 1, 100, 0x0008},  // negative: the read address
        {TValueTypeCode::Bit, 3, Variant(150), 1, 150, 0x0008},
        {TValueTypeCode::Word, 0, Variant(), 7, 100, 7},
        {TValueTypeCode::Word, 0, Variant(-5), 7, 100, 7},
        {TValueTypeCode::Word, 0, Variant(160), 7, 160, 7},
    };
    int id = 0;
    for (const Case &c : cases) {
        // Cleared for each case, so the wanted number describes the whole register and a stray bit
        // would show.
        plc.plcs[1].regs.assign(65536, 0);
        TVar *v = Add({.id = ++id, .name = QString("b%1").arg(id), .type = c.type, .word = 100,
                       .wrAddr = c.wrAddr, .bit = c.bit});
        ASSERT_TRUE(v->WriteVarToPlc(c.value));
        EXPECT_EQ(plc.plcs[1].regs[size_t(c.wantWord)], c.wantReg) << "case " << id;
        // With a write address of its own the value lands where the read address doesn't look, so
        // reading back makes sense just without one.
        if (c.wrAddr.isNull())
            EXPECT_EQ(ReadBack(*v), 1.0 * (c.type == TValueTypeCode::Word ? 7 : 1));
    }
    // Clearing a bit leaves its neighbours alone.
    plc.plcs[1].regs[100] = 0xFFFF;
    // Variable 1 is bit 3 of word 100, so clearing it takes 8 from 0xFFFF and leaves 0xFFF7.
    TVar *v = vars.GetVarByID(1);
    v->WriteVarToPlc(0);
    EXPECT_EQ(plc.plcs[1].regs[100], 0xFFF7);
}

TEST_F(VarsTest, MdHalfDoublesTheWireAddressesOfMdSpaces)
{
    // Same word numbers twice, once in the MD space and once in the holding registers. On this PLC
    // an MD address counts double words and the wire counts words, so 10 becomes 20 and 12 becomes
    // 24; the holding registers stay as they are.
    TVar *md = Add({.id = 1, .name = "a", .type = TValueTypeCode::DWord, .fcode = TFCode::MD,
                    .word = 10, .wrAddr = Variant(12), .plc = 3});
    TVar *mw = Add({.id = 2, .name = "b", .type = TValueTypeCode::DWord, .fcode = TFCode::HoldingRegs,
                    .word = 10, .wrAddr = Variant(12), .plc = 3});
    EXPECT_TRUE(md->MDHalf);
    EXPECT_EQ(md->ModbusWordNo, 20);
    EXPECT_EQ(md->WrModbusWordNo, 24);
    EXPECT_EQ(mw->ModbusWordNo, 10);
    EXPECT_EQ(mw->WrModbusWordNo, 12);
    // The low word 9 goes to the doubled write address 24, and the high word 3 follows at 25.
    md->WriteVarToPlc(65536 * 3 + 9);
    EXPECT_EQ(plc.plcs[3].regs[24], 9);
    EXPECT_EQ(plc.plcs[3].regs[25], 3);

    // SetMdHalf changes the read address only.
    vars.SetMdHalf(3, false);
    // The read address is worked out again from 10. The write address stays at 24 until the
    // variable is built anew.
    EXPECT_EQ(md->ModbusWordNo, 10);
    EXPECT_EQ(md->WrModbusWordNo, 24);
}

TEST_F(VarsTest, WritesThatReachNoPlc)
{
    // PLC 2 has no window, so the write returns false. The value is still taken over, which is how
    // internal variables get theirs.
    TVar *noWindow = Add({.id = 1, .name = "a", .plc = 2});
    EXPECT_FALSE(noWindow->WriteVarToPlc(5));
    EXPECT_EQ(noWindow->Value, TVarValue(5.0));

    // A String has no register form here, so there is nothing to send.
    TVar *str = Add({.id = 2, .name = "s", .type = TValueTypeCode::String});
    EXPECT_FALSE(str->WriteVarToPlc(5));

    // Dividing 5 by scale 0 gives infinity, which no Word can hold. The value was stored before
    // the conversion, so it is 5 even though the call throws.
    TVar *zero = Add({.id = 3, .name = "z", .scale = 0});
    EXPECT_THROW(zero->WriteVarToPlc(5), EVarConvertError);
    EXPECT_EQ(zero->Value, TVarValue(5.0));

    TVar *nan = Add({.id = 4, .name = "n"});
    EXPECT_THROW(nan->WriteVarToPlc(std::nan("")), EVarConvertError);
    // None of the four got as far as the link: a conversion that fails does so before the first
    // register is written.
    EXPECT_EQ(plc.writes, 0);

    // Without a link the write fails quietly and the value is kept, just as without a window.
    vars.SetPlcWriter(nullptr);
    TVar *ok = Add({.id = 5, .name = "o"});
    EXPECT_FALSE(ok->WriteVarToPlc(1));
    EXPECT_EQ(ok->Value, TVarValue(1.0));
}

// --- building and lookups -------------------------------------------------------

TEST_F(VarsTest, LoadsRowsAndFindsByBisection)
{
    // The rows come neither in ID nor in address order, so the load has to sort its lists itself.
    Append({.id = 30, .block = "Kazan", .name = "Homerseklet", .word = 5});
    Append({.id = 10, .block = "A", .name = "B.C", .word = 1});
    // The row has bit 7, but an Int16 has no bits to address, so the model is expected to drop it.
    Append({.id = 20, .block = "", .name = "Szint", .type = TValueTypeCode::Int16, .word = 3, .bit = 7});
    Append({.id = 40, .block = "kazan", .name = "Nyomas", .type = TValueTypeCode::Bit, .word = 5,
            .bit = 2, .expression = "  Kazan.Homerseklet * 2 \t"});
    Append({.id = 50, .block = "Érték", .name = "x", .word = 9});
    ASSERT_EQ(vars.LoadFromValuesSets(valuesSets), 5);

    EXPECT_EQ(vars.GetVarByID(20)->ValueName, "Szint");
    EXPECT_EQ(vars.GetVarByID(20)->BitNo, -1);             // not a bit type
    EXPECT_EQ(vars.GetVarByID(40)->BitNo, 2);
    EXPECT_EQ(vars.GetVarByID(40)->Expression, "Kazan.Homerseklet * 2");
    EXPECT_EQ(vars.GetVarByID(99), nullptr);

    struct Case { const char *name; int id; };
    // 0 stands for "not found", as no row has that ID. Value names may contain dots: A.B.C is
    // block A with value B.C, and neither half of it alone is a match.
    const Case cases[] = {
        {"Kazan.Homerseklet", 30}, {"KAZAN.homerseklet", 30}, {"kazan.nyomas", 40},
        {"A.B.C", 10}, {"a.b.c", 10}, {"Szint", 20}, {"szint", 20}, {"Érték.X", 50},
        {"érték.x", 0},   // only ASCII letters ignore case
        {"A.B", 0}, {"B.C", 0}, {"Kazan.", 0}, {"", 0}, {"Nincs.ilyen", 0},
    };
    for (const Case &c : cases) {
        TVar *v = vars.GetVarByName(QString::fromUtf8(c.name));
        EXPECT_EQ(v ? v->ID : 0, c.id) << c.name;
    }

    // Address order: PLC, address space, word, bit.
    QList<int> order;
    for (int i = 0; i < vars.Count(); ++i)
        order << vars.Items(i)->ID;
    // By word 1, 3, 5, 5, 9. At word 5 the whole word, with bit -1, comes before bit 2.
    EXPECT_EQ(order, (QList<int>{10, 20, 30, 40, 50}));

    EXPECT_TRUE(vars.DeleteID(40));
    // The second call finds nothing and says so with false; it doesn't throw.
    EXPECT_FALSE(vars.DeleteID(40));
    // The variable must leave the name list as well as the ID list, and its neighbour there must
    // still be found.
    EXPECT_EQ(vars.GetVarByName("Kazan.Nyomas"), nullptr);
    EXPECT_EQ(vars.GetVarByName("Kazan.Homerseklet")->ID, 30);
    EXPECT_EQ(vars.Count(), 4);
}

TEST_F(VarsTest, NameWithoutBlockFallsBackToValueNameAlongTheBisectionPath)
{
    Add({.id = 1, .block = "", .name = "m"});
    Add({.id = 2, .block = "Blokk", .name = "m"});
    Add({.id = 3, .block = "Zeta", .name = "egyedi"});
    // An empty-block variable wins; the value-name-only search is a bisection
    // over a list ordered by block, so it meets "Zeta.egyedi" only by chance
    // of the path: here the middle entry is "Blokk.m".
    EXPECT_EQ(vars.GetVarByName("m")->ID, 1);
    vars.DeleteID(1);
    // The fallback now compares value names alone and meets Blokk.m in the middle. "egyedi" sorts
    // before "m", so the search turns away from Zeta and misses it.
    EXPECT_EQ(vars.GetVarByName("m")->ID, 2);
    EXPECT_EQ(vars.GetVarByName("egyedi"), nullptr);
}

TEST_F(VarsTest, UpdateKeepsTheWriteAddressAndResortsRenamed)
{
    Add({.id = 1, .block = "B", .name = "a", .wrAddr = Variant(50)});
    Add({.id = 2, .block = "B", .name = "m"});
    vars.Sort();
    // Locate makes the row current, and the update below reads whichever row is current.
    ASSERT_TRUE(valuesSets.Locate("ID", Variant(1)));
    valuesSets.Edit();
    valuesSets.FieldByName("ValueName")->SetAsString("z");
    // Changed on purpose, to show that the update leaves the variable's write address at 50 while
    // the word number does follow.
    valuesSets.FieldByName("WrAddr")->SetAsInteger(60);
    valuesSets.FieldByName("WordNo")->SetAsInteger(7);
    valuesSets.Post();
    vars.UpdateFromValuesSets(valuesSets);
    // A bisection finds the new name only if the renamed variable was moved in the name list; B.m
    // lies between its old and its new place.
    TVar *v = vars.GetVarByName("B.z");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->ID, 1);
    EXPECT_EQ(v->FWordNo, 7);
    EXPECT_EQ(v->FWrAddr, 50);
    EXPECT_EQ(vars.GetVarByName("B.a"), nullptr);
    EXPECT_EQ(vars.GetVarByName("B.m")->ID, 2);
}

// New and changed variables are placed in the orders one by one; the lists
// must read as a stable sort of the whole list after every change gives,
// equal keys ("B.x" and "b.X" at one address) included.
TEST_F(VarsTest, OrdersMatchAFullStableSortAfterEveryChange)
{
    std::vector<TVar *> byAddress;   // the reference: sorted whole each time
    auto check = [&](const std::string &when) {
        // A stable sort leaves equal addresses in the order they had before, so the reference
        // carries its history along from change to change.
        std::stable_sort(byAddress.begin(), byAddress.end(), TVars::CompareVarAddresses);
        ASSERT_EQ(vars.Count(), int(byAddress.size())) << when;
        // Compares pointers, not values, so two variables with equal keys that changed places are
        // noticed.
        for (int i = 0; i < vars.Count(); ++i)
            ASSERT_EQ(vars.Items(i), byAddress[size_t(i)]) << when << " at " << i;
        // For these two lists the order alone is checked, not which of two equal entries comes
        // first.
        EXPECT_TRUE(std::is_sorted(vars.VarsByID().begin(), vars.VarsByID().end(), TVars::CompareVarIDs)) << when;
        EXPECT_TRUE(std::is_sorted(vars.VarsByName().begin(), vars.VarsByName().end(), TVars::CompareVarNames)) << when;
    };
    // Changes the row first and then the model, as an edit in the table would.
    auto move = [&](int id, int word, const QString &name) {
        ASSERT_TRUE(valuesSets.Locate("ID", Variant(id)));
        valuesSets.Edit();
        valuesSets.FieldByName("WordNo")->SetAsInteger(word);
        valuesSets.FieldByName("ValueName")->SetAsString(name);
        valuesSets.Post();
        vars.UpdateFromValuesSets(valuesSets);
    };
    int id = 0;
    // One at a time with a lookup between, then a run of 40 without one.
    for (int run : {1, 1, 3, 1, 40, 2}) {
        for (int k = 0; k < run; ++k) {
            ++id;
            // Every fourth ID makes a pair: "b.X" and then "B.x" with the next ID. The second uses
            // (id - 1) for its word, so IDs 4 and 5 both land on 4 * 37 % 11 = 5, and names and
            // addresses are equal.
            const bool twin = id % 4 == 0;
            byAddress.push_back(Add({.id = id, .block = twin ? "b" : "B", .name = twin ? "X" : QString("v%1").arg(id % 7),
                                     .word = (id * 37) % 11}));
            if (twin)
                byAddress.push_back(Add({.id = ++id, .block = "B", .name = "x", .word = ((id - 1) * 37) % 11}));
        }
        check("after adding up to " + std::to_string(id));
    }
    // Variable 5 goes to the front and then to the end. Numbers 12, 40 and 2 pile up at word 3
    // under names that differ in case at most. Number 33 already stands at word 7, so its two
    // renames touch the name order alone.
    const struct { int id, word; QString name; } moves[] = {
        {5, 0, "v5"}, {5, 10, "v5"}, {12, 3, "x"}, {40, 3, "X"}, {2, 3, "x"}, {33, 7, "a"}, {33, 7, "zz"},
    };
    for (const auto &m : moves) {
        move(m.id, m.word, m.name);
        check("after moving " + std::to_string(m.id));
    }
    for (int gone : {3, 12, 1}) {
        // The reference lets go of the pointer first: afterwards the ID can't be looked up any
        // more, and the next sort would read a deleted variable.
        byAddress.erase(std::find(byAddress.begin(), byAddress.end(), vars.GetVarByID(gone)));
        ASSERT_TRUE(vars.DeleteID(gone));
        check("after deleting " + std::to_string(gone));
    }
}

TEST_F(VarsTest, NextAndPriorStepInAddressOrder)
{
    Add({.id = 1, .block = "K", .name = "a", .word = 1});
    Add({.id = 2, .block = "K", .name = "a2", .word = 1});   // same write address and bit
    Add({.id = 3, .block = "L", .name = "b", .word = 2});
    Add({.id = 4, .block = "K", .name = "c", .word = 3});
    TVar *a = vars.GetVarByID(1);
    // Variable 2 shares the write address and bit of variable 1 and is passed over, since going
    // there would show the same place again.
    EXPECT_EQ(vars.Next(a, false)->ID, 3);
    // With true the step stays within the block: 3 belongs to L, so the next one in K is 4.
    EXPECT_EQ(vars.Next(a, true)->ID, 4);
    EXPECT_EQ(vars.Next(vars.GetVarByID(4), false), nullptr);
    EXPECT_EQ(vars.Next(nullptr, false), nullptr);
    // Backwards within K, 3 is passed over and 2 is the nearest.
    EXPECT_EQ(vars.Prior(vars.GetVarByID(4), true)->ID, 2);
    EXPECT_EQ(vars.Prior(vars.GetVarByID(4), false)->ID, 3);
    EXPECT_EQ(vars.Prior(a, false), nullptr);
}

// --- value texts for the expression engine ----------------------------------------

TEST_F(VarsTest, GetValueByNameTextsAndErrors)
{
    TVar *num = Add({.id = 1, .block = "B", .name = "num"});
    num->Value = TVarValue(1.5);
    TVar *nul = Add({.id = 2, .block = "B", .name = "nul"});
    nul->Value = TVarValue::Null();
    // Its value is never set and stays empty, which an internal PLC may have without a complaint.
    Add({.id = 3, .block = "B", .name = "belso", .plc = 2});          // internal PLC, no value
    TVar *err = Add({.id = 4, .block = "B", .name = "err"});
    err->Value = TVarValue(2.0);
    err->PlcError = true;
    TVar *txt = Add({.id = 5, .block = "B", .name = "txt", .type = TValueTypeCode::String});
    txt->Value = TVarValue(QString("a,b"));
    TVar *life = Add({.id = 6, .block = "B", .name = "life"});
    life->LifeSignError = true;
    TVar *big = Add({.id = 7, .block = "B", .name = "big"});
    big->Value = TVarValue(1e20);
    // PLC 9 has no window, so the error text can't name it and reads just "plc hiba".
    TVar *orphan = Add({.id = 8, .block = "B", .name = "orphan", .plc = 9});
    orphan->PlcError = true;
    orphan->Value = TVarValue(0.0);
    // The window's own flag, asked for as plc1.ERROR. It is apart from the PlcError of a single
    // variable, so B.num still gives no error.
    plc.plcs[1].error = true;

    struct Case { const char *name; const char *text; bool ok; const char *error; };
    // ok is false just for a name that can't be resolved. A missing value or a PLC error still
    // gives a usable text, with the problem told in the third result. Texts are made for the
    // expression engine: a decimal comma becomes a dot, also inside a String. The prefix eletjel
    // must be in small letters, unlike block and value names.
    const Case cases[] = {
        {"B.num", "1.5", true, ""},
        {"b.NUM", "1.5", true, ""},
        {"B.nul", "0", true, "B.nul nincs értéke."},
        {"B.belso", "0", true, ""},
        {"B.err", "2", true, "PLC1 plc hiba"},
        {"B.orphan", "0", true, "plc hiba"},
        {"B.txt", "a.b", true, ""},
        {"B.big", "1E20", true, ""},
        {"B.ures", "0", false, "B.ures nincs inicializálva."},
        {"B.num2", "0", false, "B.num2 nincs inicializálva."},
        {"plc1.ERROR", "1", true, ""},
        {"MD.error", "0", true, ""},
        {"eletjel.B.life", "1", true, ""},
        {"eletjel.B.num", "0", true, ""},
        {"Eletjel.B.life", "0", false, "Eletjel.B.life nincs inicializálva."},
    };
    for (const Case &c : cases) {
        // Starts as the opposite of what is wanted, so a call that forgets to set it fails.
        bool ok = !c.ok;
        QString plcError;
        EXPECT_EQ(vars.GetValueByName(QString::fromUtf8(c.name), ok, plcError), c.text) << c.name;
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(plcError, QString::fromUtf8(c.error)) << c.name;
    }

    // One expression naming the same problem twice reports it once.
    bool ok;
    // The same text is handed to all three calls: each adds its problem after "; " unless it is in
    // there already.
    QString plcError;
    vars.GetValueByName("X.y", ok, plcError);
    vars.GetValueByName("B.nul", ok, plcError);
    vars.GetValueByName("X.y", ok, plcError);
    EXPECT_EQ(plcError, QString::fromUtf8("X.y nincs inicializálva.; B.nul nincs értéke."));
}

TEST_F(VarsTest, GetVarByExpFindsTheFirstNamedVariable)
{
    Add({.id = 1, .block = "K", .name = "a"});
    Add({.id = 2, .block = "K", .name = "b"});
    // X.y looks like a variable but doesn't exist and is skipped. K.b wins over K.a by its place
    // in the expression, not by ID.
    EXPECT_EQ(vars.GetVarByExp("SQRT(X.y) + K.b*2 + K.a")->ID, 2);
    EXPECT_EQ(vars.GetVarByExp("1+2"), nullptr);
    // When this hook is set, its list of existing names replaces the scan of the text, so even
    // "whatever" leads to K.a.
    vars.GetVarListFromExp = [](const QString &, QStringList &exist, QStringList &, QStringList &) {
        exist << "K.a";
    };
    EXPECT_EQ(vars.GetVarByExp("whatever")->ID, 1);
}

// --- limits and descriptions -----------------------------------------------------

TEST_F(VarsTest, MinMaxFromTypeFormatAndExpressions)
{
    struct Case { int type; Variant fmt; double scale; TVarValue min, max; };
    // Two different answers: null says the type has no limits to give, empty that the format is
    // not one it knows.
    const TVarValue empty, null = TVarValue::Null();
    // For formats -5 to -1 the limit is the type's own range times the scale: 65535 * 0.1 =
    // 6553.5. Formats from 0 up bring fixed limits and ignore the scale, as 1439 with scale 5
    // shows. The largest Int64 can't be held by a double and becomes 2^63. Formats 15 and -6 lie
    // outside both groups.
    const Case cases[] = {
        {TValueTypeCode::Word, Variant(-2), 0.1, TVarValue(0.0), TVarValue(6553.5)},
        {TValueTypeCode::Word, Variant(4), 0.1, TVarValue(0.0), TVarValue(2359.0)},
        {TValueTypeCode::Word, Variant(), 1, TVarValue(0.0), TVarValue(65535.0)},   // null: -1
        {TValueTypeCode::Int16, Variant(-1), 2, TVarValue(-65536.0), TVarValue(65534.0)},
        {TValueTypeCode::Int32, Variant(-1), 1, TVarValue(-2147483648.0), TVarValue(2147483647.0)},
        {TValueTypeCode::QWord, Variant(-1), 1, TVarValue(0.0), TVarValue(18446744073709551615.0)},
        {TValueTypeCode::Int64, Variant(-5), 1, TVarValue(-0x1p63), TVarValue(0x1p63)},
        {TValueTypeCode::Bit32, Variant(-1), 1, TVarValue(0.0), TVarValue(1.0)},
        {TValueTypeCode::Single, Variant(-1), 1, null, null},
        {TValueTypeCode::String, Variant(-3), 1, null, null},
        {TValueTypeCode::Word, Variant(0), 5, TVarValue(0.0), TVarValue(1439.0)},
        {TValueTypeCode::Word, Variant(8), 5, TVarValue(0.0), TVarValue(9049.0)},
        {TValueTypeCode::Word, Variant(10), 5, TVarValue(0.0), TVarValue(255.0)},
        {TValueTypeCode::Word, Variant(12), 5, TVarValue(0.0), TVarValue(65535.0)},
        {TValueTypeCode::DWord, Variant(14), 5, TVarValue(0.0), TVarValue(4294967295.0)},
        {TValueTypeCode::Word, Variant(15), 1, empty, empty},
        {TValueTypeCode::Word, Variant(-6), 1, empty, empty},
    };
    int id = 0;
    for (const Case &c : cases) {
        TVar *v = Add({.id = ++id, .name = QString("m%1").arg(id), .type = c.type, .scale = c.scale,
                       .varType = c.fmt});
        EXPECT_EQ(v->Min(), c.min) << "case " << id;
        EXPECT_EQ(v->Max(), c.max) << "case " << id;
    }

    // Expressions go to the engine with the long name and the expression as label.
    TVar *e = Add({.id = 100, .block = "K", .name = "e", .minimum = "K.lo", .maximum = "K.hi*2"});
    QStringList calls;
    // Records what the engine is asked and fails for the maximum alone, so Min and Max can be told
    // apart in one setup.
    vars.CalcValueOf = [&](const QString &oName, const QString &vName, QString &, const QString &s) {
        calls << oName + "|" + vName + "|" + s;
        if (s == "K.hi*2")
            throw std::runtime_error("engine failure");
        return 12.5;
    };
    EXPECT_EQ(e->Min(), TVarValue(12.5));
    // One entry so far: asking for the minimum doesn't work out the maximum as well.
    EXPECT_EQ(calls, QStringList{"K.lo|K.e|K.lo"});
    EXPECT_THROW(e->Max(), std::runtime_error);   // Max passes the failure on
    // Now the minimum fails too, which shows that the two handle an engine failure differently.
    vars.CalcValueOf = [](const QString &, const QString &, QString &, const QString &) -> double {
        throw std::runtime_error("engine failure");
    };
    EXPECT_EQ(e->Min(), TVarValue::Null());       // Min turns it into null
}

TEST_F(VarsTest, InfoLongNameAndSize)
{
    struct Case { VarSpec spec; const char *info; };
    // The text starts with the row's long name, empty here, then address, scale, type and logging.
    // A scale of 1 is left out. A bit number follows the word as given, so bit 17 reads 8.17 and
    // not bit 1 of the next word. In the last case type 12 and flag 16 are unknown and drop out,
    // while the unknown address space puts its error text in place of the prefix.
    const Case cases[] = {
        {{.type = TValueTypeCode::Int16, .word = 100, .scale = 0.1}, "\r\n%MW100\r\n0.1\r\nSWord\r\nNincs mentés"},
        {{.type = TValueTypeCode::Bit, .fcode = TFCode::Coils, .word = 4, .bit = 7, .saveFlag = 0},
         "\r\n%M4.7\r\nBit\r\nMinden változást"},
        {{.type = TValueTypeCode::Bit32, .fcode = TFCode::MF, .word = 8, .bit = 17, .saveFlag = 15},
         "\r\n%MF8.17\r\nBit32\r\nNaponta éjfélkor"},
        {{.type = TValueTypeCode::Single, .fcode = TFCode::InputRegs, .word = 0, .saveFlag = 7},
         "\r\n%IW0\r\nSingle\r\nÓránként"},
        {{.type = 12, .fcode = 5, .word = 3, .scale = 2, .saveFlag = 16}, " FCODE HIBA!3\r\n2"},
    };
    int id = 0;
    for (const Case &c : cases) {
        VarSpec s = c.spec;
        s.id = ++id;
        s.name = QString("i%1").arg(id);
        EXPECT_EQ(Add(s)->Info(), QString::fromUtf8(c.info)) << "case " << id;
    }

    // The long name falls back to block and value name, without a dot when the block is empty. A
    // long name in the row wins over both.
    EXPECT_EQ(Add({.id = 20, .name = "alone"})->LongName(), "alone");
    EXPECT_EQ(Add({.id = 21, .block = "K", .name = "x"})->LongName(), "K.x");
    EXPECT_EQ(Add({.id = 22, .block = "K", .name = "y", .longName = "Kazán víz"})->LongName(),
              QString::fromUtf8("Kazán víz"));

    TVar *v = vars.GetVarByID(20);
    // Empty and null differ as integers, 0 against -1, but null is 0 as a double. Code that tests
    // for -1 must use the integer.
    EXPECT_EQ(v->AsInteger(), 0);          // empty
    v->Value = TVarValue::Null();
    EXPECT_EQ(v->AsInteger(), -1);
    EXPECT_EQ(v->AsDouble(), 0);
    v->Value = TVarValue(2.5);
    EXPECT_EQ(v->AsInteger(), 2);
    EXPECT_EQ(vars.GetValueByID(20), 2.5);
    // An unknown ID gives the largest DWord and no error, so the caller can't tell it from a
    // variable that really holds that number.
    EXPECT_EQ(vars.GetValueByID(999), 4294967295.0);
}

// --- last logged value --------------------------------------------------------------

TEST_F(VarsTest, ResetSavedDataReadsTheLastLoggedRow)
{
    // Declared before the connection, so the file is closed before its folder is removed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("TarvolinData.mdb");
    ASSERT_TRUE(TConnection::CreateDatabaseFile(cs));
    TConnection conn("ConnectData");
    conn.SetConnectionString(cs);
    conn.Open();
    // The number in the table name is the variable's ID: saved7 belongs to the variable added
    // below with ID 7.
    conn.Execute("create table saved7 (ID integer primary key autoincrement, idopont datetime, avalue float)");
    conn.Execute("create table saved8 (ID integer primary key autoincrement, idopont datetime, avalue float)");
    // A TDateTime counts days, so adding the time puts it in as a fraction: 11:30 is about 0.479.
    const TDateTime t1 = EncodeDate(2024, 3, 1) + EncodeTime(10, 0, 0, 0);
    const TDateTime t2 = EncodeDate(2024, 3, 1) + EncodeTime(11, 30, 0, 0);
    conn.Execute("insert into saved7 (idopont, avalue) values (?, ?)",
                 {Variant::fromDateTime(t1).toQVariant(), 1.5});
    conn.Execute("insert into saved7 (idopont, avalue) values (?, ?)",
                 {Variant::fromDateTime(t2).toQVariant(), 2.5});

    TVar *logged = Add({.id = 7, .name = "a", .saveFlag = 1});
    logged->ResetSavedData(&conn);
    EXPECT_EQ(logged->LastSavedValue, TVarValue(2.5));
    // The tolerance is in days: 1e-6 is about 0.09 seconds, enough for a time that was stored and
    // read back.
    EXPECT_NEAR(logged->LastSavedTime, t2, 1e-6);
    EXPECT_NEAR(logged->LastSameValueTime, t2, 1e-6);

    TVar *emptyLog = Add({.id = 8, .name = "b", .saveFlag = 0});
    // A value set beforehand shows that an empty log clears it to null; without it the check would
    // prove little.
    emptyLog->LastSavedValue = TVarValue(9.0);
    emptyLog->ResetSavedData(&conn);
    EXPECT_TRUE(emptyLog->LastSavedValue.IsNull());
    EXPECT_EQ(emptyLog->LastSavedTime, 0);

    TVar *missing = Add({.id = 9, .name = "c", .saveFlag = 0});
    missing->LastSavedValue = TVarValue(9.0);
    // Unlike the empty table before, a missing one says nothing about the last value, so 9 stays.
    missing->ResetSavedData(&conn);                // no table: kept
    EXPECT_EQ(missing->LastSavedValue, TVarValue(9.0));

    // With flag -1 the log isn't consulted. The value stays empty as built, not null as after
    // reading an empty log.
    TVar *notLogged = Add({.id = 7000, .name = "d", .saveFlag = -1});
    notLogged->ResetSavedData(&conn);
    EXPECT_TRUE(notLogged->LastSavedValue.IsEmpty());
}

} // namespace
