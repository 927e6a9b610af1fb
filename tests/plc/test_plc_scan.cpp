// Passes of the PLC runtime against libmodbus servers on 127.0.0.1: images,
// texts, statistics, writes, sharing, recovery and time-outs.
#include "PlcRuntimeFixture.h"
#include "plc/PortQueue.h"

#include "common/Clock.h"
#include "common/HoliDays.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

using namespace tv;
using namespace tvtest;

namespace {

QString QueueOps(TPortForm *port)
{
    QStringList ops;
    for (int i = 0; i < port->PlcT->RecordCount(); ++i)
        ops << port->PlcT->FieldValue(i, PortQueue::qOperation).toString() + u':' +
                   port->PlcT->FieldValue(i, PortQueue::qBaseAddr).toString() + u'=' +
                   port->PlcT->FieldValue(i, PortQueue::qWriteValues).toString().trimmed();
    return ops.join(' ');
}

// The reply to a Modbus TCP register read request q (12 bytes): word i is word(i).
template <class Word>
QByteArray ReadReply(const QByteArray &q, Word word)
{
    const int count = uchar(q[10]) << 8 | uchar(q[11]);
    QByteArray r = q.left(4);
    r += char(0);
    r += char(3 + count * 2);
    r += q.mid(6, 2);
    r += char(count * 2);
    for (int i = 0; i < count; ++i) {
        const quint16 w = word(i);
        r += char(w >> 8);
        r += char(w & 0xFF);
    }
    return r;
}

// A Modbus TCP peer on the test's thread: answers a register read of
// address 0 after `delayMs` with 0x1234 in each word, never one elsewhere.
class TSlowPeer {
public:
    explicit TSlowPeer(int delayMs)
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this, delayMs] {
            QTcpSocket *conn = server.nextPendingConnection();
            QObject::connect(conn, &QTcpSocket::readyRead, [conn, delayMs] {
                while (conn->bytesAvailable() >= 12) {
                    const QByteArray q = conn->read(12);
                    if (q[8] != 0 || q[9] != 0)
                        continue;
                    const QByteArray r = ReadReply(q, [](int) { return 0x1234; });
                    QTimer::singleShot(delayMs, conn, [conn, r] { conn->write(r); });
                }
            });
        });
    }
    quint16 Port() const { return server.serverPort(); }

private:
    QTcpServer server;
};

} // namespace

using PlcScan = PlcRuntime;

TEST_F(PlcScan, PassFillsImagesTextsAndStatistics)
{
    TModbusTestServer server;
    ASSERT_TRUE(server.StartTcp());
    server.With([](modbus_mapping_t &m) {
        for (int i = 0; i < 12; ++i)
            m.tab_registers[i] = uint16_t(0x100 + i);
        for (int b = 32; b < 48; ++b)
            m.tab_bits[b] = b % 2;
        m.tab_input_bits[3] = 1;
        m.tab_input_registers[7] = 0xBEEF;
        return 0;
    });
    const int a = AddPlc("A", 3, {{"Port", QString::number(server.Port())}});
    AddVar(a, 3, 0, 0, 2);
    AddVar(a, 3, 10, 0, 4);   // DWord: the block reaches word 11
    AddVar(a, 1, 2, 5, 1);    // coil word 2
    AddVar(a, 2, 0, 3, 1);    // input word 0
    AddVar(a, 4, 7, 0, 2);
    mf->CreatePLCList();
    TPlcForm *p = Plc(a);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->Blocks.size(), 4u);   // 1@2, 2@0, 3@0+12, 4@7
    EXPECT_EQ(p->Blocks[2].WordCount, 12);

    ASSERT_TRUE(Pass()) << Errors().toStdString();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(p->PlcRegisters[i], 0x100 + i);
    for (int b = 32; b < 48; ++b)
        EXPECT_EQ(p->PlcBits[b], b % 2) << b;
    EXPECT_EQ(p->PlcInputs[3], 1);
    EXPECT_EQ(p->PlcInputRegisters[7], 0xBEEF);
    EXPECT_EQ(Text(p, 0), "AA AA ");   // 16 coils as 2 bytes
    EXPECT_EQ(Text(p, 1), "08 00 ");
    EXPECT_TRUE(Text(p, 2).startsWith("0100 0101 0102 ")) << Text(p, 2).toStdString();
    EXPECT_EQ(Text(p, 3), "BEEF ");
    EXPECT_EQ(p->Stat_Lekeres, 4);
    EXPECT_EQ(p->Stat_Ok, 4);
    EXPECT_EQ(p->TimeOuts(), 0);
    const int panel = int(mf->PlcList.indexOf(p));
    EXPECT_TRUE(mf->StatusPanels[panel].Text.startsWith("A  ")) << mf->StatusPanels[panel].Text.toStdString();
    EXPECT_TRUE(mf->StatusPanels[panel].Text.endsWith(" ms"));
    EXPECT_GT(p->DoneTime, 0);

    // The variable update reads the DWord where the block put it.
    EXPECT_EQ(p->PlcRegisters[10] | p->PlcRegisters[11] << 16, 0x010B010A);
}

