// Memory tables of the data module: working copies and buffers shared by the
// runtime, and the lookup tables of the stored code sets.
#include "database/schema/TableCatalog.h"
#include "database/tables/CodeSets.h"
#include "database/tables/TableDefBuild.h"

namespace tv {

using namespace tabledef;

namespace {

FieldDef PlcPick() { return Label(Pick(IntField("PlcID"), "PlcT", "Name"), "Plc"); }
FieldDef SaveFlagPick(bool required = false)
{
    return Label(Pick(IntField("SaveFlag", required), "SaveFlagT", "SaveFlagStr", "SaveFlag"), "Mentés");
}

const TableDef *DesignTable(const char *table) { return FindTableDef(TableHome::Design, QString::fromLatin1(table)); }

// A memory copy of a table's rows: its stored columns, the copied ID as a
// plain integer.
TableDef Mirror(const TableDef *base, const QString &name, const QList<Move> &moves = {})
{
    return DerivedTable(base, name, moves, {IntField("ID")});
}

// How the variable lists show the ValuesSets columns they share.
void VariableLabels(TableDef &t)
{
    Replace(t, {PlcPick()});
    Relabel(t, {{"ValueName", "Érték neve"}, {"FCode", "Címtér"}, {"WordNo", "Cím"}, {"Scale", "Skála"}});
}

// EventExp with the run-time state of each condition; `notActive` marks the
// second copy, which has NotActive in place of Inactive.
TableDef EventX(const QString &name, bool notActive)
{
    TableDef t = Mirror(DesignTable("EventExp"), name,
                        {{"AlarmOn", "ID"}, {"AlarmOnPhone", "AlarmOn"}, {"AlarmOnScan", "AlarmOnPhone"}});
    Unpick(t, {"EventGroupID", "MapID"});
    Unlabel(t, {"AlarmOn"});
    InsertAfter(t, "ID", {IntField("EventXOn"), IntField("EventXOff"), BoolField("AlarmStarted"), IntField("EventID")});
    InsertAfter(t, "AlarmOffScan", {DateTimeField("AlarmTime")});
    InsertAfter(t, "MapID", {BoolField("EventStarted"), DateTimeField("EventTime")});
    InsertAfter(t, "ReCanAlarmMin", {DateTimeField("LastAlarm"), TextField("LastMsg", 512)});
    if (notActive) {
        Drop(t, {"Inactive"});
        InsertAfter(t, "EventTime", {Label(BoolField("NotActive"), "Kikapcsolva")});
    }
    return t;
}

QList<FieldDef> ValuesEditFields()
{
    return {
        PlcPick(),
        TextField("Block", 20),
        Label(IntField("FCode"), "Címtér"),
        IntField("TypeI"),
        Label(FloatField("Scale"), "Skála"),
        SaveFlagPick(),
    };
}

QList<TableDef> BuildMemoryTableDefs()
{
    QList<TableDef> l;

    // Given the Controls structure by its user at run time.
    l << Table("MemControlsT", {});

    // Current values: the variable columns the value update needs, and Value.
    TableDef now = Mirror(DesignTable("ValuesSets"), "ValuesNowT");
    Drop(now, {"LongName", "SaveLinkId1", "SaveLinkId2", "SaveLinkId3", "Minimum", "Maximum"});
    Retype(now, {TextField("Expression", 250)});
    InsertAfter(now, "ValueName", {Format(FloatField("Value"), "#0.0###")});
    VariableLabels(now);
    l << now;

    // The logged-in user, with the time the automatic log-out falls due.
    TableDef user = Mirror(DesignTable("Users"), "UserNowT", {{"Rights", "PassNev"}});
    Drop(user, {"AccessDenied"});
    Unlabel(user);
    user.fields << DateTimeField("ExpiredTime");
    l << user;

    l << EventX("EventXT", false);
    l << EventX("EventXT1", true);

    // The telephone queue: the columns of the calls done, without Done.
    TableDef calls = DerivedTable(FindTableDef(TableHome::SavedData, QStringLiteral("CallDone")), "HivasT");
    Drop(calls, {"Done"});
    calls.indexes = {
        IndexDef{QStringLiteral("IdoNdx"), {QStringLiteral("Idopont"), QStringLiteral("SMS")}, false, false}};
    l << calls;

    // Simulated values: the leading variable columns, the value and its random mode.
    TableDef sim = Mirror(DesignTable("ValuesSets"), "SimulatorT");
    Drop(sim, {"LongName"});
    DropAfter(sim, "Scale");
    VariableLabels(sim);
    Unlabel(sim, {"Scale"});
    sim.fields << FloatField("AValue") << IntField("RandomValue");
    l << sim;
    l << DerivedTable(&sim, "SimulatorCopyT");

    TableDef email = Mirror(DesignTable("Email"), "EmailTimeT");
    Retype(email, {MemoField("ToAddr")});   // not required in the copy
    Unlabel(email, {"UrlapID"});
    l << email;

    // The schedule columns of the forms.
    TableDef urlap = Mirror(DesignTable("UrLap"), "UrlapTimeT");
    Drop(urlap, {"EventId"});
    Unlabel(urlap, {"UrlapName", "Idopont", "Feljegyzes1", "Feljegyzes2", "Feljegyzes3", "Rights",
                    "TableReadOnly", "Acknowledge", "DefIntervall"});
    Unpick(urlap, {"DefIntervall", "DocFormat"});
    l << urlap;

    // New variable rows, with the number of copies to make.
    TableDef added = Mirror(DesignTable("ValuesSets"), "NewValuesT");
    Retype(added, {TextField("Expression", 16384)});
    VariableLabels(added);
    Replace(added, {SaveFlagPick(true)});
    Require(added, {"ValueName", "FCode", "WordNo", "Scale"});
    added.fields << IntField("Multi");
    l << added;

    l << Table("ModValueT", {
        FloatField("SetValue"),
        FloatField("OldValue"),
        BoolField("SetBit"),
        BoolField("OldBit"),
    });

    l << Table("ValuesEditT", ValuesEditFields());
    l << Table("SValuesEditT", ValuesEditFields());

    l << Table("GMinMaxT", {
        TextField("Grafikon", 30),
        Format(FloatField("Now"), "#0.###"),
        Format(FloatField("Maximum"), "#0.###"),
        Format(FloatField("AvgValue"), "#0.###"),
        Format(FloatField("Minimum"), "#0.###"),
        IntField("Color"),
        IntField("ValueId"),
    });

    for (const TLookupTable &t : LookupTables())
        l << LookupTableDef(t);

    return l;
}

} // namespace

const QList<TableDef> &MemoryTableDefs()
{
    static const QList<TableDef> l = BuildMemoryTableDefs();
    return l;
}

} // namespace tv
