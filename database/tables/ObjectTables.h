#pragma once
// Tables made per object at run time: the log table of a variable
// ("Saved" + ID), of a stack ("stackt" + ID), the record and filter tables of
// a user-defined form ("Urlap" + ID, "UrlapFilter" + ID), and the designer's
// undo snapshots ("Undo" + level). Their names are built only from integers.

#include "database/dataset/FieldDef.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace tv {

class TConnection;
class TDataSet;
class TSqlTable;
class TVar;
class TVars;

// --- names -------------------------------------------------------------------
QString SavedTableName(int varId);           // "Saved" + ID
QString StackTableName(int stackId);         // "stackt" + ID
QString UrlapTableName(int formId);          // "Urlap" + ID
QString UrlapFilterTableName(int formId);    // "UrlapFilter" + ID
QString UndoTableName(int level);            // "Undo" + level
QString UndoValuesTableName(int level);      // "UndoValues" + level
QString UndoPlcTableName(int level);         // "UndoPlc" + level

// --- per-variable log tables ---------------------------------------------------

// What a variable needs of its log table.
struct TSavedTableNeed {
    int varId = 0;
    int saveFlag = -1;
    int saveLinkId[3] = {0, 0, 0};

    bool linkInUse(int i) const { return saveLinkId[i] >= 1; }   // i = 0..2
    // A log table exists for a saved variable or one with a link in use.
    bool needed() const { return saveFlag >= 0 || linkInUse(0) || linkInUse(1) || linkInUse(2); }
};

// Id (generated key), Idopont (not null), AValue, then LinkValue1..3 for the links in use.
QList<FieldDef> SavedTableFields(const TSavedTableNeed &need);

// The index on Idopont of a log table ("Saved" + ID + "Idopont"): chart
// windows and history statements seek by time instead of scanning the table.
// The same statement serves both dialects (SQL Server index names are per
// table, SQLite's per file; the name holds the ID either way).
QString SavedTimeIndexName(int varId);
QString SavedTimeIndexSql(int varId);
// Lower-case names of the log tables that have their time index, in one
// catalogue query.
QSet<QString> SavedTablesWithTimeIndex(TConnection *data);

// Creates the variable's log table when `existingLower` (lower-case table
// names of the saved-data database) lacks it, otherwise adds the missing link
// columns. Failures go to the error line; false when something failed.
// A created table is added to `existingLower` and gets its time index.
// `linkColumns` (from SavedLinkColumns) spares the column listing of an
// existing table; a table without links in use is not listed at all.
// `timeIndexed` (from SavedTablesWithTimeIndex): an existing table missing
// from it gets its time index.
bool CheckSavedTable(TConnection *data, QSet<QString> &existingLower, const TSavedTableNeed &need,
                     const QHash<QString, unsigned> *linkColumns = nullptr,
                     const QSet<QString> *timeIndexed = nullptr);
// Lower-case log table name -> its LinkValue1..3 columns (bits 0..2), in one query.
QHash<QString, unsigned> SavedLinkColumns(TConnection *data);
// The same for one variable, listing the tables itself (after a variable is posted).
bool CheckSavedTable(TConnection *data, const TSavedTableNeed &need);
// The start-up walk over every row of `valuesSets` (table list, link
// columns and time indexes read once each). With `unindexed`, existing
// tables missing their time index are listed there (IDs) instead of
// indexed, for a worker to index them.
void CheckSavedTables(TConnection *data, TDataSet &valuesSets, QList<int> *unindexed = nullptr);

// --- stack tables ---------------------------------------------------------------

// Points the template dataset StackValuesT at "stackt" + ID and brings that
// table up to date (not opened). The dataset must be closed.
bool SyncStackTable(TSqlTable *stackValuesT, int stackId);
// For every row of `stackT`.
void SyncStackTables(TSqlTable *stackValuesT, TDataSet &stackT);

// --- form tables -----------------------------------------------------------------

// A report's view of a dataset: the dataset and the captions its columns show
// under, as "Field=Caption".
struct TReportDataSet {
    TDataSet *DataSet = nullptr;
    QStringList FieldAliases;
    bool Initialized = false;
};

// One item (column) of a form, from UrlapList.
struct TUrlapItem {
    int id = 0;
    int fieldType = 0;   // TUrlapFieldType
    int fieldSize = 0;
    QString header;
    int filter = 0;      // TUrlapFilter
};

// Columns of a form's record table, with their report aliases.
QList<FieldDef> UrlapRecordFields(const QList<TUrlapItem> &items, bool acknowledge,
                                  QStringList *aliases = nullptr);
// Columns of a form's filter table, with their report aliases.
QList<FieldDef> UrlapFilterFields(const QList<TUrlapItem> &items, QStringList *aliases = nullptr);

// Builds the field sets of form `urlapId`'s record and filter tables on the
// given components (connection `data`), brings both tables up to date, opens
// the filter table and binds the three report datasets. `urLapT` holds the
// form definitions, `urlapListT` the form's items (a detail of `urLapT`).
// Failures go to the error line.
void MakeUrlapTable(TConnection *data, int urlapId, TDataSet *urLapT, TDataSet *urlapListT,
                    TSqlTable *urlapTableT, TSqlTable *urlapFilterT, TReportDataSet *frxUrlapT,
                    TReportDataSet *frxUrlapTableT, TReportDataSet *frxUrlapFilterT);

// --- chart links of the variables ---------------------------------------------------

// A chart object as the link pass reads it: the ID, map, first variable
// (Alignment, may be null), the line count as stored (an expression) and
// VarsInBlock.
struct TChartLinkRow {
    int ID = 0;
    int MapID = 0;
    Variant Alignment;
    QString LineCount;
    bool InBlock = false;
};
// The variables a chart's lines show, in line order.
using TChartLineVars = std::function<QList<TVar *>(const TChartLinkRow &row)>;

// Fills TVar::GrafikonID / GrafikonLineID from the chart objects of the
// design database that draw variables, line i + 1 to the i-th variable
// `lineVars` gives. `reset` clears the lists first; pop-up charts' own links
// (negative) stay. A row that fails links nothing and the next follows; a
// failing query links nothing.
void FindGrafikonIDs(TConnection *design, TVars &vars, bool reset, const TChartLineVars &lineVars);

// --- undo store ---------------------------------------------------------------------

// Opens the history database and its two level tables, and reads the
// current levels from their last rows. Failures go to the error line and
// leave a level unchanged.
void OpenUndos(TConnection *undo, TSqlTable *undoLevelT, TSqlTable *undoValuesLevelT,
               int &undoLevel, int &undoValuesLevel);

// The levels whose "Undo" + level snapshots are dropped, given the table
// names of the history database: none up to 200 snapshots, otherwise
// count - 199 levels from the lowest number up.
QList<int> OldUndoLevels(const QStringList &tableNames);
// Trims the designer snapshots (failing drops are ignored); the number of
// statements run.
int ClearOldUndo(TConnection *undo);

} // namespace tv
