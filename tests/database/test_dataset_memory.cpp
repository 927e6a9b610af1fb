/*
 * Checks the dataset rules on in-memory tables: values and their conversions, cursor movement, the
 * edit, post and cancel cycle, events, filters, sorting, bookmarks, master and detail, and
 * calculated fields. Most tests start from the same five rows, whose gaps and equal values are
 * chosen to reach the null and tie cases. The last two tests compare short cuts, writing a field
 * in one step and searching through a key index, with the plain way of doing the same and demand
 * equal results.
 */
#include "database/dataset/DataSet.h"
#include <QObject>
#include <algorithm>
#include <numeric>
#include <gtest/gtest.h>

using namespace tv;

namespace {

// The order matters: tests address these fields by index, such as 0 for ID, 1 for Name and 2 for
// Value.
QList<FieldDef> sampleFields()
{
    return {IntField("ID"), TextField("Name", 20), FloatField("Value"), BoolField("Flag"), DateTimeField("Stamp")};
}

// Five rows: IDs 1..5.
void fill(TDataSet &ds)
{
    // Fields left out of a row stay null: Flag in row 3, Stamp in row 4, Name and Stamp in row 5.
    // Rows 2 and 5 share the Value 7. The expected lists of the filter, sort and search tests rest
    // on these gaps and this tie.
    const TDateTime d = EncodeDate(2024, 1, 1);
    ds.AppendRecord({{"ID", 1}, {"Name", "alpha"}, {"Value", 1.5}, {"Flag", true}, {"Stamp", Variant::fromDateTime(d)}});
    ds.AppendRecord({{"ID", 2}, {"Name", "Beta"}, {"Value", 7.0}, {"Flag", false}, {"Stamp", Variant::fromDateTime(d + 1)}});
    ds.AppendRecord({{"ID", 3}, {"Name", "O'Brien"}, {"Value", 2.0}, {"Stamp", Variant::fromDateTime(d + 2.5)}});
    ds.AppendRecord({{"ID", 4}, {"Name", "gamma"}, {"Value", -3.25}, {"Flag", true}});
    ds.AppendRecord({{"ID", 5}, {"Value", 7.0}, {"Flag", false}});
}

struct Mem : ::testing::Test {
    TMemTable t{"MemT"};
    void SetUp() override
    {
        t.SetFieldDefs(sampleFields());
        t.Open();
        fill(t);
        // Appending leaves the cursor on the last row, so each test is started from row 1.
        t.First();
    }
    // Reads the rows of the current view by position, without moving the cursor or firing scroll
    // events. Filtered rows are missing from it and sorting changes its order.
    QList<qint64> ids()
    {
        QList<qint64> out;
        for (int i = 0; i < t.RecordCount(); ++i)
            out << t.FieldValue(i, 0).toInt();
        return out;
    }
    qint64 id() { return t.FieldByName("ID")->AsInteger(); }
};

// Records the events of a dataset by name.
struct EventLog {
    QStringList log;
    void attach(TDataSet &ds)
    {
        // Makes a handler that logs the given name. It captures the log object itself, so that
        // object has to live while the dataset fires events.
        auto add = [this](const char *n) { return [this, n](TDataSet &) { log << n; }; };
        ds.BeforeOpen = add("BeforeOpen");
        ds.AfterOpen = add("AfterOpen");
        ds.BeforeClose = add("BeforeClose");
        ds.AfterClose = add("AfterClose");
        ds.BeforeInsert = add("BeforeInsert");
        ds.AfterInsert = add("AfterInsert");
        ds.OnNewRecord = add("OnNewRecord");
        ds.BeforeEdit = add("BeforeEdit");
        ds.AfterEdit = add("AfterEdit");
        ds.BeforePost = add("BeforePost");
        ds.AfterPost = add("AfterPost");
        ds.BeforeCancel = add("BeforeCancel");
        ds.AfterCancel = add("AfterCancel");
        ds.BeforeDelete = add("BeforeDelete");
        ds.AfterDelete = add("AfterDelete");
        ds.BeforeScroll = add("BeforeScroll");
        ds.AfterScroll = add("AfterScroll");
    }
    // Empties the log as it returns it, so each check sees only the events since the previous one.
    QString take()
    {
        const QString s = log.join(',');
        log.clear();
        return s;
    }
};

} // namespace

TEST(Variant, NullIsDistinctAndConversionsFollowDelphi)
{
    const Variant null;
    EXPECT_TRUE(null.isNull());
    EXPECT_NE(null, Variant(0));
    EXPECT_NE(null, Variant(""));
    // A Boolean is a kind of its own and does not equal a number, while integers and floats
    // compare by value.
    EXPECT_NE(Variant(0), Variant(false));
    EXPECT_EQ(Variant(2), Variant(2.0));
    EXPECT_EQ(null.toInt(), 0);
    EXPECT_EQ(null.toString(), "");
    EXPECT_FALSE(null.toBool());

    EXPECT_EQ(Variant("12").toInt(), 12);
    // A half goes to the even neighbour: 2.5 gives 2, and 3.5 below gives 4.
    EXPECT_EQ(Variant("2.5").toInt(), 2);   // banker's rounding
    EXPECT_EQ(Variant(3.5).toInt(), 4);
    EXPECT_DOUBLE_EQ(Variant(" 1.25 ").toDouble(), 1.25);
    EXPECT_TRUE(Variant("True").toBool());
    EXPECT_TRUE(Variant(2).toBool());
    EXPECT_THROW(Variant("abc").toDouble(), EDatabaseError);
    // The plain conversion refuses a decimal comma. Typed input is more lenient: a float field's
    // SetAsString accepts "2,5".
    EXPECT_THROW(Variant("1,5").toDouble(), EDatabaseError);
    EXPECT_THROW(Variant(QByteArray("x")).toInt(), EDatabaseError);

    EXPECT_EQ(Variant(0.5).toString(), "0.5");
    EXPECT_EQ(Variant(1e20).toString(), "1E20");
    EXPECT_EQ(Variant(true).toString(), "True");
    const TDateTime dt = EncodeDate(2024, 3, 9) + EncodeTime(7, 8, 9, 0);
    EXPECT_EQ(Variant::fromDateTime(dt).toString(), "2024-03-09 07:08:09");
    // Milliseconds appear in the text only when they are not zero.
    EXPECT_EQ(Variant::fromDateTime(dt + EncodeTime(0, 0, 0, 120)).toString(), "2024-03-09 07:08:09.120");
    EXPECT_DOUBLE_EQ(Variant("2024-03-09 07:08:09").toDateTime(), dt);

    // Sorting order: null first, numbers by value, text case-insensitively.
    EXPECT_LT(Variant::compare(null, Variant(-5)), 0);
    EXPECT_LT(Variant::compare(Variant(2), Variant(10.5)), 0);
    EXPECT_EQ(Variant::compare(Variant("abc"), Variant("ABC")), 0);
    EXPECT_NE(Variant::compare(Variant("abc"), Variant("ABC"), false), 0);
    // As text "9" would sort after "10"; against a number it has to come before.
    EXPECT_LT(Variant::compare(Variant("9"), Variant(10)), 0);

    // QtSql values; a field type fixes the kind.
    EXPECT_TRUE(Variant::fromQVariant(QVariant(QMetaType(QMetaType::Int))).isNull());
    // SQLite hands over a Boolean as an integer, so the field type decides what the value becomes.
    EXPECT_EQ(Variant::fromQVariant(QVariant(qlonglong(1)), FieldType::Boolean), Variant(true));
    EXPECT_EQ(Variant::fromQVariant(QVariant("2024-03-09 07:08:09"), FieldType::DateTime).kind(), Variant::Kind::DateTime);
    EXPECT_EQ(Variant::fromQVariant(QVariant("junk"), FieldType::DateTime), Variant("junk"));   // kept, not lost
    EXPECT_EQ(Variant(true).toQVariant(), QVariant(1));
    EXPECT_EQ(Variant::fromDateTime(dt).toQVariant(), QVariant("2024-03-09 07:08:09"));
}

