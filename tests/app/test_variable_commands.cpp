// The variable commands of the variables page on a real project: the new
// variable from the last one, duplicates at the next free place of their
// type, rights, and the commands on a project without variables or PLCs.
#include "app/core/MainForm.h"
#include "app/core/variables/NewValues.h"
#include "app/ui/Application.h"
#include "app/ui/MainFormView.h"
#include "app/ui/variables/VariablesPage.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/tables/CodeSets.h"
#include "support/MainWindowProject.h"
#include "support/TestEnv.h"
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tv;

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload must sit in the namespace
// of QString. The macros open that namespace when Qt is built with one and leave the function
// global otherwise. A failed comparison then prints quoted text instead of GoogleTest's generic
// dump.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

TEST(SplitBlockValueName, WordsAroundTheFirstDot)
{
    // Having a block depends on where the first dot stands. At index 0, as in ".Level", HasBlock
    // is false and the dot stays in the name. After a blank, as in "a .b", HasBlock is true with
    // an empty block. Later dots belong to the name, so "A.B.C" gives "A" and "B.C".
    struct Case {
        const char *text;
        bool hasBlock;
        const char *block, *name;
    } cases[] = {
        {"Tank1.Level", true, "Tank1", "Level"},
        {"x + Tank1.Level > 5", true, "Tank1", "Level"},
        {"(Tank1.Level)", true, "(Tank1", "Level)"},     // a word ends only at a blank
        {"Level", false, "", "Level"},
        {".Level", false, "", ".Level"},                  // the dot first: all of it is the name
        {"Tank1.", true, "Tank1", ""},
        {"a .b", true, "", "b"},
        {"x\tTank.Hő\r\nfoo", true, "Tank", "Hő"},       // control characters end words too
        {"A.B.C", true, "A", "B.C"},
        {"", false, "", ""},
    };
    for (const Case &c : cases) {
        const TBlockValueName n = SplitBlockValueNameText(QString::fromUtf8(c.text));
        EXPECT_EQ(n.HasBlock, c.hasBlock) << c.text;
        EXPECT_EQ(n.Block, QString::fromUtf8(c.block)) << c.text;
        EXPECT_EQ(n.ValueName, QString::fromUtf8(c.name)) << c.text;
    }
}

struct VariableCommands : ::testing::Test {
    // Declared before p, so it is constructed first and destroyed last. Its prompt.messages lets
    // the tests check which messages a command gave.
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject p;
    int plc = 0;
    // This list and the three below grow together, one entry for each dialog call, so
    // dialogs.size() also counts how often the dialog was opened.
    QList<QPair<QString, QString>> dialogs;   // Block, ValueName seen by the variable dialog
    QList<bool> dialogModes;
    QList<DataSetState> dialogStates;
    QList<QHash<QString, QString>> rows;     // NewValuesT's row as the dialog saw it

    void SetUp() override
    {
        // Dm and its connection are used right after this, so the project has to be started first.
        // The dialog hook is in place before the login, ahead of any command.
        p.Start();
        plc = int(Dm->Connection->ScalarValue("SELECT MIN(ID) FROM Plc").toInt());
        // Stands in for the real dialog: it records the row and calls closed(false) before it
        // returns, so a click runs to its end without a window and leaves no new variable in
        // ValuesSets.
        p.mf->NewValueForm = [this](bool ujAdat, std::function<void(bool)> closed) {
            TDataSet &nv = *Dm->NewValuesT;
            dialogs << qMakePair(nv.FieldByName("Block")->AsString(), nv.FieldByName("ValueName")->AsString());
            dialogModes << ujAdat;
            dialogStates << nv.State();
            // The texts are copied because NewValuesT is filled anew by the next command, while
            // the expectations read the row after the click has returned.
            QHash<QString, QString> row;
            for (int i = 0; i < nv.FieldCount(); ++i)
                row.insert(nv.Fields(i)->FieldName(), nv.Fields(i)->AsString());
            rows << row;
            closed(false);
        };
        // 100 is a level at which the commands run; at 99 they do nothing, as
        // OnlyAnAdministratorStartsThem checks.
        p.LogIn(100);
    }
    void TearDown() override { p.Stop(); }

