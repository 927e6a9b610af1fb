/*
 * Checks how declared field lists become SQL and how an existing table is brought into line with
 * them. The SyncText tests need no connection: they compare types, statements and planned steps
 * for both dialects, where a step adds, alters or narrows one column or rebuilds the whole table.
 * The SyncFile tests let the sync loose on a new SQLite file and then look at its columns, rows
 * and indexes. Failures arrive as texts through a receiver that the fixture sets for the length of
 * one test and collects in a list.
 */
#include "common/ErrorLine.h"
#include "common/Splash.h"
#include "database/Connection.h"
#include "database/SqlDialect.h"
#include "database/dataset/DataSet.h"
#include "database/schema/Sync.h"
#include "database/schema/TableCatalog.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tv;

namespace {

const SqlDialect &Ms() { return SqlDialect::sqlServer(); }
const SqlDialect &Lite() { return SqlDialect::sqlite(); }

// The tests below spell out statements from this list, so its order and sizes are part of their
// expected texts. The key comes first and is named ID by default; Name is the one required field.
QList<FieldDef> Sample()
{
    FieldDef memo = MemoField("Note");
    return {AutoIncField(), TextField("Name", 50, true), memo, BoolField("Flag"),
            IntField("Count"), FloatField("Amount")};
}

// Each test gets an empty database file in a folder of its own. The connection is declared after
// the folder and so is destroyed before it, which lets go of the file before the folder is
// removed.
class SyncFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works without its
        // file.
        ASSERT_TRUE(dir.isValid());
        // The text is in Jet form, yet what opens is an SQLite file: the tests rely on
        // AUTOINCREMENT, substr and sqlite_sequence.
        const QString cs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.path() + "/data.mdb";
        ASSERT_TRUE(TConnection::CreateDatabaseFile(cs));
        conn.SetConnectionString(cs);
        conn.Open();
        // Set after the file is open, so the list holds what the test body itself causes.
        SetErrorInfoReceiver([this](const QString &t) { errors << t; });
    }
    // The receiver holds this fixture's address; left in place, it would write into a destroyed
    // list on the next report.
    void TearDown() override { SetErrorInfoReceiver(nullptr); }

    // Names come in the table's own column order, which the comparisons with the declared order
    // need.
    QStringList ColumnNames(const QString &table)
    {
        QStringList names;
        for (const DbColumn &c : ReadTableColumns(&conn, table))
            names << c.name;
        return names;
    }
    QStringList Tables()
    {
        QStringList l;
        // Despite its name, the call lists the design tables too; the tests look for them here.
        GetSavedDataTableNames(&conn, l);
        return l;
    }
    QList<QVariantList> Rows(const QString &sql)
    {
        QList<QVariantList> rows;
        QSqlQuery q(conn.Database());
        // ASSERT needs a function without a result, so a refused statement is noted with EXPECT
        // and ends in an empty list. Callers that index the rows check their number first.
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << q.value(i);
            rows << r;
        }
        return rows;
    }

    QTemporaryDir dir;
    TConnection conn{"ConnectData"};
    QStringList errors;
};

} // namespace

TEST(SyncText, ColumnTypesOfBothDialects)
{
    struct Case { FieldDef f; const char *ms; const char *lite; };
    // The blanks around each type belong to it, as statements are put together without adding any.
    // For SQLite the generated key carries PRIMARY KEY inside its type, which decides how the
    // CREATE statement ends.
    const Case cases[] = {
        {TextField("a", 20), " VARCHAR(20) ", " VARCHAR(20) "},
        {IntField("a"), " INTEGER ", " INTEGER "},
        {AutoIncField(), " Integer IDENTITY ", " INTEGER PRIMARY KEY AUTOINCREMENT "},
        {BoolField("a"), " BIT ", " BOOLEAN "},
        {FloatField("a"), " FLOAT ", " FLOAT "},
        {DateTimeField("a"), " DATETIME ", " DATETIME "},
        {BlobField("a"), " VarBinary(MAX) ", " BLOB "},
        {MemoField("a"), " TEXT ", " TEXT "},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FieldSqlType(c.f, Ms()), c.ms);
        EXPECT_EQ(FieldSqlType(c.f, Lite()), c.lite);
    }
}