TEST_F(PlcScan, StringAsTheLastVariableIsReadToItsLastWord)
{
    // "{MSG('x')}" in registers 20-24, low byte first, the PLC's highest
    // variable: after a Word at 0 (one block), and alone (a block limit of 10
    // gives it a block of its own; VSize 9 still takes 5 words).
    const QByteArray text = "{MSG('x')}";
    TModbusTestServer s1, s2;
    for (TModbusTestServer *s : {&s1, &s2}) {
        ASSERT_TRUE(s->StartTcp());
        s->With([&](modbus_mapping_t &m) {
            for (int i = 0; i < 5; ++i)
                m.tab_registers[20 + i] = uint16_t(uchar(text[2 * i]) | uchar(text[2 * i + 1]) << 8);
            m.tab_registers[25] = 0x4242;   // beyond the String: not read
            return 0;
        });
    }
    const int a = AddPlc("A", 3, {{"Port", QString::number(s1.Port())}});
    AddVar(a, 3, 0, 0, 2);
    const int str = AddVar(a, 3, 20, 0, 10, 0, 1, {{"VSize", 10}});
    const int b = AddPlc("B", 3, {{"Port", QString::number(s2.Port())}, {"MaxRegNo", 10}});
    const int alone = AddVar(b, 3, 20, 0, 10, 0, 1, {{"VSize", 9}});
    AddVar(b, 3, 0, 0, 2);
    mf->CreatePLCList();
    pf.errors.clear();   // the two share an IP: reported, each has its channel
    ASSERT_TRUE(Pass()) << Errors().toStdString();
    ASSERT_TRUE(Pass()) << Errors().toStdString();
    for (int plc : {a, b}) {
        TPlcForm *p = Plc(plc);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(p->PlcRegisters[20 + i], uchar(text[2 * i]) | uchar(text[2 * i + 1]) << 8) << plc << " " << i;
        EXPECT_EQ(p->PlcRegisters[25], 0) << plc;
    }
    mf->SetValuesNowT();
    EXPECT_EQ(mf->Vars->GetVarByID(str)->Value.ToString().toLatin1(), text);
    EXPECT_EQ(mf->Vars->GetVarByID(alone)->Value.ToString().toLatin1(), text);
}

TEST_F(PlcScan, TwoChannelsSameIpRefusedToShareButBothScanned)
{
    TModbusTestServer s1, s2;
    ASSERT_TRUE(s1.StartTcp());
    ASSERT_TRUE(s2.StartTcp());
    s1.With([](modbus_mapping_t &m) { return m.tab_registers[0] = 111; });
    s2.With([](modbus_mapping_t &m) { return m.tab_registers[0] = 222; });
    const int a = AddPlc("A", 3, {{"Port", QString::number(s1.Port())}});
    const int b = AddPlc("B", 3, {{"Port", QString::number(s2.Port())}});
    AddVar(a, 3, 0, 0, 2);
    AddVar(b, 3, 0, 0, 2);
    mf->CreatePLCList();
    ASSERT_EQ(pf.errors.size(), 1);
    EXPECT_TRUE(pf.errors[0].endsWith(" azonos IP cím!")) << pf.errors[0].toStdString();
    EXPECT_TRUE(pf.errors[0].startsWith("A 127.0.0.1:")) << pf.errors[0].toStdString();
    EXPECT_EQ(mf->PortList.size(), 3);   // the DEMO PLC has its own
    ASSERT_TRUE(Pass());
    EXPECT_EQ(Plc(a)->PlcRegisters[0], 111);
    EXPECT_EQ(Plc(b)->PlcRegisters[0], 222);
    EXPECT_NE(Plc(a)->PortForm, Plc(b)->PortForm);
    EXPECT_EQ(mf->GetPortForm(b), Plc(b)->PortForm);
    EXPECT_EQ(mf->GetPortForm(12345), nullptr);
    EXPECT_EQ(mf->GetPLCForm(12345), nullptr);
    EXPECT_FALSE(mf->WritePLC(12345, 3, 0, -1, 1));
    // Addresses beyond the image are not written (no wrap to another register or coil).
    const quint16 before = Plc(a)->PlcRegisters[464];
    EXPECT_FALSE(mf->WritePLC(a, 3, 65536 + 464, -1, 1));
    EXPECT_FALSE(mf->WritePLC(a, 1, 4096, 0, 1));
    EXPECT_EQ(Plc(a)->PlcRegisters[464], before);
    EXPECT_EQ(pf.errors.last(), "Címtartományon kívüli írás. Plc: A Cím: 4096") << Errors().toStdString();
}

