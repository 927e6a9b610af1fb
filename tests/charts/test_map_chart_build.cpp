// Map charts built from seeded rows: history lines with their minimum and
// maximum, titles, windows and label formats, the trend widgets, kind 0's
// break-point and "now" lines, and the lines' variables.
#include "MapChartFixture.h"
#include "maps/WidgetTestMain.h"
#include "support/ProcessTools.h"
#include <QLineEdit>
#include <QTest>

using namespace tv;
using tvtest::At;
using tvtest::markTexts;
using tvtest::pts;
using tvtest::Row;

namespace {

class MapChartBuild : public tvtest::MapChartFixture {};



TEST_F(MapChartBuild, HistoryLinesWithTheFirstLinesMinimumAndMaximum)
{
    variable(11, 100, 0);
    variable(12, 101, 0);
    // Line 0: the row in force at the start, then ties of both extremes.
    log(11, At(9, 6), 5);
    log(11, At(9, 13), 3);
    log(11, At(9, 14), 7);
    log(11, At(10, 8), 3);
    log(11, At(10, 9), 7);
    // Line 1 has no row before the window; its -1 is no label.
    log(12, At(9, 18), -1);
    log(12, At(10, 10), 2);
    const int id = chart(11);
    build();
    TMapChartView *v = view(id);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->ControlID(), id);
    ASSERT_EQ(v->Lines().size(), 2);
    const TDateTime now = At(10, 12);
    EXPECT_EQ(v->SeriesPoints(0), pts({{At(9, 6), 5}, {At(9, 13), 3}, {At(9, 14), 7}, {At(10, 8), 3}, {At(10, 9), 7},
                                       {now, 7}}));
    EXPECT_EQ(v->SeriesPoints(1), pts({{At(9, 18), -1}, {At(10, 10), 2}, {now, 2}}));
    EXPECT_EQ(v->Lines()[0]->name(), "Előremenő");
    EXPECT_EQ(v->Lines()[1]->name(), "Grafikon2");
    // Equal minima: the later; equal maxima: the earlier. First line only.
    const auto markers = series(v, 1, 2);
    ASSERT_EQ(markers.size(), 2);
    EXPECT_EQ(markers[0]->Data, pts({{At(10, 8), 3}}));
    EXPECT_EQ(markers[1]->Data, pts({{At(9, 14), 7}}));
    EXPECT_EQ(markTexts(v), QStringList({"Min: 3", "Max: 7"}));
    // Lines first, so a line's number is its series index.
    EXPECT_EQ(v->AllSeries().indexOf(v->Lines()[1]), 1);
    EXPECT_DOUBLE_EQ(v->BottomMinimum(), now - 1);
    EXPECT_DOUBLE_EQ(v->BottomMaximum(), now + 2.0 / 1440);
    EXPECT_EQ(v->BottomAxis->Format(), "hh:nn");
    EXPECT_EQ(v->Title(), "Kazán");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(MapChartBuild, MinimumAndMaximumSeededFromTheFirstPointRead)
{
    variable(11, 100, 0);
    variable(12, 101, 0);
    log(11, At(9, 20), 4.25);
    log(11, At(10, 1), 9.5);
    log(12, At(9, 6), 1000);   // before the window, on the second line: no label
    const int seeded = chart(11);
    const int empty = chart(12, {{"CaptionValueMax", "1"}, {"Xpoz", 500}});
    variable(13, 102, 0);
    const int none = chart(13, {{"CaptionValueMax", "1"}, {"Xpoz", 900}});
    build();
    TMapChartView *v = view(seeded);
    ASSERT_TRUE(v);
    EXPECT_EQ(markTexts(v), QStringList({"Min: 4.25", "Max: 9.5"}));
    EXPECT_EQ(series(v, 1, 2)[0]->Data, pts({{At(9, 20), 4.25}}));
    // A line with only the row in force at the start labels that row.
    EXPECT_EQ(markTexts(view(empty)), QStringList({"Min: 1000", "Max: 1000"}));
    // No point, no label: nothing lands at time 0.
    ASSERT_TRUE(view(none));
    EXPECT_TRUE(view(none)->Marks.isEmpty());
    EXPECT_TRUE(series(view(none), 1, 2).isEmpty());
    EXPECT_GE(view(none)->BottomMinimum(), At(9, 12) - 1e-9);
}

TEST_F(MapChartBuild, AVariableNotLoggedReportsBothQueries)
{
    variable(21, 100, 0, false);
    const int id = chart(21, {{"CaptionValueMax", "1"}});
    build();
    ASSERT_TRUE(view(id));
    EXPECT_TRUE(view(id)->SeriesPoints(0).isEmpty());
    ASSERT_EQ(errors.size(), 4) << errors.join('\n').toStdString();
    for (int i : {0, 2}) {
        EXPECT_TRUE(errors[i].startsWith("Grafikon query hiba: ")) << errors[i].toStdString();
        EXPECT_TRUE(errors[i].contains("no such table", Qt::CaseInsensitive));
        EXPECT_EQ(errors[i + 1], "Nem mentett változó! ID:21  Változó 21");
    }
}

TEST_F(MapChartBuild, AClosedSavedDataDatabaseGivesEmptyLines)
{
    variable(11, 100, 0);
    log(11, At(10, 1), 8);
    const int id = chart(11, {{"CaptionValueMax", "1"}});
    dm->ConnectData->Close();
    build();
    ASSERT_TRUE(view(id));
    EXPECT_TRUE(view(id)->SeriesPoints(0).isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(tvtest::ReadProgramLog(pf.path("")).contains("a mentett adatok adatbázisa nincs megnyitva"));
}

TEST_F(MapChartBuild, IntervalSetsTheWindowAndTheLabelFormat)
{
    variable(11, 100, 0);
    const struct { double intervall; const char *format; } cases[] = {{0.5, "hh:nn"}, {1, "hh:nn"}, {2, "mm.dd. hh:nn"}};
    QList<int> ids;
    for (const auto &c : cases)
        ids << chart(11, {{"Intervall", c.intervall}, {"CaptionValueMax", "1"}});
    build();
    for (int i = 0; i < ids.size(); ++i) {
        TMapChartView *v = view(ids[i]);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->BottomAxis->Format(), cases[i].format);
        EXPECT_NEAR(v->BottomMinimum(), At(10, 12) - cases[i].intervall, 1e-9);
        EXPECT_NEAR(v->BottomMaximum(), At(10, 12, 2), 1e-9);
        EXPECT_EQ(v->DateSetting()->date(), DateTimeToQ(At(10, 12) - cases[i].intervall).date());
        EXPECT_EQ(v->TimeSetting()->time(), DateTimeToQ(At(10, 12) - cases[i].intervall).time());
    }
}

TEST_F(MapChartBuild, TrendWidgetsFollowTheTitle)
{
    variable(11, 100, 0);
    const int titled = chart(11, {{"CaptionValueMax", "1"}, {"Width", 500}});
    const int bare = chart(11, {{"CaptionValueMax", "1"}, {"Fejlec", ""}, {"Width", 500}, {"Intervall", 0.5}});
    build();
    for (int id : {titled, bare}) {
        TMapChartView *v = view(id);
        ASSERT_TRUE(v);
        const QString n = QString::number(id);
        EXPECT_EQ(v->DateSetting()->objectName(), "DateSetting_" + n);
        EXPECT_EQ(v->TimeSetting()->objectName(), "TimeSetting_" + n);
        EXPECT_EQ(v->TrendButton()->objectName(), "TrendButton_" + n);
        EXPECT_EQ(v->IntervallCombo()->objectName(), "IntervallCombo_" + n);
        EXPECT_EQ(v->DateSetting()->toolTip(), "Kezdő dátum");
        EXPECT_TRUE(v->DateSetting()->calendarPopup());   // a date picker drops its calendar down
        EXPECT_EQ(v->TimeSetting()->toolTip(), "Kezdő idő");
        EXPECT_TRUE(v->TrendButton()->isCheckable() && v->TrendButton()->isChecked());
        EXPECT_EQ(v->IntervallCombo()->count(), 17);
        EXPECT_EQ(v->IntervallCombo()->maxVisibleItems(), 16);
        EXPECT_EQ(v->DateSetting()->geometry().topLeft(), QPoint(4, 4));
        EXPECT_EQ(v->DateSetting()->width(), 100);
        EXPECT_EQ(v->TimeSetting()->width(), 90);
        EXPECT_EQ(v->TrendButton()->geometry(), QRect(500 - 60, 4, 56, v->TimeSetting()->height()));
        EXPECT_EQ(v->IntervallCombo()->width(), 64);
    }
    TMapChartView *t = view(titled), *b = view(bare);
    EXPECT_EQ(t->TimeSetting()->pos(), QPoint(4, t->DateSetting()->geometry().bottom() + 3));
    EXPECT_EQ(t->IntervallCombo()->pos(), QPoint(440, t->TrendButton()->geometry().bottom() + 3));
    EXPECT_EQ(t->IntervallCombo()->currentText(), "1 nap");
    // No title: the time picker right of the date picker, the combo left of the button.
    EXPECT_TRUE(b->Title().isEmpty());
    EXPECT_EQ(b->TimeSetting()->pos(), QPoint(108, 4));
    EXPECT_EQ(b->IntervallCombo()->pos(), QPoint(440 - 68, 4));
    EXPECT_EQ(b->IntervallCombo()->currentText(), "12 óra");
    // Anchored top right.
    tabs->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tabs.get()));
    b->resize(600, 250);
    EXPECT_EQ(b->TrendButton()->x(), 540);
    EXPECT_EQ(b->IntervallCombo()->x(), 540 - 68);
    // The start date in the program's format, whole in its field.
    for (const auto &[v, text] : {std::pair{t, "2026.03.09."}, std::pair{b, "2026.03.10."}}) {
        EXPECT_EQ(v->DateSetting()->text(), text);
        const QLineEdit *field = v->DateSetting()->findChild<QLineEdit *>();
        ASSERT_TRUE(field);
        EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), field->width() - 4);   // its text margins
    }
}

