// The chart page on a real project: building the lines, the window's moves,
// the delayed start, the tab switch, the live refresh and the read-out.
#include "ChartFixture.h"
#include "database/tables/ChartTabs.h"
#include "database/vars/Var.h"

#include <algorithm>

#include <QCoreApplication>
#include <QTest>

using namespace tv;
using namespace tvtest;

namespace {
// A TDateTime counts in days, so a minute is one part in 1440.
constexpr double kMinute = 1.0 / 1440;
}

// One build with a shadowed line, a line with an offset and one whose variable does not exist. The
// bad line must be reported without keeping the others from being built.
TEST_F(ChartFixture, BuildsLinesShadowAxesAndMinMax)
{
    Variable(1, "T1", "Kazán hőfok");
    Variable(2, "T2");
    TVar *var = p.vars.GetVarByID(1);   // the project's default variable
    if (!var) {
        TVarRow row;
        row.ID = 1;
        row.ValueName = "T1";
        var = p.vars.Add(row, false);
        p.vars.Sort();
    }
    // This present value has to turn up in the Now column; variable 2 has no entry in the list, so
    // its Now stays null.
    var->Value = 42.0;
    Log(1, At(10, 7), 1.0);    // before the window
    Log(1, At(10, 9), 3.0);
    Log(2, At(10, 8, 30), 2.0);
    Log(2, At(10, 10), QVariant());   // a null is no point
    Log(2, At(10, 10, 30), 6.0);
    // The window ends at 13:00 with the clock at 12:00, so the data run to the window's end while
    // the axis stops near the present.
    const int g = Chart("Kazán", At(10, 8), At(10, 13));   // ends an hour ahead of 12:00
    LineOpts emph;
    emph.emphasized = true;
    const int l1 = Line(g, 1, emph);
    LineOpts off;
    off.offset = 10;
    const int l2 = Line(g, 2, off);
    const int l3 = Line(g, 99);   // neither variable nor table
    page.StartGrafikonBtnClick();

    // Three lines and one shadow. The shadow comes first, so it is drawn before the line it
    // belongs to and lies under it.
    ASSERT_EQ(page.Chart.Lines.size(), 4);
    const TGrafikonLine &shadow = page.Chart.Lines[0];
    EXPECT_EQ(shadow.Typ, 2);   // drawn beneath its line
    EXPECT_EQ(shadow.Tag, l1);
    EXPECT_FALSE(shadow.InLegend);
    EXPECT_EQ(shadow.Color, 0x0000FF80);
    EXPECT_EQ(shadow.Transparency, 50);
    EXPECT_EQ(shadow.PenWidth(), 10);
    EXPECT_EQ(LineOf(l1)->Title, "Kazán hőfok");
    EXPECT_EQ(LineOf(l2)->Title, "B.T2");
    EXPECT_EQ(LineOf(l3)->Title, "ID:99");   // not "whatever row was current"
    // The row from 7:00 is kept although the window starts at 8:00, which gives the line a value
    // at its left edge. The closing row repeats the last value, 3, at the window's end.
    EXPECT_EQ(LineOf(l1)->Points, (TChartPoints{{At(10, 7), 1}, {At(10, 9), 3}, {At(10, 13), 3}}));
    EXPECT_EQ(LineOf(l2)->Points.size(), 3);   // 8:30, 10:30 and the closing row; the null left out
    ASSERT_FALSE(p.pf.errors.isEmpty());
    EXPECT_TRUE(p.pf.errors.last().startsWith("Hiba a grafikon lekérdezésben. Kazán,ID:99, ")) << p.pf.errors.last().toStdString();
    EXPECT_TRUE(page.Chart.RightMirrorsLeft);
    EXPECT_TRUE(page.Chart.BottomSet);
    EXPECT_NEAR(page.Chart.BottomMax, At(10, 12, 0, 3), 1e-9);   // the present + 3 s
    EXPECT_EQ(page.Chart.BottomFormat, "HH:NN");
    EXPECT_EQ(view.shows, 1);

    // Min/max: one row per line with points, no shadow row, unweighted means with the offset.
    TDataSet &mm = *p.dm->GMinMaxT;
    ASSERT_EQ(mm.RecordCount(), 2);
    mm.First();
    EXPECT_EQ(mm.FieldByName("ValueId")->AsInteger(), 1);
    EXPECT_EQ(mm.FieldByName("Now")->AsFloat(), 42);
    EXPECT_EQ(mm.FieldByName("Maximum")->AsFloat(), 3);
    // The points are 1, 3 and 3: the row before the window and the closing row count as full
    // points, and the time between them plays no part.
    EXPECT_NEAR(mm.FieldByName("AvgValue")->AsFloat(), 7.0 / 3, 1e-12);
    mm.Next();
    EXPECT_TRUE(mm.FieldByName("Now")->IsNull());   // no such variable in the list
    // The offset of 10 is included: 2 becomes 12 and 6 becomes 16. The closing row repeats 16, so
    // the mean is 44 / 3.
    EXPECT_EQ(mm.FieldByName("Minimum")->AsFloat(), 12);
    EXPECT_EQ(mm.FieldByName("AvgValue")->AsFloat(), (12 + 16 + 16) / 3.0);
}