    // A variable row stored through the table rules; its ID.
    int AddVar(const QString &block, const QString &name, int type, int fcode, int word, int bit = 0,
               const QString &longName = {}, int vsize = 0)
    {
        TDataSet &vs = *Dm->ValuesSetsT;
        vs.Append();
        vs.FieldByName("PlcID")->SetAsInteger(plc);
        vs.FieldByName("Block")->SetAsString(block);
        vs.FieldByName("ValueName")->SetAsString(name);
        vs.FieldByName("TypeI")->SetAsInteger(type);
        vs.FieldByName("FCode")->SetAsInteger(fcode);
        vs.FieldByName("WordNo")->SetAsInteger(word);
        vs.FieldByName("BitNo")->SetAsInteger(bit);
        vs.FieldByName("Scale")->SetAsFloat(1);
        vs.FieldByName("VSize")->SetAsInteger(vsize);
        if (!longName.isEmpty())
            vs.FieldByName("LongName")->SetAsString(longName);
        vs.Post();
        // Read after Post, while the stored row is still current. Tests that copy right after
        // AddVar rely on this row staying current.
        return int(vs.FieldByName("ID")->AsInteger());
    }
    // No dialog yet, or a field name the row lacks, gives an empty text just as an empty field
    // does, and toInt() then turns it into 0.
    QString New(const char *field) const { return rows.isEmpty() ? QString() : rows.last().value(field); }
};

TEST_F(VariableCommands, NewVariableStartsFromTheLastOne)
{
    AddVar("Tank", "Szint", TValueTypeCode::Single, TFCode::HoldingRegs, 100, 0, "Tartály szint");
    // This row becomes the template. Its own word 40 does not decide the new address: the Single
    // above ends at word 101, the highest used holding register, so 102 is expected. The input
    // register below has another function code and does not count.
    const int last = AddVar("Tank", "Hőfok7", TValueTypeCode::Int16, TFCode::HoldingRegs, 40, 0, "Hőmérséklet");
    AddVar("Tank", "Hőfok8", TValueTypeCode::Int16, TFCode::InputRegs, 3);
    // the template is the highest ID, not the current row
    Dm->Connection->Execute("UPDATE ValuesSets SET ID = 900 WHERE ID = ?", {last});
    // The UPDATE went past the dataset, so it must be read again before it knows ID 900.
    Dm->ValuesSetsT->Requery();
    Dm->ValuesSetsT->First();

    p.mf->UjValueBtnClick();
    ASSERT_EQ(dialogs.size(), 1) << p.mf->ErrorInfoText().toStdString() << pf.prompt.messages.join("|").toStdString();
    EXPECT_TRUE(dialogModes.first());
    EXPECT_EQ(Dm->ValuesSetsT->FieldByName("ID")->AsInteger(), 900);   // moved to the template
    EXPECT_EQ(dialogStates.first(), DataSetState::Edit);   // stored, then edited by the dialog
    EXPECT_EQ(New("Block"), "Tank");
    EXPECT_EQ(New("ValueName"), "Hőfok9");      // Hőfok8 is taken
    // The template's "Hőmérséklet" is not carried over; a new variable starts without a long name.
    EXPECT_EQ(New("LongName"), "");
    EXPECT_EQ(New("TypeI").toInt(), TValueTypeCode::Int16);
    EXPECT_EQ(New("PlcID").toInt(), plc);
    EXPECT_EQ(New("WordNo").toInt(), 102);      // after the float at 100-101 of the holding registers

    // a text names the block and the name; without a dot only the name
    struct Case {
        const char *text, *block, *name;
    } cases[] = {{"x + Kazan.Nyomas > 5", "Kazan", "Nyomas"}, {"Nyomas2", "Tank", "Nyomas2"}};
    // "Nyomas2" has no dot and so keeps the block "Tank" of row 900, which is still the template
    // because the earlier dialogs stored nothing.
    for (const Case &c : cases) {
        p.mf->UjValueBtnClick(QString::fromUtf8(c.text));
        EXPECT_EQ(dialogs.last(), qMakePair(QString::fromUtf8(c.block), QString::fromUtf8(c.name))) << c.text;
    }
    // an over-long text is cut to the columns
    p.mf->UjValueBtnClick(QString(30, 'B') + "." + QString(80, 'n'));
    EXPECT_EQ(dialogs.last(), qMakePair(QString(20, 'B'), QString(50, 'n')));
    EXPECT_EQ(Dm->NewValuesT->RecordCount(), 1);   // recreated each time; the dialog's edit dropped
}

