// Chart definitions and lines edited from the settings tab and the chart
// tab: a real project, the real record editor logic behind a scripted hook,
// the real variable picker window.
#include "ChartFixture.h"
#include "charts/runtime/GrafikonDefs.h"
#include "database/RowSwap.h"
#include "database/TorzsEdit.h"
#include "settings/VarFindFormView.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using namespace tv;
using namespace tvtest;

namespace {
// The record editor as a user drives it: the fields are filled, then OK
// (until the editor closes) or Cancel.
struct ScriptedEditor : TRecordEditorHook {
    std::function<void(TDataSet &)> fill;
    bool ok = true;
    std::function<void()> during;
    bool ShowRecordEditor(TTorzsEdit &e) override
    {
        e.FormShow();
        if (during)
            during();
        if (fill)
            fill(*e.FTabTable);
        if (!ok) {
            e.CloseCancel();
            return false;
        }
        const TTorzsEdit::TCloseResult r = e.CloseOk();
        if (!r.Close)
            e.CloseCancel();
        return r.Posted;
    }
};

struct Defs : ChartFixture {
    ScriptedEditor editor;
    TGrafikonDefs defs{&page};
    bool admin = true;
    QString rights = "100";
    void SetUp() override
    {
        ChartFixture::SetUp();
        SetRecordEditorHook(&editor);
        defs.Host.Admin100 = [this] { return admin; };
        defs.Host.UserRights = [this] { return rights; };
        p.pf.prompt.answerYes = true;
        InstallVarFind({}, nullptr);
    }
    void TearDown() override
    {
        SetRecordEditorHook(nullptr);
        SetVarFindOpener({});
        ChartFixture::TearDown();
    }
    QStringList Events()
    {
        QStringList out;
        for (const QVariantList &r : p.Saved("SELECT UserEvent FROM UserEvent ORDER BY ID"))
            out << r.first().toString();
        return out;
    }
    int Count(const QString &sql) { return p.Saved(sql).first().first().toInt(); }
    void Select(int chartId) { ASSERT_TRUE(G()->Locate("ID", chartId)); }
    TVarFindFormView *Picker()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *v = qobject_cast<TVarFindFormView *>(w); v && v->isVisible())
                return v;
        return nullptr;
    }
};
} // namespace

TEST_F(Defs, TheLastChartPageStaysCountedByTabs)
{
    // The start-up's default chart plus a tree-only row: one page.
    const int tree = Chart("Csak fa", At(10, 8), At(10, 10), 1, false, true);
    const int before = Count("SELECT count(*) FROM Grafikon");
    G()->First();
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
    Select(b);
    EXPECT_FALSE(defs.DelGrafikonBtnClick());
    EXPECT_EQ(Count("SELECT count(*) FROM GrafikonLines WHERE GrafikonID=" + QString::number(b)), 2);
    ASSERT_FALSE(p.pf.errors.isEmpty());
    EXPECT_TRUE(p.pf.errors.last().startsWith("Hiba a grafikon törlésekor. "));
    p.dm->ConnectData->Execute("DROP TRIGGER keep");

    Select(b);
    EXPECT_TRUE(defs.DelGrafikonBtnClick());
    EXPECT_EQ(Count("SELECT count(*) FROM Grafikon WHERE ID=" + QString::number(b)), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM GrafikonLines WHERE GrafikonID=" + QString::number(b)), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM GrafikonLines WHERE GrafikonID=" + QString::number(a)), 1);
    EXPECT_EQ(Events().last(), "Grafikon törlés: B");
}

TEST_F(Defs, RightsOfTheTwoPlaces)
{
    const int a = Chart("A", At(10, 8), At(10, 10));
    Chart("B", At(10, 8), At(10, 10));
    G()->Edit();
    G()->FieldByName("Rights")->SetAsInteger(60);
    G()->Post();
    admin = false;
    rights = "50";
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
    rights = "60";
    EXPECT_TRUE(defs.DelGrafikonBtn2Click());
    EXPECT_EQ(Count("SELECT count(*) FROM Grafikon WHERE Grafikon='B'"), 0);
    Q_UNUSED(a);
}

