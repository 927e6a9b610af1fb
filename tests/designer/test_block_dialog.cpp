// The block paste dialog through its real widgets: the menu item's chooser,
// the clash colours and the refused OK, start addresses and a new block name
// typed into the grids, a condition deleted with "Töröl", OK and one undo.
#include "DesignerFixture.h"
#include "maps/WidgetTestMain.h"
#include "common/UiHooks.h"
#include "designer/BlockPasteView.h"
#include "designer/actions/Blocks.h"
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace tv;

namespace {

// Stands in for the user without opening a window. Notices pile up in messages, yes/no questions
// get yes and text input is cancelled.
class Prompt : public TUserPrompt {
public:
    QStringList messages;
    // The file chooser's answer. While it is empty, OpenFileName reports a cancelled choice.
    QString open;
    void ShowMessage(const QString &text, Kind) override { messages << text; }
    bool AskYesNo(const QString &, Kind, bool) override { return true; }
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }
    bool OpenFileName(const QString &, const QString &, QString &f) override
    {
        f = open;
        return !open.isEmpty();
    }
};

class BlockDialog : public tvtest::DesignerFixture {
protected:
    // The order matters: the variables and conditions must exist before SaveBlock, which writes
    // the file that the test later loads into the same project. That is why the stored addresses
    // clash when the dialog opens.
    void SetUp() override
    {
        DesignerFixture::SetUp();
        SetUserPrompt(&prompt);
        const int plc = scalar("select min(id) from plc");
        for (auto [name, fcode, word] : {std::tuple{"Level", 3, 10}, std::tuple{"Pump", 1, 5}})
            dm->ValuesSetsT->AppendRecord({{"PlcID", plc}, {"Block", "Tank"}, {"ValueName", name}, {"TypeI", fcode == 1 ? 1 : 2},
                                           {"FCode", fcode}, {"WordNo", word}, {"BitNo", 0}, {"Scale", 1}});
        const QString group = QString::number(scalar("select min(id) from EventGroup"));
        exec("insert into EventExp (EventGroupID, ExpOn) values (" + group + ", 'Tank.Level > 5')");
        exec("insert into EventExp (EventGroupID, ExpOn) values (" + group + ", 'Pump')");
        label = addControl({{"CaptionValue", "Tank.Level+Pump"}});
        QDir().mkpath(pf.path("Blocks"));
        prompt.open = pf.path("Blocks/tank.tvblk");
        view.Select({label});
        ASSERT_TRUE(actions->SaveBlock(prompt.open));
        // Opens the real view with no parent. Control comes back with the dialog still open, so
        // the test can drive its widgets.
        actions->BlockPasteDialog = [](TBlockPaste &d, std::function<void(int)> done) { OpenBlockPaste(d, nullptr, done); };
    }
    // The prompt is a member of this fixture, so its pointer is withdrawn while the object still
    // exists.
    void TearDown() override
    {
        SetUserPrompt(nullptr);
        DesignerFixture::TearDown();
    }
    // Hidden widgets are passed over, so a null result means that no paste dialog is on screen,
    // which is how the test sees that OK closed it.
    TBlockPasteView *dialog()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TBlockPasteView *>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    // Enters the number by keyboard, as a user would. Without selectAll the digits would be mixed
    // into the value already in the box.
    static void setSpin(QSpinBox *s, int v)
    {
        s->setFocus();
        s->selectAll();
        QTest::keyClicks(s, QString::number(v));
    }
    Prompt prompt;
    int label = 0;
};

} // namespace

TEST_F(BlockDialog, LoadsThroughItsWidgetsAsOneStep)
{
    // Taken before the load, to be compared again after the undo.
    const int controls = scalar("select count(*) from controls"), vars = scalar("select count(*) from valuessets");
    actions->BlockLoadMenuClick();
    TBlockPasteView *d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Térkép blokk beillesztés");
    ASSERT_EQ(d->VarGrid->rowCount(), 2);
    // The stored addresses are taken: red with yellow text, OK refused.
    EXPECT_EQ(d->VarGrid->item(0, 2)->background().color(), QColor(255, 0, 0));
    QTest::mouseClick(d->OkBtn, Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    ASSERT_FALSE(prompt.messages.isEmpty());
    EXPECT_TRUE(prompt.messages.last().startsWith("A változó címe már foglalt: "));

    // The block's lowest address is 5, so a word start of 100 moves Level from 10 to 100 + (10 -
    // 5) = 105. Pump has FCode 1 and follows the other start field.
    setSpin(d->WordNo, 100);
    setSpin(d->MNo, 200);
    // With both starts moved the clash is gone and the cell loses its red brush altogether.
    EXPECT_EQ(d->VarGrid->item(0, 2)->background().style(), Qt::NoBrush);
    // A new block name typed into the block grid reaches the conditions.
    d->BlockGrid->item(0, 1)->setText("1x");   // refused: the name stays
    EXPECT_EQ(prompt.messages.last(), "A blokk nevek csak betűvel kezdődhetnek. a..z, A..Z, _");
    EXPECT_NE(d->BlockGrid->item(0, 1)->text(), "1x");
    d->BlockGrid->item(0, 1)->setText("Tartaly");
    // The conditions follow the new name at once, before OK. The bare 'Pump' gains the block name
    // too, since it was resolved to the Tank variable.
    EXPECT_EQ(d->EventGrid->item(0, 1)->text(), "Tartaly.Level > 5");
    EXPECT_EQ(d->EventGrid->item(1, 1)->text(), "Tartaly.Pump");
    // "Töröl" drops the second condition.
    d->EventGrid->setCurrentCell(1, 1);
    QTest::mouseClick(d->DelEventExpBtn, Qt::LeftButton);
    EXPECT_EQ(d->EventGrid->rowCount(), 1);

    QTest::mouseClick(d->OkBtn, Qt::LeftButton);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(scalar("select count(*) from valuessets where block='Tartaly'"), 2);
    EXPECT_EQ(scalar("select count(*) from controls where CaptionValue='Tartaly.Level+Tartaly.Pump'"), 1);
    // Two conditions were stored and one of the two pasted ones was deleted, so 2 + 1 = 3.
    EXPECT_EQ(scalar("select count(*) from EventExp"), 3);
    EXPECT_EQ(scalar("select wordno from valuessets where block='Tartaly' and valuename='Level'"), 105);

    // A single undo must take back controls, variables and conditions together.
    actions->UndoBtnClick();
    EXPECT_EQ(scalar("select count(*) from controls"), controls);
    EXPECT_EQ(scalar("select count(*) from valuessets"), vars);
    EXPECT_EQ(scalar("select count(*) from EventExp"), 2);
}

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
