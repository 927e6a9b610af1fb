/*
 * Maps a home to its declaration list and finds a table in it by linear scan, returning a pointer
 * into that list rather than a copy.
 */
#include "database/schema/TableCatalog.h"

namespace tv {

const QList<TableDef> &TableDefs(TableHome home)
{
    switch (home) {
    case TableHome::Design: return DesignTableDefs();
    case TableHome::SavedData: return SavedDataTableDefs();
    case TableHome::History: return HistoryTableDefs();
    case TableHome::Clipboard: return ClipboardTableDefs();
    case TableHome::Memory: return MemoryTableDefs();
    }
    // Reached just for a value outside the enumeration.
    return DesignTableDefs();
}

const TableDef *FindTableDef(TableHome home, const QString &name)
{
    for (const TableDef &t : TableDefs(home))
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace tv
