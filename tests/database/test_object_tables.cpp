// Tables made per object: form record and filter tables, variable log
// tables, stack tables, the undo store and the chart links of variables, on
// real SQLite files.
#include "common/ErrorLine.h"
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/schema/Sync.h"
#include "database/schema/TableCatalog.h"
#include "database/tables/ObjectTables.h"
#include "database/tables/SavedDataSets.h"
#include "database/vars/Var.h"

#include <gtest/gtest.h>
#include <QObject>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace tv;

namespace {

// Keeps definition order, so comparing the result with a QStringList checks the order of the
// fields as well as their names.
QStringList Names(const QList<FieldDef> &fields)
{
    QStringList l;
    for (const FieldDef &f : fields)
        l << f.name;
    return l;
}

// Each test gets its own temporary folder and database. Members are destroyed in reverse order, so
// conn goes first and dir last: the folder is removed only after the connection object is gone.
// Messages sent to the error receiver gather in errors, which tests check for being empty.
struct Db : ::testing::Test {
    QTemporaryDir dir;
    QObject owner;
    QStringList errors;
    std::unique_ptr<TConnection> conn;

    void SetUp() override
    {
        SetErrorInfoReceiver([this](const QString &t) { errors << t; });
        conn = Open("Data.mdb");
    }
    // The receiver captured this fixture, so it has to be replaced before the fixture is
    // destroyed; a later message would otherwise reach a dead object.
    void TearDown() override { SetErrorInfoReceiver({}); }

    // Creates the file before connecting to it. The file name doubles as the connection name, so a
    // test that needs a second database passes a different name. The caller owns the connection.
    std::unique_ptr<TConnection> Open(const QString &file)
    {
        const QString cs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath(file);
        EXPECT_TRUE(TConnection::CreateDatabaseFile(cs));
        auto c = std::make_unique<TConnection>(file);
        c->SetConnectionString(cs);
        c->Open();
        return c;
    }
    // Reads the columns back from the database, not from the field definitions, so it shows what
    // was really created, in table order.
    QStringList Columns(TConnection *c, const QString &table)
    {
        QStringList l;
        for (const DbColumn &col : ReadTableColumns(c, table))
            l << col.name;
        return l;
    }
    // Builds an open, empty memory table from a catalogue definition. Fields that are not stored
    // are left out. The fixture's owner deletes the table, so tests must not.
    TMemTable *Memory(const char *name, const QList<FieldDef> &fields)
    {
        auto *t = new TMemTable(name, &owner);
        QList<FieldDef> stored;
        for (const FieldDef &f : fields)
            if (f.stored())
                stored << f;
        t->SetFieldDefs(stored);
        t->Open();
        return t;
    }
};

// The headers are UTF-8 literals with accented letters, hence the explicit fromUtf8; the label and
// alias checks compare against text converted the same way.
TUrlapItem Item(int id, int type, int size, const char *header, int filter)
{
    TUrlapItem i;
    i.id = id;
    i.fieldType = type;
    i.fieldSize = size;
    i.header = QString::fromUtf8(header);
    i.filter = filter;
    return i;
}

} // namespace

