// The stored code sets and their lookup tables: fill order, texts and key
// values that other subsystems and stored rows depend on.
#include "database/dataset/DataSet.h"
#include "database/schema/TableCatalog.h"
#include "database/tables/CodeSets.h"
#include "database/tables/SavedDataSets.h"

#include <gtest/gtest.h>
#include <QObject>

using namespace tv;

namespace {

// Creates the tables but does not fill them; each test calls FillLookupTables itself, which lets
// it pass a callback or spoil a table first.
struct Lookups : ::testing::Test {
    QObject owner;
    TMemoryDataSets m;
    void SetUp() override { m.CreateMemoryDataSets(&owner); }

    // Collects the codes in view order by walking the dataset, so the cursor is left at the end. A
    // test that needs a particular row must move there again.
    static QList<Variant> Codes(TDataSet *ds, const QString &field)
    {
        QList<Variant> l;
        for (ds->First(); !ds->Eof(); ds->Next())
            l << ds->FieldByName(field)->Value();
        return l;
    }
    // A code that has no row gives a null Variant, whose text is empty, so a missing code shows as
    // "" and not as an error.
    static QString TextOf(TDataSet *ds, const QString &codeField, const Variant &code, const QString &textField)
    {
        return ds->Lookup(codeField, {code}, textField).toString();
    }
};

QList<Variant> Ints(std::initializer_list<int> l)
{
    QList<Variant> r;
    for (int i : l)
        r << Variant(i);
    return r;
}

} // namespace