// The first line's extremes at the window's two ends: each box whole inside
// its chart, its arrow still on the point.
TEST_F(MapChartBuild, MinimumAndMaximumBoxesStayInsideTheChart)
{
    variable(11, 100, 0);
    log(11, At(9, 12), 1.125);   // the window's first moment
    log(11, At(10, 11, 59), 2.875);   // a minute before now, at the right end
    const int id = chart(11, {{"CaptionValueMax", "1"}});
    build();
    tabs->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tabs.get()));
    TMapChartView *v = view(id);
    ASSERT_TRUE(v);
    v->LayoutIfQueued();
    ASSERT_EQ(markTexts(v), QStringList({"Min: 1.125", "Max: 2.875"}));
    for (TPlotMark *m : v->Marks) {
        const QRectF box = m->TextRect();
        EXPECT_TRUE(QRectF(v->rect()).contains(box)) << m->Text().toStdString() << " " << box.left() << ".."
                                                       << box.right() << " in " << v->width();
        EXPECT_TRUE(box.left() <= m->Anchor().x() && m->Anchor().x() <= box.right()) << m->Text().toStdString();
    }
    EXPECT_LT(v->Marks[0]->Anchor().x(), v->Marks[0]->TextRect().center().x());   // moved in from the left
    EXPECT_GT(v->Marks[1]->Anchor().x(), v->Marks[1]->TextRect().center().x());   // and from the right
}

