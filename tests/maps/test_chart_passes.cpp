// Map charts in the runtime passes on a real project: the value push's
// live charts and parameter graphs, the real saving pass putting values on
// map-chart lines and pop-up charts and sliding their windows, the
// variables' chart links at start-up, and the navigation trees of the main
// window driven through their widgets.
#include "app/core/MainForm.h"
#include "app/ui/MainFormView.h"
#include "charts/runtime/ChartPush.h"
#include "charts/ui/GrafikonView.h"
#include "common/IniFile.h"
#include "controls/DkTreeBox.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "maps/MapPages.h"
#include "maps/MonitorForm.h"
#include "maps/PopupMapFormView.h"
#include "StartedWindow.h"
#include "charts/MapChartFixture.h"
#include "WidgetTestMain.h"
#include <QDir>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tv;

namespace {

struct Started : tvtest::StartedWindow {
    int map1() { dm.MapsT->First(); return int(dm.MapsT->FieldByName("ID")->AsInteger()); }
    int addMap(const QString &name)
    {
        dm.MapsT->AppendRecord({{"MapName", name}, {"Color", 0xFFFFFF}, {"MapIndex", 9}});
        const int id = int(dm.MapsT->FieldByName("ID")->AsInteger());
        dm.MapsT->Requery();
        return id;
    }
    // A variable at its own address, so each is the next of the one before.
    TVar *addVar(int id, const QString &block, int word)
    {
        TVarRow r;
        r.ID = id;
        r.Block = block;
        r.ValueName = QStringLiteral("v%1").arg(id);
        r.TypeI = 3;
        r.FCode = 3;
        r.WordNo = word;
        r.Scale = 1;
        TVar *v = core.Vars->Add(r, false);
        core.Vars->Sort();
        return v;
    }
    int addChart(int first, const QString &count)
    {
        dm.ControlsT->AppendRecord({{"MapID", map1()}, {"ControlType", "8"}, {"DisplayContent", 3},
                                    {"Alignment", first}, {"CaptionValueMax", count}, {"Xpoz", 10}, {"YPoz", 10},
                                    {"Width", 300}, {"Height", 200}, {"Intervall", 1.0}});
        return int(dm.ControlsT->FieldByName("ID")->AsInteger());
    }
    void start()
    {
        view.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !core.FirstActivation; }, 10000));
    }
};

