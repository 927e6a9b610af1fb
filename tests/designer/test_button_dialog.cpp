// The button dialog through its real widgets, opened by the designer's
// double click on a real project: operation codes, pages, the variable's
// closing checks and the picture lines.
#include "designer/DialogFixture.h"
#include "maps/WidgetTestMain.h"
#include "designer/ButtonFormView.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>

using namespace tv;

namespace {

// Opens the button dialog on controls of type 3. The helpers only prepare rows; opening, typing
// and pressing OK come from the base fixture.
class ButtonDialog : public tvtest::DialogFixture {
protected:
    // Stores a button with plain defaults. Columns given in more take the place of the defaults,
    // as with ClickOperation 15 below.
    int button(const tvtest::Row &more = {})
    {
        return addControl(tvtest::Row{{"ControlType", "3"}, {"ClickOperation", 0}, {"Caption", ""}} + more);
    }
    // "Block.Name" of the first ValuesSets row, its scale set.
    QString variable(double scale)
    {
        exec("update ValuesSets set Scale=" + QString::number(scale) + " where ID=(select min(ID) from ValuesSets)");
        dm->ValuesSetsT->Requery();
        QSqlQuery q(dm->Connection->Database());
        q.exec("select Block, ValueName from ValuesSets order by ID limit 1");
        return q.next() ? q.value(0).toString() + "." + q.value(1).toString() : QString();
    }
};

// Choosing an operation has two effects, checked separately: the page changes at once, while the
// code reaches the database only after OK.
TEST_F(ButtonDialog, OperationsStoreTheirCodesAndShowTheirPage)
{
    struct Case {
        const char *item;
        int code;
        TButtonForm::Page page;
    } cases[] = {
        {"Info ablak megjelenítő", 1, TButtonForm::Page::Info},
        {"Vezérlő gomb, belapuló rádiógomb", 5, TButtonForm::Page::Radio},
        {"URL megnyitása", 6, TButtonForm::Page::Url},
        {"Felugró grafikon", 14, TButtonForm::Page::PopupChart},
    };
    // A new button for each case, so that no code is left over from the case before.
    for (const Case &c : cases) {
        const int id = button();
        auto *d = open<TButtonFormView>(id);
        ASSERT_NE(d, nullptr);
        choose(d, "OperationList", c.item);
        EXPECT_EQ(d->Pages->currentIndex(), int(c.page)) << c.item;
        ok(d);
        EXPECT_EQ(column(id, "ClickOperation").toInt(), c.code) << c.item;
    }
    // 15 has no item: an empty list on the control-button page, kept.
    const int id = button({{"ClickOperation", 15}});
    auto *d = open<TButtonFormView>(id);
    // No item is selected, yet OK must not write a code for that: the stored 15 comes through
    // unchanged.
    EXPECT_EQ(qobject_cast<QComboBox *>(d->Editor("OperationList"))->currentIndex(), -1);
    EXPECT_EQ(d->Pages->currentIndex(), int(TButtonForm::Page::Control));
    ok(d);
    EXPECT_EQ(column(id, "ClickOperation").toInt(), 15);
}

// Edits several fields and closes once. A refused entry does not hold up the others, and its
// column keeps the old value.
TEST_F(ButtonDialog, FieldEditsReachTheirColumns)
{
    const int id = button({{"Rotation", "0"}, {"Rights", 5}});
    auto *d = open<TButtonFormView>(id);
    ASSERT_NE(d, nullptr);
    d->TabsW->setCurrentIndex(1);
    // Clicked near the left edge, because the centre of a wide check box can lie outside the part
    // that reacts. Ticking it turns Rotation from 0 to 90.
    QTest::mouseClick(qobject_cast<QCheckBox *>(d->Editor("VerticalCheck")), Qt::LeftButton, {}, QPoint(4, 4));
    choose(d, "LayoutList", "Kép felül");
    // 101 is refused with an error on the field, so after OK Rights is still 5.
    type(d->LineEdit("RightsEdit"), "101");
    EXPECT_EQ(d->FieldError("RightsEdit"), "Érvénytelen szám: 101");
    type(d->LineEdit("BtnFejlecEdit"), "Fej");
    ok(d);
    EXPECT_EQ(column(id, "Rotation").toString(), "90");
    EXPECT_EQ(column(id, "Alignment").toInt(), 2);
    EXPECT_EQ(column(id, "Rights").toInt(), 5);
    EXPECT_EQ(column(id, "BtnFejlec").toString(), "Fej");
}

// Three closings with different outcomes: an operation that needs no variable, a variable whose
// scale is not 1, and a variable that does not exist. Only the last one reaches the new-variable
// command.
TEST_F(ButtonDialog, ClosingChecksTheVariable)
{
    // A map button clears what an earlier operation left and offers nothing.
    pf.prompt.messages.clear();   // the project's start-up notices
    int id = button({{"ClickOperation", 3}, {"CaptionValue", "Nincs.Ilyen"}, {"CaptionValueMax", "1"}});
    auto *d = open<TButtonFormView>(id);
    QStringList asked;
    // Takes the place of the command: notes the text it was given and calls next at once, so that
    // closing can go on without another dialog.
    d->NewVariable = [&](const QString &t, std::function<void()> next) {
        asked << t;
        next();
    };
    ok(d);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(pf.prompt.messages.isEmpty()) << pf.prompt.messages.join('|').toStdString();
    EXPECT_EQ(column(id, "CaptionValue").toString(), "");
    EXPECT_EQ(column(id, "CaptionValueMax").toString(), "");

    // A scaled variable: the notice, and the dialog closes.
    const QString scaled = variable(0.1);
    ASSERT_FALSE(scaled.isEmpty());
    // Enters the same variable in the memory list under its database ID. The name is split at the
    // first dot into block and variable name, so the dialog finds it and objects only to its
    // scale.
    addVar(int(dm->ValuesSetsT->FieldValue(0, dm->ValuesSetsT->FieldByName("ID")->Index()).toInt()),
           scaled.section('.', 0, 0), scaled.section('.', 1), 1);
    id = button({{"CaptionValue", scaled}});
    d = open<TButtonFormView>(id);
    d->NewVariable = [&](const QString &t, std::function<void()> next) {
        asked << t;
        next();
    };
    ok(d);
    // The whole list is compared, so a second notice would fail the test.
    EXPECT_EQ(pf.prompt.messages, QStringList{"A kiválasztott változó skálázva van. A vezérlő gomb akkor fog jól "
                                              "működni ha a skála értéke 1."});
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(answers, QList<bool>{true});

    // An unknown one: the not-found notice, then the new-variable command with its text.
    pf.prompt.messages.clear();
    id = button({{"CaptionValue", "Tank.Level"}});
    d = open<TButtonFormView>(id);
    // The unknown name is already marked red on opening, before anything is typed or checked.
    EXPECT_TRUE(d->EditRed(d->LineEdit("ControlVarEdit")));
    d->NewVariable = [&](const QString &t, std::function<void()> next) {
        asked << t;
        next();
    };
    ok(d);
    EXPECT_EQ(pf.prompt.messages,
              QStringList{"Nem található a kiválasztott változó. Így nem fog jól működni a vezérlő gomb."});
    // The list has been kept since the first dialog, so this also shows that neither earlier
    // closing asked for a new variable.
    EXPECT_EQ(asked, QStringList{"Tank.Level"});
}

TEST(ButtonPictures, Lines)
{
    EXPECT_EQ(TButtonForm::SetPictureLine("", 2, "b.png"), "\r\nb.png");
    EXPECT_EQ(TButtonForm::SetPictureLine("a.png", 2, "b.png"), "a.png\r\nb.png");
    EXPECT_EQ(TButtonForm::SetPictureLine("a.png\r\nb.png\r\nc.png", 2, "x.png"), "a.png\r\nx.png\r\nc.png");
    EXPECT_EQ(TButtonForm::SetPictureLine("", 1, "a.png"), "a.png");
    EXPECT_EQ(TButtonForm::AddPictureLine("a.png", "b.png"), "a.png\r\nb.png");
    EXPECT_EQ(TButtonForm::AddPictureLine("", "b.png"), "b.png");
}

TEST_F(ButtonDialog, PressedPictureOnAButtonWithoutPictures)
{
    const int id = button({{"ClickOperation", 5}, {"Files", ""}});
    auto *d = open<TButtonFormView>(id);
    ASSERT_NE(d, nullptr);
    // The chooser's answer has to be in place before the click, since the click asks for the file.
    pf.prompt.openFileName = pf.path("KÉPEK/le.png");
    QTest::mouseClick(d->findChild<QPushButton *>("PressedPictureBtn"), Qt::LeftButton);
    ok(d);
    EXPECT_EQ(column(id, "Files").toString(), "\r\n" + pf.path("KÉPEK/le.png"));
}

} // namespace

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