TEST_F(MapChartBuild, KindZeroBreakPointsAndNowLine)
{
    variable(31, 100, 360.0 / 1440);
    variable(32, 101, 480.0 / 1440);
    variable(33, 102, 1020.0 / 1440);
    Row k0{{"DisplayContent", 0}, {"CaptionValueMax", "1"}, {"YMinimum", "0"}, {"YMaximum", "100"},
           {"XDateTime", true}};
    const int spaced = chart(31, k0 + Row{{"FixToresPont", "0 2"}});
    const int comma = chart(31, k0 + Row{{"FixToresPont", "0, 2"}, {"Xpoz", 500}});
    const int letter = chart(31, k0 + Row{{"FixToresPont", "0 x"}, {"Xpoz", 900}});
    const int past = chart(31, k0 + Row{{"FixToresPont", "0 7"}, {"Xpoz", 1300}});
    build();
    // An offset past the last variable still has its line (the push counts
    // break point i as series N + i), at the last variable's value.
    ASSERT_TRUE(view(past));
    const auto pastLines = series(view(past), 0, 1);
    ASSERT_EQ(pastLines.size(), 2);
    ASSERT_EQ(pastLines[1]->Data.size(), 2);
    EXPECT_EQ(pastLines[1]->Data[0].X, pastLines[1]->Data[1].X);
    EXPECT_EQ(view(past)->SeriesCount(), 4);
    for (int id : {spaced, comma}) {
        TMapChartView *v = view(id);
        ASSERT_TRUE(v) << id;
        const auto lines = series(v, 0, 1);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0]->Data, pts({{360.0 / 1440, 0}, {360.0 / 1440, 100}}));
        EXPECT_EQ(lines[1]->Data, pts({{1020.0 / 1440, 0}, {1020.0 / 1440, 100}}));
        const auto nowLine = series(v, 0, 2);
        ASSERT_EQ(nowLine.size(), 1);
        EXPECT_EQ(nowLine[0]->Data, pts({{0.5, 0}, {0.5, 100}}));
        EXPECT_EQ(v->BottomAxis->Format(), "hh:nn");
        EXPECT_FALSE(v->HasTrendButton());
        // Only the variable line is listed.
        int listed = 0;
        for (TPlotLine *l : v->AllSeries())
            listed += l->InLegend();
        EXPECT_EQ(listed, 1);
        EXPECT_EQ(v->legend->itemCount(), 1);
    }
    // A letter still fails the chart as a whole.
    EXPECT_FALSE(view(letter));
    EXPECT_TRUE(errors.filter("Hiba a térképre helyezéskor. Map: ").size() == 1) << errors.join('\n').toStdString();
}

