/*
 * Checks the declared design tables in two ways: first the definitions alone, then the data sets
 * built from them on an empty project file. The definition tests hold every table to the same
 * rules for key, names and lookups, and pin the columns and stored counts of selected tables. The
 * DesignFile fixture then creates the data sets, whose opening also creates the missing tables,
 * and tests links, row filters and query parameters. Tables must therefore be opened before a
 * query reads from them.
 */
#include "common/ErrorLine.h"
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/schema/Sync.h"
#include "database/schema/TableCatalog.h"
#include "database/tables/DesignDataSets.h"
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tv;

namespace {

// A lookup field is found by name but has no column in the database, so it counts as missing here,
// just like an unknown name.
const FieldDef *Stored(const TableDef &t, const QString &name)
{
    const FieldDef *f = t.find(name);
    return f && f->stored() ? f : nullptr;
}

} // namespace

TEST(DesignTables, EveryTableHasItsKeyFirstAndDistinctColumns)
{
    const QList<TableDef> &tables = DesignTableDefs();
    ASSERT_EQ(tables.size(), 32);
    QSet<QString> tableNames;
    for (const TableDef &t : tables) {
        const std::string tn = t.name.toStdString();
        // Names are compared in lower case because SQL takes ID and Id as the same name; two that
        // differ only in case would clash when the table is created.
        EXPECT_FALSE(tableNames.contains(t.name.toLower())) << tn;
        tableNames.insert(t.name.toLower());
        ASSERT_FALSE(t.fields.isEmpty()) << tn;
        EXPECT_EQ(t.fields.first().name, "ID") << tn;
        EXPECT_TRUE(t.fields.first().isAutoInc()) << tn;
        EXPECT_EQ(t.keyField(), "ID") << tn;
        QSet<QString> names;
        int autoIncs = 0;
        for (const FieldDef &f : t.fields) {
            const std::string fn = tn + "." + f.name.toStdString();
            EXPECT_FALSE(names.contains(f.name.toLower())) << fn;
            names.insert(f.name.toLower());
            autoIncs += f.isAutoInc();
            if (f.type == FieldType::String)
                EXPECT_GT(f.size, 0) << fn;
            if (f.kind == FieldKind::Lookup) {
                EXPECT_TRUE(Stored(t, f.keyFields)) << fn;   // keyed on a stored column
                EXPECT_FALSE(f.lookupDataSet.isEmpty()) << fn;
            } else {
                EXPECT_EQ(f.kind, FieldKind::Data) << fn;
            }
            // Also covers data fields: one may name a lookup data set too, and then needs both the
            // key and the result field.
            if (!f.lookupDataSet.isEmpty())
                EXPECT_FALSE(f.lookupResultField.isEmpty() || f.lookupKeyFields.isEmpty()) << fn;
        }
        EXPECT_EQ(autoIncs, 1) << tn;
    }
}

