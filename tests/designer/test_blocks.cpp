// Map block files on a real project: the reference rewriter, what a save
// takes, the load through the paste logic as one transaction and one undo
// step, damaged files, clashes and a failure on the last insert.
#include "DesignerFixture.h"
#include "maps/WidgetTestMain.h"
#include "common/UiHooks.h"
#include "database/tables/Rename.h"
#include "designer/actions/Blocks.h"
#include <QFile>
#include <QSqlDatabase>

using namespace tv;
using tvtest::Row;

namespace {

// Records the notices and agrees to each yes/no question, so a test can check the exact text and
// number of messages. The tests here pass file paths directly and need no chooser answer.
class RecordingPrompt : public TUserPrompt {
public:
    QStringList messages;
    void ShowMessage(const QString &text, Kind) override { messages << text; }
    bool AskYesNo(const QString &, Kind, bool) override { return true; }
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }
};

// A project with one block to save, Tank, and a decoy variable, Other.Level2, whose name begins
// like Tank's Level. The label refers to its variables by name and the shape by ID, so a save of
// the two has to follow both kinds of reference.
class Blocks : public tvtest::DesignerFixture {
protected:
    void SetUp() override
    {
        DesignerFixture::SetUp();
        SetUserPrompt(&prompt);
        plc = scalar("select min(id) from plc");
        level = var("Tank", "Level", 3, 10);
        levelMax = var("Tank", "LevelMax", 3, 11);
        pump = var("Tank", "Pump", 1, 5);
        other = var("Other", "Level2", 3, 40);
        group = scalar("select min(id) from EventGroup");
        // Three conditions with different fates: the first names its variable in full and has a
        // braced text and a map, the second uses the bare name LevelMax, and the third names only
        // Level2, so it must stay out of the block file.
        exec("insert into EventExp (EventGroupID, ExpOn, StrOn, MapID) values (" + QString::number(group) +
             ", 'Tank.Level > 5', 'Szint {Level}', " + QString::number(map1) + ")");
        exec("insert into EventExp (EventGroupID, ExpOn) values (" + QString::number(group) + ", 'LevelMax > 1')");
        exec("insert into EventExp (EventGroupID, ExpOn) values (" + QString::number(group) + ", 'Level2 > 3')");
        // The rows above went in by plain SQL, behind the table object's back, so it has to read
        // them again.
        dm->EventExpT->Requery();
        // One caption in full form, and one expression that mixes a lower-case bare name with a
        // full one. The 300 blanks make the expression long enough to show whether a save cuts it.
        label = addControl({{"CaptionValue", "Tank.Level*2"}, {"Visible", "level > 0 and Tank.Pump" + QString(300, ' ') + "=1"},
                            {"YMinimum", "Tank.Level"}});
        // Gradient0 holds a variable's ID, not its name. After a load it must point to the new
        // variable's ID, which no text rewriting could achieve.
        shape = addControl({{"ControlType", "2"}, {"Xpoz", 100}, {"Gradient0", levelMax}});
        file = pf.path("Blocks/tank.tvblk");
        QDir().mkpath(pf.path("Blocks"));
    }
    void TearDown() override
    {
        SetUserPrompt(nullptr);
        DesignerFixture::TearDown();
    }
    // Stores a variable through the table object and returns its ID, read from the record that is
    // current after the append. Code 1 goes with TypeI 1, the other codes used here with TypeI 2.
    int var(const QString &block, const QString &name, int fcode, int word)
    {
        dm->ValuesSetsT->AppendRecord({{"PlcID", plc}, {"Block", block}, {"ValueName", name}, {"TypeI", fcode == 1 ? 1 : 2},
                                       {"FCode", fcode}, {"WordNo", word}, {"BitNo", 0}, {"Scale", 1}});
        return int(dm->ValuesSetsT->FieldByName("ID")->AsInteger());
    }
    // Selects both controls first, because SaveBlock writes what is selected in the view.
    bool save()
    {
        view.Select({label, shape});
        return actions->SaveBlock(file);
    }
    // Reads the saved file and prepares the paste logic without a dialog. The checks are EXPECT
    // because ASSERT cannot be used in a function that returns a value, so a failed read is
    // reported but the test runs on.
    std::unique_ptr<TBlockPaste> open()
    {
        TBlockContent c;
        QString reason;
        EXPECT_TRUE(ReadBlockFile(file, c, &reason)) << reason.toStdString();
        auto p = std::make_unique<TBlockPaste>(*mf, *actions, file, c);
        EXPECT_TRUE(p->Init());
        return p;
    }
    QString text(const QString &sql) { return dm->Connection->ScalarValue(sql).toString(); }
    // Controls, variables, conditions and the variables held in memory, as one string. Comparing
    // two of them shows a change in the database or in memory, for instance a rollback that
    // restored the tables but left the memory list longer.
    std::string counts()
    {
        return QString("%1/%2/%3/%4").arg(scalar("select count(*) from controls")).arg(scalar("select count(*) from valuessets"))
            .arg(scalar("select count(*) from eventexp")).arg(mf->Vars->Count()).toStdString();
    }