TEST_F(MapChartBuild, LinesFollowTheVariablesByAddress)
{
    variable(41, 100, 0);
    variable(42, 100, 0);   // shares 41's address: stepped over
    variable(43, 101, 0);
    variable(44, 102, 0, true, "C");
    log(43, At(10, 1), 8);
    const Row one{{"CaptionValueMax", "1+1"}};
    const int shared = chart(41, one);
    // Within block B nothing follows 43: no line past the last variable.
    const int inBlock = chart(43, Row{{"CaptionValueMax", "2"}, {"VarsInBlock", true}, {"Xpoz", 500}});
    const int across = chart(43, Row{{"CaptionValueMax", "2"}, {"Xpoz", 900}});
    const int missing = chart(99, Row{{"Xpoz", 1300}});
    const int zero = chart(41, Row{{"CaptionValueMax", "0"}, {"Xpoz", 1700}});
    build();
    ASSERT_TRUE(view(shared));
    ASSERT_EQ(view(shared)->Lines().size(), 2);
    EXPECT_EQ(view(shared)->SeriesPoints(1), pts({{At(10, 1), 8}, {At(10, 12), 8}}));
    EXPECT_EQ(view(inBlock)->Lines().size(), 1);
    EXPECT_EQ(view(across)->Lines().size(), 2);
    // A missing first variable or no count: an empty chart, no rows read.
    for (int id : {missing, zero}) {
        ASSERT_TRUE(view(id));
        EXPECT_TRUE(view(id)->Lines().isEmpty());
        EXPECT_EQ(view(id)->SeriesCount(), 0);
    }
}

TEST_F(MapChartBuild, AChartParentsOtherControls)
{
    variable(11, 100, 0);
    const int id = chart(11, {{"CaptionValueMax", "1"}});
    const int child = addControl({{"ParentID", id}, {"Caption", "a gyermek"}, {"Xpoz", 30}, {"YPoz", 40}});
    build();
    TMapChartView *v = view(id);
    ASSERT_TRUE(v);
    dm->ControlsT->Locate("ID", Variant(child));
    QWidget *c = pages->FindControl(box(map1), *dm->ControlsT);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->parentWidget(), v);
    EXPECT_EQ(c->pos(), QPoint(30, 40));
    EXPECT_EQ(pages->FindControlByID(child), c);
    EXPECT_EQ(dynamic_cast<TMapChartHandle *>(pages->FindControlByID(id)), v);
}

TEST_F(MapChartBuild, MissingSizeTakesTheDefaultAndWritesItBack)
{
    variable(11, 100, 0);
    const int id = chart(11, {{"CaptionValueMax", "1"}, {"Width", Variant()}, {"Height", Variant()}});
    mf->FZoom = 2;
    build();
    ASSERT_TRUE(view(id));
    EXPECT_EQ(view(id)->size(), QSize(400, 250));
    EXPECT_EQ(column(id, "Width").toInt(), 200);
    EXPECT_EQ(column(id, "Height").toInt(), 125);
}

} // namespace

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
