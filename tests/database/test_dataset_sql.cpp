/*
 * Runs table and query data sets against a real database file made afresh for each test, from
 * typed reading to paging, row refresh and read-ahead. The fixture opens two connections on that
 * file: conn carries the data sets under test, other plays a second PC and shows what really
 * reached the file. A typical test opens a data set on the seeded rows, edits or moves in it,
 * often changes the file behind its back, and compares both sides. Expected keys and counts rest
 * on the seed in SetUp.
 */
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/dataset/PartialQuery.h"
#include "database/dataset/ReadAhead.h"
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>

using namespace tv;

namespace {

// The order counts: tests read the key as column 0 through FieldValue, and the read-ahead test
// replaces entry 2, Value, with a text field.
QList<FieldDef> itemFields()
{
    return {AutoIncField(), TextField("Name", 50), FloatField("Value"), BoolField("Flag"), DateTimeField("Stamp"),
            IntField("MasterID")};
}

struct Sql : ::testing::Test {
    // Declared first so that it is destroyed last: the folder goes only after both connections are
    // gone.
    QTemporaryDir dir;
    QString cs;
    TConnection conn{"Connection"};
    TConnection other{"Other"};   // a second PC on the same file

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cs = "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + dir.filePath("Project.accdb");
        ASSERT_TRUE(TConnection::CreateDatabaseFile(cs));
        conn.SetConnectionString(cs);
        conn.Open();
        other.SetConnectionString(cs);
        other.Open();
        conn.Execute("CREATE TABLE Items (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(50), Value FLOAT, "
                     "Flag BOOLEAN, Stamp DATETIME, MasterID INTEGER)");
        conn.Execute("CREATE TABLE Masters (ID INTEGER PRIMARY KEY AUTOINCREMENT, Title VARCHAR(20) NOT NULL UNIQUE)");
        // The rows get keys 1 to 3 as b, a, c, so key order and name order differ. Masters 1 and 2
        // own two rows and one row, master 3 none, and c holds NULL in three columns.
        conn.Execute("INSERT INTO Items (Name, Value, Flag, Stamp, MasterID) VALUES "
                     "('b', 2.5, 1, '2024-01-02 03:04:05', 1), ('a', 1, 0, NULL, 1), ('c', NULL, NULL, NULL, 2)");
        conn.Execute("INSERT INTO Masters (Title) VALUES ('one'), ('two'), ('three')");
    }

    // Items 1..53 read newest first, five rows and on to a block of ten keys
    // at a time.
    void pagedItems(TPartialQuery &q)
    {
        // Keys 1 to 3 are taken by the seed, so the row named 'n' || i gets ID i + 3: n1 is ID 4
        // and n50 is ID 53.
        conn.Execute("insert into Items (Name) with recursive n(i) as (select 1 union all select i + 1 from n "
                     "where i < 50) select 'n' || i from n");
        q.SetFieldDefs({AutoIncField(), TextField("Name", 50)});
        q.SetSQL("SELECT ID, Name FROM Items ORDER BY ID DESC");
        // The page statement gives the same columns in the same order as the main one, since its
        // rows go below those already held. With a floor of 40 the next page starts at 39.
        q.SetPaging("ID", 5, 10, "SELECT ID, Name FROM Items WHERE ID < :PageFloor ORDER BY ID DESC");
    }

    std::unique_ptr<TSqlTable> items(TConnection &c)
    {
        auto t = std::make_unique<TSqlTable>("ItemsT", &c, "Items");
        t->SetFieldDefs(itemFields());
        return t;
    }
    // Reads through the second connection, so a value still sitting in a data set's buffer cannot
    // pass for a stored one.
    Variant scalar(const QString &sql) { return other.ScalarValue(sql); }
};

} // namespace