TEST(FieldDefs, BuildersAndTableLookup)
{
    TableDef t{"Plc", {AutoIncField(), TextField("Name", 50, true), FloatField("Scale")}, {}};
    // No index is declared here, and the key is the generated ID field.
    EXPECT_EQ(t.keyField(), "ID");
    ASSERT_NE(t.find("name"), nullptr);
    EXPECT_EQ(t.find("NAME")->size, 50);
    EXPECT_TRUE(t.find("Name")->required);
    EXPECT_EQ(t.find("nope"), nullptr);
    TableDef k{"X", {IntField("A"), IntField("B")}, {IndexDef{"PK", {"B"}, true, true}}};
    // A declared primary index decides the key, although A is the first field.
    EXPECT_EQ(k.keyField(), "B");
}

TEST_F(Mem, NavigationEofBofAndRecNo)
{
    EXPECT_EQ(t.RecordCount(), 5);
    EXPECT_TRUE(t.Bof());
    EXPECT_FALSE(t.Eof());
    QList<qint64> seen;
    // Eof turns true only when Next tries to go beyond the last row, so the loop visits that row
    // too.
    while (!t.Eof()) {
        seen << id();
        t.Next();
    }
    EXPECT_EQ(seen, (QList<qint64>{1, 2, 3, 4, 5}));
    EXPECT_EQ(t.RecNo(), 5);   // Next past the end stays on the last row
    t.Prior();
    EXPECT_EQ(id(), 4);
    // One step back from the end clears Eof.
    EXPECT_FALSE(t.Eof());
    // MoveBy returns the distance really moved: from row 4 only three rows remain before the
    // first.
    EXPECT_EQ(t.MoveBy(-10), -3);
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(id(), 1);
    t.Last();
    // Last sets Eof at once, without a further Next.
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecNo(), 5);
    t.SetRecNo(2);
    EXPECT_EQ(id(), 2);

    TMemTable e("Empty");
    e.SetFieldDefs(sampleFields());
    e.Open();
    EXPECT_TRUE(e.Eof() && e.Bof() && e.IsEmpty());
    // Row numbers start at 1; 0 means that there is no row.
    EXPECT_EQ(e.RecNo(), 0);
    EXPECT_TRUE(e.FieldByName("ID")->IsNull());
    EXPECT_THROW(e.Delete(), EDatabaseError);
}

TEST_F(Mem, FieldAccessIsNullAwareAndCaseInsensitive)
{
    EXPECT_EQ(t.FieldByName("name"), t.FieldByName("NAME"));
    EXPECT_EQ(t["Value"]->AsFloat(), 1.5);
    try {
        t.FieldByName("Nope");
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), "MemT: Field 'Nope' not found");
    }
    EXPECT_EQ(t.FindField("Nope"), nullptr);
    // The last row was stored without a Name, and reading a null as text gives "".
    t.Last();
    EXPECT_TRUE(t["Name"]->IsNull());
    EXPECT_EQ(t["Name"]->AsString(), "");
    t.SetRecNo(3);
    // Row 3 has no Flag, so it is null yet reads as false.
    EXPECT_TRUE(t["Flag"]->IsNull());
    EXPECT_FALSE(t["Flag"]->AsBoolean());
    EXPECT_THROW(t["Name"]->SetAsString("x"), EDatabaseError);   // not in edit mode

    t.Edit();
    struct Case { const char *field; QString text; Variant expect; };
    // All cases write into one open edit, each replacing the value before. Empty text makes a
    // number null, a decimal comma is accepted, and a text longer than the field is cut to its 20
    // characters.
    const Case cases[] = {
        {"ID", "42", Variant(42)},
        {"ID", "", Variant()},
        {"Value", "2.5", Variant(2.5)},
        {"Value", "2,5", Variant(2.5)},
        {"Flag", "igen", Variant(true)},
        {"Flag", "False", Variant(false)},
        {"Stamp", "2024-05-06 07:08:09", Variant::fromDateTime(EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 0))},
        {"Name", "a much longer text than twenty characters", Variant("a much longer text t")},
    };
    for (const Case &c : cases) {
        t[c.field]->SetAsString(c.text);
        EXPECT_EQ(t[c.field]->Value(), c.expect) << c.field << " " << c.text.toStdString();
    }
    EXPECT_THROW(t["ID"]->SetAsString("12x"), EDatabaseError);
    EXPECT_THROW(t["Value"]->SetValue(Variant("abc")), EDatabaseError);
    // An integer written to a float field is stored as a float, so the kind of a field's value
    // does not depend on who wrote it.
    t["Value"]->SetValue(3);   // kept as the field's kind
    EXPECT_EQ(t["Value"]->Value().kind(), Variant::Kind::Float);
    t.Cancel();
}