TEST(UrlapFields, RecordTableColumnsAndTypes)
{
    // The ids run 7, 3, 9, 4, 5, so the expected names prove that item columns follow the list
    // order and not the id order.
    const QList<TUrlapItem> items = {Item(7, 1, 0, "Kész", 0), Item(3, 3, 0, "Nyomás", 0),
                                     Item(9, 5, 0, "Megjegyzés", 0), Item(4, 5, 80, "Hosszú", 0),
                                     Item(5, 4, 0, "Mikor", 0)};
    QStringList aliases;
    const QList<FieldDef> f = UrlapRecordFields(items, true, &aliases);
    // The item columns sit between the fixed leading pair and the fixed trailing fields. The index
    // checks below rely on this: f[2] to f[6] are the items, f[7] is Acknowledge and f[10] is
    // Rontott.
    EXPECT_EQ(Names(f), QStringList({"ID", "Idopont", "UrlapList7", "UrlapList3", "UrlapList9", "UrlapList4",
                                     "UrlapList5", "Acknowledge", "AckTime", "UserID", "Rontott", "Created",
                                     "Modified"}));
    EXPECT_EQ(f[0].type, FieldType::AutoInc);
    EXPECT_FALSE(f[0].visible);
    EXPECT_TRUE(f[1].visible);
    EXPECT_EQ(f[2].type, FieldType::Boolean);
    EXPECT_EQ(f[3].type, FieldType::Float);
    EXPECT_EQ(f[4].size, 20);               // size 0 means 20
    EXPECT_EQ(f[5].size, 80);
    EXPECT_EQ(f[5].displayWidth, 30);       // shown 30 wide above 30
    EXPECT_EQ(f[6].type, FieldType::DateTime);
    EXPECT_EQ(f[2].label(), QString::fromUtf8("Kész"));
    EXPECT_EQ(f[7].label(), QString::fromUtf8("Nyugtázva"));
    EXPECT_EQ(f[10].size, 1);
    EXPECT_FALSE(f[10].visible);
    // An alias entry has the form field=label. The hidden Rontott field must not get one, or it
    // would turn up among the report names.
    EXPECT_TRUE(aliases.contains("Idopont=" + QString::fromUtf8("Időpont")));
    EXPECT_TRUE(aliases.contains("UrlapList3=" + QString::fromUtf8("Nyomás")));
    EXPECT_TRUE(aliases.contains("Created=" + QString::fromUtf8("Létrhozva")));
    EXPECT_FALSE(aliases.join(',').contains("Rontott"));

    // With the flag off the acknowledge column is left out; the alias list is optional and is
    // omitted here.
    EXPECT_FALSE(Names(UrlapRecordFields(items, false)).contains("Acknowledge"));
}

TEST(UrlapFields, FilterTableKeepsItemOrder)
{
    // The filter value decides the columns: 2 gives a start and end pair, 1 a single column with
    // the plain name, and 0 none. Items 8, 6 and 1 therefore give five columns and item 2 gives
    // none.
    const QList<TUrlapItem> items = {Item(8, 3, 0, "Hő", 2), Item(2, 2, 0, "Db", 0), Item(6, 5, 0, "Név", 2),
                                     Item(1, 2, 0, "Sor", 1)};
    QStringList aliases;
    const QList<FieldDef> f = UrlapFilterFields(items, &aliases);
    // The spelling differs on purpose of the match: the time fields end in _StarT_ and the item
    // fields in _Start_, while both use _EnD_. These are column names in stored tables, so they
    // are compared exactly.
    EXPECT_EQ(Names(f), QStringList({"ID", "Idopont_StarT_", "Idopont_EnD_", "UrlapList8_Start_",
                                     "UrlapList8_EnD_", "UrlapList6_Start_", "UrlapList6_EnD_", "UrlapList1"}));
    EXPECT_EQ(f[3].label(), QString::fromUtf8("Start_Hő"));
    EXPECT_EQ(f[4].label(), QString::fromUtf8("End_Hő"));
    EXPECT_EQ(f[4].type, FieldType::Float);
    // The end field of a text item has no display rule, but never a zero size.
    EXPECT_EQ(f[6].size, 20);
    EXPECT_EQ(f[6].displayWidth, 0);
    EXPECT_TRUE(aliases.contains("Idopont_StarT_=" + QString::fromUtf8("Kezdő Idő")));
    EXPECT_TRUE(aliases.contains("UrlapList1=Sor"));
}