TEST_F(Sql, OpenReadsTypedRowsInOrder)
{
    auto t = items(conn);
    t->SetOrderBy("Name DESC");
    t->Open();
    ASSERT_EQ(t->RecordCount(), 3);
    EXPECT_EQ(t->FieldByName("Name")->AsString(), "c");
    EXPECT_TRUE(t->FieldByName("Value")->IsNull());
    t->Last();
    EXPECT_EQ(t->FieldByName("Name")->AsString(), "a");
    EXPECT_EQ(t->FieldByName("Flag")->Value(), Variant(false));
    t->Prior();
    EXPECT_EQ(t->FieldByName("Flag")->Value(), Variant(true));
    EXPECT_EQ(t->FieldByName("Stamp")->Value().kind(), Variant::Kind::DateTime);
    EXPECT_DOUBLE_EQ(t->FieldByName("Stamp")->AsDateTime(), EncodeDate(2024, 1, 2) + EncodeTime(3, 4, 5, 0));
    EXPECT_EQ(t->FieldByName("ID")->Value(), Variant(1));

    TSqlTable missing("MissingT", &conn, "NoSuchTable");
    missing.SetFieldDefs(itemFields());
    EXPECT_THROW(missing.Open(), EDatabaseError);
    EXPECT_FALSE(missing.Active());
    TSqlTable badOrder("T", &conn, "Items");
    badOrder.SetFieldDefs(itemFields());
    badOrder.SetOrderBy("Name; DROP TABLE Items");
    EXPECT_THROW(badOrder.Open(), EDatabaseError);   // only declared names reach the SQL text
    TConnection closed("Closed");
    TSqlTable noConn("T", &closed, "Items");
    noConn.SetFieldDefs(itemFields());
    EXPECT_THROW(noConn.Open(), EDatabaseError);
}

TEST_F(Sql, InsertReadsBackTheIdentityAndBindsEveryValue)
{
    auto t = items(conn);
    t->Open();
    const QString nasty = "x'); DELETE FROM Items; --";
    t->Append();
    t->FieldByName("Name")->SetAsString(nasty);
    t->FieldByName("Flag")->SetAsBoolean(true);
    t->Post();
    // The new key is in the row right after Post, without a requery; a later update or delete by
    // key depends on it.
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 4);
    EXPECT_EQ(scalar("SELECT Name FROM Items WHERE ID = 4"), Variant(nasty));
    EXPECT_EQ(scalar("SELECT typeof(Flag) || Flag FROM Items WHERE ID = 4"), Variant("integer1"));
    EXPECT_EQ(scalar("SELECT count(*) FROM Items"), Variant(4));
    t->AppendRecord({{"Name", "next"}});
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 5);
}

TEST_F(Sql, UpdateFindsTheRowByKeyAndWritesOnlyChangedColumns)
{
    auto t = items(conn);
    t->Open();
    // The row is read before the other PC writes, so t still holds Value 2.5 and Flag 1. A Post
    // that wrote the whole row would put those back; 99 and 0 survive only if the UPDATE names
    // Name alone.
    ASSERT_TRUE(t->Locate("ID", 1));
    // Another PC changes a column of the same row meanwhile.
    other.Execute("UPDATE Items SET Value = 99, Flag = 0 WHERE ID = 1");
    t->Edit();
    t->FieldByName("Name")->SetAsString("renamed");
    t->Post();
    EXPECT_EQ(scalar("SELECT Name FROM Items WHERE ID = 1"), Variant("renamed"));
    EXPECT_EQ(scalar("SELECT Value FROM Items WHERE ID = 1"), Variant(99.0));
    EXPECT_EQ(scalar("SELECT Flag FROM Items WHERE ID = 1"), Variant(0));

    // A post without a change writes nothing.
    other.Execute("UPDATE Items SET Name = 'theirs' WHERE ID = 1");
    t->Edit();
    t->Post();
    EXPECT_EQ(scalar("SELECT Name FROM Items WHERE ID = 1"), Variant("theirs"));

    // The key itself may change.
    t->Edit();
    // The UPDATE has to search for the old key 1 while writing the new key 50; a search for 50
    // would match no row. The two counts tell a moved row from a copied one.
    t->FieldByName("ID")->SetAsInteger(50);
    t->Post();
    EXPECT_EQ(scalar("SELECT count(*) FROM Items WHERE ID = 50"), Variant(1));
    EXPECT_EQ(scalar("SELECT count(*) FROM Items WHERE ID = 1"), Variant(0));
}

