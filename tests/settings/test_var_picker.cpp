// The variable picker through its real window and a real project: filter
// row, modes, selection order, the chart line record and the plain list's
// edits through the table rules.
#include "PickerFixture.h"
#include "common/RowFilter.h"
#include "controls/ColorComboBox.h"
#include "controls/FilterRow.h"
#include "database/dataset/DataSet.h"
#include "settings/VarFindFormView.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

using namespace tv;
using namespace tvtest;

// Each pair is tried under both rules. Under Start the text must match from the first character
// unless it begins with "%", and the end stays open: "t%lev" matches Tank_Level though "el"
// follows. A doubled "%" acts as one. Under Contains "%" is no wildcard, so the same texts find
// nothing.
TEST(RowFilterRule, StartCaseFoldedAndPercent)
{
    struct Case { QString cell, text; bool start, contains; };
    const Case cases[] = {
        {"Érték_0", "érték", true, true},      // Unicode without case
        {"ÁRVÍZTŰRŐ", "árvíztűrő", true, true},
        {"Tank_Level", "level", false, true},   // start only for the picker
        {"Tank_Level", "t%lev", true, false},   // "%": any run
        {"Tank_Level", "%vel", true, false},
        {"Tank_Level", "t%x", false, false},
        {"Tank_Level", "t%%l", true, false},
        {"Tank", "", true, true},
        {"", "a", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TRowFilter::Matches(c.cell, c.text, TRowFilter::Rule::Start), c.start) << c.cell.toStdString() << " " << c.text.toStdString();
        EXPECT_EQ(TRowFilter::Matches(c.cell, c.text, TRowFilter::Rule::Contains), c.contains) << c.cell.toStdString() << " " << c.text.toStdString();
    }
}

namespace {
// The picker's calls into the main program are answered here and recorded: designs counts the
// entries into design mode, undo lists the undo titles, answers collects what the window returned.
struct Picker : PickerFixture {
    int admin = 1;
    QList<TVarFindResult> answers;
    TVarFindHost Host()
    {
        TVarFindHost h;
        // Read at each call and not when the window opens, so a test can withdraw the right while
        // the picker is already on screen.
        h.Admin100 = [this] { return admin != 0; };
        h.EnterDesign = [this] { ++designs; };
        h.MakeUndoValues = [this](const QString &t) { undo << t; };
        return h;
    }
    std::unique_ptr<TVarFindFormView> Open(const TVarFindOptions &o)
    {
        TVarFindOptions k = o;
        // The returned unique_ptr owns the window. If the window also freed itself on closing, it
        // would be deleted twice.
        k.FreeOnClose = false;
        auto v = std::make_unique<TVarFindFormView>(k, Host(), [this](const TVarFindResult &r) { answers << r; });
        // The window has to be shown: isVisible() on its panels and the row positions used for
        // clicks depend on it.
        v->show();
        return v;
    }
    int designs = 0;
    QStringList undo;
};
// Typing as the keyboard does, accents too (QTest::keyClicks takes ASCII only).
void Type(QWidget *w, const QString &text)
{
    // Each character is its own press and release that carries the text, so the filter runs once
    // per character, as it would for a user.
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}
// Reads the model and not the view, so the result is the filtered rows in their shown order.
QStringList Names(TVarFindForm &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.data(m.index(r, TVarFindForm::ColBlock), Qt::DisplayRole).toString() + "." +
                   m.data(m.index(r, TVarFindForm::ColValueName), Qt::DisplayRole).toString();
    return out;
}
} // namespace

