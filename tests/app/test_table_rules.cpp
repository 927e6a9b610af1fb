// The table rules on a real project: TDm's datasets on SQLite files, the
// variable list and the real main window.
#include "app/core/MainForm.h"
#include "common/IniFile.h"
#include "database/ColorSchema.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/tables/ObjectTables.h"
#include "database/vars/Var.h"
#include "maps/runtime/MapControls.h"
#include "support/ProjectDb.h"
#include "support/TestEnv.h"
#include "support/MainWindowProject.h"
#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tv;
using tvtest::RawDb;

namespace {

// Runs each test on its own freshly made project. The tests change rows through the data module's
// datasets, or through a second raw connection that plays another PC, then compare the stored rows
// with the copies held in memory. Errors and prompts are collected in pf, so a test can check the
// exact texts.
class TableRules : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tvtest::EnsureApp(); }
    void SetUp() override
    {
        // A global that outlives a single test, so it is set before each start.
        MsSqlMode = false;
        // Written before project.Start(), so the setting is already there when the program starts.
        IniFile().WriteString("Users", "InitialAdminPassword", "x");
        QDir().mkpath(pf.path("ADAT"));
        project.Start();
        // Borrowed pointers: the project owns both objects, so these may be used only until
        // project.Stop().
        mf = project.mf.get();
        dm = project.dm.get();
        // The error line's texts, as the main window shows them.
        QObject::connect(mf, &TMainForm::errorInfoChanged, [this](const QString &t, bool) {
            if (!t.isEmpty())
                pf.errors << t;
        });
        // Drops what the start-up reported, so the tests count only their own messages.
        pf.errors.clear();
        pf.prompt.messages.clear();
    }
    // Stops the program while the folder and the fixture's other members still exist.
    void TearDown() override { project.Stop(); }
    QString design() const { return pf.path("ADAT/Tarvolin.accdb"); }
    QString saved() const { return pf.path("ADAT/TarvolinData.mdb"); }
    TField *F(TDataSet *ds, const char *n) { return ds->FieldByName(QString::fromUtf8(n)); }

    // Appends and posts a variable; its ID (0 when refused).
    int addVar(const QString &block, const QString &name, int word, int type = 3, int saveFlag = -1)
    {
        TDataSet *v = dm->ValuesSetsT;
        v->Append();
        // The variable goes to the PLC on which PlcT currently stands.
        F(v, "PlcID")->SetValue(F(dm->PlcT, "ID")->Value());
        F(v, "Block")->SetAsString(block);
        F(v, "ValueName")->SetAsString(name);
        F(v, "WordNo")->SetAsInteger(word);
        F(v, "FCode")->SetAsInteger(3);
        F(v, "TypeI")->SetAsInteger(type);
        F(v, "SaveFlag")->SetAsInteger(saveFlag);
        // A rule refuses a row by throwing EAbort, which becomes 0 here. Any other exception
        // passes through and fails the test.
        try {
            v->Post();
        } catch (const EAbort &) {
            return 0;
        }
        return int(F(v, "ID")->AsInteger());
    }
    void editVar(int id, const std::function<void(TDataSet *)> &change)
    {
        TDataSet *v = dm->ValuesSetsT;
        // A failed ASSERT leaves only this helper, not the calling test, so the change is simply
        // not made while the failure is recorded.
        ASSERT_TRUE(v->Locate("ID", Variant(qint64(id))));
        v->Edit();
        change(v);
        v->Post();
    }
    // A control of the first map holding `text` in `column`; its ID.
    int addControl(const char *column, const QString &text)
    {
        // A column name can't be bound as a parameter, so it is put into the text; the values are
        // bound. The insert uses the program's own connection, past ControlsT.
        dm->Connection->Execute(QString("INSERT INTO Controls (MapID, ControlType, %1) VALUES (?, '4', ?)").arg(column),
                                {F(dm->MapsT, "ID")->AsInteger(), text});
        return RawDb(design()).value("SELECT MAX(ID) FROM Controls").toInt();
    }
    QString storedText(const QString &table, const char *column, int row)
    {
        // Reads the file through a fresh connection, so it shows what was really stored and not
        // what a dataset holds.
        return RawDb(design()).value(QString("SELECT %1 FROM %2 WHERE ID=%3").arg(column, table).arg(row)).toString();
    }

    // Declared before the project, so the folder is destroyed after it and the database files
    // outlive their users.
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject project;
    TMainForm *mf = nullptr;
    TDm *dm = nullptr;
};

