// Map charts at run time through their widgets: the trend button, the
// interval combo and the pickers, the measuring cursor by mouse (map charts
// and pop-up charts), and the same rows read under two locales.
#include "MapChartFixture.h"
#include "maps/PopupMapFormView.h"
#include "maps/WidgetTestMain.h"
#include <QLocale>
#include <QTest>

using namespace tv;
using tvtest::At;
using tvtest::markTexts;
using tvtest::pts;

namespace {


class MapChartRuntime : public tvtest::MapChartFixture {
protected:
    void SetUp() override
    {
        MapChartFixture::SetUp();
        mf->Popups.Vars = mf->Vars;
        variable(11, 100, 0);
        variable(12, 101, 0);
    }
    TMapChartView *shown(int id)
    {
        build();
        tabs->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tabs.get()));
        TMapChartView *v = view(id);
        if (v)
            QCoreApplication::processEvents();
        return v;
    }
    // Picks the interval `steps` rows on from the current one, by keyboard.
    static void pick(TMapChartView *v, int steps)
    {
        for (int i = 0; i < std::abs(steps); ++i)
            QTest::keyClick(v->IntervallCombo(), steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    }
    static void setStart(TMapChartView *v, TDateTime start)
    {
        const QDateTime t = DateTimeToQ(start);
        v->DateSetting()->setDate(t.date());
        v->TimeSetting()->setTime(t.time());
    }
};

TEST_F(MapChartRuntime, TrendButtonReloadsTheRecentRowsOnlyWhenDown)
{
    log(11, At(9, 6), 5);
    log(11, At(9, 13), 3);
    log(11, At(10, 11), 4);
    const int id = chart(11, {{"CaptionValueMax", "1"}});
    TMapChartView *v = shown(id);
    ASSERT_TRUE(v);
    const TChartPoints opened = v->SeriesPoints(0);
    ASSERT_EQ(opened.size(), 4);

    // Released: the chart keeps its points.
    QTest::mouseClick(v->TrendButton(), Qt::LeftButton);
    EXPECT_FALSE(v->TrendDown());
    EXPECT_EQ(v->SeriesPoints(0), opened);

    // Down again an hour later: the pickers go to now - Intervall, the rows
    // from there are read again (no row before, no closing point).
    TClock::SetTestTime(DateTimeToQ(At(10, 13)));
    log(11, At(10, 12, 30), 8);
    setStart(v, At(3, 1));
    QTest::mouseClick(v->TrendButton(), Qt::LeftButton);
    EXPECT_TRUE(v->TrendDown());
    EXPECT_EQ(v->SeriesPoints(0), pts({{At(9, 13), 3}, {At(10, 11), 4}, {At(10, 12, 30), 8}}));
    TDateTime start = 0;
    ASSERT_TRUE(v->PickerStart(start));
    EXPECT_NEAR(start, At(9, 13), 1e-9);
    EXPECT_NEAR(v->BottomMinimum(), At(9, 13), 1e-9);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // Without its time picker the chart says so and keeps its points.
    delete v->TimeSetting();
    QTest::mouseClick(v->TrendButton(), Qt::LeftButton);
    QTest::mouseClick(v->TrendButton(), Qt::LeftButton);
    // The interval picked is stored all the same; the window is not read.
    pick(v, 1);
    EXPECT_EQ(errors.count("A dátum vagy az idő beállító komponens nem található!"), 3);
    EXPECT_DOUBLE_EQ(column(id, "Intervall").toDouble(), 2);
    EXPECT_EQ(v->SeriesPoints(0).size(), 3);
}