TEST(MemDisplay, DisplayTextFollowsFormatsAndOnGetText)
{
    TMemTable d("D");
    QList<FieldDef> defs = sampleFields();
    defs[2].displayFormat = "#0.00";
    defs[3].displayFormat = "Igen;Nem";
    d.SetFieldDefs(defs);
    d.Open();
    d.AppendRecord({{"ID", 1}, {"Value", 2.5}, {"Flag", true},
                    {"Stamp", Variant::fromDateTime(EncodeDate(2024, 2, 3) + EncodeTime(4, 5, 6, 0))}});
    EXPECT_EQ(d["Value"]->DisplayText(), "2.50");
    EXPECT_EQ(d["Flag"]->DisplayText(), "Igen");
    // A date field without a format of its own is shown in the general format "c".
    EXPECT_EQ(d["Stamp"]->DisplayText(), FormatDateTime("c", EncodeDate(2024, 2, 3) + EncodeTime(4, 5, 6, 0)));
    EXPECT_EQ(d["Name"]->DisplayText(), "");
    // The handler replaces the display text only, and builds it from AsString, which still gives
    // the plain value.
    d["ID"]->OnGetText = [](const TField &f) { return "#" + f.AsString(); };
    EXPECT_EQ(d["ID"]->DisplayText(), "#1");
}

TEST_F(Mem, LocateAndLookup)
{
    EXPECT_TRUE(t.Locate("Name", "beta", loCaseInsensitive));
    EXPECT_EQ(id(), 2);
    // Without the option the search respects case, so "beta" does not find "Beta".
    EXPECT_FALSE(t.Locate("Name", "beta"));
    EXPECT_EQ(id(), 2);   // not found: the cursor stays
    EXPECT_TRUE(t.Locate("name", "GAM", loCaseInsensitive | loPartialKey));
    EXPECT_EQ(id(), 4);
    // "GAM" is only the start of "gamma", so it needs loPartialKey as well.
    EXPECT_FALSE(t.Locate("Name", "GAM", loCaseInsensitive));
    // Rows 2 and 5 both match; the first one wins.
    EXPECT_TRUE(t.Locate("Value;Flag", QList<Variant>{7.0, false}));
    EXPECT_EQ(id(), 2);
    EXPECT_TRUE(t.Locate("Value;Name", QList<Variant>{7, Variant()}));   // null matches null only
    EXPECT_EQ(id(), 5);
    EXPECT_TRUE(t.Locate("ID", "3"));   // text converts to the field's type
    EXPECT_EQ(id(), 3);
    // Text that cannot become a number is simply not found; it does not throw.
    EXPECT_FALSE(t.Locate("ID", "x"));
    // The number of values must equal the number of fields, otherwise the call is an error.
    EXPECT_THROW(t.Locate("ID;Name", QList<Variant>{1}), EDatabaseError);

    t.First();
    EXPECT_EQ(t.Lookup("Name", {"O'Brien"}, "ID"), Variant(3));
    EXPECT_TRUE(t.Lookup("Name", {"none"}, "ID").isNull());
    EXPECT_EQ(id(), 1);   // Lookup does not move
}

TEST_F(Mem, EditPostCancelAndModified)
{
    t.SetRecNo(2);
    t.Edit();
    EXPECT_EQ(t.State(), DataSetState::Edit);
    EXPECT_FALSE(t.Modified());
    t["Name"]->SetAsString("changed");
    EXPECT_TRUE(t.Modified());
    // FieldValue counts rows from 0, so index 1 is the row with RecNo 2.
    EXPECT_EQ(t.FieldValue(1, 1), Variant("changed"));   // grids see the buffer
    t.Cancel();
    EXPECT_EQ(t["Name"]->AsString(), "Beta");
    EXPECT_EQ(t.State(), DataSetState::Browse);

    t.Edit();
    t["Name"]->SetAsString("changed");
    t.Post();
    EXPECT_EQ(t["Name"]->AsString(), "changed");

    // Moving away posts a modified row and cancels an untouched insert.
    t.Edit();
    t["Value"]->SetAsFloat(9);
    t.Next();
    EXPECT_EQ(t.FieldValue(1, 2), Variant(9.0));
    // The appended row was never written to, so moving away drops it and the count stays 5.
    t.Append();
    t.Prior();
    EXPECT_EQ(t.RecordCount(), 5);
    // This one has a value, so First posts it before moving.
    t.Append();
    t["ID"]->SetAsInteger(6);
    t.First();
    EXPECT_EQ(t.RecordCount(), 6);

    // Insert goes before the current row.
    t.SetRecNo(2);
    t.Insert();
    t["ID"]->SetAsInteger(10);
    t.Post();
    // The new row takes the place of ID 2, where the cursor stood, and stays current after the
    // post.
    EXPECT_EQ(ids(), (QList<qint64>{1, 10, 2, 3, 4, 5, 6}));
    EXPECT_EQ(id(), 10);

    // Edit of an empty dataset is an insert.
    t.EmptyTable();
    EXPECT_TRUE(t.IsEmpty());
    t.Edit();
    EXPECT_EQ(t.State(), DataSetState::Insert);
    t.Cancel();
    EXPECT_TRUE(t.Eof() && t.Bof());
}

