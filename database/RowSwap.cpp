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
    c.BeginTrans();
    try {
        const Variant a = c.ScalarValue(read, {idA});
        const Variant b = c.ScalarValue(read, {idB});
        // A missing row would leave the other one holding both values.
        if (c.Execute(write, {b.toQVariant(), idA}) != 1 || c.Execute(write, {a.toQVariant(), idB}) != 1)
            throw EDatabaseError(QStringLiteral("A(z) %1 sor nem található.").arg(def->name));
        c.CommitTrans();
    } catch (...) {
        try {
            c.RollbackTrans();
        } catch (const std::exception &) {
        }
        throw;
    }
}

} // namespace tv
