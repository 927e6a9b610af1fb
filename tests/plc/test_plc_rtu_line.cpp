// A multi-drop RTU line (socat pty pair, several slaves on the far end) and
// RTU over TCP through a gateway made of socat.
#include "MultiSlaveRtuPeer.h"
#include "PlcRuntimeFixture.h"
#include "plc/PortQueue.h"

#include <QTemporaryDir>

using namespace tv;
using namespace tvtest;

class PlcRtuLine : public PlcRuntime {
protected:
    void SetUp() override
    {
        PlcRuntime::SetUp();
        A = dir.filePath("line");
        B = dir.filePath("plc");
        qputenv("TARVOLIN_COM7", A.toLocal8Bit());
    }
    void TearDown() override
    {
        PlcRuntime::TearDown();
        qunsetenv("TARVOLIN_COM7");
    }
    // Three slaves 1, 2, 3 on COM7, each with a variable at word 0 and
    // (unless registersOnly) a coil in word 1.
    std::vector<int> ThreePlcs(int type, const Fields &extra = {}, bool registersOnly = false)
    {
        std::vector<int> ids;
        for (int s = 1; s <= 3; ++s) {
            Fields f = {{"Serial", "COM7"}, {"Address", s}, {"TimeOut", 200}};
            f += extra;
            ids.push_back(AddPlc(QStringLiteral("P%1").arg(s), type, f));
            AddVar(ids.back(), 3, 0, 0, 2);
            if (!registersOnly)
                AddVar(ids.back(), 1, 1, 0, 1);
        }
        return ids;
    }
    QTemporaryDir dir;
    QString A, B;
};

TEST_F(PlcRtuLine, ThreeSlavesShareOnePortAndAreReadInOnePass)
{
    TSocat socat;
    ASSERT_TRUE(socat.Start(PtyPairArgs(A, B), {A, B}));
    TMultiSlaveRtuPeer peer;
    for (int s = 1; s <= 3; ++s) {
        peer.AddSlave(s, s == 3 ? 10 : 1000);
        peer.With(s, [s](modbus_mapping_t &m) {
            m.tab_registers[0] = uint16_t(100 * s);
            m.tab_bits[16 + s] = 1;
            return 0;
        });
    }
    ASSERT_TRUE(peer.Start(B.toStdString()));
    const auto ids = ThreePlcs(1);
    mf->CreatePLCList();
    EXPECT_TRUE(pf.errors.isEmpty()) << Errors().toStdString();
    TPortForm *port = Plc(ids[0])->PortForm;
    for (int id : ids)
        EXPECT_EQ(Plc(id)->PortForm, port);
    EXPECT_EQ(port->DmPlcT->RecordCount(), 3);
    EXPECT_EQ(port->PlcT->RecordCount(), 6);

    ASSERT_TRUE(Pass()) << Errors().toStdString();
    for (int s = 1; s <= 3; ++s) {
        TPlcForm *p = Plc(ids[size_t(s - 1)]);
        EXPECT_EQ(p->PlcRegisters[0], 100 * s) << s;
        EXPECT_EQ(p->PlcBits[16 + s], 1) << s;
        EXPECT_TRUE(mf->StatusPanels[mf->PlcList.indexOf(p)].Text.endsWith(" ms"));
        EXPECT_GT(p->DoneTime, 0);
    }

    // A write for P2 queued while P1's read is on its way: the reply still
    // lands in P1, the write runs in the next pass.
    peer.With(1, [](modbus_mapping_t &m) { return m.tab_registers[0] = 101; });
    mf->ReadRegs();
    ASSERT_EQ(port->Request().PlcID, ids[0]);
    const quint16 words[] = {5, 6};
    ASSERT_TRUE(mf->WritePLCMore(ids[1], 3, 40, words));
    ASSERT_TRUE(WaitFor([&] { return port->State == plc_Done; }));
    EXPECT_EQ(Plc(ids[0])->PlcRegisters[0], 101);
    EXPECT_EQ(Plc(ids[1])->PlcRegisters[0], 200);
    EXPECT_EQ(peer.With(2, [](modbus_mapping_t &m) { return m.tab_registers[40]; }), 0);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(peer.With(2, [](modbus_mapping_t &m) { return m.tab_registers[41]; }), 6);
    EXPECT_EQ(peer.With(1, [](modbus_mapping_t &m) { return m.tab_registers[41]; }), 0);

    // A write the slave refuses is given up at its 21st error reply and reported.
    ASSERT_TRUE(mf->WritePLC(ids[2], 3, 500, -1, 7));
    for (int pass = 0; pass < 21; ++pass)
        ASSERT_TRUE(Pass());
    port->PlcT->First();
    EXPECT_EQ(port->PlcT->Fields(PortQueue::qOperation)->AsString(), "write-ok");
    EXPECT_EQ(port->PlcT->Fields(PortQueue::qReplies)->AsInteger(), 21);
    ASSERT_FALSE(pf.errors.isEmpty());
    EXPECT_TRUE(pf.errors.last().contains("P3")) << Errors().toStdString();
    EXPECT_TRUE(pf.errors.last().contains("Válasz hiba: Illegal register")) << Errors().toStdString();
    ASSERT_TRUE(Pass());
    EXPECT_EQ(port->PlcT->RecordCount(), 6);   // given up: no longer sent

    // Unplugging the line: the channel ends without connection and recovers.
    socat.Stop();
    ASSERT_TRUE(WaitFor([&] {
        mf->ReadRegs();
        Spin(30);
        return port->State == plc_NoConnection;
    }, 5000));
    EXPECT_EQ(Text(Plc(ids[0]), 0), "nincs kapcsolat!");
}

