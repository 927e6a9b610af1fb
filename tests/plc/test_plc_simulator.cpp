// Simulator mode: the pass per kind of variable and word order, the image
// files, and the writes that change the simulator table.
#include "PlcRuntimeFixture.h"
#include "plc/PlcSimulator.h"
#include "plc/PortQueue.h"

#include <QFile>

using namespace tv;
using namespace tvtest;

namespace {
double SimValue(TDm &dm, int varId)
{
    TDataSet *s = dm.SimulatorT;
    const Variant v = s->Lookup("ID", {varId}, "AValue");
    return v.isNull() ? -999 : v.toDouble();
}
void SetSimValue(TDm &dm, int varId, double value)
{
    TDataSet *s = dm.SimulatorT;
    ASSERT_TRUE(s->Locate("ID", Variant(varId)));
    s->Edit();
    s->FieldByName("AValue")->SetAsFloat(value);
    s->Post();
}
} // namespace

using PlcSimulator = PlcRuntime;

TEST_F(PlcSimulator, PassPutsEachKindWhereTheUpdateReadsIt)
{
    mf->CommMode = TCommMode::Simulator;
    const int lh = AddPlc("LH", 3, {{"MDHalf", true}});
    const int hl = AddPlc("HL", 3, {{"DWordOrderLH", false}, {"SingleOrderLH", 0}});
    struct Var { int plc, fcode, word, bit, type; double value; };
    const Var vars[] = {
        {lh, 3, 10, 0, 4, 100000}, {hl, 3, 10, 0, 4, 100000},   // DWord both orders
        {lh, 3, 20, 0, 8, 1.5},    {hl, 3, 20, 0, 8, 1.5},      // Single
        {lh, 3, 30, 20, 11, 1},                                 // bit 20: bit 4 of the next word
        {lh, 1, 2, 3, 1, 1},                                    // coil 35
        {lh, 2, 1, 0, 1, 1},                                    // input 16
        {lh, 4, 7, 0, 3, -2},                                   // input register
        {lh, 7, 50, 0, 5, -70000},                              // MDHalf: word 100
        {lh, 3, 60, 0, 6, 1e12},   {hl, 3, 60, 0, 9, 2.25},
    };
    std::vector<int> ids;
    for (const Var &v : vars)
        ids.push_back(AddVar(v.plc, v.fcode, v.word, v.bit, v.type));
    // Building the list turns the saved (empty) image into the values: set them after.
    mf->CreatePLCList();
    for (size_t i = 0; i < ids.size(); ++i)
        SetSimValue(*dm, ids[i], vars[i].value);
    ASSERT_TRUE(Pass());
    TPlcForm *a = Plc(lh), *b = Plc(hl);
    EXPECT_EQ(a->PlcRegisters[10], 34464);
    EXPECT_EQ(a->PlcRegisters[11], 1);
    EXPECT_EQ(b->PlcRegisters[10], 1);
    EXPECT_EQ(b->PlcRegisters[11], 34464);
    EXPECT_EQ(a->PlcRegisters[20], 0);
    EXPECT_EQ(a->PlcRegisters[21], 16320);
    EXPECT_EQ(b->PlcRegisters[20], 16320);
    EXPECT_EQ(a->PlcRegisters[31], 1 << 4);
    EXPECT_EQ(a->PlcBits[35], 1);
    EXPECT_EQ(a->PlcInputs[16], 1);
    EXPECT_EQ(qint16(a->PlcInputRegisters[7]), -2);
    EXPECT_EQ(a->PlcRegisters[50], 0);
    // Every value reads back equal from where it was put.
    for (size_t i = 0; i < std::size(vars); ++i) {
        const Var &v = vars[i];
        EXPECT_EQ(SimGetValue(*Plc(v.plc), v.fcode, v.word, v.bit, v.type), v.value) << i;
    }
    EXPECT_EQ(a->TimeOuts(), 0);
    EXPECT_EQ(mf->StatusPanels[mf->PlcList.indexOf(a)].Text, "Szimulátor");
    // The words written, in hexadecimal, in every block row of the PLC.
    EXPECT_TRUE(Text(a, 0).startsWith("86A0 0001 ")) << Text(a, 0).toStdString();
    EXPECT_EQ(Text(a, 0), Text(a, 1));
}

