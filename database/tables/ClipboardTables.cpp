// Tables of the designer's clipboard file and of the map block files.
#include "database/schema/TableCatalog.h"
#include "database/tables/TableDefBuild.h"

namespace tv {

using namespace tabledef;

namespace {

QList<TableDef> BuildClipboardTableDefs()
{
    QList<TableDef> l;

    // The Controls columns with Rotation after ReadOnly and YMinimum, YMaximum
    // after XCanSame; expression columns are narrow texts in this file.
    l << DerivedTable(FindTableDef(TableHome::Design, QStringLiteral("Controls")), QStringLiteral("ClipBoard"),
                      {{"Rotation", "ReadOnly"}, {"YMinimum", "XCanSame"}, {"YMaximum", "YMinimum"}},
                      {TextField("CaptionValueMin", 20), TextField("CaptionValueMax", 20),
                       TextField("Visible", 100),
                       TextField("HorizontalDim", 50), TextField("VerticalDim", 50),
                       TextField("Sebesseg", 50), TextField("Reverse", 50),
                       TextField("Minimum", 50), TextField("Maximum", 50),
                       TextField("SectorLoLo", 50), TextField("SectorLow", 50),
                       TextField("SectorHi", 50), TextField("SectorHiHi", 50),
                       TextField("Rotating", 50)});

    // Variables of a map block (dataset BlockValuesT).
    l << Table("ValuesSets", {
        AutoIncField(),
        Label(Pick(IntField("PlcID"), "PlcT", "Name"), "Plc"),
        TextField("Block", 20),
        Label(TextField("ValueName", 50), "Érték neve"),
        IntField("TypeI"),
        Label(IntField("FCode"), "Címtér"),
        Label(IntField("WordNo"), "CĂm"),
        IntField("WrAddr"),
        IntField("BitNo"),
        Label(FloatField("Scale"), "Skála"),
        Label(Pick(IntField("SaveFlag"), "SaveFlagT", "SaveFlagStr", "SaveFlag"), "Mentés"),
        Label(TextField("LongName", 200), "Hosszú név"),
        MemoField("Expression"),
        BoolField("WriteToPlc"),
        BoolField("LifeSign"),
        IntField("VSize"),
        IntField("SaveLinkId1"),
        IntField("SaveLinkId2"),
        IntField("SaveLinkId3"),
        MemoField("Minimum"),
        MemoField("Maximum"),
        TextField("Prefix", 20),
        TextField("Suffix", 20),
        IntField("VarType"),
        IntField("Decimals"),
        BoolField("ReadOnly"),
        IntField("Rights"),
    });

    // Event conditions of a map block; Id is the condition's ID in its project.
    l << Table("BlockExpression", {
        IntField("Id"),
        Label(Pick(IntField("EventGroupID"), "EventGroupT", "EventGroup"), "Esemény csoport"),
        Label(MemoField("ExpOn"), "Bekapcsolás feltétel"),
        Label(TextField("StrOn", 250), "Esemény szöveg"),
        Label(BoolField("AlarmOn"), "Riaszt?"),
        BoolField("AlarmOnPhone"),
        Label(IntField("AlarmOnScan"), "OnScan"),
        Label(MemoField("ExpOff"), "Kikapcsolás feltétel"),
        Label(TextField("StrOff", 250), "Kikapcsoláshoz üzenet"),
        Label(BoolField("AlarmOff"), "Riaszt?"),
        BoolField("AlarmOffPhone"),
        BoolField("EventOff"),
        Label(IntField("AlarmOffScan"), "OffScan"),
        Pick(IntField("MapID"), "MapsT", "MapName"),
    });

    return l;
}

} // namespace

const QList<TableDef> &ClipboardTableDefs()
{
    static const QList<TableDef> l = BuildClipboardTableDefs();
    return l;
}

} // namespace tv