// The codes are deliberately compared as sequences, not as sets: FCodeT starts with 3 and
// BtnClickOperationT ends with 1, so sorting a table by its code would fail here.
TEST_F(Lookups, FillOrderIsTheDisplayOrder)
{
    FillLookupTables(m);
    EXPECT_EQ(Codes(m.ControlTypeT, "ID"), Ints({1, 2, 3, 4, 5, 7, 6, 8}));   // "Óra" before "Kép"
    EXPECT_EQ(Codes(m.FCodeT, "FCode"), Ints({3, 1, 2, 4, 7, 11}));
    EXPECT_EQ(Codes(m.ValueTypeT, "ID"), Ints({1, 11, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Codes(m.BtnClickOperationT, "ID"), Ints({0, 5, 2, 3, 4, 6, 1}));
    EXPECT_EQ(Codes(m.AudChT, "Id"), Ints({-1, 0, 1, 2}));
    EXPECT_EQ(Codes(m.UrlapIntervallT, "ID"), Ints({1, 2, 3, 4, 7, 8, 14, 15, 31, 62}));
    EXPECT_EQ(Codes(m.TableFormatT, "FormatFlag"),
              Ints({-1, -2, -3, -4, -5, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    // For these tables only the number of rows is fixed, not their order.
    EXPECT_EQ(Codes(m.SaveFlagT, "SaveFlag").size(), 17);
    EXPECT_EQ(m.IntervallT->RecordCount(), 17);
    EXPECT_EQ(m.Intervall2T->RecordCount(), 27);
    EXPECT_EQ(Codes(m.ManufacturerT, "Manufacturer"),
              (QList<Variant>{Variant("Delta"), Variant("Delta AS"), Variant("Schneider"), Variant("Wago")}));
    // The only table whose code may be null.
    m.EmailAlarmOptionT->First();
    EXPECT_TRUE(m.EmailAlarmOptionT->FieldByName("EmailAlarmID")->IsNull());
    EXPECT_EQ(m.EmailAlarmOptionT->FieldByName("EmailAlarmStr")->AsString(), QString::fromUtf8("Inaktív"));
}

TEST_F(Lookups, TextsOtherSubsystemsKeyOn)
{
    FillLookupTables(m);
    // Each case names a table, its code column, one code, and the column whose text must match
    // letter for letter, double spaces included.
    struct Case { TMemTable *ds; const char *code; int value; const char *text; const char *textField; };
    const Case cases[] = {
        {m.ValueTypeT, "ID", 3, "Word  előjeles 16bit", "ValueType"},
        {m.ValueTypeT, "ID", 11, "Bit32 DWord bit", "ValueType"},
        {m.FCodeT, "FCode", 7, "%MD", "Name"},
        {m.FCodeT, "FCode", 11, "%MF", "Name"},
        {m.CommTypeT, "CommTypeI", 0, "Belső változók", "CommTypeStr"},
        {m.CommTypeT, "CommTypeI", 2, "Modbus RTU TCP átalakítón", "CommTypeStr"},
        {m.SaveFlagT, "SaveFlag", -1, "Nincs mentés", "SaveFlagStr"},
        {m.SaveFlagT, "SaveFlag", 15, "Naponta éjfélkor", "SaveFlagStr"},
        {m.TableFormatT, "FormatFlag", 3, "hó*60+nap    12.31 = 751", "FormatStr"},
        {m.ControlTypeT, "ID", 7, "Óra", "Name"},
        {m.CommandTypeT, "ID", 6, "Új űrlap record", "TypeText"},
        {m.FieldTypeT, "ID", 4, "Dátum+Idő", "FieldType"},
        {m.BtnClickOperationT, "ID", 1, "Info ablak megjelenítő", "ClickOperation"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextOf(c.ds, c.code, c.value, c.textField), QString::fromUtf8(c.text))
            << c.ds->Name().toStdString() << " " << c.value;
    // A code without a row shows an empty text (the stored code is kept).
    EXPECT_EQ(TextOf(m.ValueTypeT, "ID", 10, "ValueType"), QString());
    // LookupText takes the table's name instead of a dataset and must agree with the filled table:
    // code 10 is not in the list above, code 9 is.
    EXPECT_EQ(LookupText("ValueTypeT", Variant(10)), QString());
    EXPECT_EQ(LookupText("ValueTypeT", Variant(9)), QString("Double 64bit"));
    EXPECT_EQ(TextOf(m.ClockFormatT, "Format", Variant("YYYY.MMM.DD."), "Description"),
              QString::fromUtf8("Dátum: 2016.már.21. "));
}

// The interval values are floats used as keys, so a lookup finds a row only with the very number
// that was stored. Rounding or "correcting" one would leave saved charts without a text.
TEST_F(Lookups, IntervalValuesAreStoredKeys)
{
    FillLookupTables(m);
    // A chart saved with the two-hour window keeps showing it.
    EXPECT_EQ(TextOf(m.IntervallT, "IdoValue", Variant(0.0824), "IdoStr"), QString::fromUtf8("2 óra"));
    EXPECT_EQ(TextOf(m.IntervallT, "IdoValue", Variant(0.0417), "IdoStr"), QString::fromUtf8("1 óra"));
    // This key is computed, 10 / 1440 of a day, while the hour keys are rounded decimals such as
    // 0.0417.
    EXPECT_EQ(TextOf(m.IntervallT, "IdoValue", Variant(10.0 / 1440.0), "IdoStr"), QString("10 perc"));
    EXPECT_EQ(TextOf(m.IntervallT, "IdoValue", Variant(366.0), "IdoStr"), QString("366 nap"));
    // The exact two hours, 2 / 24 = 0.08333, is not the stored 0.0824 and finds nothing.
    EXPECT_EQ(TextOf(m.IntervallT, "IdoValue", Variant(2.0 / 24.0), "IdoStr"), QString());
    // Here too the stored key differs from the exact quotient: 15 / 1440 is 0.0104167.
    EXPECT_EQ(TextOf(m.Intervall2T, "IdoValue", Variant(-0.010425), "IdoStr"), QString("-15 perc"));
    // Text first, value second; the value is a float column.
    const TableDef *d = FindTableDef(TableHome::Memory, "IntervallT");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->fields.size(), 2);
    EXPECT_EQ(d->fields[0].name, "IdoStr");
    EXPECT_EQ(d->fields[0].size, 10);
    EXPECT_EQ(d->fields[1].type, FieldType::Float);
}

TEST_F(Lookups, ResolutionRowsGoBetweenDisplayContentAndAudCh)
{
    bool called = false;
    // The callback runs in the middle of the fill, when the tables before that point have their
    // rows and the later ones do not.
    FillLookupTables(m, [&] {
        called = true;
        EXPECT_EQ(m.DisplayContentT->RecordCount(), 3);
        // Passes both for a table that is still closed and for one that is open without rows.
        EXPECT_FALSE(m.AudChT->Active() && !m.AudChT->IsEmpty());
    });
    // Without this flag the test would pass even if the callback never ran, since its checks would
    // be skipped.
    EXPECT_TRUE(called);
    // The communication types stay on their first row.
    EXPECT_EQ(m.CommTypeT->RecNo(), 1);
}

TEST_F(Lookups, AFailureLeavesTheLaterTablesEmpty)
{
    TMemTable *valueTypes = m.ValueTypeT;
    // Only the pointer to this one table is cleared, so the fill stops there with an exception.
    m.ImageTypeT = nullptr;   // the table before ValueTypeT cannot be filled
    EXPECT_THROW(FillLookupTables(m), EDatabaseError);
    // Tables filled before the failure keep their rows; nothing is rolled back.
    EXPECT_EQ(m.FCodeT->RecordCount(), 6);
    EXPECT_FALSE(valueTypes->Active() && !valueTypes->IsEmpty());
}

TEST(CodeSets, WordsAndAddressSpaces)
{
    const int words[12] = {1, 1, 1, 1, 2, 2, 4, 4, 2, 4, 1, 1};   // by TypeI 0..11
    for (int t = 0; t <= 11; ++t)
        EXPECT_EQ(TValueTypeCode::WordsPerValue(t), words[t]) << t;
    // MD and MF have codes of their own but are read from the holding registers, while a real
    // register space maps to itself.
    EXPECT_EQ(TFCode::ReadSpace(TFCode::MD), TFCode::HoldingRegs);
    EXPECT_EQ(TFCode::ReadSpace(TFCode::MF), TFCode::HoldingRegs);
    EXPECT_EQ(TFCode::ReadSpace(TFCode::InputRegs), TFCode::InputRegs);
    // A negative flag means a fixed number of decimals, -flag - 1: -1 gives 0 and -5 gives 4. A
    // flag of 0 is no such format and gives -1.
    EXPECT_EQ(TTableFormat::DecimalsOf(-1), 0);
    EXPECT_EQ(TTableFormat::DecimalsOf(-5), 4);
    EXPECT_EQ(TTableFormat::DecimalsOf(0), -1);
}

TEST(CodeSets, EveryMemoryTableHasADeclaration)
{
    QObject owner;
    TMemoryDataSets m;
    m.CreateMemoryDataSets(&owner);
    // The number is fixed on purpose of coverage: adding or removing a lookup table means changing
    // it here.
    EXPECT_EQ(LookupTables().size(), 30);
    for (const TLookupTable &t : LookupTables()) {
        TMemTable *ds = m.LookupDataSet(t.name);
        ASSERT_TRUE(ds) << t.name.toStdString();
        // A table with no code column has just its text; the others have a code and a text.
        EXPECT_EQ(ds->FieldCount(), t.codeField.isEmpty() ? 1 : 2);
    }
    // An unknown name gives null, not an exception.
    EXPECT_EQ(m.LookupDataSet("ValuesNowT"), nullptr);   // not a lookup table
    // The column's position is checked as well as its name, so a field inserted before it would
    // fail here.
    EXPECT_EQ(m.EventXT->FieldByName("Inactive")->Index(), 24);
    // The two event tables name their flag differently, so code that serves both cannot use one
    // field name.
    EXPECT_TRUE(m.EventXT1->FindField("NotActive"));
    EXPECT_FALSE(m.EventXT1->FindField("Inactive"));
    // The current user's password columns hold the salted hash.
    EXPECT_GE(m.UserNowT->FieldByName("PassNev")->Def().size, 64);
}