TEST_F(PlcScan, VariablesBeyondTheImageAreReportedAndNotRead)
{
    TModbusTestServer server;
    ASSERT_TRUE(server.StartTcp());
    const int a = AddPlc("A", 3, {{"Port", QString::number(server.Port())}});
    AddVar(a, 3, 0, 0, 2);
    const int dword = AddVar(a, 3, 65535, 0, 4);
    const int text = AddVar(a, 3, 65533, 0, 10, 0, 1, {{"VSize", 7}});
    const int coil = AddVar(a, 1, 4096, 0, 1);
    AddVar(a, 3, 65532, 0, 10, 0, 1, {{"VSize", 7}});   // ends at the last register: read
    mf->CreatePLCList();
    ASSERT_EQ(pf.errors.size(), 1) << Errors().toStdString();
    EXPECT_EQ(pf.errors[0], QStringLiteral("Címtartományon kívüli változók, nem olvashatók. Plc: A ID: %1, %2, %3")
                                .arg(dword).arg(text).arg(coil));
    EXPECT_EQ(mf->ErrorInfoText(), pf.errors[0]);   // the error line
    ASSERT_EQ(Plc(a)->Blocks.size(), 2u);
    EXPECT_EQ(Plc(a)->Blocks[1].BaseAddr, 65532);
    EXPECT_EQ(Plc(a)->Blocks[1].WordCount, 4);
}

TEST_F(PlcScan, WritesReadBackEqualWithReplacementAndQueueOrder)
{
    TModbusTestServer server;
    ASSERT_TRUE(server.StartTcp());
    const int a = AddPlc("A", 3, {{"Port", QString::number(server.Port())}, {"DWordOrderLH", false}});
    const int word = AddVar(a, 3, 20, 0, 3);
    const int dword = AddVar(a, 3, 30, 0, 5);
    const int single = AddVar(a, 3, 40, 0, 8);
    const int bit = AddVar(a, 3, 50, 4, 1);
    const int coil = AddVar(a, 1, 2, 3, 1);
    mf->CreatePLCList();
    ASSERT_TRUE(Pass());   // connect
    TPlcForm *p = Plc(a);
    TPortForm *port = p->PortForm;
    p->PlcRegisters[50] = 1;
    server.With([](modbus_mapping_t &m) { return m.tab_registers[50] = 1; });

    ASSERT_TRUE(mf->Vars->GetVarByID(word)->WriteVarToPlc(-5));
    ASSERT_TRUE(mf->Vars->GetVarByID(word)->WriteVarToPlc(-7));   // replaces the first
    ASSERT_TRUE(mf->Vars->GetVarByID(dword)->WriteVarToPlc(-100000));
    ASSERT_TRUE(mf->Vars->GetVarByID(single)->WriteVarToPlc(1.5));
    ASSERT_TRUE(mf->Vars->GetVarByID(bit)->WriteVarToPlc(1));
    ASSERT_TRUE(mf->Vars->GetVarByID(coil)->WriteVarToPlc(1));
    EXPECT_EQ(p->PlcRegisters[50], 17);   // shown before the next read
    EXPECT_EQ(p->PlcRegisters[20], 0xFFF9);
    // Newest first; the word write replaced; DWord high word first.
    EXPECT_TRUE(QueueOps(port).startsWith("write:35=1 write:50=0011 write:40=0000 3FC0 write:30=FFFE 7960 "
                                          "write:20=FFF9 read:"))
        << QueueOps(port).toStdString();

    ASSERT_TRUE(Pass());
    server.With([](modbus_mapping_t &m) {
        EXPECT_EQ(m.tab_registers[20], 0xFFF9);
        EXPECT_EQ(m.tab_registers[30], 0xFFFE);
        EXPECT_EQ(m.tab_registers[31], 0x7960);
        EXPECT_EQ(m.tab_registers[40], 0x0000);
        EXPECT_EQ(m.tab_registers[41], 0x3FC0);
        EXPECT_EQ(m.tab_registers[50], 17);
        EXPECT_EQ(m.tab_bits[35], 1);
        return 0;
    });
    EXPECT_TRUE(QueueOps(port).startsWith("write-ok:35")) << QueueOps(port).toStdString();
    ASSERT_TRUE(Pass());
    EXPECT_TRUE(QueueOps(port).startsWith("read:")) << QueueOps(port).toStdString();   // done rows removed
    // What was written reads back equal through the images.
    EXPECT_EQ(qint16(p->PlcRegisters[20]), -7);
    EXPECT_EQ(p->PlcRegisters[30], 0xFFFE);

    // Two multi-register writes to the same registers: two rows, newer first.
    const quint16 w1[] = {1, 2}, w2[] = {3, 4};
    ASSERT_TRUE(mf->WritePLCMore(a, 3, 60, w1));
    ASSERT_TRUE(mf->WritePLCMore(a, 3, 60, w2));
    EXPECT_TRUE(QueueOps(port).startsWith("write:60=0003 0004 write:60=0001 0002 read:")) << QueueOps(port).toStdString();
    ASSERT_TRUE(Pass());
    EXPECT_EQ(server.With([](modbus_mapping_t &m) { return m.tab_registers[60]; }), 1);   // the older row ran last

    // 130 words queue 125 (more than one Modbus request carries: the text only).
    std::vector<quint16> many(130, 0xABCD);
    ASSERT_TRUE(mf->WritePLCMore(a, 3, 1000, many));
    port->PlcT->First();
    const QString all = port->PlcT->Fields(PortQueue::qWriteValues)->AsString() +
                        port->PlcT->Fields(PortQueue::qWriteValues + 1)->AsString() +
                        port->PlcT->Fields(PortQueue::qWriteValues + 2)->AsString();
    EXPECT_EQ(all.size(), 125 * 5);
}

