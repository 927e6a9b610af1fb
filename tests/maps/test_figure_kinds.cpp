/*
 * Checks that rows of the controls table turn into the right widgets with the right properties. A
 * test adds variables and rows, lets SetZoom build the pages from them, finds the widgets by a
 * name made from map, row ID and a kind suffix, and compares their properties, the MapControls
 * entries, the columns written back and the logged errors. Rows have to be in place before
 * SetZoom, and a later SetZoom with another percent builds new widgets, so pointers from the
 * earlier build no longer hold. The polygon text parser is tested on its own, without the fixture.
 */
#include "MapFixture.h"
#include "controls/BlinkBtn.h"
#include "controls/BlinkGauge.h"
#include "controls/BlinkImage.h"
#include "controls/CheckboxEx.h"
#include "controls/BlinkShape.h"
#include "controls/Iv.h"
#include "controls/Led.h"
#include "maps/runtime/MapControls.h"
#include "maps/runtime/PolyPoints.h"
#include <QApplication>

using namespace tv;
using tvtest::Row;

namespace {
class FigureKinds : public tvtest::MapFixture {};

// The polygon handed out when the text yields no point at all, whether it is empty or breaks on
// its first pair.
const TPoints kTrapezoid{{30, 0}, {0, 100}, {100, 100}, {70, 0}};
} // namespace

TEST(PolyPoints, TextForms)
{
    // A tail without a comma, such as "x" or "3", is dropped and still counts as clean. A pair
    // that is not two whole numbers ends the reading and clears the flag, but the pairs read
    // before it are kept.
    struct Case { const char *text; TPoints points; bool clean; };
    const Case cases[] = {
        {"", kTrapezoid, true},
        {"30,0;0,100;100,100;70,0;", kTrapezoid, true},
        {"10,20;30,40;x", {{10, 20}, {30, 40}}, true},
        {";10,20;", kTrapezoid, false},           // first ";" before the first ","
        {"1,2;3", {{1, 2}}, true},
        {"-5,7;0,-3;", {{-5, 7}, {0, -3}}, true},
        {"10.5,20;", kTrapezoid, false},          // not a whole number: nothing read
        {"1,2;10.5,20;3,4;", {{1, 2}}, false},    // reading stops at the bad pair
        {"1,2;99999999999,1;", {{1, 2}}, false},  // beyond int
        {"a,b;", kTrapezoid, false},
    };
    for (const Case &c : cases) {
        // Starting from the opposite of the wanted answer catches a parser that does not set the
        // flag.
        bool clean = !c.clean;
        EXPECT_EQ(StrToPolyPoints(c.text, &clean), c.points) << c.text;
        EXPECT_EQ(clean, c.clean) << c.text;
    }
    EXPECT_EQ(PolyPointsToStr(kTrapezoid), "30,0;0,100;100,100;70,0;");
}

