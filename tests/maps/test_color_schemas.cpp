// Colour schemas: the colours by control kind, and the schema dialog on a
// real project's ColorSchema row driven through its widgets.
#include "MapFixture.h"
#include "common/Colors.h"
#include "controls/BarGraph.h"
#include "controls/BlinkBtn.h"
#include "controls/BlinkGauge.h"
#include "controls/BlinkText.h"
#include "controls/CheckboxEx.h"
#include "controls/ColorComboBox.h"
#include "controls/Iv.h"
#include "controls/Led.h"
#include "maps/ColorSchemaForm.h"
#include "maps/SchemaColors.h"
#include "maps/SchemaPreview.h"
#include <QApplication>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace tv;

namespace {
class ColorSchemas : public tvtest::MapFixture {
protected:
    // Red sits in the lowest byte and blue in the highest, the reverse of the usual web order.
    static constexpr TColor red = 0x0000FF, yellow = 0x00FFFF, green = 0x008000, blue = 0xFF0000;

    // The first stored schema with three basic colours: red, yellow, green
    // at 0, 50 and 100 %.
    int storedSchema()
    {
        TDataSet *t = dm->ColorSchemaT;
        t->First();
        t->Edit();
        t->FieldByName("MaxColors")->SetAsInteger(3);
        // Back1 to Back3 are the three basic colours; Back0 gets a grey that none of the expected
        // blends contain. The switch points are not written here, so they stay as the row has
        // them.
        const TColor backs[] = {0x101010, red, yellow, green};
        for (int s = 0; s < 4; ++s)
            t->FieldByName("Back" + QString::number(s))->SetAsInteger(backs[s]);
        // One font colour at all three steps keeps the blended font colour blue whatever the test
        // value is.
        for (int s = 1; s <= 3; ++s)
            t->FieldByName("Font" + QString::number(s))->SetAsInteger(blue);
        t->Post();
        return int(t->FieldByName("ID")->AsInteger());
    }
    // Queries the table itself, so an edit still pending in ColorSchemaT is not mistaken for a
    // stored one.
    QVariant stored(int id, const QString &col)
    {
        tv::TSqlQuery q("Q", dm->Connection);
        q.SetSQL("select " + col + " from ColorSchema where ID=" + QString::number(id));
        q.Open();
        return q.IsEmpty() ? QVariant() : QVariant(q.Fields(0)->AsString());
    }
    template <class T> static T *child(QWidget *w, const char *name)
    {
        // A missing child is reported by name without ending the test, and null goes back to the
        // caller.
        T *c = w->findChild<T *>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void setSpin(QSpinBox *spin, int v)
    {
        // Selecting the old text first makes the typed digits replace it instead of joining it.
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(v));   // Enter would press "OKÉ"
    }
};
} // namespace

TEST(SchemaColors, EachKindTakesItsColours)
{
    // Four different values, so a kind that takes the wrong entry shows up. Entry 0 is the main
    // colour, 1 the second one and 2 the font; entry 3 is not expected on any control here.
    const TMyColorArray c{0x000011, 0x002200, 0x330000, 0x444444};
    TBlinkText text;
    TLed led;
    TBarGraph bar;
    TBlinkGauge gauge;
    TBlinkBtn button;
    TBlinkCheckBox check;
    TBlinkRadioGroup radio;
    TIv bend;
    for (QWidget *w : std::initializer_list<QWidget *>{&text, &led, &bar, &gauge, &button, &check, &radio, &bend})
        ApplySchemaColors(w, c);
    EXPECT_EQ(text.AbraColor(), c[0]);
    EXPECT_EQ(text.ToColor(), c[1]);
    EXPECT_EQ(text.FontColor(), c[2]);
    EXPECT_EQ(led.AbraColor(), c[0]);
    // The lamp has no text, and its lit colour comes from the font entry.
    EXPECT_EQ(led.Color_Light(), c[2]);
    // The gauge is a bar graph by inheritance, so both are held to the same three colours.
    for (TBarGraph *b : {&bar, static_cast<TBarGraph *>(&gauge)}) {
        EXPECT_EQ(b->AbraColor(), c[0]);
        EXPECT_EQ(b->BackColor(), c[1]);
        EXPECT_EQ(b->FontColor(), c[2]);
    }
    EXPECT_EQ(button.Degrade().FromColor, c[0]);
    EXPECT_EQ(button.Degrade().ToColor, c[1]);
    EXPECT_EQ(button.FontColor(), c[2]);
    EXPECT_EQ(check.Color(), c[0]);
    EXPECT_EQ(check.FontColor(), c[2]);
    // The radio group shows its colours through the Qt palette, so they are compared as QColor.
    EXPECT_EQ(radio.palette().color(QPalette::Window), ToQColor(c[0]));
    EXPECT_EQ(radio.palette().color(QPalette::WindowText), ToQColor(c[2]));
    EXPECT_EQ(bend.AbraColor(), c[0]);

    // No colour (unknown schema, equal limits): every colour stays.
    ApplySchemaColors(&text, {clNone, clNone, clNone, clNone});
    EXPECT_EQ(text.AbraColor(), c[0]);
    EXPECT_EQ(text.FontColor(), c[2]);
}

