// The property inspector on a real project and its built page: the rows a
// selection shows, edits of one and of several controls through the grid's
// real editors, one designer step each, a control on a tab sheet, a failing
// edit of several controls.
#include "DesignerFixture.h"
#include "maps/WidgetTestMain.h"
#include "designer/InspectorFormView.h"
#include "designer/actions/DesignCommands.h"
#include "designer/actions/Inspector.h"
#include "app/core/expression_builder/ExpressionForm.h"
#include <QComboBox>
#include <QToolButton>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

using namespace tv;

namespace {

// Exercises the property inspector by selecting controls, typing into the grid's real editors and
// comparing three places: the stored row, the live widget on the page and the undo table. A
// selection travels through view.Select and SyncSelectionRows, which fills the inspector's rows. A
// committed edit is then written to every selected control as one undo step, and the page is
// rebuilt from the stored rows. Tests that look at live widgets call RebuildActivePage after
// adding their controls, since the widgets are built from the rows.
class Inspector : public tvtest::DesignerFixture {
protected:
    void SetUp() override
    {
        // The base comes first, because the window is constructed on the main form and the
        // inspector logic that it sets up.
        DesignerFixture::SetUp();
        logic().Shown = true;
        window = std::make_unique<TInspectorFormView>(mf.get(), logic());
    }
    void TearDown() override
    {
        // The window was built on the main form and the logic, so it has to go before the base
        // takes those down.
        window.reset();
        DesignerFixture::TearDown();
    }
    TInspectorForm &logic() { return actions->Inspector(); }
    // Asks the tree item itself, so the answer does not depend on the window being on screen. The
    // row name must exist, as the item is used unchecked.
    bool shown(const char *row) { return !window->Item(row)->isHidden(); }
    // The selection as the overlay's release hands it over.
    void select(const QList<int> &ids)
    {
        view.Select(ids);
        // A fresh command object per call is enough, since the selection lives in the view and the
        // inspector in actions.
        TDesignCommands commands(mf.get(), *actions);
        commands.SyncSelectionRows(view.sel, true);
    }
    // Looks the widget up anew at each call. A rebuild replaces the widgets, so a pointer kept
    // from before an edit may be stale.
    QWidget *live(int id) { return qobject_cast<QWidget *>(pages->LiveControlByID(id)); }
    // Types one value into a spin editor and commits it with Enter.
    void typeInto(const char *row, const QString &text)
    {
        auto *s = qobject_cast<QSpinBox *>(window->Editor(row));
        // ASSERT only leaves this helper. The calling test goes on and fails at its own checks.
        ASSERT_NE(s, nullptr);
        s->setFocus();
        // The old value is selected so that the typed digits replace it; otherwise they would be
        // added to it.
        s->selectAll();
        QTest::keyClicks(s, text);
        QTest::keyClick(s, Qt::Key_Return);
    }
    std::unique_ptr<TInspectorFormView> window;
};

} // namespace

TEST_F(Inspector, RowsAreThoseEverySelectedControlShares)
{
    const int text = addControl({{"ControlType", "1"}});
    const int value = addControl({{"ControlType", "4"}});
    const int shape = addControl({{"ControlType", "2"}});
    const int gauge = addControl({{"ControlType", "7"}});
    const int bar = addControl({{"ControlType", "5"}});
    const int button = addControl({{"ControlType", "3"}});
    const int chart = addControl({{"ControlType", "8"}});
    // One selection per case, with rows that must be visible and rows that must not. An empty
    // alignment or xIncrement means the title of that row is not checked. The order inside sel
    // matters: {text, shape} and {shape, text} expect different alignment titles.
    struct Case {
        QList<int> sel;
        QStringList visible, hidden;
        QString alignment, xIncrement;
    } cases[] = {
        {{text, value}, {"InspectorFontName", "InspectorBold", "InspectorWidth"}, {"InspectorDecimals", "InspectorID"},
         "Igazítás", "Skála szélesség"},
        {{value}, {"InspectorDecimals", "InspectorEloTag", "InspectorMinimum"}, {"InspectorSectors"}, "Igazítás", ""},
        {{gauge, bar}, {"InspectorSectors", "InspectorSectorColorMed", "InspectorSectorLo", "InspectorMajorTicks",
                        "InspectorXIncrement"},
         {"InspectorStartAngle", "InspectorEndAngle", "InspectorPointerType"}, "Igazítás", "Skála szélesség"},
        // The alignment row follows the last selected control, whatever the others say.
        {{text, shape}, {"InspectorAlignment", "InspectorNoFrame"}, {"InspectorFontName", "InspectorSebesseg"},
         "Gradiens mód", ""},
        {{shape, text}, {"InspectorAlignment"}, {"InspectorReverse"}, "Igazítás", ""},
        {{chart}, {"InspectorYMinimum", "InspectorFixToresPont", "InspectorXIncrement"}, {"InspectorAlignment"}, "",
         "X növekmény"},
        {{button}, {"InspectorFiles", "InspectorFejlec", "InspectorClickOperation"}, {"InspectorSectors"}, "", ""},
    };
    for (const Case &c : cases) {
        select(c.sel);
        for (const QString &r : c.visible)
            EXPECT_TRUE(shown(r.toLatin1())) << r.toStdString() << " for " << c.sel.size();
        for (const QString &r : c.hidden)
            EXPECT_FALSE(shown(r.toLatin1())) << r.toStdString() << " for " << c.sel.size();
        if (!c.alignment.isEmpty())
            EXPECT_EQ(window->Item("InspectorAlignment")->text(0), c.alignment);
        if (!c.xIncrement.isEmpty())
            EXPECT_EQ(window->Item("InspectorXIncrement")->text(0), c.xIncrement);
    }
    // The click operations: the button's list for a button, the general list otherwise.
    const auto items = [this] {
        QStringList l;
        // The list depends on the selection, so it is read from the editor again at each call.
        auto *box = qobject_cast<QComboBox *>(window->Editor("InspectorClickOperation"));
        for (int i = 0; i < box->count(); ++i)
            l << box->itemText(i);
        return l;
    };
    select({button});
    EXPECT_TRUE(items().contains("Legördülő menüs beállító"));
    // The same row now offers other items. The button's entry must be gone, which shows that the
    // list was replaced and not extended.
    select({text});
    EXPECT_TRUE(items().contains("Felugró grafikon"));
    EXPECT_FALSE(items().contains("Legördülő menüs beállító"));
}

