// "Változó keresés" on a real project and its built pages: statuses and
// order, one entry per name, the selectors' filter, the jump at a zoom.
#include "DesignerFixture.h"
#include "maps/WidgetTestMain.h"
#include "controls/KvScrollBox.h"
#include "designer/FindFormView.h"
#include <QComboBox>
#include <QTableWidget>
#include <QTest>

using namespace tv;

namespace {

// Builds controls whose texts use variables, opens the search window on them and compares its
// lists, its filtered grid and the jump to a control. The window works on the fixture's own main
// form, selection view and pages, so a jump can be checked in view.sel and in the live widget's
// position. Rows and controls are added before open(), because the lists are read as the window is
// built.
class FindForm : public tvtest::DesignerFixture {
protected:
    std::unique_ptr<TFindFormView> open() { return std::make_unique<TFindFormView>(mf.get(), &view, pages); }
    // Joins name and status with "|", so a variable with an empty status ends in the bar, as in
    // "Block1.Level|".
    static QStringList names(const TFindForm &f)
    {
        QStringList l;
        for (const TFindVar &v : f.VarsT)
            l << v.ValueName + "|" + v.Status;
        return l;
    }
    // Picks the first entry that starts with the text. A failed ASSERT leaves only this helper,
    // not the calling test, which goes on with the old choice.
    static void choose(QComboBox *box, const QString &text)
    {
        const int i = box->findText(text, Qt::MatchStartsWith);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
    }
    QStringList gridLines(TFindFormView &w)
    {
        QStringList l;
        for (int r = 0; r < w.Grid->rowCount(); ++r)
            l << w.Grid->item(r, 0)->text() + ":" + w.Grid->item(r, 2)->text() + ":" + w.Grid->item(r, 4)->text();
        return l;
    }
    // Gives back the new row's ID, which a chart stores as text in Alignment to name its first
    // variable.
    int addValueRow(const QString &block, const QString &name)
    {
        return add(dm->ValuesSetsT, {{"PlcID", 1}, {"Block", block}, {"ValueName", name}});
    }
};

} // namespace

TEST_F(FindForm, ListsEveryNameOnceVariablesFirst)
{
    addVar(1, "Block1", "Level", 1);
    addVar(2, "Block1", "Pump", 1);
    const int level = addValueRow("Block2", "Tank");
    ASSERT_GT(level, 0);
    const int map2 = addMap("Második");
    addControl({{"Xpoz", 30}, {"Visible", "Block1.Level > 1 and Ghost"}});
    // The lower-case "block1.level" must fall under the same entry as Block1.Level, since names
    // are matched without regard to case.
    addControl({{"Xpoz", 10}, {"ControlType", "4"}, {"CaptionValue", "block1.level"}, {"Minimum", "Block1.Pump"}});
    addControl({{"MapID", map2}, {"Xpoz", 5}, {"ControlType", "3"}, {"Blink", "Block1.Level+sv_Second"}});
    // Two charts on the same first variable: one entry.
    addControl({{"Xpoz", 50}, {"ControlType", "8"}, {"Alignment", QString::number(level)}});
    addControl({{"MapID", map2}, {"Xpoz", 60}, {"ControlType", "8"}, {"Alignment", QString::number(level)}});
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "Változó keresés");
    EXPECT_EQ(names(w->Find),
              QStringList({"Block1.Level|", "Block1.Pump|", "Block2.Tank|", "Ghost|Ismeretlen", "sv_Second|Rendszer"}));
    // Every use is listed; the chart's with its own label.
    EXPECT_EQ(w->Grid->rowCount(), 8);
    choose(w->VarCombo, "Block2.Tank");
    const QString first = dm->Connection->ScalarValue("select MapName from Maps where ID=?", {map1}).toString();
    EXPECT_EQ(gridLines(*w), QStringList({first + ":50:Első változó", "Második:60:Első változó"}));
    choose(w->VarCombo, "Block1.Level");
    // One use in each of the controls at 30, 10 and 5; the last is on the second map, so choosing
    // that map as well leaves 1.
    EXPECT_EQ(w->Grid->rowCount(), 3) << gridLines(*w).join(' ').toStdString();
    choose(w->MapCombo, "Második");
    EXPECT_EQ(w->Grid->rowCount(), 1);
    EXPECT_EQ(w->Grid->item(0, 5)->text(), "Block1.Level+sv_Second");
    // Delete clears a selector.
    QTest::keyClick(w->VarCombo, Qt::Key_Delete);
    // The map choice stays in force: Block1.Level, sv_Second and the chart's Block2.Tank are the 3
    // uses there.
    EXPECT_EQ(w->Grid->rowCount(), 3) << "every name on that map";
}