TEST_F(Picker, FilterRowNarrowsPerKeystrokeAcrossColumns)
{
    Var("Kazán", "Érték_0");
    Var("Kazán", "Érték_1");
    Var("Kazán", "Nyomás");
    Var("Tartály", "érték_2");
    Var("Tartály", "Szint_érték");
    Reread();
    TVarFindOptions o;
    o.Mode = TVarFindMode::Monitor;
    auto v = Open(o);
    TVarFindForm &m = v->Logic();
    ASSERT_EQ(m.rowCount(), 5);
    QLineEdit *name = v->FilterRow->Edit(TVarFindForm::ColValueName);
    QLineEdit *block = v->FilterRow->Edit(TVarFindForm::ColBlock);
    ASSERT_TRUE(name && block);
    Type(name, "érték");
    EXPECT_EQ(Names(m), QStringList({"Kazán.Érték_0", "Kazán.Érték_1", "Tartály.érték_2"}));   // not Szint_érték
    // The column filters are joined by "and": of the three names left, only the one in block
    // Tartály also starts with "t".
    QTest::keyClicks(block, "t");
    EXPECT_EQ(Names(m), QStringList({"Tartály.érték_2"}));
    // Emptying the block filter leaves the name filter in force, so three rows return and not all
    // five.
    QTest::keyClick(block, Qt::Key_Backspace);
    EXPECT_EQ(m.rowCount(), 3);
    name->clear();
    // A leading "%" frees the start, so Szint_érték joins the other three. Adding "%1" makes
    // "%érték%1", which only Érték_1 satisfies.
    Type(name, "%érték");
    EXPECT_EQ(m.rowCount(), 4);
    QTest::keyClicks(name, "%1");
    EXPECT_EQ(Names(m), QStringList({"Kazán.Érték_1"}));
}

TEST_F(Picker, ChartModeLinesPaletteBitsAndLongNames)
{
    Var("B", "Hom", 3, 0);
    const int bit = Var("B", "Szelep", 1, 0);
    // The fourth argument of Var decides who is listed: this row has -1 and is left out, the ones
    // with 0 are shown.
    Var("B", "Nem_naplozott", 3, -1);
    Var("", "Kint", 3, 0, "Külső hőfok");
    Reread();
    // The eleventh line takes red again and the second line style.
    for (int n : {0, 10, 11, 29, 30}) {
        const TVarFindLine l = TVarFindForm::DefaultLine(n, true);
        EXPECT_EQ(l.Color, TVarFindForm::PaletteColor(n % 10)) << n;
        EXPECT_EQ(l.LineStyle, (n % 30) / 10) << n;
    }
    // Index 10 wraps to the first colour. Values hold blue, green, red from the high byte down, so
    // 0x0000FF is red, and 0x00A5FF splits into 0, 165 and 255.
    EXPECT_EQ(TVarFindForm::PaletteColor(10), 0x0000FF);
    EXPECT_EQ(TVarFindForm::PaletteColor(5), 0x00A5FF);   // orange (255, 165, 0)

    TVarFindOptions o;
    o.Mode = TVarFindMode::Chart;
    // The chart already has 11 lines, so the new one is number 11 counted from zero: 11 % 10 gives
    // colour 1, and (11 % 30) / 10 gives style 1.
    o.ChartLineCount = 11;
    auto v = Open(o);
    TVarFindForm &m = v->Logic();
    EXPECT_EQ(v->windowTitle(), "Válozó hozzáadása");
    EXPECT_TRUE(v->LinePanel->isVisible());
    EXPECT_TRUE(v->ButtonPanel->isVisible());
    EXPECT_EQ(m.rowCount(), 3);   // logged variables only
    // Without a long name of its own the variable is shown as block and name; with one, as in the
    // row of Kint, that text is used.
    EXPECT_EQ(m.data(m.index(0, TVarFindForm::ColLongName), Qt::DisplayRole).toString(), "B.Hom");
    EXPECT_EQ(m.data(m.index(2, TVarFindForm::ColLongName), Qt::DisplayRole).toString(), "Külső hőfok");
    EXPECT_EQ(v->Color->Value(), 0xFF0000);   // blue: colour 1 of 11 lines
    EXPECT_EQ(m.Line.LineStyle, 1);
    EXPECT_TRUE(m.Line.Smooth);
    // So far no bit variable has been chosen, so steps are off and inverting is not offered.
    EXPECT_FALSE(v->Stair->isChecked());
    EXPECT_FALSE(v->Invert->isEnabled());

    // Clicking the bit variable ticks "Lépcsős" and enables "Inverz".
    const int row = m.RowOfId(bit);
    // visualRect() answers in viewport coordinates, so the row must be scrolled into view and the
    // click sent to viewport() and not to the table itself.
    v->VarView->scrollTo(m.index(row, 1));
    QTest::mouseClick(v->VarView->viewport(), Qt::LeftButton, {}, v->VarView->visualRect(m.index(row, 1)).center());
    EXPECT_TRUE(v->Stair->isChecked());
    EXPECT_TRUE(v->Invert->isEnabled());
    // Set after the row was chosen, since Invert stays disabled until a bit variable is picked.
    v->Invert->setChecked(true);
    v->LineWidth->setValue(4);
    v->OkBtn->click();
    ASSERT_EQ(answers.size(), 1);
    // One answer brings both the chosen variable and the line settings as they stood at OK.
    ASSERT_EQ(answers[0].Picks.size(), 1);
    EXPECT_EQ(answers[0].Picks[0].ID, bit);
    EXPECT_TRUE(answers[0].Line.Stair && answers[0].Line.Invert);
    EXPECT_EQ(answers[0].Line.LineWidth, 4);
}

