#pragma once
// The PLC names by ID, as the variable grids show a variable's PLC.

#include <QHash>
#include <QString>

namespace tv {

// From Dm->PlcT; empty when it is not open.
QHash<qint64, QString> PlcNamesById();

} // namespace tv