TEST_F(Db, MakeUrlapTableBuildsBothTables)
{
    TMemTable *urlap = Memory("UrLapT", FindTableDef(TableHome::Design, "UrLap")->fields);
    TMemTable *list = Memory("UrLapListT", FindTableDef(TableHome::Design, "UrlapList")->fields);
    urlap->AppendRecord({{"ID", 4}, {"UrlapName", "Első"}, {"Acknowledge", false}});
    urlap->AppendRecord({{"ID", 12}, {"UrlapName", "Második"}, {"Acknowledge", true}});
    list->AppendRecord({{"ID", 1}, {"UrlapID", 4}, {"FieldType", 2}, {"Header", "Más"}});
    list->AppendRecord({{"ID", 5}, {"UrlapID", 12}, {"FieldType", 3}, {"Header", "Hőfok"}, {"Filter", 2}});
    // No Filter value is set here. The field stays unset and must count as no filter, so item 6
    // appears in Urlap12 but not in UrlapFilter12.
    list->AppendRecord({{"ID", 6}, {"UrlapID", 12}, {"FieldType", 5}, {"FieldSize", 40}, {"Header", "Név"}});
    // The cursor starts on form 4 while form 12 is requested below, so the call has to move it;
    // the check of ID 12 afterwards proves that it did.
    urlap->First();
    // The master link limits the item list to the current form. Once the cursor stands on form 12,
    // only items 5 and 6 are visible, and item 1 of form 4 cannot leak into its tables.
    list->SetMaster(urlap, "ID", "UrlapID");

    auto *table = new TSqlTable("UrlapTableT", nullptr, QString(), &owner);
    auto *filter = new TSqlTable("UrlapFilterT", nullptr, QString(), &owner);
    TReportDataSet frxUrlap, frxTable, frxFilter;
    // A leftover alias from an earlier form. The call must replace the list and not append to it,
    // as checked further down.
    frxTable.FieldAliases = QStringList{"stale=old"};
    MakeUrlapTable(conn.get(), 12, urlap, list, table, filter, &frxUrlap, &frxTable, &frxFilter);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    EXPECT_EQ(urlap->FieldByName("ID")->AsInteger(), 12);
    EXPECT_EQ(table->TableName(), "Urlap12");
    EXPECT_FALSE(table->Active());   // only brought up to date
    // Form 12 has Acknowledge switched on, so its table carries both Acknowledge and AckTime.
    EXPECT_EQ(Columns(conn.get(), "Urlap12"),
              QStringList({"ID", "Idopont", "UrlapList5", "UrlapList6", "Acknowledge", "AckTime", "UserID",
                           "Rontott", "Created", "Modified"}));
    EXPECT_TRUE(filter->Active());
    EXPECT_EQ(Columns(conn.get(), "UrlapFilter12"),
              QStringList({"ID", "Idopont_StarT_", "Idopont_EnD_", "UrlapList5_Start_", "UrlapList5_EnD_"}));
    EXPECT_EQ(frxUrlap.DataSet, urlap);
    EXPECT_EQ(frxTable.DataSet, table);
    EXPECT_EQ(frxFilter.DataSet, filter);
    EXPECT_FALSE(frxTable.FieldAliases.contains("stale=old"));
    EXPECT_TRUE(frxTable.FieldAliases.contains("UrlapList6=" + QString::fromUtf8("Név")));

    // The same components serve another form: the old fields are gone.
    MakeUrlapTable(conn.get(), 4, urlap, list, table, filter, &frxUrlap, &frxTable, &frxFilter);
    // Form 4 has Acknowledge off, which removes AckTime together with Acknowledge but leaves
    // UserID. The dataset's own definitions are compared here, because leftovers from form 12
    // would show there.
    EXPECT_EQ(Names(table->FieldDefs()),
              QStringList({"ID", "Idopont", "UrlapList1", "UserID", "Rontott", "Created", "Modified"}));
    // A form without filtered items still gets its filter table, holding just the fixed columns.
    EXPECT_EQ(Columns(conn.get(), "UrlapFilter4"), QStringList({"ID", "Idopont_StarT_", "Idopont_EnD_"}));
}