// Checks axes and line styles, the hourly average, and what a build leaves alone when the window's
// start lies after its end.
TEST_F(ChartFixture, AxesStylesAndAveraging)
{
    Variable(1, "T1");
    Variable(2, "T2");
    // Hourly: rows at 10:00, 10:20 (4), 10:50 (6), 12:00 -> 5.2 for 10:00-11:00.
    Log(1, At(9, 10), 1.0);
    Log(1, At(9, 10, 20), 4.0);
    Log(1, At(9, 10, 50), 6.0);
    Log(1, At(9, 12), 6.0);
    Log(2, At(9, 10), 1.0);
    const int g = Chart("Átlag", At(9, 10), At(9, 13), 2);
    G()->Edit();
    // A lone minimum does not fix the left axis; Automatic stays true below.
    G()->FieldByName("MinimumLeft")->SetAsFloat(0);   // the maximum empty: automatic
    G()->Post();
    LineOpts avg;
    avg.average = 1;
    const int l1 = Line(g, 1, avg);
    LineOpts right;
    right.left = false;
    right.style = 1;
    const int l2 = Line(g, 2, right);
    LineOpts pie;
    pie.style = 3;
    const int l3 = Line(g, 2, pie);
    page.StartGrafikonBtnClick();
    EXPECT_EQ(page.Chart.BottomFormat, "DD. HH:NN");
    EXPECT_TRUE(page.Chart.Left.Automatic);
    // One line uses the right axis here, so that axis has a scale of its own instead of copying
    // the left one.
    EXPECT_FALSE(page.Chart.RightMirrorsLeft);
    const TGrafikonLine *a = LineOf(l1);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->Stairs);   // averaged lines draw as steps
    ASSERT_GE(a->Points.size(), 2);
    // 5.2 equals (20 × 4 + 30 × 6) / 50: each value is weighted with the minutes since the row
    // before it, and the stretch after 10:50 adds nothing.
    EXPECT_NEAR(a->Points[0].Y, 5.2, 1e-9);
    EXPECT_EQ(LineOf(l2)->GStyle, 1);
    EXPECT_EQ(LineOf(l3)->GStyle, 3);

    // A reversed window: empty lines, the bottom axis as it was.
    const double keepMin = page.Chart.BottomMin, keepMax = page.Chart.BottomMax;
    G()->Edit();
    G()->FieldByName("StartTime")->SetAsDateTime(At(9, 14));
    G()->Post();
    page.StartGrafikonBtnClick();
    for (const TGrafikonLine &l : page.Chart.Lines)
        EXPECT_TRUE(l.Points.isEmpty());
    EXPECT_EQ(page.Chart.BottomMin, keepMin);
    EXPECT_EQ(page.Chart.BottomMax, keepMax);
}

// Each variable has its own Saved table, so the query takes one minimum per table and sorts them;
// its first row is the earliest time of all.
TEST(ChartQueries, EarliestTimeInBothDialects)
{
    const TSqlText lite = EarliestTimeSql({3, 8}, SqlDialect::sqlite());
    EXPECT_EQ(lite.Text, "select idopont from (select min( idopont) as idopont from  Saved3 union select min( idopont) "
                         "as idopont from  Saved8) where idopont is not null and (idopont>?) order by idopont");
    // The limit lies a day after the TDateTime zero, so rows with an empty date do not pass as the
    // earliest. SQLite compares text, hence the string with milliseconds.
    EXPECT_EQ(lite.Values, QVariantList{"1899-12-31 00:00:00.000"});
    const TSqlText ms = EarliestTimeSql({3}, SqlDialect::sqlServer());
    // SQL Server needs a name for the inner query, hence "as T", and here the limit is bound as a
    // date and time.
    EXPECT_EQ(ms.Text, "select idopont from (select min( idopont) as idopont from  Saved3) as T where idopont is not null "
                       "and (idopont>?) order by idopont");
    EXPECT_EQ(ms.Values, QVariantList{QDateTime(QDate(1899, 12, 31), QTime(0, 0))});
}