// Fixes the exact event sequence of each operation, since handlers in applications rely on what
// has already happened when they are called.
TEST_F(Mem, EventOrderOfEveryOperation)
{
    EventLog ev;
    ev.attach(t);
    t["Name"]->OnChange = [&](TField &) { ev.log << "OnChange"; };
    // Set after attach, which would otherwise overwrite it. It writes a field, so OnChange shows
    // up between OnNewRecord and AfterInsert.
    t.OnNewRecord = [&](TDataSet &ds) {
        ev.log << "OnNewRecord";
        ds["Name"]->SetAsString("new");
    };

    t.Append();
    EXPECT_EQ(ev.take(), "BeforeInsert,BeforeScroll,OnNewRecord,OnChange,AfterInsert,AfterScroll");
    EXPECT_FALSE(t.Modified());   // values of OnNewRecord are not a change
    t["ID"]->SetAsInteger(6);
    t.Post();
    EXPECT_EQ(ev.take(), "BeforePost,AfterPost");
    EXPECT_EQ(id(), 6);

    t.Edit();
    EXPECT_EQ(ev.take(), "BeforeEdit,AfterEdit");
    t.Post();   // nothing changed: still a post
    EXPECT_EQ(ev.take(), "BeforePost,AfterPost");

    t.Edit();
    t.Cancel();
    EXPECT_EQ(ev.take(), "BeforeEdit,AfterEdit,BeforeCancel,AfterCancel");

    t.Insert();
    ev.take();
    t.Cancel();
    // Leaving an insert by Cancel fires no scroll events, even though the current row changes.
    EXPECT_EQ(ev.take(), "BeforeCancel,AfterCancel");

    t.Delete();
    // Delete moves to another row, so its own events and the scroll events interleave.
    EXPECT_EQ(ev.take(), "BeforeDelete,BeforeScroll,AfterDelete,AfterScroll");

    t.Next();
    EXPECT_EQ(ev.take(), "BeforeScroll,AfterScroll");
    t.Next();   // at the end: events still fire
    EXPECT_EQ(ev.take(), "BeforeScroll,AfterScroll");
    EXPECT_TRUE(t.Locate("ID", 1));
    EXPECT_EQ(ev.take(), "BeforeScroll,AfterScroll");
    EXPECT_FALSE(t.Locate("ID", 99));
    // BeforeScroll fires before the search, so a search that finds nothing still fires it, but
    // AfterScroll stays away.
    EXPECT_EQ(ev.take(), "BeforeScroll");

    t.Close();
    EXPECT_EQ(ev.take(), "BeforeClose,AfterClose");
    t.Open();
    EXPECT_EQ(ev.take(), "BeforeOpen,AfterOpen");   // the rows went with Close
    t.Close();
    // With this flag the rows survive Close. The table is reopened with one row, so there is a row
    // to land on and AfterScroll fires too.
    t.KeepRowsOnClose = true;
    t.Open();
    t.Append();
    t.Post();
    t.Close();
    ev.take();
    t.Open();
    EXPECT_EQ(ev.take(), "BeforeOpen,AfterOpen,AfterScroll");
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST(MemDefaults, DefaultsComeBeforeOnNewRecord)
{
    TMemTable d("D");
    QList<FieldDef> defs = sampleFields();
    // The handler of a new row must find this default in place, so it can build on it or replace
    // it.
    defs[2].defaultValue = 42;
    d.SetFieldDefs(defs);
    d.Open();
    Variant seen;
    d.OnNewRecord = [&](TDataSet &ds) { seen = ds["Value"]->Value(); };
    d.Append();
    EXPECT_EQ(seen, Variant(42.0));
    d.Cancel();
}

// Throws from one handler after another. The exception must reach the caller, and the dataset must
// remain in the state it had before the call, on the same row.
TEST_F(Mem, FailingHandlersLeaveTheStateUnchanged)
{
    t.SetRecNo(2);
    t.BeforeInsert = [](TDataSet &) { throw EDatabaseError("no insert"); };
    EXPECT_THROW(t.Append(), EDatabaseError);
    EXPECT_EQ(t.State(), DataSetState::Browse);
    EXPECT_EQ(t.RecordCount(), 5);
    EXPECT_EQ(id(), 2);
    t.BeforeInsert = nullptr;

    // OnNewRecord runs when the new row already exists, so the failure has to take that row away
    // again and return to row 2.
    t.OnNewRecord = [](TDataSet &) { throw EDatabaseError("bad default"); };
    EXPECT_THROW(t.Insert(), EDatabaseError);
    EXPECT_EQ(t.State(), DataSetState::Browse);
    EXPECT_EQ(id(), 2);
    t.OnNewRecord = nullptr;

    t.BeforePost = [](TDataSet &) { throw EDatabaseError("check failed"); };
    t.Edit();
    t["Name"]->SetAsString("kept");
    // A failed post keeps the edit open with the entered values, so the user can correct them and
    // post again, as happens below once the handler is removed.
    EXPECT_THROW(t.Post(), EDatabaseError);
    EXPECT_EQ(t.State(), DataSetState::Edit);
    EXPECT_EQ(t["Name"]->AsString(), "kept");
    t.BeforePost = nullptr;
    t.Post();

    t.BeforeDelete = [](TDataSet &) { Abort(); };
    EXPECT_THROW(t.Delete(), EAbort);   // silent for the application, the row stays
    EXPECT_EQ(t.RecordCount(), 5);
    t.BeforeDelete = nullptr;

    // The handler runs before the cursor moves, so throwing from it keeps the current row.
    t.BeforeScroll = [](TDataSet &) { throw EDatabaseError("stay"); };
    EXPECT_THROW(t.Next(), EDatabaseError);
    EXPECT_EQ(id(), 2);
}

TEST_F(Mem, RequiredFieldsAndPostErrorHandling)
{
    TMemTable r("ReqT");
    r.SetFieldDefs({AutoIncField(), TextField("Name", 10, true), IntField("N")});
    r.Open();
    r.Append();
    try {
        r.Post();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), "Field 'Name' must have a value");
    }
    // The failed post leaves the insert open; the next steps continue with that same row.
    EXPECT_EQ(r.State(), DataSetState::Insert);

    // BeforePost runs before the check and may fill the field.
    r.BeforePost = [](TDataSet &ds) {
        // Name is filled only if N has a value, so the post below succeeds because N is set first.
        if (ds["Name"]->IsNull() && !ds["N"]->IsNull())
            ds["Name"]->SetAsString("filled");
    };
    r["N"]->SetAsInteger(1);
    r.Post();
    EXPECT_EQ(r["Name"]->AsString(), "filled");
    r.BeforePost = nullptr;

    // OnPostError may repair and retry, or abort silently.
    int calls = 0;
    // The handler supplies the missing Name before it asks for a retry. A retry without a repair
    // would fail again in the same way.
    r.OnPostError = [&](TDataSet &ds, const EDatabaseError &, DataAction &a) {
        ++calls;
        ds["Name"]->SetAsString("retry");
        a = DataAction::Retry;
    };
    r.Append();
    r.Post();
    // One call means that the second attempt succeeded.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r["Name"]->AsString(), "retry");
    r.OnPostError = [](TDataSet &, const EDatabaseError &, DataAction &a) { a = DataAction::Abort; };
    r.Append();
    // The Abort action turns the error into the silent EAbort, and the row stays in insert.
    EXPECT_THROW(r.Post(), EAbort);
    EXPECT_EQ(r.State(), DataSetState::Insert);
    r.Cancel();
    // Only the "filled" and "retry" rows were stored.
    EXPECT_EQ(r.RecordCount(), 2);
}

