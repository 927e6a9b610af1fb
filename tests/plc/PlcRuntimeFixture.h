#pragma once
// A project on SQLite files with the main window's PLC runtime: Plc and
// ValuesSets rows are added through the data module, then the PLC list is
// built and passes are run through ReadRegs, as the cycle does.

#include "PlcTestSupport.h"
#include "app/core/MainForm.h"
#include "common/IniFile.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "plc/PlcForm.h"
#include "plc/PortForm.h"
#include "support/TestEnv.h"

#include <QDir>
#include <memory>

namespace tvtest {

class PlcRuntime : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        tv::MsSqlMode = false;
        tv::IniFile().WriteString("Users", "InitialAdminPassword", "Kezdő-Jelszó1");
        QDir().mkpath(pf.path("ADAT"));
        mf = std::make_unique<tv::TMainForm>();
        dm = std::make_unique<tv::TDm>();
        dm->Vars = mf->Vars;
        dm->ColorSchemaList = mf->ColorSchemaList;
        dm->DataModuleCreate();
        mf->CommMode = tv::TCommMode::OnLine;
        // The error line, recorded as well.
        tv::SetErrorInfoReceiver([this](const QString &s) {
            pf.errors << s;
            mf->WErrorInfo(s);
        });
        pf.errors.clear();
    }
    void TearDown() override
    {
        mf->ClearPortPlcList();
        dm.reset();
        mf.reset();
    }

    using Fields = QList<QPair<QString, tv::Variant>>;

    // A Plc row with the usual defaults; returns its ID.
    int AddPlc(const QString &name, int commType, const Fields &fields = {})
    {
        tv::TDataSet *t = dm->PlcT;
        t->Append();
        const Fields defaults = {{"Name", name},      {"CommTypeI", commType}, {"IP", "127.0.0.1"},
                                 {"Port", "502"},     {"Serial", "COM1"},      {"Baudrate", 19200},
                                 {"Parity", 2},       {"DataBits", 8},         {"Stopbits", 1},
                                 {"Address", 1},      {"RegOffs", 0},          {"MaxRegNo", 125},
                                 {"TimeOut", 500},    {"Master", false},       {"ALarmOut", 20},
                                 {"DWordOrderLH", true}, {"SingleOrderLH", 1}};
        for (const auto &f : defaults + fields)
            t->FieldByName(f.first)->SetValue(f.second);
        t->Post();
        return int(t->FieldByName("ID")->AsInteger());
    }

    // A variable (ValuesSets row, its simulator row and its TVar); returns its ID.
    int AddVar(int plc, int fcode, int word, int bit, int type, double simValue = 0, double scale = 1,
               const Fields &extra = {})
    {
        tv::TDataSet *v = dm->ValuesSetsT;
        v->Append();
        const Fields f = {{"PlcID", plc},   {"FCode", fcode}, {"WordNo", word},   {"WrAddr", word},
                          {"BitNo", bit},   {"TypeI", type},  {"Scale", scale},   {"SaveFlag", -1},
                          {"Block", "B"},   {"ValueName", QStringLiteral("V%1").arg(++varNo)}};
        for (const auto &x : f + extra)
            v->FieldByName(x.first)->SetValue(x.second);
        v->Post();
        // The table rules made its TVar and its simulator row.
        const tv::Variant id = v->FieldByName("ID")->Value();
        const bool filtered = dm->SimulatorT->Filtered();
        dm->SimulatorT->SetFiltered(false);
        EXPECT_TRUE(dm->SimulatorT->Locate("ID", id));
        dm->SimulatorT->Edit();
        dm->SimulatorT->FieldByName("AValue")->SetAsFloat(simValue);
        dm->SimulatorT->Post();
        dm->SimulatorT->SetFiltered(filtered);
        return int(id.toInt());
    }

    tv::TPlcForm *Plc(int id) const { return mf->GetPLCForm(id); }

    // Runs ReadRegs until every channel has finished one more pass (or is
    // without connection); false when that takes longer than ms.
    bool Pass(int ms = 5000)
    {
        QHash<tv::TPortForm *, int> before;
        for (tv::TPortForm *p : mf->PortList)
            before[p] = p->Passes;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            mf->ReadRegs();
            const bool ok = WaitFor([&] {
                for (tv::TPortForm *p : mf->PortList)
                    if (p->State == tv::plc_Scan || p->State == tv::plc_Connecting)
                        return false;
                return true;
            }, ms);
            if (!ok)
                return false;
            bool all = true;
            for (tv::TPortForm *p : mf->PortList)
                if (p->Passes == before[p] && p->State != tv::plc_NoConnection)
                    all = false;
            if (all)
                return true;
        }
        return false;
    }

    QString Text(tv::TPlcForm *p, int block) const { return p->BlockText(block); }
    QString Errors() const { return pf.errors.join(" | "); }

    ProgramFolder pf;
    std::unique_ptr<tv::TMainForm> mf;
    std::unique_ptr<tv::TDm> dm;
    int varNo = 0;
};

} // namespace tvtest
