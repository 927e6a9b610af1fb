// Start of a 20 000-variable project (log tables already present) to its
// first completed scan pass against a libmodbus server on loopback, split
// into the data module, the first activation and the first pass.

#include "app/core/MainForm.h"
#include "common/IniFile.h"
#include "common/ProgramDir.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "tests/plc/ModbusTestServer.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace tv;

namespace {

void Build(int vars, int port)
{
    TMainForm mf;
    TDm dm;
    dm.Vars = mf.Vars;
    dm.ColorSchemaList = mf.ColorSchemaList;
    dm.DataModuleCreate();
    TDataSet *plc = dm.PlcT;
    plc->Append();
    for (const auto &[k, v] : QList<QPair<QString, Variant>>{
             {"Name", "A"}, {"CommTypeI", 3}, {"IP", "127.0.0.1"}, {"Port", QString::number(port)},
             {"Address", 1}, {"RegOffs", 0}, {"MaxRegNo", 125}, {"TimeOut", 500}, {"Master", false},
             {"ALarmOut", 20}, {"DWordOrderLH", true}, {"SingleOrderLH", 1}})
        plc->FieldByName(k)->SetValue(v);
    plc->Post();
    const int plcId = int(plc->FieldByName("ID")->AsInteger());
    dm.Connection->BeginTrans();
    TDataSet *t = dm.ValuesSetsT;
    t->DisableControls();
    for (int i = 0; i < vars; ++i) {
        t->Append();
        const int type = 2 + i % 8;
        for (const auto &[k, v] : QList<QPair<QString, Variant>>{
                 {"PlcID", plcId}, {"FCode", 3}, {"WordNo", (i * 4) % 60000}, {"WrAddr", (i * 4) % 60000},
                 {"BitNo", 0}, {"TypeI", type}, {"Scale", 1.0}, {"SaveFlag", i % 16},
                 {"Block", QString("B%1").arg(i / 100)}, {"ValueName", QString("V%1").arg(i)},
                 {"Expression", i % 4 == 3 ? QString("B%1.V%2 * 2").arg((i - 1) / 100).arg(i - 1) : QString()}})
            t->FieldByName(k)->SetValue(v);
        t->Post();
    }
    t->EnableControls();
    dm.Connection->CommitTrans();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int vars = argc > 1 ? atoi(argv[1]) : 20000;
    tvtest::TModbusTestServer server;
    server.StartTcp();
    QTemporaryDir home;
    SetProgramDir(home.path());
    SetIniFileName(home.path() + "/tarvolin.ini");
    IniFile().WriteString("Users", "InitialAdminPassword", "Kezdő-Jelszó1");
    MsSqlMode = false;
    {
        QElapsedTimer b;
        b.start();
        Build(vars, server.Port());
        // the first start creates the log tables; the measured one finds them
        TMainForm mf;
        TDm dm;
        dm.Vars = mf.Vars;
        dm.DataModuleCreate();
        std::printf("setup (project and log tables): %lld ms\n", (long long)b.elapsed());
    }
    QElapsedTimer t;
    t.start();
    TMainForm mf({"ONLINE"});
    mf.FormCreate();
    TDm dm;
    dm.Vars = mf.Vars;
    dm.ColorSchemaList = mf.ColorSchemaList;
    dm.DataModuleCreate();
    const qint64 dataModule = t.elapsed();
    mf.FormActivate();
    const qint64 activation = t.elapsed();
    while (mf.SkipSave == 3 && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const qint64 firstPass = t.elapsed();
    std::printf("%d variables: data module %lld ms, first activation %lld ms, first pass %lld ms; total %lld ms "
                "(aim 1000 ms)\n",
                vars, (long long)dataModule, (long long)(activation - dataModule), (long long)(firstPass - activation),
                (long long)firstPass);
    mf.ClearPortPlcList();
    return 0;
}