TEST_F(ColorSchemas, DialogPreviewFollowsTheTestValueAndPosts)
{
    const int id = storedSchema();
    // The dialog is handed only the dataset and the schema list, not this variable. Its test value
    // is expected to start at 30, so the variable is 30 as well and the page control can be
    // compared with the sample.
    addVar(501, "B", "x", 30);
    const int panel = addControl({{"ColorSchema", id}, {"ColorValue", "B.x"}, {"ColorValueMin", "0"},
                                  {"ColorValueMax", "100"}});
    mf->SetZoom(100);

    TColorSchemaForm form(*dm->ColorSchemaT, mf->ColorSchemaList);
    EXPECT_EQ(form.windowTitle(), "Színséma adatai");
    form.show();
    auto *text = child<TBlinkText>(&form, "Text");
    auto *bar = child<TBarGraph>(&form, "XBargraph");
    auto *gauge = child<TBlinkGauge>(&form, "TGauge");
    auto *led = child<TLed>(&form, "Led");
    EXPECT_EQ(form.Spin()->value(), 30);
    // 30 on a 0 to 100 range lies between red at 0 and yellow at 50, and 30 / 50 gives the 0.6
    // blend.
    EXPECT_EQ(text->AbraColor(), GradientColor(red, yellow, 0.6f));
    EXPECT_EQ(led->Color_Light(), blue);
    // The same colours as the value push gives a page control.
    mf->TerkepFrissites();
    EXPECT_EQ(qobject_cast<TBlinkText *>(control(map1, name(map1, panel)))->AbraColor(), text->AbraColor());

    // Dragging the sample bar moves the gauge and the test value, once.
    const int calcs = form.Preview()->CalcCount();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(15, 80));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(15, 80));
    EXPECT_EQ(form.Preview()->CalcCount(), calcs + 1);
    EXPECT_GT(bar->Position(), 40);
    EXPECT_DOUBLE_EQ(gauge->Position(), bar->Position());
    // The samples keep the fractional position, while the spin box holds the nearest whole number.
    EXPECT_EQ(form.Spin()->value(), int(std::lround(bar->Position())));

    // Typing a test value moves both samples.
    setSpin(form.Spin(), 75);
    EXPECT_EQ(bar->Position(), 75);
    EXPECT_EQ(gauge->Position(), 75);
    // 75 is halfway from yellow at 50 to green at 100: (75 - 50) / 50 = 0.5.
    EXPECT_EQ(text->AbraColor(), GradientColor(yellow, green, 0.5f));

    // A colour chosen in a combo goes into the row; the samples follow when
    // the test value moves next.
    TColorComboBox *back3 = form.ColorCombo(0, 3);
    EXPECT_EQ(back3->Value(), green);
    back3->setFocus();
    QTest::keyClick(back3, Qt::Key_Down);
    // The colour after green in the list is read back instead of being fixed here; the check below
    // makes sure the key really changed it, or the later comparisons would prove nothing.
    const TColor chosen = back3->Value();
    ASSERT_NE(chosen, green);
    // The field changes at once in the row being edited; the database gets it only when the dialog
    // is accepted.
    EXPECT_EQ(dm->ColorSchemaT->FieldByName("Back3")->AsInteger(), chosen);
    EXPECT_EQ(text->AbraColor(), GradientColor(yellow, green, 0.5f));
    // At 100 % the third colour shows unblended, so the sample must equal the chosen colour
    // exactly.
    setSpin(form.Spin(), 100);
    EXPECT_EQ(text->AbraColor(), chosen);

    // A new number of basic colours spreads the switch points.
    form.MaxColorsEdit()->setValue(4);
    // Four colours leave three equal gaps from 0 to 100, so the points fall at 33.3, 66.7 and 100,
    // rounded to one decimal.
    EXPECT_DOUBLE_EQ(form.ExchangeEdit(1)->value(), 33.3);
    EXPECT_DOUBLE_EQ(form.ExchangeEdit(2)->value(), 66.7);
    EXPECT_DOUBLE_EQ(form.ExchangeEdit(3)->value(), 100);

    QTest::mouseClick(child<QPushButton>(&form, "OkBtn"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(stored(id, "Back3").toLongLong(), chosen);
    EXPECT_EQ(stored(id, "MaxColors").toInt(), 4);
    // Accepting must also bring the list shared with the pages up to date, not only the table.
    EXPECT_EQ(mf->ColorSchemaList->FindID(id)->MaxColor, 4);
    EXPECT_EQ(dm->ColorSchemaT->State(), DataSetState::Browse);
}

TEST_F(ColorSchemas, CancelLeavesTheStoredSchema)
{
    const int id = storedSchema();
    // Taken at the top of the range, where the third colour stands alone, so a leftover edit of
    // Back3 would show in the comparison after cancelling.
    const TMyColorArray before = mf->ColorSchemaList->GetColorArray(id, 100, 100, 0);
    {
        TColorSchemaForm form(*dm->ColorSchemaT, mf->ColorSchemaList);
        form.show();
        // The first index, 0, picks the background colours and the second the colour number, so
        // this edits Back3.
        form.ColorCombo(0, 3)->ChooseCustom(0x123456);
        setSpin(form.Spin(), 100);
        // While the dialog is open the pages show the colours being edited.
        EXPECT_EQ(mf->ColorSchemaList->GetColor(id, 1, 100, 100, 0), 0x123456);
        QTest::mouseClick(child<QPushButton>(&form, "CancelBtn"), Qt::LeftButton);
    }
    EXPECT_EQ(mf->ColorSchemaList->GetColorArray(id, 100, 100, 0), before);
    EXPECT_EQ(stored(id, "Back3").toLongLong(), green);

    // A new row previewed and cancelled leaves no schema behind.
    const int count = mf->ColorSchemaList->Count();
    // The appended row is left unposted, so the dialog works on a schema the table does not have
    // yet.
    dm->ColorSchemaT->Append();
    dm->ColorSchemaT->FieldByName("SchemaName")->SetAsString("új");
    {
        TColorSchemaForm form(*dm->ColorSchemaT, mf->ColorSchemaList);
        form.show();
        setSpin(form.Spin(), 60);
        // Previewing needs the schema in the shared list, so the unposted row is entered there for
        // the time being.
        EXPECT_EQ(mf->ColorSchemaList->Count(), count + 1);
        // Rejecting directly, without the button, has to clean up just the same.
        form.reject();
    }
    EXPECT_EQ(mf->ColorSchemaList->Count(), count);
    // Browse state shows that the pending append was dropped along with its list entry.
    EXPECT_EQ(dm->ColorSchemaT->State(), DataSetState::Browse);
}

int main(int argc, char **argv)
{
    // Has to exist before a test constructs a widget, and being local to main it outlives the
    // whole run.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
