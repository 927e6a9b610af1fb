/*
 * Reads the PLC dataset row by row into a hash from ID to name.
 */
#include "database/PlcNames.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"

namespace tv {

QHash<qint64, QString> PlcNamesById()
{
    QHash<qint64, QString> out;
    if (!Dm || !Dm->PlcT || !Dm->PlcT->Active())
        return out;
    TDataSet &p = *Dm->PlcT;
    const TField *id = p.FindField(QStringLiteral("ID"));
    const TField *name = p.FindField(QStringLiteral("Name"));
    if (!id || !name)
        return out;
    // Rows are addressed by index, and a repeated ID keeps the name of its last row.
    for (int i = 0; i < p.RecordCount(); ++i)
        out.insert(p.FieldValue(i, id->Index()).toInt(), p.FieldValue(i, name->Index()).toString());
    return out;
}

} // namespace tv
