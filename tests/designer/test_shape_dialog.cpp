// The shape dialog and its polygon editor, opened by the designer's double
// click or a tool on a real project and driven through their widgets; the
// frame's binder, closing, undo and cancel on the same dialog.
#include "designer/DialogFixture.h"
#include "maps/WidgetTestMain.h"
#include "common/IniFile.h"
#include "controls/BlinkShape.h"
#include "designer/PolygonFormView.h"
#include "designer/ShapeFormView.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

using namespace tv;

namespace {

class ShapeDialog : public tvtest::DialogFixture {
protected:
    int shape(const tvtest::Row &more = {})
    {
        tvtest::Row r{{"ControlType", "2"}, {"DisplayContent", 0}, {"Caption", ""}};
        return addControl(r + more);
    }
    QComboBox *combo(TPropertyFrame *d, const char *n) { return qobject_cast<QComboBox *>(d->Editor(n)); }
    void choose(TPropertyFrame *d, const char *n, const QString &item)
    {
        QComboBox *c = combo(d, n);
        const int i = c->findText(item);
        ASSERT_GE(i, 0) << item.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
};

TEST_F(ShapeDialog, FieldEditsReachTheirColumnsAfterOk)
{
    const int id = shape({{"ControlType2", 0}});
    struct Case {
        const char *editor;
        QString input;   // a list's item, a box's "1"/"0", an edit's text
        const char *column;
        QString stored;
    };
    const Case cases[] = {
        {"ShapeList", "Ív csővel", "DisplayContent", "105"},   // the 7th item stores 105
        {"BendDirList", "Lentről jobbra", "ControlType2", "3"},
        {"GradientList", "Átlós vissza", "Alignment", "3"},
        {"FrameEdit", "7", "YIncrement", "7"},
        {"ReductionEdit", "0,5", "XIncrement", "0.5"},          // "," read as "."
        {"BendSpeedEdit", "Tank.Speed*2", "Maximum", "Tank.Speed*2"},
        {"BendPipeOnlyCheck", "1", "Karima", "True"},
        {"VisibleEdit", "1", "Visible", "1"},
        {"ColorMinEdit", "2.5", "ColorValueMin", "2.5"},
        {"AllPageCheck", "1", "AllPage", "True"},
    };
    auto *d = open<TShapeFormView>(id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Alakzat tulajdonságok");
    for (const Case &c : cases) {
        QWidget *w = d->Editor(c.editor);
        ASSERT_NE(w, nullptr) << c.editor;
        if (auto *cb = qobject_cast<QComboBox *>(w))
            choose(d, c.editor, c.input);
        else if (auto *ch = qobject_cast<QCheckBox *>(w))
            QTest::mouseClick(ch, Qt::LeftButton, {}, QPoint(4, ch->height() / 2));
        else
            type(qobject_cast<QLineEdit *>(w), c.input);
    }
    EXPECT_EQ(d->Pages->currentIndex(), int(TShapeForm::Page::BendPipe));
    ok(d);
    EXPECT_EQ(answers, QList<bool>{true});
    for (const Case &c : cases)
        EXPECT_EQ(column(id, c.column).toString(), c.stored) << c.editor;
}

TEST_F(ShapeDialog, EditorsOnOneColumnFollowEachOtherAndBadNumbersWriteNothing)
{
    const int id = shape({{"DisplayContent", 101}, {"YIncrement", 3}});
    auto *d = open<TShapeFormView>(id);
    ASSERT_NE(d, nullptr);
    // The pipe's flow and the fill edit share CaptionValue.
    type(d->LineEdit("PipeFlowEdit"), "1");
    EXPECT_EQ(d->LineEdit("FillEdit")->text(), "1");
    EXPECT_EQ(d->LineEdit("LedActiveEdit")->text(), "1");
    // Out of range and not a number: the message, the column as it was.
    for (const QString bad : {"101", "x2", "2.5"}) {
        type(d->LineEdit("FrameEdit"), bad);
        EXPECT_EQ(d->FieldError("FrameEdit"), "Érvénytelen szám: " + bad);
        EXPECT_EQ(d->Binder.Value("YIncrement").toInt(), 3);
    }
    type(d->LineEdit("FrameEdit"), "4");
    EXPECT_EQ(d->FieldError("FrameEdit"), "");
    ok(d);
    EXPECT_EQ(column(id, "YIncrement").toInt(), 4);
    EXPECT_EQ(column(id, "CaptionValue").toString(), "1");
}

TEST_F(ShapeDialog, UnknownCodesShowEmptyAndStay)
{
    const int id = shape({{"DisplayContent", 7}, {"Alignment", 9}, {"Rotating", "45"}});
    auto *d = open<TShapeFormView>(id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(combo(d, "ShapeList")->currentIndex(), -1);
    EXPECT_EQ(combo(d, "GradientList")->currentIndex(), -1);
    EXPECT_EQ(d->PresetGroup->checkedId(), -1);
    ok(d);
    EXPECT_EQ(column(id, "DisplayContent").toInt(), 7);
    EXPECT_EQ(column(id, "Alignment").toInt(), 9);
}

TEST_F(ShapeDialog, PresetsSetColumnsAndPressTheirButton)
{
    struct Case {
        tvtest::Row row;
        int pressed;
    } shown[] = {
        {{{"DisplayContent", 101}, {"Width", 80}, {"Height", 20}}, 7},
        {{{"DisplayContent", 101}, {"Width", 20}, {"Height", 80}}, 8},
        {{{"DisplayContent", 102}, {"Rotating", "180"}}, 11},
        {{{"DisplayContent", 102}, {"Rotating", "45"}}, 0},
        {{{"DisplayContent", 103}, {"ControlType2", 0}}, 14},
        {{{"DisplayContent", 105}, {"ControlType2", 2}}, 20},
        {{{"DisplayContent", 6}}, 25},
    };
    for (const Case &c : shown) {
        auto *d = open<TShapeFormView>(shape(c.row));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(std::max(0, d->PresetGroup->checkedId()), c.pressed);
        cancel(d);
    }
    // A bend preset with no bend made before: 16 x 16, its rotation.
    const int id = shape({{"DisplayContent", 0}, {"Width", 50}});
    auto *d = open<TShapeFormView>(id);
    QTest::mouseClick(d->PresetGroup->button(10), Qt::LeftButton);
    EXPECT_EQ(combo(d, "ShapeList")->currentText(), "Ív");
    QTest::mouseClick(d->PresetGroup->button(20), Qt::LeftButton);
    EXPECT_EQ(d->Binder.Text("Rotating"), "270");
    EXPECT_EQ(d->Binder.Value("ControlType2").toInt(), 2);
    EXPECT_EQ(d->Binder.Text("Sebesseg"), "16");
    EXPECT_EQ(d->PresetGroup->checkedId(), 20);
    QTest::mouseClick(d->PresetGroup->button(15), Qt::LeftButton);
    EXPECT_EQ(d->Binder.Text("Rotating"), "");
    ok(d);
    EXPECT_EQ(column(id, "DisplayContent").toInt(), 103);
    EXPECT_EQ(column(id, "ControlType2").toInt(), 2);
}

TEST_F(ShapeDialog, OkIsOneUndoableStepCancelLeavesAll)
{
    const int id = shape({{"Color1", 255}, {"Hint", "régi"}});
    pages->InsertMapControls(1, true);
    const std::string before = dump();
    QWidget *live = box(map1)->FindComponent(name(map1, id, "Alakzat"));
    auto *d = open<TShapeFormView>(id);
    ASSERT_NE(d, nullptr);
    type(d->LineEdit("FillEdit"), "50");
    choose(d, "ShapeList", "Ellipszis");
    cancel(d);
    EXPECT_EQ(answers, QList<bool>{false});
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(box(map1)->FindComponent(name(map1, id, "Alakzat")), live) << "same widget";
    EXPECT_TRUE(undoTitles().isEmpty());

    d = open<TShapeFormView>(id);
    choose(d, "ShapeList", "Ellipszis");
    ok(d);
    EXPECT_EQ(undoTitles(), QStringList{"Objektum módosítása: Ala"});
    EXPECT_EQ(column(id, "DisplayContent").toInt(), 1);
    auto *fig = qobject_cast<TBlinkShape *>(box(map1)->FindComponent(name(map1, id, "Alakzat")));
    ASSERT_NE(fig, nullptr);
    EXPECT_EQ(fig->Shape(), tst_Circle);
    mf->UndoBtnClick();
    EXPECT_EQ(dump(), before);
    fig = qobject_cast<TBlinkShape *>(box(map1)->FindComponent(name(map1, id, "Alakzat")));
    ASSERT_NE(fig, nullptr);
    EXPECT_EQ(fig->Shape(), tst_Rectangle);
    mf->RedoBtnClick();
    EXPECT_EQ(column(id, "DisplayContent").toInt(), 1);
}

TEST_F(ShapeDialog, ToolMadeShapeIsNewObjectAndCancelDropsTheRow)
{
    const int rows = scalar("select count(*) from controls");
    auto *d = create<TShapeFormView>(2);
    ASSERT_NE(d, nullptr);
    cancel(d);
    EXPECT_EQ(newIDs, QList<int>{0});
    EXPECT_EQ(scalar("select count(*) from controls"), rows);
    d = create<TShapeFormView>(2);
    ASSERT_NE(d, nullptr);
    ok(d);
    ASSERT_EQ(newIDs.size(), 1);
    EXPECT_GT(newIDs[0], 0);
    EXPECT_EQ(undoTitles(), QStringList{"Új objektum"});
}

TEST_F(ShapeDialog, ClosingChecksEditsInOrderOneAfterAnother)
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
    EXPECT_TRUE(answers.isEmpty());
    for (int i = 0; i < 3 && pending; ++i) {
        auto next = std::move(pending);
        pending = nullptr;
        next();
    }
    EXPECT_EQ(asked, (QStringList{"Tank.Level", "Nincs.Ilyen", "Xx.Pos"}));
    EXPECT_EQ(answers, QList<bool>{true});
}

TEST_F(ShapeDialog, PlacementTabAndHelpKeyword)
{
    const int id = shape();
    auto *d = open<TShapeFormView>(id);
    ASSERT_NE(d, nullptr);
    d->TabsW->setCurrentIndex(2);
    d->setGeometry(QRect(33, 44, 700, 560));
    QStringList help;
    QObject::connect(mf.get(), &TMainForm::errorInfoChanged, [&](const QString &t, bool) { help << t; });
    EXPECT_EQ(d->HelpKeyword(), "alakzatobjektumtulajdonságok");
    cancel(d);
    EXPECT_EQ(IniFile().ReadInteger("TShapeForm", "ActivePage", -1), 2);
    d = open<TShapeFormView>(id);
    EXPECT_EQ(d->TabsW->currentIndex(), 2);
    EXPECT_EQ(d->geometry().topLeft(), QPoint(33, 44));
    cancel(d);
}

TEST_F(ShapeDialog, JumpTargetFollowsTheListAndPopupChartTakesThePlainVariable)
{
    exec("update ValuesSets set SaveFlag=1");
    dm->SavedFieldsT->Requery();
    ASSERT_FALSE(dm->SavedFieldsT->IsEmpty());
    const int varID = int(dm->SavedFieldsT->FieldValue(0, dm->SavedFieldsT->FieldByName("ID")->Index()).toInt());
    const QString full = dm->SavedFieldsT->FieldValue(0, dm->SavedFieldsT->FieldByName("Block")->Index()).toString() +
                         "." +
                         dm->SavedFieldsT->FieldValue(0, dm->SavedFieldsT->FieldByName("ValueName")->Index()).toString();
    addVar(varID, full.section('.', 0, 0), full.section('.', 1), 1);
    const int id = shape({{"CaptionValue", full}, {"ClickOperation", 0}, {"PopupGrafikonID", 999999}});
    auto *d = open<TShapeFormView>(id);
    ASSERT_NE(d, nullptr);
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
    EXPECT_EQ(column(id, "PopupGrafikonID").toInt(), varID);
}

// --- the polygon editor ---------------------------------------------------------

TEST(PolygonArithmetic, FitGenerateUnzoomClamp)
{
    // The default trapezoid for an empty or malformed text; "1,2;3" one vertex.
    const TPoints trapezoid{{30, 0}, {0, 100}, {100, 100}, {70, 0}};
    EXPECT_EQ(TShapeForm::GetPolyPoints(""), trapezoid);
    EXPECT_EQ(TShapeForm::GetPolyPoints(";1,2"), trapezoid);
    EXPECT_EQ(TShapeForm::GetPolyPoints("1,2;3"), TPoints{QPoint(1, 2)});
    // "Négyzet" in 300 x 200.
    EXPECT_EQ(TPolygonForm::RegularPolygon(4, {300, 200}, {400, 300}),
              (TPoints{{96, 0}, {0, 96}, {96, 192}, {192, 96}}));
    // Zoom 1.5: (150, 75) on screen is (100, 50) stored.
    const auto r = TPolygonForm::Unzoom({{150, 75}, {0, 0}}, 1.5);
    EXPECT_EQ(r.Points, (TPoints{{100, 50}, {0, 0}}));
    EXPECT_EQ(r.Width, 100);
    EXPECT_EQ(r.Height, 50);
    // Halves to even: 5 * 0.5 = 2.5 -> 2, 7 * 0.5 = 3.5 -> 4.
    EXPECT_EQ(TPolygonForm::FitPolygon({{5, 7}}, 5, 7, 0.5), TPoints{QPoint(2, 4)});
    // Stretched to the row's size unless it already fits.
    EXPECT_EQ(TPolygonForm::FitPolygon(trapezoid, 50, 200, 1), (TPoints{{15, 0}, {0, 200}, {50, 200}, {35, 0}}));
    EXPECT_EQ(TPolygonForm::ClampHandle({-5, 300}, {200, 100}), QPoint(0, 91));
    TPoints two{{0, 0}, {1, 1}};
    EXPECT_FALSE(TPolygonForm::DeletePoint(two, 0));
    EXPECT_EQ(TPolygonForm::AddPoint(two).back(), QPoint(11, 11));
}

TEST_F(ShapeDialog, PolygonEditorLivesWithTheDialogAndHandsBackItsPoints)
{
    mf->FZoom = 1.5;
    const int id = shape({{"DisplayContent", 6}, {"Files", ""}, {"Width", 100}, {"Height", 100}, {"Xpoz", 20},
                          {"YPoz", 10}});
    auto *d = open<TShapeFormView>(id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GridPoints(), (TPoints{{30, 0}, {0, 100}, {100, 100}, {70, 0}}));
    QTRY_VERIFY(d->PolygonEditor() && d->PolygonEditor()->isVisible());
    QPointer<TPolygonFormView> ed = d->PolygonEditor();
    EXPECT_EQ(ed->parentWidget(), tabs.get()) << "a child over the map tab";
    EXPECT_EQ(ed->pos(), QPoint(27, 12));
    EXPECT_TRUE(ed->TransparentBtn->isChecked());
    EXPECT_TRUE(ed->Box->testAttribute(Qt::WA_NoSystemBackground));
    ASSERT_EQ(ed->Handles.size(), 4);
    EXPECT_EQ(ed->Points[1], QPoint(0, 150));
    // A drag beyond the box is clamped to it.
    QWidget *boxW = ed->Box;
    QTest::mousePress(boxW, Qt::LeftButton, {}, ed->Handles[0]->geometry().center());
    QMouseEvent move(QEvent::MouseMove, QPointF(-50, -50), boxW->mapToGlobal(QPointF(-50, -50)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(boxW, &move);
    QTest::mouseRelease(boxW, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(ed->Points[0], QPoint(0, 0));
    EXPECT_TRUE(ed->Modified);
    // Deleting needs one handle selected and more than two vertices.
    ed->DeletePoint();
    EXPECT_EQ(ed->Points.size(), 3);
    QTest::mouseClick(ed->OkBtn, Qt::LeftButton);
    EXPECT_FALSE(ed->isVisible());
    EXPECT_EQ(d->GridPoints(), (TPoints{{0, 100}, {100, 100}, {70, 0}}));
    ok(d);
    EXPECT_EQ(column(id, "Files").toString(), "0,100;100,100;70,0;");
    QTRY_VERIFY(ed.isNull());
}

} // namespace

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