TEST_F(TableRules, VariableNameChecks)
{
    // The row that the later "LEVEL" case collides with.
    ASSERT_GT(addVar("Tank", "Level", 10), 0);
    struct Case { QString block, name, message; };
    // The refusal text goes on with the first bad character, a line break and the whole name, as
    // the cases below spell out.
    const QString special = QStringLiteral("A változó nevek nem tartalmazhatnak speciális karaktereket.\r");
    // Names are compared without regard to case, accented letters included, and only within one
    // block: Érték_0 is free in Tank although Block1 has it. A leading "_" and "€" are accepted.
    // Accepted rows stay in the table for the cases that follow.
    const Case cases[] = {
        {"Tank", "", "Meg kell adnia egy változó nevet."},
        {"Tank", "1st", "A változó neveknek betűvel kell kezdődnie."},
        {"Tank", "a b", special + " \ra b"},
        {"Tank", "a-b", special + "-\ra-b"},
        {"Tank", "a%b", special + "%\ra%b"},
        {"Tank", "a✓", special + "✓\ra✓"},   // not in the code page
        {"Tank", "LEVEL", "Már létezik ezzel a névvel változó. Nem lehet két azonos nevű ugyanabban a blokkban!\rTank.LEVEL"},
        {"Tank", "Érték_0", ""},
        {"Block1", "ÉRTÉK_0", "Már létezik ezzel a névvel változó. Nem lehet két azonos nevű ugyanabban a blokkban!\rBlock1.ÉRTÉK_0"},
        {"Tank", "_x€2", ""},
        {"Other", "Level", ""},
    };
    for (const Case &c : cases) {
        pf.prompt.messages.clear();
        // Taken before the attempt, to show that a refused row leaves nothing behind.
        const int before = dm->ValuesSetsT->RecordCount();
        const int id = addVar(c.block, c.name, 50);
        const std::string label = (c.block + "." + c.name).toStdString();
        // Accepted or refused, the dataset must be back in browse state, or the next Append would
        // start from a half-finished row.
        EXPECT_EQ(dm->ValuesSetsT->State(), DataSetState::Browse) << label;
        if (c.message.isEmpty()) {
            EXPECT_GT(id, 0) << label;
            EXPECT_TRUE(pf.prompt.messages.isEmpty()) << label;
            continue;
        }
        EXPECT_EQ(id, 0) << label;
        EXPECT_EQ(dm->ValuesSetsT->RecordCount(), before) << label;
        ASSERT_EQ(pf.prompt.messages.size(), 1) << label;
        EXPECT_EQ(pf.prompt.messages[0], c.message) << label;
    }
    // Saving a row unchanged is no duplicate of itself.
    pf.prompt.messages.clear();
    // Two blocks hold a "Level" by now; either will do, as the edit changes nothing.
    const int id = dm->ValuesSetsT->Lookup("ValueName", {Variant("Level")}, "ID").toInt();
    editVar(id, [](TDataSet *) {});
    EXPECT_TRUE(pf.prompt.messages.isEmpty());
}

TEST_F(TableRules, RenameReachesEveryExpression)
{
    const int level = addVar("Tank", "Level", 10);
    // The same name in another block: neither this variable nor the references to it may change.
    const int other = addVar("Other", "Level", 11);
    const int calc = addVar("Tank", "Calc", 12);
    RawDb d(design());
    const int map = F(dm->MapsT, "ID")->AsInteger();
    // The texts mix whole references with lookalikes. "x2Level" and "Tank.LevelMax" only contain
    // the old name and must stay, while the bare "Level" means the renamed variable and comes back
    // with its block as "Tank.Height".
    d.exec("INSERT INTO Controls (MapID, ControlType, CaptionValue, Visible, VarXPoz, Rotation) VALUES (?, '4', ?, ?, ?, ?)",
           {map, "Tank.Level", "Tank.Level+1 > Level*2", "x2Level+Tank.LevelMax", "Tank.Level+Other.Level"});
    // "tank.level" checks that a reference in other letter case is found; it is rewritten with the
    // stored spelling of the block.
    d.exec("UPDATE ValuesSets SET Expression='Level*3', Maximum='tank.level' WHERE ID=?", {calc});
    d.exec("INSERT INTO EventExp (ExpOn, ExpOff) VALUES ('Tank.Level>5', 'OtherTank.Level<1')");
    d.exec("UPDATE Settings SET AcknoledgeEvent='TANK.LEVEL=0'");
    // The rows came in through the raw connection, so these datasets don't know them until they
    // are read again.
    for (TDataSet *t : {(TDataSet *)dm->ControlsT, (TDataSet *)dm->EventExpT, (TDataSet *)dm->SettingsT})
        t->Requery();
    // EventXT is a working copy of EventExpT. The raw insert bypassed the posts that keep it in
    // step, so it is filled by hand here.
    dm->EventXT->EmptyTable();
    for (dm->EventExpT->First(); !dm->EventExpT->Eof(); dm->EventExpT->Next()) {
        dm->EventXT->Append();
        CopyRecordFields(*dm->EventXT, *dm->EventExpT);
        dm->EventXT->Post();
    }
    // The variable object has its own copy of the expression, which the raw UPDATE didn't touch.
    // It is set to the same text to see that the rename reaches it too.
    mf->Vars->GetVarByID(calc)->Expression = "Level*3";
    const int controlId = d.value("SELECT MAX(ID) FROM Controls").toInt();
    // A control in memory, with the ID of the stored row, to check that its Info text follows the
    // rename.
    mf->MapControls.AddID(new TMapControl("Ertek1", "Tank.Level", -1, nullptr, map, controlId));

    // This single post must carry the new name to the stored texts, the open datasets, the event
    // copy, the variable list and the map control.
    editVar(level, [](TDataSet *v) { v->FieldByName("ValueName")->SetAsString("Height"); });

    const auto c = d.rows(QString("SELECT CaptionValue, Visible, VarXPoz, Rotation FROM Controls WHERE ID=%1").arg(controlId));
    EXPECT_EQ(c[0][0].toString(), "Tank.Height");
    EXPECT_EQ(c[0][1].toString(), "Tank.Height+1 > Tank.Height*2");
    EXPECT_EQ(c[0][2].toString(), "x2Level+Tank.LevelMax");
    EXPECT_EQ(c[0][3].toString(), "Tank.Height+Other.Level");
    EXPECT_EQ(d.value(QString("SELECT Expression FROM ValuesSets WHERE ID=%1").arg(calc)).toString(), "Tank.Height*3");
    EXPECT_EQ(d.value(QString("SELECT Maximum FROM ValuesSets WHERE ID=%1").arg(calc)).toString(), "Tank.Height");
    EXPECT_EQ(mf->Vars->GetVarByID(calc)->Expression, "Tank.Height*3");
    EXPECT_EQ(d.value("SELECT ExpOn FROM EventExp").toString(), "Tank.Height>5");
    EXPECT_EQ(d.value("SELECT ExpOff FROM EventExp").toString(), "OtherTank.Level<1");
    dm->EventXT->First();
    EXPECT_EQ(F(dm->EventXT, "ExpOn")->AsString(), "Tank.Height>5");
    EXPECT_EQ(d.value("SELECT AcknoledgeEvent FROM Settings").toString(), "Tank.Height=0");
    EXPECT_EQ(F(dm->ControlsT, "CaptionValue")->AsString().isEmpty(), false);
    ASSERT_TRUE(dm->ControlsT->Locate("ID", Variant(qint64(controlId))));
    EXPECT_EQ(F(dm->ControlsT, "Visible")->AsString(), "Tank.Height+1 > Tank.Height*2");
    // The text holds the variable's full name, then its address with the word number 10 given to
    // addVar.
    EXPECT_EQ(mf->MapControls.FindID(controlId)->Info, "Tank.Height\r\n%MW10");
    EXPECT_NE(mf->Vars->GetVarByName("Tank.Height"), nullptr);
    EXPECT_EQ(mf->Vars->GetVarByID(other)->ValueName, "Level");

    // Accented names, "_", and a variable of the empty block.
    d.exec("UPDATE Controls SET Blink='érték_0*2 + Block1.Érték_0' WHERE ID=?", {controlId});
    // Brings just this row up to date in the dataset after the raw UPDATE.
    dm->ControlsT->RefreshRow(Variant(qint64(controlId)));
    const int ertek = dm->ValuesSetsT->Lookup("ValueName", {Variant("Érték_0")}, "ID").toInt();
    // Block and name change in one post. A variable of the empty block is written with a leading
    // dot, so both the bare and the qualified reference become ".Új_1".
    editVar(ertek, [](TDataSet *v) {
        v->FieldByName("Block")->SetAsString("");
        v->FieldByName("ValueName")->SetAsString("Új_1");
    });
    EXPECT_EQ(d.value(QString("SELECT Blink FROM Controls WHERE ID=%1").arg(controlId)).toString(), ".Új_1*2 + .Új_1");
}

