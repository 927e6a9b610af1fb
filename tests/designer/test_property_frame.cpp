// The property-dialog frame through the shape dialog, opened by the
// designer's double click on a real project: editors in step, bad numbers,
// unknown codes, the closing order, the builder, placement, F1 and the jump
// target.
#include "designer/DialogFixture.h"
#include "maps/WidgetTestMain.h"
#include "common/IniFile.h"
#include "controls/BlinkShape.h"
#include "designer/HintEditForm.h"
#include "designer/PolygonFormView.h"
#include "maps/ColorSchemaForm.h"
#include "designer/ShapeFormView.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

using namespace tv;

namespace {

// Exercises the behaviour that property dialogs share, using the shape dialog as the example. Most
// tests add a shape row, open its dialog, change editors through widgets or the binder, close with
// ok or cancel and then read the stored columns. The binder holds the values while the dialog is
// open, and the row is checked after closing. Hooks such as NewVariable and OpenDocument are
// replaced so that follow-up windows can be observed without being shown.
class Frame : public tvtest::DialogFixture {
protected:
    // Gives null when the named editor is not a combo box, so a wrong name fails at its first use.
    QComboBox *combo(TPropertyFrame *d, const char *n) { return qobject_cast<QComboBox *>(d->Editor(n)); }
};

TEST_F(Frame, EditorsOnOneColumnFollowEachOtherAndBadNumbersWriteNothing)
{
    const int id = shape({{"DisplayContent", 101}, {"YIncrement", 3}});
    auto *d = open<TShapeFormView>(id);
    ASSERT_NE(d, nullptr);
    // The pipe's flow and the fill edit share CaptionValue.
    type(d->LineEdit("PipeFlowEdit"), "1");
    EXPECT_EQ(d->LineEdit("FillEdit")->text(), "1");
    // A third edit bound to the same column follows too, though only the first one was typed into.
    EXPECT_EQ(d->LineEdit("LedActiveEdit")->text(), "1");
    // Out of range and not a number: the message, the column as it was.
    for (const QString bad : {"101", "x2", "2.5"}) {
        // The three texts fail for different reasons: 101 is too large, x2 is not a number and 2.5
        // is not a whole one.
        type(d->LineEdit("FrameEdit"), bad);
        EXPECT_EQ(d->FieldError("FrameEdit"), "Érvénytelen szám: " + bad);
        // The binder still holds the 3 from the row, so a refused text never gets as far as the
        // value to be stored.
        EXPECT_EQ(d->Binder.Value("YIncrement").toInt(), 3);
    }
    type(d->LineEdit("FrameEdit"), "4");
    // A good number has to clear the message left by the last bad one.
    EXPECT_EQ(d->FieldError("FrameEdit"), "");
    ok(d);
    EXPECT_EQ(column(id, "YIncrement").toInt(), 4);
    EXPECT_EQ(column(id, "CaptionValue").toString(), "1");
}

TEST_F(Frame, UnknownCodesShowEmptyAndStay)
{
    const int id = shape({{"DisplayContent", 7}, {"Alignment", 9}, {"Rotating", "45"}});
    auto *d = open<TShapeFormView>(id);
    ASSERT_NE(d, nullptr);
    // Index -1 means nothing is selected; picking the first entry instead would change the row on
    // OK.
    EXPECT_EQ(combo(d, "ShapeList")->currentIndex(), -1);
    EXPECT_EQ(combo(d, "GradientList")->currentIndex(), -1);
    EXPECT_EQ(d->PresetGroup->checkedId(), -1);
    ok(d);
    // The empty lists must not be written back, or opening and accepting the dialog would lose
    // codes it does not know.
    EXPECT_EQ(column(id, "DisplayContent").toInt(), 7);
    EXPECT_EQ(column(id, "Alignment").toInt(), 9);
}

TEST_F(Frame, ClosingChecksEditsInOrderOneAfterAnother)
{
    const int id = shape({{"DisplayContent", 101}, {"CaptionValue", "Tank.Level"}, {"Visible", "Nincs.Ilyen"},
                          {"VarPoz", true}, {"VarXPoz", "Xx.Pos"}});
    auto *d = open<TShapeFormView>(id);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->EditRed(d->LineEdit("PipeFlowEdit"))) << "checked on showing";
    QStringList asked;
    std::function<void()> pending;
    d->NewVariable = [&](const QString &t, std::function<void()> next) {
        asked << t;
        pending = std::move(next);
    };
    ok(d);
    // The first red edit waits for its variable dialog before the next.
    EXPECT_EQ(asked, QStringList{"Tank.Level"});
    // No answer yet: the shape dialog waits with its own closing until the whole chain has run.
    EXPECT_TRUE(answers.isEmpty());
    for (int i = 0; i < 3 && pending; ++i) {
        // The continuation is moved out and pending cleared before the call, because next() may
        // store the following one; clearing afterwards would drop it. The limit of 3 stops a chain
        // that never ends.
        auto next = std::move(pending);
        pending = nullptr;
        next();
    }
    EXPECT_EQ(asked, (QStringList{"Tank.Level", "Nincs.Ilyen", "Xx.Pos"}));
    // The dialog closes as accepted although none of the three variables was made, so red edits
    // delay the closing but do not forbid it.
    EXPECT_EQ(answers, QList<bool>{true});
}

