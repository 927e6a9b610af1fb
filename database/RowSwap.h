#pragma once
// Exchanging the ordering value of two rows (pages, chart definitions and
// lines, form items): both rows change in one transaction or neither does.

#include "database/schema/TableCatalog.h"
#include <QString>

namespace tv {

class TConnection;
class TDataSet;

// Swaps `field` between the rows keyed `idA` and `idB` of the catalogue's
// table `table` in `home`. Throws EDatabaseError, rolled back, when the table
// or field is not the program's own, a row is missing or a write fails.
void SwapRowValues(TConnection &c, TableHome home, const QString &table, const QString &field, int idA, int idB);

// The order swap of a dataset's current row with the row before (up) or
// after it, then the dataset reread and the row current again. False when
// there is no such neighbour; a failed swap throws as above with the
// row current again and nothing changed.
bool SwapWithNeighbour(TDataSet &ds, TConnection &c, TableHome home, const QString &table, const QString &field,
                       bool up);

} // namespace tv