TEST_F(Db, SavedTablesFollowSavingAndLinks)
{
    TMemTable *values = Memory("ValuesSetsT", FindTableDef(TableHome::Design, "ValuesSets")->fields);
    // A SaveFlag of -1 without links means no table. Row 3 below also has -1 but is linked to 5,
    // and the link alone is enough to require Saved3.
    values->AppendRecord({{"ID", 1}, {"ValueName", "a"}, {"SaveFlag", -1}});
    values->AppendRecord({{"ID", 2}, {"ValueName", "b"}, {"SaveFlag", 0}});
    values->AppendRecord({{"ID", 3}, {"ValueName", "c"}, {"SaveFlag", -1}, {"SaveLinkId2", 5}});
    // A link id of 0 counts as no link: Saved4 gets LinkValue3 for the link to 2, but no
    // LinkValue1.
    values->AppendRecord({{"ID", 4}, {"ValueName", "d"}, {"SaveFlag", 7}, {"SaveLinkId1", 0}, {"SaveLinkId3", 2}});

    CheckSavedTables(conn.get(), *values);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_FALSE(conn->TableExists("Saved1"));
    EXPECT_EQ(Columns(conn.get(), "Saved2"), QStringList({"Id", "Idopont", "AValue"}));
    EXPECT_EQ(Columns(conn.get(), "Saved3"), QStringList({"Id", "Idopont", "AValue", "LinkValue2"}));
    EXPECT_EQ(Columns(conn.get(), "Saved4"), QStringList({"Id", "Idopont", "AValue", "LinkValue3"}));
    // The time of a logged value is required.
    EXPECT_THROW(conn->Execute("INSERT INTO Saved2 (AValue) VALUES (1)"), EDatabaseError);

    // A link switched on later adds only its column; the rows stay.
    conn->Execute("INSERT INTO Saved2 (Idopont, AValue) VALUES ('2024-01-02 03:04:05', 12.5)");
    ASSERT_TRUE(values->Locate("ID", 2));
    values->Edit();
    values->FieldByName("SaveLinkId1")->SetAsInteger(9);
    values->Post();
    CheckSavedTables(conn.get(), *values);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(Columns(conn.get(), "Saved2"), QStringList({"Id", "Idopont", "AValue", "LinkValue1"}));
    EXPECT_EQ(conn->ScalarValue("SELECT AValue FROM Saved2").toDouble(), 12.5);

    // One variable after it was posted: the table list is read by the call.
    TSavedTableNeed need;
    // Variable 1 was skipped by both walks because of its flag of -1. With the flag at 0 the
    // single-variable call has to create the table that is still absent.
    need.varId = 1;
    need.saveFlag = 0;
    EXPECT_TRUE(CheckSavedTable(conn.get(), need));
    EXPECT_TRUE(conn->TableExists("Saved1"));
}

// New log tables get the time index with the table; older ones at the
// start-up walk, once; the window statement of the charts seeks by it.
TEST_F(Db, LogTablesHaveTheirTimeIndex)
{
    // An older table without the index, holding a row.
    conn->Execute("CREATE TABLE Saved7 (Id INTEGER PRIMARY KEY, Idopont TEXT NOT NULL, AValue DOUBLE)");
    conn->Execute("INSERT INTO Saved7 (Idopont, AValue) VALUES ('2024-01-02 03:04:05', 1.5)");
    TMemTable *values = Memory("ValuesSetsT", FindTableDef(TableHome::Design, "ValuesSets")->fields);
    values->AppendRecord({{"ID", 7}, {"ValueName", "old"}, {"SaveFlag", 0}});
    values->AppendRecord({{"ID", 8}, {"ValueName", "new"}, {"SaveFlag", 3}, {"SaveLinkId1", 7}});
    values->AppendRecord({{"ID", 9}, {"ValueName", "none"}, {"SaveFlag", -1}});
    // Saved7 exists already but has no index, so it must not be reported yet.
    EXPECT_TRUE(SavedTablesWithTimeIndex(conn.get()).isEmpty());

    // The second walk meets tables that are already indexed. It must raise no error and add no
    // second index, so the count stays at 1.
    for (int walk = 0; walk < 2; ++walk) {
        CheckSavedTables(conn.get(), *values);
        ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        // The names come back in lower case, so callers have to look them up that way. Variable 9
        // is not logged and has no table to index.
        EXPECT_EQ(SavedTablesWithTimeIndex(conn.get()), QSet<QString>({"saved7", "saved8"}));
        // An INTEGER PRIMARY KEY is the rowid itself and has no index entry in sqlite_master, so
        // the single index counted here is the one on the time.
        EXPECT_EQ(conn->ScalarValue("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Saved7'")
                      .toInt(), 1);
    }
    EXPECT_EQ(conn->ScalarValue("SELECT AValue FROM Saved7").toDouble(), 1.5);

    // A table made after the start (a variable posted) has it too.
    TSavedTableNeed need;
    need.varId = 10;
    need.saveFlag = 0;
    EXPECT_TRUE(CheckSavedTable(conn.get(), need));
    EXPECT_TRUE(SavedTablesWithTimeIndex(conn.get()).contains("saved10"));

    // Id is the rowid, and SQLite stores the rowid at the end of each index entry. An index on
    // Idopont alone therefore already delivers the order Idopont, ID without sorting.
    QSqlQuery plan = conn->Prepare("EXPLAIN QUERY PLAN SELECT AValue, Idopont FROM Saved7 "
                                   "WHERE Idopont>=? AND Idopont<=? ORDER BY Idopont, ID");
    plan.addBindValue("2024-01-01 00:00:00");
    plan.addBindValue("2024-01-03 00:00:00");
    ASSERT_TRUE(plan.exec());
    QStringList steps;
    while (plan.next())
        steps << plan.value(3).toString();
    // Column 3 of the plan is its readable text. A TEMP B-TREE step would mean that the rows are
    // sorted after reading, which grows costly with a long log.
    EXPECT_TRUE(steps.join('\n').contains("USING INDEX Saved7Idopont")) << steps.join('\n').toStdString();
    EXPECT_FALSE(steps.join('\n').contains("TEMP B-TREE")) << steps.join('\n').toStdString();
}

