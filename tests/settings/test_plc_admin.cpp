// The PLC page on a real project: the dialog's pages, presets, labels,
// ports and address; the stored change with its snapshot; the steps back
// and forth over the catalogue; the clock request; rights.
#include "AdminFixture.h"
#include "database/vars/Var.h"
#include "plc/PlcForm.h"

using namespace tv;

namespace {

// Drives the main window's PLC commands against a project database and checks what they leave in
// the tables, the undo levels, the event log and the error line. Tests write the fields of
// Dm->PlcT directly, then call the handlers of the dialog held in plcForm. closing(true) stores
// the edit and closing(false) gives it up. Exec changes the database behind the dataset, so a
// Reload comes before a step that must see the new values.
struct PlcAdmin : tvtest::AdminFixture {
    void OpenMod()
    {
        ASSERT_TRUE(Dm->PlcT->Locate("ID", Variant(plc)));
        // Cleared first, so the assertion below passes only on a form made by this click.
        plcForm = nullptr;
        p.mf->PlcModBtnClick();
        ASSERT_NE(plcForm, nullptr);
        plcForm->FormShow({});
    }
    // Counts the stored levels. mf->UndoValuesLevel is instead the position among them: after a
    // first undo it can read 1 while level 2 also exists.
    int Levels() { return Int("SELECT count(*) FROM UndoDb.UndoValuesLevel"); }
};

TEST_F(PlcAdmin, PageFollowsTheCommunicationType)
{
    // The order of the rows matters: type 9 expects PcomTcp only because type 6 ran just before it
    // on the same form. A null `shown` means the page has no field to look for.
    struct Case {
        int type;
        TPlcEditPage page;
        const char *shown, *hidden;
    } cases[] = {
        {0, TPlcEditPage::Empty, nullptr, "IP"},
        {1, TPlcEditPage::Serial, "Serial", "IP"},
        {2, TPlcEditPage::Ethernet, "Manufacturer", "Serial"},
        {3, TPlcEditPage::Ethernet, "IP", "DNA"},
        {4, TPlcEditPage::Fins, "DA1", "Manufacturer"},
        {5, TPlcEditPage::Pcom, "Baudrate", "RegOffs"},
        {6, TPlcEditPage::PcomTcp, "Port", "Serial"},
        {9, TPlcEditPage::PcomTcp, "Port", "Serial"},   // an unknown code keeps the page
    };
    OpenMod();
    for (const Case &c : cases) {
        // Setting the field does not go through the dialog's editor, so the page switch is called
        // by hand.
        F(*Dm->PlcT, "CommTypeI")->SetAsInteger(c.type);
        plcForm->ApplyCommType();
        EXPECT_EQ(plcForm->Page(), c.page) << c.type;
        const QStringList fields = TPlcEditForm::PageFields(plcForm->Page());
        if (c.shown)
            EXPECT_TRUE(fields.contains(c.shown)) << c.type;
        EXPECT_FALSE(fields.contains(c.hidden)) << c.type;
    }
    closing(false);
}

TEST_F(PlcAdmin, PresetsOnlyWhenTheUserChangesTheMake)
{
    // 5 and 7 differ from the Wago presets 12288 and 125, so a preset applied on opening would
    // show.
    Exec("UPDATE Plc SET Manufacturer='Wago', RegOffs=5, MaxRegNo=7 WHERE ID=?", {plc});
    Reload();
    OpenMod();
    // Opening keeps what is stored.
    EXPECT_EQ(F(*Dm->PlcT, "RegOffs")->AsInteger(), 5);
    // Every row states all five numbers, because a preset must also write its zeros: Delta AS has
    // to bring RegOffs from Delta's 4096 back to 0.
    struct Case {
        const char *make;
        int reg, merker, inputBit, inputReg, maxReg;
    } cases[] = {{"Wago", 12288, 8192, 4096, 0, 125},
                 {"Delta", 4096, 2048, 1024, 0, 100},
                 {"Delta AS", 0, 0, 0, 0, 100},
                 {"Schneider", 0, 0, 0, 0, 124}};
    for (const Case &c : cases) {
        F(*Dm->PlcT, "Manufacturer")->SetAsString(c.make);
        plcForm->ManufacturerChanged();
        EXPECT_EQ(F(*Dm->PlcT, "RegOffs")->AsInteger(), c.reg) << c.make;
        EXPECT_EQ(F(*Dm->PlcT, "MerkerOffs")->AsInteger(), c.merker) << c.make;
        EXPECT_EQ(F(*Dm->PlcT, "InputBitOffs")->AsInteger(), c.inputBit) << c.make;
        EXPECT_EQ(F(*Dm->PlcT, "InputRegOffs")->AsInteger(), c.inputReg) << c.make;
        EXPECT_EQ(F(*Dm->PlcT, "MaxRegNo")->AsInteger(), c.maxReg) << c.make;
    }
    closing(false);
    // Browsing: no preset.
    plcForm->ManufacturerChanged();
    // Still the 5 from the first UPDATE: closing(false) dropped the presets tried in the loop, and
    // the call made while browsing wrote nothing.
    EXPECT_EQ(Int("SELECT RegOffs FROM Plc WHERE ID=?", {plc}), 5);
}

TEST(PlcEditFormTexts, LabelsPortsAndAddress)
{
    // 31 is 1 * 16 + 15, hence 1F; small values are padded to two digits, and a null value reads
    // as 0.
    EXPECT_EQ(TPlcEditForm::FinsLabel(Variant(31)), "0x1F");
    EXPECT_EQ(TPlcEditForm::FinsLabel(Variant(0)), "0x00");
    EXPECT_EQ(TPlcEditForm::FinsLabel(Variant()), "0x00");
    // The stored port is added when it was not among those found, and the result is sorted. In the
    // next case ttyS1 was found, so it is not listed twice.
    EXPECT_EQ(TPlcEditForm::PortNames({"ttyS1", "ttyACM0"}, "ttyUSB0"), (QStringList{"ttyACM0", "ttyS1", "ttyUSB0"}));
    EXPECT_EQ(TPlcEditForm::PortNames({"ttyS1", "ttyACM0"}, "ttyS1"), (QStringList{"ttyACM0", "ttyS1"}));
    // The address depends on the computer running the test, so only its presence can be checked.
    EXPECT_FALSE(TPlcEditForm::DefaultIP().isEmpty());
}

TEST_F(PlcAdmin, NewRowTakesThisComputersAddressAndAWideSerialName)
{
    const int before = Levels();
    p.mf->PlcNewBtnClick();
    ASSERT_NE(plcForm, nullptr);
    plcForm->FormShow({"ttyS0"});
    EXPECT_EQ(F(*Dm->PlcT, "IP")->AsString(), TPlcEditForm::DefaultIP());
    F(*Dm->PlcT, "Name")->SetAsString("Kazán");
    F(*Dm->PlcT, "CommTypeI")->SetAsInteger(1);
    // This name is not in the port list given to FormShow, yet it must be stored whole.
    F(*Dm->PlcT, "Serial")->SetAsString("ttyUSB0");
    F(*Dm->PlcT, "Parity")->SetAsInteger(2);
    F(*Dm->PlcT, "DWordOrderLH")->SetAsBoolean(true);
    F(*Dm->PlcT, "DA1")->SetAsInteger(31);
    ASSERT_TRUE(closing(true));
    // Read back by SQL, so the check sees the table and not the dataset's own copy; the boolean
    // comes back as 1.
    EXPECT_EQ(tvtest::Project::Rows(Dm->Connection, "SELECT Serial, Parity, DWordOrderLH, DA1 FROM Plc WHERE Name='Kazán'")
                  .value(0),
              (QVariantList{"ttyUSB0", 2, 1, 31}));
    EXPECT_EQ(Levels(), before);   // a new PLC takes no snapshot
    EXPECT_TRUE(UserEvents().contains("Új PLC: Kazán"));
}

// A failing post keeps the dialog open with the reason shown; the snapshot
// taken with it goes too, and the row keeps what was typed.
TEST_F(PlcAdmin, FailingPostKeepsTheDialogAndRollsBack)
{
    OpenMod();
    const int before = Levels();
    // The trigger refuses only updates of Plc, so the snapshot itself can still be written and has
    // to be taken back.
    Exec("CREATE TRIGGER NoPlcUpdate BEFORE UPDATE ON Plc BEGIN SELECT RAISE(ABORT, 'zárolt sor'); END");
    F(*Dm->PlcT, "Name")->SetAsString("Új név");
    EXPECT_FALSE(closing(true));
    EXPECT_EQ(Dm->PlcT->State(), DataSetState::Edit);
    EXPECT_EQ(F(*Dm->PlcT, "Name")->AsString(), "Új név");
    EXPECT_TRUE(p.mf->ErrorInfoText().contains("zárolt sor"));
    EXPECT_EQ(Levels(), before);
    Exec("DROP TRIGGER NoPlcUpdate");
    // The same open edit is posted again without retyping. The count ends at before + 1, so the
    // failed try left no level behind.
    EXPECT_TRUE(closing(true));
    EXPECT_EQ(Int("SELECT count(*) FROM Plc WHERE Name='Új név'"), 1);
    EXPECT_EQ(Levels(), before + 1);
    EXPECT_TRUE(UserEvents().contains("Plc módosítás: Új név"));
}

// The worked sequence over the catalogue: snapshots before each change,
// the first undo saving the present state, redo up to the newest level.
TEST_F(PlcAdmin, UndoAndRedoRestoreRowsByNameWithTheirIds)
{
    const int id = Var("Tank", "Level", 10);
    Exec("UPDATE ValuesSets SET LongName='Tartály szint', LifeSign=500 WHERE ID=?", {id});
    Reload();
    // undo at level 0 does nothing
    p.mf->PlcUndoBtnClick();
    EXPECT_EQ(p.mf->UndoValuesLevel, 0);

    OpenMod();
    F(*Dm->PlcT, "Name")->SetAsString("Második");
    // Changed along with the name so that the undo can be followed into the variable list, where
    // the variable's MDHalf must be false again.
    F(*Dm->PlcT, "MDHalf")->SetAsBoolean(true);
    ASSERT_TRUE(closing(true));
    // Made after level 1 was taken, so only the present state holds this text. The undo has to
    // save it as level 2, or the redo below could not bring it back.
    Exec("UPDATE ValuesSets SET LongName='átírt' WHERE ID=?", {id});
    EXPECT_EQ(p.mf->UndoValuesLevel, 1);

    p.mf->PlcUndoBtnClick();   // saves level 2 ("Visszavonás"), restores level 1
    EXPECT_EQ(p.mf->UndoValuesLevel, 1);
    EXPECT_EQ(tvtest::Project::Rows(Dm->Connection, "SELECT ID, LongName, LifeSign FROM ValuesSets").value(0),
              (QVariantList{id, "Tartály szint", 500}));
    EXPECT_EQ(Int("SELECT count(*) FROM Plc WHERE ID=? AND Name<>'Második'", {plc}), 1);
    // The rules' followers are reread: the variable list, the grid's table.
    ASSERT_NE(p.mf->Vars->GetVarByID(id), nullptr);
    EXPECT_FALSE(p.mf->Vars->GetVarByID(id)->MDHalf);
    EXPECT_EQ(F(*Dm->PlcT, "Name")->AsString() == "Második", false);
    EXPECT_TRUE(p.mf->PlcListBad);

    p.mf->PlcRedoBtnClick();
    EXPECT_EQ(p.mf->UndoValuesLevel, 2);
    EXPECT_EQ(Int("SELECT count(*) FROM Plc WHERE Name='Második'"), 1);
    EXPECT_EQ(tvtest::Project::Rows(Dm->Connection, "SELECT LongName FROM ValuesSets").value(0).value(0).toString(), "átírt");
    p.mf->PlcRedoBtnClick();   // at the newest level: nothing
    EXPECT_EQ(p.mf->UndoValuesLevel, 2);

    // A level whose tables are gone only moves the counter.
    Exec("DROP TABLE UndoDb.UndoValues1");
    Exec("DROP TABLE UndoDb.UndoPlc1");
    p.mf->PlcUndoBtnClick();
    EXPECT_EQ(p.mf->UndoValuesLevel, 1);
    // The rows still show level 2's content although the counter now reads 1.
    EXPECT_EQ(Int("SELECT count(*) FROM Plc WHERE Name='Második'"), 1);
}

// A restore that fails half way leaves both tables as they were.
TEST_F(PlcAdmin, FailedRestoreLeavesBothTables)
{
    Var("Tank", "Level", 10);
    Reload();
    OpenMod();
    F(*Dm->PlcT, "Name")->SetAsString("Második");
    ASSERT_TRUE(closing(true));
    // Added after the snapshot, so level 1 knows only Tank.Level. A restore that went through
    // would drop Tank.Temp and bring back the old PLC name.
    Var("Tank", "Temp", 11);
    // Putting the variables back needs inserts, so this stops the restore with the text expected
    // in the error line.
    Exec("CREATE TRIGGER NoVarInsert BEFORE INSERT ON ValuesSets BEGIN SELECT RAISE(ABORT, 'tele'); END");
    p.mf->PlcUndoBtnClick();
    EXPECT_EQ(Vars(), (QStringList{"Tank.Level@10", "Tank.Temp@11"}));
    EXPECT_EQ(Int("SELECT count(*) FROM Plc WHERE Name='Második'"), 1);
    EXPECT_TRUE(p.mf->ErrorInfoText().contains("tele"));
}

TEST_F(PlcAdmin, ClockRequestGoesToThePlcWindow)
{
    ASSERT_TRUE(Dm->PlcT->Locate("ID", Variant(plc)));
    p.mf->PlcClockUploadBtnClick();   // no PLC window yet
    EXPECT_TRUE(p.mf->ErrorInfoText().startsWith("Óra feltöltés: ")) << p.mf->ErrorInfoText().toStdString();

    Exec("UPDATE Plc SET ClockRegister=40 WHERE ID=?", {plc});
    Reload();
    p.mf->CreatePLCList();
    TPlcForm *w = p.mf->GetPLCForm(plc);
    ASSERT_NE(w, nullptr);
    // The button acts on the dataset's current row, so the row is located again after the Reload.
    ASSERT_TRUE(Dm->PlcT->Locate("ID", Variant(plc)));
    p.mf->PlcClockUploadBtnClick();
    EXPECT_TRUE(w->NeedClockUpload);

    // The PLC window's settings grid: a double click opens the dialog on its row.
    ASSERT_TRUE(w->DmPlcGridDblClick());
    ASSERT_NE(plcForm, nullptr);
    EXPECT_EQ(F(plcForm->Row(), "ID")->AsInteger(), plc);
    EXPECT_EQ(plcForm->Row().State(), DataSetState::Edit);
    closing(false);
}

TEST_F(PlcAdmin, NonAdministratorChangesNothing)
{
    p.LogIn(50);
    ASSERT_FALSE(p.mf->Admin100);
    const int plcs = Int("SELECT count(*) FROM Plc");
    p.mf->PlcNewBtnClick();
    p.mf->PlcModBtnClick();
    p.mf->PlcDelBtnClick();
    EXPECT_EQ(plcForm, nullptr);
    EXPECT_EQ(Dm->PlcT->State(), DataSetState::Browse);
    EXPECT_EQ(Int("SELECT count(*) FROM Plc"), plcs);
    // Deleting takes its snapshot before asking, so a level of 0 shows that the rights are checked
    // before the snapshot too.
    EXPECT_EQ(p.mf->UndoValuesLevel, 0);
}

TEST_F(PlcAdmin, DeleteTakesItsSnapshotBeforeTheQuestion)
{
    const int other = AddPlc("Törlendő");
    ASSERT_TRUE(Dm->PlcT->Locate("ID", Variant(other)));
    pf.prompt.answerYes = false;
    p.mf->PlcDelBtnClick();
    EXPECT_EQ(p.mf->UndoValuesLevel, 1);   // a cancelled question keeps it
    EXPECT_EQ(Int("SELECT count(*) FROM Plc WHERE ID=?", {other}), 1);
    pf.prompt.answerYes = true;
    // No new Locate is needed: after the refused question the dataset still stands on the same
    // row.
    p.mf->PlcDelBtnClick();
    EXPECT_EQ(Int("SELECT count(*) FROM Plc WHERE ID=?", {other}), 0);
    EXPECT_TRUE(UserEvents().contains("Plc törlés: Törlendő"));
}

} // namespace