TEST_F(PlcScan, ServerGoneAndBackRecoversWithinOneScan)
{
    auto server = std::make_unique<TModbusTestServer>();
    ASSERT_TRUE(server->StartTcp());
    const int port = server->Port();
    server->With([](modbus_mapping_t &m) { return m.tab_registers[0] = 42; });
    const int a = AddPlc("A", 3, {{"Port", QString::number(port)}, {"TimeOut", 200}});
    AddVar(a, 3, 0, 0, 2);
    mf->CreatePLCList();
    TPlcForm *p = Plc(a);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(p->PlcRegisters[0], 42);

    server.reset();   // drops the connection; restarts are refused meanwhile
    ASSERT_TRUE(Pass());
    ASSERT_TRUE(WaitFor([&] {
        mf->ReadRegs();
        Spin(20);
        return p->PortForm->State == plc_NoConnection;
    }, 5000));
    EXPECT_EQ(Text(p, 0), "nincs kapcsolat!");
    EXPECT_EQ(mf->StatusPanels[mf->PlcList.indexOf(p)].Text, "A  nincs kapcsolat");

    server = std::make_unique<TModbusTestServer>();
    ASSERT_TRUE(server->StartTcp(port));
    server->With([](modbus_mapping_t &m) { return m.tab_registers[0] = 43; });
    // One ReadRegs connects, the next one reads.
    ASSERT_TRUE(WaitFor([&] {
        mf->ReadRegs();
        Spin(20);
        return p->PlcRegisters[0] == 43;
    }, 5000));
    EXPECT_TRUE(Text(p, 0).startsWith("002B"));
}

TEST_F(PlcScan, TheTickThatOpensTheLinkAlsoReads)
{
    // The connect is under way when the tick returns; the pass must not
    // wait a scan period for the next tick once the link is up.
    TModbusTestServer server;
    ASSERT_TRUE(server.StartTcp());
    server.With([](modbus_mapping_t &m) { return m.tab_registers[0] = 42; });
    const int a = AddPlc("A", 3, {{"Port", QString::number(server.Port())}});
    AddVar(a, 3, 0, 0, 2);
    mf->CreatePLCList();
    TPlcForm *p = Plc(a);
    mf->ReadRegs();
    ASSERT_EQ(p->PortForm->State, plc_Connecting);
    ASSERT_TRUE(WaitFor([&] { return p->PortForm->Passes == 1; }, 5000)) << Errors().toStdString();
    EXPECT_EQ(p->PlcRegisters[0], 42);
    EXPECT_EQ(p->PortForm->State, plc_Done);
    EXPECT_EQ(server.Requests(), 1);
}