TEST_F(Picker, MultipleSelectionAnswersInTheOrderChosen)
{
    const int a = Var("M", "A"), b = Var("M", "B"), c = Var("M", "C");
    Reread();
    struct Case { bool single; TVarFindOptions::Panel panel; bool panelShown; };
    for (const Case &k : {Case{false, TVarFindOptions::Panel::Default, true}, Case{true, TVarFindOptions::Panel::Default, false},
                          Case{false, TVarFindOptions::Panel::Hidden, false}}) {
        // The fixture outlives the three windows of this loop, so the answers of the previous pass
        // are dropped.
        answers.clear();
        TVarFindOptions o;
        o.Mode = TVarFindMode::Monitor;
        o.MultiSelect = true;
        o.SingleAddButton = k.single;
        o.ButtonPanel = k.panel;
        auto v = Open(o);
        TVarFindForm &m = v->Logic();
        EXPECT_EQ(v->ButtonPanel->isVisible(), k.panelShown);
        EXPECT_EQ(v->AddBtn->isVisible(), k.single);
        EXPECT_EQ(v->windowTitle(), "Monitorozott változó hozzáadása");
        // The order C, A, B is neither that of the rows nor that of the IDs, so an answer sorted
        // by either would fail. The clicks use no modifier key: each one adds to the choice
        // instead of replacing it.
        for (int id : {c, a, b}) {
            const QRect r = v->VarView->visualRect(m.index(m.RowOfId(id), 1));
            QTest::mouseClick(v->VarView->viewport(), Qt::LeftButton, {}, r.center());
        }
        // A filter keystroke in between keeps what was chosen.
        QTest::keyClicks(v->FilterRow->Edit(TVarFindForm::ColValueName), "A");
        // The letter "A" hided rows B and C for a moment. Clearing it brings them back, and they
        // must still count as chosen in their old order.
        v->FilterRow->Edit(TVarFindForm::ColValueName)->clear();
        // The add button answers without closing the window. In the other cases accept() answers
        // and closes, also where the button panel is hidden.
        if (k.single)
            v->AddBtn->click();
        else
            v->accept();
        ASSERT_EQ(answers.size(), 1);
        QList<int> ids;
        for (const TVarFindPick &p : answers[0].Picks)
            ids << p.ID;
        EXPECT_EQ(ids, QList<int>({c, a, b}));
        if (k.single)
            EXPECT_TRUE(v->isVisible());   // stays open for the next one
    }
}

TEST_F(Picker, PlainListShowsTheNamedVariablesUnlessTheFilterIsOff)
{
    Var("Kazan", "Level", 3, -1);
    const int second = Var("Tank", "Level", 3, -1);
    Var("Tank", "Other", 3, -1);
    Reread();
    TVarFindOptions o;
    // Names are matched without regard to case. The list's order does not reorder the rows, which
    // stay as Kazan, Tank; it only decides which row is current at the start.
    o.ExistLst = {"TANK.level", "kazan.LEVEL"};
    auto v = Open(o);
    TVarFindForm &m = v->Logic();
    EXPECT_EQ(v->windowTitle(), "Változó adatok");
    EXPECT_FALSE(v->ButtonPanel->isVisible());
    EXPECT_FALSE(v->LinePanel->isVisible());
    EXPECT_EQ(Names(m), QStringList({"Kazan.Level", "Tank.Level"}));
    EXPECT_EQ(m.IdAt(v->VarView->currentIndex().row()), second);   // the first name of the list
    // With the filter off the name list narrows nothing. The count is compared with the table's
    // own, so rows a project brings with it do no harm.
    o.FilterOn = false;
    auto all = Open(o);
    EXPECT_EQ(all->Logic().rowCount(), p.Design("SELECT count(*) FROM ValuesSets").first().first().toInt());
}