TEST(SyncText, CreateStatementKeysTheFirstFieldAndSkipsLookups)
{
    QList<FieldDef> fields = Sample();
    FieldDef lookup = TextField("Shown", 20);
    // A lookup field shows a value from elsewhere and has no column. It sits between Name and Note
    // here, and the expected texts go straight from one to the other.
    lookup.kind = FieldKind::Lookup;
    fields.insert(2, lookup);
    EXPECT_EQ(CreateTableSql("T", fields, Ms()),
              "CREATE TABLE T (ID Integer IDENTITY , Name VARCHAR(50)  not null , Note TEXT , Flag BIT , "
              "Count INTEGER , Amount FLOAT , Primary key( ID) )");
    // No key clause at the end: the ID type already holds PRIMARY KEY, and SQLite refuses a table
    // with two.
    EXPECT_EQ(CreateTableSql("T", fields, Lite()),
              "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT , Name VARCHAR(50)  not null , Note TEXT , "
              "Flag BOOLEAN , Count INTEGER , Amount FLOAT )");
    // A first field that is not generated has no key in its type, so SQLite gets the clause as
    // well.
    EXPECT_EQ(CreateTableSql("K", {IntField("Code"), TextField("X", 5)}, Lite()),
              "CREATE TABLE K (Code INTEGER , X VARCHAR(5) , Primary key( Code) )");
}

TEST(SyncText, SqlServerAltersTypesAndSizesAndAddsMissingColumns)
{
    QList<FieldDef> fields = Sample();
    // Three more text fields, each meeting a different stored type or size in the list below.
    fields << TextField("Short", 30) << TextField("Wide", 40) << TextField("Code", 10);
    // The stored "name" differs from the declared Name in case and still counts as the same
    // column; otherwise the plan would add a second one. Size is 0 for numbers and -1 for memo
    // types.
    const QList<DbColumn> existing = {
        SqlServerColumn("ID", "int", 0, true),
        SqlServerColumn("name", "varchar", 100, false),   // wider than declared: narrowed if the data fits
        SqlServerColumn("Note", "ntext", -1, false),      // wide memo counts as memo
        SqlServerColumn("Flag", "int", 0, false),         // another type
        SqlServerColumn("Count", "int", 0, false),
        SqlServerColumn("Short", "varchar", 20, false),   // widened
        SqlServerColumn("Wide", "nvarchar", 40, false),   // wide text counts as text
        SqlServerColumn("Code", "text", -1, false),       // memo to text: narrowing
    };
    // Steps follow the declared order, not the stored one. ID, Note, Count and Wide fit as they
    // are and give no step.
    const QList<SyncStep> steps = PlanTableSync("T", fields, existing, Ms());
    struct Expect { SyncStep::Kind kind; const char *sql; };
    // A mere size change is written varchar in small letters; a change of type uses the type text,
    // so Code gets VARCHAR(10).
    const Expect want[] = {
        {SyncStep::NarrowColumn, "ALTER TABLE T ALTER COLUMN Name varchar(50) "},
        {SyncStep::AlterColumn, "ALTER TABLE T ALTER COLUMN Flag BIT "},
        {SyncStep::AddColumn, "ALTER TABLE T ADD Amount FLOAT "},
        {SyncStep::AlterColumn, "ALTER TABLE T ALTER COLUMN Short varchar(30) "},
        {SyncStep::NarrowColumn, "ALTER TABLE T ALTER COLUMN Code VARCHAR(10) "},
    };
    ASSERT_EQ(steps.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(steps[i].kind, want[i].kind) << i;
        EXPECT_EQ(steps[i].sql, want[i].sql);
    }
    // The new size travels with the step, because running it means comparing that size with the
    // longest stored text, which the statement below fetches.
    EXPECT_EQ(steps[0].size, 50);
    EXPECT_EQ(MaxTextLengthSql("T", "Name", Ms()), "SELECT MAX(LEN(Name)) FROM T");
}