TEST_F(PlcScan, SilentPeerTimesOutAndLateReplyNeverLandsInALaterBlock)
{
    // A raw peer: the first request is answered after the time-out, later
    // ones at once (with a value the test can tell).
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    QTcpSocket *conn = nullptr;
    int requests = 0;
    QObject::connect(&peer, &QTcpServer::newConnection, [&] {
        conn = peer.nextPendingConnection();
        QObject::connect(conn, &QTcpSocket::readyRead, [&] {
            while (conn->bytesAvailable() >= 12) {
                const QByteArray q = conn->read(12);
                const quint16 count = quint16(uchar(q[10]) << 8 | uchar(q[11]));
                QByteArray r = q.left(4);
                r += char(0);
                r += char(3 + count * 2);
                r += q[6];
                r += q[7];
                r += char(count * 2);
                for (int i = 0; i < count; ++i) {
                    r += char(0x12);
                    r += char(0x34 + requests);
                }
                ++requests;
                if (requests == 1)
                    QTimer::singleShot(300, conn, [conn, r] { conn->write(r); });
                else
                    conn->write(r);
            }
        });
    });
    const int a = AddPlc("A", 3, {{"Port", QString::number(peer.serverPort())}, {"TimeOut", 150}});
    AddVar(a, 3, 0, 0, 2);
    AddVar(a, 3, 500, 0, 2);
    mf->CreatePLCList();
    TPlcForm *p = Plc(a);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(Text(p, 0), "Time out");
    EXPECT_EQ(Text(p, 1), "1235 ");        // the second request's own reply
    EXPECT_EQ(p->PlcRegisters[0], 0);      // the late reply was dropped
    EXPECT_EQ(p->PlcRegisters[500], 0x1235);
    EXPECT_EQ(mf->StatusPanels[mf->PlcList.indexOf(p)].Text, "A  Time out");
    Spin(400);   // the late reply arrives now: nothing changes
    EXPECT_EQ(p->PlcRegisters[0], 0);
    EXPECT_EQ(Text(p, 1), "1235 ");
    // Statistics of a PLC that never answered before stay at 0 requests.
    EXPECT_EQ(p->Stat_Lekeres, 1);
    EXPECT_EQ(p->Stat_Ok, 1);
}

TEST_F(PlcScan, LinkLostMidPassEndsTheRemainingRowsAtOnce)
{
    // The peer lets the connection be made, then drops it on the first
    // request of a pass: the remaining rows cannot be sent and end without
    // waiting for their time-out (2 s each, far beyond the bound here).
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&peer, &QTcpServer::newConnection, [&] {
        QTcpSocket *conn = peer.nextPendingConnection();
        QObject::connect(conn, &QTcpSocket::readyRead, conn, [conn] { conn->abort(); });
    });
    const int a = AddPlc("A", 3, {{"Port", QString::number(peer.serverPort())}, {"TimeOut", 2000}});
    for (int word : {0, 200, 400, 600})
        AddVar(a, 3, word, 0, 2);
    mf->CreatePLCList();
    TPortForm *port = Plc(a)->PortForm;
    mf->ReadRegs();   // connects
    ASSERT_TRUE(WaitFor([&] { return port->Connected(); }));
    mf->ReadRegs();
    ASSERT_EQ(port->State, plc_Scan);
    EXPECT_TRUE(WaitFor([&] { return port->State != plc_Scan; }, 1500));
    for (int block = 1; block < 4; ++block)
        EXPECT_EQ(Text(Plc(a), block), "Time out") << block;
}

TEST_F(PlcScan, ErrorReplyTextAndBadSettingsNeverStopTheScan)
{
    TModbusTestServer server;
    ASSERT_TRUE(server.StartTcp());
    const int a = AddPlc("A", 3, {{"Port", QString::number(server.Port())}, {"TimeOut", Variant()}});
    AddVar(a, 4, 20000, 0, 2);   // beyond the server's input registers
    AddVar(a, 3, 1, 0, 2);
    const int bad = AddPlc("Rossz", 3, {{"IP", "10.0.0.256"}});
    const int unknown = AddPlc("Ismeretlen", 9);
    const int fins = AddPlc("Fins", 4, {{"IP", "127.0.0.2"}});
    AddVar(bad, 3, 0, 0, 2);
    mf->CreatePLCList();
    EXPECT_EQ(Plc(a)->Settings.TimeOut, 500);
    ASSERT_TRUE(Pass());
    ASSERT_TRUE(Pass());
    EXPECT_TRUE(Text(Plc(a), 1).startsWith("Válasz hiba: Illegal register. ")) << Text(Plc(a), 1).toStdString();
    EXPECT_TRUE(Text(Plc(a), 0).startsWith("0000 "));
    for (int id : {bad, unknown, fins}) {
        EXPECT_EQ(Plc(id)->PortForm->State, plc_NoConnection) << id;
        EXPECT_EQ(Text(Plc(id), 0), "nincs kapcsolat!") << id;
    }
}

TEST_F(PlcScan, TimeOutNotAboveZeroWaits500ms)
{
    // Each PLC reads a block its peer answers after 150 ms and one it never
    // answers: the first arrives, the second times out.
    const Variant timeOuts[] = {Variant(), 0, -5};
    std::vector<std::unique_ptr<TSlowPeer>> peers;
    std::vector<int> ids;
    for (const Variant &t : timeOuts) {
        peers.push_back(std::make_unique<TSlowPeer>(150));
        ids.push_back(AddPlc(QStringLiteral("T%1").arg(ids.size()), 3,
                             {{"Port", QString::number(peers.back()->Port())}, {"TimeOut", t}}));
        AddVar(ids.back(), 3, 0, 0, 2);
        AddVar(ids.back(), 3, 500, 0, 2);
    }
    mf->CreatePLCList();
    ASSERT_TRUE(Pass());   // connect
    ASSERT_TRUE(Pass(3000));
    for (size_t i = 0; i < ids.size(); ++i) {
        TPlcForm *p = Plc(ids[i]);
        EXPECT_EQ(p->Settings.TimeOut, 500) << i;
        EXPECT_EQ(Text(p, 0), "1234 ") << i;
        EXPECT_EQ(Text(p, 1), "Time out") << i;
    }
}

