// Rules of the PLC rows (the simulator table's own rules: database/SimulatorRules.h).
#include "common/ErrorLine.h"
#include "database/Dm.h"
#include "database/tables/CodeSets.h"
#include "database/tables/RuleSupport.h"
#include "database/vars/Var.h"

namespace tv {
namespace rules {

void AttachPlcRules(TDm &dm)
{
    TDm *d = &dm;
    // Starting values of a new PLC row: Modbus TCP on its usual port 502, with the serial settings
    // filled too, so that changing the communication type finds usable values. Parity 2 is shown
    // as "even" by the handler below.
    dm.PlcT->AfterInsert = [](TDataSet &x) {
        F(x, "CommTypeI")->SetAsInteger(TCommType::ModbusTcp);
        F(x, "IP")->SetAsString(QString());
        F(x, "Port")->SetAsString(QStringLiteral("502"));
        F(x, "Serial")->SetAsString(QStringLiteral("COM1"));
        F(x, "Baudrate")->SetAsInteger(19200);
        F(x, "Parity")->SetAsInteger(2);
        F(x, "DataBits")->SetAsInteger(8);
        F(x, "Stopbits")->SetAsInteger(1);
        F(x, "Address")->SetAsInteger(1);
        F(x, "Manufacturer")->SetAsString(QString());
        F(x, "RegOffs")->SetAsInteger(0);
        F(x, "MerkerOffs")->SetAsInteger(0);
        // 125 is the most registers a single Modbus read request may ask for.
        F(x, "MaxRegNo")->SetAsInteger(125);
        F(x, "TimeOut")->SetAsInteger(500);
        F(x, "Master")->SetAsBoolean(false);
        F(x, "ALarmOut")->SetAsInteger(20);
        F(x, "DWordOrderLH")->SetAsBoolean(true);
        F(x, "SingleOrderLH")->SetAsInteger(1);
    };
    // SetMdHalf comes before the requery, while the cursor surely stands on the posted row; after
    // rereading, ID and MDHalf could come from another one.
    dm.PlcT->AfterPost = [d](TDataSet &x) {
        if (d->Vars)
            d->Vars->SetMdHalf(int(F(x, "ID")->AsInteger()), F(x, "MDHalf")->AsBoolean());
        x.Requery();
        if (d->MainWindow) {
            try {
                d->MainWindow->CreatePLCList();
            } catch (...) {
            }
        }
    };
    dm.PlcT->BeforeDelete = [d](TDataSet &x) {
        if (!d->SimulatorT->Active())
            return;
        const QString id = F(x, "ID")->AsString();
        try {
            // The filter is lifted so that rows it hides are deleted as well; otherwise they would
            // stay behind with the ID of a PLC that is gone.
            Unfiltered(*d->SimulatorT, [&] {
                TDataSet &sim = *d->SimulatorT;
                sim.First();
                while (!sim.Eof()) {
                    // Delete already brings the following row under the cursor, so Next is called
                    // only for a kept row. With PlcID 3, 3, 5 and PLC 3 deleted, a Next after each
                    // Delete would skip the second 3.
                    if (F(sim, "PlcID")->AsString() == id)
                        sim.Delete();
                    else
                        sim.Next();
                }
            });
        } catch (const std::exception &e) {
            // Reported but not passed on, so the PLC row is deleted even if its simulator rows
            // could not be.
            ErrorInfo(QStringLiteral("Hiba a szimulátor adatok törlése közben. ") + ExceptionText(e));
        }
    };
    dm.PlcT->AfterDelete = [d](TDataSet &) {
        if (d->MainWindow)
            d->MainWindow->CreatePLCList();
    };
    F(dm.PlcT, "Parity")->OnGetText = [](const TField &f, bool display) {
        if (!display)
            return f.AsString();
        // Null becomes -1 and, like an unknown code, shows as empty text. Editing gets the plain
        // number, returned above.
        switch (f.IsNull() ? -1 : f.AsInteger()) {
        case 0: return QStringLiteral("none");
        case 1: return QStringLiteral("odd");
        case 2: return QStringLiteral("even");
        default: return QString();
        }
    };

}

} // namespace rules
} // namespace tv