// The name check answers from names held in memory: rows of another
// connection, renames, deletes and undone inserts must all reach it.
TEST_F(TableRules, NameCheckSeesEveryChangeOfTheNames)
{
    const int a = addVar("Tank", "A", 10);
    ASSERT_GT(a, 0);
    RawDb d(design());
    // After the change the given name is tried on a new variable; taken says whether that must be
    // refused.
    struct Step { const char *what; std::function<void()> change; QString block, name; bool taken; };
    const Step steps[] = {
        {"a row of another connection",
         [&] { d.exec("INSERT INTO ValuesSets (PlcID, Block, ValueName, WordNo, FCode, TypeI) VALUES (1, 'Tank', 'B', 11, 3, 3)"); },
         "TANK", "b", true},
        {"a renamed variable frees its old name",
         [&] { editVar(a, [](TDataSet *v) { v->FieldByName("ValueName")->SetAsString("A2"); }); }, "Tank", "A", false},
        {"... and takes the new one", [] {}, "tank", "a2", true},
        {"a deleted row", [&] { d.exec("DELETE FROM ValuesSets WHERE ValueName='B'"); }, "Tank", "B", false},
        {"an insert undone",
         [&] {
             // The refused addVar makes the check read the names while "C" exists inside the
             // transaction. After the rollback "C" must be free again; a stale name in memory
             // would still refuse it.
             dm->Connection->BeginTrans();
             dm->Connection->Execute("INSERT INTO ValuesSets (PlcID, Block, ValueName, WordNo, FCode, TypeI) VALUES (1, 'Tank', 'C', 12, 3, 3)");
             addVar("Tank", "c", 13);   // refused inside, the names read
             dm->Connection->RollbackTrans();
         },
         "Tank", "C", false},
    };
    int word = 20;
    for (const Step &s : steps) {
        s.change();
        pf.prompt.messages.clear();
        // Each try gets a word number of its own, so the name is what the outcome turns on.
        const int id = addVar(s.block, s.name, ++word);
        EXPECT_EQ(id == 0, s.taken) << s.what;
        if (id > 0) {
            ASSERT_TRUE(dm->ValuesSetsT->Locate("ID", Variant(qint64(id))));
            // An accepted try is removed again, so that it doesn't occupy a name needed by a later
            // step.
            dm->ValuesSetsT->Delete();
        }
    }
}