TEST_F(PlcScan, ClockAndAlarmWordUploadsAtEightOnAHoliday)
{
    FreeHoliDayCalendar();
    QFile holidays(pf.path("HoliDays.txt"));
    ASSERT_TRUE(holidays.open(QIODevice::WriteOnly));
    holidays.write("SaturdayIsWeekDay=1\r\nH04.01\r\n");
    holidays.close();
    TClock::SetTestTime(QDateTime(QDate(2024, 4, 1), QTime(8, 0, 0, 250)));   // a Monday

    TModbusTestServer server;
    ASSERT_TRUE(server.StartTcp());
    const int a = AddPlc("A", 3, {{"Port", QString::number(server.Port())}, {"ClockRegister", 100},
                                  {"ClockWithHolidays", true}, {"BellRegister", 200}});
    const int b = AddPlc("B", 3, {{"Port", QString::number(server.Port())}, {"IP", "127.0.0.1"}, {"ClockRegister", 300},
                                  {"ClockBCD", true}});
    AddVar(a, 3, 0, 0, 2);
    AddVar(b, 3, 0, 0, 2);
    mf->CreatePLCList();
    pf.errors.clear();   // the two share an IP: reported, each has its channel
    mf->JelzoW = 0x1234;
    ASSERT_TRUE(Pass());
    server.With([](modbus_mapping_t &m) {
        const uint16_t a[] = {2024, 401, 800, 25, 1 * 256 + 1};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(m.tab_registers[100 + i], a[i]) << i;
        EXPECT_EQ(m.tab_registers[200], 0x1234);
        const uint16_t b[] = {0x2024, 0x0401, 0x0800, 0x0025};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m.tab_registers[300 + i], b[i]) << i;
        EXPECT_EQ(m.tab_registers[304], 0);
        return 0;
    });
    EXPECT_EQ(Plc(a)->OldJelzoW, 0x1234);
    EXPECT_EQ(Plc(a)->HibaJelzoLabel, " Hiba jelző szó: 1234");

    // During the minute 8:00 a clock upload goes at every second pass; the
    // alarm word only when it changes.
    QStringList queued;
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_TRUE(Pass());
        queued << QueueOps(Plc(a)->PortForm).section(' ', 0, 0);
    }
    EXPECT_EQ(queued, QStringList({"read:0=", "write-ok:100=", "read:0="}));
    EXPECT_TRUE(Errors().isEmpty()) << Errors().toStdString();
    TClock::UseSystemClock();
    FreeHoliDayCalendar();
}

TEST_F(PlcScan, MainWindowRulesTickPanelsAndGridStyles)
{
    struct Cell { const char *column; Variant type; bool invisible; };
    const Cell cells[] = {
        {"IP", 1, true},        {"IP", 3, false},      {"Port", 5, true},      {"Port", 6, false},
        {"Serial", 3, true},    {"Baudrate", 1, false}, {"Parity", 5, false},  {"DataBits", 2, true},
        {"GCT", 4, false},      {"DNA", 3, true},       {"SA2", 1, true},      {"IP", Variant(), false},
        {"Serial", "", false},  {"Name", 1, false},
    };
    for (const Cell &c : cells)
        EXPECT_EQ(TMainForm::PlcCellInvisible(c.column, c.type), c.invisible) << c.column << " " << c.type.toString().toStdString();

    // Narrow panels make the bar taller.
    for (int i = 0; i < 3; ++i)
        AddPlc(QStringLiteral("N%1").arg(i), 3, {{"IP", "127.0.0.3"}, {"Port", QString::number(1 + i)}});
    mf->ScreenWidth = 300;
    mf->CreatePLCList();
    EXPECT_EQ(mf->StatusPanels.size(), 5);
    EXPECT_EQ(mf->StatusPanels[1].Width, 75);
    EXPECT_EQ(mf->StatusInfoHeight, 36);
    EXPECT_EQ(mf->StatusPanelAt(0), 1);     // the internal PLC's panel has no width
    EXPECT_EQ(mf->StatusPanelAt(299), 4);   // the message panel
    EXPECT_EQ(mf->StatusPanelAt(400), -1);

    // The tick acts once per scan period and not in designer mode.
    TClock::SetTestTime(QDateTime(QDate(2024, 5, 2), QTime(10, 0)));
    mf->ScanTime = 1000;
    mf->Timer1Timer();
    const TDateTime first = mf->LastTick;
    EXPECT_GT(first, 0);
    TClock::AdvanceTestTime(999);
    mf->Timer1Timer();
    EXPECT_EQ(mf->LastTick, first);
    TClock::AdvanceTestTime(1);
    mf->TervezoModStatus = true;
    mf->Timer1Timer();
    EXPECT_EQ(mf->LastTick, first);
    // Nor does a PLC's communication alarm count there.
    TPlcForm *p = mf->PlcList[1];
    const int before = p->TimeOuts();
    p->TimerTimer();
    EXPECT_EQ(p->TimeOuts(), before);
    mf->TervezoModStatus = false;
    mf->Timer1Timer();
    EXPECT_GT(mf->LastTick, first);
    p->TimerTimer();
    EXPECT_EQ(p->TimeOuts(), before + 1);
    TClock::UseSystemClock();
}