TEST_F(PlcSimulator, UnequalWordOrdersInTheSavedImage)
{
    // Each PLC has one order for two- and four-word integers and Double, the
    // other for Single. The saved image is read here word by word (two
    // bytes, low byte first) and compared with the words written out by hand.
    mf->CommMode = TCommMode::Simulator;
    const int lh = AddPlc("LH", 3, {{"DWordOrderLH", true}, {"SingleOrderLH", 0}});
    const int hl = AddPlc("HL", 3, {{"DWordOrderLH", false}, {"SingleOrderLH", 1}});
    struct Var { int type, word; double value; std::vector<quint16> lh, hl; };
    const Var vars[] = {
        {4, 10, 100000, {0x86A0, 0x0001}, {0x0001, 0x86A0}},                                      // DWord
        {9, 20, 2.25, {0x0000, 0x0000, 0x0000, 0x4002}, {0x4002, 0x0000, 0x0000, 0x0000}},       // Double
        {8, 30, 1.5, {0x3FC0, 0x0000}, {0x0000, 0x3FC0}},                                        // Single
        {7, 40, -2, {0xFFFE, 0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFE}},         // Int64
    };
    std::vector<int> ids;
    for (int plc : {lh, hl})
        for (const Var &v : vars)
            ids.push_back(AddVar(plc, 3, v.word, 0, v.type));
    mf->CreatePLCList();
    for (size_t i = 0; i < ids.size(); ++i)
        SetSimValue(*dm, ids[i], vars[i % std::size(vars)].value);
    ASSERT_TRUE(Pass());
    // The variable update reads each value back as it was simulated.
    mf->SetValuesNowT();
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(mf->Vars->GetVarByID(ids[i])->Value.ToDouble(), vars[i % std::size(vars)].value) << i;

    mf->ClearPortPlcList();   // saves the images
    for (int plc : {lh, hl}) {
        QFile f(TPlcForm::SimRegsFile(plc));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        ASSERT_EQ(b.size(), 131072);
        for (const Var &v : vars) {
            const std::vector<quint16> &want = plc == lh ? v.lh : v.hl;
            for (size_t k = 0; k < want.size(); ++k) {
                const int at = 2 * (v.word + int(k));
                EXPECT_EQ(quint16(uchar(b[at]) | uchar(b[at + 1]) << 8), want[k]) << plc << " type " << v.type << " word " << k;
            }
        }
    }
}

