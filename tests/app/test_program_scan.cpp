// The real program scans a Modbus TCP server by itself: a project made by a
// first start gets a PLC and a variable, and the second start (ONLINE)
// reads the server without anything else driving it.
#include "plc/ModbusTestServer.h"
#include "support/ProgramProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

using tvtest::Instance;
using tvtest::waitFor;

TEST(ProgramScan, OnlineStartScansItsPlcByItself)
{
    QTemporaryDir home;
    const QString design = home.path() + "/ADAT/Tarvolin.accdb";
    {
        // A title of its own: other tests start the program at the same time.
        QFile ini(home.path() + "/tarvolin.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[APPLICATION]\r\nTITLE=ProgramScan\r\n");
        ini.close();
        Instance first(home.path(), {"OFFLINE"});
        // The project is complete once the saved-data file and the DEMO image exist.
        ASSERT_TRUE(waitFor([&] { return QFile::exists(home.path() + "/Simulator/PlcSimBits1.bin"); }, 30000));
    }
    tvtest::TModbusTestServer server;
    ASSERT_TRUE(server.StartTcp());
    server.With([](modbus_mapping_t &m) { return m.tab_registers[7] = 77; });
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "project");
        db.setDatabaseName(design);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare("INSERT INTO Plc (Name, CommTypeI, IP, Port, Address, MaxRegNo, TimeOut, ALarmOut, "
                              "DWordOrderLH, SingleOrderLH) VALUES ('SRV', 3, '127.0.0.1', ?, 1, 125, 500, 20, 1, 1)"));
        q.addBindValue(QString::number(server.Port()));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        const QVariant plcId = q.lastInsertId();
        ASSERT_TRUE(q.prepare("INSERT INTO ValuesSets (PlcID, FCode, WordNo, WrAddr, BitNo, TypeI, Scale, Block, "
                              "ValueName, SaveFlag) VALUES (?, 3, 7, 7, 0, 2, 1, 'B', 'Szerver', -1)"));
        q.addBindValue(plcId);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase("project");

    Instance second(home.path(), {"ONLINE"});
    // Connect, then a pass every scan period: several requests come.
    EXPECT_TRUE(waitFor([&] { return server.Requests() >= 3; }, 30000)) << server.Requests();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
