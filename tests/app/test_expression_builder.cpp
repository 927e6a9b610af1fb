// The expression builder through its real window on a real project: live
// evaluation against the variables, insertions, "Vissza", the single-name
// mode, the filter row kept in the ini file, EditExpression's edit without a
// post, the new-variable command a red text starts, and the expression edits.
#include "app/core/MainForm.h"
#include "app/core/events/EventSettings.h"
#include "app/core/expression_builder/ExpressionForm.h"
#include "app/ui/Application.h"
#include "app/ui/expression_builder/ExpressionFormView.h"
#include "common/IniFile.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "support/MainWindowProject.h"
#include "support/TestEnv.h"
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tv;

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// QString, which the two macros open and close when Qt is built inside one. With it a failed
// comparison prints the quoted text instead of a list of characters.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

const QString Var0 = QStringLiteral("Block1.Érték_0");   // the variable of a new project

// Typed key by key; characters beyond ASCII as key events carrying their text.
void KeyText(QWidget *w, const QString &text)
{
    // Var0 holds accented letters, so both branches are used by nearly every test here: "B" goes
    // through keyClick as a char, while "É" does not fit that overload and is sent as an unknown
    // key whose text the edit inserts.
    for (QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Only pure red counts. The caller picks the role the widget paints its text with: Text for the
// edits, WindowText for the labels.
bool ShownRed(const QWidget *w, QPalette::ColorRole role) { return w->palette().color(role) == QColor(255, 0, 0); }

// The text must match the whole item, trailing blanks included, as in "sqrt(x) ". The failed
// assertion leaves only this helper, not the test that called it, and it needs the void return
// type.
void DoubleClick(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    // visualItemRect is in viewport coordinates, so an item scrolled out of view would put the
    // click outside the viewport and no item would get it.
    list->scrollToItem(found.first());
    const QRect r = list->visualItemRect(found.first());
    // a real double click: the first click selects, the second one double-clicks
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

void DoubleClickRow(QTableView *view, int row)
{
    // The row is counted in the model the view shows, so it is a position after filtering. Column
    // 1 only supplies a cell to click on.
    const QModelIndex ix = view->model()->index(row, 1);
    view->scrollTo(ix);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(ix).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(ix).center());
}

struct Builder : ::testing::Test {
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject p;
    QList<QPair<QString, QString>> newVariables;   // Block, ValueName the variable dialog got

    void SetUp() override
    {
        p.Start();
        InstallExpressionBuilder();
        // Stands in for the variable dialog: it notes the current row of NewValuesT at the moment
        // the dialog would open, then reports at once that it was closed without acceptance. The
        // tests can therefore check what was prepared without a second window waiting for input.
        p.mf->NewValueForm = [this](bool, std::function<void(bool)> closed) {
            newVariables << qMakePair(Dm->NewValuesT->FieldByName("Block")->AsString(),
                                      Dm->NewValuesT->FieldByName("ValueName")->AsString());
            closed(false);
        };
        // The expected results below rest on this value: 21.5 * 2 gives 43, 21.5 > 20 gives 1, and
        // 21.5 * 2 - 3 gives 40.
        p.mf->Vars->GetVarByName(Var0)->Value = 21.5;
        // With this login a red text may start the new-variable command; the test of that command
        // later logs in with 90 to show the refusal.
        p.LogIn(100);
    }
    void TearDown() override { p.Stop(); }


    // Runs EditExpression with `act` working the open window; the window is
    // closed with "Mégse" when `act` leaves it open.
    bool Run(TDataSet *ds, const QString &field, bool onlyOne, const std::function<void(TExpressionFormView &)> &act)
    {
        // The callback writes to these two locals by reference, so the window must be closed
        // before Run returns. EditExpression comes back while the window is still open, which is
        // why `act` can work it afterwards.
        bool ok = false, closed = false;
        EditExpression(ds, field, onlyOne, [&](bool r) {
            ok = r;
            closed = true;
        });
        TExpressionFormView &v = *ExpressionFormView();
        EXPECT_TRUE(v.isVisible());
        act(v);
        if (v.isVisible())
            v.reject();
        // The answer must have arrived by now, whether `act` closed the window or the reject above
        // did. The result is what the callback got: true after "OKÉ", false after "Mégse".
        EXPECT_TRUE(closed);
        return ok;
    }
    static void Type(TExpressionFormView &v, const QString &text)
    {
        // Emptied and filled through key events, as a user would do it, so the live evaluation
        // runs on the way and the checks see its state after the last key. An empty text just
        // leaves the edit cleared.
        v.Edit1->selectAll();
        QTest::keyClick(v.Edit1, Qt::Key_Delete);
        KeyText(v.Edit1, text);
    }
};

TEST_F(Builder, EvaluatesLiveAndEditsTheFieldWithoutPosting)
{
    TDataSet &settings = *Dm->SettingsT;
    const bool ok = Run(&settings, "AcknoledgeEvent", false, [&](TExpressionFormView &v) {
        EXPECT_EQ(v.windowTitle(), "Képlet építő");
        Type(v, Var0 + " * 2");
        EXPECT_EQ(v.ErrLine->text(), "OK: 43");
        EXPECT_FALSE(ShownRed(v.Edit1, QPalette::Text));
        EXPECT_TRUE(v.ErrLine->font().bold());
        Type(v, "Nincs.Ilyen + 1");
        EXPECT_TRUE(ShownRed(v.Edit1, QPalette::Text));
        EXPECT_TRUE(ShownRed(v.ErrLine, QPalette::WindowText));
        EXPECT_FALSE(v.ErrLine->text().isEmpty());
        EXPECT_FALSE(v.ErrLine->text().startsWith("OK"));
        // sv_Hour >= 0 holds at any time of day, so the result depends only on 21.5 > 20 and stays
        // 1 whenever the test runs.
        Type(v, "(sv_Hour >= 0) & (" + Var0 + " > 20)");
        EXPECT_EQ(v.ErrLine->text(), "OK: 1");
        QTest::mouseClick(v.cyBitBtn1, Qt::LeftButton);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(settings.State(), DataSetState::Edit);   // edited, not posted
    EXPECT_EQ(settings.FieldByName("AcknoledgeEvent")->AsString(), "(sv_Hour >= 0) & (" + Var0 + " > 20)");
    // Asked from the database itself, past the dataset's edit buffer: the stored row must still be
    // empty while the field already shows the new text.
    EXPECT_TRUE(Dm->Connection->ScalarValue("SELECT AcknoledgeEvent FROM Settings").toString().isEmpty());
    // Drops the edit, so that the Browse state checked after "Mégse" can only mean that this
    // second window did not start an edit.
    settings.Cancel();

    // "Mégse" stores nothing; a field the dataset lacks opens nothing
    EXPECT_FALSE(Run(&settings, "AcknoledgeEvent", false, [&](TExpressionFormView &v) { Type(v, "1+1"); }));
    EXPECT_EQ(settings.State(), DataSetState::Browse);
    // Collects the answers in the order they come. A refused request must still call back with
    // false, otherwise its caller would wait for good.
    QList<bool> answers;
    EditExpression(&settings, "NincsIlyenMezo", false, [&](bool r) { answers << r; });
    EditExpression(nullptr, "AcknoledgeEvent", false, [&](bool r) { answers << r; });
    EXPECT_EQ(answers, QList<bool>({false, false}));
    EXPECT_FALSE(ExpressionFormView()->isVisible());

    // One builder: a second request while it is open is answered at once
    EditExpression(&settings, "AcknoledgeEvent", false, [&](bool r) { answers << r; });
    ASSERT_TRUE(ExpressionFormView()->isVisible());
    EditExpressionText("1", false, [&](bool r, const QString &) { answers << r; });
    EXPECT_EQ(answers, QList<bool>({false, false, false}));
    // Closing the first window delivers its own answer, the fourth false. The refused second
    // request had neither closed it nor used up its callback.
    ExpressionFormView()->reject();
    EXPECT_EQ(answers, QList<bool>({false, false, false, false}));
}

TEST_F(Builder, AcknowledgementConditionIsEditedInTheBuilder)
{
    // The window is opened by the settings page here, not by Run, so the test fetches it itself
    // and has to close it with the button.
    p.mf->EventSettings()->NyugtazasFeltetelDblClick();
    TExpressionFormView &v = *ExpressionFormView();
    ASSERT_TRUE(v.isVisible());
    Type(v, "sv_Alarmed = 0");
    QTest::mouseClick(v.cyBitBtn1, Qt::LeftButton);
    EXPECT_EQ(Dm->SettingsT->FieldByName("AcknoledgeEvent")->AsString(), "sv_Alarmed = 0");
    Dm->SettingsT->Cancel();
}

TEST_F(Builder, DoubleClicksInsertAtTheCaretAndVisszaRemovesTheLastToken)
{
    struct Case {
        // `item` is the exact list text and `inserted` what a double click puts in; empty means
        // the text must stay "ab". Function arguments are dropped but their commas stay, so
        // iff(cond,x,y) becomes iff(,,). The "max(x,y...)" entry is expected to go in unchanged.
        const char *list, *item, *inserted;
    } cases[] = {
        {"Operators", "^ hatvány", "^"},
        {"Operators", "Logikai műveletek", ""},
        {"Operators", "xor", ""},
        {"Operators", "bxor xor", ""},
        {"Operators", ">> jobbra léptet", ">>"},
        {"FuncList", "sqrt(x) ", "sqrt()"},
        {"FuncList", "iff(cond,x,y) (if cond = true then result = x else result = y) ", "iff(,,)"},
        {"FuncList", "min(x,y,...)", "min(,,)"},
        {"FuncList", "max(x,y...)", "max(x,y...)"},
        {"FuncList", "lg(x) (log base 10) ", "lg()"},
        {"SysVars", "sv_Second", "sv_Second"},
    };
    // One press on "Vissza" turns `text` into `left`. "b12" goes as one name and leaves the blank
    // before it; "a + " loses the operator with its blanks; "1," and "*(" go together; "Hő.Fok" is
    // one name, dot and accent included. An empty text stays empty.
    struct Back {
        const char *text, *left;
    } backs[] = {{"a + b12", "a + "}, {"a + ", "a"}, {"sum(1,", "sum("}, {"", ""}, {"Hő.Fok", ""}, {"x*(", "x"}};
    Run(Dm->SettingsT, "AcknoledgeEvent", false, [&](TExpressionFormView &v) {
        for (const Case &c : cases) {
            Type(v, "ab");
            // the caret between a and b, b selected: the selection is not replaced
            QTextCursor cur = v.Edit1->textCursor();
            cur.setPosition(1);
            // The anchor stays at 1 while the position moves to 2. The expected "a^b" thus shows
            // that the insertion goes in at the start of the selection, not at its moving end,
            // where it would give "ab^".
            cur.setPosition(2, QTextCursor::KeepAnchor);
            v.Edit1->setTextCursor(cur);
            DoubleClick(v.findChild<QListWidget *>(c.list), QString::fromUtf8(c.item));
            const QString ins = QString::fromUtf8(c.inserted);
            EXPECT_EQ(v.Edit1->toPlainText(), ins.isEmpty() ? QString("ab") : "a" + ins + "b") << c.item;
        }
        for (const Back &b : backs) {
            Type(v, QString::fromUtf8(b.text));
            QTest::mouseClick(v.cyBitBtn4, Qt::LeftButton);
            EXPECT_EQ(v.Edit1->toPlainText(), QString::fromUtf8(b.left)) << b.text;
        }
        EXPECT_TRUE(v.cyBitBtn4->isDefault());
    });
}

TEST_F(Builder, SingleNameModeAndListsAfterEachShow)
{
    // Written before the PLC list is built, so that the list of system names has a life sign entry
    // to show for Var0.
    Dm->Connection->Execute("UPDATE ValuesSets SET LifeSign = 5");
    p.mf->CreatePLCList();
    ASSERT_FALSE(p.mf->PlcList.isEmpty());
    // Lives outside the loop so the second show can be compared with the first. That second pass
    // runs in the single-name mode.
    QStringList first;
    for (int show = 0; show < 2; ++show)
        Run(Dm->SettingsT, "AcknoledgeEvent", show == 1, [&](TExpressionFormView &v) {
            QStringList items;
            for (int i = 0; i < v.SysVars->count(); ++i)
                items << v.SysVars->item(i)->text();
            EXPECT_EQ(items.size(), 17);   // 15 names, one PLC, one life sign
            EXPECT_TRUE(items.contains("eletjel." + Var0));
            EXPECT_TRUE(items.contains("sv_PlcError.DEMO"));
            if (show == 0) {
                first = items;
                EXPECT_TRUE(v.Operators->isEnabled() && v.FuncList->isEnabled() && v.FunctionsLabel->isEnabled());
                // Leaves only the lambda; Run then closes the window and the loop goes on to the
                // second show.
                return;
            }
            EXPECT_EQ(items, first);   // the second show adds nothing twice
            EXPECT_FALSE(v.Operators->isEnabled() || v.OperatorsLabel->isEnabled() || v.FuncList->isEnabled());
            Type(v, "valami + 1");
            // The list is disabled in this mode, so the double click must leave the typed text as
            // it was.
            DoubleClick(v.Operators, "+");
            EXPECT_EQ(v.Edit1->toPlainText(), "valami + 1");
            ASSERT_GE(v.VarView->model()->rowCount(), 1);
            DoubleClickRow(v.VarView, 0);
            EXPECT_EQ(v.Edit1->toPlainText(), Var0);   // the name replaces the text
        });
}

TEST_F(Builder, FilterRowFiltersAtOnceAndIsKeptInTheIniFile)
{
    TDataSet &vs = *Dm->ValuesSetsT;
    // Two variables in block "Kazan" join the project's own one, which makes the three rows the
    // unfiltered view must show.
    for (const char *name : {"Szint", "Nyomas"}) {
        vs.Append();
        vs.FieldByName("PlcID")->SetValue(Dm->Connection->ScalarValue("SELECT MIN(ID) FROM Plc"));
        vs.FieldByName("Block")->SetAsString("Kazan");
        vs.FieldByName("ValueName")->SetAsString(name);
        vs.FieldByName("FCode")->SetAsInteger(3);
        vs.FieldByName("TypeI")->SetAsInteger(3);
        // Gives the two variables different words: 10 for Szint, 11 for Nyomas.
        vs.FieldByName("WordNo")->SetAsInteger(name[0] == 'S' ? 10 : 11);
        vs.Post();
    }
    Run(&vs, "Expression", false, [&](TExpressionFormView &v) {
        EXPECT_EQ(v.VarView->model()->rowCount(), 3);
        QLineEdit *block = v.findChild<QLineEdit *>("FilterBlock");
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->placeholderText(), "Írj be egy szűrőt");
        // The lower-case "kaz" must find "Kazan", so case does not matter. It leaves Szint and
        // Nyomas; "ny" in the second box then leaves Nyomas alone, because a row has to satisfy
        // both boxes.
        QTest::keyClicks(block, "kaz");
        EXPECT_EQ(v.VarView->model()->rowCount(), 2);
        QTest::keyClicks(v.findChild<QLineEdit *>("FilterValueName"), "ny");
        ASSERT_EQ(v.VarView->model()->rowCount(), 1);
        EXPECT_EQ(v.VarView->model()->index(0, TVarViewModel::ColPlc).data().toString(), "DEMO");
        EXPECT_EQ(v.VarView->model()->index(0, TVarViewModel::ColTypeI).data().toString().isEmpty(), false);
    });
    // Read after Run has closed the window, by which time the filter must be in the ini file.
    EXPECT_EQ(IniFile().ReadString("TExpressionForm", "VarView.FilterRow.Block"), "kaz");

    // a new run of the program shows the builder with the same filter
    p.Stop();
    p.Start();
    // The dataset is taken from Dm again, since `vs` was bound before the restart.
    Run(Dm->ValuesSetsT, "Expression", false, [&](TExpressionFormView &v) {
        EXPECT_EQ(v.findChild<QLineEdit *>("FilterValueName")->text(), "ny");
        EXPECT_EQ(v.VarView->model()->rowCount(), 1);
        // Emptying both boxes must bring all three rows back at once, and the check after the
        // close expects the kept filter to be empty too.
        v.findChild<QLineEdit *>("FilterValueName")->clear();
        v.findChild<QLineEdit *>("FilterBlock")->clear();
        EXPECT_EQ(v.VarView->model()->rowCount(), 3);
    });
    EXPECT_EQ(IniFile().ReadString("TExpressionForm", "VarView.FilterRow.Block"), "");
}

TEST_F(Builder, RedTextStartsTheNewVariableCommandOnClose)
{
    // after "OKÉ", after "Mégse", and from the window's own button
    Run(Dm->SettingsT, "AcknoledgeEvent", false, [&](TExpressionFormView &v) {
        Type(v, "Kazan.Homerseklet > 80");
        QTest::mouseClick(v.cyBitBtn1, Qt::LeftButton);
    });
    // The text was taken into the field although it was red, so the edit is dropped before the
    // next window opens.
    Dm->SettingsT->Cancel();
    Run(Dm->SettingsT, "AcknoledgeEvent", false, [&](TExpressionFormView &v) { Type(v, "Pumpa"); });
    // A name with a dot is split into block and value name. "Pumpa" has no dot, and its block is
    // expected to be "Block1".
    EXPECT_EQ(newVariables, (QList<QPair<QString, QString>>{{"Kazan", "Homerseklet"}, {"Block1", "Pumpa"}}));
    Run(Dm->SettingsT, "AcknoledgeEvent", false, [&](TExpressionFormView &v) {
        Type(v, Var0 + " + 1");   // valid: closing starts nothing
        QTest::mouseClick(v.cyBitBtn3, Qt::LeftButton);   // "Új változó" does
    });
    EXPECT_EQ(newVariables.size(), 3);
    EXPECT_EQ(newVariables.last(), qMakePair(QString("Block1"), QString("Érték_0")));

    // a non-administrator's red text starts nothing; the text is still taken
    p.LogIn(90);
    Run(Dm->SettingsT, "AcknoledgeEvent", false, [&](TExpressionFormView &v) {
        Type(v, "Kazan.Uj");
        QTest::mouseClick(v.cyBitBtn1, Qt::LeftButton);
    });
    EXPECT_EQ(newVariables.size(), 3);
    EXPECT_EQ(Dm->SettingsT->FieldByName("AcknoledgeEvent")->AsString(), "Kazan.Uj");
    Dm->SettingsT->Cancel();
}

TEST_F(Builder, OpenedFromTheVariableDialogItsRowKeepsTheText)
{
    // the variable dialog edits a copy of the variable in NewValuesT
    TDataSet &nv = *Dm->NewValuesT;
    // Leaves an unposted row in NewValuesT, the same dataset in which the new-variable command
    // prepares its row. The test checks that the two do not overwrite each other.
    nv.Append();
    CopyRecordFields(nv, *Dm->ValuesSetsT);
    // These values differ from the copied variable, so a row rebuilt from ValuesSetsT could not
    // pass for the dialog's own row afterwards.
    nv.FieldByName("ValueName")->SetAsString("Szerkesztett");
    nv.FieldByName("LongName")->SetAsString("A szerkesztett változó");
    const QString expression = "Tartaly.Szint * 2";
    const bool ok = Run(&nv, "Expression", false, [&](TExpressionFormView &v) {
        Type(v, expression);
        QTest::mouseClick(v.cyBitBtn1, Qt::LeftButton);
    });
    EXPECT_TRUE(ok);
    // the new variable was prepared apart ...
    EXPECT_EQ(newVariables, (QList<QPair<QString, QString>>{{"Tartaly", "Szint"}}));
    // ... and the dialog's row is back, with the builder's text in it
    EXPECT_EQ(nv.State(), DataSetState::Insert);
    EXPECT_EQ(nv.FieldByName("ValueName")->AsString(), "Szerkesztett");
    EXPECT_EQ(nv.FieldByName("LongName")->AsString(), "A szerkesztett változó");
    // Still the copied block and not "Tartaly", which belongs to the variable prepared from the
    // text.
    EXPECT_EQ(nv.FieldByName("Block")->AsString(), "Block1");
    EXPECT_EQ(nv.FieldByName("Expression")->AsString(), expression);
    // After the post exactly one record may remain: the row prepared for the new variable must not
    // be left behind in the dataset.
    nv.Post();
    EXPECT_EQ(nv.RecordCount(), 1);
}

TEST_F(Builder, OpenedOnTheVariableGridItsRowKeepsTheText)
{
    // the grid's current row is not the newest variable, which the new one copies
    TDataSet &vs = *Dm->ValuesSetsT;
    // Kept to find the row again and to prove that the command brings the cursor back to it.
    const int first = int(vs.FieldByName("ID")->AsInteger());
    vs.Append();
    vs.FieldByName("PlcID")->SetValue(Dm->Connection->ScalarValue("SELECT MIN(ID) FROM Plc"));
    vs.FieldByName("Block")->SetAsString("Uj");
    vs.FieldByName("ValueName")->SetAsString("Legutobbi");
    vs.FieldByName("FCode")->SetAsInteger(3);
    vs.FieldByName("WordNo")->SetAsInteger(7);
    vs.Post();
    // Append and Post made "Legutobbi" the newest variable; this moves the cursor away from it, so
    // the edited row and the newest row differ.
    ASSERT_TRUE(vs.Locate("ID", first));
    Run(&vs, "Expression", false, [&](TExpressionFormView &v) {
        Type(v, "Kazan.Nyomas");
        QTest::mouseClick(v.cyBitBtn1, Qt::LeftButton);
    });
    EXPECT_EQ(newVariables, (QList<QPair<QString, QString>>{{"Kazan", "Nyomas"}}));
    EXPECT_EQ(vs.FieldByName("ID")->AsInteger(), first);
    EXPECT_EQ(vs.FieldByName("Expression")->AsString(), "Kazan.Nyomas");
    vs.Cancel();
    // The text must not have landed in the newest variable either; this is asked from the database
    // after the edit was cancelled.
    EXPECT_TRUE(Dm->Connection->ScalarValue("SELECT Expression FROM ValuesSets WHERE ValueName = 'Legutobbi'")
                    .toString()
                    .isEmpty());
}

TEST_F(Builder, ExpressionEditsShowTheOutcome)
{
    // `red` is the expected outcome and `label` the exact text for a good one. Error texts are not
    // pinned down, only that there is one and that it does not start with "OK".
    struct Case {
        QString text;
        bool red;
        QString label;   // empty: only checked not to start with "OK"
    } cases[] = {
        {Var0, false, "OK: 21.5  " + p.mf->Vars->GetVarByName(Var0)->Info()},
        {Var0 + " * 2 - 3", false, "OK: 40  " + p.mf->Vars->GetVarByName(Var0)->Info()},   // the first name
        {"", false, "OK: 0"},
        {"Nincs.Ilyen", true, ""},
        {"(1 +", true, ""},
    };
    QLineEdit edit;
    QLabel label;
    for (const Case &c : cases) {
        edit.setText(c.text);
        EXPECT_EQ(CheckExpressionEdit(&edit, &label), c.red) << c.text.toStdString();
        // The outcome can be asked again from the edit alone and must agree with what the check
        // returned.
        EXPECT_EQ(ExpressionEditRed(&edit), c.red);
        EXPECT_EQ(ShownRed(&edit, QPalette::Text), c.red);
        EXPECT_EQ(ShownRed(&label, QPalette::WindowText), c.red);
        EXPECT_TRUE(label.font().bold());
        if (c.red) {
            EXPECT_FALSE(label.text().isEmpty());
            EXPECT_FALSE(label.text().startsWith("OK")) << label.text().toStdString();
        } else {
            EXPECT_EQ(label.text(), c.label);
        }
    }
    edit.setText("Nincs.Ilyen");
    EXPECT_TRUE(CheckExpressionEdit(&edit));   // without a label

    // any text gives an outcome, never a failure of the program
    for (const QString &text : {QString("\""), QString("'; DROP TABLE ValuesSets; --"), QString("(((((("),
                                QString("sv_PlcError."), QString("eletjel."), QString("1/0"), QString("\t\r\n"),
                                QString(5000, '9'), QString("x") + QChar(0) + "y", QString("%s%n")}) {
        // Some of these may be valid and some not, so neither colour nor wording is checked, only
        // that the label says something.
        edit.setText(text);
        CheckExpressionEdit(&edit, &label);
        EXPECT_FALSE(label.text().isEmpty()) << text.left(40).toStdString();
    }
    // The new project's single variable must still be there, so the text with DROP TABLE was not
    // run as a statement.
    EXPECT_EQ(Dm->Connection->ScalarValue("SELECT COUNT(*) FROM ValuesSets").toInt(), 1);
}

} // namespace

int main(int argc, char **argv)
{
    // Widgets need an application object before the first one is built, so main is written out
    // here. It lives until all tests have run.
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
