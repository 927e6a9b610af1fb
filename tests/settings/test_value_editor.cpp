// The variable dialog's logic and the variable page's commands on a real
// project: the name checks, a series of new variables in one transaction,
// a change through the dialog, deletes, and the grid's row colours.
#include "AdminFixture.h"
#include "database/tables/ObjectTables.h"
#include "settings/runtime/NewValueForm.h"

using namespace tv;

namespace {

// The admin's dialog hook is replaced, so no window runs. A test gives a command, fills
// form->Row(), then calls Ok() or ends the dialog itself. Between those steps the fixture holds
// both the dialog and the command's pending callback, and results records what the command finally
// reported.
struct ValueEditor : tvtest::AdminFixture {
    std::unique_ptr<TNewValueForm> form;
    std::function<void(bool)> closed;
    QList<bool> results;

    void SetUp() override
    {
        AdminFixture::SetUp();
        // Runs when a command asks for the dialog. It keeps the callback instead of calling it, so
        // the command's outcome stays open until the test decides. A second dialog in the same
        // test replaces the form and callback of the first.
        p.mf->NewValueForm = [this](bool ujAdat, std::function<void(bool)> c) {
            form = std::make_unique<TNewValueForm>(p.mf->AdminHost());
            form->SetUjAdat(ujAdat);
            closed = std::move(c);
        };
    }
    // The dialog's OK: false while it stays open.
    bool Ok()
    {
        // FormClose(true) checks and stores the row. On a refusal the callback must stay uncalled:
        // the command is still waiting, and the same form can be corrected and tried again.
        if (!form->FormClose(true))
            return false;
        closed(true);
        return true;
    }
    // A new-variable dialog as "Új változó" opens it, then the entered values.
    void NewDialog(const QString &block, const QString &name, int type, int word, int bit = 0, int multi = 1)
    {
        // The command is given a table with at least one row. The row goes in once, however many
        // dialogs a test opens, and tests that use this helper filter by Block so that Minta stays
        // out of the expected lists.
        if (!Int("SELECT count(*) FROM ValuesSets WHERE Block='Minta'")) {
            Var("Minta", "Sablon", 1000);
            Reload();
        }
        p.mf->UjValueBtnClick({}, [this](bool ok) { results << ok; });
        ASSERT_NE(form, nullptr);
        TDataSet &nv = form->Row();
        // The values go straight into the dialog's row. A test that wants the reaction to a
        // changed PLC or function code calls PlcChanged() or FCodeChanged() itself.
        F(nv, "Block")->SetAsString(block);
        F(nv, "ValueName")->SetAsString(name);
        F(nv, "TypeI")->SetAsInteger(type);
        F(nv, "FCode")->SetAsInteger(TFCode::HoldingRegs);
        F(nv, "WordNo")->SetAsInteger(word);
        F(nv, "BitNo")->SetAsInteger(bit);
        F(nv, "Multi")->SetAsInteger(multi);
        F(nv, "PlcID")->SetAsInteger(plc);
    }
    // A count taken before and after an attempt tells whether a log table was left behind, without
    // knowing how such tables are named beyond their first letters.
    int SavedTables() { return int(Dm->ConnectData->ScalarValue("SELECT count(*) FROM sqlite_master WHERE name LIKE 'Saved%'").toInt()); }
};

// NameRefusal is static and needs no project. An empty answer means accepted. The cases show that
// a block may be empty but a name may not, that a leading underscore passes, and that "Ár" passes,
// so accented letters count as letters.
TEST(NewValueNames, ChecksInTheirOrder)
{
    // Ending shared by the name and block messages. Texts are compared exactly, so spaces count
    // too: the block's "must begin with a letter" message ends in a space, the name's does not.
    const QString special = " nem tartalmazhatnak speciális karaktereket vagy szóközt. A _ és az éketezetes betű "
                            "megengedett, de nem magyar nyelvű windows alatt problémát okozhat.";
    struct Case {
        const char *block, *name;
        bool plcEmpty;
        QString refusal;
    } cases[] = {
        {"", "_x", false, ""},
        {"Tank", "Ár", false, ""},
        {"Kazán_2", "a1", false, ""},
        {"", "1a", false, "A változó neveknek betűvel kell kezdődnie."},
        {"", "a b", false, "A változó nevek" + special},
        {"", "a-b", false, "A változó nevek" + special},
        {"", "字", false, "A változó neveknek betűvel kell kezdődnie."},   // no ANSI character
        {"", "", false, "Nem adott meg változónevet."},
        {"2Tank", "x", false, "A blokk neveknek betűvel kell kezdődnie. "},
        {"Ta nk", "x", false, "A blokk nevek" + special},
        {"Tank", "x", true, "Nem adott meg plc nevet."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TNewValueForm::NameRefusal(QString::fromUtf8(c.block), QString::fromUtf8(c.name), c.plcEmpty), c.refusal)
            << c.name;
}

TEST_F(ValueEditor, RefusedNameKeepsTheDialogOpen)
{
    // The space in "a b" is accepted while typing into the row and refused only at OK.
    NewDialog("Tank", "a b", TValueTypeCode::Word, 10);
    EXPECT_FALSE(Ok());
    EXPECT_EQ(pf.prompt.messages.size(), 1) << pf.prompt.messages.join("|").toStdString();
    // The row is still being edited, so the corrected name below goes into the same row and the
    // other entered values are kept.
    EXPECT_EQ(form->Row().State(), DataSetState::Edit);
    F(form->Row(), "ValueName")->SetAsString("ab");
    EXPECT_TRUE(Ok());
    EXPECT_EQ(Vars("Block='Tank'"), QStringList{"Tank.ab@10"});
    // A single true: the refused OK reported nothing to the command.
    EXPECT_EQ(results, QList<bool>{true});
}

// Each new variable of a series takes the first free place after the
// entered one, as the rows stored so far leave it.
TEST_F(ValueEditor, SeriesTakeTheNextFreePlaces)
{
    // The two rows named Foglalt take word 11 and bit 6.3, both inside the ranges the series below
    // run through.
    Var("Tank", "Foglalt", 11, 3, TValueTypeCode::Word);
    Var("Bits", "Foglalt", 6, 3, TValueTypeCode::Bit, 0, 3);
    Reload();
    // Three words from 10: 10 is free, 11 is taken, so the rest go to 12 and 13. Names are
    // numbered by place in the series, not by address: the second is Temp2 although it sits at
    // word 12, and the first keeps the bare name.
    NewDialog("Tank", "Temp", TValueTypeCode::Word, 10, 0, 3);
    ASSERT_TRUE(Ok());
    EXPECT_EQ(Vars("Block='Tank' AND ValueName<>'Foglalt'"),
              (QStringList{"Tank.Temp@10", "Tank.Temp2@12", "Tank.Temp3@13"}));

    // Twenty bits from 5.14: word 5 gives 2 (14 and 15), word 6 gives 15 because bit 3 is taken,
    // and the remaining 3 are 7.0, 7.1 and 7.2.
    NewDialog("Bits", "B", TValueTypeCode::Bit, 5, 14, 20);
    ASSERT_TRUE(Ok());
    QStringList bits;
    // Vars() shows only the word, so the bits are read by a query of their own. Ordering by ID
    // gives the order of creation.
    for (const QVariantList &r : tvtest::Project::Rows(
             Dm->Connection, "SELECT WordNo, BitNo FROM ValuesSets WHERE Block='Bits' AND ValueName<>'Foglalt' ORDER BY ID"))
        bits << r[0].toString() + "." + r[1].toString();
    EXPECT_EQ(bits.size(), 20);
    EXPECT_EQ(bits.mid(0, 6), (QStringList{"5.14", "5.15", "6.0", "6.1", "6.2", "6.4"}));   // 6.3 is taken
    EXPECT_EQ(bits.last(), "7.2");

    // A String of 5 characters takes 3 words; a write address moves on too.
    NewDialog("Txt", "S", TValueTypeCode::String, 20, 0, 3);
    // Size and write address are set after NewDialog, which has no parameter for them. Both
    // addresses advance by the same 3 words: 20, 23, 26 for reading and 200, 203, 206 for writing.
    F(form->Row(), "VSize")->SetAsInteger(5);
    F(form->Row(), "WrAddr")->SetAsInteger(200);
    ASSERT_TRUE(Ok());
    // The inner query sorts by ID, so the joined text lists the variables as they were created.
    EXPECT_EQ(tvtest::Project::Rows(Dm->Connection, "SELECT group_concat(WordNo || '/' || WrAddr, ' ') FROM "
                                                    "(SELECT * FROM ValuesSets WHERE Block='Txt' ORDER BY ID)")
                  .value(0)
                  .value(0)
                  .toString(),
              "20/200 23/203 26/206");
    // The entry for a series carries the first variable's name and the number created.
    EXPECT_TRUE(UserEvents().contains("Új változó: Txt.S (3 változó)"));
}

// A failure in the middle of a series stores none of it (nor a log table),
// and the next OK makes the series once.
TEST_F(ValueEditor, FailedSeriesStoresNothing)
{
    NewDialog("Tank", "Temp", TValueTypeCode::Word, 10, 0, 3);
    // With saving switched on, creating the variables also involves log tables. Otherwise the
    // table count below would prove nothing.
    F(form->Row(), "SaveFlag")->SetAsInteger(TSaveFlag::EveryChange);
    const int saved = SavedTables();
    // Words 10 and 11 are inserted before the trigger aborts at 12, so the failure leaves two rows
    // that the rollback has to take back.
    Exec("CREATE TRIGGER NoThird BEFORE INSERT ON ValuesSets WHEN NEW.WordNo = 12 "
         "BEGIN SELECT RAISE(ABORT, 'betelt'); END");
    EXPECT_FALSE(Ok());
    EXPECT_TRUE(p.mf->ErrorInfoText().startsWith("Hiba új változó mentésekor. "));
    EXPECT_EQ(Vars("Block='Tank'"), QStringList{});
    EXPECT_EQ(SavedTables(), saved);
    // The variable list in memory must agree with the table: a name registered before the failure
    // would point to a row that does not exist.
    EXPECT_EQ(p.mf->Vars->GetVarByName("Tank.Temp"), nullptr);
    Exec("DROP TRIGGER NoThird");
    EXPECT_TRUE(Ok());
    // The retry starts again from the entered word 10 and the bare name. Nothing of the failed
    // attempt moved the addresses or the numbering.
    EXPECT_EQ(Vars("Block='Tank'"), (QStringList{"Tank.Temp@10", "Tank.Temp2@11", "Tank.Temp3@12"}));
    EXPECT_NE(p.mf->Vars->GetVarByName("Tank.Temp3"), nullptr);
}

TEST_F(ValueEditor, ChangeThroughTheDialog)
{
    const int id = Var("Tank", "Level", 10);
    Reload();
    // The change command works on the current record of the table, so the row has to be made
    // current first.
    ASSERT_TRUE(Current(id));
    p.mf->ModValueBtnClick([this](bool ok) { results << ok; });
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->UjAdat());
    EXPECT_EQ(form->ID(), id);
    EXPECT_EQ(p.mf->UndoValuesLevel, 1);   // taken before the dialog
    F(form->Row(), "ValueName")->SetAsString("Szint");
    F(form->Row(), "Multi")->SetAsInteger(5);   // creating only
    ASSERT_TRUE(Ok());
    // One row is left, under the new name and at its old address, although Multi was 5.
    EXPECT_EQ(Vars(), QStringList{"Tank.Szint@10"});
    EXPECT_EQ(results, QList<bool>{true});
    EXPECT_TRUE(UserEvents().contains("Érték módosítás: Tank.Szint"));
}

TEST_F(ValueEditor, DialogEvents)
{
    Var("Tank", "A", 40);
    Reload();
    NewDialog("Tank", "B", TValueTypeCode::Word, 0);
    // The word 0 entered above gives way to the address GetNewAddress() proposes for this PLC. The
    // expectation calls the same function, so it holds whatever free place that finds beside word
    // 40.
    form->PlcChanged();
    EXPECT_EQ(F(form->Row(), "WordNo")->AsInteger(), Dm->GetNewAddress(plc, 3));
    F(form->Row(), "FCode")->SetAsInteger(TFCode::Coils);
    // Coils hold single bits, so the handler turns the type from Word into Bit, and a bit number
    // becomes meaningful.
    form->FCodeChanged();
    EXPECT_EQ(F(form->Row(), "TypeI")->AsInteger(), TValueTypeCode::Bit);
    EXPECT_TRUE(form->BitEnabled());
    EXPECT_EQ(form->BitMax(), 15);
    F(form->Row(), "TypeI")->SetAsInteger(TValueTypeCode::Bit32);
    // The highest bit number follows the type: 15 in a 16-bit word, 31 in a 32-bit one. For Single
    // the bit field is disabled.
    EXPECT_EQ(form->BitMax(), 31);
    F(form->Row(), "TypeI")->SetAsInteger(TValueTypeCode::Single);
    EXPECT_FALSE(form->BitEnabled());
    F(form->Row(), "WrAddr")->SetAsInteger(65535);
    // The arrows stop at the ends of the 16-bit address range: up from 65535 stays, down from 0
    // stays, and up from 0 gives 1. Nothing wraps round.
    form->WrAddrUp();
    EXPECT_EQ(F(form->Row(), "WrAddr")->AsInteger(), 65535);
    F(form->Row(), "WrAddr")->SetAsInteger(0);
    form->WrAddrDown();
    EXPECT_EQ(F(form->Row(), "WrAddr")->AsInteger(), 0);
    form->WrAddrUp();
    EXPECT_EQ(F(form->Row(), "WrAddr")->AsInteger(), 1);
    // Cancelling also takes both steps, closing the form and then telling the command false.
    form->FormClose(false);
    closed(false);
}

TEST_F(ValueEditor, DeletesSelectedRowsAndWholeBlocks)
{
    const int a = Var("Tank", "A", 10), b = Var("Tank", "B", 11), c = Var("Pump", "C", 12);
    const int other = AddPlc("Másik");
    Var("Tank", "D", 13, 3, 3, other);
    const int e = Var("Zone", "E", 14);
    Reload();
    p.mf->DelValueBtnClick({a, 9999});   // a row gone meanwhile is skipped
    EXPECT_EQ(Vars(), (QStringList{"Tank.B@11", "Pump.C@12", "Tank.D@13", "Zone.E@14"}));
    // The variable must be gone from the list in memory as well as from the table.
    EXPECT_EQ(p.mf->Vars->GetVarByID(a), nullptr);
    ASSERT_TRUE(Current(b));
    // The block to delete is that of the current row, here Tank through b. Answering no must leave
    // all four rows.
    pf.prompt.answerYes = false;
    p.mf->DelVarTableBtnClick();
    EXPECT_EQ(pf.prompt.questions.value(0), "Biztosan törölni akarja az egész változó blokkot?\rTank");
    EXPECT_EQ(Vars().size(), 4);
    pf.prompt.answerYes = true;
    ASSERT_TRUE(Current(b));
    p.mf->DelVarTableBtnClick();
    EXPECT_EQ(Vars(), (QStringList{"Pump.C@12", "Zone.E@14"}));   // every PLC's block of that name
    // After the delete the cursor stands on Zone.E, the row that followed the last deleted one,
    // and not on an earlier row.
    EXPECT_EQ(F(*Dm->ValuesSetsT, "ID")->AsInteger(), e);
    (void)c;
    // Two variables, B and D: A had already gone with the first command.
    EXPECT_TRUE(UserEvents().contains("Érték törlés: Tank (2 változó)"));
}

TEST_F(ValueEditor, NonAdministratorChangesNothing)
{
    const int a = Var("Tank", "A", 10);
    Reload();
    // Everything below runs without the administrator's right.
    p.LogIn(90);
    ASSERT_TRUE(Current(a));
    p.mf->ModValueBtnClick([this](bool ok) { results << ok; });
    p.mf->DelValueBtnClick({a});
    // The prompt would agree, so it is the missing right that stops the block delete and not the
    // answer.
    pf.prompt.answerYes = true;
    p.mf->DelVarTableBtnClick();
    EXPECT_EQ(form, nullptr);
    // The refused change still calls its callback, once and with false, so a caller waiting for it
    // can go on.
    EXPECT_EQ(results, QList<bool>{false});
    EXPECT_EQ(Vars(), QStringList{"Tank.A@10"});
    EXPECT_EQ(p.mf->UndoValuesLevel, 0);
}

// The colour has red in the lowest byte: 240 | 251<<8 | 255<<16 is 0xFFFBF0. An expression decides
// before the type does, so "x+1" with type 1 gets the expression's colour. A null type gets that
// same colour.
TEST(ValuesSetRowColors, FirstRuleThatApplies)
{
    struct Case {
        const char *expression;
        Variant type;
        bool coloured;
        unsigned bgr;
    } cases[] = {
        {"x+1", Variant(1), true, 255u | 193u << 8 | 255u << 16},
        {"", Variant(1), true, 192u | 220u << 8 | 192u << 16},
        {"", Variant(11), true, 192u | 220u << 8 | 192u << 16},
        {"", Variant(5), true, 240u | 251u << 8 | 255u << 16},
        {"", Variant(7), true, 128u | 255u << 8 | 255u << 16},
        {"", Variant(8), true, 255u | 255u << 8 | 128u << 16},
        {"", Variant(9), true, 255u | 128u << 8 | 128u << 16},
        {"", Variant(), true, 255u | 193u << 8 | 255u << 16},
        {"", Variant(3), false, 0},
        {"", Variant(10), false, 0},
    };
    for (const Case &c : cases) {
        // Compared only when a colour is reported. What the function leaves here when it answers
        // false is not fixed by this test.
        unsigned bgr = 0;
        EXPECT_EQ(ValuesSetRowColor(Variant(QString(c.expression)), c.type, bgr), c.coloured) << c.type.toString().toStdString();
        if (c.coloured)
            EXPECT_EQ(bgr, c.bgr) << c.type.toString().toStdString();
    }
}

} // namespace