TEST_F(FigureKinds, ShapeFamily)
{
    addVar(501, "B", "x", 40);
    // DisplayContent picks the widget class within ControlType 2: here 101 gives TCso, 102 and 105
    // give TIv, 103 gives TLed, and 0, 6 and the unknown 9 give TBlinkShape. The name suffix
    // changes with the class.
    const int pipe = addControl({{"ControlType", "2"}, {"DisplayContent", 101}, {"Width", 0}, {"Color1", 0xFF}});
    const int bend200 = addControl({{"ControlType", "2"}, {"DisplayContent", 102}, {"Rotating", "100+100"}});
    const int bendNeg = addControl({{"ControlType", "2"}, {"DisplayContent", 102}, {"Rotating", "-90"}});
    const int bendPipe = addControl({{"ControlType", "2"}, {"DisplayContent", 105}, {"ControlType2", 3},
                                     {"Sebesseg", "7"}, {"Karima", true}});
    const int led = addControl({{"ControlType", "2"}, {"DisplayContent", 103}, {"ControlType2", 1},
                                {"FontSize", Variant()}, {"Height", 30}, {"Fejlec", "L1"}, {"Color2", 0x00FF00},
                                {"Color3", 0x123456}, {"CaptionValue", "B.x"}, {"ClickOperation", 1}});
    const int old = addControl({{"ControlType", "2"}, {"DisplayContent", 0}, {"Rotation", "45"},
                                {"CaptionValue", "B.x"}, {"Color2", 0x0000FF}, {"Sebesseg", "12"},
                                {"YIncrement", 3}});
    const int poly = addControl({{"ControlType", "2"}, {"DisplayContent", 6}, {"Files", "0,0;50,0;25,30;"}});
    const int badPoly = addControl({{"ControlType", "2"}, {"DisplayContent", 6}, {"Files", "0,0;5.5,1;"}});
    const int badShape = addControl({{"ControlType", "2"}, {"DisplayContent", 9}});
    mf->SetZoom(150);

    auto *c = qobject_cast<TCso *>(control(map1, name(map1, pipe, "Cso")));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->AbraColor(), 0xFF);
    // The row holds sizes at 100%, so the width on screen is divided by 1.5 before it is stored.
    EXPECT_EQ(column(pipe, "Width").toInt(), int(Round(c->width() / 1.5)));   // default size written back
    EXPECT_TRUE(c->OriginTaken());

    auto bend = [&](int id) { return qobject_cast<TIv *>(control(map1, name(map1, id, "Iv"))); };
    ASSERT_TRUE(bend(bend200) && bend(bendNeg) && bend(bendPipe));
    EXPECT_EQ(bend(bend200)->Irany(), JobbrolFel);
    EXPECT_EQ(bend(bend200)->CsoSzelesseg(), 0);
    EXPECT_EQ(bend(bendNeg)->Irany(), BalrolLe);
    EXPECT_EQ(bend(bendPipe)->Irany(), JobbrolFel);
    EXPECT_EQ(bend(bendPipe)->CsoSzelesseg(), 10);   // 7 × 1.5, halves to even
    EXPECT_TRUE(bend(bendPipe)->IvNelkul());

    auto *l = qobject_cast<TLed *>(control(map1, name(map1, led, "LED")));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->font().pixelSize(), PointsToPixels(15));   // 30 × 1.5 / 3 points
    EXPECT_EQ(l->Szam(), "L1");
    EXPECT_EQ(l->Shape(), tst_Circle);
    EXPECT_EQ(l->Color_Light(), 0x00FF00);
    EXPECT_EQ(l->AbraColor(), 0x123456);
    EXPECT_EQ(l->cursor().shape(), Qt::PointingHandCursor);
    TMapControl *entry = mf->MapControls.FindID(led);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->VarID, 501);
    // Info starts with the position stored in the row, 10 and 10, not with the zoomed one.
    EXPECT_TRUE(entry->Info.startsWith("X:10 Y:10\r\nB.x\r\n"));

    // An old row's rotation is moved over once and saved.
    auto *s = qobject_cast<TBlinkShape *>(control(map1, name(map1, old, "Alakzat")));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Rotation(), 45);
    EXPECT_EQ(s->FillRatio(), 40);
    EXPECT_EQ(s->FrameColor(), 0x0000FF);
    // Frame width and radius are taken from the row as they are, 3 and 12 even at 150%, unlike the
    // pipe width of the bend above, which grows with the zoom.
    EXPECT_EQ(s->FrameWidth(), 3);
    EXPECT_EQ(s->Radius(), 12);
    EXPECT_EQ(s->GradientMode(), 4);
    EXPECT_EQ(column(old, "Rotating").toString(), "45");
    EXPECT_TRUE(column(old, "Rotation").toString().isEmpty());

    auto shape = [&](int id) { return qobject_cast<TBlinkShape *>(control(map1, name(map1, id, "Alakzat"))); };
    ASSERT_TRUE(shape(poly) && shape(badPoly) && shape(badShape));
    EXPECT_EQ(shape(poly)->PolygonPoints(), TPoints({{0, 0}, {50, 0}, {25, 30}}));
    // A bad point list does not cost the control: the points before the bad pair are used, and the
    // error names the row's ID.
    EXPECT_EQ(shape(badPoly)->PolygonPoints(), TPoints({{0, 0}}));
    EXPECT_TRUE(errors.contains("Hibás sokszög pontok. ID:" + QString::number(badPoly)));
    // An unknown code leaves the shape a fresh TBlinkShape starts with, so the comparison holds
    // whatever that default is.
    EXPECT_EQ(shape(badShape)->Shape(), TBlinkShape().Shape());
    EXPECT_TRUE(errors.contains("Ismeretlen alakzat kód: 9 ID:" + QString::number(badShape)));

    // The second build finds the row moved over and keeps it.
    mf->SetZoom(100);
    // The lambda looks the widget up again; s belongs to the 150% build and is gone by now. The 45
    // has to come from Rotating this time, because Rotation was emptied.
    EXPECT_EQ(shape(old)->Rotation(), 45);
    EXPECT_EQ(column(old, "Rotating").toString(), "45");
}