TEST_F(PlcScan, OnlyAWriteNotYetSentIsReplaced)
{
    TModbusTestServer server;
    ASSERT_TRUE(server.StartTcp());
    const int a = AddPlc("A", 3, {{"Port", QString::number(server.Port())}});
    AddVar(a, 3, 0, 0, 2);
    mf->CreatePLCList();
    ASSERT_TRUE(Pass());   // connect
    TPortForm *port = Plc(a)->PortForm;
    ASSERT_TRUE(mf->WritePLC(a, 3, 5, -1, 1));
    mf->ReadRegs();   // the write is on its way now
    ASSERT_EQ(port->Request().Operation, "write");
    ASSERT_TRUE(mf->WritePLC(a, 3, 5, -1, 2));   // queued beside it, for the next pass
    ASSERT_TRUE(WaitFor([&] { return port->State == plc_Done; }));
    EXPECT_TRUE(QueueOps(port).startsWith("write:5=0002 write-ok:5=0001 read:")) << QueueOps(port).toStdString();
    EXPECT_EQ(server.With([](modbus_mapping_t &m) { return m.tab_registers[5]; }), 1);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(server.With([](modbus_mapping_t &m) { return m.tab_registers[5]; }), 2);
}

TEST_F(PlcScan, ForeignHandleAndClosedChannelChangeNothing)
{
    const int a = AddPlc("A", 3, {{"IP", "127.0.0.1"}, {"Port", "1"}});
    AddVar(a, 3, 0, 0, 2);
    mf->CreatePLCList();
    TPortForm *port = Plc(a)->PortForm;
    const TPortState state = port->State;
    port->wmNextBlock(0, port->Handle() + 1);
    EXPECT_EQ(port->Memo1.last(), "Hibás handle");
    EXPECT_EQ(port->State, state);

    // A request on its way when the channel closes: its reply, its time-out
    // and the next-row message change nothing.
    port->PlcT->First();
    port->BeginRequest(Plc(a));
    port->Quit();
    const quint16 words[] = {9};
    port->TCP_PLCReadHoldingRegisters(words, 1);
    port->TimerTimer();
    port->wmNextBlock(0, port->Handle());
    EXPECT_EQ(Plc(a)->PlcRegisters[0], 0);
    EXPECT_EQ(Text(Plc(a), 0), "");
    EXPECT_EQ(port->State, plc_Quit);
    EXPECT_FALSE(mf->WritePLC(a, 3, 0, -1, 1));
}

TEST_F(PlcScan, EachRequestWaitsItsOwnTimeOutAfterAnAnsweredOne)
{
    // The first block is answered after 100 ms, the second never: the
    // second waits its full 300 ms from its own sending, not from the first.
    TSlowPeer peer(100);
    const int a = AddPlc("A", 3, {{"Port", QString::number(peer.Port())}, {"TimeOut", 300}});
    AddVar(a, 3, 0, 0, 2);
    AddVar(a, 3, 500, 0, 2);
    mf->CreatePLCList();
    ASSERT_TRUE(Pass());   // connect
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(Pass(3000));
    const qint64 ms = t.elapsed();
    EXPECT_EQ(Text(Plc(a), 0), "1234 ");
    EXPECT_EQ(Text(Plc(a), 1), "Time out");
    EXPECT_GE(ms, 380);
}