TEST_F(Db, StackTablesPerStackRow)
{
    TMemTable *stacks = Memory("StackT", FindTableDef(TableHome::Design, "StackT")->fields);
    stacks->AppendRecord({{"ID", 4}, {"StackName", "A"}});
    stacks->AppendRecord({{"ID", 9}, {"StackName", "B"}});
    TSavedDataSets s;
    s.CreateSavedDataSets(&owner, conn.get(), nullptr, nullptr);
    // One dataset serves all the stacks: the call goes through the stack rows and makes a table
    // for each, named by the row's ID, here stackt4 and stackt9.
    SyncStackTables(s.StackValuesT, *stacks);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QStringList expected = {"id", "Idopont", "KeyValue", "Value0", "Value1", "Value2", "Value3",
                                  "Value4", "Value5", "Value6", "Value7", "Value8", "Value9"};
    EXPECT_EQ(Columns(conn.get(), "stackt4"), expected);
    EXPECT_EQ(Columns(conn.get(), "stackt9"), expected);
}

TEST(UndoStore, LevelsToDrop)
{
    // The four fixed names also begin with Undo but are no numbered levels. They must be neither
    // counted nor returned for dropping.
    auto tables = [](int from, int to) {
        QStringList l = {"UndoLevel", "UndoValuesLevel", "UndoValues3", "UndoPlc3"};
        for (int i = from; i <= to; ++i)
            l << "Undo" + QString::number(i);
        return l;
    };
    struct Case { int from, to, drops, firstDrop; };
    // Nothing is dropped up to 200 levels; above that the oldest go until 199 remain. So 201
    // levels lose 2, 250 lose 51, and 40..260, which is 221 levels, lose 22, namely 40 to 61. The
    // count matters, not the highest number.
    const Case cases[] = {{1, 250, 51, 1}, {1, 200, 0, 0}, {1, 201, 2, 1}, {1, 199, 0, 0}, {40, 260, 22, 40}};
    for (const Case &c : cases) {
        const QList<int> d = OldUndoLevels(tables(c.from, c.to));
        EXPECT_EQ(d.size(), c.drops) << c.from << ".." << c.to;
        if (!d.isEmpty()) {
            EXPECT_EQ(d.first(), c.firstDrop);
            EXPECT_EQ(d.last(), c.firstDrop + c.drops - 1);
        }
    }
}

TEST_F(Db, ClearOldUndoKeepsTheNewestLevels)
{
    auto undo = Open("Undo_History.mdb");
    // One transaction around the 203 statements spares SQLite a separate commit for each table.
    undo->BeginTrans();
    for (int i = 1; i <= 203; ++i)
        undo->Execute("CREATE TABLE Undo" + QString::number(i) + " (ID INTEGER)");
    undo->Execute("CREATE TABLE UndoLevel (ID INTEGER)");
    undo->CommitTrans();
    // 203 levels are over the limit of 200, so Undo1 to Undo4 go and 199 stay.
    EXPECT_EQ(ClearOldUndo(undo.get()), 4);
    EXPECT_FALSE(undo->TableExists("Undo4"));
    EXPECT_TRUE(undo->TableExists("Undo5"));
    EXPECT_TRUE(undo->TableExists("UndoLevel"));
    EXPECT_EQ(ClearOldUndo(undo.get()), 0);   // 199 left: nothing more
}