TEST_F(Frame, EllipsisOpensTheOneBuilderOnTheEditsColumn)
{
    const int id = shape({{"Rotating", "1"}});
    auto *d = open<TShapeFormView>(id);
    ASSERT_NE(d, nullptr);
    // The button's object name is that of its edit with Btn added.
    QTest::mouseClick(d->findChild<QToolButton *>("RotatingEditBtn"), Qt::LeftButton);
    TExpressionFormView *b = ExpressionFormView();
    ASSERT_TRUE(b && b->isVisible());
    EXPECT_TRUE(d->isVisible()) << "the dialog goes on";
    b->Edit1->setPlainText("2+3");
    // Accepting the builder puts its text into the edit; the row gets it only with the dialog's
    // own OK.
    b->accept();
    EXPECT_EQ(d->LineEdit("RotatingEdit")->text(), "2+3");
    // An expression without variables is valid, so the edit is not marked.
    EXPECT_FALSE(d->EditRed(d->LineEdit("RotatingEdit")));
    ok(d);
    EXPECT_EQ(column(id, "Rotating").toString(), "2+3");
}

TEST_F(Frame, PlacementTabAndHelpKeyword)
{
    const int id = shape();
    auto *d = open<TShapeFormView>(id);
    ASSERT_NE(d, nullptr);
    d->TabsW->setCurrentIndex(2);
    d->setGeometry(QRect(33, 44, 700, 560));
    QStringList opened;
    // Records the base name and reports success, so no viewer is started.
    mf->OpenDocument = [&](const QString &f) {
        opened << QFileInfo(f).completeBaseName();
        return true;
    };
    const QString topic = TMainForm::HelpTopicFile("alakzatobjektumtulajdonságok");
    // An empty topic file is enough, but it is created first so that the keyword leads to an
    // existing file.
    QDir().mkpath(QFileInfo(topic).path());
    QFile t(topic);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.close();
    QTest::keyClick(d->LineEdit("VisibleEdit"), Qt::Key_F1);
    EXPECT_EQ(opened, QStringList{"alakzatobjektumtulajdonságok"});
    cancel(d);
    // The tab is saved on Cancel too, since placement is not part of the row's data; the default
    // of -1 would reveal a missing entry.
    EXPECT_EQ(IniFile().ReadInteger("TShapeForm", "ActivePage", -1), 2);
    d = open<TShapeFormView>(id);
    EXPECT_EQ(d->TabsW->currentIndex(), 2);
    // Only the corner is compared, so the test does not depend on the size given after reopening.
    EXPECT_EQ(d->geometry().topLeft(), QPoint(33, 44));
    cancel(d);
}

TEST_F(Frame, JumpTargetFollowsTheListAndPopupChartTakesThePlainVariable)
{
    // Every variable is marked as saved so that the requery below surely finds a row to work with,
    // if the table has one.
    exec("update ValuesSets set SaveFlag=1");
    dm->SavedFieldsT->Requery();
    ASSERT_FALSE(dm->SavedFieldsT->IsEmpty());
    const int varID = int(dm->SavedFieldsT->FieldValue(0, dm->SavedFieldsT->FieldByName("ID")->Index()).toInt());
    const QString full = dm->SavedFieldsT->FieldValue(0, dm->SavedFieldsT->FieldByName("Block")->Index()).toString() +
                         "." +
                         dm->SavedFieldsT->FieldValue(0, dm->SavedFieldsT->FieldByName("ValueName")->Index()).toString();
    // The name is split at its first dot: the part before it is the block and all the rest is the
    // value name.
    addVar(varID, full.section('.', 0, 0), full.section('.', 1), 1);
    // The row starts with a chart ID that is not the variable's, so the final check can pass only
    // if OK replaced it.
    const int id = shape({{"CaptionValue", full}, {"ClickOperation", 0}, {"PopupGrafikonID", 999999}});
    auto *d = open<TShapeFormView>(id);
    ASSERT_NE(d, nullptr);
    // isHidden reads the widget's own flag, so the result does not depend on which tab is in
    // front.
    EXPECT_TRUE(d->JumpLookUp->isHidden());
    choose(d, "JumpList", "Térkép oldalra");
    EXPECT_EQ(d->JumpTargetLabelW->text(), "Térkép");
    EXPECT_FALSE(d->JumpLookUp->isHidden());
    choose(d, "JumpList", "URL megnyitása");
    EXPECT_TRUE(d->JumpLookUp->isHidden());
    EXPECT_FALSE(d->UrlMemo->isHidden());
    choose(d, "JumpList", "Felugró grafikon");
    EXPECT_EQ(d->JumpTargetLabelW->text(), "Változó");
    ok(d);
    EXPECT_EQ(column(id, "ClickOperation").toInt(), 4);
    // Nobody picked a variable: the ID comes from the plain name in CaptionValue.
    EXPECT_EQ(column(id, "PopupGrafikonID").toInt(), varID);
}