QTreeWidgetItem *Node(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

TEST(ChartLinks, StartUpLinksLinesByTheEvaluatedCountAndABadCountSkipsOnlyItsChart)
{
    Started st;
    TVar *a = st.addVar(901, "A", 0);
    TVar *b = st.addVar(902, "A", 1);
    TVar *c = st.addVar(903, "A", 2);
    const int bad = st.addChart(901, "1+");          // fails to evaluate: links nothing
    const int two = st.addChart(901, "1+1");         // an expression: two lines
    const int missing = st.addChart(999, "3");       // no first variable: no lines
    const int past = st.addChart(902, "5");          // no line past the last variable
    st.start();
    EXPECT_EQ(a->GrafikonID, QList<int>({two}));
    EXPECT_EQ(a->GrafikonLineID, QList<int>({1}));
    EXPECT_EQ(b->GrafikonID, QList<int>({two, past}));
    EXPECT_EQ(b->GrafikonLineID, QList<int>({2, 1}));
    EXPECT_EQ(c->GrafikonID, QList<int>({past}));
    EXPECT_EQ(c->GrafikonLineID, QList<int>({2}));
    (void)bad;
    (void)missing;
}

TEST(ChartLinks, TreesNavigateAndFollowEachOther)
{
    Started st;
    st.dm.SettingsT->Edit();
    st.dm.SettingsT->FieldByName("Tree")->SetAsInteger(1);
    st.dm.SettingsT->FieldByName("GrafTree")->SetAsInteger(1);
    st.dm.SettingsT->Post();
    const int second = st.addMap("Második");
    const int third = st.addMap("Harmadik");
    st.dm.GrafikonT->AppendRecord({{"Grafikon", "Nyomás"}, {"Intervallum", 1.0}});
    st.start();
    TGrafikonView *g = st.view.GrafikonView;
    auto *pages = dynamic_cast<TMapPages *>(st.core.MapScreens);
    ASSERT_TRUE(g && pages);
    auto clickNode = [](QTreeWidget *tree, const QString &text) {
        QTreeWidgetItem *it = Node(tree, text);
        ASSERT_NE(it, nullptr) << text.toStdString();
        tree->scrollToItem(it);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(it).center());
    };

    // The fixed map tree on the map tab.
    ASSERT_TRUE(g->MapsTree->isVisible());
    clickNode(g->MapsTree, "Második");
    EXPECT_EQ(st.view.MapPages->currentWidget(), pages->FindMapPage(1, second));

    // A map chosen in the chart tab's tree: the page changes, the map tree follows.
    st.view.Pages->setCurrentWidget(st.view.Page("GrafikonTab"));
    ASSERT_TRUE(g->GrafTree->isVisible());
    clickNode(g->GrafTree, "Harmadik");
    EXPECT_EQ(st.view.MapPages->currentWidget(), pages->FindMapPage(1, third));
    EXPECT_EQ(st.view.Pages->currentWidget(), st.view.Page("TerkepTab"));
    ASSERT_TRUE(g->MapsTree->currentItem());
    EXPECT_EQ(g->MapsTree->currentItem()->text(0), "Harmadik");
    EXPECT_EQ(g->dkMapsTree->Text(), "Harmadik");

    // The drop-down box: choosing a node and closing it navigates.
    QTreeWidget *list = g->dkMapsTree->Items();
    list->setCurrentItem(Node(list, "Második"));
    g->dkMapsTree->CloseUp(true);
    EXPECT_EQ(st.view.MapPages->currentWidget(), pages->FindMapPage(1, second));
    EXPECT_EQ(g->MapsTree->currentItem()->text(0), "Második");   // the page change's follow

    // A chart chosen in the map tree: the chart tab shows, the chart side follows.
    clickNode(g->MapsTree, "Nyomás");
    EXPECT_EQ(st.view.Pages->currentWidget(), st.view.Page("GrafikonTab"));
    ASSERT_TRUE(g->GrafTree->currentItem());
    EXPECT_EQ(g->GrafTree->currentItem()->text(0), "Nyomás");
    EXPECT_EQ(g->dkGrafTree->Text(), "Nyomás");

    // A root node shows its tab.
    st.view.Pages->setCurrentWidget(st.view.Page("TerkepTab"));
    clickNode(g->MapsTree, "Grafikonok");
    EXPECT_EQ(st.view.Pages->currentWidget(), st.view.Page("GrafikonTab"));
}

