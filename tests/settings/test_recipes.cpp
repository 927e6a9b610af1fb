// Recipes on a real project: variables added and removed, saved sets stored
// and deleted in one transaction each, and a set written back through the
// PLC runtime to a libmodbus server.
#include "plc/ModbusTestServer.h"
#include "plc/PlcRuntimeFixture.h"
#include "controls/BlinkText.h"
#include "database/tables/CodeSets.h"
#include "settings/runtime/Recipes.h"
#include "support/ScriptedEditor.h"
#include <QApplication>

using namespace tv;
using namespace tvtest;

namespace {

// Tests the recipe commands on the design database and variables that PlcRuntime provides. A test
// adds variables and saved sets, calls a command on `recipes`, and checks the tables by SQL, the
// datasets, the collected errors and, where values are written, the registers of a Modbus server.
// The commands work on the current row of the recipe and saved-set tables, so a test has to stand
// on the right row before calling them. SetUp leaves a fresh recipe current.
class Recipes : public PlcRuntime {
protected:
    void SetUp() override
    {
        // QApplication keeps references to argc and argv, so they must live as long as it does;
        // locals would be gone after SetUp.
        static int argc = 1;
        static char name[] = "recipes";
        static char *argv[] = {name, nullptr};
        // A process may have just one application object. The first test creates it and the later
        // ones find it.
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
        PlcRuntime::SetUp();
        // Record editing goes to the script instead of a dialog. The hook holds the address of a
        // member, so TearDown clears it before the fixture is gone.
        SetRecordEditorHook(&editor);
        // Read at each call, so a test can take the rights away halfway by changing `admin`.
        recipes.Host.Admin100 = [this] { return admin; };
        recipes.Host.UserOkForComp = [this](const QString &r) { return mf->UserOkForComp(r, nullptr); };
        dm->ReceptT->AppendRecord({{"Recept", "Keverék"}});
        // AppendRecord leaves the new row current, so its generated ID can be read back; AddSet
        // relies on the same.
        recipe = int(dm->ReceptT->FieldByName("ID")->AsInteger());
    }
    void TearDown() override
    {
        SetRecordEditorHook(nullptr);
        PlcRuntime::TearDown();
    }
    // Adds the row of the set alone, without any values. The note "m" reappears at the end of the
    // display control's caption.
    int AddSet(const QString &nev)
    {
        dm->SaveReceptT->AppendRecord({{"ReceptID", recipe}, {"Nev", nev}, {"Megjegyzes", "m"}});
        return int(dm->SaveReceptT->FieldByName("ID")->AsInteger());
    }
    // Asks the database by SQL, past the datasets, so a test can tell what is stored from what a
    // dataset shows.
    int Count(const QString &sql, const QVariantList &params = {})
    {
        return int(dm->Connection->ScalarValue(sql, params).toInt());
    }
    // A stored NULL and an empty text both come back as an empty string.
    QString Value(int set, int var)
    {
        return dm->Connection->ScalarValue("SELECT AValue FROM SaveReceptVar WHERE SaveReceptID = ? AND VarID = ?",
                                           {set, var}).toString();
    }
    // Puts a value straight into the variable in memory, without any PLC. The variable must be in
    // the list, since the pointer is used unchecked.
    void SetValue(int var, TVarValue v) { mf->Vars->GetVarByID(var)->Value = v; }