TEST_F(Db, OpenUndosReadsTheLastLevels)
{
    auto undo = Open("Undo_History.mdb");
    // The store is handed over closed and the test never reopens it itself, so that is left to the
    // calls below.
    undo->Close();
    TSavedDataSets s;
    s.CreateSavedDataSets(&owner, conn.get(), undo.get(), nullptr);
    // Starting from -1 shows that the 0 expected for an empty store was really written by the
    // call.
    int level = -1, valuesLevel = -1;
    OpenUndos(undo.get(), s.UndoLevelT, s.UndoValuesLevelT, level, valuesLevel);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(level, 0);   // empty store
    s.UndoLevelT->AppendRecord({{"UndoLevel", 3}, {"TableName", "Undo3"}});
    s.UndoLevelT->AppendRecord({{"UndoLevel", 4}, {"TableName", "Undo4"}});
    s.UndoValuesLevelT->AppendRecord({{"UndoLevel", 2}});
    // Both tables are closed so that the second call has to open them again and read the levels
    // from the stored rows: 4 is the last undo level and 2 the last values level.
    s.UndoLevelT->Close();
    s.UndoValuesLevelT->Close();
    OpenUndos(undo.get(), s.UndoLevelT, s.UndoValuesLevelT, level, valuesLevel);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(valuesLevel, 2);
}

TEST_F(Db, ChartLinksFollowTheAddressOrder)
{
    auto design = Open("Tarvolin.accdb");
    design->Execute("CREATE TABLE controls (ID INTEGER, MapID INTEGER, Alignment INTEGER, CaptionValueMax TEXT, "
                    "DisplayContent INTEGER, ControlType VARCHAR(10), VarsInBlock INTEGER)");
    // Chart 50: three lines from variable 2, within its block; chart 60: two lines from 1, any block.
    design->Execute("INSERT INTO controls VALUES (50, 1, 2, '3', 3, '8', 1)");
    design->Execute("INSERT INTO controls VALUES (60, 1, 1, '2', 3, '8', 0)");
    design->Execute("INSERT INTO controls VALUES (70, 1, 1, '2', 0, '8', 0)");   // not a variable chart
    TVars vars;
    // The word numbers 0, 1, 2 put the variables in the address order 1, 2, 3. Sorting is done
    // once after the adds, before anything walks from one variable to the next.
    auto add = [&](int id, const char *block, const char *name, int word) {
        TVarRow r;
        r.ID = id;
        r.Block = block;
        r.ValueName = name;
        r.TypeI = 3;
        r.FCode = 3;
        r.WordNo = word;
        r.Scale = 1;
        vars.Add(r, false);
    };
    add(1, "A", "x", 0);
    add(2, "A", "y", 1);   // the last of block A
    add(3, "B", "z", 2);
    vars.Sort();
    // A leftover link to chart 99, which is not in the controls table. The rebuild must clear it,
    // yet keep the negative link that variable 1 gets below.
    vars.GetVarByID(3)->GrafikonID << 99;
    vars.GetVarByID(3)->GrafikonLineID << 1;
    vars.GetVarByID(1)->GrafikonID << -1;   // an open pop-up chart's own link
    vars.GetVarByID(1)->GrafikonLineID << -1;

    // The count as a plain number here; the variables by the address order.
    QList<int> asked;
    // Resolves a chart row to its variables: Alignment holds the first variable's id, and Next
    // follows until the count is reached or no variable is left. Chart 50 asks for three from
    // variable 2 but stays in block A, so it gets only variable 2; chart 60 gets 1 and 2.
    auto lineVars = [&](const TChartLinkRow &row) {
        asked << row.ID;
        if (row.ID == 60 && row.LineCount == "boom")
            throw std::runtime_error("bad count");
        QList<TVar *> out;
        for (TVar *v = vars.GetVarByID(int(row.Alignment.toInt())); v && out.size() < row.LineCount.toInt();
             v = vars.Next(v, row.InBlock))
            out << v;
        return out;
    };
    FindGrafikonIDs(design.get(), vars, true, lineVars);
    EXPECT_EQ(asked, QList<int>({50, 60}));   // only the charts of logged values
    EXPECT_EQ(vars.GetVarByID(1)->GrafikonID, QList<int>({-1, 60}));
    EXPECT_EQ(vars.GetVarByID(1)->GrafikonLineID, QList<int>({-1, 1}));
    EXPECT_EQ(vars.GetVarByID(2)->GrafikonID, QList<int>({50, 60}));
    EXPECT_EQ(vars.GetVarByID(2)->GrafikonLineID, QList<int>({1, 2}));
    EXPECT_TRUE(vars.GetVarByID(3)->GrafikonID.isEmpty());
    EXPECT_TRUE(vars.GetVarByID(3)->GrafikonLineID.isEmpty());

    // A chart whose count fails links nothing; a later one still does.
    design->Execute("UPDATE controls SET CaptionValueMax='boom' WHERE ID=60");
    design->Execute("INSERT INTO controls VALUES (80, 1, 3, '1', 3, '8', 0)");
    FindGrafikonIDs(design.get(), vars, true, lineVars);
    // The rebuild starts afresh, so the link to chart 60 from the first run is gone and chart 50
    // is not entered twice. The exception stays inside the call, and chart 80 still reaches
    // variable 3.
    EXPECT_EQ(vars.GetVarByID(1)->GrafikonID, QList<int>({-1}));
    EXPECT_EQ(vars.GetVarByID(2)->GrafikonID, QList<int>({50}));
    EXPECT_EQ(vars.GetVarByID(3)->GrafikonID, QList<int>({80}));
}