TEST_F(FigureKinds, BarGraphsAndGauges)
{
    addVar(501, "B", "x", 40);
    // Ranges: one below the class's initial range (the order of the ends matters), one ordinary.
    struct Case { const char *min, *max; double wantMin, wantMax; };
    // The limits are expressions, so "0-5" is worked out to -5. The first range lies wholly below
    // the one the widget starts with, so setting one end could collide with the other end's old
    // value.
    const Case ranges[] = {{"-50", "-10", -50, -10}, {"0-5", "200", -5, 200}, {"150", "300", 150, 300}};
    // The lists keep the order of ranges, so index i in the loop below ties a bar and a gauge to
    // the limits they were built from.
    QList<int> bars, gauges;
    for (const Case &c : ranges) {
        bars << addControl({{"ControlType", "5"}, {"CaptionValueMin", c.min}, {"CaptionValueMax", c.max},
                            {"CaptionValue", "B.x"}, {"DisplayContent", 1}, {"Reverse", "yes"},
                            {"SectorColorHi", 0x0000FF}, {"SectorHi", "70"}, {"XIncrement", 12}});
        gauges << addControl({{"ControlType", "7"}, {"CaptionValueMin", c.min}, {"CaptionValueMax", c.max},
                              {"Karima", true}, {"PointerType", 3}, {"PointerLength", 2}, {"StartAngle", 200},
                              {"EndAngle", -20}, {"ReadOnly", true}, {"ClickOperation", 1}});
    }
    const int badGauge = addControl({{"ControlType", "7"}, {"PointerType", 12}, {"Reverse", "no"}});
    mf->SetZoom(100);

    for (int i = 0; i < 3; ++i) {
        auto *b = qobject_cast<TBarGraph *>(control(map1, name(map1, bars[i], "BarGraph")));
        auto *g = qobject_cast<TBlinkGauge *>(control(map1, name(map1, gauges[i], "Gauge")));
        ASSERT_TRUE(b && g) << i;
        EXPECT_DOUBLE_EQ(b->Minimum(), ranges[i].wantMin) << i;
        EXPECT_DOUBLE_EQ(b->Maximum(), ranges[i].wantMax) << i;
        EXPECT_DOUBLE_EQ(g->Minimum(), ranges[i].wantMin) << i;
        EXPECT_DOUBLE_EQ(g->Maximum(), ranges[i].wantMax) << i;
    }
    auto *b = qobject_cast<TBarGraph *>(control(map1, name(map1, bars[0], "BarGraph")));
    EXPECT_TRUE(b->Horizontal());
    EXPECT_TRUE(b->Reverse());
    EXPECT_EQ(b->ScaleWidth(), 12);
    // SectorHi lands in limit 3 and SectorColorHi in colour 4: the numbers of a limit and its
    // colour differ by one.
    EXPECT_DOUBLE_EQ(b->Sector(3), 70);
    EXPECT_EQ(b->SectorColor(4), 0x0000FF);
    EXPECT_EQ(b->SectorColor(1), 0);   // always assigned: empty is black
    EXPECT_FALSE(b->ReadOnly());
    TMapControl *entry = mf->MapControls.FindID(bars[0]);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->VarID, 501);

    auto *g = qobject_cast<TBlinkGauge *>(control(map1, name(map1, gauges[0], "Gauge")));
    // Karima is a flag in the row but a kind in the widget: true becomes k_Full, and a row without
    // it gives k_None.
    EXPECT_EQ(g->Karima(), k_Full);
    EXPECT_EQ(g->PointerType(), ptrArrow);
    EXPECT_EQ(g->PointerLength(), plMedium);
    EXPECT_EQ(g->StartAngle(), 200);
    EXPECT_EQ(g->EndAngle(), -20);
    EXPECT_TRUE(g->ReadOnly());
    EXPECT_EQ(g->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(g->SectorColor(1), TBlinkGauge().SectorColor(1));   // only assigned when set

    auto *bad = qobject_cast<TBlinkGauge *>(control(map1, name(map1, badGauge, "Gauge")));
    ASSERT_NE(bad, nullptr);
    // A wrong pointer code is logged, and the gauge is still built with the pointer type of a
    // fresh TBlinkGauge.
    EXPECT_EQ(bad->PointerType(), TBlinkGauge().PointerType());
    EXPECT_FALSE(bad->Reverse());
    EXPECT_EQ(bad->Karima(), k_None);
    EXPECT_TRUE(errors.contains("Ismeretlen mutató kód: 12 ID:" + QString::number(badGauge)));
}