    ScriptedEditor editor;
    TRecipes recipes;
    bool admin = true;
    int recipe = 0;
};

TEST_F(Recipes, VariablesReachEverySetAndLeaveOnlyThisRecipe)
{
    const int plc = AddPlc("A", 3);
    const int a = AddVar(plc, 3, 10, 0, 2), b = AddVar(plc, 3, 11, 0, 8), c = AddVar(plc, 3, 12, 0, 2);
    SetValue(a, TVarValue(12.0));
    SetValue(b, TVarValue(1.25));
    SetValue(c, TVarValue::Null());
    const int s1 = AddSet("Egy");
    AddSet("Kettő");
    AddSet("Három");
    // The three sets exist already, so each of them gets a row for each variable: 3 times 3 is 9.
    // The value stored is the variable's present one, 12.0 as "12" and 1.25 as "1.25".
    ASSERT_TRUE(recipes.AddVars({a, b, c}));
    EXPECT_EQ(Count("SELECT count(*) FROM ReceptVar WHERE ReceptID = ?", {recipe}), 3);
    EXPECT_EQ(Count("SELECT count(*) FROM SaveReceptVar"), 9);
    EXPECT_EQ(Value(s1, a), "12");
    EXPECT_EQ(Value(s1, b), "1.25");
    EXPECT_EQ(Value(s1, c), "");   // a variable without a value
    // Another recipe with the same variable keeps its saved value.
    dm->ReceptT->AppendRecord({{"Recept", "Másik"}});
    const int other = int(dm->ReceptT->FieldByName("ID")->AsInteger());
    dm->SaveReceptT->AppendRecord({{"ReceptID", other}, {"Nev", "M"}});
    // The other recipe is current now, so `a` goes to it and its one set gets a tenth value row.
    ASSERT_TRUE(recipes.AddVars({a}));
    // Back to the first recipe; its variables are the ones listed and removed below.
    ASSERT_TRUE(dm->ReceptT->Locate("ID", recipe));
    // A refused removal of the saved values keeps the variable's row too.
    dm->Connection->Execute("CREATE TRIGGER keep BEFORE DELETE ON SaveReceptVar BEGIN SELECT RAISE(ABORT, 'zárva'); END");
    QList<int> rows;
    // Reads the IDs by row index without moving the current row. The first belongs to `a`, as the
    // counts after the removal show.
    for (int i = 0; i < dm->ReceptVarT->RecordCount(); ++i)
        rows << int(dm->ReceptVarT->FieldValue(i, dm->ReceptVarT->FieldByName("ID")->Index()).toInt());
    EXPECT_FALSE(recipes.DelReceptVarBtnClick({rows[0]}));
    EXPECT_EQ(Count("SELECT count(*) FROM ReceptVar WHERE ReceptID = ?", {recipe}), 3);
    // The dataset must show the kept row too, not just the table.
    EXPECT_EQ(dm->ReceptVarT->RecordCount(), 3);
    EXPECT_TRUE(Errors().contains("zárva")) << Errors().toStdString();
    dm->Connection->Execute("DROP TRIGGER keep");
    ASSERT_TRUE(recipes.DelReceptVarBtnClick({rows[0]}));
    EXPECT_EQ(Count("SELECT count(*) FROM SaveReceptVar WHERE VarID = ?", {a}), 1);   // the other recipe's
    // Ten rows less the three that `a` had in this recipe's sets.
    EXPECT_EQ(Count("SELECT count(*) FROM SaveReceptVar"), 7);
    // Without administrator rights nothing changes.
    admin = false;
    EXPECT_FALSE(recipes.AddVars({a}));
    // Two are left after the removal, and the refused call adds none.
    EXPECT_EQ(Count("SELECT count(*) FROM ReceptVar WHERE ReceptID = ?", {recipe}), 2);
}

TEST_F(Recipes, SavedSetDeletionIsWholeOrNothing)
{
    const int plc = AddPlc("A", 3);
    const int a = AddVar(plc, 3, 10, 0, 2), b = AddVar(plc, 3, 11, 0, 2);
    ASSERT_TRUE(recipes.AddVars({a, b}));
    // Stands in for the user typing a name into the editor that the next command opens.
    editor.fill = [](TDataSet &t) { t.FieldByName("Nev")->SetAsString("Reggeli"); };
    recipes.ReceptMentesBtnClick();
    const int set = int(dm->SaveReceptT->FieldByName("ID")->AsInteger());
    ASSERT_EQ(Count("SELECT count(*) FROM SaveReceptVar WHERE SaveReceptID = ?", {set}), 2);
    // The question is answered with Yes, so the trigger alone is what stops the deletion.
    pf.prompt.answerYes = true;
    // The trigger guards the set's own row, not its values. Value rows deleted in the same
    // transaction have to come back when the set cannot go.
    dm->Connection->Execute("CREATE TRIGGER keep BEFORE DELETE ON SaveRecept BEGIN SELECT RAISE(ABORT, 'zárva'); END");
    EXPECT_FALSE(recipes.DelReceptMentesBtnClick());
    EXPECT_EQ(Count("SELECT count(*) FROM SaveReceptVar WHERE SaveReceptID = ?", {set}), 2);
    EXPECT_EQ(dm->SaveReceptVarT->RecordCount(), 2);
    EXPECT_TRUE(Errors().startsWith("A törlés kapcsán hiba merült fel.")) << Errors().toStdString();
    dm->Connection->Execute("DROP TRIGGER keep");
    EXPECT_TRUE(recipes.DelReceptMentesBtnClick());
    EXPECT_EQ(Count("SELECT count(*) FROM SaveReceptVar"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM SaveRecept"), 0);
}

// The parameter is the word order of 32-bit values: true puts the low word first.
class RecipeWriteBack : public Recipes, public ::testing::WithParamInterface<bool> {};

TEST_P(RecipeWriteBack, WritesEveryValueThatCanBeAndNamesTheOthers)
{
    TModbusTestServer server;
    ASSERT_TRUE(server.StartTcp());
    const bool lowFirst = GetParam();
    const int plc = AddPlc("A", 3, {{"Port", QString::number(server.Port())}, {"DWordOrderLH", lowFirst}});
    const int word = AddVar(plc, 3, 20, 0, TValueTypeCode::Word);
    const int sword = AddVar(plc, 3, 21, 0, TValueTypeCode::Int16);
    const int dword = AddVar(plc, 3, 30, 0, TValueTypeCode::DWord);
    const int single = AddVar(plc, 3, 40, 0, TValueTypeCode::Single, 0, 10);
    const int bit = AddVar(plc, 3, 50, 4, TValueTypeCode::Bit);
    const int empty = AddVar(plc, 3, 51, 0, TValueTypeCode::Word);
    const int text = AddVar(plc, 3, 52, 0, TValueTypeCode::Word);
    const int big = AddVar(plc, 3, 53, 0, TValueTypeCode::Word);
    const int gone = AddVar(plc, 3, 54, 0, TValueTypeCode::Word);
    // Called after all the variables are added, so the PLC list is built with them in place.
    mf->CreatePLCList();
    ASSERT_TRUE(Pass());
    ASSERT_TRUE(recipes.AddVars({word, sword, dword, single, bit, empty, text, big, gone}));
    // Added after the variables, so AddVars made no rows for it and the rows appended below are
    // its only values.
    const int set = AddSet("Esti");
    // Five values can be written, "2,5" with a decimal comma among them. The other four each fail
    // for a different reason: empty, not a number, above the 65535 a word holds, and a variable
    // that gets deleted.
    const QList<QPair<int, QString>> values = {{word, "65000"}, {sword, "-5"}, {dword, "100000"}, {single, "2,5"},
                                               {bit, "1"},      {empty, ""},   {text, "sok"},     {big, "70000"},
                                               {gone, "3"}};
    for (const auto &[var, v] : values)
        dm->SaveReceptVarT->AppendRecord({{"SaveReceptID", set}, {"VarID", var}, {"AValue", v}});
    ASSERT_TRUE(dm->ValuesSetsT->Locate("ID", gone));
    // Deletes the variable but leaves its value in the set, so the write-back meets an ID that no
    // variable answers to.
    dm->ValuesSetsT->Delete();
    ASSERT_EQ(mf->Vars->GetVarByID(gone), nullptr);
    // The recipe's display control on an open page.
    dm->Connection->Execute("INSERT INTO Controls (MapID, ControlType, ControlType2, ReceptID) VALUES (1, '1', 4, ?)",
                            {recipe});
    const int control = Count("SELECT max(ID) FROM Controls");
    TBlinkText shown;
    // Only the new control's ID finds a live object. The lambda refers to locals, so it is valid
    // just for this test.
    recipes.Host.LiveControl = [&](int id) -> QObject * { return id == control ? &shown : nullptr; };
    pf.errors.clear();

    ASSERT_TRUE(dm->SaveReceptT->Locate("ID", set));
    recipes.ReceptReloadBtnClick();
    ASSERT_TRUE(Pass());
    server.With([&](modbus_mapping_t &m) {
        EXPECT_EQ(m.tab_registers[20], 65000);
        // -5 as a 16-bit two's complement is 65536 - 5 = 65531, or 0xFFFB.
        EXPECT_EQ(m.tab_registers[21], 0xFFFB);
        // 100000 is 0x186A0, so the low word is 0x86A0 and the high word 1. With the low word
        // first they go to registers 30 and 31, otherwise the other way round.
        EXPECT_EQ(m.tab_registers[lowFirst ? 30 : 31], 0x86A0);
        EXPECT_EQ(m.tab_registers[lowFirst ? 31 : 30], 0x0001);
        // Bit 4 is set and the other bits of the register stay 0.
        EXPECT_EQ(m.tab_registers[50], 1 << 4);
        for (int r : {51, 52, 53})
            EXPECT_EQ(m.tab_registers[r], 0) << r;
        return 0;
    });
    ASSERT_TRUE(Pass());
    EXPECT_DOUBLE_EQ(mf->Vars->GetVarByID(single)->AsDouble(), 2.5);
    EXPECT_DOUBLE_EQ(mf->Vars->GetVarByID(dword)->AsDouble(), 100000);
    // All the values left out are named in one message, not in one message each.
    ASSERT_EQ(pf.errors.size(), 1) << Errors().toStdString();
    for (const QString &part : {QString("ID:%1 törölve").arg(gone), QString(" üres"), QString(" nem szám"),
                                QString(" tartományon kívül")})
        EXPECT_TRUE(pf.errors[0].contains(part)) << pf.errors[0].toStdString();
    // The recipe remembers which set was written back last.
    EXPECT_EQ(dm->ReceptT->FieldByName("SaveReceptID")->AsInteger(), set);
    EXPECT_TRUE(shown.Caption().startsWith("Esti\r\n")) << shown.Caption().toStdString();
    EXPECT_TRUE(shown.Caption().endsWith("\r\nm"));
    EXPECT_EQ(dm->ConnectData->ScalarValue("SELECT UserEvent FROM UserEvent ORDER BY ID DESC LIMIT 1").toString(),
              "Recept visszatöltés Esti");
}
// Runs the test twice, with false and with true, so both word orders are covered.
INSTANTIATE_TEST_SUITE_P(WordOrders, RecipeWriteBack, ::testing::Bool());

TEST_F(Recipes, SavedSetCommandsAskTheVariablesRights)
{
    TModbusTestServer server;
    ASSERT_TRUE(server.StartTcp());
    const int plc = AddPlc("A", 3, {{"Port", QString::number(server.Port())}});
    const int guarded = AddVar(plc, 3, 20, 0, TValueTypeCode::Word, 0, 1, {{"Rights", 50}});
    mf->CreatePLCList();
    ASSERT_TRUE(Pass());
    ASSERT_TRUE(recipes.AddVars({guarded}));
    const int set = AddSet("Védett");
    dm->SaveReceptVarT->AppendRecord({{"SaveReceptID", set}, {"VarID", guarded}, {"AValue", "7"}});
    // The recipe asks for the rights of the variable it contains.
    EXPECT_EQ(recipes.RecipeRights(), 50);
    pf.errors.clear();
    // Nobody logged in and no login window: refused, nothing written or stored.
    recipes.ReceptReloadBtnClick();
    recipes.ReceptMentesBtnClick();
    // Yes is ready in case the deletion asks, so a refusal must come from the rights.
    pf.prompt.answerYes = true;
    EXPECT_FALSE(recipes.DelReceptMentesBtnClick());
    ASSERT_TRUE(Pass());
    server.With([](modbus_mapping_t &m) {
        // The set holds 7 for this register, so 0 means that nothing was sent.
        EXPECT_EQ(m.tab_registers[20], 0);
        return 0;
    });
    // One identical refusal for each of the three commands.
    EXPECT_EQ(pf.errors, QStringList(3, "Ehhez nincs jogosultsága."));
    // Still the one set: saving added none and deleting removed none.
    EXPECT_EQ(Count("SELECT count(*) FROM SaveRecept"), 1);
    EXPECT_TRUE(dm->ReceptT->FieldByName("SaveReceptID")->IsNull());
}

} // namespace