// The rename looks for the old name in texts held in memory: every way a
// stored expression changes must reach them before the next rename.
TEST_F(TableRules, RenameSeesEveryChangeOfTheStoredExpressions)
{
    const int id = addVar("Tank", "N0", 10);
    const int calc = addVar("Tank", "Calc", 11);
    RawDb d(design());
    const int first = addControl("Visible", "Tank.N0>1");
    int step = 0;
    // Each call gives the variable the next number: the first makes N1, the second N2. The texts
    // expected below count on this, so adding or moving a step shifts them.
    auto rename = [&] {
        ++step;
        editVar(id, [&](TDataSet *v) { v->FieldByName("ValueName")->SetAsString(QString("N%1").arg(step)); });
    };
    rename();   // the texts are read
    ASSERT_EQ(storedText("Controls", "Visible", first), "Tank.N1>1");

    struct Change { const char *what; std::function<std::pair<QString, int>()> make; const char *column; QString expected; };
    // Written while the variable is still N1. The name N2 comes to life with the first rename in
    // the loop, and from then on this text moves along: N3, N4 and finally N5.
    const int second = addControl("Blink", "Tank.N2*2");   // known before the changes below
    const Change changes[] = {
        {"a new row of this connection",
         [&] { return std::make_pair(QString("Controls"), addControl("CaptionValue", "Tank.N1")); }, "CaptionValue", "Tank.N2"},
        {"a changed row of this connection",
         [&] {
             dm->Connection->Execute("UPDATE Controls SET Rotation='Tank.N2+3' WHERE ID=?", {first});
             return std::make_pair(QString("Controls"), first);
         },
         "Rotation", "Tank.N3+3"},
        {"a row of another connection",
         [&] {
             d.exec("INSERT INTO EventExp (ExpOn) VALUES ('Tank.N3=0')");
             return std::make_pair(QString("EventExp"), d.value("SELECT MAX(ID) FROM EventExp").toInt());
         },
         "ExpOn", "Tank.N4=0"},
        {"a change undone after a rename read it",
         [&] {
             // No text holds "Nincs", so nothing is rewritten, but the search makes the program
             // take in the current texts. The call inside the transaction thus reads "semmi",
             // which the rollback takes back. If that stayed in memory, the next rename would miss
             // this row and leave N4 in it.
             dm->NameChange("Tank", "Nincs", "Tank", "Nincs2");   // the last rename's rows read
             dm->Connection->BeginTrans();
             dm->Connection->Execute("UPDATE Controls SET Blink='semmi' WHERE ID=?", {second});
             dm->NameChange("Tank", "Nincs", "Tank", "Nincs2");
             dm->Connection->RollbackTrans();
             return std::make_pair(QString("Controls"), second);
         },
         "Blink", "Tank.N5*2"},
        {"a variable expression of this connection",
         [&] {
             dm->Connection->Execute("UPDATE ValuesSets SET Expression='Tank.N5+1' WHERE ID=?", {calc});
             return std::make_pair(QString("ValuesSets"), calc);
         },
         "Expression", "Tank.N6+1"},
    };
    for (const Change &c : changes) {
        // The change comes first, then the rename that has to notice it. For the second one,
        // "Tank.N2+3" is written while the name is N2, and the rename to N3 gives "Tank.N3+3".
        const auto [table, row] = c.make();
        rename();
        EXPECT_EQ(storedText(table, c.column, row), c.expected) << c.what;
    }
}

// The texts held in memory are searched with a quick test first: the old
// name must be found wherever it stands and however long it is.
TEST_F(TableRules, RenameFindsTheNameWhereverItStands)
{
    // The expected text is the full name in its stored spelling, however the reference was
    // written: "2*t.FLOW" becomes "2*T.Debit", and a bare "Q" becomes "T.R".
    struct Case { const char *oldName, *newName, *text, *expected; };
    const Case cases[] = {
        {"Speed", "Rate", "Speed*2", "T.Rate*2"},             // at the start
        {"Flow", "Debit", "2*t.FLOW", "2*T.Debit"},           // at the end, other case
        {"Q", "R", "Q", "T.R"},                               // one character
        {"Ab", "Cd", "x+ab", "x+T.Cd"},                       // two characters
        {"P_1", "P_2", "T.p_1>0", "T.P_2>0"},                 // "_" breaks the name
        {"Nyomás", "Nyomás2", "Nyomás<3", "T.Nyomás2<3"},     // a letter beyond ASCII
    };
    int word = 10;
    for (const Case &c : cases) {
        const int id = addVar("T", c.oldName, ++word);
        ASSERT_GT(id, 0) << c.oldName;
        // Added after the variable and before the rename, so the new text must be taken in as
        // well.
        const int control = addControl("Visible", c.text);
        editVar(id, [&](TDataSet *v) { v->FieldByName("ValueName")->SetAsString(c.newName); });
        EXPECT_EQ(storedText("Controls", "Visible", control), c.expected) << c.oldName;
    }
}

TEST_F(TableRules, PlcListFlagLogTablesAndDelete)
{
    // Without an explicit save flag the variable isn't logged, so no Saved table may appear for
    // it.
    const int id = addVar("B", "V", 10);
    EXPECT_TRUE(mf->PlcListBad);   // a new row
    RawDb sd(saved());
    EXPECT_FALSE(sd.tables().contains(QString("Saved%1").arg(id)));

    struct Case { const char *field; Variant value; bool start, expected; };
    // start is the flag's value before the edit and expected the one after it. A changed word
    // number, function code or type calls for a rebuild of the PLC list. A name or long name does
    // not, and neither may it clear a rebuild that is already waiting.
    const Case cases[] = {
        {"ValueName", Variant("V2"), false, false},   // a name alone leaves the flag
        {"ValueName", Variant("V3"), true, true},     // ... also a pending rebuild
        {"WordNo", Variant(qint64(20)), false, true},
        {"FCode", Variant(qint64(4)), false, true},
        {"TypeI", Variant(qint64(5)), false, true},
        {"LongName", Variant("x"), false, false},
    };
    for (const Case &c : cases) {
        // Set by hand for each case, as the edit before it may have left the flag raised.
        mf->PlcListBad = c.start;
        editVar(id, [&](TDataSet *v) { v->FieldByName(c.field)->SetValue(c.value); });
        EXPECT_EQ(mf->PlcListBad, c.expected) << c.field;
    }

    // Saving switched on, and a link in use: the table as the start-up makes it.
    editVar(id, [](TDataSet *v) {
        // Turning saving on creates the table Saved<ID>, and a link that is set gets its LinkValue
        // column with it.
        v->FieldByName("SaveFlag")->SetAsInteger(2);
        v->FieldByName("SaveLinkId1")->SetAsInteger(7);
    });
    const QString table = QString("Saved%1").arg(id);
    ASSERT_TRUE(sd.tables().contains(table));
    EXPECT_TRUE(sd.columns(table).contains("LinkValue1"));
    // The table exists by now, so a second link must add its column to it.
    editVar(id, [](TDataSet *v) { v->FieldByName("SaveLinkId2")->SetAsInteger(8); });
    EXPECT_TRUE(sd.columns(table).contains("LinkValue2"));

    // A delete the database refuses keeps the variable and its mirrors.
    RawDb d(design());
    // The trigger makes the database itself refuse the delete. The error must reach the caller,
    // and the variable and its copies may go only after the database has accepted the delete.
    d.exec("CREATE TRIGGER nodel BEFORE DELETE ON ValuesSets BEGIN SELECT RAISE(ABORT, 'tiltva'); END");
    ASSERT_TRUE(dm->ValuesSetsT->Locate("ID", Variant(qint64(id))));
    EXPECT_THROW(dm->ValuesSetsT->Delete(), EDatabaseError);
    EXPECT_NE(mf->Vars->GetVarByID(id), nullptr);
    EXPECT_TRUE(dm->ValuesNowT->Locate("ID", Variant(qint64(id))));
    d.exec("DROP TRIGGER nodel");
    // Lowered first, so that the raised flag below can only come from the delete.
    mf->PlcListBad = false;
    ASSERT_TRUE(dm->ValuesSetsT->Locate("ID", Variant(qint64(id))));
    dm->ValuesSetsT->Delete();
    EXPECT_EQ(mf->Vars->GetVarByID(id), nullptr);
    // The copies in ValuesNowT and SavedFieldsT leave with the variable.
    EXPECT_FALSE(dm->ValuesNowT->Locate("ID", Variant(qint64(id))));
    EXPECT_FALSE(dm->SavedFieldsT->Locate("ID", Variant(qint64(id))));
    EXPECT_TRUE(mf->PlcListBad);
    EXPECT_TRUE(sd.tables().contains(table));   // the log stays
}