    RecordingPrompt prompt;
    int plc = 0, level = 0, levelMax = 0, pump = 0, other = 0, group = 0, label = 0, shape = 0;
    QString file;
};

} // namespace

// The rewriter must replace whole names only. A bare name counts as the block's variable, and the
// spelling of the result comes from the rename list, not from the text: 'tank.level' turns into
// 'T2.Level'.
TEST(BlockRewrite, WholeNamesWithoutCase)
{
    // Each entry is old block, old name, new block, new name. An empty block stands for a variable
    // without one, so the list covers gaining a block, losing one, and changing block and name
    // together.
    const QList<TBlockRename> r = {{"Tank", "Level", "T2", "Level"}, {"Tank", "Pump", "T2", "Motor"},
                                   {"", "Árok", "B", "Árok"}, {"Tank", "Name", "", "Name"}};
    const QList<QPair<QString, QString>> cases = {
        {"Level2+x2Level", "Level2+x2Level"},             // inside longer names
        {"XB.Level+My_Tank.Level", "XB.Level+My_Tank.Level"},   // another block
        {"tank.level*2", "T2.Level*2"},                   // case
        {"Level>0 and Tank.Pump", "T2.Level>0 and T2.Motor"},   // bare name at the start, several
        {"Árok+Ároka", "B.Árok+Ároka"},                   // accents
        {"Tank.Name", "Name"},                            // a variable without block
        {"2Level+Level.", "2Level+T2.Level."},
    };
    // The rewriter changes its argument in place, so each case works on a copy.
    for (const auto &[in, out] : cases) {
        QString t = in;
        RewriteBlockRefs(t, r);
        EXPECT_EQ(t, out) << in.toStdString();
    }
    // In a braced text only the parts between braces are expressions. The word Level outside them
    // is ordinary text and stays.
    QString braced = "Level {Level*2} {Tank.Pump}";
    EXPECT_TRUE(RewriteBracedBlockRefs(braced, r));
    EXPECT_EQ(braced, "Level {T2.Level*2} {T2.Motor}");
    // A dotted name is collected as one piece, and '2c' is left out because a name cannot start
    // with a digit.
    EXPECT_EQ(CollectNames("a.b+2c*_d.e1 Árok"), (QStringList{"a.b", "_d.e1", "Árok"}));
}

// Looks into the file itself, without loading it: each variable is there once however many
// references lead to it, and a condition comes along only if it names a saved variable.
TEST_F(Blocks, SaveTakesNamedVariablesAndTheirConditionsOnce)
{
    ASSERT_TRUE(save()) << errors.join('\n').toStdString();
    TBlockContent c;
    QString reason;
    ASSERT_TRUE(ReadBlockFile(file, c, &reason)) << reason.toStdString();
    EXPECT_EQ(c.Controls.size(), 2);
    QStringList names;
    for (const TBlockRow &v : c.Vars)
        names << BlockValue(v, "Block").toString() + "." + BlockValue(v, "ValueName").toString();
    // Sorted so that the check does not depend on the order of the rows in the file.
    names.sort();
    // "level" and "Tank.Level" are one variable; LevelMax by its gradient ID.
    EXPECT_EQ(names, (QStringList{"Tank.Level", "Tank.LevelMax", "Tank.Pump"}));
    ASSERT_EQ(c.Exps.size(), 2);   // not "Level2 > 3": it names no saved variable
    EXPECT_EQ(BlockValue(c.Exps[0], "ExpOn").toString(), "Tank.Level > 5");
    // The long expression is saved whole.
    for (const TBlockRow &r : c.Controls)
        if (BlockValue(r, "ID").toInt() == label)
            EXPECT_EQ(BlockValue(r, "Visible").toString().size(), 325);
}