// The buttons move both ends of the window by parts or multiples of the interval, one hour here.
// First and Last jump to the earliest logged row and to the present.
TEST_F(ChartFixture, NavigationButtons)
{
    Variable(1, "T1");
    Variable(2, "T2");
    Log(1, At(5, 6, 30), 1.0);
    Log(2, At(4, 23), 2.0);   // the earliest of both
    const int g = Chart("Nav", At(9, 8), At(9, 9), 1.0 / 24, true);
    Line(g, 1);
    Line(g, 2);
    // Reads the current definition on each call, so it shows what the last click stored.
    auto window = [this] {
        return std::pair{G()->FieldByName("StartTime")->AsDateTime(), G()->FieldByName("EndTime")->AsDateTime()};
    };
    struct Step {
        void (TGrafikonPage::*click)();
        double dStart;
        bool trendAfter;
    };
    const double I = 1.0 / 24;
    // The window is not reset between the steps, but the shifts add up to zero: -1 - 10 - 0.1 +
    // 0.1 + 1 + 10 hours. It ends where it began, on the day before the present, so the forward
    // steps have room.
    const Step steps[] = {
        {&TGrafikonPage::GrafikonPrevBtnClick, -I, false},   // ends the trend
        {&TGrafikonPage::GrafikonRewindBtnClick, -10 * I, false},
        {&TGrafikonPage::GrafikonLeftBtnClick, -I / 10, false},
        {&TGrafikonPage::GrafikonRightBtnClick, I / 10, false},
        {&TGrafikonPage::GrafikonNextBtnClick, I, false},
        {&TGrafikonPage::GrafikonForwardBtnClick, 10 * I, false},
    };
    for (const Step &s : steps) {
        // Taken before the click, because every step is measured from where the previous one
        // ended.
        const auto [s0, e0] = window();
        const int shows = view.shows;
        (page.*s.click)();
        EXPECT_NEAR(window().first, s0 + s.dStart, 1e-9);
        EXPECT_NEAR(window().second, e0 + s.dStart, 1e-9);
        // Once the first button has ended the trend, moving forward does not bring it back.
        EXPECT_EQ(G()->FieldByName("Trend")->AsBoolean(), s.trendAfter);
        EXPECT_EQ(view.shows, shows + 1);
    }
    page.GrafikonFirstBtnClick();
    EXPECT_NEAR(window().first, At(4, 23), 1e-9);
    // The window is the interval plus ten minutes: from 23:00 to 00:10 on the next day.
    EXPECT_NEAR(window().second, At(4, 23) + I + 10 * kMinute, 1e-9);

    page.GrafikonLastBtnClick();
    // The end is ten minutes after the present and the start one interval before it, so 11:00 to
    // 12:10.
    EXPECT_NEAR(window().second, At(10, 12) + 10 * kMinute, 1e-9);
    EXPECT_NEAR(window().first, At(10, 12) - I, 1e-9);
    // The end lies ahead now: the forward buttons do nothing at all.
    const int shows = view.shows;
    page.GrafikonNextBtnClick();
    page.GrafikonRightBtnClick();
    page.GrafikonForwardBtnClick();
    // Not even a redraw of the same window is allowed.
    EXPECT_EQ(view.shows, shows);
    EXPECT_NEAR(window().first, At(10, 12) - I, 1e-9);

    // Nothing logged: First leaves the window.
    const int empty = Chart("Üres", At(9, 8), At(9, 9));
    Variable(3, "T3");
    Line(empty, 3);
    page.GrafikonFirstBtnClick();
    // Variable 3 has no logged rows, so there is no earliest time to jump to.
    EXPECT_NEAR(window().first, At(9, 8), 1e-9);
}

// Changes made in quick succession share one timer, so the chart is built once, with the last
// values.
TEST_F(ChartFixture, EditsWithin150msGiveOneRebuild)
{
    Variable(1, "T1");
    const int g = Chart("Idő", At(9, 8), At(9, 9));
    const int l = Line(g, 1);
    page.SetStartTime(At(9, 7));
    page.SetStartTime(At(9, 6));
    page.SetEmphaSized(l);
    // Nothing is drawn inside the calls themselves; the rebuild waits for the timer, which needs a
    // running event loop.
    EXPECT_EQ(view.shows, 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return view.shows > 0; }, 2000));
    // Longer than the 150 ms delay, so a second rebuild still waiting would show up in the count
    // below.
    QTest::qWait(200);
    EXPECT_EQ(view.shows, 1);
    EXPECT_EQ(G()->FieldByName("StartTime")->AsDateTime(), At(9, 6));
    ASSERT_TRUE(LineOf(l, 2));   // the emphasis reached the line and the rebuild drew its shadow

    // The timer does nothing while a switch or a build runs, or off the tab.
    tabActive = false;
    // The handler is called directly; with the chart tab not active it has to return without a
    // build.
    page.GrafikonStartTimerTimer();
    EXPECT_EQ(view.shows, 1);
}

