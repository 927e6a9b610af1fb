// Block move and copy on a real project: the dialog's set-up and offsets,
// the block of the current variable's PLC only, every address space's
// shift (write addresses too), the copy's rewrites, one transaction.
#include "AdminFixture.h"

using namespace tv;

namespace {

// Two PLCs each have a block called Tank: five variables on the fixture's PLC, one on the other.
// Together they cover holding registers, 32-bit views of them, a coil and a separate write
// address.
struct BlockMove : tvtest::AdminFixture {
    int other = 0;
    int tankLevel = 0;
    void SetUp() override
    {
        AdminFixture::SetUp();
        other = AddPlc("Másik");
        tankLevel = Var("Tank", "Level", 100);                           // %MW
        Var("Tank", "Temp", 101, TFCode::HoldingRegs, 3, 0, 0, 150);     // with a write address
        Var("Tank", "Flow", 110, TFCode::MD, TValueTypeCode::Int32);     // 32-bit view of %MW
        Var("Tank", "Heat", 120, TFCode::MF, TValueTypeCode::Single);
        Var("Tank", "Run", 5, TFCode::Coils, TValueTypeCode::Bit);
        Var("Tank", "Extra", 100, 3, 3, other);                         // the other PLC's Tank
        Reload();
        // Needs the Reload above to find the row. The commands take both the PLC and the block
        // name from it.
        ASSERT_TRUE(Current(tankLevel));
    }
    // Goes through the dialog's own data set, so the dependent offset is recalculated as it would
    // be for a typed value.
    void Set(const char *field, const QVariant &v) { F(moveForm->MoveDataT(), field)->SetValue(Variant::fromQVariant(v)); }
    qint64 Get(const char *field) { return F(moveForm->MoveDataT(), field)->AsInteger(); }
};

TEST_F(BlockMove, SetUpAndOffsets)
{
    p.mf->MoveValuesBtnClick();
    ASSERT_NE(moveForm, nullptr);
    EXPECT_EQ(moveForm->Caption(), "Változó blokk módosítás");
    // The start is the lowest address of each address space in the block: 100 among the registers,
    // 5 for the single coil.
    EXPECT_EQ(Get("StartWordNo3"), 100);
    EXPECT_EQ(Get("StartWordNo1"), 5);
    EXPECT_EQ(Get("StartWordNo2"), -1);   // no inputs in the block
    EXPECT_EQ(Get("WordNo3"), 100);
    EXPECT_EQ(Get("Offset3"), 0);
    Set("WordNo3", 200);
    EXPECT_EQ(Get("Offset3"), 100);
    Set("Offset3", 7);   // a typed %MW offset stays
    EXPECT_EQ(Get("Offset3"), 7);
    Set("Offset1", 9);   // the others follow their addresses
    EXPECT_EQ(Get("Offset1"), 0);
    // Cancelling is accepted and writes no undo level.
    EXPECT_TRUE(closing(false));
    EXPECT_EQ(p.mf->UndoValuesLevel, 0);
}

TEST_F(BlockMove, MoveShiftsEveryRegisterViewAndWriteAddress)
{
    p.mf->MoveValuesBtnClick();
    // The shift is 200 - 100 = 100 for everything that lies in the registers, so Flow goes from
    // 110 to 210 and Heat from 120 to 220. Run is a coil with its own offset of 0 and stays at 5.
    Set("WordNo3", 200);
    Set("ScaleRewrite", true);
    Set("Scale", 0.5);
    ASSERT_TRUE(closing(true));
    EXPECT_EQ(Vars(QString("PlcID=%1").arg(plc)),
              (QStringList{"Tank.Level@200", "Tank.Temp@201", "Tank.Flow@210", "Tank.Heat@220", "Tank.Run@5"}));
    // The write address moves by the same 100, from 150 to 250.
    EXPECT_EQ(Int("SELECT WrAddr FROM ValuesSets WHERE ValueName='Temp'"), 250);
    EXPECT_EQ(Int("SELECT count(*) FROM ValuesSets WHERE PlcID=? AND Scale=0.5", {plc}), 5);
    // The other PLC's block of the same name stays.
    EXPECT_EQ(Vars(QString("PlcID=%1").arg(other)), QStringList{"Tank.Extra@100"});
    EXPECT_EQ(p.mf->UndoValuesLevel, 1);
    EXPECT_EQ(Int("SELECT count(*) FROM UndoDb.UndoValuesLevel WHERE Operation='Változó blokk módosítás'"), 1);
    EXPECT_TRUE(UserEvents().contains("Változó blokk módosítás: Tank (5 változó)"));
    // The running variable list has the new address too, without the test rereading anything.
    EXPECT_EQ(p.mf->Vars->GetVarByID(tankLevel)->FWordNo, 200);
}

TEST_F(BlockMove, CopyToTheProposedFreeAddresses)
{
    p.mf->CopyVarTableBtnClick();
    ASSERT_NE(moveForm, nullptr);
    EXPECT_EQ(moveForm->Caption(), "Változó blokk duplikálás");
    EXPECT_EQ(F(moveForm->MoveDataT(), "Block")->AsString(), "Tank2");
    // The proposals are read before the dialog is closed; the expected addresses are worked out
    // from them.
    const int word3 = int(Get("WordNo3")), word1 = int(Get("WordNo1"));
    EXPECT_EQ(word3, Dm->GetNewAddress(plc, 3));
    Set("TypeRewrite", true);
    Set("TypeI", TValueTypeCode::Word);
    ASSERT_TRUE(closing(true));
    // Offsets count from the original starts: a proposed register start of 200 would give o3 = 100
    // and put the copy of Temp at 201.
    const int o3 = word3 - 100, o1 = word1 - 5;
    EXPECT_EQ(Vars("Block='Tank2'"),
              (QStringList{QString("Tank2.Level@%1").arg(100 + o3), QString("Tank2.Temp@%1").arg(101 + o3),
                           QString("Tank2.Flow@%1").arg(110 + o3), QString("Tank2.Heat@%1").arg(120 + o3),
                           QString("Tank2.Run@%1").arg(5 + o1)}));
    EXPECT_EQ(Int("SELECT WrAddr FROM ValuesSets WHERE Block='Tank2' AND ValueName='Temp'"), 150 + o3);
    EXPECT_EQ(Int("SELECT count(*) FROM ValuesSets WHERE Block='Tank2' AND TypeI=2"), 5);
    // Five originals plus the other PLC's Extra.
    EXPECT_EQ(Vars("Block='Tank'").size(), 6);   // the originals stay
    EXPECT_NE(p.mf->Vars->GetVarByName("Tank2.Heat"), nullptr);
}

// A failure half way leaves the whole block where it was.
TEST_F(BlockMove, FailureRollsBackTheWholeBlock)
{
    p.mf->MoveValuesBtnClick();
    Set("WordNo3", 300);
    // Heat is the fourth of the five rows, so rows before it may already have been updated when
    // the trigger aborts. Only a rollback brings those back.
    Exec("CREATE TRIGGER NoHeat BEFORE UPDATE ON ValuesSets WHEN NEW.ValueName='Heat' "
         "BEGIN SELECT RAISE(ABORT, 'foglalt'); END");
    EXPECT_FALSE(closing(true));
    EXPECT_TRUE(p.mf->ErrorInfoText().contains("foglalt"));
    EXPECT_EQ(Vars(QString("PlcID=%1").arg(plc)),
              (QStringList{"Tank.Level@100", "Tank.Temp@101", "Tank.Flow@110", "Tank.Heat@120", "Tank.Run@5"}));
    // The list in memory must not run ahead of the database after a failed move.
    EXPECT_EQ(p.mf->Vars->GetVarByID(tankLevel)->FWordNo, 100);
    EXPECT_EQ(p.mf->UndoValuesLevel, 0);
}

TEST_F(BlockMove, MoveToAnotherPlcAndBlockName)
{
    p.mf->MoveValuesBtnClick();
    Set("PlcID", other);
    F(moveForm->MoveDataT(), "Block")->SetAsString("Kazán");
    ASSERT_TRUE(closing(true));
    // Exactly five arrive under the new name; the addresses are left as they were, since no offset
    // was changed.
    EXPECT_EQ(Vars(QString("PlcID=%1 AND Block='Kazán'").arg(other)).size(), 5);
    EXPECT_EQ(Vars(QString("PlcID=%1").arg(plc)), QStringList{});
}

} // namespace
