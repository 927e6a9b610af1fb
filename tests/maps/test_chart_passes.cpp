// Map charts in the runtime passes on a real project: the variables' chart
// links at start-up, and the navigation trees of the main window driven
// through their widgets.
#include "app/core/MainForm.h"
#include "app/ui/MainFormView.h"
#include "charts/ui/GrafikonView.h"
#include "common/IniFile.h"
#include "controls/DkTreeBox.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "maps/MapPages.h"
#include "StartedWindow.h"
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

    // A root node shows its tab.
    clickNode(g->MapsTree, "Grafikonok");
    EXPECT_EQ(st.view.Pages->currentWidget(), st.view.Page("GrafikonTab"));
}

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