TEST_F(Mem, DeleteMovesToTheNextOrTheNewLastRow)
{
    t.SetRecNo(2);
    t.Delete();
    EXPECT_EQ(id(), 3);
    t.Last();
    t.Delete();
    // There is no next row after the last one, so the cursor goes to the row before it, and Eof
    // stays false because that is a real row.
    EXPECT_EQ(id(), 4);
    EXPECT_FALSE(t.Eof());
    EXPECT_EQ(t.RecordCount(), 3);
    t.First();
    // Delete already brings up the next row, so the loop needs no Next; a Next here would skip
    // every second row.
    while (!t.Eof())
        t.Delete();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.Bof());
}

TEST_F(Mem, FilterTextCases)
{
    struct Case { const char *filter; QList<qint64> ids; };
    // Each filter is listed with the IDs it must leave. Both * and % are wildcards in LIKE, and a
    // doubled quote inside a text means one quote. Row 5 has no Name and so appears in neither the
    // LIKE nor the NOT LIKE results, while the null Flag of row 3 does count as False.
    const Case cases[] = {
        {"Value > 2", {2, 5}},
        {"Value>=2", {2, 3, 5}},
        {"Value <> 7", {1, 3, 4}},
        {"Name = 'beta'", {2}},                       // text compares case-insensitively
        {"Name = 'O''Brien'", {3}},
        {"[Name] LIKE 'a*'", {1}},
        {"Name LIKE '%m%'", {4}},
        {"Name NOT LIKE '*a'", {3}},
        {"Flag = True", {1, 4}},
        {"Flag <> True", {2, 3, 5}},                  // a null Yes/No counts as False
        {"Stamp IS NULL", {4, 5}},
        {"Stamp = NULL", {4, 5}},
        {"Stamp <> NULL", {1, 2, 3}},
        {"Stamp IS NOT NULL AND Stamp >= '2024-01-02'", {2, 3}},
        {"Stamp < #2024-01-02#", {1}},
        {"(ID = 1 OR ID = 3) AND Value < 5", {1, 3}},
        {"ID = 1 OR ID = 3 AND Value > 5", {1}},      // AND binds first
        {"NOT (ID <= 3)", {4, 5}},
        {"ID > 1.5 and id < 4", {2, 3}},
        {"Name > 'b'", {2, 3, 4}},                    // null never compares
        {"3 < ID", {4, 5}},
        {"", {1, 2, 3, 4, 5}},
    };
    // Filtering is switched on first, so each SetFilter below takes effect immediately.
    t.SetFiltered(true);
    for (const Case &c : cases) {
        t.SetFilter(c.filter);
        EXPECT_EQ(ids(), c.ids) << c.filter;
    }
    // Unknown fields, missing operands, a text compared with a number field, and unclosed brackets
    // or quotes are refused when the filter is set, not later while reading.
    for (const char *bad : {"Nope = 1", "ID = ", "ID = 'x'", "(ID = 1", "Name LIKE", "ID 1", "Name = 'open"})
        EXPECT_THROW(t.SetFilter(bad), EDatabaseError) << bad;
    EXPECT_EQ(t.Filter(), "");   // a rejected filter leaves the previous one

    // OnFilterRecord joins the filter text; neither applies while not Filtered.
    t.SetFilter("Value > 0");
    t.OnFilterRecord = [](TDataSet &ds) { return ds["ID"]->AsInteger() % 2 == 1; };
    // Requery rebuilds the view with the new handler. "Value > 0" leaves 1, 2, 3 and 5, and the
    // odd IDs among them are 1, 3 and 5.
    t.Requery();
    EXPECT_EQ(ids(), (QList<qint64>{1, 3, 5}));
    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 5);

    // A posted row that leaves the filter leaves the view.
    t.SetFiltered(true);
    t.First();
    t.Edit();
    t["Value"]->SetAsFloat(-1);
    t.Post();
    EXPECT_EQ(ids(), (QList<qint64>{3, 5}));
    // The posted row left the view, so the cursor stands on the next visible one.
    EXPECT_EQ(id(), 3);
}

TEST_F(Mem, SortIsStableKeepsTheCurrentRowAndPlacesPostedRows)
{
    t.SetRecNo(3);
    t.SetSort("Value DESC;Name");
    // The two rows with 7 come first and Name decides between them; then follow 2.0, 1.5 and
    // -3.25.
    EXPECT_EQ(ids(), (QList<qint64>{5, 2, 3, 1, 4}));   // null name sorts first among the 7s
    EXPECT_EQ(id(), 3);
    t.SetSort("Name");
    // Case is ignored, so "O'Brien" comes after "gamma".
    EXPECT_EQ(ids(), (QList<qint64>{5, 1, 2, 4, 3}));
    t.Edit();
    t["Name"]->SetAsString("aaa");
    t.Post();
    // "aaa" moves the posted row behind the null name and before "alpha", and the cursor goes with
    // it.
    EXPECT_EQ(ids(), (QList<qint64>{5, 3, 1, 2, 4}));
    EXPECT_EQ(id(), 3);
    t.Append();
    t["ID"]->SetAsInteger(9);
    t["Name"]->SetAsString("b");
    t.Post();
    // An appended row also goes to its sorted place: "b" is before "Beta".
    EXPECT_EQ(ids(), (QList<qint64>{5, 3, 1, 9, 2, 4}));
    EXPECT_EQ(id(), 9);
    // An unknown field is refused and the sort in force stays.
    EXPECT_THROW(t.SetSort("Nope"), EDatabaseError);
    EXPECT_EQ(t.Sort(), "Name");
    t.SetSort("");
    // Without a sort the rows return to the order in which they were added, so 9 is last.
    EXPECT_EQ(ids(), (QList<qint64>{1, 2, 3, 4, 5, 9}));
}