TEST_F(Sql, FailedPostKeepsTheEditAndReportsTheChangedRow)
{
    auto t = items(conn);
    t->Open();
    ASSERT_TRUE(t->Locate("ID", 2));
    // The row is gone from the file but still held by t, so the UPDATE by key matches nothing.
    // Post must take zero changed rows as a failure.
    other.Execute("DELETE FROM Items WHERE ID = 2");
    t->Edit();
    t->FieldByName("Name")->SetAsString("mine");
    try {
        t->Post();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains("valószínűleg megváltozott")) << e.what();
    }
    EXPECT_EQ(t->State(), DataSetState::Edit);
    EXPECT_EQ(t->FieldByName("Name")->AsString(), "mine");

    // The recovery handler of the table rules answers Abort after its own work.
    int handled = 0;
    // The next Post repeats the same failing update. Cancel() in the handler drops the edit and
    // brings back Browse, Abort makes Post throw EAbort, and a count of 1 shows that Post does not
    // try again by itself.
    t->OnPostError = [&](TDataSet &ds, const EDatabaseError &, DataAction &a) {
        ++handled;
        ds.Cancel();
        a = DataAction::Abort;
    };
    EXPECT_THROW(t->Post(), EAbort);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(t->State(), DataSetState::Browse);

    // A constraint failure on insert keeps the buffer for a second try.
    TSqlTable m("MastersT", &conn, "Masters");
    m.SetFieldDefs({AutoIncField(), TextField("Title", 20)});
    m.Open();
    m.Append();
    // Title is UNIQUE and 'one' is seeded, so the database refuses the row. The pending row is not
    // counted, hence 3 records, and the later key 4 shows that the refused insert used up no key.
    m.FieldByName("Title")->SetAsString("one");
    EXPECT_THROW(m.Post(), EDatabaseError);
    EXPECT_EQ(m.State(), DataSetState::Insert);
    EXPECT_EQ(m.FieldByName("Title")->AsString(), "one");
    EXPECT_EQ(m.RecordCount(), 3);
    m.FieldByName("Title")->SetAsString("four");
    m.Post();
    EXPECT_EQ(m.RecordCount(), 4);
    EXPECT_EQ(m.FieldByName("ID")->AsInteger(), 4);
}

TEST_F(Sql, DeleteByKeyAndRequeryKeepsTheRow)
{
    auto t = items(conn);
    t->Open();
    ASSERT_TRUE(t->Locate("Name", "a"));
    t->Delete();
    EXPECT_EQ(scalar("SELECT count(*) FROM Items"), Variant(2));
    EXPECT_EQ(t->FieldByName("Name")->AsString(), "c");

    other.Execute("DELETE FROM Items WHERE ID = 3");   // already gone elsewhere: still deletable here
    t->Delete();
    EXPECT_EQ(t->RecordCount(), 1);

    other.Execute("INSERT INTO Items (ID, Name) VALUES (10, 'z')");
    ASSERT_TRUE(t->Locate("ID", 1));
    t->Requery();
    EXPECT_EQ(t->RecordCount(), 2);
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 1);
}

