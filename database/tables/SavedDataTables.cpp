// Tables of the saved-data database: logs, queues, chart definitions and the
// template of the per-stack tables.
#include "database/schema/TableCatalog.h"
#include "database/tables/TableDefBuild.h"

namespace tv {

using namespace tabledef;

namespace {

// Each entry pairs a table name with its columns. The name is the key that dataset creation asks
// for, so renaming one here without changing the matching call makes creation throw. Label adds
// the Hungarian caption of a field, and Pick names the dataset and columns its choices come from.
QList<TableDef> BuildSavedDataTableDefs()
{
    QList<TableDef> l;

    // EventsT and EventQ both take their columns from this entry, so a change here reaches the
    // table and the partial query alike.
    l << Table("Events", {
        AutoIncField(),
        DateTimeField("ATime"),
        MemoField("EventStr"),
        Label(Pick(IntField("EventGroupID"), "EventGroupT", "EventGroup"), "Esemény csoport"),
        IntField("EventExpID"),
        DateTimeField("Acknowledge"),
        IntField("AckUser"),
        BoolField("Alarm"),
        BoolField("ItIsOn"),
        IntField("LinkID"),
    });

    // AlarmsT sorts by Idopont, newest first, so that column must keep its name.
    l << Table("Alarms", {
        AutoIncField(),
        Label(DateTimeField("Idopont"), "Időpont"),
        Label(MemoField("Message2"), "Üzenet"),
        BoolField("Alarm"),
        Label(BoolField("Acknowledge"), "Nyugta"),
        IntField("UserId"),
        IntField("EventID"),
    });

    // UserEventT sorts by Idopont in descending order and depends on that column name.
    l << Table("UserEvent", {
        AutoIncField(),
        Label(DateTimeField("Idopont"), "Időpont"),
        IntField("UserID"),
        MemoField("UserEvent"),
    });

    // Done calls and messages; the telephone queue HivasT has these columns
    // but Done.
    l << Table("CallDone", {
        AutoIncField(),
        Format(Label(DateTimeField("Idopont"), "Időpont"), "HH:NN:SS"),
        IntField("TelefonID"),
        Label(Pick(IntField("TelefonGroupID"), "TelefonGroupT", "TelefonGroup"), "Csoport"),
        Label(TextField("Szam", 20), "Szám"),
        BoolField("SMS"),
        Label(BoolField("ClearIfDone"), "Többi szám törlése"),
        MemoField("Alarm"),
        BoolField("Done"),
    });

    // Shared by SentEmailT and SentEmailQ. ToAddr is the one field marked as required.
    l << Table("SentEmail", {
        AutoIncField(),
        Label(Required(MemoField("ToAddr")), "Címzett"),
        Label(MemoField("Uzenet"), "Üzenet szöveg"),
        Label(TextField("Subject", 200), "Tárgy"),
        DateTimeField("SendTime"),
        BoolField("Processed"),
        MemoField("SentFiles"),
    });

    // Tree holds the id of another chart and shows its name, both read from TreeGrafQ, so only
    // root charts other than chart 1 are offered as parents. Intervallum likewise shows IdoStr and
    // stores IdoValue from the memory table IntervallT. The SQL of EmailGraphQ and TreeGrafQ names
    // the columns Rights, Tree and ID as plain text, and GrafikonT sorts by GIndex, so renaming
    // any of these means changing those strings too.
    l << Table("Grafikon", {
        AutoIncField(),
        TextField("Grafikon", 30),
        Pick(IntField("Tree"), "TreeGrafQ", "grafikon", "id"),
        DateTimeField("StartTime"),
        DateTimeField("EndTime"),
        Pick(FloatField("Intervallum"), "IntervallT", "IdoStr", "IdoValue"),
        IntField("Rights"),
        FloatField("MinimumLeft"),
        FloatField("MaximumLeft"),
        FloatField("MinimumRight"),
        FloatField("MaximumRight"),
        BoolField("Dim3"),
        Label(IntField("BackGroundColor"), "Háttér"),
        Label(IntField("ForeColor"), "Betűszín"),
        BoolField("Trend"),
        // Offers the lines of the chart itself: the chart page builds that list.
        IntField("EmphaSized"),
        BoolField("OnlyTreeRoot"),
        IntField("GIndex"),
        Label(IntField("GridColor"), "Rács szín jobb lépték"),
        Label(IntField("GridLeftColor"), "Rács szín bal"),
        BoolField("MinMax"),
    });

    // GrafikonID ties a line to its chart through the master link of GrafikonLinesT, and LIndex
    // gives the order within the chart. EmphaSized is a yes/no flag here, while the field of the
    // same name in Grafikon is an integer. ValueName is marked as calculated, so its text has to
    // be supplied by code and is not a stored column.
    l << Table("GrafikonLines", {
        AutoIncField(),
        IntField("GrafikonID"),
        IntField("ValueID"),
        Label(IntField("Color"), "Szín"),
        Label(IntField("LineStyle"), "Stílus"),
        Label(IntField("LineWidth"), "Szélesség"),
        Label(IntField("PointStyle"), "Pontok"),
        IntField("LIndex"),
        BoolField("LeftAxis"),
        BoolField("Visible"),
        FloatField("Offset"),
        BoolField("Smooth"),
        FloatField("TimeOffset"),
        BoolField("EmphaSized"),
        IntField("Average"),
        BoolField("Stair"),
        BoolField("Invert"),
        IntField("GStyle"),
        Calculated(TextField("ValueName", 100)),
    });

    // Used by WeatherT and WeatherQ. WeatherT filters on ID=1, so the current weather is expected
    // in the row with that key. The forecast codes are floating-point fields, like the
    // temperatures beside them.
    l << Table("Weather", {
        AutoIncField(),
        Label(DateTimeField("Idopont"), "Időpont"),
        Label(FloatField("Chill"), "Hőérzet"),
        Label(FloatField("Direction"), "Szél irány"),
        Label(FloatField("Speed"), "Szél sebesség"),
        Label(FloatField("Humidity"), "Páratartalom"),
        Label(FloatField("Visibility"), "Láthatóság"),
        Label(FloatField("Pressure"), "Légnyomás"),
        FloatField("Rising"),
        Label(DateTimeField("Sunrise"), "Napkelte"),
        Label(DateTimeField("Sunset"), "Napnyugta"),
        Label(FloatField("Temp"), "Hőmérséklet"),
        FloatField("ForeCastTodayLow"),
        FloatField("ForeCastToDayHigh"),
        FloatField("ForeCastTodayCode"),
        FloatField("ForeCastTomorowLow"),
        FloatField("ForeCastTomorowHigh"),
        FloatField("ForeCastTomorowCode"),
    });

    // Three datasets share this entry: WeatherCodeT, TodayImgT and TomorrowImgT. Kod is an integer
    // while the forecast codes in Weather are floating-point, so code that matches the two has to
    // convert.
    l << Table("WeatherCode", {
        AutoIncField("Id"),
        IntField("Kod"),
        TextField("Leiras", 40),
        BlobField("Kep"),
    });

    // Grafikon is a flag in this table, not the chart name that the same word stands for in the
    // table Grafikon.
    l << Table("PopupPos", {
        AutoIncField(),
        BoolField("Grafikon"),
        IntField("MapOrVarId"),
        IntField("X"),
        IntField("Y"),
        Label(IntField("Width"), "szélesség"),
        Label(IntField("Height"), "Magasság"),
        FloatField("Intervall"),
    });

    // Template of the "stackt" + StackT.ID tables.
    l << Table("StackValuesT", {
        AutoIncField("id"),
        DateTimeField("Idopont"),
        FloatField("KeyValue"),
        FloatField("Value0"),
        FloatField("Value1"),
        FloatField("Value2"),
        FloatField("Value3"),
        FloatField("Value4"),
        FloatField("Value5"),
        FloatField("Value6"),
        FloatField("Value7"),
        FloatField("Value8"),
        FloatField("Value9"),
    });

    // The two bounds have the same floating-point type as KeyValue in the stack tables, so they
    // compare without conversion.
    l << Table("StackFilterT", {
        AutoIncField("id"),
        FloatField("StartKeyValue"),
        FloatField("EndKeyValue"),
    });

    return l;
}

} // namespace

// The list is built on the first call and then kept until the program ends. Because it is const
// and never rebuilt, references and pointers to its entries stay valid, and every caller sees the
// same definitions. C++ also guarantees that the static is initialised once, even if several
// threads make the first call together.
const QList<TableDef> &SavedDataTableDefs()
{
    static const QList<TableDef> l = BuildSavedDataTableDefs();
    return l;
}

} // namespace tv
