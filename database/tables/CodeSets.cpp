/*
 * Keeps the fixed code and text pairs of the program in one list, built on first use, and serves
 * them as table declarations, as single texts and as rows of memory datasets. LookupTableDef and
 * FillLookupTables both work from the same TLookupTable entry, so a column declared by the one is
 * the column filled by the other. An empty codeField means a table with a text column alone, and
 * both honour it. Two small functions before the list answer questions about value type and
 * address space codes.
 */
#include "database/tables/CodeSets.h"

#include "database/dataset/DataSet.h"
#include "database/tables/SavedDataSets.h"

namespace tv {

// Counts 16-bit words: 32-bit types take 2 and 64-bit types take 4. Anything not listed, unknown
// codes included, gives 1, so a caller multiplying by the result never gets 0.
int TValueTypeCode::WordsPerValue(int typeI)
{
    switch (typeI) {
    case DWord: case Int32: case Single: return 2;
    case QWord: case Int64: case Double: return 4;
    default: return 1;
    }
}

// Codes for which IsMdSpace holds are read through HoldingRegs; other codes come back unchanged,
// with no check that they are known.
int TFCode::ReadSpace(int fcode)
{
    return IsMdSpace(fcode) ? HoldingRegs : fcode;
}

namespace {

// Leaves codeType at its default, which LookupTableDef turns into an integer column unless it is
// Float or String. Tables with another kind of code must set codeType on the result.
TLookupTable Table(const char *name, const char *codeField, const char *textField, int textSize,
                   QList<TLookupRow> rows)
{
    TLookupTable t;
    t.name = QString::fromUtf8(name);
    t.codeField = QString::fromUtf8(codeField);
    t.textField = QString::fromUtf8(textField);
    t.textSize = textSize;
    t.rows = std::move(rows);
    return t;
}

TLookupTable IntervalTable(const char *name, QList<TLookupRow> rows)
{
    // Text first, value second: the value is the key of the chart rows.
    TLookupTable t = Table(name, "IdoValue", "IdoStr", 10, std::move(rows));
    // Float does two things in LookupTableDef: it declares the code as a float column and puts the
    // text column before it.
    t.codeType = FieldType::Float;
    return t;
}

TLookupRow R(int code, const char *text) { return {Variant(code), QString::fromUtf8(text)}; }
// The double parameter matters: F(1, ...) stores 1.0 for a float column, where R(1, ...) would
// store an integer.
TLookupRow F(double code, const char *text) { return {Variant(code), QString::fromUtf8(text)}; }

// Rows are listed in the order FillLookupTables appends them, which is not the order of the codes:
// ControlTypeT has 7 before 6 and FCodeT starts with 3. A code must therefore never be taken from
// a row's position, and moving a row must not renumber it.
QList<TLookupTable> BuildLookupTables()
{
    QList<TLookupTable> l;
    l << Table("UrlapListFiltersT", "ID", "UrlapListFilter", 30,
               {R(0, "Nincs rá szűrés"), R(1, "Szűrés egy értékre"), R(2, "Min/Max intervallum szűrés")});
    l << Table("DocFormatT", "ID", "DocFormat", 30,
               {R(0, "pdf"), R(1, "xls"), R(2, "jpg"), R(3, "rtf")});
    l << Table("MonitorFormatT", "ID", "DocFormat", 30,
               {R(0, "csv ;"), R(1, "csv Tab"), R(2, "xls")});
    l << Table("FrequencyOfT", "ID", "FrequencyOf", 40,
               {R(0, "Minden órában"), R(1, "Minden nap"), R(2, "Megadott napokon"),
                R(3, "Kiválasztott eseménykor")});
    // The code is the number of days itself, hence the gaps between 4, 7, 8 and 14.
    l << Table("UrlapIntervallT", "ID", "UrlapIntervall", 30,
               {R(1, "1 nap"), R(2, "2 nap"), R(3, "3 nap"), R(4, "4 nap"), R(7, "7 nap"),
                R(8, "8 nap"), R(14, "14 nap"), R(15, "15 nap"), R(31, "31 nap"), R(62, "62 nap")});
    l << Table("CommandTypeT", "ID", "TypeText", 50,
               {R(1, "Változó érték adás"), R(2, "Ugrás megadott oldalra"),
                R(3, "URL megnyitása böngészőben"), R(4, "Info ablak megjelenítés"),
                R(5, "Recept kiválasztás"), R(6, "Új űrlap record"), R(7, "Email küldés"),
                R(8, "Sms küldés"), R(9, "Telefon hívás")});
    l << Table("DisplayContentT", "DisplayContentCode", "DisplayContent", 50,
               {R(0, "Csak a változó értéke"), R(1, "mértékegységgel"), R(2, "fejléccel")});
    l << Table("AudChT", "Id", "AudCh", 30,
               {R(-1, "Nem támogatott"), R(0, "AUDCH=0"), R(1, "AUDCH=1"), R(2, "AUDCH=2")});
    // Negative codes are decimal numbers with -1 - code decimals, so -4 shows 3. Codes 0 to 2 are
    // times, 3 to 8 dates and 9 to 14 hexadecimal, where the letter case of the sample text tells
    // otherwise equal formats apart.
    l << Table("TableFormatT", "FormatFlag", "FormatStr", 40,
               {R(-1, "Decimális szám"), R(-2, "Decimális szám 1 tizedessel"),
                R(-3, "Decimális szám 2 tizedessel"), R(-4, "Decimális szám 3 tizedessel"),
                R(-5, "Decimális szám 4 tizedessel"),
                R(0, "óra*60+ perc 23:59 = 1439"), R(1, "óra*100+perc 23:59 = 2359"),
                R(2, "BCD óra+perc 23:59 = 0x2359"), R(3, "hó*60+nap    12.31 = 751"),
                R(4, "hó*100+nap   12.31 = 1231"), R(5, "BCD hó+nap   12.31 = 0x1231"),
                R(6, "nap*60+hó    31.12 = 1872"), R(7, "nap*100+hó   31.12 = 3112"),
                R(8, "BCD nap+hó   31.12 = 0x3112"), R(9, "kijelzés hexában 1a"),
                R(10, "kijelzés hexában 1A"), R(11, "kijelzés hexában 12ab"),
                R(12, "kijelzés hexában 12AB"), R(13, "kijelzés hexában 12ab34cd"),
                R(14, "kijelzés hexában 12AB34CD")});
    l << Table("FCodeT", "FCode", "Name", 10,
               {R(3, "%MW"), R(1, "%M"), R(2, "%I"), R(4, "%IW"), R(7, "%MD"), R(11, "%MF")});
    l << Table("ImageTypeT", "DisplayContentCode", "DisplayContent", 50,
               {R(0, "Egyszerű kép"), R(1, "A változó értékétől függő kép")});
    l << Table("ValueTypeT", "ID", "ValueType", 32,
               {R(1, "Bit     1bit"), R(11, "Bit32 DWord bit"), R(2, "Word   16bit"),
                R(3, "Word  előjeles 16bit"), R(4, "DWord  32bit"), R(5, "DWord előjeles 32bit"),
                R(6, "QWord  64bit"), R(7, "QWord előjeles 64bit"), R(8, "Float  32bit"),
                R(9, "Double 64bit")});
    TLookupTable comm = Table("CommTypeT", "CommTypeI", "CommTypeStr", 30,
               {R(0, "Belső változók"), R(1, "Modbus RTU COM porton"),
                R(2, "Modbus RTU TCP átalakítón"), R(3, "Modbus TCP"), R(4, "FINS TCP"),
                R(5, "PCOM Serial"), R(6, "PCOM TCP")});
    // Makes FillLookupTables go back to the first row, so code 0 is current afterwards instead of
    // the last row appended.
    comm.stayOnFirstRow = true;
    l << comm;
    l << Table("ManufacturerT", "", "Manufacturer", 30,
               {{Variant(), QStringLiteral("Delta")}, {Variant(), QStringLiteral("Delta AS")},
                {Variant(), QStringLiteral("Schneider")}, {Variant(), QStringLiteral("Wago")}});
    // Values are in days, so 1 is a day and 7 a week; the TIntervall constants cover the parts of
    // a day.
    l << IntervalTable("IntervallT",
               {F(TIntervall::Minutes10, "10 perc"), F(TIntervall::Minutes15, "15 perc"),
                F(TIntervall::Minutes30, "30 perc"), F(TIntervall::Hour1, "1 óra"),
                F(TIntervall::Hours2, "2 óra"), F(TIntervall::Hours3, "3 óra"),
                F(TIntervall::Hours6, "6 óra"), F(TIntervall::Hours12, "12 óra"),
                F(1, "1 nap"), F(2, "2 nap"), F(3, "3 nap"), F(7, "7 nap"), F(14, "14 nap"),
                F(30, "30 nap"), F(62, "62 nap"), F(124, "124 nap"), F(366, "366 nap")});
    // Signed offsets in days, with 0 for none: 3.0 / 24.0 is 0.125, three hours. The decimal
    // points are needed, since 3 / 24 is integer division and would give 0, the code of the first
    // row. The shorter offsets are rounded literals: one hour is 0.0417, not 1.0 / 24 = 0.041667,
    // so code that searches for a row by value should use the literal listed here.
    l << IntervalTable("Intervall2T",
               {F(0, "Nincs"), F(-0.010425, "-15 perc"), F(-0.02085, "-30 perc"),
                F(-0.0417, "-1 óra"), F(-0.0824, "-2 óra"), F(-3.0 / 24.0, "-3 óra"),
                F(-6.0 / 24.0, "-6 óra"), F(-12.0 / 24.0, "-12 óra"), F(-1, "-1 nap"),
                F(-2, "-2 nap"), F(-3, "-3 nap"), F(-7, "-7 nap"), F(-14, "-14 nap"),
                F(-30, "-30 nap"), F(0.010425, "15 perc"), F(0.02085, "30 perc"),
                F(0.0417, "1 óra"), F(0.0824, "2 óra"), F(3.0 / 24.0, "3 óra"),
                F(6.0 / 24.0, "6 óra"), F(12.0 / 24.0, "12 óra"), F(1, "1 nap"), F(2, "2 nap"),
                F(3, "3 nap"), F(7, "7 nap"), F(14, "14 nap"), F(30, "30 nap")});
    // The codes are plain numbers, not minutes: 3 stands for every 5 minutes and 7 for hourly.
    // From 12 on they mean once a day at a fixed hour, and -1 means no saving, while 0 saves every
    // change.
    l << Table("SaveFlagT", "SaveFlag", "SaveFlagStr", 20,
               {R(-1, "Nincs mentés"), R(0, "Minden változást"), R(1, "Percenként"),
                R(2, "2 Percenként"), R(3, "5 Percenként"), R(4, "10 Percenként"),
                R(5, "15 Percenként"), R(6, "30 Percenként"), R(7, "Óránként"),
                R(8, "2 óránként"), R(9, "3 óránként"), R(10, "6 óránként"),
                R(11, "12 óránként"), R(12, "Naponta 6-kor"), R(13, "Naponta 8-kor"),
                R(14, "Naponta 12 órakor"), R(15, "Naponta éjfélkor")});
    l << Table("ControlTypeT", "ID", "Name", 30,
               {R(1, "Címke"), R(2, "Alakzat"), R(3, "Gomb"), R(4, "Érték"), R(5, "Bárgráf"),
                R(7, "Óra"), R(6, "Kép"), R(8, "Grafikon")});
    l << Table("PointerTypeT", "ID", "PointerType", 30,
               {R(0, "Nyílhegy"), R(1, "Vonal"), R(2, "Vékony nyíl"), R(3, "Nyíl"),
                R(4, "Erős nyíl"), R(5, "Szélirány"), R(6, "Kard")});
    l << Table("PointerLengthT", "ID", "PointerLength", 30,
               {R(0, "Nincs"), R(1, "Rövid"), R(2, "Középre"), R(3, "Hosszú"), R(4, "Hosszabb"),
                R(5, "Átérő")});
    l << Table("ClickOperationT", "ID", "ClickOperation", 30,
               {R(0, "Nincs"), R(1, "Térkép megjelenítő"), R(2, "Ugrás egy grafikon lapra"),
                R(3, "Url indítása"), R(4, "Felugró grafikon")});
    // Not interchangeable with ClickOperationT, although the text column has the same name: code 3
    // opens a URL there but the map display here, where the URL is 6.
    l << Table("BtnClickOperationT", "ID", "ClickOperation", 30,
               {R(0, "Vezérlő gomb, egyesével lépkedő"), R(5, "Vezérlő gomb, belapuló rádiógomb"),
                R(2, "Legördülő menüs beállító"), R(3, "Térkép megjelenítő"),
                R(4, "Ugrás egy grafikon lapra"), R(6, "Url indítása"),
                R(1, "Info ablak megjelenítő")});
    l << Table("AlakzatT", "ID", "Alakzat", 30,
               {R(0, "Téglalap"), R(1, "Ellipszis"), R(2, "Lekerekített téglalap")});
    l << Table("GradientT", "ID", "Gradient", 30,
               {R(0, "Vízszintes"), R(1, "Függőleges"), R(2, "Átlós Előre"), R(3, "Átlós vissza"),
                R(4, "Vízszintes tükrözve"), R(5, "Függőleges tükrözve"),
                R(6, "Átlós Előre tükrözve"), R(7, "Átlós vissza tükrözve"), R(8, "Interpolált")});
    l << Table("LineStyleT", "ID", "Style", 30,
               {R(0, "folytonos"), R(1, "szaggatott"), R(2, "pont vonal")});
    TLookupTable clock = Table("ClockFormatT", "Format", "Description", 100,
               {{Variant("YYYY.MM.DD."), QString::fromUtf8("Dátum: 2016.03.21.")},
                {Variant("YYYY.MMM.DD."), QString::fromUtf8("Dátum: 2016.már.21. ")},
                {Variant("YYYY.MMMMM.DD."), QString::fromUtf8("Dátum: 2016.március 21.")},
                {Variant("YYYY.MMMMM.DD. DDDD"), QString::fromUtf8("Dátum: 2016.március 21. hétfő")},
                {Variant("DD.MM.YYYY."), QString::fromUtf8("Dátum: Nap.Hó.Év")},
                {Variant("HH:NN:SS"), QString::fromUtf8("Óra")},
                {Variant("HH:NN"), QString::fromUtf8("Óra")},
                {Variant("YYYY.MM.DD. HH:NN:SS"), QString::fromUtf8("Dátum és óra")}});
    // The code is the format string itself, so it needs a text column and a width of its own. Two
    // rows share the same description, so only the code identifies a row.
    clock.codeType = FieldType::String;
    clock.codeSize = 50;
    l << clock;
    l << Table("PointStyleT", "ID", "Style", 30,
               {R(0, "Kör"), R(1, "Kereszt"), R(2, "Ferde kereszt"), R(3, "Gyémánt"),
                R(4, "Háromszög lefelé"), R(5, "Hatszög"), R(6, "Háromszög jobbra"),
                R(7, "Háromszög balra"), R(8, "Négyzet"), R(9, "Csillag")});
    l << Table("FieldTypeT", "ID", "FieldType", 20,
               {R(1, "Bit"), R(2, "Integer"), R(3, "Float"), R(4, "Dátum+Idő"), R(5, "String")});
    l << Table("AvgT", "ID", "Style", 30,
               {R(0, "Nem"), R(1, "1 órás"), R(2, "1 napos"), R(3, "1 hetes")});
    // The inactive choice has a null code, because 0 is already a real option, sending at the set
    // time only. Code reading this value must keep null and 0 apart.
    l << Table("EmailAlarmOptionT", "EmailAlarmID", "EmailAlarmStr", 30,
               {{Variant(), QString::fromUtf8("Inaktív")}, R(0, "Csak a beállított időpontban"),
                R(1, "Riasztáskor is"), R(2, "Csak riasztáskor")});
    return l;
}

} // namespace

// The list is built once, on the first call, and is const afterwards, so references and pointers
// into it stay valid while the program runs.
const QList<TLookupTable> &LookupTables()
{
    static const QList<TLookupTable> l = BuildLookupTables();
    return l;
}

// The pointer leads into the static list; the caller does not own it and must handle nullptr for
// an unknown name.
const TLookupTable *FindLookupTable(const QString &name)
{
    for (const TLookupTable &t : LookupTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Column order follows the kind of code: SaveFlagT becomes SaveFlag (integer), SaveFlagStr (text,
// 20), while IntervallT becomes IdoStr (text, 10), IdoValue (float).
TableDef LookupTableDef(const TLookupTable &t)
{
    TableDef d;
    d.name = t.name;
    // The interval tables list the text first; every other table the code.
    FieldDef code;
    // Without a code column, code stays a default FieldDef and is left out of the fields below.
    if (!t.codeField.isEmpty()) {
        if (t.codeType == FieldType::Float)
            code = FloatField(t.codeField);
        else if (t.codeType == FieldType::String)
            code = TextField(t.codeField, t.codeSize);
        else
            code = IntField(t.codeField);
    }
    const FieldDef text = TextField(t.textField, t.textSize);
    if (t.codeField.isEmpty())
        d.fields = {text};
    else if (t.codeType == FieldType::Float)
        d.fields = {text, code};
    else
        d.fields = {code, text};
    return d;
}

// Returns the text of the first row whose code equals the given one: SaveFlagT with 3 gives "5
// Percenként". An unknown table and an unknown code both give an empty string, so the caller
// cannot tell them apart.
QString LookupText(const QString &table, const Variant &code)
{
    const TLookupTable *t = FindLookupTable(table);
    if (!t)
        return {};
    for (const TLookupRow &r : t->rows)
        if (r.code == code)
            return r.text;
    return {};
}

// Appends each table's rows to the memory dataset of the same name. Nothing is cleared first, so a
// repeated call adds to the rows already there. An exception stops the whole run and leaves the
// tables before it filled.
void FillLookupTables(TMemoryDataSets &m, const std::function<void()> &afterDisplayContentT)
{
    for (const TLookupTable &t : LookupTables()) {
        TMemTable *ds = m.LookupDataSet(t.name);
        // Thrown before DisableControls, so there is no disabled state to undo.
        if (!ds)
            throw EDatabaseError(QStringLiteral("Nincs ilyen memória tábla: ") + t.name);
        // Keeps attached controls from following each appended row; every way out of the block
        // below must call EnableControls once to balance it.
        ds->DisableControls();
        try {
            if (!ds->Active())
                ds->Open();
            for (const TLookupRow &r : t.rows) {
                ds->Append();
                // Fields are set by name, so the differing column order of the interval tables
                // does not matter here. A table without a code column has no such field to look
                // up.
                if (!t.codeField.isEmpty())
                    ds->FieldByName(t.codeField)->SetValue(r.code);
                ds->FieldByName(t.textField)->SetValue(Variant(r.text));
                ds->Post();
            }
            if (t.stayOnFirstRow)
                ds->First();
        } catch (...) {
            // Balances DisableControls before the error travels on; otherwise the dataset's
            // controls would stay disabled.
            ds->EnableControls();
            throw;
        }
        ds->EnableControls();
        // Runs in the middle of the loop, once DisplayContentT is filled and its controls are
        // enabled again. Tables later in the list, from AudChT on, have not been filled by this
        // call yet, so the callback must not rely on them. An empty function is skipped.
        if (afterDisplayContentT && t.name == QLatin1String("DisplayContentT"))
            afterDisplayContentT();
    }
}

} // namespace tv
