// Tables of the history (undo) database. The snapshot templates carry the
// columns of the design tables they copy, so they are derived from those
// declarations rather than listed again.
#include "database/schema/TableCatalog.h"
#include "database/tables/TableDefBuild.h"

namespace tv {

namespace tabledef {

TableDef DerivedTable(const TableDef *base, const QString &name, const QList<Move> &moves,
                      const QList<FieldDef> &overrides)
{
    TableDef t;
    t.name = name;
    if (!base)
        return t;
    // Snapshots and copies hold stored columns only.
    for (const FieldDef &f : base->fields)
        if (f.stored())
            t.fields << f;
    for (const Move &m : moves) {
        int from = -1;
        for (int i = 0; i < t.fields.size(); ++i)
            if (t.fields[i].name.compare(m.field, Qt::CaseInsensitive) == 0)
                from = i;
        if (from < 0)
            continue;
        const FieldDef f = t.fields.takeAt(from);
        int after = -1;
        for (int i = 0; i < t.fields.size(); ++i)
            if (t.fields[i].name.compare(m.after, Qt::CaseInsensitive) == 0)
                after = i;
        t.fields.insert(after < 0 ? t.fields.size() : after + 1, f);
    }
    for (const FieldDef &o : overrides) {
        for (FieldDef &f : t.fields) {
            if (f.name.compare(o.name, Qt::CaseInsensitive) == 0) {
                // Keep the presentation of the base column; take its new type.
                f.type = o.type;
                f.size = o.size;
                f.required = o.required;
            }
        }
    }
    return t;
}

} // namespace tabledef

using namespace tabledef;

namespace {

QList<TableDef> BuildHistoryTableDefs()
{
    QList<TableDef> l;

    l << Table("UndoLevel", {
        AutoIncField(),
        IntField("UndoLevel"),
        TextField("TableName", 20),
        TextField("Operation", 200),
        IntField("MapID"),
    });

    l << Table("UndoValuesLevel", {
        AutoIncField(),
        IntField("UndoLevel"),
        TextField("TableName", 20),
        TextField("Operation", 200),
    });

    // Template of "Undo" + level: the Controls columns with YMinimum and
    // YMaximum after XCanSame.
    l << DerivedTable(FindTableDef(TableHome::Design, QStringLiteral("Controls")), QStringLiteral("Undo"),
                      {{"YMinimum", "XCanSame"}, {"YMaximum", "YMinimum"}});

    // Template of "UndoValues" + level: the ValuesSets columns with LongName
    // after SaveFlag, narrow names and a Boolean life sign.
    l << DerivedTable(FindTableDef(TableHome::Design, QStringLiteral("ValuesSets")),
                      QStringLiteral("UndoValuesSets"), {{"LongName", "SaveFlag"}},
                      {TextField("Block", 20), TextField("ValueName", 50), BoolField("LifeSign")});

    // Template of "UndoPlc" + level: exactly the Plc columns.
    l << DerivedTable(FindTableDef(TableHome::Design, QStringLiteral("Plc")), QStringLiteral("UndoPlc"));

    return l;
}

} // namespace

const QList<TableDef> &HistoryTableDefs()
{
    static const QList<TableDef> l = BuildHistoryTableDefs();
    return l;
}

} // namespace tv
