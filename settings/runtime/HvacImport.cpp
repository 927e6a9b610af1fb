/*
 * Stores a parsed HVAC description as one PLC record plus a value record for each register, all
 * inside a single admin step. The parser's reports are shown first, and a description without port
 * or address ends there. The PLC is posted before the registers because each of them carries its
 * ID. On an exception pending edits are cancelled, the step is rolled back and the result is
 * false.
 */
#include "settings/runtime/HvacImport.h"

#include "common/ErrorLine.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/VarNames.h"
#include "database/tables/CodeSets.h"
#include "database/tables/Rename.h"
#include "database/tables/RuleSupport.h"

namespace tv {

using rules::F;

bool ImportHvac(const TAdminHost &host, const THvacFile &file)
{
    // Reports do not stop the import by themselves: with a valid port and address, a refused
    // register line is shown here and the remaining registers are still stored.
    for (const QString &r : file.Reports)
        ErrorInfo(r);
    if (!file.Ok())
        return false;
    TDataSet &plc = *Dm->PlcT;
    TDataSet &vs = *Dm->ValuesSetsT;
    const QString block = file.PlcName();
    QList<int> posted;
    TAdminStep step(host, QStringLiteral("Új változó"));
    vs.DisableControls();
    try {
        plc.Append();
        F(plc, "CommTypeI")->SetAsInteger(TCommType::ModbusRtuCom);
        F(plc, "Baudrate")->SetAsInteger(19200);
        F(plc, "DataBits")->SetAsInteger(8);
        F(plc, "Stopbits")->SetAsInteger(1);
        F(plc, "Serial")->SetAsString(file.Port);
        F(plc, "Address")->SetAsInteger(file.Address);
        F(plc, "Name")->SetAsString(block);
        plc.Post();
        const int plcId = int(F(plc, "ID")->AsInteger());
        const int nameSize = F(vs, "ValueName")->Def().size;
        const int longSize = F(vs, "LongName")->Def().size;
        for (const THvacRegister &r : file.Registers) {
            const QString base = r.ValueName.left(nameSize);
            // The name is cut to the field size first, so the comparison is made on the text that
            // would be stored. UniqueValueName is asked just when NewValueName does not hand the
            // same name back.
            const QString name = NewValueName(block, base, -1) == base ? base : UniqueValueName(block, base, true);
            vs.Append();
            F(vs, "PlcID")->SetAsInteger(plcId);
            F(vs, "Block")->SetAsString(block);
            F(vs, "ValueName")->SetAsString(name);
            F(vs, "LongName")->SetAsString(r.LongName.left(longSize));
            F(vs, "TypeI")->SetAsInteger(TValueTypeCode::Int16);
            F(vs, "FCode")->SetAsInteger(TFCode::HoldingRegs);
            F(vs, "WordNo")->SetAsInteger(r.WordNo);
            F(vs, "BitNo")->SetAsInteger(0);
            F(vs, "SaveFlag")->SetAsInteger(TSaveFlag::NotSaved);
            F(vs, "Scale")->SetAsFloat(r.Scale);
            vs.Post();
            posted << int(F(vs, "ID")->AsInteger());
        }
        step.Commit();
    } catch (const std::exception &e) {
        // The exception may have left either table in the middle of an append, so that record is
        // dropped before the step is rolled back.
        for (TDataSet *ds : {&plc, &vs})
            if (ds->State() != DataSetState::Browse)
                ds->Cancel();
        step.Rollback(posted);
        vs.EnableControls();
        // An EAbort ends the import silently; other exceptions are shown to the user.
        if (!dynamic_cast<const EAbort *>(&e))
            ShowDbError(QStringLiteral("Hiba a HVAC importáláskor. ") + ExceptionText(e));
        return false;
    }
    vs.EnableControls();
    LogUserEvent(QStringLiteral("Új változó: HVAC import ") + block + QStringLiteral(", %1 változó").arg(posted.size()));
    if (host.StatusInfoSizeing)
        host.StatusInfoSizeing();
    return true;
}

} // namespace tv