TEST_F(TableRules, SavedFieldsPostActsOnItsOwnRow)
{
    // Both are saved variables, so both have a row in SavedFieldsT.
    const int a = addVar("B", "A", 10, 3, 1);
    const int b = addVar("B", "Bx", 11, 3, 1);
    // The two datasets stand on different rows on purpose. A post that took its row from the
    // ValuesSetsT cursor would write the scale into the wrong variable.
    ASSERT_TRUE(dm->ValuesSetsT->Locate("ID", Variant(qint64(a))));
    ASSERT_TRUE(dm->SavedFieldsT->Locate("ID", Variant(qint64(b))));
    dm->SavedFieldsT->Edit();
    F(dm->SavedFieldsT, "Scale")->SetAsFloat(0.5);
    F(dm->SavedFieldsT, "SaveLinkId3")->SetAsInteger(4);
    dm->SavedFieldsT->Post();
    EXPECT_EQ(mf->Vars->GetVarByID(b)->Scale, 0.5);
    // Still the default of 1, as only the other variable was edited.
    EXPECT_EQ(mf->Vars->GetVarByID(a)->Scale, 1);
    EXPECT_EQ(F(dm->ValuesSetsT, "ID")->AsInteger(), a);   // its cursor stays
    // The new scale must be there without reading the dataset again.
    ASSERT_TRUE(dm->ValuesSetsT->Locate("ID", Variant(qint64(b))));
    EXPECT_EQ(F(dm->ValuesSetsT, "Scale")->AsFloat(), 0.5);
    RawDb sd(saved());
    // The link set in this dataset also adds its column to the log table.
    EXPECT_TRUE(sd.columns(QString("Saved%1").arg(b)).contains("LinkValue3"));
}

TEST_F(TableRules, DisplayTexts)
{
    const int id = addVar("", "W", 10, 3);
    ASSERT_TRUE(dm->ValuesSetsT->Locate("ID", Variant(qint64(id))));
    // The grid text and the editor text differ: a bit number of -1 means none and is shown as "-",
    // but the editor must offer the real value, or a post would try to store the dash.
    EXPECT_EQ(F(dm->ValuesSetsT, "BitNo")->DisplayText(), "-");
    EXPECT_EQ(F(dm->ValuesSetsT, "BitNo")->EditText(), "-1");
    EXPECT_EQ(F(dm->ValuesSetsT, "VarType")->DisplayText(), "-1");
    // An empty long name is shown as the variable's name while the field itself stays empty.
    EXPECT_EQ(F(dm->ValuesSetsT, "LongName")->DisplayText(), "W");
    EXPECT_EQ(F(dm->ValuesSetsT, "LongName")->EditText(), "");
    dm->PlcT->First();
    dm->PlcT->Edit();
    F(dm->PlcT, "Parity")->SetAsInteger(3);
    // A value outside the known parities shows as nothing instead of failing.
    EXPECT_EQ(F(dm->PlcT, "Parity")->DisplayText(), "");
    F(dm->PlcT, "Parity")->SetAsInteger(1);
    EXPECT_EQ(F(dm->PlcT, "Parity")->DisplayText(), "odd");
    EXPECT_EQ(F(dm->PlcT, "Parity")->EditText(), "1");
    // Gives up the edit, so the stored PLC keeps its parity.
    dm->PlcT->Cancel();
}