TEST_F(Inspector, WidthOfThreeControlsIsOneStepAndOneUndo)
{
    // The Zorder values 3, 1, 2 differ from the order of creation and of selection, so a rebuild
    // that followed either of those would be noticed.
    const int a = addControl({{"Xpoz", 10}, {"Width", 60}, {"Zorder", 3}});
    const int b = addControl({{"Xpoz", 100}, {"Width", 70}, {"Zorder", 1}});
    const int c = addControl({{"Xpoz", 200}, {"Width", 80}, {"Zorder", 2}});
    pages->RebuildActivePage(true);
    select({a, b, c});
    auto *width = qobject_cast<QSpinBox *>(window->Editor("InspectorWidth"));
    EXPECT_EQ(width->value(), 0) << "differing widths show empty";
    // Counted after the set-up, so the difference is due to the edit alone.
    const int levels = scalar("select count(*) from UndoDb.UndoLevel");
    typeInto("InspectorWidth", "120");
    for (int id : {a, b, c}) {
        EXPECT_EQ(column(id, "Width").toInt(), 120);
        ASSERT_NE(live(id), nullptr);
        EXPECT_EQ(live(id)->width(), 120) << "rebuilt";
    }
    EXPECT_EQ(scalar("select count(*) from UndoDb.UndoLevel"), levels + 1);
    EXPECT_EQ(scalar("select count(*) from UndoDb.UndoLevel where Operation='Tulajdonság módosítása: Width'"), 1);
    // The stacking order stays that of Zorder.
    const QObjectList kids = live(a)->parentWidget()->children();
    EXPECT_LT(kids.indexOf(live(b)), kids.indexOf(live(c)));
    EXPECT_LT(kids.indexOf(live(c)), kids.indexOf(live(a)));
    EXPECT_EQ(view.sel.IDs(), QList<int>({a, b, c})) << "the rebuilt controls stay selected";
    EXPECT_EQ(width->value(), 120);

    // A single undo must bring back three different widths, 60, 70 and 80, so the step has to
    // remember each control's own value.
    mf->UndoBtnClick();
    EXPECT_EQ(column(a, "Width").toInt(), 60);
    EXPECT_EQ(column(b, "Width").toInt(), 70);
    EXPECT_EQ(column(c, "Width").toInt(), 80);
    EXPECT_EQ(live(b)->width(), 70);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Inspector, OneControlTextAppliesWhenCommittedAndShowsStoredRowAfterUndo)
{
    const int a = addControl({{"Caption", "régi"}});
    pages->RebuildActivePage(true);
    select({a});
    // The pointer is kept through the edit and the undo, so the final check also shows that the
    // same editor is refilled.
    auto *hint = qobject_cast<QLineEdit *>(window->Editor("InspectorHint"));
    ASSERT_NE(hint, nullptr);
    const int levels = scalar("select count(*) from UndoDb.UndoLevel");
    hint->setFocus();
    QTest::keyClicks(hint, "sugo");
    // A write per key would also leave four undo levels for the four letters; the count below
    // allows one.
    EXPECT_EQ(column(a, "Hint").toString(), "") << "not per keystroke";
    QTest::keyClick(hint, Qt::Key_Return);
    EXPECT_EQ(column(a, "Hint").toString(), "sugo");
    EXPECT_EQ(scalar("select count(*) from UndoDb.UndoLevel"), levels + 1);
    mf->UndoBtnClick();
    EXPECT_EQ(hint->text(), "") << "the grid shows the stored row after the undo";
}