TEST_F(Sql, DetailTableRequeriesOnTheMasterScroll)
{
    TSqlTable m("MastersT", &conn, "Masters");
    m.SetFieldDefs({AutoIncField(), TextField("Title", 20)});
    auto d = items(conn);
    m.Open();
    d->SetMaster(&m, "ID", "MasterID");
    d->Open();
    EXPECT_EQ(d->RecordCount(), 2);
    other.Execute("INSERT INTO Items (Name, MasterID) VALUES ('n', 2)");
    m.Next();
    EXPECT_EQ(d->RecordCount(), 2);   // re-queried: sees the row the other PC added
    m.Next();
    EXPECT_TRUE(d->IsEmpty());
    // The new row names no MasterID; the link fills in 3 from the master's current row.
    d->Append();
    d->FieldByName("Name")->SetAsString("x3");
    d->Post();
    EXPECT_EQ(scalar("SELECT MasterID FROM Items WHERE Name = 'x3'"), Variant(3));
    m.Append();   // new master: no key yet, no rows
    EXPECT_TRUE(d->IsEmpty());
    m.FieldByName("Title")->SetAsString("four");
    m.Post();
    EXPECT_TRUE(d->IsEmpty());
    m.First();
    EXPECT_EQ(d->RecordCount(), 2);
}

TEST_F(Sql, DateTimesAndBooleansRoundTrip)
{
    auto t = items(conn);
    t->Open();
    const TDateTime whole = EncodeDate(2025, 12, 31) + EncodeTime(23, 59, 58, 0);
    const TDateTime ms = EncodeDate(2025, 6, 1) + EncodeTime(0, 0, 1, 7);
    t->AppendRecord({{"Name", "w"}, {"Stamp", Variant::fromDateTime(whole)}, {"Flag", false}});
    t->AppendRecord({{"Name", "m"}, {"Stamp", Variant::fromDateTime(ms)}, {"Flag", true}});
    EXPECT_EQ(scalar("SELECT Stamp FROM Items WHERE Name = 'w'"), Variant("2025-12-31 23:59:58"));
    EXPECT_EQ(scalar("SELECT Stamp FROM Items WHERE Name = 'm'"), Variant("2025-06-01 00:00:01.007"));
    // Texts running from year to second in fixed widths sort in time order. Only 'm' fits: 'w' has
    // Flag 0 and the one seeded stamp is from 2024.
    EXPECT_EQ(scalar("SELECT count(*) FROM Items WHERE Stamp > '2025-06-01' AND Flag = 1"), Variant(1));
    t->Close();
    t->Open();
    ASSERT_TRUE(t->Locate("Name", "w"));
    EXPECT_DOUBLE_EQ(t->FieldByName("Stamp")->AsDateTime(), whole);
    EXPECT_FALSE(t->FieldByName("Flag")->IsNull());
    ASSERT_TRUE(t->Locate("Name", "m"));
    // TDateTime counts days, so 1e-9 is about 0.09 ms, close enough to tell 7 ms from 6 or 8.
    EXPECT_NEAR(t->FieldByName("Stamp")->AsDateTime(), ms, 1e-9);
    EXPECT_TRUE(t->FieldByName("Flag")->AsBoolean());

    // Stored times are wall-clock texts: an hour that local time skips
    // (the spring DST change) still reads back.
    const QByteArray tz = qgetenv("TZ");
    qputenv("TZ", "Europe/Budapest");
    tzset();
    const TDateTime gap = EncodeDate(2024, 3, 31) + EncodeTime(2, 30, 0, 0);
    t->AppendRecord({{"Name", "gap"}, {"Stamp", Variant::fromDateTime(gap)}});
    t->Requery();
    // Results are kept in variables so that TZ can be put back before the checks: a failed ASSERT
    // leaves the test at once and would pass the changed zone on to later tests.
    const bool found = t->Locate("Name", "gap");
    const TDateTime back = t->FieldByName("Stamp")->AsDateTime();
    tz.isNull() ? qunsetenv("TZ") : qputenv("TZ", tz);
    tzset();
    ASSERT_TRUE(found);
    EXPECT_DOUBLE_EQ(back, gap);
}