TEST_F(TableRules, DefaultsAndNumbering)
{
    // PLC defaults.
    dm->PlcT->Append();
    // The defaults are filled in by Append itself, before any post.
    EXPECT_EQ(F(dm->PlcT, "Port")->AsString(), "502");
    EXPECT_EQ(F(dm->PlcT, "MaxRegNo")->AsInteger(), 125);
    EXPECT_TRUE(F(dm->PlcT, "DWordOrderLH")->AsBoolean());
    dm->PlcT->Cancel();

    // The eleventh line of a chart: the first colour again, style 1.
    dm->GrafikonT->First();
    // Nothing is set between Append and Post, so number, colour and style come from the rules
    // alone.
    for (int i = 0; i < 11; ++i) {
        dm->GrafikonLinesT->Append();
        dm->GrafikonLinesT->Post();
    }
    dm->GrafikonLinesT->Last();
    EXPECT_EQ(F(dm->GrafikonLinesT, "LIndex")->AsInteger(), 11);
    EXPECT_EQ(F(dm->GrafikonLinesT, "Color")->AsInteger(), 0x0000FF);
    EXPECT_EQ(F(dm->GrafikonLinesT, "LineStyle")->AsInteger(), 1);
    // A new line belongs to the chart on which GrafikonT stands.
    EXPECT_EQ(F(dm->GrafikonLinesT, "GrafikonID")->Value(), F(dm->GrafikonT, "ID")->Value());

    // Colour thresholds follow MaxColors only while edited.
    dm->ColorSchemaT->First();
    dm->ColorSchemaT->Edit();
    // Four colours need three thresholds, spread evenly up to 100: 100 / 3 gives 33.3 for the
    // first, and the third is 100. The fourth is not in use and keeps its 44.4.
    F(dm->ColorSchemaT, "MaxColors")->SetAsInteger(4);
    EXPECT_DOUBLE_EQ(F(dm->ColorSchemaT, "Exchange1")->AsFloat(), 33.3);
    EXPECT_DOUBLE_EQ(F(dm->ColorSchemaT, "Exchange3")->AsFloat(), 100);
    EXPECT_DOUBLE_EQ(F(dm->ColorSchemaT, "Exchange4")->AsFloat(), 44.4);   // others keep theirs
    dm->ColorSchemaT->Post();

    // Screen sizes.
    dm->ScreenMetrics.FrameWidth = 4;
    dm->ScreenMetrics.CaptionHeight = 19;
    dm->FelbontasT->Append();
    F(dm->FelbontasT, "Felbontas")->SetAsString("1024x768");
    // 8 less than the 1024 in the text, which is twice the frame width.
    EXPECT_EQ(F(dm->FelbontasT, "Width")->AsInteger(), 1016);
    EXPECT_EQ(F(dm->FelbontasT, "Height")->AsInteger(), 658);
    dm->FelbontasT->Cancel();

    // A form item takes its texts and type from the variable.
    const int v = addVar("B", "Bit", 1, 1);
    dm->UrLapT->Append();
    F(dm->UrLapT, "UrlapName")->SetAsString("F");
    dm->UrLapT->Post();
    EXPECT_EQ(F(dm->UrLapT, "DefIntervall")->AsInteger(), 31);
    dm->UrLapListT->Append();
    EXPECT_EQ(F(dm->UrLapListT, "FIndex")->AsInteger(), 1);
    // Setting the variable fills the other fields at once: the header from its name and the type
    // from its type 1. This happens on the change, not at the post.
    F(dm->UrLapListT, "VarID")->SetAsInteger(v);
    EXPECT_EQ(F(dm->UrLapListT, "Header")->AsString(), "Bit");
    EXPECT_EQ(F(dm->UrLapListT, "FieldType")->AsInteger(), 1);
    dm->UrLapListT->Post();
    // As with chart lines, the item takes its owner from the form on which UrLapT stands.
    EXPECT_EQ(F(dm->UrLapListT, "UrlapID")->Value(), F(dm->UrLapT, "ID")->Value());
}

TEST_F(TableRules, TelephonePrioritiesAndGroupDelete)
{
    // Adds a group and returns its ID; the cursor stays on the new group.
    auto group = [&](const char *name) {
        dm->TelefonGroupT->Append();
        F(dm->TelefonGroupT, "TelefonGroup")->SetAsString(name);
        dm->TelefonGroupT->Post();
        return F(dm->TelefonGroupT, "ID")->Value();
    };
    const Variant g1 = group("A"), g2 = group("B");
    for (const Variant &g : {g1, g1, g1, g2, g2}) {
        // The new entry joins the group under the cursor, so the group is selected before each
        // Append.
        ASSERT_TRUE(dm->TelefonGroupT->Locate("ID", g));
        dm->TelefonT->Append();
        EXPECT_EQ(F(dm->TelefonT, "Kiserlet")->AsInteger(), 3);
        dm->TelefonT->Post();
    }
    RawDb d(design());
    // The inner query sorts the rows, so the joined text shows the priorities in order. Numbering
    // starts at 1 in each group: three entries give "1,2,3".
    EXPECT_EQ(d.value(QString("SELECT GROUP_CONCAT(Prioritas) FROM (SELECT Prioritas FROM Telefon2 WHERE TelefonGroupID=%1 ORDER BY Prioritas)").arg(g1.toInt())).toString(), "1,2,3");
    // Removes the middle entry. The one with priority 3 must move up to 2, leaving "1,2" without a
    // gap, while the other group keeps its numbers.
    ASSERT_TRUE(dm->TelefonT->Locate("TelefonGroupID;Prioritas", {g1, Variant(qint64(2))}));
    dm->TelefonT->Delete();
    EXPECT_EQ(d.value(QString("SELECT GROUP_CONCAT(Prioritas) FROM (SELECT Prioritas FROM Telefon2 WHERE TelefonGroupID=%1 ORDER BY Prioritas)").arg(g1.toInt())).toString(), "1,2");
    EXPECT_EQ(d.value(QString("SELECT GROUP_CONCAT(Prioritas) FROM (SELECT Prioritas FROM Telefon2 WHERE TelefonGroupID=%1 ORDER BY Prioritas)").arg(g2.toInt())).toString(), "1,2");
    ASSERT_TRUE(dm->TelefonGroupT->Locate("ID", g1));
    // Deleting a group takes its entries along. Of five entries one is gone already and two more
    // go now, so the two of the other group remain.
    dm->TelefonGroupT->Delete();
    EXPECT_EQ(d.value("SELECT COUNT(*) FROM Telefon2").toInt(), 2);
    EXPECT_EQ(d.value(QString("SELECT COUNT(*) FROM Telefon2 WHERE TelefonGroupID=%1").arg(g2.toInt())).toInt(), 2);
}