// Follows one load from renaming to redo. The clash must be cleared before Commit, and what was
// committed is checked in the tables, in the memory list and in the undo history.
TEST_F(Blocks, LoadIsOneStepUnderNewNamesAndAddresses)
{
    ASSERT_TRUE(save());
    const std::string before = counts();
    const int eventsBefore = int(dm->EventXT->RecordCount());
    auto p = open();
    ASSERT_EQ(p->Blocks.size(), 1);
    EXPECT_EQ(p->Blocks[0].Block, "Tank");
    EXPECT_NE(p->Blocks[0].NewBlock, "Tank");   // the project has Tank already
    EXPECT_EQ(p->SetNewBlock(0, "1x"), "A blokk nevek csak betűvel kezdődhetnek. a..z, A..Z, _");
    // SetNewBlock answers with the reason for a refusal. An empty answer means that the name was
    // taken.
    EXPECT_EQ(p->SetNewBlock(0, "Tank2"), "");
    // Stored addresses clash until a start field moves them.
    EXPECT_EQ(p->Refusal(true), "A változó címe már foglalt: Tank2.Level");
    // Word addresses and the addresses of FCode 1 variables have separate starts, so both have to
    // be moved before the refusal goes away.
    p->SetStart(TStartField::WordNo, 100);
    p->SetStart(TStartField::MNo, 200);
    ASSERT_EQ(p->Refusal(true), "");
    // The condition's group and map exist here: kept; its texts in the new names.
    p->EventExpT->First();
    EXPECT_EQ(p->EventExpT->FieldByName("ExpOn")->AsString(), "Tank2.Level > 5");
    // In the text StrOn only the braced name is rewritten; the word before it is kept.
    EXPECT_EQ(p->EventExpT->FieldByName("StrOn")->AsString(), "Szint {Tank2.Level}");
    EXPECT_EQ(p->EventExpT->FieldByName("MapID")->AsInteger(), map1);

    ASSERT_TRUE(p->Commit(true)) << prompt.messages.join('\n').toStdString() << errors.join('\n').toStdString();
    // The ID is looked up by the new name. ScalarValue has to find a row here, so the next check
    // stops the test before the ID is used in further queries.
    const int newLevel = scalar("select id from valuessets where block='Tank2' and valuename='Level'");
    ASSERT_GT(newLevel, 0);
    // Lowest address of the block (5) lands on the start: Level 10 -> 105, Pump 5 -> 200.
    EXPECT_EQ(scalar("select wordno from valuessets where id=" + QString::number(newLevel)), 105);
    EXPECT_EQ(scalar("select wordno from valuessets where block='Tank2' and valuename='Pump'"), 200);
    EXPECT_EQ(text("select CaptionValue from controls where CaptionValue like 'Tank2%'"), "Tank2.Level*2");
    EXPECT_EQ(text("select YMinimum from controls where CaptionValue like 'Tank2%'"), "Tank2.Level");
    EXPECT_TRUE(text("select Visible from controls where CaptionValue like 'Tank2%'").startsWith("Tank2.Level > 0 and Tank2.Pump"));
    // The newest control of type 2 is the pasted shape. Its gradient must hold the ID of
    // Tank2.LevelMax, not the ID stored in the file, which belongs to Tank.LevelMax.
    EXPECT_EQ(scalar("select Gradient0 from controls where ControlType='2' order by id desc limit 1"),
              scalar("select id from valuessets where block='Tank2' and valuename='LevelMax'"));
    // Offset 1 picks the last but one condition and the next query picks the last, so the two
    // pasted conditions kept the file's order.
    EXPECT_EQ(text("select ExpOn from eventexp order by id desc limit 1 offset 1"), "Tank2.Level > 5");
    EXPECT_EQ(text("select ExpOn from eventexp order by id desc limit 1"), "Tank2.LevelMax > 1");
    EXPECT_NE(mf->Vars->GetVarByName("Tank2.Level"), nullptr);
    EXPECT_EQ(int(dm->EventXT->RecordCount()), eventsBefore + 2);
    // The whole load is one history level, titled with the file's path. More than one would mean
    // that a single undo leaves part of the block behind.
    EXPECT_EQ(scalar("select count(*) from UndoDb.UndoLevel where Operation='Térképblokk betöltése " + file + "'"), 1);

    const std::string after = counts();
    // Undo and redo are checked on the memory list and the event table as well as on the row
    // counts, because these have to follow the database in both directions.
    actions->UndoBtnClick();
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(mf->Vars->GetVarByName("Tank2.Level"), nullptr);
    EXPECT_EQ(int(dm->EventXT->RecordCount()), eventsBefore);
    actions->RedoBtnClick();
    EXPECT_EQ(counts(), after);
    EXPECT_NE(mf->Vars->GetVarByName("Tank2.Level"), nullptr);
}

