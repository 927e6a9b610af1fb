// Tables of the designer's clipboard file and of the map block files.
#include "database/schema/TableCatalog.h"
#include "database/tables/TableDefBuild.h"

namespace tv {

using namespace tabledef;

namespace {

QList<TableDef> BuildClipboardTableDefs()
{
    QList<TableDef> l;

    // The Controls columns, with their types and widths, Rotation after
    // ReadOnly and YMinimum, YMaximum after XCanSame.
    l << DerivedTable(FindTableDef(TableHome::Design, QStringLiteral("Controls")), QStringLiteral("ClipBoard"),
                      {{"Rotation", "ReadOnly"}, {"YMinimum", "XCanSame"}, {"YMaximum", "YMinimum"}});

    // Variables of a map block (dataset BlockValuesT): the variable snapshot
    // columns of the history file, shown as the variable lists show them.
    TableDef values = DerivedTable(FindTableDef(TableHome::History, QStringLiteral("UndoValuesSets")),
                                   QStringLiteral("ValuesSets"));
    Replace(values, {Label(Pick(IntField("PlcID"), "PlcT", "Name"), "Plc"),
                     Label(Pick(IntField("SaveFlag"), "SaveFlagT", "SaveFlagStr", "SaveFlag"), "Mentés")});
    Relabel(values, {{"ValueName", "Érték neve"}, {"FCode", "Címtér"}, {"WordNo", "Cím"}, {"Scale", "Skála"}});
    l << values;

    // Event conditions of a map block; Id is the condition's ID in its project.
    TableDef conditions = DerivedTable(FindTableDef(TableHome::Design, QStringLiteral("EventExp")),
                                       QStringLiteral("BlockExpression"));
    Replace(conditions, {IntField("Id")});
    Drop(conditions, {"ReCanAlarmMin", "Inactive"});
    l << conditions;

    return l;
}

} // namespace

const QList<TableDef> &ClipboardTableDefs()
{
    static const QList<TableDef> l = BuildClipboardTableDefs();
    return l;
}

} // namespace tv