// Saving the emphasis may fail, but the user must get both the message and the chart.
TEST_F(ChartFixture, AFailedEmphasisUpdateReachesTheErrorLine)
{
    Variable(1, "T1");
    const int g = Chart("Kiemelés", At(9, 8), At(9, 9));
    const int l = Line(g, 1);
    p.dm->ConnectData->Execute("CREATE TRIGGER NoEmphasis BEFORE UPDATE OF emphasized ON GrafikonLines "
                               "BEGIN SELECT RAISE(ABORT, 'kiemelés zárolva'); END");
    page.SetEmphaSized(l);
    // Runs the delayed step at once instead of waiting for the timer.
    page.GrafikonStartTimerTimer();
    // The message may stand anywhere in the list, so all are searched. It must carry the program's
    // text in front and the database's reason behind.
    EXPECT_TRUE(std::any_of(p.pf.errors.begin(), p.pf.errors.end(), [](const QString &e) {
        return e.startsWith("Hiba a kiemelt grafikon vonal mentésekor. ") && e.contains("kiemelés zárolva");
    })) << p.pf.errors.join(" | ").toStdString();
    EXPECT_EQ(view.shows, 1);   // the chart is drawn all the same
}

// A live refresh has to give the same points as a full rebuild, and must not happen while zoomed,
// without a trend, or when the window's end lies too far back.
TEST_F(ChartFixture, RefreshGateAndEqualityWithARebuild)
{
    Variable(1, "T1");
    Log(1, At(10, 11), 1.0);
    const int g = Chart("Élő", At(10, 11), At(10, 12, 10), 1.0 / 24, true);
    const int l = Line(g, 1);
    page.StartGrafikonBtnClick();
    for (int i = 1; i <= 3; ++i) {
        // The test clock moves in milliseconds, so the three passes take it from 12:00 to 12:03,
        // each with a fresh row to pick up.
        TClock::AdvanceTestTime(60000);
        Log(1, At(10, 12, i), double(i));
        page.WMGrafikonRefresh();
    }
    EXPECT_EQ(view.refreshes, 3);
    // Copied before the next build replaces the lines, so the two ways can be compared.
    const TChartPoints refreshed = LineOf(l)->Points;
    page.StartGrafikonBtnClick();
    EXPECT_EQ(refreshed, LineOf(l)->Points);

    page.Zoomed();   // a zoomed view is left alone
    page.WMGrafikonRefresh();
    EXPECT_EQ(view.refreshes, 3);
    page.UndoZoomed();

    // An end 20 minutes past slides to the present; 31 minutes past is left.
    TClock::AdvanceTestTime(27 * 60000);   // 12:30, end 12:10
    page.WMGrafikonRefresh();
    EXPECT_EQ(view.refreshes, 4);
    // The new end is the present plus ten minutes, 12:30 giving 12:40.
    EXPECT_NEAR(G()->FieldByName("EndTime")->AsDateTime(), At(10, 12, 40), 1e-6);
    TClock::AdvanceTestTime(41 * 60000);   // 13:11, end 12:40
    page.WMGrafikonRefresh();
    // 31 minutes past is beyond the limit: the window is taken as one left in the past on purpose
    // and stays there.
    EXPECT_EQ(view.refreshes, 4);
    // Trend off: never.
    G()->Edit();
    G()->FieldByName("Trend")->SetAsBoolean(false);
    // The end is put at the present, so the trend being off is all that can hold the refresh back.
    G()->FieldByName("EndTime")->SetAsDateTime(At(10, 13, 11));
    G()->Post();
    page.WMGrafikonRefresh();
    EXPECT_EQ(view.refreshes, 4);
}