// With Commit(false) no variable is added, so the stored addresses and the existing block name do
// not stand in the way and no start is set. The pasted texts go on naming Tank's variables, hence
// each count of 2: the original and its copy.
TEST_F(Blocks, WithoutNewVariablesTextsStayAsTheFileHasThem)
{
    ASSERT_TRUE(save());
    const int vars = scalar("select count(*) from valuessets");
    auto p = open();
    ASSERT_TRUE(p->Commit(false)) << prompt.messages.join('\n').toStdString();
    EXPECT_EQ(scalar("select count(*) from valuessets"), vars);
    EXPECT_EQ(scalar("select count(*) from controls where CaptionValue='Tank.Level*2'"), 2);
    EXPECT_EQ(scalar("select count(*) from eventexp where ExpOn='Tank.Level > 5'"), 2);
}

// References that the project cannot resolve are replaced on load: an unknown group by the first
// existing group, an unknown map by null. A condition that does not check blocks the load only
// while it is marked for use.
TEST_F(Blocks, ConditionsOfOtherGroupsAndMapsAndFailingOnes)
{
    ASSERT_TRUE(save());
    // The loading project lacks the group and the map.
    exec("update EventExp set EventGroupID=9999, MapID=9999");
    {
        // Rewrites the saved file with a group and a map that do not exist, and cuts the second
        // condition off after its operator.
        TBlockContent c;
        ASSERT_TRUE(ReadBlockFile(file, c, nullptr));
        for (TBlockRow &e : c.Exps) {
            e["EventGroupID"] = 9999;
            e["MapID"] = 9999;
        }
        c.Exps[1]["ExpOn"] = "LevelMax >";   // does not check
        ASSERT_TRUE(WriteBlockFile(file, c, nullptr));
    }
    auto p = open();
    p->SetStart(TStartField::WordNo, 100);
    p->SetStart(TStartField::MNo, 200);
    p->EventExpT->First();
    EXPECT_EQ(p->EventExpT->FieldByName("EventGroupID")->AsInteger(), group);
    EXPECT_TRUE(p->EventExpT->FieldByName("MapID")->IsNull());
    EXPECT_TRUE(p->Refusal(true).startsWith("Hibás esemény feltétel: "));
    // The faulty condition is the last record. With Use switched off it no longer counts, and the
    // refusal is gone although its text is still wrong.
    p->EventExpT->Last();
    p->EventExpT->Edit();
    p->EventExpT->FieldByName("Use")->SetAsBoolean(false);
    p->EventExpT->Post();
    EXPECT_EQ(p->Refusal(true), "");
}

