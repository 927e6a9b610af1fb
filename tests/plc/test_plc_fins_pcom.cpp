// Passes of the PLC runtime over FINS/TCP and PCOM (TCP and serial) against
// the test peers of those protocols: node exchange, images, error texts and
// writes through the channel.
#include "FinsTestServer.h"
#include "PcomTestPeer.h"
#include "PlcRuntimeFixture.h"
#include "plc/FinsTCPClient.h"
#include "plc/PortQueue.h"

#include <QTcpSocket>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

using namespace tv;
using namespace tvtest;

using PlcFinsPcom = PlcRuntime;

TEST_F(PlcFinsPcom, FinsChannelGetsNodesReadsAndWrites)
{
    TFinsTestServer server;
    ASSERT_TRUE(server.StartTcp());
    server.With([](std::vector<uint16_t> &dm, auto &) {
        dm[3] = 0x0020;      // a coil block at word 3: bit 5 set
        dm[100] = 0x1234;
        dm[101] = 0x5678;
        return 0;
    });
    const int f = AddPlc("F", 4, {{"Port", QString::number(server.Port())}, {"DA1", 7}, {"SA1", 8}});
    AddVar(f, 3, 100, 0, 2);
    AddVar(f, 3, 101, 0, 2);
    const int coil = AddVar(f, 1, 3, 5, 1);
    mf->CreatePLCList();
    TPlcForm *p = Plc(f);
    ASSERT_TRUE(p);
    TPortForm *port = p->PortForm;
    ASSERT_TRUE(Pass()) << Errors().toStdString();
    // The node numbers of the exchange replace those of the row.
    EXPECT_EQ(port->Fins_TCP->DA1, 10);
    EXPECT_EQ(port->Fins_TCP->SA1, 34);
    EXPECT_EQ(p->PlcRegisters[100], 0x1234);
    EXPECT_EQ(p->PlcRegisters[101], 0x5678);
    // The coil block lands in the coil image, not over holding register 3.
    EXPECT_EQ(p->PlcBits[3 * 16 + 5], 1);
    EXPECT_EQ(p->PlcBits[3 * 16 + 4], 0);
    EXPECT_EQ(p->PlcRegisters[3], 0);
    EXPECT_EQ(Text(p, 0), "20 00 ");

    // A node reply that comes while a pass runs (the scan period does not
    // wait for it) does not cut the pass short.
    const int passes = port->Passes;
    port->StartScan();
    ASSERT_EQ(port->State, plc_Scan);
    port->Fins_TCPGetNode(10, 34);
    EXPECT_TRUE(WaitFor([&] { return port->Passes == passes + 1; }));
    EXPECT_EQ(port->State, plc_Done);

    // An end code: its text in the block, the pass goes on.
    TFinsTestServer::TFault endCode;
    endCode.EndCode = 0x1103;
    server.Fault(endCode);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(Text(p, 0), "Válasz hiba: Parameter error. The first address is in an inaccessible area. "
                          "Set a first address that is in an accessible area.");
    EXPECT_TRUE(Text(p, 1).startsWith("1234 "));

    // A reply to another command (a write's reply to the read) is a
    // mismatch, not an end code: its own text, also in the PLC's memo.
    TFinsTestServer::TFault other;
    other.ReplyCommand = 0x0102;
    server.Fault(other);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(Text(p, 0), "Hibás funkció kód!");
    EXPECT_EQ(p->Memo1.value(p->Memo1.size() - 1), "Hibás funkció kód!");
    EXPECT_TRUE(Text(p, 1).startsWith("1234 "));

    // A coil write is one DM word of 1 at the coil's number (word 3 bit 5: 53).
    ASSERT_TRUE(mf->Vars->GetVarByID(coil)->WriteVarToPlc(1));
    ASSERT_TRUE(Pass());
    server.With([](std::vector<uint16_t> &dm, auto &) {
        EXPECT_EQ(dm[3 * 16 + 5], 1);
        EXPECT_EQ(dm[3], 0x0020);
        return 0;
    });
}

TEST_F(PlcFinsPcom, FinsServerDownIsNoConnection)
{
    const int f = AddPlc("F", 4, {{"Port", QString::number(FreeTcpPort())}});
    AddVar(f, 3, 0, 0, 2);
    mf->CreatePLCList();
    TPlcForm *p = Plc(f);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(p->PortForm->State, plc_NoConnection);
    EXPECT_EQ(Text(p, 0), "nincs kapcsolat!");
}

TEST_F(PlcFinsPcom, FinsConnectWaitEndsAfter500ms)
{
    // A host that never completes the connect.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    std::vector<std::unique_ptr<QTcpSocket>> fillers;   // fill its queue: further connects hang
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(std::make_unique<QTcpSocket>());
        fillers.back()->connectToHost(QHostAddress::LocalHost, ntohs(a.sin_port));
    }
    Spin(100);
    const int g = AddPlc("G", 4, {{"Port", QString::number(ntohs(a.sin_port))}});
    AddVar(g, 3, 0, 0, 2);
    mf->CreatePLCList();
    TPortForm *port = Plc(g)->PortForm;
    QElapsedTimer t;
    t.start();
    mf->ReadRegs();
    EXPECT_EQ(port->State, plc_Connecting);
    ASSERT_TRUE(WaitFor([&] { return port->State == plc_NoConnection; }));
    EXPECT_GE(t.elapsed(), 450);
    EXPECT_EQ(port->Memo1, QStringList{"Nincs kapcsolat"});
    EXPECT_FALSE(port->Fins_TCP->Connected());
    fillers.clear();
    ::close(listener);
}

