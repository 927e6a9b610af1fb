#pragma once
// The rows "Export" writes: the columns the import preselects, look-ups as
// their texts (PLC name, type, address space, saving period), the rest as
// stored, so a sheet exported and imported again gives equal variables.

#include <QList>
#include <QStringList>
#include <QVariantList>

namespace tv {

// Every variable of the project, ordered by block and name.
void VarExportTable(QStringList &headers, QList<QVariantList> &rows);

} // namespace tv