TEST_F(Mem, BookmarksSurviveEditsAndReordering)
{
    t.SetRecNo(4);
    // The bookmark must follow the row and not its position: sorting by Value puts ID 4 first with
    // -3.25, and the new value of 100 moves it to the end.
    const auto b = t.GetBookmark();
    t.SetSort("Value");
    t.First();
    EXPECT_TRUE(t.GotoBookmark(b));
    EXPECT_EQ(id(), 4);
    t.Edit();
    t["Value"]->SetAsFloat(100);
    t.Post();
    t.First();
    EXPECT_TRUE(t.GotoBookmark(b));
    EXPECT_EQ(id(), 4);
    t.Delete();
    // The bookmark of a deleted row gives false, with no exception.
    EXPECT_FALSE(t.GotoBookmark(b));
}

// Whatever part of the rows already comes in order, the view is that of a
// stable sort: ties keep the order the rows were added in.
TEST(MemSort, OrderedPrefixAndTailGiveTheStableOrder)
{
    // The keys cover an ordered start with a loose tail, equal keys only, fully reversed, fully
    // ordered, and an empty table.
    const std::vector<std::vector<int>> cases = {
        {1, 2, 2, 3, 9, 2, 1, 3, 9}, {1, 1, 1, 1}, {5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}, {2, 2, 1, 2, 3, 3, 1}, {},
    };
    for (const auto &keys : cases)
        for (const bool desc : {false, true}) {
            TMemTable t("T");
            t.SetFieldDefs({IntField("ID"), IntField("K")});
            t.Open();
            // The ID is the position at which the row was added, so the result shows how ties were
            // ordered.
            for (size_t i = 0; i < keys.size(); ++i)
                t.AppendRecord({{"ID", Variant(qint64(i))}, {"K", Variant(qint64(keys[i]))}});
            t.SetSort(desc ? "K DESC" : "K");
            std::vector<qint64> want(keys.size());
            std::iota(want.begin(), want.end(), 0);
            // Descending order has its own comparison. Reversing the ascending result would also
            // reverse the ties.
            std::stable_sort(want.begin(), want.end(),
                             [&](qint64 a, qint64 b) { return desc ? keys[a] > keys[b] : keys[a] < keys[b]; });
            std::vector<qint64> got;
            for (t.First(); !t.Eof(); t.Next())
                got.push_back(t["ID"]->AsInteger());
            EXPECT_EQ(got, want) << keys.size() << (desc ? " desc" : "");
        }
}

// The detail table shows just the rows whose MasterID equals the ID of the master's current row,
// and it is refreshed by each move of the master. The row counts below are those of this
// restricted view.
TEST(MemMasterDetail, DetailFollowsTheMasterScroll)
{
    TMemTable m("M"), d("D");
    m.SetFieldDefs({IntField("ID"), TextField("Name", 10)});
    d.SetFieldDefs({AutoIncField("DID"), IntField("MasterID"), TextField("Item", 10)});
    m.Open();
    d.Open();
    for (int i = 1; i <= 3; ++i)
        m.AppendRecord({{"ID", i}});
    for (auto [mid, item] : {std::pair{1, "a"}, {1, "b"}, {2, "c"}, {1, "d"}})
        d.AppendRecord({{"MasterID", mid}, {"Item", item}});
    d.SetMaster(&m, "ID", "MasterID");
    m.First();
    // Items a, b and d belong to master 1.
    EXPECT_EQ(d.RecordCount(), 3);

    QStringList order;
    m.AfterScroll = [&](TDataSet &) { order << QString("master:%1").arg(d.RecordCount()); };
    d.AfterScroll = [&](TDataSet &) { order << "detail"; };
    m.Next();
    EXPECT_EQ(order, (QStringList{"detail", "master:1"}));   // the detail is ready in the master's AfterScroll
    EXPECT_EQ(d["Item"]->AsString(), "c");
    m.Next();
    EXPECT_TRUE(d.IsEmpty());

    // A new detail row belongs to the master's row.
    d.Append();
    // The link field of the new row is filled from the master, here 3, without the caller writing
    // it.
    EXPECT_EQ(d["MasterID"]->AsInteger(), 3);
    d["Item"]->SetAsString("e");
    d.Post();
    EXPECT_EQ(d.RecordCount(), 1);

    // A row moved to another master leaves the view.
    m.First();
    d.First();
    d.Edit();
    d["MasterID"]->SetAsInteger(2);
    d.Post();
    // One of the three rows of master 1 now belongs to master 2.
    EXPECT_EQ(d.RecordCount(), 2);

    // An inserting master has no key yet: no detail rows.
    m.Append();
    EXPECT_TRUE(d.IsEmpty());
    m.Cancel();
    // Cancelling the insert returns the master to a row with a key, and its detail rows come back.
    EXPECT_EQ(d.RecordCount(), 2);

    d.SetMaster(nullptr, "", "");
    // Without a master the restriction is gone: the four rows added at first plus "e".
    EXPECT_EQ(d.RecordCount(), 5);
    // The link is cut, so closing the former master no longer affects the detail.
    m.Close();
    EXPECT_EQ(d.RecordCount(), 5);
}