// Tree-only definitions have no tab, so a tab's number differs from its row number in the table.
// They stand before and between the pages here to make a mix-up visible.
TEST_F(ChartFixture, EveryTabOpensItsOwnDefinition)
{
    Chart("Csak fa 1", At(9, 8), At(9, 9), 1, false, true);
    Chart("Első", At(9, 8), At(9, 9));
    Chart("Csak fa 2", At(9, 8), At(9, 9), 1, false, true);
    Chart("Csak fa 3", At(9, 8), At(9, 9), 1, false, true);
    Chart("Második", At(9, 8), At(9, 9));
    // Changes the chart made last, "Második", which is also the last tab and so the one open when
    // the loop ends.
    G()->Edit();
    G()->FieldByName("Rights")->SetAsInteger(60);
    G()->Post();
    const QList<TChartTab> tabs = ChartTabs(*G());
    ASSERT_GE(tabs.size(), 2);
    for (int i = 0; i < tabs.size(); ++i) {
        page.TabIndex = i;
        page.GrafikonPagesChange();
        // A chart without a name has a caption that starts with "ID:", so its name field must be
        // empty.
        EXPECT_EQ(G()->FieldByName("Grafikon")->AsString(), tabs[i].Caption.startsWith("ID:") ? "" : tabs[i].Caption);
    }
    EXPECT_EQ(tabs.last().Caption, "Második");
    EXPECT_FALSE(view.deleteVisible);   // rights 60 above the user's 50
    EXPECT_EQ(view.selected.last(), "Második");
}

// The texts beside the axes and the value labels at the mouse, with lines shifted in time and in
// value.
TEST_F(ChartFixture, ReadOutTextsAndValueLabels)
{
    Variable(1, "T1");
    Variable(2, "T2");
    Variable(3, "T3");
    Log(1, At(10, 8), 5.0);
    Log(2, At(10, 8), 5.0);
    Log(3, At(10, 8), 5.0);
    const int g = Chart("Címkék", At(10, 8), At(10, 10));
    LineOpts back;
    back.timeOffset = -1;
    LineOpts ahead;
    ahead.timeOffset = 1.0 / 24;
    ahead.offset = 10;
    const int l1 = Line(g, 1);
    const int l2 = Line(g, 2, back);
    const int l3 = Line(g, 3, ahead);
    page.StartGrafikonBtnClick();
    // Takes the time, the left axis value and the right axis value under the mouse. The right
    // value 7.25 is not shown here.
    const TReadOut r = page.MouseMove(At(10, 9), 1234.5, 7.25);
    EXPECT_TRUE(r.Visible);
    EXPECT_EQ(r.A, "1\u00A0234.5 \u25BA");   // the program's regional grouping, a decimal point
    EXPECT_EQ(r.B, "\u25C4 1\u00A0234.5");   // only left lines: the right axis mirrors the left
    EXPECT_EQ(r.X, "2026.03.10. 09:00:00");
    ASSERT_EQ(view.labels.size(), 3);
    // Sorted by the line's ID, so the order in which the labels were drawn does not matter.
    QMap<int, QString> texts;
    for (const TValueLabel &v : view.labels)
        texts[v.Tag] = v.Text;
    // An arrow marks a line shifted in time: "<-" before the value for a negative shift, "->"
    // after it for a positive one, none without.
    EXPECT_EQ(texts[l1], "5");
    EXPECT_EQ(texts[l2], "<-5");
    EXPECT_EQ(texts[l3], "5->");   // the offset taken off again
    // The same time again draws nothing new; a time beyond the axis is clamped.
    view.labels.clear();
    page.MouseMove(At(10, 9), 0, 0);
    EXPECT_TRUE(view.labels.isEmpty());
    // A day past the window; the marker must stop at the right end of the axis.
    page.MouseMove(At(11, 9), 0, 0);
    EXPECT_NEAR(page.GrafikonLabelX, page.Chart.BottomMax, 1e-12);
}

// A click in the legend switches a line at once, in the table and in the drawn chart. A click on a
// line stores it as the emphasized one and leaves the redraw to the timer.
TEST_F(ChartFixture, LegendAndSeriesClicksAreStored)
{
    Variable(1, "T1");
    const int g = Chart("Katt", At(10, 8), At(10, 10));
    const int l = Line(g, 1);
    p.dm->GrafikonLinesT->Requery();
    page.StartGrafikonBtnClick();
    page.ClickLegend(l, false);
    EXPECT_EQ(p.Saved("SELECT Visible FROM GrafikonLines WHERE ID=" + QString::number(l)).first().first().toInt(), 0);
    EXPECT_FALSE(LineOf(l)->Active);
    // The negative number stands for the same line, and the stored ID is the positive one.
    page.ClickSeries(-l);
    EXPECT_EQ(G()->FieldByName("EmphaSized")->AsInteger(), l);
    EXPECT_TRUE(page.GrafikonStartTimer->isActive());
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