TEST_F(FigureKinds, ButtonsCheckBoxesAndRadioGroups)
{
    addVar(501, "B", "x", 1);
    // ClickOperation picks the widget: 7 makes a check box, 8 a radio group, and 2, 5 and 6 a push
    // button. They share the name suffix "Button", so the casts below are what tells them apart.
    const int menu = addControl({{"ControlType", "3"}, {"ClickOperation", 2}, {"Caption", "egy\r\nkettő"},
                                 {"Fejlec", "F"}, {"CaptionValue", "B.x"}, {"Alignment", 2}});
    const int url = addControl({{"ControlType", "3"}, {"ClickOperation", 6}, {"Caption", "a\r\nb"},
                                {"Fejlec", "Honlap"}, {"Files", "nincs.png"}});
    const int latch = addControl({{"ControlType", "3"}, {"ClickOperation", 5}, {"DisplayContent", 4}});
    const int bad = addControl({{"ControlType", "3"}, {"ClickOperation", 20}});
    const int check = addControl({{"ControlType", "3"}, {"ClickOperation", 7}, {"Fejlec", "Szivattyú"},
                                  {"Color3", 0x00FF00}, {"CaptionValue", "B.x"}});
    const int radio = addControl({{"ControlType", "3"}, {"ClickOperation", 8}, {"Fejlec", "Mód"},
                                  {"Caption", "Ki\r\nBe\r\nAuto"}, {"ReadOnly", true}});
    mf->SetZoom(100);

    auto button = [&](int id) { return qobject_cast<TBlinkBtn *>(control(map1, name(map1, id, "Button"))); };
    ASSERT_TRUE(button(menu) && button(url) && button(latch));
    // The first line of Caption is shown, not the heading in Fejlec and not the line that the
    // value 1 of B.x would pick. The button with operation 6 takes its text from Fejlec instead.
    EXPECT_EQ(button(menu)->Caption(), "egy");
    EXPECT_EQ(mf->MapControls.FindID(menu)->VarID, 501);
    EXPECT_EQ(button(url)->Caption(), "Honlap");
    EXPECT_TRUE(button(url)->GlyphX().isNull());   // an unreadable glyph leaves none
    EXPECT_EQ(mf->MapControls.FindID(url)->Info, "URL");
    EXPECT_EQ(mf->MapControls.FindID(url)->VarID, -1);
    // Unlike an unknown shape or pointer code, an unknown operation yields no widget at all, just
    // the logged error.
    EXPECT_EQ(control(map1, name(map1, bad, "Button")), nullptr);
    EXPECT_TRUE(errors.contains("Ismeretlen gomb művelet kód: 20 ID:" + QString::number(bad)));

    auto *c = qobject_cast<TBlinkCheckBox *>(control(map1, name(map1, check, "Button")));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Caption(), "Szivattyú");
    EXPECT_TRUE(c->FullSizeCheck());
    EXPECT_EQ(c->CheckColor(), 0x00FF00);
    EXPECT_EQ(mf->MapControls.FindID(check)->VarID, 501);

    auto *r = qobject_cast<TBlinkRadioGroup *>(control(map1, name(map1, radio, "Button")));
    ASSERT_NE(r, nullptr);
    // A radio group takes its title from Fejlec and its choices from the lines of Caption;
    // ReadOnly turns into a disabled widget.
    EXPECT_EQ(r->title(), "Mód");
    EXPECT_EQ(r->Items(), QStringList({"Ki", "Be", "Auto"}));
    EXPECT_FALSE(r->isEnabled());
}