TEST_F(Mem, ControlsDisabledHoldSignalsBackAndEmitOnce)
{
    int layouts = 0, rows = 0, current = 0;
    QObject::connect(&t, &TDataSet::layoutChanged, [&] { ++layouts; });
    QObject::connect(&t, &TDataSet::rowChanged, [&] { ++rows; });
    QObject::connect(&t, &TDataSet::currentChanged, [&] { ++current; });
    t.Next();
    EXPECT_EQ(current, 1);
    t.Edit();
    t["Name"]->SetAsString("x");
    t.Post();
    EXPECT_GE(rows, 1);
    // The counters start again from zero, so the checks below see only what is sent while the
    // controls are disabled and after.
    layouts = rows = current = 0;

    t.DisableControls();
    // The calls nest: two disables need two enables before signals are sent again.
    t.DisableControls();
    int scrolls = 0;
    t.AfterScroll = [&](TDataSet &) { ++scrolls; };
    for (t.First(); !t.Eof(); t.Next()) {
        t.Edit();
        t["Value"]->SetAsFloat(0);
        t.Post();
    }
    t.AppendRecord({{"ID", 6}});
    t.EnableControls();
    EXPECT_EQ(layouts + rows + current, 0);
    EXPECT_TRUE(t.ControlsDisabled());
    // First and the five Next calls already make six scrolls.
    EXPECT_GT(scrolls, 5);   // dataset events are not held back
    t.EnableControls();
    EXPECT_FALSE(t.ControlsDisabled());
    // The last enable sends one layout and one current signal in place of everything held back, so
    // a connected grid has to read all its rows again.
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(current, 1);
    t.EnableControls();   // unbalanced: harmless
    EXPECT_EQ(layouts, 1);
}

TEST(MemCalculated, CalcAndLookupFieldsPerRow)
{
    // Both tables are children of this object, which deletes them at the end of the test.
    QObject module;
    auto *groups = new TMemTable("GroupsT", &module);
    auto *t = new TMemTable("ItemsT", &module);
    groups->SetFieldDefs({IntField("ID"), TextField("GName", 10)});
    groups->Open();
    groups->AppendRecord({{"ID", 1}, {"GName", "one"}});
    groups->AppendRecord({{"ID", 2}, {"GName", "two"}});

    // A calculated field holds no data of its own; its value comes from OnCalcFields.
    FieldDef twice = FloatField("Twice");
    twice.kind = FieldKind::Calculated;
    FieldDef gname = TextField("Group", 10);
    // A lookup field takes its value from another table: GroupID is searched in the ID column of
    // GroupsT and the GName found there is shown. GroupID 2 gives "two".
    gname.kind = FieldKind::Lookup;
    gname.lookupDataSet = "GroupsT";
    gname.keyFields = "GroupID";
    gname.lookupKeyFields = "ID";
    gname.lookupResultField = "GName";
    t->SetFieldDefs({IntField("ID"), IntField("GroupID"), FloatField("V"), twice, gname});
    int calcs = 0;
    t->OnCalcFields = [&](TDataSet &ds) {
        ++calcs;
        ds["Twice"]->SetAsFloat(ds["V"]->AsFloat() * 2);
    };
    t->Open();
    t->AppendRecord({{"ID", 1}, {"GroupID", 2}, {"V", 1.5}});
    t->AppendRecord({{"ID", 2}, {"GroupID", 1}, {"V", 4}});
    t->First();
    EXPECT_EQ(t->FieldByName("Twice")->AsFloat(), 3.0);
    EXPECT_EQ(t->FieldByName("Group")->AsString(), "two");
    // Row index 1 is not the current row, so the calculation has to work for whichever row is
    // read: 4 * 2 = 8.
    EXPECT_EQ(t->FieldValue(1, 3), Variant(8.0));
    EXPECT_EQ(t->FieldValue(1, 4), Variant("one"));
    t->Edit();
    t->FieldByName("V")->SetAsFloat(10);
    EXPECT_EQ(t->FieldByName("Twice")->AsFloat(), 20.0);   // recalculated while editing
    t->Cancel();
    // While calculating, the handler may write the calculated fields only; writing the data field
    // V throws.
    t->OnCalcFields = [](TDataSet &ds) { ds["V"]->SetAsFloat(0); };   // data fields are not the handler's
    EXPECT_THROW(t->FieldValue(1, 3), EDatabaseError);
}