TEST(SyncText, MissingKeyRebuildsWithExplicitColumns)
{
    // No ID column here, and a key can't simply be added like another column. Count stands before
    // Name, the reverse of the declared order, and Old is not declared at all.
    const QList<DbColumn> existing = {SqlServerColumn("Count", "int", 0, false),
                                      SqlServerColumn("Name", "varchar", 50, false),
                                      SqlServerColumn("Old", "int", 0, false)};
    const QList<SyncStep> steps = PlanTableSync("T", Sample(), existing, Ms());
    ASSERT_EQ(steps.size(), 1);   // the walk stops at the rebuild
    EXPECT_EQ(steps[0].kind, SyncStep::Rebuild);

    // The copied columns are those both sides have, Name and Count, in declared order. They must
    // be named because the positions differ. ID is left out and gets generated, and Old stays
    // behind in tmp_table.
    EXPECT_EQ(RebuildTableSql("T", Sample(), existing, Ms()),
              (QStringList{"EXEC sp_rename 'T', 'tmp_table'", CreateTableSql("T", Sample(), Ms()),
                           "INSERT INTO T (Name, Count) SELECT Name, Count FROM tmp_table"}));
    // SQLite copies the rows first and then drops T, where SQL Server renames it. Either way the
    // name T must be free before the new table is created.
    EXPECT_EQ(RebuildTableSql("T", Sample(), existing, Lite()),
              (QStringList{"CREATE TABLE tmp_table AS SELECT * FROM T", "DROP TABLE T",
                           CreateTableSql("T", Sample(), Lite()),
                           "INSERT INTO T (Name, Count) SELECT Name, Count FROM tmp_table"}));
}