TEST_F(VariableCommands, DuplicateTakesTheNextFreePlaceOfItsType)
{
    // occupied places of one PLC: the duplicate of each row below must skip them
    struct Case {
        const char *name;
        int type, fcode, word, bit, vsize;
        int expWord, expBit;
    } cases[] = {
        {"Szo", TValueTypeCode::Int16, TFCode::HoldingRegs, 0, 0, 0, 2, 0},        // 1 is taken
        {"Dupla", TValueTypeCode::DWord, TFCode::HoldingRegs, 10, 0, 0, 13, 0},    // 12 taken: 13-14 free
        {"Bit", TValueTypeCode::Bit, TFCode::HoldingRegs, 5, 15, 0, 6, 1},         // bit 6.0 taken
        {"Kettos", TValueTypeCode::Bit32, TFCode::HoldingRegs, 20, 31, 0, 22, 0},  // a double word further
        {"Szoveg", TValueTypeCode::String, TFCode::HoldingRegs, 30, 0, 5, 33, 0}, // 5 characters: 3 words
        {"Valos", TValueTypeCode::Double, TFCode::HoldingRegs, 40, 0, 0, 44, 0},
        {"Tekercs", TValueTypeCode::Bit, TFCode::Coils, 0, 0, 0, 0, 2},            // coil 0.1 taken
    };
    // These four rows block the first candidate places. All case rows are stored before the first
    // copy too, so a duplicate must avoid both groups.
    AddVar("Foglalt", "a", TValueTypeCode::Int16, TFCode::HoldingRegs, 1);
    AddVar("Foglalt", "b", TValueTypeCode::Int16, TFCode::HoldingRegs, 12);
    AddVar("Foglalt", "c", TValueTypeCode::Bit, TFCode::HoldingRegs, 6, 0);
    AddVar("Foglalt", "d", TValueTypeCode::Bit, TFCode::Coils, 0, 1);
    QList<int> ids;
    for (const Case &c : cases)
        ids << AddVar("Gep", c.name, c.type, c.fcode, c.word, c.bit, {}, c.vsize);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        // The copy command works on the current row, so each case has to be made current first; a
        // failed Locate would copy some other row.
        ASSERT_TRUE(Dm->ValuesSetsT->Locate("ID", ids[i]));
        p.mf->CopyValueBtnClick();
        ASSERT_EQ(dialogs.size(), i + 1);
        // The search starts behind the original and needs the full width free. Dupla fills 10-11,
        // so 12 comes first, but the Int16 there blocks it and 13 is taken. Kettos at bit 31
        // leaves its double word 20-21 and goes on at 22, bit 0.
        EXPECT_EQ(New("WordNo").toInt(), c.expWord) << c.name;
        EXPECT_EQ(New("BitNo").toInt(), c.expBit) << c.name;
        EXPECT_EQ(New("ValueName"), QString(c.name) + "2") << c.name;
        // Unlike a new variable, which is stored and then edited, the duplicate reaches the dialog
        // while still being inserted.
        EXPECT_EQ(dialogStates.last(), DataSetState::Insert);
    }
}

