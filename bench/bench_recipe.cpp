// A recipe of 1 000 Word variables written back through the real PLC
// runtime (TMainForm's PLC list, a project on SQLite files) to a libmodbus
// server on loopback, passes every 100 ms as the scan period gives them, until
// the server holds every value. Stages: storing the saved set, the
// write-back call (values set, writes queued), and the passes until the
// server holds them; printed beside libmodbus's own blocking client writing
// the same 1 000 registers one by one (the named peer).

#include "app/core/MainForm.h"
#include "common/IniFile.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "plc/PlcForm.h"
#include "plc/PortForm.h"
#include "settings/runtime/Recipes.h"
#include "tests/plc/ModbusTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

using namespace tv;

namespace {
constexpr int kVars = 1000;
constexpr int kScanMs = 100;

// A port in any state other than scanning or connecting counts as idle, so one that has failed
// does not hold up the wait. With an empty list the answer is true at once.
bool portsIdle(TMainForm &mf)
{
    for (TPortForm *p : mf.PortList)
        if (p->State == plc_Scan || p->State == plc_Connecting)
            return false;
    return true;
}

// One pass as the main cycle starts it; false when it does not end in 5 s.
bool pass(TMainForm &mf)
{
    // Starts the requests and returns to the loop below, which runs the event loop so that the
    // ports can change state in this same thread.
    mf.ReadRegs();
    QElapsedTimer t;
    t.start();
    while (!portsIdle(mf) && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return portsIdle(mf);
}

// Returns the milliseconds for the writes alone, as the clock starts after the connection is made,
// or -1 when there is no connection. The registers are 1000 to 1999, clear of the 0 to 999 that
// the recipe fills.
double peerWrites(int port)
{
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", port);
    if (!ctx || modbus_connect(ctx) != 0)
        return -1;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kVars; ++i)
        modbus_write_register(ctx, 1000 + i, uint16_t(i + 7));
    const double ms = t.nsecsElapsed() / 1e6;
    modbus_close(ctx);
    modbus_free(ctx);
    return ms;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Set before any of the program's objects exist, so that the run works in the temporary
    // folder.
    qputenv("TARVOLIN_HOME", dir.path().toUtf8());
    QDir().mkpath(dir.filePath(QStringLiteral("ADAT")));
    MsSqlMode = false;
    IniFile().WriteString("Users", "InitialAdminPassword", "Kezdő-Jelszó1");
    tvtest::TModbusTestServer server;
    if (!server.StartTcp())
        return 1;

    auto mf = std::make_unique<TMainForm>();
    auto dm = std::make_unique<TDm>();
    dm->Vars = mf->Vars;
    dm->ColorSchemaList = mf->ColorSchemaList;
    dm->DataModuleCreate();
    mf->CommMode = TCommMode::OnLine;
    dm->PlcT->AppendRecord({{"Name", "A"}, {"CommTypeI", 3}, {"IP", "127.0.0.1"},
                            {"Port", QString::number(server.Port())}, {"Address", 1}, {"MaxRegNo", 125},
                            {"TimeOut", 1000}, {"ALarmOut", 20}, {"DWordOrderLH", true}, {"SingleOrderLH", 1}});
    const int plc = int(dm->PlcT->FieldByName("ID")->AsInteger());
    QList<int> ids;
    for (int i = 0; i < kVars; ++i) {
        // Variable i reads and writes register i, which lets the check at the end compare by index
        // alone.
        dm->ValuesSetsT->AppendRecord({{"PlcID", plc}, {"FCode", 3}, {"WordNo", i}, {"WrAddr", i}, {"BitNo", 0},
                                       {"TypeI", 2}, {"Scale", 1}, {"SaveFlag", -1}, {"Block", "R"},
                                       {"ValueName", QStringLiteral("W%1").arg(i)}});
        ids << int(dm->ValuesSetsT->FieldByName("ID")->AsInteger());
    }
    // The list is built once the PLC and its variables are stored. The pass after it keeps
    // connecting and the first read out of the timings.
    mf->CreatePLCList();
    pass(*mf);

    TRecipes recipes;
    recipes.Host.Admin100 = [] { return true; };
    dm->ReceptT->AppendRecord({{"Recept", "Bench"}});
    recipes.AddVars(ids);
    dm->SaveReceptT->AppendRecord({{"ReceptID", dm->ReceptT->FieldByName("ID")->Value()}, {"Nev", "S"}});
    const int set = int(dm->SaveReceptT->FieldByName("ID")->AsInteger());
    QElapsedTimer t;
    t.start();
    // One transaction for the 1 000 rows; without it SQLite would commit each insert on its own,
    // and that cost would swamp the figure.
    dm->Connection->BeginTrans();
    // W0 gets 1 and W999 gets 1000. No value is 0, so a register still at 0 counts as not written.
    for (int i = 0; i < kVars; ++i)
        dm->SaveReceptVarT->AppendRecord(
            {{"SaveReceptID", set}, {"VarID", ids[i]}, {"AValue", QString::number(i + 1)}});
    dm->Connection->CommitTrans();
    const double storeMs = t.nsecsElapsed() / 1e6;

    t.restart();
    recipes.ReceptReloadBtnClick();
    const double callMs = t.nsecsElapsed() / 1e6;
    t.restart();
    int passes = 0;
    // Compares the server's own registers, not what the program believes it wrote, and stops at
    // the first one that differs.
    auto held = [&] {
        bool all = true;
        server.With([&](modbus_mapping_t &m) {
            for (int i = 0; i < kVars && all; ++i)
                all = m.tab_registers[i] == i + 1;
            return 0;
        });
        return all;
    };
    QElapsedTimer scan;
    // The check comes only after a pass has been filled up to its 100 ms, so the time is rounded
    // up to whole periods: three passes give at least 300 ms. A pass of 30 ms leaves 70 ms of
    // waiting, and one longer than the period is followed by the next at once. After 30 s the loop
    // gives up.
    while (!held() && t.elapsed() < 30000) {
        scan.restart();
        pass(*mf);
        ++passes;
        while (scan.elapsed() < kScanMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(kScanMs - scan.elapsed()));
    }
    const double heldMs = t.nsecsElapsed() / 1e6;
    // Asked again because the loop also ends on its time limit; the answer decides the exit code,
    // 0 or 2.
    const bool ok = held();
    const double peerMs = peerWrites(server.Port());

    std::printf("recipe write-back, %d Word variables, %d ms scan period\n", kVars, kScanMs);
    std::printf("  storing the saved set (one transaction)   %8.1f ms\n", storeMs);
    std::printf("  write-back call (values set, queued)      %8.1f ms\n", callMs);
    std::printf("  until the server holds every value        %8.1f ms (%d passes)%s\n", heldMs, passes,
                ok ? "" : "  NOT REACHED");
    std::printf("  total after the call, aim <= 1000 ms      %8.1f ms\n", callMs + heldMs);
    std::printf("  libmodbus client, 1 000 single writes     %8.1f ms\n", peerMs);
    mf->ClearPortPlcList();
    // The data module was given the main form's variables and colour schemas, so it goes before
    // the form.
    dm.reset();
    mf.reset();
    return ok ? 0 : 2;
}