TEST_F(PlcSimulator, ImageFilesCreatedSavedAndTurnedBackIntoValues)
{
    mf->CommMode = TCommMode::Simulator;
    const int a = AddPlc("A", 3);
    const int w = AddVar(a, 3, 5, 0, 2);
    const int d = AddVar(a, 3, 6, 0, 5);
    const int c = AddVar(a, 1, 1, 2, 1);
    const int f = AddVar(a, 11, 8, 0, 8);
    mf->CreatePLCList();
    const QString regs = TPlcForm::SimRegsFile(a), bits = TPlcForm::SimBitsFile(a);
    EXPECT_EQ(QFileInfo(regs).size(), 131072);
    EXPECT_EQ(QFileInfo(bits).size(), 65536);
    EXPECT_TRUE(regs.startsWith(pf.path("Simulator/")));

    // A run fills the image (as an on-line run would); the end saves it.
    TPlcForm *p = Plc(a);
    p->PlcRegisters[5] = 1234;
    p->PlcRegisters[6] = 0xFFFF;
    p->PlcRegisters[7] = 0xFFFF;
    p->PlcBits[18] = 1;
    p->PlcRegisters[8] = 0;
    p->PlcRegisters[9] = 0x4049;   // 3.140625
    mf->ClearPortPlcList();
    mf->CreatePLCList();
    EXPECT_EQ(SimValue(*dm, w), 1234);
    EXPECT_EQ(SimValue(*dm, d), -1);
    EXPECT_EQ(SimValue(*dm, c), 1);
    EXPECT_EQ(SimValue(*dm, f), 3.140625);
    // The copy the pass reads follows.
    EXPECT_EQ(dm->SimulatorCopyT->Lookup("ID", {w}, "AValue").toDouble(), 1234);

    // A short file: a clear error and an empty image.
    mf->ClearPortPlcList();
    QFile file(regs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("short");
    file.close();
    pf.errors.clear();
    mf->CreatePLCList();
    ASSERT_FALSE(pf.errors.isEmpty());
    EXPECT_TRUE(pf.errors[0].startsWith("Hibás szimulátor fájl: ")) << pf.errors[0].toStdString();
    EXPECT_EQ(Plc(a)->PlcRegisters[5], 0);
    EXPECT_EQ(SimValue(*dm, w), 0);
}

TEST_F(PlcSimulator, ReadBackFailureReachesTheErrorLine)
{
    mf->CommMode = TCommMode::Simulator;
    const int a = AddPlc("A", 3);
    const int w = AddVar(a, 3, 5, 0, 2, 77);
    // Storing the read-back value fails (a rule of the table refuses it).
    TDataSet *sim = dm->SimulatorT;
    const DataSetEvent rules = sim->BeforePost;
    sim->BeforePost = [](TDataSet &) { throw EDatabaseError("Nem írható."); };
    mf->CreatePLCList();
    sim->BeforePost = rules;
    ASSERT_FALSE(pf.errors.isEmpty());
    for (const QString &e : pf.errors)
        EXPECT_EQ(e, "Hiba PlcForm.LoadRegisters: Nem írható.");
    EXPECT_EQ(mf->ErrorInfoText(), pf.errors[0]);   // the error line
    // The table is usable afterwards: the value kept what was set.
    EXPECT_EQ(sim->State(), DataSetState::Browse);
    EXPECT_EQ(SimValue(*dm, w), 77);
}

TEST_F(PlcSimulator, WritesChangeTheSimulatorTable)
{
    mf->CommMode = TCommMode::Simulator;
    const int a = AddPlc("A", 3, {{"IP", "10.1.2.3"}});
    const int b0 = AddVar(a, 3, 20, 0, 1);
    const int b4 = AddVar(a, 3, 20, 4, 1);
    const int coil = AddVar(a, 1, 2, 3, 1);
    const int dw = AddVar(a, 3, 30, 0, 5);
    const int word = AddVar(a, 3, 40, 0, 3);
    mf->CreatePLCList();
    // The page shows another PLC: the writes still find every row.
    SetSimValue(*dm, b0, 1);
    dm->PlcT->First();
    dm->SimulatorT->SetFiltered(true);
    ASSERT_EQ(dm->SimulatorT->Lookup("ID", {b0}, "AValue").isNull(), true);

    EXPECT_TRUE(mf->Vars->GetVarByID(b4)->WriteVarToPlc(1));   // the whole word: bit 4 set, bit 0 from the image (0)
    EXPECT_TRUE(mf->Vars->GetVarByID(coil)->WriteVarToPlc(1));
    EXPECT_TRUE(mf->Vars->GetVarByID(dw)->WriteVarToPlc(-100000));
    EXPECT_TRUE(mf->Vars->GetVarByID(word)->WriteVarToPlc(-3));
    dm->SimulatorT->SetFiltered(false);
    EXPECT_EQ(SimValue(*dm, b4), 1);
    EXPECT_EQ(SimValue(*dm, b0), 0);
    EXPECT_EQ(SimValue(*dm, coil), 1);
    EXPECT_EQ(SimValue(*dm, dw), -100000);
    EXPECT_EQ(SimValue(*dm, word), -3);

    pf.errors.clear();
    EXPECT_FALSE(mf->WritePLC(a, 3, 999, -1, 5));
    ASSERT_EQ(pf.errors.size(), 1);
    EXPECT_EQ(pf.errors[0], "Program hiba? Hibás regiszterbe írás. PLC:10.1.2.3 MW:999");

    // The next pass shows the written values.
    ASSERT_TRUE(Pass());
    EXPECT_EQ(Plc(a)->PlcRegisters[20], 1 << 4);
    EXPECT_EQ(Plc(a)->PlcBits[35], 1);
    EXPECT_EQ(qint16(Plc(a)->PlcRegisters[40]), -3);
}