TEST_F(VariableCommands, DuplicateNumbersTheLongName)
{
    // A number at the end is raised, also past a digit more (9 to 10). A text without one gets
    // "_2", and an empty text stays empty.
    struct Case {
        const char *longName, *expected;
    } cases[] = {{"Szivattyú 3", "Szivattyú 4"}, {"Tartály", "Tartály_2"}, {"", ""}, {"Motor9", "Motor10"}};
    int word = 300;
    for (const Case &c : cases) {
        // Each row gets a block and a word of its own, so "v2" is free every time.
        AddVar(QString("H%1").arg(word), "v1", TValueTypeCode::Word, TFCode::HoldingRegs, word++, 0,
               QString::fromUtf8(c.longName));
        p.mf->CopyValueBtnClick();
        EXPECT_EQ(New("LongName"), QString::fromUtf8(c.expected));
        EXPECT_EQ(New("ValueName"), "v2");
    }
}

TEST_F(VariableCommands, OnlyAnAdministratorStartsThem)
{
    int tables = 0;
    // Counts the openings of the table form instead of showing it.
    p.mf->NewValsForm = [&] { ++tables; };
    p.LogIn(99);
    p.mf->UjValueBtnClick();
    p.mf->UjValueBtnClick(QString("Tank.Uj"));
    p.mf->CopyValueBtnClick();
    p.mf->UjValueTableBtnClick();
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(tables, 0);
    // The refusal comes before a row is prepared, so nothing is left behind in NewValuesT.
    EXPECT_TRUE(Dm->NewValuesT->IsEmpty());
    p.LogIn(100);
    p.mf->UjValueTableBtnClick();
    // This test stores no variable itself; the copy needs a current row that the project already
    // brings.
    p.mf->CopyValueBtnClick();
    EXPECT_EQ(tables, 1);
    EXPECT_EQ(dialogs.size(), 1);
}

TEST_F(VariableCommands, WithoutVariablesOrPlcs)
{
    Dm->Connection->Execute("DELETE FROM ValuesSets");
    // Without this the dataset would still hold the deleted rows, and the copy would find a
    // current one.
    Dm->ValuesSetsT->Requery();
    const int before = Dm->NewValuesT->RecordCount();
    p.mf->CopyValueBtnClick();   // no current row: nothing
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(Dm->NewValuesT->RecordCount(), before);

    p.mf->UjValueBtnClick(QString("Kazan.Nyomas"));   // no template: defaults and the first PLC
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs.last(), qMakePair(QString("Kazan"), QString("Nyomas")));
    EXPECT_EQ(New("PlcID").toInt(), plc);
    EXPECT_EQ(New("FCode").toInt(), TFCode::HoldingRegs);
    EXPECT_FALSE(New("WordNo").isEmpty());

    Dm->Connection->Execute("DELETE FROM Plc");
    // Cleared so that the comparison of the whole list below sees only what this one command
    // reports.
    pf.prompt.messages.clear();
    p.mf->UjValueBtnClick();
    // Still the one dialog from before: without a PLC the command stops at the message.
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_EQ(pf.prompt.messages, QStringList({"Nem adott meg plc nevet."}));
}

TEST_F(VariableCommands, PageButtonsReachTheCommands)
{
    TMainFormView view(p.mf.get());
    InstallVariablePage(&view);
    // The new row is both the current one, which the copy uses, and the one with the highest ID,
    // which serves as template for the new variable.
    AddVar("Gomb", "g1", TValueTypeCode::Word, TFCode::HoldingRegs, 500);
    auto *copy = view.findChild<QPushButton *>("CopyValueBtn");
    auto *add = view.findChild<QPushButton *>("UjValueBtn");
    // Checked before the clicks, since findChild gives null for a missing button and mouseClick
    // needs a real widget.
    ASSERT_TRUE(copy && add && view.findChild<QPushButton *>("UjValueTableBtn"));
    QTest::mouseClick(copy, Qt::LeftButton);
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(dialogs.size(), 2) << p.mf->ErrorInfoText().toStdString() << pf.prompt.messages.join("|").toStdString();
    EXPECT_EQ(dialogs[0], qMakePair(QString("Gomb"), QString("g2")));
    // Again "g2": the copy was closed with false, so its name was not taken in ValuesSets.
    EXPECT_EQ(dialogs[1], qMakePair(QString("Gomb"), QString("g2")));
}

} // namespace

int main(int argc, char **argv)
{
    // Qt widgets need an application object, so it is created before any test runs and lives until
    // all have ended.
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