TEST_F(Frame, ASecondRowPutIntoEditIsCancelledWithTheDialog)
{
    const int id = shape();
    auto *d = open<TShapeFormView>(id);
    ASSERT_NE(d, nullptr);
    TDataSet &vs = *dm->ValuesSetsT;
    vs.First();
    ASSERT_FALSE(vs.IsEmpty());
    d->Binder2.SetDataSet(&vs);
    // Writing through the second binder is what puts the shared table into edit state.
    EXPECT_TRUE(d->Binder2.Write("Prefix", Variant("cancelled")));
    EXPECT_EQ(vs.State(), DataSetState::Edit);
    cancel(d);
    // The table outlives the dialog, so a row left in edit state would carry the cancelled text
    // into the next post.
    EXPECT_EQ(vs.State(), DataSetState::Browse);
    // The next posting of the table stores nothing of what was cancelled.
    vs.Last();
    vs.Edit();
    vs.FieldByName("Suffix")->SetAsString("s");
    vs.Post();
    // A separate query reads what is stored in the database, not what the data set holds in
    // memory.
    QSqlQuery q(dm->Connection->Database());
    q.exec("select count(*) from ValuesSets where Prefix='cancelled'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

TEST_F(Frame, HintEditorSchemaDialogAndReadOnlySwitchWorkOnTheRow)
{
    exec("insert into ColorSchema (SchemaName) values ('Első'), ('Második')");
    dm->ColorSchemaT->Requery();
    const int id = shape({{"Hint", "régi"}, {"ClickOperation", 1}});
    auto *d = open<TShapeFormView>(id);
    ASSERT_NE(d, nullptr);
    // "Súgó": a double click opens the hint editor without waiting.
    QPlainTextEdit *hint = qobject_cast<QPlainTextEdit *>(d->Editor("HintMemo"));
    d->TabsW->setCurrentIndex(0);
    // A text edit receives its mouse events on the viewport, so the double click is sent there.
    QTest::mouseDClick(hint->viewport(), Qt::LeftButton);
    auto *he = d->findChild<THintEditForm *>();
    ASSERT_TRUE(he && he->isVisible());
    he->Memo->setPlainText("új súgó");
    QTest::mouseClick(he->OkBtn, Qt::LeftButton);
    EXPECT_EQ(hint->toPlainText(), "új súgó");
    // "Színséma": the schema dialog with open(); its OK writes the schema then current.
    d->TabsW->setCurrentIndex(1);
    QTest::mouseClick(d->ColorSchemaBtn, Qt::LeftButton);
    auto *sf = d->findChild<TColorSchemaForm *>();
    ASSERT_TRUE(sf && sf->isVisible());
    // The expected ID and name are read before accepting, while the schema table still stands on
    // the row the dialog will use.
    const int schemaID = int(dm->ColorSchemaT->FieldByName("ID")->AsInteger());
    const QString schemaName = dm->ColorSchemaT->FieldByName("SchemaName")->AsString();
    sf->accept();
    EXPECT_EQ(d->Binder.Value("ColorSchema").toInt(), schemaID);
    EXPECT_EQ(d->ColorSchemaCombo->currentText(), schemaName);
    // The read-only switch: writable hides the jump list and names the target "Jogok".
    QLineEdit rights(d);
    d->ApplyReadOnlySwitch(false, &rights);
    EXPECT_TRUE(d->JumpList->isHidden());
    EXPECT_EQ(d->JumpTargetLabelW->text(), "Jogok");
    EXPECT_FALSE(rights.isHidden());
    d->ApplyReadOnlySwitch(true, &rights);
    EXPECT_FALSE(d->JumpList->isHidden());
    // The row's ClickOperation is 1, so the label returns to the map target once the jump list is
    // back.
    EXPECT_EQ(d->JumpTargetLabelW->text(), "Térkép");
    EXPECT_TRUE(rights.isHidden());
    ok(d);
    EXPECT_EQ(column(id, "Hint").toString(), "új súgó");
    EXPECT_EQ(column(id, "ColorSchema").toInt(), schemaID);
}

} // namespace

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