TEST(DesignTables, ColumnsOtherPartsKeyOnExist)
{
    struct Case { const char *table; int stored; const char *columns; };
    // The literals of an entry are joined by the compiler, so each part needs its closing space or
    // two names run together. The number counts stored fields only, which leaves out lookups such
    // as Plc in ValuesSets.
    const Case cases[] = {
        {"Plc", 40, "CommTypeI DWordOrderLH SingleOrderLH MDHalf RegOffs TimeOut ClockRegister BellRegister "
                    "ALarmOut DNA SA2 CompanyID !CommType"},
        {"ValuesSets", 27, "PlcID Block ValueName LongName TypeI FCode WordNo WrAddr BitNo Scale SaveFlag "
                           "Expression WriteToPlc LifeSign VSize SaveLinkId1 SaveLinkId2 SaveLinkId3 Minimum "
                           "Maximum VarType Decimals ReadOnly Rights !Type"},
        {"Settings", 68, "ScanTimeSec SpeechEngine SmtpServer SmtpPwd GsmModemAudCh SmsLength TreeFont "
                         "MapPagesFont SeeMeKey EventsTabsVisibleUneder90"},
        {"Controls", 120, "MapID ControlType CaptionValue CaptionToPopup RowSettings ValueFormat ClickOperation "
                          "ControlType2 XDateTime YMinimum YMaximum Decimals VarsInBlock !MinimumValue !MaximumValue"},
        {"ColorSchema", 59, "SchemaName Back11 Font11 BackTwo11 ForeTwo11 MaxColors Exchange8"},
        {"EventExp", 16, "EventOff ExpOn ExpOff AlarmOnScan ReCanAlarmMin Inactive"},
        {"Users", 8, "UserNev PassNev PassNow Rights AccessDenied"},
        {"Telefon2", 6, "TelefonGroupID Prioritas Szam Kiserlet Varakozas"},
        {"UrLap", 28, "UrlapName FrequencyOf Idopont6 SunDay Urlap2 EventId"},
        {"StackFieldsT", 13, "StackID KeyField ValueField9"},
    };
    for (const Case &c : cases) {
        const TableDef *t = FindTableDef(TableHome::Design, c.table);
        ASSERT_TRUE(t) << c.table;
        int stored = 0;
        for (const FieldDef &f : t->fields)
            stored += f.stored();
        // The name list is only a selection; the count also catches a stored column added or lost
        // outside it.
        EXPECT_EQ(stored, c.stored) << c.table;
        for (const QString &col : QString(c.columns).split(' ')) {
            if (col.startsWith('!'))   // replaced by an upgrade: must not come back
                EXPECT_FALSE(t->find(col.mid(1))) << c.table << "." << col.toStdString();
            else
                EXPECT_TRUE(Stored(*t, col)) << c.table << "." << col.toStdString();
        }
    }
    // The password columns hold a salted hash with its salt.
    const TableDef *users = FindTableDef(TableHome::Design, "Users");
    EXPECT_GE(users->find("PassNev")->size, 128);
    EXPECT_GE(users->find("PassNow")->size, users->find("PassNev")->size);

    const TableDef *vs = FindTableDef(TableHome::Design, "ValuesSets");
    ASSERT_EQ(vs->indexes.size(), 1);
    EXPECT_EQ(vs->indexes[0].name, "ValuesNdx");
    EXPECT_EQ(vs->indexes[0].fields, (QStringList{"Block", "ValueName"}));
    EXPECT_TRUE(vs->indexes[0].unique);
    EXPECT_EQ(vs->find("Plc")->kind, FieldKind::Lookup);
}

namespace {

// Deriving from TDesignDataSets lets the tests use data sets such as PlcT by their bare names.
class DesignFile : public ::testing::Test, public TDesignDataSets {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString cs = "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + dir.path()
                           + "/Tarvolin.accdb;Jet OLEDB:Engine Type=6";
        ASSERT_TRUE(TConnection::CreateDatabaseFile(cs));
        conn.SetConnectionString(cs);
        conn.Open();
        // Set before the data sets are created, so that messages from their creation are collected
        // as well.
        SetErrorInfoReceiver([this](const QString &t) { errors << t; });
        CreateDesignDataSets(&owner, &conn);
    }
    // The receiver holds this, so it must be taken off before the fixture is destroyed.
    void TearDown() override { SetErrorInfoReceiver(nullptr); }

    QList<TSqlTable *> AllTables() const
    {
        // 35 data sets stand on 32 table definitions, since some share a table, as ValuesSetsT and
        // SavedFieldsT do. In this order each linked master comes before its details.
        return {PlcT, ValuesSetsT, SavedFieldsT, SettingsT, MapsT, ControlsT, ColorSchemaT,
                CaptionSchemaT, UserT, UserGroupT, FelbontasT, ImageT, TelefonGroupT, TelefonGroup2T,
                TelefonT, Telefon2T, TelEventLinkT, EventGroupT, EventExpT, ReceptT, ReceptVarT,
                SaveReceptT, SaveReceptVarT, EmailT, UrLapT, UrLapListT, MonitorT, MonitorLineT,
                StackT, StackFieldsT, SetByPCT, CommandListT, CommandsT, ALevelT, DuplaT};
    }

    // Destruction runs backwards: owner deletes its tables while conn still exists, then conn
    // goes, and the folder last.
    QTemporaryDir dir;
    TConnection conn{"Connection"};
    QObject owner;
    QStringList errors;
};

} // namespace