TEST_F(Defs, NewDefinitionClearsTheInsertingFlagOnEveryWayOut)
{
    bool seen = false;
    editor.during = [&] { seen = page.GrafikonInserting; };
    editor.ok = false;   // Cancel
    EXPECT_FALSE(defs.UjGrafikonBtnClick());
    EXPECT_TRUE(seen);
    EXPECT_FALSE(page.GrafikonInserting);
    // A name taken already: the rule refuses, the editor stays open (here: gives up).
    editor.ok = true;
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
    defs.Host.SelectLastTab = [&] { ++lastTab; };
    EXPECT_TRUE(defs.UjGrafikonBtnClick());
    EXPECT_FALSE(page.GrafikonInserting);
    EXPECT_EQ(lastTab, 1);
    EXPECT_EQ(Events().last(), "Grafikon létrehozás: Új kazán");
    editor.fill = [](TDataSet &g) { g.FieldByName("Intervallum")->SetAsFloat(2); };
    EXPECT_TRUE(defs.ModGrafikonBtnClick());
    EXPECT_EQ(Events().last(), "Grafikon módosítás: Új kazán");
}

TEST_F(Defs, TreeParentListIsBoundAndListsEveryRootForANewRow)
{
    const int a = Chart("A", At(10, 8), At(10, 10));
    const int b = Chart("B", At(10, 8), At(10, 10));
    auto ids = [&] {
        QList<int> out;
        TSqlQuery &q = *p.dm->TreeGrafQ;
        for (q.First(); !q.Eof(); q.Next())
            out << int(q.FieldByName("id")->AsInteger());
        return out;
    };
    Select(a);
    defs.SetGrafikonViewFocusedRecordChanged();
    EXPECT_FALSE(ids().contains(a));
    EXPECT_TRUE(ids().contains(b));
    // An unsaved definition has no ID: every root is offered.
    G()->Append();
    defs.SetGrafikonViewFocusedRecordChanged();
    EXPECT_TRUE(p.pf.errors.isEmpty()) << p.pf.errors.join('|').toStdString();
    EXPECT_TRUE(ids().contains(a) && ids().contains(b));
    G()->Cancel();
}

TEST_F(Defs, OrderSwapsAndTheirFailure)
{
    const int a = Chart("A", At(10, 8), At(10, 10));
    const int b = Chart("B", At(10, 8), At(10, 10));
    p.dm->ConnectData->Execute("UPDATE Grafikon SET GIndex=ID*10");
    G()->Requery();
    G()->First();
    const int first = int(G()->FieldByName("ID")->AsInteger());
    EXPECT_FALSE(defs.GrafikonUpBtnClick());   // "Feljebb" on the first: nothing
    EXPECT_EQ(Count("SELECT GIndex FROM Grafikon WHERE ID=" + QString::number(first)), first * 10);

    Select(b);
    p.dm->ConnectData->Execute("CREATE TRIGGER nomove BEFORE UPDATE OF GIndex ON Grafikon WHEN old.ID=" +
                               QString::number(a) + " BEGIN SELECT RAISE(ABORT, 'zárolt'); END");
    EXPECT_FALSE(defs.GrafikonUpBtnClick());
    EXPECT_EQ(Count("SELECT GIndex FROM Grafikon WHERE ID=" + QString::number(b)), b * 10);
    EXPECT_EQ(int(G()->FieldByName("ID")->AsInteger()), b);
    p.dm->ConnectData->Execute("DROP TRIGGER nomove");
    EXPECT_TRUE(defs.GrafikonUpBtnClick());
    EXPECT_EQ(Count("SELECT GIndex FROM Grafikon WHERE ID=" + QString::number(b)), a * 10);
    EXPECT_EQ(Count("SELECT GIndex FROM Grafikon WHERE ID=" + QString::number(a)), b * 10);
    EXPECT_EQ(int(G()->FieldByName("ID")->AsInteger()), b);
    EXPECT_EQ(Events().last(), "Grafikon sorrend: B");
}

TEST_F(Defs, RightAxisForEveryLineAgainstALockedFile)
{
    Variable(1, "T1");
    const int a = Chart("A", At(10, 8), At(10, 10));
    Line(a, 1);
    Line(a, 1);
    Select(a);
    // Another connection holds the file.
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "locker");
        other.setDatabaseName(p.dm->ConnectData->Database().databaseName());
        ASSERT_TRUE(other.open());
        other.exec("PRAGMA busy_timeout=0");
        QSqlQuery lock(other);
        ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE"));
        p.dm->ConnectData->Execute("PRAGMA busy_timeout=0");
        EXPECT_FALSE(defs.BitBtn1Click());
        ASSERT_FALSE(p.pf.errors.isEmpty());
        EXPECT_TRUE(p.pf.errors.last().startsWith("A jobb lépték megadása az összes vonalra nem sikerült. "));
        lock.exec("ROLLBACK");
        lock.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase("locker");
    EXPECT_EQ(Count("SELECT count(*) FROM GrafikonLines WHERE LeftAxis<>0"), 2);
    EXPECT_TRUE(defs.BitBtn1Click());
    EXPECT_EQ(Count("SELECT count(*) FROM GrafikonLines WHERE LeftAxis<>0"), 0);
    // The lines table and the chart follow.
    TDataSet &l = *p.dm->GrafikonLinesT;
    for (l.First(); !l.Eof(); l.Next())
        EXPECT_FALSE(l.FieldByName("LeftAxis")->AsBoolean());
    for (const TGrafikonLine &line : page.Chart.Lines)
        EXPECT_FALSE(line.LeftAxis);
    EXPECT_EQ(Events().last(), "Jobb lépték minden grafikon vonalra.");
}

