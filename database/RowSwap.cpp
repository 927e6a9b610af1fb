/*
 * Exchanges one field's value between two rows with two updates inside a transaction. The dataset
 * variant finds the second row by stepping the cursor to the neighbour, hands both IDs to the
 * plain swap, then rereads the dataset and returns to the row it started from.
 */
#include "database/RowSwap.h"
#include "database/Connection.h"
#include "database/dataset/DataSet.h"

namespace tv {

void SwapRowValues(TConnection &c, TableHome home, const QString &table, const QString &field, int idA, int idB)
{
    // Identifiers only from the catalogue, spelt as declared.
    const TableDef *def = FindTableDef(home, table);
    const FieldDef *f = def ? def->find(field) : nullptr;
    if (!f)
        throw EDatabaseError(QStringLiteral("Ismeretlen tábla vagy mező: %1.%2").arg(table, field));
    const QString key = def->keyField();
    const QString read = QStringLiteral("select %1 from %2 where %3=?").arg(f->name, def->name, key);
    const QString write = QStringLiteral("update %1 set %2=? where %3=?").arg(def->name, f->name, key);
    // The name checks come first, so an unknown table or field throws before a transaction is
    // open.
    c.BeginTrans();
    try {
        // Both values are read before either write, since the first update overwrites one of them.
        const Variant a = c.ScalarValue(read, {idA});
        const Variant b = c.ScalarValue(read, {idB});
        // A missing row would leave the other one holding both values.
        if (c.Execute(write, {b.toQVariant(), idA}) != 1 || c.Execute(write, {a.toQVariant(), idB}) != 1)
            throw EDatabaseError(QStringLiteral("A(z) %1 sor nem található.").arg(def->name));
        c.CommitTrans();
    } catch (...) {
        // A failing rollback is swallowed so that the caller sees the original error.
        try {
            c.RollbackTrans();
        } catch (const std::exception &) {
        }
        throw;
    }
}

bool SwapWithNeighbour(TDataSet &ds, TConnection &c, TableHome home, const QString &table, const QString &field,
                       bool up)
{
    TField *key = ds.FieldByName(QStringLiteral("ID"));
    const int id = int(key->AsInteger());
    const int recNo = ds.RecNo();
    up ? ds.Prior() : ds.Next();
    // An unchanged row number after the step means the row was already at that end.
    if (ds.RecNo() == recNo)
        return false;
    // The field reads the current row, which is now the neighbour.
    const int other = int(key->AsInteger());
    try {
        SwapRowValues(c, home, table, field, id, other);
    } catch (const std::exception &) {
        ds.Locate(QStringLiteral("ID"), Variant(id));
        throw;
    }
    ds.Requery();
    ds.Locate(QStringLiteral("ID"), Variant(id));
    return true;
}

} // namespace tv