namespace {

using tvtest::At;
using tvtest::Row;

class ChartPasses : public tvtest::MapChartFixture {
protected:
    void SetUp() override
    {
        MapChartFixture::SetUp();
        mf->Popups.Vars = mf->Vars;
        mf->ActivePageName = QStringLiteral("TerkepTab");
    }
    void at(TDateTime t) { TClock::SetTestTime(DateTimeToQ(t)); }
    TDateTime now() const { return TClock::Now(); }
    // The chart of the first open pop-up chart window.
    TMapChartView *popupChart()
    {
        for (TPopupMapForm *f : mf->Popups.PopupMapList)
            if (f->Grafikon)
                if (QObject *w = f->Window ? f->Window->WindowObject() : nullptr)
                    return w->findChild<TMapChartView *>();
        return nullptr;
    }
};

TChartPoints Pts(std::initializer_list<std::pair<TDateTime, double>> l)
{
    TChartPoints out;
    for (const auto &[x, y] : l)
        out.append({x, y});
    return out;
}

constexpr double Minute = 1.0 / 1440;

TEST_F(ChartPasses, LiveChartSlidesItsWindowAndDropsOldPoints)
{
    TVar *a = variable(21, 200, 1, false);
    TVar *b = variable(22, 201, 2, false);
    const int id = chart(21, {{"DisplayContent", 2}, {"CaptionValueMax", "1+1"}, {"Intervall", 1.0 / 24},
                              {"YMinimum", "0"}, {"YMaximum", "50"}});
    build();
    TMapChartView *v = view(id);
    ASSERT_TRUE(v);
    const TDateTime t0 = now();
    mf->TerkepFrissites();
    EXPECT_EQ(v->SeriesPoints(0), Pts({{t0, 1}}));
    EXPECT_EQ(v->SeriesPoints(1), Pts({{t0, 2}}));
    EXPECT_DOUBLE_EQ(v->LeftMinimum(), 0);
    EXPECT_DOUBLE_EQ(v->LeftMaximum(), 50);

    at(t0 + 10 * Minute);
    a->Value = TVarValue(1.5);
    b->Value = TVarValue(2.5);
    mf->TerkepFrissites();
    at(t0 + 30 * Minute);
    a->Value = TVarValue(3.0);
    b->Value = TVarValue::Null();   // no value: no point, the line keeps its own
    mf->TerkepFrissites();
    at(t0 + 75 * Minute);
    a->Value = TVarValue(4.0);
    b->Value = TVarValue(5.0);
    mf->TerkepFrissites();
    // The window follows now; points before its start go but the last of them.
    EXPECT_NEAR(v->BottomMinimum(), t0 + 15 * Minute, 1e-9);
    EXPECT_NEAR(v->BottomMaximum(), t0 + 77 * Minute, 1e-9);
    EXPECT_EQ(v->SeriesPoints(0), Pts({{t0 + 10 * Minute, 1.5}, {t0 + 30 * Minute, 3}, {t0 + 75 * Minute, 4}}));
    EXPECT_EQ(v->SeriesPoints(1), Pts({{t0 + 10 * Minute, 2.5}, {t0 + 75 * Minute, 5}}));
}

TEST_F(ChartPasses, ParameterGraphsTakeTheirBreakPointsFromTheVariables)
{
    // Kind 0: one curve of two points, X in minutes of the day; fixed break
    // points at the first and second X, written with an empty entry.
    variable(31, 300, 60, false);
    variable(32, 301, 720, false);
    variable(33, 302, 10, false);
    variable(34, 303, 20, false);
    const int day = chart(31, {{"DisplayContent", 0}, {"CaptionValueMax", "1"}, {"CaptionValueMin", "2"},
                               {"FixToresPont", "0, 1"}, {"YMinimum", "0"}, {"YMaximum", "100"},
                               {"XDateTime", true}});
    // Kind 1: two curves of two points, X as they are.
    for (int i = 0; i < 6; ++i)
        variable(41 + i, 400 + i, (i + 1) * 1.5, false);
    const int other = chart(41, {{"DisplayContent", 1}, {"CaptionValueMax", "2"}, {"CaptionValueMin", "2"},
                                 {"XDateTime", false}, {"Xpoz", 450}});
    build();
    TMapChartView *d = view(day), *o = view(other);
    ASSERT_TRUE(d && o);
    ASSERT_EQ(d->SeriesCount(), 4);   // the curve, two break-point lines, now
    pages->PushPageValues(map1);
    EXPECT_DOUBLE_EQ(d->LeftMinimum(), 0);
    EXPECT_DOUBLE_EQ(d->LeftMaximum(), 100);
    EXPECT_EQ(d->SeriesPoints(0), Pts({{60 * Minute, 10}, {720 * Minute, 20}, {1.0, 10}}));
    EXPECT_EQ(d->SeriesPoints(1), Pts({{60 * Minute, 0}, {60 * Minute, 100}}));
    EXPECT_EQ(d->SeriesPoints(2), Pts({{720 * Minute, 0}, {720 * Minute, 100}}));
    EXPECT_EQ(d->BottomAxis->Format(), "hh:nn");
    EXPECT_EQ(o->SeriesPoints(0), Pts({{1.5, 4.5}, {3.0, 6.0}}));
    EXPECT_EQ(o->SeriesPoints(1), Pts({{1.5, 7.5}, {3.0, 9.0}}));
    EXPECT_FALSE(o->BottomAxis->IsDateTime());

    // A range whose maximum is not above its minimum is left alone.
    exec(QString("update controls set YMinimum='100', YMaximum='0' where id=%1").arg(day));
    mf->Vars->GetVarByID(33)->Value = TVarValue(30.0);
    pages->PushPageValues(map1);
    EXPECT_DOUBLE_EQ(d->LeftMaximum(), 100);
    EXPECT_EQ(d->SeriesPoints(0).first(), (TChartPoint{60 * Minute, 30}));
}

// A trend chart left in live mode keeps taking points: the slide trims the
// older ones in batches, keeping the last before the window.
TEST_F(ChartPasses, TrendWindowTrimsOldPointsInBatches)
{
    variable(61, 600, 0);
    const int id = chart(61, {{"CaptionValueMax", "1"}});
    build();
    TMapChartView *c = view(id);
    ASSERT_TRUE(c && c->TrendDown());
    const TDateTime t0 = At(10, 12, 0);
    c->SetSeriesPoints(0, {});
    for (int m = 0; m < 100; ++m)
        c->AddPoint(0, t0 + m * Minute, m);
    // 30 older than the window: left alone.
    ASSERT_TRUE(SlideTrendWindow(*c, t0 + 1 + 30 * Minute, false));
    EXPECT_EQ(c->SeriesPoints(0).size(), 100);
    // 90 older: all but the last of them go.
    ASSERT_TRUE(SlideTrendWindow(*c, t0 + 1 + 90 * Minute, false));
    const TChartPoints left = c->SeriesPoints(0);
    ASSERT_EQ(left.size(), 11);
    EXPECT_EQ(left.first(), (TChartPoint{t0 + 89 * Minute, 89}));
    EXPECT_EQ(left.last(), (TChartPoint{t0 + 99 * Minute, 99}));
}

TEST_F(ChartPasses, SavingPassFeedsMapAndPopupChartsAndSlidesOnlyWithTrendDown)
{
    TVar *v = variable(51, 500, 0);
    v->SaveFlag = 0;   // a row on every change
    v->ResetSavedData(dm->ConnectData);
    const int id = chart(51, {{"CaptionValueMax", "1"}});
    build();
    mf->FindGrafikonIDs(true);
    mf->Popups.PopupMap(true, 51);
    TMapChartView *map = view(id), *pop = popupChart();
    ASSERT_TRUE(map && pop);
    ASSERT_TRUE(map->TrendDown() && pop->TrendDown());
    const int mapPoints = map->SeriesPoints(0).size(), popPoints = pop->SeriesPoints(0).size();

    // 12:01: the value changes; the periodic part slides both windows.
    at(At(10, 12, 1));
    mf->OldMin = 0;
    v->Value = TVarValue(7.0);
    mf->AdatMentes();
    EXPECT_EQ(map->SeriesPoints(0).size(), mapPoints + 1);
    EXPECT_EQ(map->SeriesPoints(0).last(), (TChartPoint{now(), 7}));
    EXPECT_EQ(pop->SeriesPoints(0).size(), popPoints + 1);
    EXPECT_EQ(pop->SeriesPoints(0).last(), (TChartPoint{now(), 7}));
    for (TMapChartView *c : {map, pop}) {
        EXPECT_NEAR(c->BottomMinimum(), now() - 1, 1e-9);
        EXPECT_NEAR(c->BottomMaximum(), now() + 2 * Minute, 1e-9);
    }
    EXPECT_EQ(map->DateSetting()->date(), DateTimeToQ(now() - 1).date());
    EXPECT_EQ(map->TimeSetting()->time().toString("HH:mm"), "12:01");

    // The map chart's trend button released: it keeps its window but still
    // takes the points; the pop-up chart slides on.
    QTest::mouseClick(map->TrendButton(), Qt::LeftButton);
    ASSERT_FALSE(map->TrendDown());
    const double kept = map->BottomMinimum();
    at(At(10, 12, 2));
    v->Value = TVarValue(8.0);
    mf->AdatMentes();
    EXPECT_EQ(map->SeriesPoints(0).last(), (TChartPoint{now(), 8}));
    EXPECT_DOUBLE_EQ(map->BottomMinimum(), kept);
    EXPECT_NEAR(pop->BottomMinimum(), now() - 1, 1e-9);

    // Pressed again while another tab shows: map charts wait, pop-ups slide.
    QTest::mouseClick(map->TrendButton(), Qt::LeftButton);
    ASSERT_TRUE(map->TrendDown());
    const double before = map->BottomMinimum();
    mf->ActivePageName = QStringLiteral("GrafikonTab");
    at(At(10, 12, 3));
    v->Value = TVarValue(9.0);
    mf->AdatMentes();
    EXPECT_DOUBLE_EQ(map->BottomMinimum(), before);
    EXPECT_NEAR(pop->BottomMinimum(), now() - 1, 1e-9);
    EXPECT_EQ(pop->SeriesPoints(0).last(), (TChartPoint{now(), 9}));

    // Every fifth minute an unchanged value still draws its point (no row).
    const int lastSize = map->SeriesPoints(0).size();
    at(At(10, 12, 5));
    mf->AdatMentes();
    ASSERT_EQ(map->SeriesPoints(0).size(), lastSize + 1);
    EXPECT_EQ(map->SeriesPoints(0).last(), (TChartPoint{now(), 9}));
    EXPECT_EQ(pop->SeriesPoints(0).last(), (TChartPoint{now(), 9}));
    EXPECT_TRUE(errors.filter("AddGrafikonPoint").isEmpty());
}

TEST_F(ChartPasses, DeletingAPageDropsItsChartsLinksButNotThePopupCharts)
{
    TVar *v = variable(61, 600, 1);
    const int page = addMap("Kazánház");
    chart(61, {{"MapID", page}, {"CaptionValueMax", "1"}});
    const int kept = chart(61, {{"CaptionValueMax", "1"}});
    pages->InsertMapControls(1, true);
    mf->FindGrafikonIDs(true);
    mf->Popups.PopupMap(true, 61);
    ASSERT_EQ(v->GrafikonID.size(), 3);
    pf.prompt.answerYes = true;
    ASSERT_TRUE(dm->MapsT->Locate("ID", Variant(page)));
    mf->DelPageBtnClick();
    ASSERT_FALSE(dm->MapsT->Locate("ID", Variant(page)));
    EXPECT_EQ(v->GrafikonID, QList<int>({-61, kept}));
    EXPECT_EQ(v->GrafikonLineID, QList<int>({-61, 1}));
}

TEST_F(ChartPasses, LiveChartsTakePointsInEveryWindowThatHoldsThem)
{
    variable(71, 700, 4, false);
    dm->SettingsT->Edit();
    dm->SettingsT->FieldByName("Monitors")->SetAsInteger(2);
    dm->SettingsT->Post();
    const int popupMap = addMap("Felugró", {{"OnlyPopup", true}});
    const int other = addMap("Másik");
    const Row live{{"DisplayContent", 2}, {"CaptionValueMax", "1"}, {"Intervall", 1.0 / 24}};
    const int onPopup = chart(71, live + Row{{"MapID", popupMap}});
    const int everywhere = chart(71, live + Row{{"AllPage", true}});
    mf->SetZoom(100);   // the main window's pages and monitor 2's
    mf->Popups.PopupMap(false, popupMap);
    ASSERT_EQ(mf->Popups.PopupMapList.size(), 1);
    auto *popup = dynamic_cast<TPopupMapFormView *>(mf->Popups.PopupMapList.first()->Window);
    ASSERT_TRUE(popup);
    ASSERT_NE(pages->MonitorForm(2), nullptr);

    struct Place {
        const char *where;
        TKvScrollBox *box;
        QString name;
    };
    const Place places[] = {
        {"main window, own page", pages->BoxOf(pages->FindMapPage(1, map1)), name(map1, everywhere, "Grafikon")},
        {"main window, AllPage copy", pages->BoxOf(pages->FindMapPage(1, other)), name(map1, everywhere, "Grafikon")},
        {"monitor 2, own page", pages->BoxOf(pages->FindMapPage(2, map1)), name(map1, everywhere, "Grafikon")},
        {"monitor 2, AllPage copy", pages->BoxOf(pages->FindMapPage(2, other)), name(map1, everywhere, "Grafikon")},
        {"pop-up map", popup->Box, name(popupMap, onPopup, "Grafikon")},
    };
    mf->TerkepFrissites();
    for (const Place &p : places) {
        ASSERT_TRUE(p.box) << p.where;
        auto *v = qobject_cast<TMapChartView *>(p.box->FindComponent(p.name));
        ASSERT_TRUE(v) << p.where;
        EXPECT_EQ(v->SeriesPoints(0), Pts({{now(), 4}})) << p.where;
    }
}

} // namespace

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv, 2); }