TEST_F(Defs, NewLinePreselectsTheNextLoggedVariable)
{
    Variable(41, "V41");
    Variable(42, "V42");
    Variable(50, "V50");
    p.dm->Connection->Execute("UPDATE ValuesSets SET TypeI=1 WHERE ID=42");
    p.dm->ValuesSetsT->Requery();
    p.dm->SavedFieldsT->Requery();
    const int a = Chart("A", At(10, 8), At(10, 10));
    Select(a);
    EXPECT_EQ(TGrafikonDefs::NewLinePreselect(*p.dm->GrafikonLinesT), 0);   // no lines: none
    Line(a, 41);
    p.dm->GrafikonLinesT->Requery();
    EXPECT_EQ(TGrafikonDefs::NewLinePreselect(*p.dm->GrafikonLinesT), 42);
    Line(a, 50);
    p.dm->GrafikonLinesT->Requery();
    EXPECT_EQ(TGrafikonDefs::NewLinePreselect(*p.dm->GrafikonLinesT), 50);   // 51 is not logged

    // Through the picker: 42 after 41, a bit, so steps start on; the line
    // keeps the picker's palette over the rule's defaults.
    p.dm->ConnectData->Execute("DELETE FROM GrafikonLines WHERE ValueID=50");
    p.dm->GrafikonLinesT->Requery();
    ASSERT_TRUE(defs.GrafikonAddLineBtnClick());
    TVarFindFormView *v = Picker();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Logic().IdAt(v->VarView->currentIndex().row()), 42);
    EXPECT_TRUE(v->Stair->isChecked());
    v->OkBtn->click();
    QApplication::processEvents();
    const QList<QVariantList> rows = p.Saved("SELECT ValueID, Stair, Color, Smooth FROM GrafikonLines WHERE GrafikonID=" +
                                             QString::number(a) + " ORDER BY ID");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][0].toInt(), 42);
    EXPECT_TRUE(rows[1][1].toBool());
    EXPECT_EQ(rows[1][2].toInt(), 0xFF0000);   // colour 1 of the palette (blue)
    EXPECT_TRUE(rows[1][3].toBool());
    EXPECT_TRUE(Events().last().startsWith("Grafikon vonal hozzáadás: A, ")) << Events().join('|').toStdString();

    // Changing the line: its own settings come into the picker and go back.
    ASSERT_TRUE(p.dm->GrafikonLinesT->Locate("ValueID", 42));
    ASSERT_TRUE(defs.GrafikonModLineBtnClick());
    v = Picker();
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->Stair->isChecked());
    v->Stair->setChecked(false);
    v->OkBtn->click();
    QApplication::processEvents();
    EXPECT_FALSE(p.Saved("SELECT Stair FROM GrafikonLines WHERE ValueID=42").first().first().toBool());
    EXPECT_TRUE(Events().last().startsWith("Grafikon vonal módosítás: A, "));

    ASSERT_TRUE(p.dm->GrafikonLinesT->Locate("ValueID", 42));
    EXPECT_TRUE(defs.GrafikonDelLineBtnClick());   // no question
    EXPECT_TRUE(p.pf.prompt.questions.isEmpty());
    EXPECT_EQ(Count("SELECT count(*) FROM GrafikonLines WHERE ValueID=42"), 0);
    EXPECT_TRUE(Events().last().startsWith("Grafikon vonal törlés: A, "));
}

TEST_F(Defs, SwitchedOffLinesAreDrawnDisabled)
{
    Variable(1, "T1");
    const int a = Chart("A", At(10, 8), At(10, 10));
    LineOpts off;
    off.visible = false;
    Line(a, 1);
    Line(a, 1, off);
    Select(a);
    TDataSet &l = *p.dm->GrafikonLinesT;
    l.Requery();
    ASSERT_EQ(l.RecordCount(), 2);
    EXPECT_TRUE(TGrafikonDefs::LineShown(l, 0));
    EXPECT_FALSE(TGrafikonDefs::LineShown(l, 1));
    p.dm->ConnectData->Execute("UPDATE GrafikonLines SET Visible=NULL");
    l.Requery();
    EXPECT_FALSE(TGrafikonDefs::LineShown(l, 0));   // unreadable: not visible
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