namespace {

// What a table tells while one value is written: rows changed, state changes
// and the rows' IDs and values afterwards.
struct Told {
    int rowChanged = 0, stateChanged = 0, layoutChanged = 0;
    // Holds ID, Name and Value of every row, followed by the number of handler calls and the final
    // row number.
    QList<Variant> rows;
    bool operator==(const Told &) const = default;
};

// PostField tells, writes and refuses as Edit, SetValue and Post do, whether
// it writes in place (nothing watches) or goes the long way; so does
// PostFields with two fields (Name and Value) as Edit, two SetValue and Post.
TEST(MemPostField, SameAsEditSetValuePost)
{
    struct Case {
        const char *what;
        std::function<void(TMemTable &, int &)> arrange;   // the int counts handler calls
        bool throws;
    };
    const std::vector<Case> cases = {
        {"nothing watches", [](TMemTable &, int &) {}, false},
        {"after post", [](TMemTable &t, int &n) { t.AfterPost = [&n](TDataSet &) { ++n; }; }, false},
        {"change handler", [](TMemTable &t, int &n) { t.FieldByName("Value")->OnChange = [&n](TField &) { ++n; }; },
         false},
        {"sorted by the value", [](TMemTable &t, int &) { t.SetSort("Value"); }, false},
        {"controls disabled", [](TMemTable &t, int &) { t.DisableControls(); }, false},
        {"a required field emptied", [](TMemTable &t, int &) {
             // Closing the table drops its rows, so the field definitions can be replaced by a set
             // in which Value is required.
             t.Close();
             t.SetFieldDefs({IntField("ID"), TextField("Name", 20), FloatField("Value", true)});
             t.Open();
         }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Runs one case from a fresh table, in one step or in three, and returns what was seen.
        // Both ways share the same setup and cleanup, so a difference in the result can only come
        // from the way of writing.
        auto run = [&](bool oneStep, bool twoFields) {
            TMemTable t("MemT");
            t.SetFieldDefs(sampleFields());
            t.Open();
            fill(t);
            int calls = 0;
            c.arrange(t, calls);
            // The required-field case has emptied the table, and the write below needs a row.
            if (t.IsEmpty())
                t.AppendRecord({{"ID", 1}, {"Value", 1.0}});
            // A null is what the required field has to refuse; the other cases write an ordinary
            // number.
            const Variant written = c.throws ? Variant() : Variant(9.5);
            Told told;
            // Connected after the setup, so signals from filling and arranging are not counted.
            QObject::connect(&t, &TDataSet::rowChanged, [&](int) { ++told.rowChanged; });
            QObject::connect(&t, &TDataSet::stateChanged, [&] { ++told.stateChanged; });
            QObject::connect(&t, &TDataSet::layoutChanged, [&] { ++told.layoutChanged; });
            t.First();
            const int value = t.FieldByName("Value")->Index();
            bool threw = false;
            const Variant name("w");
            try {
                if (oneStep && twoFields) {
                    const Variant both[] = {name, written};
                    // The values go to neighbouring fields beginning at the given index, here Name
                    // and then Value.
                    t.PostFields(value - 1, both);
                } else if (oneStep) {
                    t.PostField(value, written);
                } else {
                    t.Edit();
                    if (twoFields)
                        t.Fields(value - 1)->SetValue(name);
                    t.Fields(value)->SetValue(written);
                    t.Post();
                }
            } catch (const EDatabaseError &) {
                threw = true;
            }
            EXPECT_EQ(threw, c.throws);
            // A refused post leaves the row in edit mode. Cancelling brings back the stored values
            // before they are read, and its signals are counted for both ways.
            if (t.IsEditing())
                t.Cancel();
            // Undoes the case that disabled the controls, so the signals held back are sent and
            // counted as well.
            while (t.ControlsDisabled())
                t.EnableControls();
            for (int i = 0; i < t.RecordCount(); ++i)
                told.rows << t.FieldValue(i, 0) << t.FieldValue(i, value - 1) << t.FieldValue(i, value);
            told.rows << Variant(calls) << Variant(t.RecNo());
            return told;
        };
        for (const bool twoFields : {false, true}) {
            SCOPED_TRACE(twoFields ? "two fields" : "one field");
            const Told oneStep = run(true, twoFields), threeSteps = run(false, twoFields);
            EXPECT_EQ(oneStep.rows, threeSteps.rows);
            EXPECT_EQ(oneStep.rowChanged, threeSteps.rowChanged);
            EXPECT_EQ(oneStep.stateChanged, threeSteps.stateChanged);
            EXPECT_EQ(oneStep.layoutChanged, threeSteps.layoutChanged);
        }
    }
}

} // namespace

// A search by an integer key answers from an index once the key was searched
// twice; every change of the rows must reach it. The answer is compared with
// the first visible row holding the key.
TEST(MemKeyIndex, LocateFollowsEveryChangeOfTheRows)
{
    struct Case {
        const char *what;
        std::function<void(TMemTable &)> change;
    };
    // Finds the row with key `id` and changes its key to `to` by the ordinary edit and post.
    auto post = [](TMemTable &t, qint64 id, qint64 to) {
        ASSERT_TRUE(t.Locate("ID", Variant(id)));
        t.Edit();
        t.FieldByName("ID")->SetAsInteger(to);
        t.Post();
    };
    const std::vector<Case> cases = {
        {"key edited and posted", [&](TMemTable &t) { post(t, 3, 9); }},
        {"other field edited", [&](TMemTable &t) {
             t.Locate("ID", Variant(2));
             t.Edit();
             t.FieldByName("Name")->SetAsString("x");
             t.Post();
         }},
        {"key posted in place", [](TMemTable &t) {
             t.Locate("ID", Variant(4));
             // PostField may write without going through Edit and Post, so it has to keep the
             // index up to date by itself.
             t.PostField(t.FieldByName("ID")->Index(), Variant(8));
         }},
        {"row inserted before others", [](TMemTable &t) {
             // The insert shifts every later row by one, so stored positions in the index would be
             // wrong.
             t.SetRecNo(2);
             t.Insert();
             t.FieldByName("ID")->SetAsInteger(6);
             t.Post();
         }},
        {"duplicate key appended", [](TMemTable &t) { t.AppendRecord({{"ID", 2}, {"Name", "twin"}}); }},
        {"duplicate key inserted first", [](TMemTable &t) {
             // Key 5 now exists in the first and in the last row, and the search must answer with
             // the first.
             t.First();
             t.Insert();
             t.FieldByName("ID")->SetAsInteger(5);
             t.Post();
         }},
        {"row deleted", [](TMemTable &t) {
             t.Locate("ID", Variant(1));
             t.Delete();
         }},
        {"emptied and filled again", [](TMemTable &t) {
             t.EmptyTable();
             t.AppendRecord({{"ID", 5}, {"Name", "e"}});
             t.AppendRecord({{"ID", 3}, {"Name", "c"}});
         }},
        {"sorted, key moved", [&](TMemTable &t) {
             t.SetSort("Name DESC");
             post(t, 1, 7);
         }},
        {"filtered, key moved out of sight", [&](TMemTable &t) {
             // Only rows 2 and 5 are visible. Row 2 takes the key 1, which the hidden row 1 also
             // has, so the search must pass over the hidden row and find the visible one.
             t.SetFilter("Value>2");
             t.SetFiltered(true);
             post(t, 2, 1);
         }},
        {"reopened", [](TMemTable &t) {
             // The rows are lost on Close, so no key may be found afterwards.
             t.Close();
             t.Open();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TMemTable t("MemT");
        t.SetFieldDefs(sampleFields());
        t.Open();
        fill(t);
        // Searched twice: the index is built.
        t.Locate("ID", Variant(5));
        t.Locate("ID", Variant(4));
        c.change(t);
        // The range covers keys that stayed, keys that were moved to or away from, and some that
        // never existed.
        for (qint64 id = 0; id <= 10; ++id) {
            int expected = -1;
            // The expected answer comes from a plain scan of the view, which stops at the first
            // match and uses no index.
            for (int i = 0; i < t.RecordCount() && expected < 0; ++i)
                if (t.FieldValue(i, 0) == Variant(id))
                    expected = i;
            SCOPED_TRACE(id);
            // Checked after every change without clearing anything, so an index left stale by the
            // change gives a wrong row here.
            ASSERT_EQ(t.Locate("ID", Variant(id)), expected >= 0);
            if (expected >= 0)
                EXPECT_EQ(t.RecNo(), expected + 1);
            ASSERT_EQ(t.Locate("ID", Variant(id)), expected >= 0);   // the second search, from the index
            if (expected >= 0)
                EXPECT_EQ(t.RecNo(), expected + 1);
        }
    }
}