TEST_F(PlcRtuLine, RegisterReplyLandsInThePlcOfItsRequest)
{
    TSocat socat;
    ASSERT_TRUE(socat.Start(PtyPairArgs(A, B), {A, B}));
    TMultiSlaveRtuPeer peer;
    for (int s = 1; s <= 3; ++s)
        peer.AddSlave(s);
    ASSERT_TRUE(peer.Start(B.toStdString()));
    const auto ids = ThreePlcs(1, {}, true);
    mf->CreatePLCList();
    TPortForm *port = Plc(ids[0])->PortForm;
    ASSERT_TRUE(Pass()) << Errors().toStdString();
    for (int s = 1; s <= 3; ++s)
        peer.With(s, [s](modbus_mapping_t &m) { return m.tab_registers[0] = uint16_t(100 + s); });

    // P1's register read is on its way when a write for P2 is queued at
    // the head of the queue: the reply is P1's, P2 reads its own later.
    mf->ReadRegs();
    ASSERT_EQ(port->Request().PlcID, ids[0]);
    ASSERT_EQ(port->Request().FCode, 3);
    const quint16 words[] = {5, 6};
    ASSERT_TRUE(mf->WritePLCMore(ids[1], 3, 40, words));
    ASSERT_TRUE(WaitFor([&] { return port->State == plc_Done; }));
    for (int s = 1; s <= 3; ++s) {
        TPlcForm *p = Plc(ids[size_t(s - 1)]);
        EXPECT_EQ(p->PlcRegisters[0], 100 + s) << s;
        EXPECT_EQ(Text(p, 0), QStringLiteral("%1 ").arg(100 + s, 4, 16, QLatin1Char('0')).toUpper()) << s;
        EXPECT_EQ(p->Stat_Ok, 2) << s;
    }
    EXPECT_TRUE(Errors().isEmpty()) << Errors().toStdString();
}

TEST_F(PlcRtuLine, SameSlaveAddressIsReportedAndGetsItsOwnPort)
{
    const int a = AddPlc("A", 1, {{"Serial", "COM7"}, {"Address", 1}});
    const int b = AddPlc("B", 1, {{"Serial", "COM7"}, {"Address", 1}});
    mf->CreatePLCList();
    ASSERT_EQ(pf.errors.size(), 1);
    EXPECT_TRUE(pf.errors[0].endsWith(" azonos slave cím!")) << Errors().toStdString();
    EXPECT_NE(Plc(a)->PortForm, Plc(b)->PortForm);
}

TEST_F(PlcRtuLine, RtuOverTcpGatewaySharesByPort)
{
    const quint16 port = FreeTcpPort();
    TSocat socat;
    ASSERT_TRUE(socat.Start({QStringLiteral("PTY,raw,echo=0,link=") + B,
                             QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port)},
                            {B}));
    TMultiSlaveRtuPeer peer;
    for (int s = 1; s <= 3; ++s) {
        peer.AddSlave(s);
        peer.With(s, [s](modbus_mapping_t &m) { return m.tab_registers[0] = uint16_t(7 * s); });
    }
    ASSERT_TRUE(peer.Start(B.toStdString()));
    const auto ids = ThreePlcs(2, {{"Port", QString::number(port)}});
    const int other = AddPlc("Masik", 2, {{"Port", QString::number(port + 1)}, {"Address", 1}});
    mf->CreatePLCList();
    EXPECT_TRUE(pf.errors.isEmpty()) << Errors().toStdString();
    EXPECT_EQ(Plc(ids[0])->PortForm, Plc(ids[2])->PortForm);
    EXPECT_NE(Plc(ids[0])->PortForm, Plc(other)->PortForm);
    // socat may still be getting its listener up: a refused connect is retried.
    ASSERT_TRUE(WaitFor([&] {
        mf->ReadRegs();
        Spin(20);
        return Plc(ids[2])->PlcRegisters[0] == 21;
    }, 5000));
    EXPECT_EQ(Plc(ids[0])->PlcRegisters[0], 7);
    EXPECT_EQ(Plc(ids[1])->PlcRegisters[0], 14);
}
