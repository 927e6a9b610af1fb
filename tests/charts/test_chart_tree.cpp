// The navigation trees' content, places and sizes from a real project.
#include "ChartFixture.h"
#include "charts/runtime/ChartTree.h"

#include <QPoint>

using namespace tv;
using namespace tvtest;

namespace {

// Flattens the two levels below n in list order: a child as it stands, a grandchild after two
// spaces. n's own text and anything deeper are left out, so a root with one child and one sub-page
// gives {"Kazánház", "  Szivattyúk"}.
QStringList Texts(const TTreeNode &n)
{
    QStringList out;
    for (const TTreeNode &c : n.Children) {
        out << c.Text;
        for (const TTreeNode &s : c.Children)
            out << "  " + s.Text;
    }
    return out;
}

} // namespace

TEST_F(ChartFixture, TreesRootsPlacesAndSizes)
{
    TConnection &d = *p.dm->Connection;
    // The project's own maps have to go first, since the lists below are compared whole and one
    // left-over map would break them.
    d.Execute("DELETE FROM Maps");
    d.Execute("INSERT INTO Maps (ID, MapName, MapIndex, OnlyPopup) VALUES (1, 'Kazánház', 2, 0)");
    d.Execute("INSERT INTO Maps (ID, MapName, MapIndex, OnlyPopup) VALUES (2, 'Felbukkanó', 1, 1)");
    // Tree holds the parent's ID: map 3 hangs under map 1, and map 4 below under the popup-only
    // map 2. So map 4 can be reached only where its parent is listed.
    d.Execute("INSERT INTO Maps (ID, MapName, MapIndex, Tree, OnlyPopup) VALUES (3, 'Szivattyúk', 1, 1, 1)");
    d.Execute("INSERT INTO Maps (ID, MapName, MapIndex, Tree) VALUES (4, 'Al-lap', 1, 2)");
    p.dm->ConnectData->Execute("DELETE FROM Grafikon");
    p.dm->ConnectData->Execute("INSERT INTO Grafikon (ID, Grafikon, GIndex) VALUES (7, 'Hőfokok', 1)");
    p.dm->ConnectData->Execute("INSERT INTO Grafikon (ID, Grafikon, GIndex, Tree) VALUES (8, 'Kazán 1', 1, 7)");

    // With false the popup-only map 2 is left out as a first-level entry, and map 4 goes with it.
    // Two roots remain, maps first and charts second.
    QList<TTreeNode> roots = TreeRoots(*p.dm->Connection, *p.dm->ConnectData, false);
    ASSERT_EQ(roots.size(), 2);
    EXPECT_EQ(roots[0].Text, "Térképek");
    EXPECT_EQ(Texts(roots[0]), QStringList({"Kazánház", "  Szivattyúk"}));   // sub-pages are not filtered
    EXPECT_EQ(roots[1].Text, "Grafikonok");
    EXPECT_EQ(Texts(roots[1]), QStringList({"Hőfokok", "  Kazán 1"}));
    roots = TreeRoots(*p.dm->Connection, *p.dm->ConnectData, true);   // designer mode
    // Map 2 is back and brings its sub-page. Its MapIndex 1 puts it before Kazánház with 2,
    // although its ID is the higher one. These fuller roots are also what the sizes further down
    // are counted from.
    EXPECT_EQ(Texts(roots[0]), QStringList({"Felbukkanó", "  Al-lap", "Kazánház", "  Szivattyúk"}));

    TDataSet &s = *p.dm->SettingsT;
    struct Case {
        int kind;
        bool panel;
        QPoint box;
        bool parked, column;
    };
    // kind goes into both Tree and GrafTree. 1 shows the panel and parks the box at -1000, -1000;
    // 2 puts the box at TreeLeft, TreeTop (30, 40) without a panel; 0 shows neither and drops the
    // tree column as well.
    const Case cases[] = {{1, true, {-1000, -1000}, true, true},
                          {2, false, {30, 40}, false, true},
                          {0, false, {-1000, -1000}, true, false}};
    for (const Case &c : cases) {
        s.Edit();
        s.FieldByName("Tree")->SetAsInteger(c.kind);
        s.FieldByName("TreeLeft")->SetAsInteger(30);
        s.FieldByName("TreeTop")->SetAsInteger(40);
        s.FieldByName("TreeWidth")->SetAsInteger(120);
        s.FieldByName("TreeHeight")->SetAsInteger(50);
        s.FieldByName("GrafTree")->SetAsInteger(c.kind);
        s.FieldByName("GrafTreeWidth")->SetAsInteger(60);
        s.FieldByName("GrafTreeHeight")->SetAsInteger(10);
        s.FieldByName("TreeFont")->SetAsString("B  0012+0000000255Arial");
        s.FieldByName("GrafTreeEqualMap")->SetAsBoolean(true);
        s.Post();
        const TTreeSetup t = CreateTreeSetup(s, roots, view);
        EXPECT_EQ(t.Maps.PanelVisible, c.panel) << c.kind;
        EXPECT_EQ(QPoint(t.Maps.BoxLeft, t.Maps.BoxTop), c.box) << c.kind;
        EXPECT_EQ(t.Maps.BoxParked, c.parked) << c.kind;
        EXPECT_EQ(t.Grafs.BoxParked, c.parked) << c.kind;
        EXPECT_EQ(t.Maps.GridTreeColumn, c.column) << c.kind;
        EXPECT_TRUE(t.Grafs.Font.Bold);   // the chart trees take the map tree's font
        EXPECT_EQ(t.Grafs.Font.Name, "Arial");
    }
    // The settings still hold the last case, kind 0, so the sizes are worked out even when neither
    // panel nor box is shown.
    const TTreeSetup t = CreateTreeSetup(s, roots, view);
    // Widest: "Szivattyúk" (10 characters) a sub-page: 70 + 2 × 20, + 36.
    EXPECT_EQ(t.MapsTreeWidth, 146);
    // Both widths come from the widest text over all the roots, so the chart tree is as wide as
    // the map tree although its own texts are shorter.
    EXPECT_EQ(t.GrafTreeWidth, 146);
    EXPECT_EQ(t.Maps.Width, 120);   // the boxes keep the settings' width
    EXPECT_EQ(t.Grafs.Width, 60);
    // 8 nodes (both trees hold both roots) × 15 × 2.2 = 264.
    EXPECT_EQ(t.GrafTreeHeight, 264);
    // The 8 nodes are 2 roots, 4 maps from the designer mode list and 2 charts.
    EXPECT_EQ(t.MapsTreeHeight, 264);   // the map box's list is no longer 0 high
    EXPECT_EQ(t.Maps.ListHeight, 264);

    // Through the view, with a bad table: the error is reported.
    CreateTree(&view, false);
    EXPECT_EQ(view.trees.Roots.size(), 2);
    // Without its table the chart query fails. Only the start of the message is compared, as the
    // database's own text follows it.
    p.dm->ConnectData->Execute("DROP TABLE Grafikon");
    CreateTree(&view, false);
    EXPECT_TRUE(p.pf.errors.last().startsWith("Hiba a grafikon fa létrhozásakor. "));
}