TEST_F(PlcScan, BytesThatCameWithAReplyAreNotJudgedAgainstTheNextRequest)
{
    // The peer sends every reply twice in one write: the copy arrives with
    // the reply, before the next request is sent, and is dropped.
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    int requests = 0;
    QObject::connect(&peer, &QTcpServer::newConnection, [&] {
        QTcpSocket *conn = peer.nextPendingConnection();
        QObject::connect(conn, &QTcpSocket::readyRead, conn, [&, conn] {
            while (conn->bytesAvailable() >= 12) {
                const QByteArray r = ReadReply(conn->read(12), [&](int i) { return quint16((0x40 + requests) << 8 | i); });
                ++requests;
                conn->write(r + r);
            }
        });
    });
    const int a = AddPlc("A", 3, {{"Port", QString::number(peer.serverPort())}, {"TimeOut", 1000}});
    for (int word : {0, 200, 400})
        AddVar(a, 3, word, 0, 2);
    mf->CreatePLCList();
    TPlcForm *p = Plc(a);
    ASSERT_TRUE(Pass());   // connect (and maybe a pass)
    const int before = requests;
    const int okBefore = p->Stat_Ok;
    ASSERT_TRUE(Pass());
    for (int block = 0; block < 3; ++block)
        EXPECT_TRUE(Text(p, block).startsWith(QString::number(0x40 + before + block, 16) + "00 "))
            << block << Text(p, block).toStdString();
    EXPECT_EQ(requests, before + 3);
    EXPECT_EQ(p->Stat_Ok, okBefore + 3);
    EXPECT_TRUE(p->Memo1.isEmpty()) << p->Memo1.join('|').toStdString();
}


TEST_F(PlcScan, ReplyTextsFollowTheWordsWhateverTheRowsHeldBefore)
{
    // A block of 125 words fills the three text columns of its block row
    // and its queue row. Texts written by anyone else, or changed words,
    // must never leave a row showing an earlier reply.
    TModbusTestServer server;
    ASSERT_TRUE(server.StartTcp());
    const auto setWords = [&](int from, quint16 base) {
        server.With([&](modbus_mapping_t &m) {
            for (int i = from; i < 125; ++i)
                m.tab_registers[i] = quint16(base + i);
            return 0;
        });
    };
    setWords(0, 0x1000);
    const int a = AddPlc("A", 3, {{"Port", QString::number(server.Port())}});
    AddVar(a, 3, 0, 0, 2);
    AddVar(a, 3, 124, 0, 2);
    mf->CreatePLCList();
    TPlcForm *p = Plc(a);
    ASSERT_TRUE(p);
    TPortForm *port = p->PortForm;
    const auto hex = [&](int first, int last) {
        QString s;
        server.With([&](modbus_mapping_t &m) {
            for (int i = first; i < last; ++i)
                s += QStringLiteral("%1 ").arg(m.tab_registers[i], 4, 16, QLatin1Char('0')).toUpper();
            return 0;
        });
        return s;
    };
    const auto texts = [](TDataSet *t, int row) {
        QStringList s;
        for (int i = 0; i < 3; ++i)
            s << t->FieldValue(row, PortQueue::qValues + i).toString();
        return s;
    };
    const auto queueRow = [&] {
        for (int i = 0; i < port->PlcT->RecordCount(); ++i)
            if (port->PlcT->FieldValue(i, PortQueue::qOperation).toString() == "read")
                return i;
        return -1;
    };
    const auto expectReply = [&](const char *step) {
        const QStringList want = {hex(0, 50), hex(50, 100), hex(100, 125)};
        EXPECT_EQ(texts(p->PlcT, 0), want) << step;
        ASSERT_GE(queueRow(), 0) << step;
        EXPECT_EQ(texts(port->PlcT, queueRow()), want) << step;
    };

    ASSERT_TRUE(Pass());
    expectReply("first reply");
    ASSERT_TRUE(Pass());
    expectReply("the same words again");

    // Another text in both rows (as a lost link writes it), then the same words.
    p->SetBlockText(0, QStringLiteral("nincs kapcsolat!"));
    port->PlcT->SetRecNo(queueRow() + 1);
    SetReplyTexts(*port->PlcT, PortQueue::qValues, QStringLiteral("nincs kapcsolat!"));
    ASSERT_TRUE(Pass());
    expectReply("the same words over another text");

    // Equal texts that are not the ones written last.
    SetReplyTexts(*p->PlcT, PortQueue::qValues, QString(hex(0, 125).data(), 625));
    ASSERT_TRUE(Pass());
    expectReply("the same words over an equal text");

    // Only the last part changes; then every word.
    setWords(110, 0x2000);
    ASSERT_TRUE(Pass());
    expectReply("words of the last part changed");
    setWords(0, 0x3000);
    ASSERT_TRUE(Pass());
    expectReply("every word changed");

    // A rebuilt PLC list starts from empty rows.
    mf->CreatePLCList();
    p = Plc(a);
    ASSERT_TRUE(p);
    port = p->PortForm;
    ASSERT_TRUE(Pass());
    expectReply("after the PLC list was built again");
}