TEST_F(Sql, QueryBindsParametersAndWritesOnlyWithUpdateTable)
{
    TSqlQuery q("ItemsQ", &conn);
    q.SetSQL("SELECT ID, Name, Value * 2 AS Twice FROM Items WHERE MasterID = :mid AND Name <> ':nope' ORDER BY Name");
    q.SetParam("mid", 1);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("Name")->AsString(), "a");
    EXPECT_EQ(q.FieldByName("twice")->AsFloat(), 2.0);
    // Without UpdateTable the query has no table to write to, so Edit() already throws and no
    // typing is lost at Post.
    EXPECT_FALSE(q.CanModify());
    EXPECT_THROW(q.Edit(), EDatabaseError);

    q.Close();
    q.SetParam("mid", "x' OR 1=1 --");
    q.Open();
    EXPECT_TRUE(q.IsEmpty());

    TSqlQuery w("ItemsW", &conn);
    w.SetSQL("SELECT ID, Name FROM Items WHERE ID = :id");
    w.SetParam("id", 3);
    w.UpdateTable = "Items";
    w.Open();
    w.Edit();
    w.FieldByName("Name")->SetAsString("via query");
    w.Post();
    EXPECT_EQ(scalar("SELECT Name FROM Items WHERE ID = 3"), Variant("via query"));

    TSqlQuery x("Exec", &conn);
    x.SetSQL("UPDATE Items SET Value = :v WHERE MasterID = :m");
    x.SetParam("v", 5.5);
    x.SetParam("m", 1);
    // Rows b and a belong to master 1, so two rows change. Both get 5.5, and sum() skips the NULL
    // of c, which gives 11.0.
    EXPECT_EQ(x.ExecSQL(), 2);
    EXPECT_EQ(scalar("SELECT sum(Value) FROM Items"), Variant(11.0));
}

TEST_F(Sql, TableWithoutDeclarationTakesItsColumns)
{
    TSqlTable t("MastersT", &conn, "Masters");
    t.Open();
    ASSERT_EQ(t.FieldCount(), 2);
    EXPECT_EQ(t.Fields(0)->FieldName(), "ID");
    t.AppendRecord({{"Title", "four"}});
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 4);
}

// A query loaded in pages holds exactly the rows down to a whole block of
// keys; a reload keeps that floor, the next page comes in below, and what the
// rows held cannot serve (a filter, another statement) reads everything.
TEST_F(Sql, PartialQueryPagesByKeyInWholeBlocks)
{
    TPartialQuery q("PagedQ", &conn);
    pagedItems(q);
    auto ids = [&q] {
        QList<qint64> out;
        for (int r = 0; r < q.RecordCount(); ++r)
            out << q.FieldValue(r, 0).toInt();
        return out;
    };
    q.Open();
    // Five rows reach from 53 to 49; the block of ten holding 49 starts at 40, so reading goes on
    // to there: 53 - 40 + 1 = 14 rows.
    EXPECT_EQ(q.PageFloor(), 40);   // five rows read, then on to the block's start
    EXPECT_EQ(ids().size(), 14);
    EXPECT_EQ(ids().last(), 40);
    // Record numbers start at 1, so this is ID 51. Once 54 comes in on top, record 3 is ID 52; a
    // requery that kept the number instead of the row would land there.
    q.SetRecNo(3);

    conn.Execute("INSERT INTO Items (Name) VALUES ('new')");
    q.Requery();
    EXPECT_EQ(ids().size(), 15);
    EXPECT_EQ(q.PageFloor(), 40);
    EXPECT_EQ(q.FieldByName("ID")->AsInteger(), 51);   // the current row kept

    std::pair<int, int> appended{-1, -1};
    QObject::connect(&q, &TDataSet::rowsAppended, [&](int first, int last) { appended = {first, last}; });
    ASSERT_TRUE(q.CanFetchMore());
    // Five rows below 40 reach 35, then reading goes on to the block's start at 30. These ten rows
    // follow the 15 held, so the signal gives the zero-based, inclusive range 15 to 24.
    q.FetchMore();
    EXPECT_EQ(appended, std::make_pair(15, 24));
    EXPECT_EQ(ids().last(), 30);
    EXPECT_EQ(q.FieldByName("ID")->AsInteger(), 51);

    // n1 is ID 4, below the floor of 30, so the filter finds it only if the rest is read. All 54
    // rows then stay loaded when the filter goes off.
    q.SetFilter("Name = 'n1'");
    q.SetFiltered(true);
    EXPECT_EQ(q.RecordCount(), 1);
    q.SetFiltered(false);
    EXPECT_EQ(q.RecordCount(), 54);
    EXPECT_FALSE(q.CanFetchMore());

    q.Close();
    // The page statement set earlier belongs to the old SQL and knows nothing of ID > 3, so this
    // one is read whole: 54 - 3 = 51 rows.
    q.SetSQL("SELECT ID, Name FROM Items WHERE ID > 3 ORDER BY ID DESC");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 51);
    EXPECT_FALSE(q.CanFetchMore());
}