TEST_F(TableRules, DuplicateMapAndChartNamesKeepTheRowInEdit)
{
    dm->MapsT->Append();
    EXPECT_EQ(F(dm->MapsT, "MapIndex")->AsInteger(), 2);
    // The colour is stored as a signed 32-bit number, so 0xFF000005 reads back as -16777211.
    EXPECT_EQ(F(dm->MapsT, "Color")->AsInteger(), qint64(qint32(0xFF000005u)));
    F(dm->MapsT, "MapName")->SetAsString("1. TÉRKÉP oldal.");
    EXPECT_THROW(dm->MapsT->Post(), EAbort);
    // Unlike a refused variable, the row stays open, so the user can correct the name and post
    // again, as happens below.
    EXPECT_EQ(dm->MapsT->State(), DataSetState::Insert);
    EXPECT_EQ(pf.errors.value(0), "Már van térkép lap ezzel a névvel: 1. TÉRKÉP oldal.");
    F(dm->MapsT, "MapName")->SetAsString("Második");
    dm->MapsT->Post();
    // Created after the insert, so it counts only the post of the existing page. That post is
    // announced once even though the name is the same.
    QSignalSpy renamed(mf, &TMainForm::mapTabRenamed);
    dm->MapsT->Edit();   // its own name again is allowed
    dm->MapsT->Post();
    EXPECT_EQ(renamed.count(), 1);

    pf.errors.clear();
    QCoreApplication::processEvents();   // what the start-up queued
    QSignalSpy tabs(mf, &TMainForm::chartTabsChanged);
    dm->GrafikonT->Append();
    F(dm->GrafikonT, "Grafikon")->SetAsString("Grafikon 1.");
    EXPECT_THROW(dm->GrafikonT->Post(), EAbort);
    EXPECT_EQ(pf.errors.value(0), "Már van grafikon ezzel a névvel: Grafikon 1.");
    F(dm->GrafikonT, "Grafikon")->SetAsString("Második");
    dm->GrafikonT->Post();
    EXPECT_EQ(F(dm->GrafikonT, "GIndex")->AsInteger(), 2);
    EXPECT_EQ(tabs.count(), 0);   // queued
    // The signal comes from the event loop, and one run of it must bring exactly one signal with
    // the final list.
    QCoreApplication::processEvents();
    ASSERT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs[0][0].toStringList(), QStringList({"Grafikon 1.", "Második"}));
}

TEST_F(TableRules, MirrorFailureIsReportedAndRebuilt)
{
    // Lets only the first post to EventXT fail, so that the refill after the error can succeed.
    int failures = 1;
    dm->EventXT->BeforePost = [&](TDataSet &) {
        if (failures-- > 0)
            throw EDatabaseError("lemez hiba");
    };
    dm->EventExpT->Append();
    F(dm->EventExpT, "ExpOn")->SetAsString("1");
    // The event's own post must go through although its copy fails. The failure is only reported,
    // and the copy is then made again from the full table.
    dm->EventExpT->Post();
    ASSERT_EQ(pf.errors.size(), 1);
    EXPECT_TRUE(pf.errors[0].contains("lemez hiba"));
    // Same number of rows and the new ID present: the copy was refilled and lacks nothing.
    EXPECT_EQ(dm->EventXT->RecordCount(), dm->EventExpT->RecordCount());
    EXPECT_TRUE(dm->EventXT->Locate("ID", F(dm->EventExpT, "ID")->Value()));
}

TEST_F(TableRules, EditConflictReappliesOnlyTheChangedFields)
{
    RawDb other(design());
    // The number tells how many updates of Maps are still to be swallowed. RAISE(IGNORE) skips the
    // update without an error, so the program sees that no row was changed, just as when another
    // PC got there first. The lowered counter stays lowered.
    other.exec("CREATE TABLE Ignored (n INTEGER)");
    other.exec("INSERT INTO Ignored VALUES (1)");
    other.exec("CREATE TRIGGER skip BEFORE UPDATE ON Maps WHEN (SELECT n FROM Ignored) > 0 "
               "BEGIN UPDATE Ignored SET n = n - 1; SELECT RAISE(IGNORE); END");
    dm->MapsT->First();
    const int id = F(dm->MapsT, "ID")->AsInteger();
    dm->MapsT->Edit();
    F(dm->MapsT, "MapName")->SetAsString("Átnevezett");
    // Another PC changes another column meanwhile.
    other.exec("UPDATE Ignored SET n = 0");
    other.exec("UPDATE Maps SET Color = 255 WHERE ID = ?", {id});
    other.exec("UPDATE Ignored SET n = 1");
    // Post still ends with EAbort, although the second attempt has stored the change. Callers
    // can't take the exception as proof that nothing was written.
    EXPECT_THROW(dm->MapsT->Post(), EAbort);
    EXPECT_EQ(other.value(QString("SELECT MapName FROM Maps WHERE ID=%1").arg(id)).toString(), "Átnevezett");
    // The colour written meanwhile survives, because the second attempt writes only the edited
    // field and not the whole old row.
    EXPECT_EQ(other.value(QString("SELECT Color FROM Maps WHERE ID=%1").arg(id)).toInt(), 255);
    EXPECT_TRUE(pf.errors.isEmpty());

    // Changed again at the second attempt: reported, the change dropped.
    other.exec("UPDATE Ignored SET n = 2");
    dm->MapsT->Locate("ID", Variant(qint64(id)));
    dm->MapsT->Edit();
    F(dm->MapsT, "MapName")->SetAsString("Harmadik");
    EXPECT_THROW(dm->MapsT->Post(), EAbort);
    EXPECT_EQ(pf.errors.value(0), "Hiba: a rekord ismételten megváltozott. MapsT");
    EXPECT_EQ(dm->MapsT->State(), DataSetState::Browse);

    // Deleted by the other PC.
    other.exec("UPDATE Ignored SET n = 1");
    dm->MapsT->Locate("ID", Variant(qint64(id)));
    dm->MapsT->Edit();
    F(dm->MapsT, "MapName")->SetAsString("Negyedik");
    // The trigger is no longer needed: with the row deleted, the update finds nothing by itself.
    other.exec("DROP TRIGGER skip");
    other.exec("DELETE FROM Maps WHERE ID = ?", {id});
    EXPECT_THROW(dm->MapsT->Post(), EAbort);
    // The list wasn't cleared, so this is the second message, with a text different from that of a
    // repeated conflict.
    EXPECT_EQ(pf.errors.value(1), "Hiba: a rekord nem található. MapsT");
}

