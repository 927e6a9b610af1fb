// The real program scanning two libmodbus servers of this test (one PLC per
// word order): every type decoded, scaled and computed, and computed
// variables writing their checks back into the servers' registers.
#include "app/core/MainForm.h"
#include "common/IniFile.h"
#include "common/Win1250.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "plc/ModbusTestServer.h"   // tests/plc
#include "support/ProcessTools.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <cstring>

using namespace tv;

namespace {

using Fields = QList<QPair<QString, Variant>>;

// Adds one PLC row and returns its ID, which AddVar needs as PlcID, so the PLC must be posted
// before its variables. The two order arguments must agree with how Fill lays out that server's
// registers: the test passes true and 1 for the low-first server, false and 0 for the high-first
// one.
int AddPlc(TDm &dm, const QString &name, int port, bool dwordLH, int singleLH)
{
    TDataSet *t = dm.PlcT;
    t->Append();
    const Fields f = {{"Name", name},       {"CommTypeI", 3},         {"IP", "127.0.0.1"},
                      {"Port", QString::number(port)}, {"Serial", "COM1"}, {"Baudrate", 19200},
                      {"Parity", 2},        {"DataBits", 8},          {"Stopbits", 1},
                      {"Address", 1},       {"RegOffs", 0},           {"MaxRegNo", 125},
                      {"TimeOut", 500},     {"Master", false},        {"ALarmOut", 20},
                      {"DWordOrderLH", dwordLH}, {"SingleOrderLH", singleLH}};
    for (const auto &x : f)
        t->FieldByName(x.first)->SetValue(x.second);
    t->Post();
    // The dataset still stands on the posted row here, so this is the ID of the PLC just added.
    return int(t->FieldByName("ID")->AsInteger());
}

// Adds one variable. The word number goes into both WordNo and WrAddr, so a variable with
// writeToPlc is written to the same register it is read from. Block is "B" for every variable,
// whichever PLC it belongs to; the expressions of the test refer to variables by that prefix.
void AddVar(TDm &dm, int plc, const QString &name, int type, int fcode, int word, int bit = 0, double scale = 1,
            const QString &expr = {}, bool writeToPlc = false, int vsize = 0)
{
    TDataSet *v = dm.ValuesSetsT;
    v->Append();
    const Fields f = {{"PlcID", plc}, {"FCode", fcode}, {"WordNo", word}, {"WrAddr", word}, {"BitNo", bit},
                      {"TypeI", type}, {"Scale", scale}, {"SaveFlag", -1}, {"Block", "B"}, {"ValueName", name},
                      {"Expression", expr}, {"WriteToPlc", writeToPlc}, {"VSize", vsize}};
    for (const auto &x : f)
        v->FieldByName(x.first)->SetValue(x.second);
    v->Post();
}

// The registers of both word orders, set with libmodbus's own helpers.
void Fill(modbus_mapping_t &m, bool lowFirst)
{
    uint16_t *r = m.tab_registers;
    r[0] = 65535;                                        // Word 65535, signed Word -1
    // The macro splits by value, so the swap depends only on lowFirst. 305419896 is 0x12345678:
    // low first stores 0x5678, 0x1234, high first 0x1234, 0x5678.
    auto put32 = [&](int at, uint32_t v) {
        uint16_t w[2];
        MODBUS_SET_INT32_TO_INT16(w, 0, v);              // high word first
        r[at] = lowFirst ? w[1] : w[0];
        r[at + 1] = lowFirst ? w[0] : w[1];
    };
    // All four words are reversed, not just swapped in pairs. 1099511627781 is 2^40 + 5, high
    // first 0, 0x0100, 0, 5 and low first 5, 0, 0x0100, 0, so a wrong order cannot give the same
    // number.
    auto put64 = [&](int at, uint64_t v) {
        uint16_t w[4];
        MODBUS_SET_INT64_TO_INT16(w, 0, v);
        for (int k = 0; k < 4; ++k)
            r[at + k] = lowFirst ? w[3 - k] : w[k];
    };
    put32(2, 305419896u);                                // DWord
    put32(4, uint32_t(-2));                              // signed DWord
    put64(6, 1099511627781ull);                          // QWord
    put64(10, uint64_t(-1099511627781ll));               // signed QWord
    // libmodbus 3.1.6 names the byte order of its host-order words: on
    // this little-endian host "dcba" puts the low register first and "badc"
    // the high one, each register holding its 16 bits as a PLC does
    if (lowFirst)
        modbus_set_float_dcba(1.5f, r + 14);
    else
        modbus_set_float_badc(1.5f, r + 14);
    // 2.5 as a double: 0x4004 0000 0000 0000, built by hand
    const uint16_t d[4] = {0x4004, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
        r[16 + k] = lowFirst ? d[3 - k] : d[k];
    r[20] = 8;                                           // bit 3
    // Bit 17 is bit 1 of the second register, hence the value 2 in register 22. It stays there for
    // both word orders, and the test expects B32 to read 1 from both PLCs.
    r[22] = 2;                                           // bit 17 from word 21
    // The first character sits in the low byte, so '1' and '2' make 0x3231. The last register
    // holds '5' and a zero high byte, which is the #0 at the end of the text the test compares
    // with.
    r[30] = '1' | ('2' << 8);
    r[31] = '3' | ('4' << 8);
    r[32] = '5';
    r[40] = 50;                                          // scaled by 0.5
    m.tab_input_registers[0] = 1234;
    m.tab_input_registers[6] = 2;                        // bit 17 from input word 5
    // Bits are addressed as word * 16 + bit: word 0 bit 5 is index 5, and word 1 bit 0 on the next
    // line is index 16.
    m.tab_bits[5] = 1;                                   // coil 0.5
    m.tab_input_bits[16] = 1;                            // input 1.0
}

using tvtest::ReadProgramLog;

TEST(CycleModbus, RealProgramDecodesComputesAndWritesBack)
{
    tvtest::TModbusTestServer lh, hl;
    ASSERT_TRUE(lh.StartTcp());
    ASSERT_TRUE(hl.StartTcp());
    lh.With([](modbus_mapping_t &m) { Fill(m, true); });
    hl.With([](modbus_mapping_t &m) { Fill(m, false); });

    tvtest::ProgramFolder pf;
    const QString home = pf.dir.path();
    IniFile().WriteString("APPLICATION", "TITLE", "CycleModbus " + QFileInfo(home).fileName());
    IniFile().WriteString("Users", "InitialAdminPassword", "Kezdő-Jelszó1");
    QDir().mkpath(pf.path("ADAT"));

    // the expected values and the checks the program writes back (2 = true)
    struct Check {
        // One variable to decode. The numbers go to AddVar unchanged, and expected is pasted into
        // the expression as text, so it must be written in the program's expression syntax.
        const char *name;
        int type, fcode, word, bit;
        double scale;
        const char *expected;   // the comparison's right side
    };
    const Check checks[] = {
        {"W", 2, 3, 0, 0, 1, "65535"},           {"SW", 3, 3, 0, 0, 1, "-1"},
        {"DW", 4, 3, 2, 0, 1, "305419896"},      {"SDW", 5, 3, 4, 0, 1, "-2"},
        {"QW", 6, 3, 6, 0, 1, "1099511627781"},  {"SQW", 7, 3, 10, 0, 1, "-1099511627781"},
        {"SG", 8, 11, 14, 0, 1, "1.5"},          {"DB", 9, 3, 16, 0, 1, "2.5"},
        {"BIT", 1, 3, 20, 3, 1, "1"},            {"B32", 11, 3, 21, 17, 1, "1"},
        {"IW", 2, 4, 0, 0, 1, "1234"},           {"IB32", 11, 4, 5, 17, 1, "1"},
        {"COIL", 1, 1, 0, 5, 1, "1"},            {"INP", 1, 2, 1, 0, 1, "1"},
        {"SC", 2, 3, 40, 0, 0.5, "25"},
    };
    // The index is the link between a check and its register: entry k names the variable whose
    // result lands in register 200 + k, so every append must go together with one CHK variable.
    QStringList written;   // register 200 + k of PLC A
    {
        // The forms live only in this block, so the project is filled and closed before the
        // program opens it. TDm borrows Vars and ColorSchemaList from the main form, which is
        // therefore declared first and destroyed last.
        TMainForm mf;
        TDm dm;
        dm.Vars = mf.Vars;
        dm.ColorSchemaList = mf.ColorSchemaList;
        dm.DataModuleCreate();
        const int a = AddPlc(dm, "A", lh.Port(), true, 1);
        const int b = AddPlc(dm, "B", hl.Port(), false, 0);
        int k = 0;
        for (const Check &c : checks) {
            for (const auto &[plc, suffix] : {std::pair{a, "_A"}, std::pair{b, "_B"}}) {
                const QString name = QString::fromLatin1(c.name) + QLatin1String(suffix);
                AddVar(dm, plc, name, c.type, c.fcode, c.word, c.bit, c.scale);
                // The check goes to PLC A even when the variable belongs to PLC B. For W_A it
                // reads "(B.W_A = 65535) + 1": false gives 1 and true gives 2, which keeps both
                // apart from a register still at 0.
                AddVar(dm, a, "CHK" + QString::number(k), 2, 3, 200 + k, 0, 1,
                       "(B." + name + " = " + QString::fromLatin1(c.expected) + ") + 1", true);
                written << name;
                ++k;
            }
        }
        for (const char *suffix : {"_A", "_B"}) {
            AddVar(dm, suffix[1] == 'A' ? a : b, QStringLiteral("S") + suffix, 10, 3, 30, 0, 1, {}, false, 5);
            AddVar(dm, a, "CHK" + QString::number(k), 2, 3, 200 + k, 0, 1,
                   QStringLiteral("(B.S%1 = '12345'#0) + 1").arg(suffix), true);
            written << QStringLiteral("S") + suffix;
            ++k;
        }
        // computed over computed variables and system names
        AddVar(dm, a, "C1", 4, 3, 150, 0, 1, "B.W_A * 2");
        // C1 is 65535 * 2 = 131070 and C2 is 131071, both too large for one register, hence the
        // 32-bit type.
        AddVar(dm, a, "C2", 4, 3, 152, 0, 1, "B.C1 + 1");
        // Both terms must be 1 to reach 2. While sv_PlcError.B is true the second is 0 and the sum
        // stays at 1.
        AddVar(dm, a, "CHK" + QString::number(k), 2, 3, 200 + k, 0, 1,
               "(B.C2 = 131071) + (True - sv_PlcError.B)", true);
        written << "computed over computed and system names";
    }

    QProcess prog;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVOLIN_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    prog.setProcessEnvironment(env);
    prog.setStandardOutputFile(QProcess::nullDevice());
    prog.setStandardErrorFile(QProcess::nullDevice());
    prog.start(TARVOLIN_EXE);
    ASSERT_TRUE(prog.waitForStarted(5000));

    // Copies the check registers inside With, the same access Fill goes through, while the program
    // keeps writing to the server.
    auto results = [&] {
        return lh.With([&](modbus_mapping_t &m) {
            QList<int> r;
            for (int i = 0; i < written.size(); ++i)
                r << m.tab_registers[200 + i];
            return r;
        });
    };
    QElapsedTimer t;
    t.start();
    QList<int> got;
    // A 1 is not final, since a check may be computed before its variable has been scanned, so
    // polling goes on until no 0 or 1 is left. After 60 seconds the loop just ends, and the
    // expectations below name each variable that failed.
    while (t.elapsed() < 60000) {
        got = results();
        if (!got.contains(0) && !got.contains(1))
            break;
        QThread::msleep(100);
    }
    // The program has to end by itself with code 0 after the terminate request. The log is read
    // only after that, so messages from the shutdown are in it too.
    prog.terminate();
    EXPECT_TRUE(prog.waitForFinished(20000));
    EXPECT_EQ(prog.exitCode(), 0);
    for (int i = 0; i < written.size(); ++i)
        EXPECT_EQ(got.value(i), 2) << written[i].toStdString();
    const QString log = ReadProgramLog(home);
    EXPECT_FALSE(log.contains("Hiba változó kiszámításakor")) << log.toStdString();
    EXPECT_FALSE(log.contains("Error in")) << log.toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    // QProcess belongs to QtCore and expects an application object, so it is created before the
    // tests run.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