TEST_F(FindForm, JumpFindsTheLiveControlAtAnyZoom)
{
    addVar(1, "B", "x", 1);
    const int shape = addControl({{"ControlType", "2"}, {"DisplayContent", 0}, {"Xpoz", 620}, {"YPoz", 500},
                                  {"Visible", "B.x"}});
    addControl({{"Xpoz", 1900}, {"YPoz", 1900}});   // the page scrolls
    // The viewport sizes and the scrolling compared below need a window that is really laid out on
    // screen.
    tabs->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tabs.get()));
    // At 150 the shape stored at 620 stands at 620 * 1.5 = 930, so a jump that used the stored
    // value would not scroll far enough.
    mf->SetZoom(150);
    TKvScrollBox *b = box(map1);
    ASSERT_NE(b, nullptr);
    auto w = open();
    w->show();
    ASSERT_EQ(w->Grid->rowCount(), 1);
    auto *live = qobject_cast<QWidget *>(pages->LiveControlByID(shape));
    ASSERT_NE(live, nullptr);
    // Stored 620 lies inside the viewport's width, the live control (930) does not.
    ASSERT_LT(620, b->viewport()->width());
    ASSERT_GT(live->mapTo(b->viewport(), QPoint()).x(), b->viewport()->width());
    w->cxGrid1DBTableView1CellDblClick(0);
    const QPoint at = live->mapTo(b->viewport(), QPoint());
    EXPECT_GE(at.x(), 0);
    EXPECT_LT(at.x(), b->viewport()->width());
    EXPECT_GE(at.y(), 0);
    EXPECT_LT(at.y(), b->viewport()->height());
    EXPECT_EQ(view.sel.IDs(), QList<int>{shape});
    EXPECT_FALSE(w->isVisible());
    auto *figure = qobject_cast<TAbra *>(live);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->Blinking(), 1);
    EXPECT_TRUE(w->BlinkTimer.isActive());
    EXPECT_EQ(w->BlinkTimer.interval(), 5000);
    // Calls the timer's handler directly instead of waiting out the 5000 ms; it must stop the
    // blinking that the jump started.
    w->BlinkTimerTimer();
    EXPECT_EQ(figure->Blinking(), 0);

    // A stale reference: the control went after the lists were built.
    exec("delete from controls where id=" + QString::number(shape));
    pages->RebuildActivePage(true);
    // The grid still has its row while the page has lost the control, so the jump must end with
    // FindControl null and not with a pointer to the old widget.
    w->cxGrid1DBTableView1CellDblClick(0);
    EXPECT_TRUE(w->FindControl.isNull());
    mf->SetZoom(100);
}

TEST_F(FindForm, LeavingDesignerModeFreesTheWindow)
{
    auto *w = new TFindFormView(mf.get(), &view, pages);
    QPointer<TFindFormView> guard(w);
    // The window is a bare pointer because this callback owns its deletion; a smart pointer here
    // would delete it a second time. The QPointer turns null once that has happened.
    actions->FreeFindForm = [w] { delete w; };
    mf->TervezoModClick(false);
    EXPECT_TRUE(guard.isNull());
}

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