// Rows a page brings in are found by key like the rows read before, also
// once the key index was built over the first page.
TEST_F(Sql, PagedRowsAreFoundByKey)
{
    TPartialQuery q("PagedQ", &conn);
    pagedItems(q);
    q.Open();
    ASSERT_TRUE(q.Locate("ID", Variant(45)));
    ASSERT_TRUE(q.Locate("ID", Variant(44)));   // the second search builds the index
    ASSERT_TRUE(q.Locate("ID", Variant(35)));   // a miss reads on
    EXPECT_EQ(q.FieldByName("Name")->AsString(), "n32");
    q.FetchMore();
    ASSERT_TRUE(q.Locate("ID", Variant(25)));
    EXPECT_EQ(q.FieldByName("Name")->AsString(), "n22");
}

// A refreshed row moves alone in the view: in and out of the filter, to its
// place in the order, added at the end, and the current row stays current.
// The view must equal that of a table opened afresh.
TEST_F(Sql, RefreshRowPlacesTheRowAsAFreshOpenWould)
{
    struct Case {
        const char *what;
        QString sql;
        qint64 id;
    };
    // The cases build on each other, so moving or dropping one changes those after it. The view
    // starts with IDs 1, 3, 4, 5, 6; the first case takes out 4 and the second brings in 2.
    const std::vector<Case> cases = {
        {"value out of the filter", "UPDATE Items SET Value = 0 WHERE ID = 4", 4},
        {"value into the filter", "UPDATE Items SET Value = 3 WHERE ID = 2", 2},
        {"name to the front", "UPDATE Items SET Name = 'A' WHERE ID = 6", 6},
        {"name to the end", "UPDATE Items SET Name = 'z' WHERE ID = 1", 1},
        {"new row", "INSERT INTO Items (ID, Name, Value) VALUES (7, 'bb', 9)", 7},
        {"new row hidden", "INSERT INTO Items (ID, Name, Value) VALUES (8, 'cc', 0)", 8},
        {"row gone", "DELETE FROM Items WHERE ID = 5", 5},
        {"the current row's name", "UPDATE Items SET Name = 'ee' WHERE ID = 3", 3},
    };
    auto view = [](TDataSet &t) {
        QList<qint64> ids;
        for (int i = 0; i < t.RecordCount(); ++i)
            ids << t.FieldValue(i, 0).toInt();
        return ids;
    };
    auto open = [&](TSqlTable &t, bool sorted) {
        t.SetFilter("Value>=2");
        t.SetFiltered(true);
        if (sorted)
            t.SetSort("Name");
        t.Open();
    };
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted" : "physical order");
        // The keys are given explicitly because AUTOINCREMENT does not start again after a DELETE,
        // and the cases name rows by ID in both passes.
        conn.Execute("DELETE FROM Items");
        conn.Execute("INSERT INTO Items (ID, Name, Value) VALUES (1, 'b', 2.5), (2, 'a', 1), (3, 'c', 3), "
                     "(4, 'd', 4), (5, 'e', 5), (6, 'f', 6)");
        auto t = items(conn);
        open(*t, sorted);
        ASSERT_TRUE(t->Locate("ID", Variant(3)));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            other.Execute(c.sql);
            const qint64 current = t->FieldByName("ID")->AsInteger();
            t->RefreshRow(Variant(c.id));
            // A table opened anew supplies the expected view, so no order has to be written out by
            // hand for either pass.
            auto fresh = items(conn);
            open(*fresh, sorted);
            EXPECT_EQ(view(*t), view(*fresh));
            if (view(*t).contains(current))
                EXPECT_EQ(t->FieldByName("ID")->AsInteger(), current);
            // the key index follows the refreshed rows
            for (qint64 id = 1; id <= 8; ++id) {
                // Searched twice because a repeated search goes through the key index. Keys 1 to 8
                // cover the rows the cases touch, including the deleted and the hidden ones.
                t->Locate("ID", Variant(id));
                EXPECT_EQ(t->Locate("ID", Variant(id)), view(*fresh).contains(id)) << id;
            }
            // The searches moved the cursor; the next case must start from the same current row.
            t->Locate("ID", Variant(current));
        }
    }
}