TEST(SnapshotTables, CopyTheDesignColumnsWithTheirOwnOrder)
{
    // An unknown table gives an empty list, so the size and order checks fail with a message where
    // a null pointer would crash the run.
    auto names = [](TableHome home, const char *table) {
        const TableDef *d = FindTableDef(home, table);
        return d ? Names(d->fields) : QStringList();
    };
    // True when b comes directly after a; a column slipped in between makes it false.
    auto after = [](const QStringList &l, const char *a, const char *b) { return l.indexOf(b) == l.indexOf(a) + 1; };
    const QStringList undo = names(TableHome::History, "Undo");
    const QStringList clip = names(TableHome::Clipboard, "ClipBoard");
    EXPECT_EQ(undo.size(), 120);
    EXPECT_EQ(clip.size(), 120);
    EXPECT_TRUE(after(undo, "XCanSame", "YMinimum") && after(undo, "YMaximum", "YIncrement"));
    EXPECT_TRUE(after(clip, "ReadOnly", "Rotation") && after(clip, "Rotation", "Rights"));
    EXPECT_TRUE(after(clip, "XCanSame", "YMinimum"));
    EXPECT_EQ(names(TableHome::History, "UndoPlc"), names(TableHome::Design, "Plc"));

    const TableDef *values = FindTableDef(TableHome::History, "UndoValuesSets");
    ASSERT_TRUE(values);
    const QStringList v = Names(values->fields);
    EXPECT_EQ(v.size(), 27);
    EXPECT_TRUE(after(v, "SaveFlag", "LongName"));
    EXPECT_EQ(values->find("LifeSign")->type, FieldType::Boolean);   // an integer in the design table
    // The clipboard holds what Controls holds: no expression is cut on the way.
    for (const FieldDef &f : FindTableDef(TableHome::Design, "Controls")->fields) {
        const FieldDef *c = FindTableDef(TableHome::Clipboard, "ClipBoard")->find(f.name);
        // The assertion ends the test when a column is absent, because the next lines dereference
        // the pointer.
        ASSERT_TRUE(c) << f.name.toStdString();
        EXPECT_EQ(c->type, f.type) << f.name.toStdString();
        EXPECT_EQ(c->size, f.size) << f.name.toStdString();
    }
    EXPECT_EQ(FindTableDef(TableHome::Clipboard, "ValuesSets")->find("LifeSign")->type, FieldType::Boolean);
}