// A narrowing never cuts stored text. SQLite has no ALTER COLUMN: a cutting
// UPDATE stands in for it, so a step that runs shows in the data.
TEST_F(SyncFile, NarrowingRunsOnlyWhileEveryValueFits)
{
    conn.Execute("CREATE TABLE T (ID INTEGER PRIMARY KEY, Name VARCHAR(50))");
    // The last value, 10, is the limit that decides whether the step runs. The added '#' shows a
    // run even where nothing had to be cut: "kurta" would become "kurta#".
    const SyncStep cut{SyncStep::NarrowColumn, "Name", "UPDATE T SET Name = substr(Name, 1, 10) || '#'", 10};
    struct Case { const char *value; bool runs; };
    // Ten characters are exactly the limit and still fit; the eleventh keeps the step from running
    // and the text stays as it was.
    const Case cases[] = {{"kurta", true}, {"0123456789", true}, {"0123456789A", false}};
    for (const Case &c : cases) {
        conn.Execute("DELETE FROM T");
        conn.Execute("INSERT INTO T (ID, Name) VALUES (1, ?)", {c.value});
        // A narrowing that is passed over counts as success and reports nothing, so one long text
        // doesn't fail the whole sync.
        EXPECT_TRUE(RunSyncStep(&conn, "T", cut));
        const QString after = conn.ScalarValue("SELECT Name FROM T").toString();
        EXPECT_EQ(after.endsWith('#'), c.runs) << c.value;
        if (!c.runs)
            EXPECT_EQ(after, c.value);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST(SyncText, SqliteOnlyAddsMissingColumns)
{
    // Name is wider than declared and Flag has another type, both of which would give a step on
    // SQL Server. SQLite can't alter a column, so they stay.
    const QList<DbColumn> existing = {{"ID", FieldType::AutoInc, 0}, {"Name", FieldType::String, 200},
                                      {"Flag", FieldType::Integer, 0}};
    const QList<SyncStep> steps = PlanTableSync("T", Sample(), existing, Lite());
    QStringList sql;
    for (const SyncStep &s : steps) {
        EXPECT_EQ(s.kind, SyncStep::AddColumn);
        sql << s.sql;
    }
    EXPECT_EQ(sql, (QStringList{"ALTER TABLE T ADD Note TEXT ", "ALTER TABLE T ADD Count INTEGER ",
                                "ALTER TABLE T ADD Amount FLOAT "}));
}

TEST_F(SyncFile, EmptyFileGetsEveryDeclaredTableWithAGeneratedKey)
{
    for (const TableDef &t : DesignTableDefs())
        ASSERT_TRUE(SyncTableStructure(&conn, t.name, t.fields)) << t.name.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QStringList tables = Tables();
    for (const TableDef &t : DesignTableDefs()) {
        EXPECT_TRUE(tables.contains(t.name, Qt::CaseInsensitive)) << t.name.toStdString();
        // The columns must be exactly the stored fields in declared order; lookups are left out of
        // the comparison.
        QStringList declared;
        for (const FieldDef &f : t.fields)
            if (f.stored())
                declared << f.name;
        EXPECT_EQ(ColumnNames(t.name), declared) << t.name.toStdString();
    }
    // SQLite makes this table itself to count AUTOINCREMENT keys. It must not turn up among the
    // program's tables.
    EXPECT_FALSE(tables.contains("sqlite_sequence", Qt::CaseInsensitive));

    // Numbers are generated and never handed out again after a delete.
    conn.Execute("INSERT INTO Recept (Recept) VALUES (?)", {"a"});
    conn.Execute("INSERT INTO Recept (Recept) VALUES (?)", {"b"});
    // Row 2 was the highest. A plain INTEGER PRIMARY KEY would give 2 again to the next row;
    // AUTOINCREMENT remembers it and gives 3, so old references can't point to a new row.
    conn.Execute("DELETE FROM Recept WHERE ID = 2");
    conn.Execute("INSERT INTO Recept (Recept) VALUES (?)", {"c"});
    EXPECT_EQ(conn.ScalarValue("SELECT MAX(ID) FROM Recept").toInt(), 3);
    // A required column is enforced in a created table.
    EXPECT_THROW(conn.Execute("INSERT INTO Recept (SaveReceptID) VALUES (1)"), EDatabaseError);

    // A second pass over current tables changes nothing.
    for (const TableDef &t : DesignTableDefs())
        EXPECT_TRUE(SyncTableStructure(&conn, t.name, t.fields));
    // The INSERT refused above threw its error to the caller and left no text in the list.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SyncFile, OlderTableGetsItsMissingColumnsAndKeepsItsData)
{
    // This table has its key, so the columns can be added in place and no rebuild is needed.
    conn.Execute("CREATE TABLE Plc (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(10), CommType VARCHAR(20))");
    conn.Execute("INSERT INTO Plc (Name, CommType) VALUES ('P1', 'Modbus RTU COM1')");
    // Asked for in small letters: the catalogue finds its tables without regard to case.
    const TableDef *plc = FindTableDef(TableHome::Design, "plc");
    ASSERT_TRUE(plc);
    EXPECT_TRUE(SyncTableStructure(&conn, "Plc", plc->fields));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    const QStringList cols = ColumnNames("Plc");
    EXPECT_TRUE(cols.contains("CommTypeI"));
    EXPECT_TRUE(cols.contains("SingleOrderLH"));
    EXPECT_TRUE(cols.contains("CommType"));   // no longer declared, left in place
    // The one extra column is CommType. The sum holds because each field declared for Plc is
    // stored; a lookup field would break it.
    EXPECT_EQ(cols.size(), plc->fields.size() + 1);
    const auto rows = Rows("SELECT ID, Name, CommType, CommTypeI FROM Plc");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toInt(), 1);
    EXPECT_EQ(rows[0][1].toString(), "P1");
    EXPECT_EQ(rows[0][2].toString(), "Modbus RTU COM1");
    // Rows from before get null in an added column, so readers of CommTypeI must be ready for it.
    EXPECT_TRUE(rows[0][3].isNull());
}

TEST_F(SyncFile, TableWithoutKeyIsRebuiltWithItsRows)
{
    // Columns in another order than declared, an undeclared one, an index,
    // and the copy of an earlier rebuild still lying around.
    conn.Execute("CREATE TABLE ValuesSets (ValueName VARCHAR(50), Extra INTEGER, Block VARCHAR(20), Scale FLOAT)");
    conn.Execute("CREATE UNIQUE INDEX ValuesNdx ON ValuesSets (Block, ValueName)");
    // The rebuild needs this name for its own copy and must clear the old one away. It has no
    // Extra column, so the later SELECT shows that it was replaced.
    conn.Execute("CREATE TABLE tmp_table (Stale INTEGER)");
    const char *names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
        conn.Execute("INSERT INTO ValuesSets (ValueName, Extra, Block, Scale) VALUES (?, ?, ?, ?)",
                     {names[i], i, "B", 0.5 * i});

    const TableDef *vs = FindTableDef(TableHome::Design, "ValuesSets");
    ASSERT_TRUE(vs);
    EXPECT_TRUE(SyncTableStructure(&conn, "ValuesSets", vs->fields));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(ColumnNames("ValuesSets").first(), "ID");

    const auto rows = Rows("SELECT ID, Block, ValueName, Scale FROM ValuesSets ORDER BY ID");
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // The new keys are counted up in the order of the old rows, 1 to 3.
        EXPECT_EQ(rows[i][0].toInt(), i + 1);
        EXPECT_EQ(rows[i][1].toString(), "B");
        EXPECT_EQ(rows[i][2].toString(), names[i]);
        EXPECT_DOUBLE_EQ(rows[i][3].toDouble(), 0.5 * i);
    }
    // The old rows stay in tmp_table; the index name is free for the new table.
    EXPECT_EQ(Rows("SELECT Extra FROM tmp_table").size(), 3);
    // The index went with the dropped table and the sync doesn't make it again; that is left to
    // the caller. Index names are shared by the whole SQLite file, so a surviving one would block
    // the CREATE below.
    EXPECT_FALSE(TableIndexNames(&conn, "ValuesSets").contains("ValuesNdx"));
    conn.Execute("CREATE UNIQUE INDEX ValuesNdx ON ValuesSets (Block, ValueName)");
    EXPECT_EQ(TableIndexNames(&conn, "ValuesSets"), QStringList{"ValuesNdx"});
}

TEST_F(SyncFile, FailedRebuildKeepsTheOriginalTable)
{
    // Recept.Recept is required: a row without it cannot be copied back.
    conn.Execute("CREATE TABLE Recept (Recept VARCHAR(50), SaveReceptID INTEGER)");
    conn.Execute("INSERT INTO Recept VALUES ('r1', 1)");
    // The copy back fails at this row, when the old table has already been dropped inside the
    // rebuild.
    conn.Execute("INSERT INTO Recept VALUES (NULL, 2)");
    const TableDef *r = FindTableDef(TableHome::Design, "Recept");
    ASSERT_TRUE(r);
    // Everything the rebuild did must be undone together: the old columns, both rows and the
    // absence of tmp_table are checked below.
    EXPECT_FALSE(SyncTableStructure(&conn, "Recept", r->fields));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Hiba tábla struktúra ellenőrzés közben. Tábla: Recept Hiba: "))
        << errors[0].toStdString();
    EXPECT_EQ(ColumnNames("Recept"), (QStringList{"Recept", "SaveReceptID"}));
    EXPECT_EQ(Rows("SELECT * FROM Recept").size(), 2);
    EXPECT_FALSE(Tables().contains("tmp_table", Qt::CaseInsensitive));
}

TEST_F(SyncFile, FailuresAreReportedWithTheirTexts)
{
    // A statement the database refuses: two columns of one name.
    EXPECT_FALSE(CreateTableFromFields(&conn, "Bad", {AutoIncField(), IntField("X"), IntField("x")}));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Hiba!\rCREATE TABLE Bad (")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("\r\r"));
    // Syncing a table that isn't there goes through creation, and its failure comes back as false
    // too.
    EXPECT_FALSE(SyncTableStructure(&conn, "Bad", {AutoIncField(), IntField("X"), IntField("x")}));

    // A closed connection: nothing happens and nothing is said.
    errors.clear();
    // From here on a silent false is wanted, so a caller can tell "not connected" from a real
    // failure by the missing text.
    conn.Close();
    EXPECT_FALSE(SyncTableStructure(&conn, "Plc", FindTableDef(TableHome::Design, "Plc")->fields));
    EXPECT_FALSE(CreateTableFromFields(&conn, "Plc", FindTableDef(TableHome::Design, "Plc")->fields));
    TSqlTable t("PlcT", &conn, "Plc");
    t.SetFieldDefs(FindTableDef(TableHome::Design, "Plc")->fields);
    EXPECT_FALSE(OpenCheckedTable(&t));
    EXPECT_FALSE(t.Active());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SyncFile, OpenCheckedTableCreatesAndOpens)
{
    // The dataset and its table have different names: the splash text below shows the table's, the
    // error text further down the dataset's.
    TSqlTable t("ReceptT", &conn, "Recept");
    t.SetFieldDefs(FindTableDef(TableHome::Design, "Recept")->fields);
    QStringList splash;
    SetSplashReceiver([&](const QString &text, int pos) { splash << text + "|" + QString::number(pos); });
    ASSERT_TRUE(OpenCheckedTable(&t));
    // The receiver refers to the local list and must be gone before that list is.
    SetSplashReceiver(nullptr);
    EXPECT_EQ(splash, QStringList{"Tábla megnyitása : Recept|1"});
    EXPECT_TRUE(t.Active());
    t.Append();
    t.FieldByName("Recept")->SetAsString("r");
    t.Post();
    // After Post the record holds the key the database generated, without reopening the table.
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 1);

    // A table that cannot be read is reported by the dataset's name.
    TSqlTable bad("BadT", &conn, "Recept");
    bad.SetFieldDefs(FindTableDef(TableHome::Design, "Recept")->fields);
    // The structure is in order, so the check passes and the failure comes from the SELECT that
    // opens the table.
    bad.SetOrderBy("NoSuchColumn");
    errors.clear();
    EXPECT_FALSE(OpenCheckedTable(&bad));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Nem sikerült megnyitni a táblát.\r\rBadT\r\r")) << errors[0].toStdString();
}
