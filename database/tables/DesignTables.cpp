// The design database: the project's configuration tables. Each declaration
// is the table's only column list; datasets, synchronisation, grids and the
// record editor read it from here.
//
// Pick lists are data fields that name the dataset, key column and shown
// column(s) grids offer (lookupDataSet/lookupKeyFields/lookupResultField with
// keyFields = the field itself); lookup fields are the dataset's not stored
// columns.

#include "database/schema/TableCatalog.h"

namespace tv {

namespace {

// Wide enough for the salted password hash together with its salt.
constexpr int kPasswordHashWidth = 255;

// The lists come in by value and are moved into the definition, so the long field lists below are
// not copied a second time. Leaving out `indexes` declares a table with none, as all but
// ValuesSets do.
TableDef Table(const char *name, QList<FieldDef> fields, QList<IndexDef> indexes = {})
{
    TableDef t;
    t.name = QString::fromLatin1(name);
    t.fields = std::move(fields);
    t.indexes = std::move(indexes);
    return t;
}

// Like the other helpers, this takes a field by value and returns the changed copy, so calls can
// be nested in one expression: Pick(Label(IntField(...), ...), ...). It sets only the caption; the
// field's name, which filters, sorts and SQL use, stays as it was.
FieldDef Label(FieldDef f, const char *label)
{
    // The captions are Hungarian and hold accented letters, unlike the plain ASCII table and field
    // names that go through fromLatin1. Read as Latin-1, the two UTF-8 bytes of "é" would turn
    // into two wrong characters.
    f.displayLabel = QString::fromUtf8(label);
    return f;
}

// Sets the flag on a field that is already built, so it can be wrapped around a builder call and
// then inside Label, as the ToAddr column of Email does.
FieldDef Required(FieldDef f)
{
    f.required = true;
    return f;
}

// The column stores `key` of `dataSet`; grids offer `shown` (fields joined by ";").
FieldDef Pick(FieldDef f, const char *dataSet, const char *shown, const char *key)
{
    f.lookupDataSet = QString::fromLatin1(dataSet);
    f.lookupResultField = QString::fromLatin1(shown);
    f.lookupKeyFields = QString::fromLatin1(key);
    // The field is its own key: the value stored in this row is what is searched for in `key` of
    // the dataset. The kind is left alone, so the column remains a stored one. Label does not
    // touch the name, so Pick and Label can be nested in either order.
    f.keyFields = f.name;
    return f;
}

// A not stored column: dataSet.Lookup(lookupKey, this row's keyField, result).
FieldDef Lookup(FieldDef shape, const char *dataSet, const char *keyField,
                const char *lookupKey, const char *result)
{
    // Pick takes the shown column before the key, while Lookup takes the key before the result, so
    // the last two arguments change places here.
    FieldDef f = Pick(std::move(shape), dataSet, result, lookupKey);
    f.kind = FieldKind::Lookup;
    // This has to come after Pick, which has just set keyFields to the column's own name. For the
    // Plc column of ValuesSets the key becomes PlcID: a row with PlcID 3 shows the Name of the
    // PlcT row whose ID is 3.
    f.keyFields = QString::fromLatin1(keyField);
    return f;
}

// Appends one declaration per table. Field order counts, because the datasets take their columns
// in this order. Names count too: CreateDesignDataSets asks for tables by text, and filters, sorts
// and link fields repeat column names as text, so the compiler does not notice when a rename here
// leaves one of them behind. Pick lists name datasets such as "MapsT" or "EmailMapQ", not tables.
QList<TableDef> BuildDesignTables()
{
    QList<TableDef> l;
    // CommTypeI holds a TCommType code, so one row has columns for serial and for network
    // connections side by side. MDHalf concerns only the spaces for which TFCode::IsMdSpace is
    // true, FCode 7 and 11, whose word addresses are doubled when it is set; addresses in the
    // other spaces are left as they are.
    l << Table("Plc", {
        AutoIncField(),
        Label(TextField("Name", 20), "Plc neve"),
        IntField("CommTypeI"),
        Label(TextField("IP", 20), "IP cím"),
        Label(TextField("Port", 20), "IP Port(502)"),
        Label(TextField("Serial", 6), "Soros port"),
        IntField("Baudrate"),
        IntField("Stopbits"),
        IntField("DataBits"),
        IntField("Parity"),
        Label(IntField("Address"), "Slave Address"),
        TextField("Manufacturer", 30),
        Label(IntField("RegOffs"), "Bázis cím"),
        IntField("MaxRegNo"),
        Label(IntField("TimeOut"), "TimeOut(ms)"),
        Label(IntField("ClockRegister"), "Idő feltöltés MW"),
        Label(BoolField("ClockBCD"), "Idő BCDben"),
        BoolField("ClockAllMinutes"),
        BoolField("ClockWithHolidays"),
        Label(IntField("BellRegister"), "Hiba feltöltés MW"),
        BoolField("Master"),
        Label(IntField("ALarmOut"), "Riasztás mp."),
        BoolField("DWordOrderLH"),
        IntField("MerkerOffs"),
        IntField("InputBitOffs"),
        IntField("InputRegOffs"),
        IntField("GCT"),
        IntField("DNA"),
        IntField("DA1"),
        IntField("DA2"),
        IntField("SNA"),
        IntField("SA1"),
        IntField("SA2"),
        BoolField("MDHalf"),
        IntField("SingleOrderLH"),
        MemoField("URLGetDevices"),
        MemoField("URLGetCurrentValues"),
        TextField("Token", 100),
        TextField("CompanyName", 100),
        TextField("CompanyID", 100),
    });
    // TypeI, FCode, SaveFlag and VarType hold codes from CodeSets.h. A VarType of -3, for example,
    // is a decimal number with two decimals, since DecimalsOf computes 3 - 1. VSize gives the byte
    // length of String values, whose size does not follow from TypeI. Plc at the end is a lookup
    // column and is not stored; PlcID is the stored link. PlcID, FCode, WordNo and BitNo are
    // repeated in ValuesSetsSort, and the saving columns in the list for SavedFieldsT, so a rename
    // has to reach those places as well.
    l << Table("ValuesSets", {
        AutoIncField(),
        IntField("PlcID"),
        TextField("Block", 20),
        Label(TextField("ValueName", 50), "Változónév"),
        Label(TextField("LongName", 200), "Hosszú név"),
        IntField("TypeI"),
        IntField("FCode"),
        IntField("WordNo"),
        IntField("WrAddr"),
        IntField("BitNo"),
        FloatField("Scale"),
        IntField("SaveFlag"),
        MemoField("Expression"),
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
        Lookup(TextField("Plc", 20), "PlcT", "PlcID", "ID", "Name"),
    }, {IndexDef{QStringLiteral("ValuesNdx"), {QStringLiteral("Block"), QStringLiteral("ValueName")}, true, false}});
    // The columns of the two trees run in parallel under the prefixes Tree and GrafTree, so a
    // change to one group usually has a counterpart in the other. Felbontas is an integer here,
    // while the column of the same name in the Felbontas table is text of 20 characters. Names are
    // used exactly as spelled, including EventsTabsVisibleUneder90; another spelling would be
    // another column.
    l << Table("Settings", {
        AutoIncField(),
        BoolField("SpeechFunction"),
        TextField("SpeechEngine", 50),
        IntField("SpeechSpeed"),
        IntField("SpeechVolume"),
        IntField("SpeechPitch"),
        IntField("Zoom"),
        IntField("Felbontas"),
        FloatField("ScanTimeSec"),
        IntField("MapPagesErth"),
        BoolField("PlcStatusPanel"),
        BoolField("UserEnterNeed"),
        BoolField("UsersEditUsers"),
        TextField("SmtpServer", 50),
        TextField("SmtpPort", 20),
        TextField("SmtpUser", 100),
        TextField("SmtpPwd", 50),
        IntField("SmtpTimeOut"),
        IntField("Tree"),
        IntField("TreeLeft"),
        IntField("TreeTop"),
        IntField("TreeWidth"),
        IntField("TreeHeight"),
        BoolField("TreeSizing"),
        TextField("TreeFont", 128),
        TextField("MapPagesFont", 128),
        IntField("GrafTree"),
        IntField("GrafTreeLeft"),
        IntField("GrafTreeTop"),
        IntField("GrafTreeWidth"),
        IntField("GrafTreeHeight"),
        TextField("GrafTreeFont", 128),
        TextField("GrafPagesFont", 128),
        IntField("GrafPagesErth"),
        BoolField("GrafTreeSizing"),
        BoolField("AlarmsBelowTree"),
        BoolField("GsmModemReset"),
        BoolField("GsmModem"),
        TextField("GsmOff", 32),
        TextField("GsmOn", 32),
        TextField("GsmResetInit", 32),
        BoolField("GrafTreeEqualMap"),
        TextField("AlarmSound", 255),
        IntField("AlarmSoundRepeat"),
        TextField("EventSound", 255),
        IntField("EventSoundRepeat"),
        BoolField("AlarmNino"),
        BoolField("EventBeep"),
        MemoField("AcknoledgeEvent"),
        IntField("GsmModemAudCh"),
        IntField("SmsLength"),
        BoolField("EventsBelowTree"),
        TextField("AlarmFont", 128),
        BoolField("NoCloseUnder90"),
        BoolField("QuestionBeforeClose"),
        Label(BoolField("NotAlarmWindow"), "Nincs riasztás ablak"),
        Label(BoolField("AlarmWindowStayOnTop"), "Riasztás ablak felül"),
        IntField("Monitors"),
        BoolField("OnlyMapsAndGraphs"),
        BoolField("NoMailInAdmin"),
        FloatField("PlcStatError"),
        IntField("RestartHours"),
        TextField("SmtpLocalPort", 20),
        TextField("SmtpHdrFrom", 100),
        BoolField("SeeMeSms"),
        TextField("SeeMeKey", 50),
        TextField("SeeMeUrl", 50),
        BoolField("EventsTabsVisibleUneder90"),
    });
    // Rights and Tree are read by the queries of the design datasets. A null in Rights means
    // EmailMapQ lists the page at any user level, and a null in Tree marks a page that TreeMapsQ
    // may offer as a parent. A default of 0 in either column would therefore not mean the same as
    // leaving it empty. MapIndex is the column MapsSort orders by.
    l << Table("Maps", {
        AutoIncField(),
        Label(TextField("MapName", 50), "Térképlap neve"),
        Label(IntField("Color"), "Háttér"),
        Label(TextField("UserGroup", 30), "Felhasználói csoport"),
        Label(IntField("Rights"), "Jogosultság"),
        Label(BoolField("OnlyPopup"), "Csak felbukkanó"),
        Label(BoolField("OnlyTreeRoot"), "Csak főfa"),
        BoolField("Modal"),
        Label(IntField("Width"), "szélesség"),
        Label(IntField("Height"), "Magasság"),
        IntField("X"),
        IntField("Y"),
        IntField("MapIndex"),
        Label(IntField("Tree"), "Főfa alatt"),
        BoolField("NoClosePopup"),
    });
    // One wide row serves all control kinds, and the first character of ControlType decides how
    // some columns are read. ClickOperation 3 opens a map on a button ('3') but a URL on other
    // objects; DisplayContent 1 adds the unit to a value display and picks the image by value on
    // an image. Check the kind before reading such a code. Visible, Minimum and Maximum are memo
    // text, whereas XMinimum and ColorValueMin are numbers. Intervall holds the TIntervall
    // numbers, which are compared as keys, so 0.0824 must not be rounded or worked out again.
    l << Table("Controls", {
        AutoIncField(),
        Label(IntField("MapID"), "Térkép ID"),
        IntField("Xpoz"),
        IntField("YPoz"),
        Label(IntField("Width"), "Szélesség"),
        Label(IntField("Height"), "Magasság"),
        Label(TextField("ControlType", 10), "Vezérlő típus"),
        Label(IntField("DisplayContent"), "Kijelzés"),
        Label(MemoField("Caption"), "Szöveg"),
        MemoField("CaptionValue"),
        Label(MemoField("CaptionValueMin"), "Minimum érték"),
        Label(MemoField("CaptionValueMax"), "Maximum érték"),
        Label(TextField("FontName", 50), "Font"),
        Label(IntField("FontSize"), "Font méret"),
        Label(BoolField("Bold"), "Félkövér"),
        Label(BoolField("Italic"), "Dőlt"),
        Label(MemoField("Visible"), "Látható"),
        MemoField("Rotation"),
        Label(MemoField("Blink"), "Villog"),
        Label(BoolField("Transparent"), "Átlátszó"),
        Label(BoolField("ReadOnly"), "Csak olvasható"),
        Label(IntField("Rights"), "Jogok"),
        Label(IntField("Alignment"), "Igazítás"),
        IntField("Color1"),
        IntField("Color2"),
        IntField("Color3"),
        IntField("Color4"),
        Label(MemoField("ColorValue"), "Szín érték"),
        Label(FloatField("ColorValueMin"), "Szín érték minimum"),
        Label(FloatField("ColorValueMax"), "Szín érték maximum"),
        Label(IntField("ColorSchema"), "Színséma"),
        Label(TextField("EloTag", 20), "Előtag"),
        Label(TextField("UtoTag", 20), "Utótag"),
        Label(TextField("Fejlec", 50), "Fejléc"),
        Label(IntField("Font2Size"), "Font2 méret"),
        Label(TextField("HorizontalDim", 100), "Vízszintes dimenzió"),
        Label(TextField("VerticalDim", 100), "Függőleges dimenzió"),
        FloatField("XMinimum"),
        FloatField("XMaximum"),
        MemoField("YMinimum"),
        MemoField("YMaximum"),
        FloatField("XIncrement"),
        BoolField("XDateTime"),
        BoolField("XCanSame"),
        FloatField("YIncrement"),
        BoolField("YDateTime"),
        Label(TextField("Sebesseg", 100), "Sebesség"),
        Label(TextField("Reverse", 100), "Fordított irány"),
        Label(IntField("Decimals"), "Tizedesek"),
        Label(MemoField("Files"), "Kép fájlok"),
        Label(FloatField("StartAngle"), "Start szög"),
        Label(FloatField("EndAngle"), "Vég szög"),
        Label(MemoField("Minimum"), "Megadható minimum"),
        Label(MemoField("Maximum"), "Megadható maximum"),
        IntField("Zorder"),
        IntField("PopupMap"),
        IntField("GrafikonID"),
        IntField("ClickOperation"),
        BoolField("Karima"),
        IntField("PointerType"),
        IntField("PointerLength"),
        BoolField("Sectors"),
        IntField("SectorColorLoLo"),
        IntField("SectorColorLow"),
        IntField("SectorColorMed"),
        IntField("SectorColorHi"),
        IntField("SectorColorHiHi"),
        MemoField("SectorLoLo"),
        MemoField("SectorLow"),
        MemoField("SectorHi"),
        MemoField("SectorHiHi"),
        BoolField("CenterVisible"),
        BoolField("ScaleTicks"),
        IntField("MajorTicks"),
        IntField("MinorTicks"),
        MemoField("Rotating"),
        TextField("FixToresPont", 20),
        IntField("ParentID"),
        IntField("ParentPageIndex"),
        FloatField("Intervall"),
        TextField("Hint", 250),
        IntField("Flow"),
        BoolField("Mozaik"),
        IntField("ControlType2"),
        IntField("PageIndex"),
        IntField("ValueFormat"),
        Label(IntField("CaptionSchemaID"), "SzövegID"),
        BoolField("AllPage"),
        IntField("EventViewID"),
        BoolField("CaptionToColor"),
        IntField("ReceptID"),
        IntField("SaveReceptID"),
        IntField("UrlapID"),
        TextField("BtnFejlec", 50),
        BoolField("NoFrame"),
        BoolField("AutoSize"),
        BoolField("Hexa"),
        IntField("Gradient0"),
        IntField("Gradient45"),
        IntField("Gradient90"),
        IntField("Gradient135"),
        IntField("Gradient180"),
        IntField("Gradient225"),
        IntField("Gradient270"),
        IntField("Gradient315"),
        MemoField("URL"),
        IntField("PopupGrafikonID"),
        IntField("MouseCursor"),
        BoolField("CaptionToPopup"),
        IntField("TextAlignment"),
        BoolField("VarPoz"),
        BoolField("VarSize"),
        MemoField("VarXPoz"),
        MemoField("VarYPoz"),
        MemoField("VarWidth"),
        MemoField("VarHeight"),
        BoolField("RowByRow"),
        IntField("RowSettings"),
        IntField("ALevel"),
        BoolField("VarsInBlock"),
    });
    // Four families of twelve integer columns, numbered 0 to 11, make 48 columns, followed by
    // eight floats numbered 1 to 8. Code that puts a column name together from a number has to
    // respect the different bases: Back0 exists, Exchange0 does not.
    l << Table("ColorSchema", {
        AutoIncField(),
        TextField("SchemaName", 50),
        IntField("Back0"),
        IntField("Back1"),
        IntField("Back2"),
        IntField("Back3"),
        IntField("Back4"),
        IntField("Back5"),
        IntField("Back6"),
        IntField("Back7"),
        IntField("Back8"),
        IntField("Back9"),
        IntField("Back10"),
        IntField("Back11"),
        IntField("Font0"),
        IntField("Font1"),
        IntField("Font2"),
        IntField("Font3"),
        IntField("Font4"),
        IntField("Font5"),
        IntField("Font6"),
        IntField("Font7"),
        IntField("Font8"),
        IntField("Font9"),
        IntField("Font10"),
        IntField("Font11"),
        IntField("BackTwo0"),
        IntField("BackTwo1"),
        IntField("BackTwo2"),
        IntField("BackTwo3"),
        IntField("BackTwo4"),
        IntField("BackTwo5"),
        IntField("BackTwo6"),
        IntField("BackTwo7"),
        IntField("BackTwo8"),
        IntField("BackTwo9"),
        IntField("BackTwo10"),
        IntField("BackTwo11"),
        IntField("ForeTwo0"),
        IntField("ForeTwo1"),
        IntField("ForeTwo2"),
        IntField("ForeTwo3"),
        IntField("ForeTwo4"),
        IntField("ForeTwo5"),
        IntField("ForeTwo6"),
        IntField("ForeTwo7"),
        IntField("ForeTwo8"),
        IntField("ForeTwo9"),
        IntField("ForeTwo10"),
        IntField("ForeTwo11"),
        IntField("MaxColors"),   // 2..10
        FloatField("Exchange1"),
        FloatField("Exchange2"),
        FloatField("Exchange3"),
        FloatField("Exchange4"),
        FloatField("Exchange5"),
        FloatField("Exchange6"),
        FloatField("Exchange7"),
        FloatField("Exchange8"),
    });
    // ColorSchemaID stores the ID of a colour schema while grids show its SchemaName, so renaming
    // a schema needs no change in these rows.
    l << Table("CaptionSchema", {
        AutoIncField(),
        Label(TextField("CaptionName", 50), "Szöveg azonosító"),
        Label(MemoField("Caption"), "Szöveg"),
        Pick(Label(IntField("ColorSchemaID"), "Színséma"), "ColorSchemaT", "SchemaName", "ID"),
    });
    // PassNev and PassNow share one width constant because they come to hold the same value; a
    // narrower column could not take the full hash with its salt, and a cut hash no longer matches
    // its password. AccessDenied is what the filter of UserT tests, so a denied user does not
    // appear in that dataset although the row is still in the table.
    l << Table("Users", {
        AutoIncField(),
        Label(TextField("UserNev", 30), "Felhasználó"),
        Label(TextField("PassNev", kPasswordHashWidth), "Jelszó"),
        // Holds the same value as PassNev once a password is set.
        TextField("PassNow", kPasswordHashWidth),
        Label(IntField("Rights"), "Jogosultság"),
        Label(TextField("UserGroup", 30), "Felhasználói csoport"),
        Label(IntField("ExpiredMinutes"), "Kiléptetés"),
        Label(BoolField("AccessDenied"), "Tiltott"),
    });
    // The group is a text of 30 characters here, in Users and in Maps. Keep the three widths
    // equal, or a name that fits in one table may not fit in another.
    l << Table("UserGroups", {
        AutoIncField(),
        Label(TextField("UserGroup", 30), "Felhasználói csoport"),
    });
    l << Table("Felbontas", {
        AutoIncField(),
        TextField("Felbontas", 20),
        IntField("Width"),
        IntField("Height"),
    });
    // The dataset over this table is ImageT; Picture is the name of both the table and its blob
    // column.
    l << Table("Picture", {
        AutoIncField(),
        BlobField("Picture"),
        TextField("FileName", 240),
        TextField("Directory", 240),
    });
    // Hivas and SMS are set once for the group. The rows of Telefon2 show them through lookup
    // columns of the same names, so renaming either one here breaks those lookups.
    l << Table("TelefonGroup", {
        AutoIncField(),
        Label(TextField("TelefonGroup", 20), "Csoport"),
        Label(BoolField("Hivas"), "Hivás"),
        BoolField("SMS"),
        BoolField("SMSAll"),
    });
    // Hivas and SMS are not stored here: a number with TelefonGroupID 2 shows the values of group
    // 2, and moving it to another group changes both. To change them, edit the group. TelefonSort
    // uses TelefonGroupID and then Prioritas, which orders the numbers within their group.
    l << Table("Telefon2", {
        AutoIncField(),
        Pick(Label(IntField("TelefonGroupID"), "Csoport"), "TelefonGroupT", "TelefonGroup", "ID"),
        Label(IntField("Prioritas"), "Prioritás"),
        Label(TextField("Szam", 20), "Szám"),
        Label(IntField("Kiserlet"), "Kísérlet"),
        Label(IntField("Varakozas"), "Várakozás"),
        Lookup(BoolField("Hivas"), "TelefonGroupT", "TelefonGroupID", "ID", "Hivas"),
        Lookup(BoolField("SMS"), "TelefonGroupT", "TelefonGroupID", "ID", "SMS"),
    });
    // Each row joins one event group to one phone group, so either side can have several partners.
    // TelEventLinkT follows TelefonGroupT through TelefonGroupID and so shows the links of the
    // current phone group.
    l << Table("TelEventLink", {
        AutoIncField(),
        Pick(Label(IntField("EventGroupID"), "Esemény csoport"), "EventGroupT", "EventGroup", "ID"),
        Pick(Label(IntField("TelefonGroupID"), "Csoport"), "TelefonGroupT", "TelefonGroup", "ID"),
        BoolField("Active"),
    });
    l << Table("EventGroup", {
        AutoIncField(),
        Label(TextField("EventGroup", 40), "Esemény csoport"),
    });
    // The columns come in pairs for switching on and switching off. AlarmOn and AlarmOff carry the
    // same caption, so tell them apart by field name. ExpOn is also the text that the EventId pick
    // list of UrLap shows.
    l << Table("EventExp", {
        AutoIncField(),
        Pick(Label(IntField("EventGroupID"), "Esemény csoport"), "EventGroupT", "EventGroup", "ID"),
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
        Pick(IntField("MapID"), "MapsT", "MapName", "ID"),
        IntField("ReCanAlarmMin"),
        BoolField("Inactive"),
    });
    // Recept and SaveRecept refer to each other. The master link runs through SaveRecept.ReceptID;
    // SaveReceptID in this table is a plain integer that no dataset link uses.
    l << Table("Recept", {
        AutoIncField(),
        TextField("Recept", 50, true),
        IntField("SaveReceptID"),
    });
    l << Table("ReceptVar", {
        AutoIncField(),
        IntField("ReceptID", true),
        IntField("VarID", true),
    });
    l << Table("SaveRecept", {
        AutoIncField(),
        IntField("ReceptID"),
        Label(TextField("Nev", 100, true), "Név"),
        Label(DateTimeField("Idopont", true), "Időpont"),
        Label(TextField("Megjegyzes", 255), "Megjegyzés"),
    });
    // The pick list shows two columns, Block and ValueName, and stores the variable's ID. AValue
    // is text, so variables of different value types can share the one column; a numeric value has
    // to be converted on the way in and out.
    l << Table("SaveReceptVar", {
        AutoIncField(),
        IntField("SaveReceptID", true),
        Pick(IntField("VarID", true), "ValuesSetsT", "Block;ValueName", "ID"),
        Label(TextField("AValue", 250), "Érték"),
    });
    // The page and form lists come from EmailMapQ and EmailUrlapQ, not from MapsT and UrLapT, so
    // the choice is limited to what :userrights allows. SendAlarms picks from a table whose key
    // column is EmailAlarmID, not ID as in the other lists here.
    l << Table("Email", {
        AutoIncField(),
        Label(Required(MemoField("ToAddr")), "Címzett"),
        Label(MemoField("Uzenet"), "Üzenet szöveg"),
        Pick(Label(IntField("MapID"), "Térkép oldal"), "EmailMapQ", "MapName", "ID"),
        Pick(Label(IntField("GrafikonID"), "Grafikon oldal"), "EmailGraphQ", "Grafikon", "ID"),
        Pick(Label(IntField("UrlapID"), "Űrlap"), "EmailUrlapQ", "UrlapName", "ID"),
        Pick(IntField("MonitorID"), "MonitorT", "MonitorName", "ID"),
        Label(TextField("Subject", 200), "Tárgy"),
        DateTimeField("SendTime"),
        Label(BoolField("EveryHour"), "Minden órában"),
        Pick(IntField("EventGroupID"), "EventGroupT", "EventGroup", "ID"),
        Pick(IntField("SendAlarms"), "EmailAlarmOptionT", "EmailAlarmStr", "EmailAlarmID"),
    });
    // Up to six times fit in one row, and the first is plain Idopont: there is no Idopont1, so a
    // loop over the numbers has to treat the first one apart. Rights follows the same rule as in
    // Maps, where null passes at any level in EmailUrlapQ. EventId stores the ID of an EventExp
    // row and shows its condition text.
    l << Table("UrLap", {
        AutoIncField(),
        Label(TextField("UrlapName", 100, true), "Úrlap neve"),
        Pick(Label(IntField("FrequencyOf"), "Gyakoriság"), "FrequencyOfT", "FrequencyOf", "ID"),
        Label(DateTimeField("Idopont"), "Mentés időpont 1"),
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
        Label(MemoField("Feljegyzes1"), "Feljegyzés1"),
        Label(MemoField("Feljegyzes2"), "Feljegyzés2"),
        Label(MemoField("Feljegyzes3"), "Feljegyzés3"),
        Label(IntField("Rights"), "Jogok"),
        Label(BoolField("TableReadOnly"), "Táblázat csak olvasható"),
        BlobField("Urlap1"),
        BlobField("Urlap2"),
        Label(BoolField("Acknowledge"), "Nyugtázás szükséges"),
        Pick(Label(IntField("DefIntervall"), "Idő intervallum"), "UrlapIntervallT", "UrlapIntervall", "ID"),
        Label(BoolField("LastUp"), "Utolsó rekord fent"),
        Pick(IntField("DocFormat"), "DocFormatT", "DocFormat", "ID"),
        Pick(IntField("EventId"), "EventExpT", "ExpOn", "ID"),
    });
    // FieldType holds TUrlapFieldType codes, which are not the TypeI codes of ValuesSets: 5 is
    // String here but a signed 32-bit integer there. Convert between the two instead of copying
    // the number. Filter holds a TUrlapFilter code. UrLapListSort orders by UrlapID and then
    // FIndex, so FIndex sets the order of the items within one form.
    l << Table("UrlapList", {
        AutoIncField(),
        Label(IntField("UrlapID"), "Űrlap"),
        Pick(Label(IntField("VarID"), "Betöltendő változó"), "ValuesSetsT", "LongName", "ID"),
        Label(TextField("Question", 100), "Kérdés az adat elé"),
        Label(TextField("Header", 20), "Fejléc a listán"),
        Pick(Label(IntField("FieldType"), "Mező típus"), "FieldTypeT", "FieldType", "ID"),
        Label(IntField("FieldSize"), "Stringhossz"),
        Pick(Label(IntField("Filter"), "Szűrési feltétel?"), "UrlapListFiltersT", "UrlapListFilter", "ID"),
        IntField("FIndex"),
    });
    // Intervall is an integer key into UrlapIntervallT, unlike Controls.Intervall, which is a
    // float in days. Formatum is a text key of up to three characters, whereas DocFormat in UrLap
    // is an integer.
    l << Table("Monitor", {
        AutoIncField(),
        TextField("MonitorName", 100),
        Label(TextField("Mappa", 255), "Mentés mappa"),
        Pick(IntField("Intervall"), "UrlapIntervallT", "UrlapIntervall", "ID"),
        Pick(TextField("Formatum", 3), "MonitorFormatT", "DocFormat", "ID"),
    });
    // MonitorID is the link MonitorLineT follows to its master, so a row without it belongs to no
    // monitor.
    l << Table("MonitorLine", {
        AutoIncField(),
        IntField("MonitorID"),
        IntField("ValueID"),
    });
    // The final T is part of the stored table name here, as in StackFieldsT and CommandsT. For
    // most other tables it appears only in the dataset's name.
    l << Table("StackT", {
        AutoIncField(),
        TextField("StackName", 50),
    });
    // One key variable and ten value variables, numbered 0 to 9, each stored as the ID of a
    // ValuesSets row. The pick lists show four columns, so variables with the same long name can
    // be told apart by their address.
    l << Table("StackFieldsT", {
        AutoIncField(),
        IntField("StackID"),
        Pick(IntField("KeyField"), "ValuesSetsT", "LongName;PlcId;WordNo;BitNo", "ID"),
        Pick(IntField("ValueField0"), "ValuesSetsT", "LongName;PlcId;WordNo;BitNo", "ID"),
        Pick(IntField("ValueField1"), "ValuesSetsT", "LongName;PlcId;WordNo;BitNo", "ID"),
        Pick(IntField("ValueField2"), "ValuesSetsT", "LongName;PlcId;WordNo;BitNo", "ID"),
        Pick(IntField("ValueField3"), "ValuesSetsT", "LongName;PlcId;WordNo;BitNo", "ID"),
        Pick(IntField("ValueField4"), "ValuesSetsT", "LongName;PlcId;WordNo;BitNo", "ID"),
        Pick(IntField("ValueField5"), "ValuesSetsT", "LongName;PlcId;WordNo;BitNo", "ID"),
        Pick(IntField("ValueField6"), "ValuesSetsT", "LongName;PlcId;WordNo;BitNo", "ID"),
        Pick(IntField("ValueField7"), "ValuesSetsT", "LongName;PlcId;WordNo;BitNo", "ID"),
        Pick(IntField("ValueField8"), "ValuesSetsT", "LongName;PlcId;WordNo;BitNo", "ID"),
        Pick(IntField("ValueField9"), "ValuesSetsT", "LongName;PlcId;WordNo;BitNo", "ID"),
    });
    l << Table("SetByPC", {
        AutoIncField(),
        BoolField("SaveData"),
        TextField("PcName", 20),
    });
    l << Table("CommandList", {
        AutoIncField(),
        TextField("Name", 160),
        TextField("SmsCode", 50),
        DateTimeField("StartTime"),
        DateTimeField("CycleTime"),
        IntField("EventStart"),
    });
    // CommandID is a plain integer: CreateDesignDataSets sets no master link for CommandsT, so the
    // dataset does not follow the current row of CommandListT by itself.
    l << Table("CommandsT", {
        AutoIncField(),
        IntField("CommandID"),
        IntField("CommandCode"),
        MemoField("CommandText"),
        IntField("CommandVar"),
    });
    l << Table("ALevel", {
        AutoIncField(),
        IntField("ALevel"),
        TextField("ALevelName", 50),
        BoolField("Visible"),
    });
    return l;
}

} // namespace

const QList<TableDef> &DesignTableDefs()
{
    // Built on the first call and then kept until the program ends, so references into the list
    // remain valid and repeated calls cost nothing. Since C++11 the first call is also guarded
    // when several threads make it at once, and code that runs during static initialisation can
    // call this without depending on file order.
    static const QList<TableDef> l = BuildDesignTables();
    return l;
}

} // namespace tv