TEST_F(Sql, RowsReadAheadAreTakenOnlyWhileNothingChangedSince)
{
    // Each change lands after the worker's read and before the open: the
    // open must show it, never the rows read before.
    const QString create = "CREATE TABLE Items (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(50), Value FLOAT, "
                           "Flag BOOLEAN, Stamp DATETIME, MasterID INTEGER)";
    struct Case {
        const char *what;
        std::function<void(TSqlTable &)> change;
        QStringList names;
    };
    const QList<Case> cases = {
        {"nothing", [](TSqlTable &) {}, {"b", "a", "c"}},
        {"own update", [&](TSqlTable &) { conn.Execute("UPDATE Items SET Name='x' WHERE ID=1"); }, {"x", "a", "c"}},
        {"own delete", [&](TSqlTable &) { conn.Execute("DELETE FROM Items WHERE ID=2"); }, {"b", "c"}},
        {"another connection's insert", [&](TSqlTable &) { other.Execute("INSERT INTO Items (Name) VALUES ('d')"); },
         {"b", "a", "c", "d"}},
        {"table made anew",
         [&](TSqlTable &) {
             // The table comes back with the same definition, so comparing its columns alone would
             // not notice the change and would show three old rows instead of none.
             conn.Execute("DROP TABLE Items");
             conn.Execute(create);
         },
         {}},
        {"a field's type changed",
         [](TSqlTable &t) {
             QList<FieldDef> defs = itemFields();
             // The file stays as it was and only the declaration changes. Rows read ahead as Float
             // would still give the right names, so the kind check at the end is what tells them
             // apart.
             defs[2] = TextField("Value", 20);
             t.SetFieldDefs(defs);
         },
         {"b", "a", "c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Dropping the table also clears its identity counter, so the rows get keys 1 to 3 again
        // and the changes to ID 1 and 2 hit the intended ones.
        conn.Execute("DROP TABLE Items");
        conn.Execute(create);
        conn.Execute("INSERT INTO Items (Name, Value) VALUES ('b', 2.5), ('a', 1), ('c', 3)");
        auto t = items(conn);
        ReadTableAhead(t.get());
        // Without this wait the worker could still be reading when the change lands and might pick
        // up the new rows, and the case would prove nothing.
        WaitForReadAhead(t.get());
        c.change(*t);
        t->Open();
        QStringList names;
        for (t->First(); !t->Eof(); t->Next())
            names << t->FieldByName("Name")->AsString();
        EXPECT_EQ(names, c.names);
        if (!names.isEmpty()) {
            t->First();
            const bool text = t->FieldByName("Value")->DataType() != FieldType::Float;
            EXPECT_EQ(t->FieldByName("Value")->Value().kind(), text ? Variant::Kind::Text : Variant::Kind::Float);
        }
    }
}