TEST_F(DesignFile, DataSetsOpenOnAnEmptyProjectWithTheirLinks)
{
    const QList<TSqlTable *> tables = AllTables();
    QSet<QString> names;
    for (TSqlTable *t : tables) {
        ASSERT_TRUE(t);
        EXPECT_EQ(t->parent(), &owner);
        EXPECT_TRUE(t->Name().endsWith('T')) << t->Name().toStdString();
        names.insert(t->Name());
        EXPECT_TRUE(OpenCheckedTable(t)) << t->Name().toStdString();
    }
    EXPECT_EQ(names.size(), tables.size());
    // Checked apart from the return values, since a table could open and still report a problem.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Every design table exists now.
    QStringList dbTables;
    GetSavedDataTableNames(&conn, dbTables);
    for (const TableDef &t : DesignTableDefs())
        EXPECT_TRUE(dbTables.contains(t.name, Qt::CaseInsensitive)) << t.name.toStdString();

    EXPECT_EQ(ValuesSetsT->TableName(), "ValuesSets");
    EXPECT_EQ(SavedFieldsT->TableName(), "ValuesSets");
    EXPECT_EQ(SavedFieldsT->FieldCount(), 15);
    EXPECT_EQ(ImageT->TableName(), "Picture");
    EXPECT_EQ(TelefonT->TableName(), "Telefon2");
    EXPECT_EQ(UserT->TableName(), "Users");

    struct Link { TDataSet *detail; TDataSet *master; };
    const Link links[] = {{TelEventLinkT, TelefonGroupT}, {ReceptVarT, ReceptT}, {SaveReceptT, ReceptT},
                          {SaveReceptVarT, SaveReceptT}, {UrLapListT, UrLapT}, {MonitorLineT, MonitorT},
                          {StackFieldsT, StackT}};
    for (const Link &l : links)
        EXPECT_EQ(l.detail->Master(), l.master) << l.detail->Name().toStdString();
    EXPECT_EQ(PlcT->Master(), nullptr);

    // Detail rows follow the master row by its ID.
    ReceptT->AppendRecord({{"Recept", "R1"}});
    // ReceptID is not given; the link takes it from R1, the current master row. Appending R2 makes
    // that current and empties the detail, and First() brings the row back.
    ReceptVarT->AppendRecord({{"VarID", 7}});
    ReceptT->AppendRecord({{"Recept", "R2"}});
    EXPECT_EQ(ReceptVarT->RecordCount(), 0);
    ReceptT->First();
    ASSERT_EQ(ReceptVarT->RecordCount(), 1);
    EXPECT_EQ(ReceptVarT->FieldByName("ReceptID")->AsInteger(), ReceptT->FieldByName("ID")->AsInteger());

    // Denied users are hidden; the saving view shows saved variables only.
    UserT->AppendRecord({{"UserNev", "admin"}, {"AccessDenied", false}});
    UserT->AppendRecord({{"UserNev", "old"}, {"AccessDenied", true}});
    UserT->Requery();
    EXPECT_EQ(UserT->RecordCount(), 1);
    // Here 0 lets a variable into the saving view and -1 keeps it out, so b is the one row left,
    // not a.
    ValuesSetsT->AppendRecord({{"Block", "B"}, {"ValueName", "a"}, {"SaveFlag", -1}});
    ValuesSetsT->AppendRecord({{"Block", "B"}, {"ValueName", "b"}, {"SaveFlag", 0}});
    SavedFieldsT->Requery();
    ASSERT_EQ(SavedFieldsT->RecordCount(), 1);
    EXPECT_EQ(SavedFieldsT->FieldByName("ValueName")->AsString(), "b");
}

TEST_F(DesignFile, QueriesFilterByRightsAndTreeParent)
{
    EXPECT_EQ(EmailMapQ->SQL(), "select * from maps\r\nwhere rights is null or rights<= :userrights");
    EXPECT_EQ(EmailUrlapQ->SQL(), "select * from urlap\r\nwhere rights is null or rights<= :userrights");
    // The file starts without tables; opening these two creates maps and urlap for the queries
    // below.
    ASSERT_TRUE(OpenCheckedTable(MapsT));
    ASSERT_TRUE(OpenCheckedTable(UrLapT));
    MapsT->AppendRecord({{"MapName", "A"}});
    MapsT->AppendRecord({{"MapName", "B"}, {"Rights", 40}});
    MapsT->AppendRecord({{"MapName", "C"}, {"Rights", 90}, {"Tree", 1}});

    EmailMapQ->Open();   // everything until a user logs in
    // Comparing with a null limit is never true and would drop B and C, so the query must start
    // with a limit that admits 90. With 50 set, B passes on 40 and C falls out.
    EXPECT_EQ(EmailMapQ->RecordCount(), 3);
    EmailMapQ->Close();
    EmailMapQ->SetParam("userrights", "50");
    EmailMapQ->Open();
    EXPECT_EQ(EmailMapQ->RecordCount(), 2);
    EmailUrlapQ->Open();
    EXPECT_EQ(EmailUrlapQ->RecordCount(), 0);

    // Possible parents of page 2: roots other than itself.
    TreeMapsQ->SetParam("mapid", 2);
    TreeMapsQ->Open();
    ASSERT_EQ(TreeMapsQ->RecordCount(), 1);
    EXPECT_EQ(TreeMapsQ->FieldByName("mapname")->AsString(), "A");
}
