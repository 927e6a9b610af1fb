// The shape dialog's presets and its polygon editor over the map tab,
// opened by the designer's double click on a real project.
#include "designer/DialogFixture.h"
#include "maps/WidgetTestMain.h"
#include "controls/BlinkShape.h"
#include "controls/KvScrollBox.h"
#include "designer/PolygonFormView.h"
#include "designer/ShapeFormView.h"
#include <QButtonGroup>
#include <QMouseEvent>
#include <QTableWidget>
#include <QToolButton>

using namespace tv;

namespace {

class ShapeDialog : public tvtest::DialogFixture {
protected:
    QComboBox *combo(TPropertyFrame *d, const char *n) { return qobject_cast<QComboBox *>(d->Editor(n)); }
};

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
    // Over the control: the page's origin in the tab, plus the zoomed place less 3.
    EXPECT_EQ(ed->pos(), box(map1)->viewport()->mapTo(tabs.get(), QPoint(0, 0)) + QPoint(27, 12));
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
