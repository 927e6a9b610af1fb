#pragma once
// Rules of the simulator table: SimulatorCopyT follows every posted and
// deleted row of SimulatorT (the simulator pass reads the copy), and the
// simulator page may filter SimulatorT to the PLC of the current Plc row.

namespace tv {

class TDataSet;
class TMemTable;

void AttachSimulatorRules(TMemTable *simulatorT, TMemTable *simulatorCopyT, TDataSet *plcT);

} // namespace tv
