// Chart definitions created, changed, ordered and deleted from the settings
// tab and the chart tab, with their rights and the tree-parent list.
#include "DefsFixture.h"

using namespace tv;
using namespace tvtest;

// A tree-only definition is no page of its own. The table holds two rows here but one page, so
// both delete buttons must refuse on either row, the tree-only one included.
TEST_F(Defs, TheLastChartPageStaysCountedByTabs)
{
    // The start-up's default chart plus a tree-only row: one page.
    const int tree = Chart("Csak fa", At(10, 8), At(10, 10), 1, false, true);
    // Counted after the tree-only row was added, so an unchanged count at the end means that
    // neither row went.
    const int before = Count("SELECT count(*) FROM Grafikon");
    G()->First();
    // The messages are emptied for every row, so the list of exactly two texts shows one refusal
    // from each button on that row.
    for (int i = 0; i < G()->RecordCount(); ++i, G()->Next()) {
        p.pf.prompt.messages.clear();
        EXPECT_FALSE(defs.DelGrafikonBtnClick());
        EXPECT_FALSE(defs.DelGrafikonBtn2Click());
        EXPECT_EQ(p.pf.prompt.messages, QStringList({"Egy grafikon oldal muszáj hogy maradjon!",
                                                     "Egy grafikon oldal muszáj hogy maradjon!"}));
    }
    EXPECT_EQ(Count("SELECT count(*) FROM Grafikon"), before);
    Q_UNUSED(tree);
}