TEST_F(PlcFinsPcom, PcomTcpAndSerialChannels)
{
    TPcomTestPeer tcp, serial;
    QTemporaryDir dir;
    TSocat socat;
    const QString a = dir.filePath("a"), b = dir.filePath("b");
    ASSERT_TRUE(socat.Start(PtyPairArgs(a, b), {a, b}));
    ASSERT_TRUE(tcp.StartTcp());
    ASSERT_TRUE(serial.StartSerial(b.toStdString()));
    for (TPcomTestPeer *peer : {&tcp, &serial})
        peer->With([](TPcomTestPeer::TMemory &m) {
            m.MI[10] = 0xBEEF;
            m.MB[3 * 16 + 2] = 1;
            return 0;
        });
    const int t = AddPlc("T", 6, {{"Port", QString::number(tcp.Port())}});
    qputenv("TARVOLIN_COM9", a.toLocal8Bit());   // the row's port name is short
    const int s = AddPlc("S", 5, {{"Serial", "COM9"}, {"Baudrate", 115200}, {"Parity", 0}});
    std::vector<int> coils;
    for (int plc : {t, s}) {
        AddVar(plc, 3, 10, 0, 2);
        coils.push_back(AddVar(plc, 1, 3, 2, 1));
    }
    mf->CreatePLCList();
    ASSERT_TRUE(Pass()) << Errors().toStdString();   // connects
    ASSERT_TRUE(Pass()) << Errors().toStdString();
    for (int plc : {t, s}) {
        TPlcForm *p = Plc(plc);
        EXPECT_EQ(p->PlcRegisters[10], 0xBEEF) << plc;
        EXPECT_EQ(p->PlcBits[3 * 16 + 2], 1) << plc;   // the bits of word 3
        EXPECT_EQ(p->PlcBits[3 * 16 + 1], 0) << plc;
    }

    // A reply with a wrong checksum: error 7 in each channel's words.
    TPcomTestPeer::TFault bad;
    bad.BadChecksum = true;
    tcp.Fault(bad);
    serial.Fault(bad);
    ASSERT_TRUE(Pass());
    EXPECT_TRUE(Text(Plc(t), 0).startsWith("Válasz hiba: Error code not found. ")) << Text(Plc(t), 0).toStdString();
    EXPECT_EQ(Text(Plc(s), 0), "Válasz hiba: Command message length is out of range");

    // Coil writes reach the memory bit the variable names (word 3 bit 2: 50)
    // and read back equal.
    for (int id : coils)
        ASSERT_TRUE(mf->Vars->GetVarByID(id)->WriteVarToPlc(0));
    ASSERT_TRUE(Pass());
    for (TPcomTestPeer *peer : {&tcp, &serial}) {
        peer->With([](TPcomTestPeer::TMemory &m) {
            EXPECT_EQ(m.MB[3 * 16 + 2], 0);
            return 0;
        });
    }
    ASSERT_TRUE(Pass());
    for (int plc : {t, s})
        EXPECT_EQ(Plc(plc)->PlcBits[3 * 16 + 2], 0) << plc;
}

TEST_F(PlcFinsPcom, AlarmWordReachesAPcomSerialPlc)
{
    TPcomTestPeer serial;
    QTemporaryDir dir;
    TSocat socat;
    const QString a = dir.filePath("a"), b = dir.filePath("b");
    ASSERT_TRUE(socat.Start(PtyPairArgs(a, b), {a, b}));
    ASSERT_TRUE(serial.StartSerial(b.toStdString()));
    qputenv("TARVOLIN_COM9", a.toLocal8Bit());
    const int s = AddPlc("S", 5, {{"Serial", "COM9"}, {"Baudrate", 115200}, {"Parity", 0}, {"BellRegister", 200}});
    AddVar(s, 3, 10, 0, 2);
    mf->CreatePLCList();
    ASSERT_TRUE(Pass()) << Errors().toStdString();
    mf->JelzoW = 0x1234;
    ASSERT_TRUE(Pass()) << Errors().toStdString();
    // The alarm word is a memory integer of the PLC, written in this pass.
    EXPECT_EQ(serial.With([](TPcomTestPeer::TMemory &m) { return m.MI[200]; }), 0x1234);
    TPortForm *port = Plc(s)->PortForm;
    port->PlcT->First();
    EXPECT_EQ(port->PlcT->Fields(PortQueue::qOperation)->AsString(), "write-ok");
    EXPECT_EQ(Plc(s)->OldJelzoW, 0x1234);
    EXPECT_TRUE(Text(Plc(s), 0).startsWith("0000 ")) << Text(Plc(s), 0).toStdString();
}
