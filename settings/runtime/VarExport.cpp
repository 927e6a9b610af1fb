/*
 * Reads every row of ValuesSets into header and cell lists for a sheet. Headers come from
 * ImportTargets and cells from the column order of the SELECT, so a column added or moved in one
 * has to follow in the other. A failing query throws EDatabaseError; by then the headers are
 * filled and the rows still empty.
 */
#include "settings/runtime/VarExport.h"

#include "database/Dm.h"
#include "database/tables/CodeSets.h"
#include "settings/runtime/ExcelImportForm.h"
#include <QHash>
#include <QSqlQuery>

namespace tv {

void VarExportTable(QStringList &headers, QList<QVariantList> &rows)
{
    headers.clear();
    rows.clear();
    for (const TImportTarget &t : ImportTargets())
        headers << t.Preselected;
    QHash<int, QString> plcs;
    QSqlQuery p = Dm->Connection->Prepare(QStringLiteral("SELECT ID, Name FROM Plc"));
    if (!p.exec())
        throw EDatabaseError(QStringLiteral("Plc"));
    while (p.next())
        plcs.insert(p.value(0).toInt(), p.value(1).toString());
    QSqlQuery q = Dm->Connection->Prepare(
        QStringLiteral("SELECT PlcID, Block, ValueName, TypeI, FCode, WordNo, BitNo, Scale, SaveFlag, LongName, "
                       "Expression, WriteToPlc, LifeSign FROM ValuesSets ORDER BY Block, ValueName, ID"));
    if (!q.exec())
        throw EDatabaseError(QStringLiteral("ValuesSets"));
    // A code with a look-up text becomes that text, a code without one stays a number, and null
    // stays null. So 3 without a text is written as the number 3.
    auto code = [](const QString &table, const QVariant &v) -> QVariant {
        if (v.isNull())
            return QVariant();
        const QString text = LookupText(table, Variant(v.toInt()));
        return text.isEmpty() ? QVariant(v.toInt()) : QVariant(text);   // String has no text
    };
    auto text = [](const QVariant &v) { return v.isNull() ? QVariant() : QVariant(v.toString()); };
    auto number = [](const QVariant &v, QMetaType::Type t) {
        if (v.isNull())
            return QVariant();
        QVariant c = v;
        c.convert(QMetaType(t));
        return c;
    };
    while (q.next()) {
        // A null PlcID gives a null cell, while an ID that has no Plc row gives an empty text, the
        // hash's default value.
        rows.append({q.value(0).isNull() ? QVariant() : QVariant(plcs.value(q.value(0).toInt())),
                     text(q.value(1)), text(q.value(2)), code(QStringLiteral("ValueTypeT"), q.value(3)),
                     code(QStringLiteral("FCodeT"), q.value(4)), number(q.value(5), QMetaType::Int),
                     number(q.value(6), QMetaType::Int), number(q.value(7), QMetaType::Double),
                     code(QStringLiteral("SaveFlagT"), q.value(8)), text(q.value(9)), text(q.value(10)),
                     QVariant(q.value(11).toBool()), number(q.value(12), QMetaType::Int)});
    }
}

} // namespace tv