TEST_F(Inspector, ControlOnATabSheetIsStoredNotRebuilt)
{
    // A text control with ControlType2 2 is a page control, and the lines of its Caption are its
    // tabs, here two. The second control sits on the first tab through ParentID and
    // ParentPageIndex 0.
    const int pc = addControl({{"Xpoz", 400}, {"Width", 300}, {"Height", 200}, {"ControlType2", 2},
                               {"Caption", "Egy\nKettő"}});
    const int inTab = addControl({{"Xpoz", 10}, {"Width", 50}, {"ParentID", pc}, {"ParentPageIndex", 0}});
    pages->RebuildActivePage(true);
    QWidget *before = live(inTab);
    ASSERT_NE(before, nullptr);
    select({inTab});
    typeInto("InspectorWidth", "90");
    EXPECT_EQ(column(inTab, "Width").toInt(), 90);
    // The same widget with its old width of 50 shows that the page was left alone, while the row
    // already says 90. The new width appears on the page only when it is next built.
    EXPECT_EQ(live(inTab), before);
    EXPECT_EQ(before->width(), 50);
}

TEST_F(Inspector, FailingEditOfSeveralControlsChangesNothing)
{
    const int a = addControl({{"Width", 60}});
    const int b = addControl({{"Width", 70}});
    const int c = addControl({{"Width", 80}});
    pages->RebuildActivePage(true);
    QWidget *liveA = live(a);
    // The first control is written last (the edit goes from the last selected).
    exec("create trigger RefuseWidth before update of Width on Controls when new.ID=" + QString::number(a) +
         " begin select raise(abort, 'refused width'); end");
    select({a, b, c});
    const int level = mf->UndoLevel;
    typeInto("InspectorWidth", "120");
    EXPECT_EQ(column(a, "Width").toInt(), 60);
    EXPECT_EQ(column(b, "Width").toInt(), 70);
    EXPECT_EQ(column(c, "Width").toInt(), 80);
    // The pointer is compared because a rebuild would have created another widget for a.
    EXPECT_EQ(live(a), liveA) << "nothing rebuilt";
    EXPECT_EQ(live(c)->width(), 80);
    // A refused edit must not leave an empty step behind, or the next undo would appear to do
    // nothing.
    EXPECT_EQ(mf->UndoLevel, level);
    ASSERT_FALSE(errors.isEmpty());
    // The error is headed by the title the undo step would have had, followed by the database's
    // message.
    EXPECT_TRUE(errors.last().startsWith("Tulajdonság módosítása: Width: ")) << errors.last().toStdString();
    EXPECT_EQ(qobject_cast<QSpinBox *>(window->Editor("InspectorWidth"))->value(), 0) << "the stored values again";
}

TEST_F(Inspector, BuilderOpensInOneItemModeForCaptionsAndAppliesOnOk)
{
    const int a = addControl({{"Caption", "x"}, {"Visible", "1"}});
    pages->RebuildActivePage(true);
    select({a});
    QList<bool> onlyOne;
    QString answer = "B.y";
    bool accept = true;
    // Takes the place of showing the expression builder: it notes the mode, puts in the answer and
    // closes at once. It captures local variables by reference, so it must be removed before the
    // test returns.
    SetExpressionFormShow([&](TExpressionForm &form, std::function<void(bool)> closed) {
        onlyOne << form.OnlyOne;
        form.Text = answer;
        closed(accept);
    });
    // Presses the small button inside the row's editor, which opens the builder for that property.
    const auto dots = [this](const char *row) {
        QToolButton *b = window->Editor(row)->findChild<QToolButton *>();
        EXPECT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    };
    dots("InspectorCaption");
    dots("InspectorVisible");
    // A caption takes a single item, so its builder opens with OnlyOne set. Visible takes a whole
    // expression and opens without it.
    EXPECT_EQ(onlyOne, QList<bool>({true, false}));
    EXPECT_EQ(column(a, "Caption").toString(), "B.y");
    EXPECT_EQ(column(a, "Visible").toString(), "B.y");
    EXPECT_EQ(scalar("select count(*) from UndoDb.UndoLevel where Operation like 'Tulajdonság módosítása: %'"), 2);
    // The handler reads accept and answer when it is called, so changing them here turns the next
    // call into a cancelled one.
    accept = false;
    answer = "C.z";
    dots("InspectorBlink");
    // The builder's text had already become "C.z", so the empty column shows that a refused result
    // is dropped.
    EXPECT_EQ(column(a, "Blink").toString(), "");
    // The checks since the handler was set are all EXPECT, so this reset is reached even after a
    // failure. An ASSERT in between could return early and leave a handler with dead references.
    SetExpressionFormShow({});
}

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
