// Tables of the history (undo) database. The snapshot templates carry the
// columns of the design tables they copy, so they are derived from those
// declarations rather than listed again.
#include "database/schema/TableCatalog.h"
#include "database/tables/TableDefBuild.h"

namespace tv {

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

    // Template of "UndoEvents" + level: the EventExp columns, taken with a
    // map step that also adds conditions (a block load).
    l << DerivedTable(FindTableDef(TableHome::Design, QStringLiteral("EventExp")), QStringLiteral("UndoEventExp"));

    return l;
}

} // namespace

const QList<TableDef> &HistoryTableDefs()
{
    static const QList<TableDef> l = BuildHistoryTableDefs();
    return l;
}

} // namespace tv