TEST_F(FigureKinds, ImagesAndTheirFrames)
{
    QImage pic(20, 10, QImage::Format_RGB32);
    pic.fill(Qt::white);
    const QString file = pf.path("kep.png");
    ASSERT_TRUE(pic.save(file));
    // Caption lists the pictures one to a line, the file name before the semicolon, so the second
    // row below, with the file given twice, holds two images.
    const int sized = addControl({{"ControlType", "6"}, {"Caption", file + ";16777215"}, {"Width", 120},
                                  {"Height", 40}, {"AutoSize", false}});
    const int autoSized = addControl({{"ControlType", "6"}, {"Caption", file + ";\r\n" + file},
                                      {"AutoSize", true}, {"Flow", 9}, {"CaptionValue", "-1"}});
    mf->SetZoom(150);

    auto image = [&](int id) { return qobject_cast<TBlinkImage *>(control(map1, name(map1, id, "Image"))); };
    ASSERT_TRUE(image(sized) && image(autoSized));
    // Without AutoSize the row's size is zoomed: 120 * 1.5 = 180 and 40 * 1.5 = 60.
    EXPECT_EQ(image(sized)->size(), QSize(180, 60));
    EXPECT_EQ(image(sized)->ImageCount(), 1);
    EXPECT_EQ(mf->MapControls.FindID(sized)->Info, QString());   // no CaptionValue: no Info
    EXPECT_EQ(image(autoSized)->ImageCount(), 2);
    EXPECT_EQ(image(autoSized)->size(), QSize(20, 10));   // the picture's size, unzoomed into the row
    // The row gets the picture's pixels divided by the zoom: 20 / 1.5 = 13.3 is stored as 13, and
    // 10 / 1.5 = 6.7 as 7.
    EXPECT_EQ(column(autoSized, "Width").toInt(), int(Round(20 / 1.5)));
    EXPECT_EQ(column(autoSized, "Height").toInt(), int(Round(10 / 1.5)));
    EXPECT_TRUE(image(autoSized)->Move());
    EXPECT_EQ(image(autoSized)->Flow(), ft_FlowNone);
    EXPECT_EQ(image(autoSized)->Speed(), 5);
    EXPECT_TRUE(errors.contains("Ismeretlen folyás kód: 9 ID:" + QString::number(autoSized)));
}

TEST_F(FigureKinds, ValueDisplays)
{
    // TextAlignment carries two settings in one number: 0x13 puts the caption left and the heading
    // right.
    const int aligned = addControl({{"ControlType", "4"}, {"TextAlignment", 0x13}, {"Caption", "0"},
                                    {"Sebesseg", "12"}, {"ClickOperation", 1}});
    const int unsized = addControl({{"ControlType", "4"}, {"Width", Variant()}, {"Height", Variant()}});
    const int badRadius = addControl({{"ControlType", "4"}, {"Sebesseg", "1.5"}});
    mf->SetZoom(100);

    auto *t = qobject_cast<TBlinkText *>(control(map1, name(map1, aligned, "Value")));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->CaptionAlignment(), taLeftJustify);
    EXPECT_EQ(t->FejlecAlignment(), taRightJustify);
    EXPECT_EQ(t->cursor().shape(), Qt::PointingHandCursor);
    QWidget *u = control(map1, name(map1, unsized, "Value"));
    ASSERT_NE(u, nullptr);
    // A row without a size lets the control choose its own, at least 50 by 23 here. At 100% the
    // width written back equals the width on screen.
    EXPECT_GE(u->width(), 50);
    EXPECT_GE(u->height(), 23);
    EXPECT_EQ(column(unsized, "Width").toInt(), u->width());
    // A radius that is not a whole number fails the control as a whole.
    EXPECT_EQ(control(map1, name(map1, badRadius, "Value")), nullptr);
}

int main(int argc, char **argv)
{
    // Qt needs the application object before the first widget, so it is made ahead of
    // RUN_ALL_TESTS and lives until the tests are over.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