TEST_F(MapChartRuntime, OneDayPickedWithLiveModeOffAndOn)
{
    log(11, At(8, 10), 1);     // in force at a start of the 8th, 12:00
    log(11, At(8, 14), 6);
    log(11, At(8, 20), 6);
    log(11, At(9, 10), 9);
    log(11, At(9, 20), 0);     // after the first window's end
    log(11, At(10, 13), 2);    // after now: only an open window reads it
    const int id = chart(11, {{"CaptionValueMax", "1"}, {"Intervall", 0.5}});
    TMapChartView *v = shown(id);
    ASSERT_TRUE(v);
    QTest::mouseClick(v->TrendButton(), Qt::LeftButton);   // live mode off
    setStart(v, At(8, 12));
    pick(v, 1);                                            // "12 óra" -> "1 nap"
    EXPECT_EQ(v->IntervallCombo()->currentText(), "1 nap");
    EXPECT_DOUBLE_EQ(column(id, "Intervall").toDouble(), 1);
    EXPECT_NEAR(v->BottomMinimum(), At(8, 12), 1e-9);
    EXPECT_NEAR(v->BottomMaximum(), At(9, 12, 2), 1e-9);
    EXPECT_EQ(v->SeriesPoints(0), pts({{At(8, 10), 1}, {At(8, 14), 6}, {At(8, 20), 6}, {At(9, 10), 9}, {At(9, 12), 9}}));
    EXPECT_EQ(markTexts(v), QStringList({"Min: 1", "Max: 9"}));

    // Live: the start follows now and the window has no upper bound.
    QTest::mouseClick(v->TrendButton(), Qt::LeftButton);
    pick(v, -1);
    pick(v, 1);
    EXPECT_DOUBLE_EQ(column(id, "Intervall").toDouble(), 1);
    EXPECT_NEAR(v->BottomMinimum(), At(9, 12), 1e-9);
    EXPECT_NEAR(v->BottomMaximum(), At(10, 12, 2), 1e-9);
    EXPECT_EQ(v->SeriesPoints(0), pts({{At(9, 10), 9}, {At(9, 20), 0}, {At(10, 13), 2}, {At(10, 12), 2}}));
    // The earlier of equal maxima, the later of equal minima.
    EXPECT_EQ(markTexts(v), QStringList({"Min: 0", "Max: 9"}));
    EXPECT_EQ(series(v, 1, 2).size(), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(MapChartRuntime, WindowBoundsKeepSecondsUnderAnyLocale)
{
    log(11, At(9, 12, 0, 10), 1);   // before a start at 12:00:30
    log(11, At(9, 12, 0, 40), 2);
    log(11, At(9, 12, 1, 10), 3);
    const int id = chart(11, {{"CaptionValueMax", "1"}});
    TMapChartView *v = shown(id);
    ASSERT_TRUE(v);
    QTest::mouseClick(v->TrendButton(), Qt::LeftButton);
    const QLocale saved;
    QList<TChartPoints> seen;
    for (const QLocale &l : {QLocale(QLocale::Hungarian, QLocale::Hungary), QLocale::c()}) {
        QLocale::setDefault(l);
        setStart(v, At(9, 12, 0, 30));
        seen << v->SeriesPoints(0);
    }
    QLocale::setDefault(saved);
    const TChartPoints want = pts({{At(9, 12, 0, 10), 1}, {At(9, 12, 0, 40), 2}, {At(9, 12, 1, 10), 3}, {At(10, 12, 0, 30), 3}});
    EXPECT_EQ(seen[0], want);
    EXPECT_EQ(seen[1], want);
}

TEST_F(MapChartRuntime, AVariableNotLoggedReportsTheStartQuery)
{
    variable(21, 102, 0, false);
    const int id = chart(21, {{"CaptionValueMax", "1"}});
    TMapChartView *v = shown(id);
    ASSERT_TRUE(v);
    errors.clear();
    QTest::mouseClick(v->TrendButton(), Qt::LeftButton);
    setStart(v, At(9, 1));
    // The date did not change, only the time: one pass, whose window query is silent.
    ASSERT_EQ(errors.size(), 2) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith("Grafikon query hiba: "));
    EXPECT_EQ(errors[1], "Nem mentett változó! ID:21  Változó 21");
}

TEST_F(MapChartRuntime, CursorFollowsTheMouseAcrossTheLines)
{
    log(11, At(9, 12), 0);
    log(11, At(10, 0), 10);
    log(12, At(9, 18), 4);
    const int id = chart(11, {{"Width", 500}, {"Height", 300}, {"Fejlec", ""}});
    TMapChartView *v = shown(id);
    ASSERT_TRUE(v);
    const double mid = (v->LeftMinimum() + v->LeftMaximum()) / 2;
    const QPoint at = v->PositionOf(At(9, 18), mid);
    QTest::mousePress(v->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(v->CursorSeries());
    EXPECT_TRUE(mf->MoveGrafikon);
    EXPECT_EQ(mf->MoveGrafikonCount, 2);
    TChartPoints c = v->SeriesPoints(v->SeriesCount() - 1);
    ASSERT_EQ(c.size(), 3);
    EXPECT_NEAR(c[0].X, At(9, 18), 5.0 / 1440);   // a pixel is a few minutes
    EXPECT_DOUBLE_EQ(c[0].Y, v->LeftMinimum());
    EXPECT_NEAR(c[1].Y, 5, 0.1);   // halfway up line 0's slope
    EXPECT_DOUBLE_EQ(c[2].Y, 4);
    EXPECT_EQ(v->Marks.last()->Text(), FormatDateTime("hh:nn", c[0].X));
    EXPECT_NEAR(mf->InterpolateLineSeries(v, 0, At(9, 18)), 5, 1e-9);
    EXPECT_EQ(mf->InterpolateLineSeries(v, 7, At(9, 18)), 0);
    EXPECT_EQ(mf->InterpolateLineSeries(nullptr, 0, At(9, 18)), 0);

    // A drag past the right edge holds the cursor there; beyond the last row
    // the closing point keeps the reading flat.
    QTest::mouseMove(v->viewport(), QPoint(v->width() - 2, at.y()));
    c = v->SeriesPoints(v->SeriesCount() - 1);
    EXPECT_DOUBLE_EQ(c[0].X, v->BottomMaximum());
    EXPECT_DOUBLE_EQ(c[1].Y, 10);
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, QPoint(v->width() - 2, at.y()));
    EXPECT_FALSE(mf->MoveGrafikon);
    EXPECT_DOUBLE_EQ(v->SeriesPoints(v->SeriesCount() - 1)[0].X, v->BottomMaximum());
    // No zoom: the axis kept its range.
    EXPECT_NEAR(v->BottomMinimum(), At(9, 12), 1e-9);

    // A click above the plot takes the cursor away; so does leaving the chart.
    const QPoint above(at.x(), v->PlotArea().top() - 4);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, above);
    EXPECT_FALSE(v->CursorSeries());
    QTest::mousePress(v->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(v->CursorSeries());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(v, &leave);
    EXPECT_FALSE(v->CursorSeries());
    EXPECT_TRUE(v->Marks.size() == 2);   // only the markers stay
}

TEST_F(MapChartRuntime, PopupChartReadsOneLineAndItsDragEndsWithTheWindow)
{
    log(11, At(9, 12), 0);
    log(11, At(10, 0), 10);
    build();
    mf->Popups.PopupMap(true, 11);
    ASSERT_EQ(mf->Popups.PopupMapList.size(), 1);
    TPopupMapForm *f = mf->Popups.PopupMapList.first();
    auto *w = dynamic_cast<TPopupMapFormView *>(f->Window);
    ASSERT_TRUE(w);
    auto *c = qobject_cast<TMapChartView *>(w->Chart.data());
    ASSERT_TRUE(c);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(c->Lines().size(), 1);
    EXPECT_EQ(c->Lines()[0]->name(), "Változó 11");
    EXPECT_EQ(c->size(), w->Box->viewport()->size());
    // The chart fills its window as the operator sizes it.
    w->resize(w->width() + 120, w->height() + 80);
    QCoreApplication::processEvents();
    EXPECT_EQ(c->size(), w->Box->viewport()->size());

    // The interval picked is the window's own: PopupPos keeps it, Controls not.
    const int controls = dm->ControlsT->RecordCount();
    pick(c, 1);   // "1 nap" -> "2 nap"
    double interval = 0;
    ASSERT_TRUE(w->ChartInterval(interval));
    EXPECT_DOUBLE_EQ(interval, 2);
    EXPECT_DOUBLE_EQ(f->ControlsT->FieldByName("Intervall")->AsFloat(), 2);
    EXPECT_EQ(dm->ControlsT->RecordCount(), controls);

    const QPoint at = c->PositionOf(At(9, 18), (c->LeftMinimum() + c->LeftMaximum()) / 2);
    QTest::mousePress(c->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(mf->MoveGrafikonCount, 1);
    ASSERT_TRUE(c->CursorSeries());
    EXPECT_EQ(c->SeriesPoints(c->SeriesCount() - 1).size(), 2);

    // The window goes mid-drag (the pop-up limit): the next move ends the drag.
    const int id = chart(11, {{"CaptionValueMax", "1"}});
    build();
    TMapChartView *other = view(id);
    ASSERT_TRUE(other);
    w->CloseWindow();
    EXPECT_TRUE(mf->Popups.PopupMapList.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(mf->MoveGrafikon);
    mf->ChartMouseMove(other, At(10, 1));
    EXPECT_FALSE(mf->MoveGrafikon);
    EXPECT_FALSE(other->CursorSeries());
    mf->ChartMouseUp(other, At(10, 1));
    EXPECT_FALSE(other->CursorSeries());
    ASSERT_TRUE(dm->PopupPosT->Locate("Grafikon;MapOrVarId", {Variant(true), Variant(11)}));
    EXPECT_DOUBLE_EQ(dm->PopupPosT->FieldByName("Intervall")->AsFloat(), 2);
}

TEST_F(MapChartRuntime, LivePointsThroughTheHandle)
{
    const int live = chart(11, {{"DisplayContent", 2}});
    const int trend = chart(11, {{"CaptionValueMax", "1"}, {"Xpoz", 500}});
    build();
    TMapChartHandle *h = view(live);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->Kind(), 2);
    EXPECT_FALSE(h->HasTrendButton() || h->HasIntervalCombo() || h->HasPickers());
    ASSERT_EQ(h->SeriesCount(), 2);
    EXPECT_TRUE(h->IsLineSeries(1));
    h->AddPoint(1, At(10, 11), 5);
    h->AddPoint(1, At(10, 11, 30), 50);
    h->AddPoint(5, At(10, 11), 1);   // no such series: ignored
    // The automatic left axis takes the new points in.
    EXPECT_GE(h->LeftMaximum(), 50);
    EXPECT_LE(h->LeftMinimum(), 5);
    h->AddPoint(1, At(10, 11, 45), 7);
    h->DropPointsBefore(1, At(10, 11, 40));
    EXPECT_EQ(h->SeriesPoints(1), pts({{At(10, 11, 30), 50}, {At(10, 11, 45), 7}}));
    h->DropPointsBefore(1, At(10, 11, 20));   // one older point: kept
    EXPECT_EQ(h->SeriesPoints(1).size(), 2);

    // Moved quietly, the pickers reload nothing.
    auto *t = view(trend);
    ASSERT_TRUE(t);
    QTest::mouseClick(t->TrendButton(), Qt::LeftButton);
    t->SetSeriesPoints(0, pts({{At(10, 1), 1}}));
    t->SetPickersQuietly(At(9, 3));
    t->SetIntervalValue(2);
    EXPECT_EQ(t->SeriesPoints(0), pts({{At(10, 1), 1}}));
    EXPECT_EQ(t->IntervallCombo()->currentText(), "2 nap");
    TDateTime start = 0;
    ASSERT_TRUE(t->PickerStart(start));
    EXPECT_NEAR(start, At(9, 3), 1e-9);
}

} // namespace

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