// A definition and its lines must go together or stay together. The first try is made to fail
// halfway, the second goes through, and chart A stands by to show that nothing foreign is deleted.
TEST_F(Defs, ADeletedDefinitionTakesItsLinesInOneTransaction)
{
    Variable(1, "T1");
    const int a = Chart("A", At(10, 8), At(10, 10));
    const int b = Chart("B", At(10, 8), At(10, 10));
    Line(a, 1);
    Line(b, 1);
    Line(b, 1);
    // The definition's delete fails after its lines went: neither goes.
    p.dm->ConnectData->Execute("CREATE TRIGGER keep BEFORE DELETE ON Grafikon WHEN old.ID=" + QString::number(b) +
                               " BEGIN SELECT RAISE(ABORT, 'zárolt'); END");
    // The trigger refuses only B's row in Grafikon. RAISE(ABORT) undoes just the failing statement
    // and leaves an open transaction open, so lines deleted before it come back only if the caller
    // rolls back.
    Select(b);
    EXPECT_FALSE(defs.DelGrafikonBtnClick());
    // Both lines are there again, which holds only if the lines' delete and the definition's
    // delete share one transaction.
    EXPECT_EQ(Count("SELECT count(*) FROM GrafikonLines WHERE GrafikonID=" + QString::number(b)), 2);
    ASSERT_FALSE(p.pf.errors.isEmpty());
    EXPECT_TRUE(p.pf.errors.last().startsWith("Hiba a grafikon törlésekor. "));
    p.dm->ConnectData->Execute("DROP TRIGGER keep");

    // B is selected anew, so the second try does not depend on where the failed one left the
    // cursor.
    Select(b);
    EXPECT_TRUE(defs.DelGrafikonBtnClick());
    EXPECT_EQ(Count("SELECT count(*) FROM Grafikon WHERE ID=" + QString::number(b)), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM GrafikonLines WHERE GrafikonID=" + QString::number(b)), 0);
    // A's line uses the same variable as B's two, so this shows that the lines are picked by
    // GrafikonID and not by variable.
    EXPECT_EQ(Count("SELECT count(*) FROM GrafikonLines WHERE GrafikonID=" + QString::number(a)), 1);
    EXPECT_EQ(Events().last(), "Grafikon törlés: B");
}

// The settings tab's commands and the chart tab's delete ask for different rights: the first
// refuse level 50 outright, the second compares the user's level with the definition's own.
TEST_F(Defs, RightsOfTheTwoPlaces)
{
    const int a = Chart("A", At(10, 8), At(10, 10));
    Chart("B", At(10, 8), At(10, 10));
    // The edit lands on the row that is current after the last Chart call, B, so B needs level 60
    // and A keeps its own.
    G()->Edit();
    G()->FieldByName("Rights")->SetAsInteger(60);
    G()->Post();
    admin = false;
    rights = "50";
    // Member pointers let one loop press all five buttons. Each must give exactly one message and
    // return false, so a command that went on after the refusal and reported something more would
    // fail here.
    for (auto cmd : {&TGrafikonDefs::UjGrafikonBtnClick, &TGrafikonDefs::ModGrafikonBtnClick,
                     &TGrafikonDefs::DelGrafikonBtnClick, &TGrafikonDefs::GrafikonUpBtnClick,
                     &TGrafikonDefs::BitBtn1Click}) {
        p.pf.errors.clear();
        EXPECT_FALSE((defs.*cmd)());
        EXPECT_EQ(p.pf.errors, QStringList({"Ehhez nincs jogosultsága."}));
    }
    // The chart tab: below the definition's level no delete; at it, yes.
    EXPECT_FALSE(defs.DelGrafikonBtn2Click());
    EXPECT_EQ(Count("SELECT count(*) FROM Grafikon WHERE Grafikon='B'"), 1);
    // 60 against 60 is enough, so the comparison includes the limit. B may go because other chart
    // pages remain.
    rights = "60";
    EXPECT_TRUE(defs.DelGrafikonBtn2Click());
    EXPECT_EQ(Count("SELECT count(*) FROM Grafikon WHERE Grafikon='B'"), 0);
    Q_UNUSED(a);
}

TEST_F(Defs, NewDefinitionClearsTheInsertingFlagOnEveryWayOut)
{
    bool seen = false;
    // The flag has to be read from inside the editor, because it is down again by the time the
    // command returns.
    editor.during = [&] { seen = page.GrafikonInserting; };
    editor.ok = false;   // Cancel
    EXPECT_FALSE(defs.UjGrafikonBtnClick());
    EXPECT_TRUE(seen);
    EXPECT_FALSE(page.GrafikonInserting);
    // A name taken already: the rule refuses, the editor stays open (here: gives up).
    editor.ok = true;
    // Takes the name of the definition with ID 1, so the new row is a duplicate whatever that name
    // is.
    editor.fill = [](TDataSet &g) { g.FieldByName("Grafikon")->SetAsString(g.Lookup("ID", {1}, "Grafikon").toString()); };
    seen = false;
    const int before = Count("SELECT count(*) FROM Grafikon");
    EXPECT_FALSE(defs.UjGrafikonBtn2Click());
    EXPECT_TRUE(seen);
    EXPECT_FALSE(page.GrafikonInserting);
    EXPECT_EQ(Count("SELECT count(*) FROM Grafikon"), before);
    // Saved: logged, the flag down.
    editor.fill = [](TDataSet &g) { g.FieldByName("Grafikon")->SetAsString("Új kazán"); };
    int lastTab = 0;
    // Hooked in after the two refused runs, so the 1 expected below is the saved definition alone.
    defs.Host.SelectLastTab = [&] { ++lastTab; };
    EXPECT_TRUE(defs.UjGrafikonBtnClick());
    EXPECT_FALSE(page.GrafikonInserting);
    EXPECT_EQ(lastTab, 1);
    EXPECT_EQ(Events().last(), "Grafikon létrehozás: Új kazán");
    // Only the interval changes. The event still names "Új kazán", so the definition just created
    // is the one being modified.
    editor.fill = [](TDataSet &g) { g.FieldByName("Intervallum")->SetAsFloat(2); };
    EXPECT_TRUE(defs.ModGrafikonBtnClick());
    EXPECT_EQ(Events().last(), "Grafikon módosítás: Új kazán");
}

TEST_F(Defs, TreeParentListIsBoundAndListsEveryRootForANewRow)
{
    const int a = Chart("A", At(10, 8), At(10, 10));
    const int b = Chart("B", At(10, 8), At(10, 10));
    // Walks the query from its first row on each call, so it gives the list as the latest focus
    // change left it.
    auto ids = [&] {
        QList<int> out;
        TSqlQuery &q = *p.dm->TreeGrafQ;
        for (q.First(); !q.Eof(); q.Next())
            out << int(q.FieldByName("id")->AsInteger());
        return out;
    };
    // A definition cannot be its own parent, so the focused one is missing from the list while the
    // other root is offered.
    Select(a);
    defs.SetGrafikonViewFocusedRecordChanged();
    EXPECT_FALSE(ids().contains(a));
    EXPECT_TRUE(ids().contains(b));
    // An unsaved definition has no ID: every root is offered.
    G()->Append();
    defs.SetGrafikonViewFocusedRecordChanged();
    EXPECT_TRUE(p.pf.errors.isEmpty()) << p.pf.errors.join('|').toStdString();
    EXPECT_TRUE(ids().contains(a) && ids().contains(b));
    // The appended row was there only to be focused; Cancel drops it without saving.
    G()->Cancel();
}

// Moving a definition up swaps its GIndex with the one before it. Both rows change or neither
// does, and the cursor stays on the moved definition.
TEST_F(Defs, OrderSwapsAndTheirFailure)
{
    const int a = Chart("A", At(10, 8), At(10, 10));
    const int b = Chart("B", At(10, 8), At(10, 10));
    // Gives each row an index of its own that can be told from its ID. With IDs 2 and 3 the values
    // are 20 and 30, and after the swap 30 and 20.
    p.dm->ConnectData->Execute("UPDATE Grafikon SET GIndex=ID*10");
    G()->Requery();
    G()->First();
    const int first = int(G()->FieldByName("ID")->AsInteger());
    EXPECT_FALSE(defs.GrafikonUpBtnClick());   // "Feljebb" on the first: nothing
    EXPECT_EQ(Count("SELECT GIndex FROM Grafikon WHERE ID=" + QString::number(first)), first * 10);

    Select(b);
    // Only A's half of the swap is refused. B must still have b * 10 afterwards, otherwise both
    // rows would share one index or B would have moved alone.
    p.dm->ConnectData->Execute("CREATE TRIGGER nomove BEFORE UPDATE OF GIndex ON Grafikon WHEN old.ID=" +
                               QString::number(a) + " BEGIN SELECT RAISE(ABORT, 'zárolt'); END");
    EXPECT_FALSE(defs.GrafikonUpBtnClick());
    EXPECT_EQ(Count("SELECT GIndex FROM Grafikon WHERE ID=" + QString::number(b)), b * 10);
    EXPECT_EQ(int(G()->FieldByName("ID")->AsInteger()), b);
    p.dm->ConnectData->Execute("DROP TRIGGER nomove");
    EXPECT_TRUE(defs.GrafikonUpBtnClick());
    EXPECT_EQ(Count("SELECT GIndex FROM Grafikon WHERE ID=" + QString::number(b)), a * 10);
    EXPECT_EQ(Count("SELECT GIndex FROM Grafikon WHERE ID=" + QString::number(a)), b * 10);
    // The cursor follows the definition to its new place, so pressing the button again moves the
    // same one further.
    EXPECT_EQ(int(G()->FieldByName("ID")->AsInteger()), b);
    EXPECT_EQ(Events().last(), "Grafikon sorrend: B");
}

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is being built, so this has to be set before
    // it. The tests then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