TEST_F(Picker, PlainEditGoesThroughTheRulesAndTheUserLog)
{
    const int level = Var("Tank", "Level", 3, -1);
    Var("Tank", "Other", 3, -1);
    Reread();
    TVarFindOptions o;
    o.ExistLst = {"Tank.Level", "Tank.Other"};
    auto v = Open(o);
    TVarFindForm &m = v->Logic();
    const int row = m.RowOfId(level);

    // The scale typed with a decimal comma reaches the project.
    ASSERT_TRUE(m.setData(m.index(row, TVarFindForm::ColScale), "0,5", Qt::EditRole));
    // Read back from the project and not from the model, to show the value was really stored.
    EXPECT_DOUBLE_EQ(p.Design("SELECT Scale FROM ValuesSets WHERE ID=" + QString::number(level)).first().first().toDouble(), 0.5);
    // One edit takes one undo copy and enters design mode once.
    EXPECT_EQ(undo, QStringList({"Érték módosítás"}));
    EXPECT_EQ(designs, 1);
    EXPECT_EQ(UserEvents().last(), "Változó módosítás: Tank.Level");

    // A name the rules refuse: the row shows the stored name again, the reason was shown.
    const int events = int(UserEvents().size());
    p.pf.prompt.messages.clear();
    // Block Tank already has a variable called Other, so the rules refuse the rename before it is
    // stored.
    EXPECT_FALSE(m.setData(m.index(row, TVarFindForm::ColValueName), "Other", Qt::EditRole));
    EXPECT_EQ(m.data(m.index(row, TVarFindForm::ColValueName), Qt::DisplayRole).toString(), "Level");
    EXPECT_EQ(p.Design("SELECT ValueName FROM ValuesSets WHERE ID=" + QString::number(level)).first().first().toString(), "Level");
    ASSERT_EQ(p.pf.prompt.messages.size(), 1);
    EXPECT_TRUE(p.pf.prompt.messages[0].startsWith("Már létezik ezzel a névvel változó."));
    EXPECT_EQ(UserEvents().size(), events);
    // The refused edit was cancelled. A row left in edit state would carry the bad name into the
    // next change.
    EXPECT_EQ(p.dm->ValuesSetsT->State(), DataSetState::Browse);

    // A post the file refuses (a trigger standing for a lock or a broken row).
    p.dm->Connection->Execute("CREATE TRIGGER nobit BEFORE UPDATE OF BitNo ON ValuesSets BEGIN SELECT RAISE(ABORT, 'tiltott'); END");
    // Cleared so that the single message counted below can only come from this edit.
    p.pf.prompt.messages.clear();
    EXPECT_FALSE(m.setData(m.index(row, TVarFindForm::ColBitNo), "3", Qt::EditRole));
    EXPECT_EQ(m.data(m.index(row, TVarFindForm::ColBitNo), Qt::DisplayRole).toString(), "0");
    ASSERT_EQ(p.pf.prompt.messages.size(), 1);
    // The user sees the database's own reason inside the message.
    EXPECT_TRUE(p.pf.prompt.messages[0].contains("tiltott"));
    // The dataset's row has to go back as well; otherwise a later post would try to write the 3
    // again.
    EXPECT_EQ(p.dm->ValuesSetsT->FieldByName("BitNo")->AsInteger(), 0);

    // Without the administrator's right nothing is written.
    admin = 0;
    // The window has been open since before the right was withdrawn, so the check is made at each
    // edit.
    p.pf.prompt.messages.clear();
    EXPECT_FALSE(m.setData(m.index(row, TVarFindForm::ColScale), "2", Qt::EditRole));
    EXPECT_EQ(p.pf.prompt.messages, QStringList({"Ehhez nincs jogosultsága."}));
    EXPECT_DOUBLE_EQ(p.Design("SELECT Scale FROM ValuesSets WHERE ID=" + QString::number(level)).first().first().toDouble(), 0.5);
}

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, because the platform plugin is chosen there.
    // The windows then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