TEST_F(TableRules, CaptionSchemaReachesItsControls)
{
    dm->CaptionSchemaT->Append();
    F(dm->CaptionSchemaT, "CaptionName")->SetAsString("Köszönés");
    F(dm->CaptionSchemaT, "Caption")->SetAsString("Szia");
    F(dm->CaptionSchemaT, "ColorSchemaID")->SetAsInteger(1);
    dm->CaptionSchemaT->Post();
    const int schema = F(dm->CaptionSchemaT, "ID")->AsInteger();
    RawDb d(design());
    // One control bound to the schema and, below, one without a schema. Both start with colour 7,
    // so a change that spreads too far shows up.
    d.exec("INSERT INTO Controls (MapID, ControlType, Caption, CaptionSchemaID, ColorSchema) VALUES (1, '2', 'régi', ?, 7)",
           {schema});
    d.exec("INSERT INTO Controls (MapID, ControlType, Caption, ColorSchema) VALUES (1, '2', 'más', 7)");
    // The caption alone changed: the colour schema of the controls stays.
    dm->CaptionSchemaT->Edit();
    F(dm->CaptionSchemaT, "Caption")->SetAsString("Helló");
    dm->CaptionSchemaT->Post();
    // The joined text shows both controls in ID order: the bound one has the new caption, the
    // other its old one, and both still have colour 7.
    EXPECT_EQ(d.value("SELECT GROUP_CONCAT(Caption || ':' || ColorSchema) FROM (SELECT Caption, ColorSchema FROM Controls "
                      "WHERE ColorSchema = 7 ORDER BY ID)").toString(), "Helló:7,más:7");
    // A new colour schema reaches the bound controls only.
    dm->CaptionSchemaT->Edit();
    F(dm->CaptionSchemaT, "ColorSchemaID")->SetAsInteger(2);
    dm->CaptionSchemaT->Post();
    EXPECT_EQ(d.value(QString("SELECT ColorSchema FROM Controls WHERE CaptionSchemaID = %1").arg(schema)).toInt(), 2);
    EXPECT_EQ(d.value("SELECT ColorSchema FROM Controls WHERE Caption = 'más'").toInt(), 7);
    // A control of a schema without a colour schema keeps its own when
    // another schema's colour schema changes.
    dm->CaptionSchemaT->Append();
    F(dm->CaptionSchemaT, "CaptionName")->SetAsString("Üres");
    F(dm->CaptionSchemaT, "Caption")->SetAsString("Nincs szín");
    dm->CaptionSchemaT->Post();
    const int plain = F(dm->CaptionSchemaT, "ID")->AsInteger();
    // Inserted after its schema was posted, so the caption "x" doesn't match the schema yet.
    d.exec("INSERT INTO Controls (MapID, ControlType, Caption, CaptionSchemaID, ColorSchema) VALUES (1, '2', 'x', ?, 5)",
           {plain});
    ASSERT_TRUE(dm->CaptionSchemaT->Locate("ID", schema));
    dm->CaptionSchemaT->Edit();
    F(dm->CaptionSchemaT, "ColorSchemaID")->SetAsInteger(3);
    dm->CaptionSchemaT->Post();
    EXPECT_EQ(d.value(QString("SELECT ColorSchema FROM Controls WHERE CaptionSchemaID = %1").arg(schema)).toInt(), 3);
    EXPECT_EQ(d.value(QString("SELECT ColorSchema FROM Controls WHERE CaptionSchemaID = %1").arg(plain)).toInt(), 5);
    // This control's own schema wasn't posted again, yet its caption is now the schema's: posting
    // one schema brings the captions of other bound controls up to date as well. Only the colour
    // has to stay.
    EXPECT_EQ(d.value(QString("SELECT Caption FROM Controls WHERE CaptionSchemaID = %1").arg(plain)).toString(),
              "Nincs szín");
}

TEST_F(TableRules, SettingsZoomComparesWholePercents)
{
    // Neither 1.1 nor 0.55 is exact in binary, so a comparison of the fractions could see a change
    // where the percentage is the same.
    for (int zoom : {110, 55}) {
        dm->SettingsT->Edit();
        F(dm->SettingsT, "Zoom")->SetAsInteger(zoom);
        dm->SettingsT->Post();
        EXPECT_DOUBLE_EQ(mf->FZoom, zoom / 100.0);
        mf->TervezoModStatus = true;
        dm->SettingsT->Edit();
        dm->SettingsT->Post();   // the same zoom again leaves the pages alone
        EXPECT_DOUBLE_EQ(mf->FZoom, zoom / 100.0);
    }
}

} // namespace

namespace {

// A repaired file restarts the program once: the flag is cleared when the
// first activation acts on it.
TEST(Repair, RestartAfterRepairIsClearedOnceActedOn)
{
    tvtest::ProgramFolder pf;
    // Counts the restart requests instead of starting a new process; the window reaches this
    // through the virtual Restart.
    struct Window : TMainForm {
        int restarts = 0;
        void Restart() override { ++restarts; }
    } w;
    w.FormCreate();
    // A global that outlives the window. The test sets it as a repair would, and the activation
    // must clear it, or the program would restart again and again.
    RestartAfterRepair = true;
    w.FormActivate();
    EXPECT_EQ(w.restarts, 1);
    EXPECT_FALSE(RestartAfterRepair);
    // A second activation finds the flag cleared, so the count stays at 1.
    w.FormActivate();
    EXPECT_EQ(w.restarts, 1);
}

} // namespace
