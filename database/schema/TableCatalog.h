#pragma once
// The program's own table catalogue: one declaration per table, grouped by
// the database that holds it. Schema synchronisation, datasets, grids and the
// record editor all read these; no column list exists anywhere else. SQL
// identifiers are only ever built from these names (or from integers).

#include "database/dataset/FieldDef.h"
#include <QList>

namespace tv {

enum class TableHome {
    Design,      // the project file (design database)
    SavedData,   // the saved-data database (file or SQL Server)
    History,     // undo store
    Clipboard,   // designer clipboard and map block files
    Memory       // memory tables of the data module
};

// Declarations, filled by the table files of each home.
const QList<TableDef> &DesignTableDefs();
const QList<TableDef> &SavedDataTableDefs();
const QList<TableDef> &HistoryTableDefs();
const QList<TableDef> &ClipboardTableDefs();
const QList<TableDef> &MemoryTableDefs();

const QList<TableDef> &TableDefs(TableHome home);
// Case-insensitive; nullptr when the home has no such table.
const TableDef *FindTableDef(TableHome home, const QString &name);

} // namespace tv
