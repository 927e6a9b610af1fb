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

// Width of a password column: whatever the Users table declares, at least 30.
int PasswordSize(const char *field)
{
    int size = 30;
    if (const TableDef *users = FindTableDef(TableHome::Design, QStringLiteral("Users")))
        if (const FieldDef *f = users->find(QString::fromLatin1(field)))
            size = qMax(size, f->size);
    return size;
}

QList<FieldDef> EventXFields(bool notActive)
{
    QList<FieldDef> f = {
        IntField("ID"),
        IntField("EventXOn"),
        IntField("EventXOff"),
        BoolField("AlarmStarted"),
        IntField("EventID"),
        BoolField("AlarmOn"),
        BoolField("AlarmOnPhone"),
        Label(IntField("AlarmOnScan"), "OnScan"),
        Label(IntField("EventGroupID"), "Esemény csoport"),
        Label(MemoField("ExpOn"), "Bekapcsolás feltétel"),
        Label(TextField("StrOn", 250), "Esemény szöveg"),
        Label(MemoField("ExpOff"), "Kikapcsolás feltétel"),
        Label(TextField("StrOff", 250), "Kikapcsoláshoz üzenet"),
        Label(BoolField("AlarmOff"), "Riaszt?"),
        BoolField("AlarmOffPhone"),
        BoolField("EventOff"),
        Label(IntField("AlarmOffScan"), "OffScan"),
        DateTimeField("AlarmTime"),
        IntField("MapID"),
        BoolField("EventStarted"),
        DateTimeField("EventTime"),
    };
    if (notActive)
        f << Label(BoolField("NotActive"), "Kikapcsolva");
    f << IntField("ReCanAlarmMin") << DateTimeField("LastAlarm") << TextField("LastMsg", 512);
    if (!notActive)
        f << BoolField("Inactive");
    return f;
}

QList<FieldDef> SimulatorFields()
{
    return {
        IntField("ID"),
        PlcPick(),
        TextField("Block", 20),
        Label(TextField("ValueName", 50), "Érték neve"),
        IntField("TypeI"),
        Label(IntField("FCode"), "Címtér"),
        Label(IntField("WordNo"), "Cím"),
        IntField("WrAddr"),
        IntField("BitNo"),
        FloatField("Scale"),
        FloatField("AValue"),
        IntField("RandomValue"),
    };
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

    l << Table("ValuesNowT", {
        IntField("ID"),
        PlcPick(),
        TextField("Block", 20),
        Label(TextField("ValueName", 50), "Érték neve"),
        Format(FloatField("Value"), "#0.0###"),
        IntField("TypeI"),
        Label(IntField("FCode"), "Címtér"),
        Label(IntField("WordNo"), "Cím"),
        IntField("WrAddr"),
        IntField("BitNo"),
        Label(FloatField("Scale"), "Skála"),
        IntField("SaveFlag"),
        TextField("Expression", 250),
        BoolField("WriteToPlc"),
        IntField("LifeSign"),
        IntField("VSize"),
        TextField("Prefix", 20),
        TextField("Suffix", 20),
        IntField("VarType"),
        IntField("Decimals"),
        BoolField("ReadOnly"),
        IntField("Rights"),
    });

    l << Table("UserNowT", {
        IntField("ID"),
        TextField("UserNev", 30),
        TextField("PassNev", PasswordSize("PassNev")),
        IntField("Rights"),
        TextField("PassNow", PasswordSize("PassNow")),
        TextField("UserGroup", 30),
        IntField("ExpiredMinutes"),
        DateTimeField("ExpiredTime"),
    });

    l << Table("EventXT", EventXFields(false));
    l << Table("EventXT1", EventXFields(true));

    l << Table("HivasT", {
        AutoIncField(),
        Format(Label(DateTimeField("Idopont"), "Időpont"), "HH:NN:SS"),
        IntField("TelefonID"),
        Label(Pick(IntField("TelefonGroupID"), "TelefonGroupT", "TelefonGroup"), "Csoport"),
        Label(TextField("Szam", 20), "Szám"),
        BoolField("SMS"),
        Label(BoolField("ClearIfDone"), "Többi szám törlése"),
        MemoField("Alarm"),
    }, {IndexDef{QStringLiteral("IdoNdx"), {QStringLiteral("Idopont"), QStringLiteral("SMS")}, false, false}});

    l << Table("SimulatorT", SimulatorFields());
    l << Table("SimulatorCopyT", SimulatorFields());

    l << Table("EmailTimeT", {
        IntField("ID"),
        Label(MemoField("ToAddr"), "Címzett"),
        Label(MemoField("Uzenet"), "Üzenet szöveg"),
        Label(Pick(IntField("MapID"), "EmailMapQ", "MapName"), "Térkép oldal"),
        Label(Pick(IntField("GrafikonID"), "EmailGraphQ", "Grafikon"), "Grafikon oldal"),
        Pick(IntField("UrlapID"), "EmailUrlapQ", "UrlapName"),
        Pick(IntField("MonitorID"), "MonitorT", "MonitorName"),
        Label(TextField("Subject", 200), "Tárgy"),
        DateTimeField("SendTime"),
        Label(BoolField("EveryHour"), "Minden órában"),
        Pick(IntField("EventGroupID"), "EventGroupT", "EventGroup"),
        Pick(IntField("SendAlarms"), "EmailAlarmOptionT", "EmailAlarmStr", "EmailAlarmID"),
    });

    l << Table("UrlapTimeT", {
        IntField("ID"),
        TextField("UrlapName", 100, true),
        Label(Pick(IntField("FrequencyOf"), "FrequencyOfT", "FrequencyOf"), "Gyakoriság"),
        DateTimeField("Idopont"),
        Label(DateTimeField("Idopont2"), "Mentés időpont 2"),
        Label(DateTimeField("Idopont3"), "Mentés időpont 3"),
        Label(DateTimeField("Idopont4"), "Mentés időpont 4"),
        Label(DateTimeField("Idopont5"), "Mentés időpont 5"),
        Label(DateTimeField("Idopont6"), "Mentés időpont 6"),
        Label(BoolField("Monday"), "Hétfő"),
        Label(BoolField("TuesDay"), "Kedd"),
        Label(BoolField("WednesDay"), "Szerda"),
        Label(BoolField("ThursDay"), "Csütörtök"),
        Label(BoolField("FriDay"), "Péntek"),
        Label(BoolField("SaturDay"), "Szombat"),
        Label(BoolField("SunDay"), "Vasárnap"),
        MemoField("Feljegyzes1"),
        MemoField("Feljegyzes2"),
        MemoField("Feljegyzes3"),
        IntField("Rights"),
        BoolField("TableReadOnly"),
        BlobField("Urlap1"),
        BlobField("Urlap2"),
        BoolField("Acknowledge"),
        IntField("DefIntervall"),
        Label(BoolField("LastUp"), "Utolsó rekord fent"),
        IntField("DocFormat"),
    });

    l << Table("NewValuesT", {
        IntField("ID"),
        PlcPick(),
        TextField("Block", 20),
        Label(TextField("ValueName", 50, true), "Érték neve"),
        Label(TextField("LongName", 200), "Hosszú név"),
        IntField("TypeI"),
        Label(IntField("FCode", true), "Címtér"),
        Label(IntField("WordNo", true), "Cím"),
        IntField("WrAddr"),
        IntField("BitNo"),
        Label(FloatField("Scale", true), "Skála"),
        SaveFlagPick(true),
        TextField("Expression", 16384),
        BoolField("WriteToPlc"),
        IntField("LifeSign"),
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
        IntField("Multi"),
    });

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