// Each damaged file must give exactly one message that names the file and leave the project's
// counts as they were.
TEST_F(Blocks, DamagedFilesLoadNothing)
{
    ASSERT_TRUE(save());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The intact bytes, from which each case starts afresh.
    const QByteArray good = f.readAll();
    f.close();
    // Builds a damage step that runs one SQL statement on the block file. The statement is
    // captured by value because the step runs after this outer call has returned. The connection
    // has a name of its own, so the project's connection is not touched.
    auto sql = [&](const QString &statement) {
        return [statement](const QString &path) {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "damage");
            db.setDatabaseName(path);
            db.open();
            db.exec(statement);
            db.close();
            // The handle has to be let go before removeDatabase, or Qt still counts the connection
            // as in use.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase("damage");
        };
    };
    struct Case {
        const char *what;
        std::function<void(const QString &)> damage;
        const char *reason;
    };
    // The cases go from files that are no database at all, through a sound database with the wrong
    // tables, to single bad values. The design database case removes the target first, because
    // QFile::copy does not overwrite an existing file.
    const QList<Case> cases = {
        {"random bytes", [](const QString &p) { QFile g(p); g.open(QIODevice::WriteOnly); g.write(QByteArray(4096, 'x')); }, ""},
        {"truncated", [&](const QString &p) { QFile g(p); g.open(QIODevice::WriteOnly); g.write(good.left(good.size() / 2)); }, ""},
        {"design database", [&](const QString &p) { QFile::remove(p); QFile::copy(dm->Connection->Database().databaseName(), p); }, "hiányzó tábla: ClipBoard"},
        {"missing column", sql("alter table ValuesSets drop column Scale"), "hiányzó oszlop: ValuesSets.Scale"},
        {"bad code", sql("update ValuesSets set FCode=9"), "hibás kód: FCode=9"},
        {"bad type", sql("update ClipBoard set Xpoz='abc'"), "hibás érték: Xpoz=abc"},
    };
    const std::string before = counts();
    for (const Case &c : cases) {
        // Puts the good file back before each damage, so the faults do not add up from case to
        // case.
        QFile g(file);
        g.open(QIODevice::WriteOnly);
        g.write(good);
        g.close();
        c.damage(file);
        // Cleared each time so that the check for exactly one message covers this load alone.
        prompt.messages.clear();
        actions->LoadBlock(file);
        ASSERT_EQ(prompt.messages.size(), 1) << c.what;
        EXPECT_TRUE(prompt.messages[0].startsWith("Hiba block betöltésekor! " + file + " ")) << c.what;
        EXPECT_TRUE(prompt.messages[0].contains(c.reason)) << c.what << ": " << prompt.messages[0].toStdString();
        EXPECT_EQ(counts(), before) << c.what;
    }
}

// Makes the condition inserts fail inside the load's transaction. Whatever the load wrote before
// them has to be rolled back, in the tables, in the memory list and in the undo level.
TEST_F(Blocks, AFailingLastInsertChangesNothing)
{
    ASSERT_TRUE(save());
    auto p = open();
    p->SetStart(TStartField::WordNo, 100);
    p->SetStart(TStartField::MNo, 200);
    // The trigger is created after the paste is prepared, so that only the commit meets it. The
    // abort text is what the user's message must carry.
    exec("create trigger refuse before insert on EventExp begin select raise(abort, 'no more'); end");
    const std::string before = counts();
    const int level = mf->UndoLevel;
    EXPECT_FALSE(p->Commit(true));
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(mf->UndoLevel, level);
    // Asks for the name the paste had chosen for its block, so the check holds whatever name was
    // proposed.
    EXPECT_EQ(mf->Vars->GetVarByName(p->Vars[0]["Block"].toString() + ".Level"), nullptr);
    ASSERT_FALSE(prompt.messages.isEmpty());
    EXPECT_TRUE(prompt.messages.last().contains("no more"));
}

TEST_F(Blocks, NameClashesAndAFailedSaveKeepTheOldFile)
{
    ASSERT_TRUE(save());
    auto p = open();
    // The addresses are moved away first; the clash that remains can only come from the name.
    p->SetStart(TStartField::WordNo, 100);
    p->SetStart(TStartField::MNo, 200);
    // Differs from the existing Tank only in case, which still counts as the same block.
    p->SetNewBlock(0, "tank");
    EXPECT_EQ(p->ClashOf(0), TBlockPaste::TClash::Name);
    EXPECT_EQ(p->Refusal(true), "Már létezik ezzel a névvel változó. Nem lehet két azonos nevű ugyanabban a blokkban!\rtank.Level");

    // A save that cannot replace its target leaves the target as it was and
    // nothing of its own behind.
    const QString target = pf.path("Blocks/old.tvblk");
    QDir().mkpath(target);
    QFile keep(target + "/keep");
    keep.open(QIODevice::WriteOnly);
    keep.write("régi");
    keep.close();
    // Hidden entries are listed too, so a temporary file left by the failed save would show up in
    // the comparison.
    const QStringList before = QDir(pf.path("Blocks")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    view.Select({label});
    EXPECT_FALSE(actions->SaveBlock(target));
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().startsWith("Hiba block mentésekor! " + target + " ")) << errors.last().toStdString();
    EXPECT_EQ(QDir(pf.path("Blocks")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    keep.open(QIODevice::ReadOnly);
    EXPECT_EQ(keep.readAll(), QByteArray("régi"));
}
int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
