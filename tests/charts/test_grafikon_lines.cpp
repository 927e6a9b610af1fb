// Chart lines edited through the chart tab's settings panel: the right
// axis for every line, lines through the real variable picker, switched-off
// lines.
#include "DefsFixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>

using namespace tv;
using namespace tvtest;

// "Right axis for every line" first meets a file locked by another connection and must report it
// and change nothing; once the lock is gone the same call has to succeed.
TEST_F(Defs, RightAxisForEveryLineAgainstALockedFile)
{
    Variable(1, "T1");
    const int a = Chart("A", At(10, 8), At(10, 10));
    Line(a, 1);
    Line(a, 1);
    Select(a);
    // Another connection holds the file.
    {
        // The connection has a name of its own, so it does not replace Qt's default one. The block
        // makes sure that other and lock are gone before removeDatabase, which must not be called
        // while a database or query object still uses the connection.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "locker");
        other.setDatabaseName(p.dm->ConnectData->Database().databaseName());
        ASSERT_TRUE(other.open());
        other.exec("PRAGMA busy_timeout=0");
        QSqlQuery lock(other);
        ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE"));
        // With no busy timeout SQLite gives up at once on a locked file instead of waiting, so the
        // failure comes without delay.
        p.dm->ConnectData->Execute("PRAGMA busy_timeout=0");
        EXPECT_FALSE(defs.BitBtn1Click());
        ASSERT_FALSE(p.pf.errors.isEmpty());
        EXPECT_TRUE(p.pf.errors.last().startsWith("A jobb lépték megadása az összes vonalra nem sikerült. "));
        // The lock is given back, the query finished and the connection closed in this order, so
        // the second try finds the file free.
        lock.exec("ROLLBACK");
        lock.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase("locker");
    // Both lines are still on the left axis: the failed try changed neither.
    EXPECT_EQ(Count("SELECT count(*) FROM GrafikonLines WHERE LeftAxis<>0"), 2);
    EXPECT_TRUE(defs.BitBtn1Click());
    EXPECT_EQ(Count("SELECT count(*) FROM GrafikonLines WHERE LeftAxis<>0"), 0);
    // The lines table and the chart follow.
    TDataSet &l = *p.dm->GrafikonLinesT;
    // Nothing is queried again here, so the command itself has to bring the lines table and the
    // drawn chart up to date.
    for (l.First(); !l.Eof(); l.Next())
        EXPECT_FALSE(l.FieldByName("LeftAxis")->AsBoolean());
    for (const TGrafikonLine &line : page.Chart.Lines)
        EXPECT_FALSE(line.LeftAxis);
    EXPECT_EQ(Events().last(), "Jobb lépték minden grafikon vonalra.");
}

// The picker opens on the variable after the last line's if that one is logged, otherwise on the
// last line's own. The rule is checked alone first, then through the picker when adding, changing
// and deleting a line.
TEST_F(Defs, NewLinePreselectsTheNextLoggedVariable)
{
    Variable(41, "V41");
    Variable(42, "V42");
    Variable(50, "V50");
    // TypeI 1 makes variable 42 a bit, which is why the picker later starts with steps switched
    // on. The update goes straight to the table, so the datasets are read again.
    p.dm->Connection->Execute("UPDATE ValuesSets SET TypeI=1 WHERE ID=42");
    p.dm->ValuesSetsT->Requery();
    p.dm->SavedFieldsT->Requery();
    const int a = Chart("A", At(10, 8), At(10, 10));
    Select(a);
    EXPECT_EQ(TGrafikonDefs::NewLinePreselect(*p.dm->GrafikonLinesT), 0);   // no lines: none
    Line(a, 41);
    p.dm->GrafikonLinesT->Requery();
    // The last line is 41 and 42 is logged, so 42 is proposed.
    EXPECT_EQ(TGrafikonDefs::NewLinePreselect(*p.dm->GrafikonLinesT), 42);
    Line(a, 50);
    p.dm->GrafikonLinesT->Requery();
    EXPECT_EQ(TGrafikonDefs::NewLinePreselect(*p.dm->GrafikonLinesT), 50);   // 51 is not logged

    // Through the picker: 42 after 41, a bit, so steps start on; the line
    // keeps the picker's palette over the rule's defaults.
    p.dm->ConnectData->Execute("DELETE FROM GrafikonLines WHERE ValueID=50");
    // With the line for 50 gone, 41 is the last one again and 42 the next proposal.
    p.dm->GrafikonLinesT->Requery();
    ASSERT_TRUE(defs.GrafikonAddLineBtnClick());
    TVarFindFormView *v = Picker();
    ASSERT_TRUE(v);
    // The grid's current row is turned into a variable ID by the form's own logic, since a row
    // number says nothing about the ID.
    EXPECT_EQ(v->Logic().IdAt(v->VarView->currentIndex().row()), 42);
    EXPECT_TRUE(v->Stair->isChecked());
    v->OkBtn->click();
    // Lets whatever the click on OK queued run before the table is read.
    QApplication::processEvents();
    const QList<QVariantList> rows = p.Saved("SELECT ValueID, Stair, Color, Smooth FROM GrafikonLines WHERE GrafikonID=" +
                                             QString::number(a) + " ORDER BY ID");
    // Sorted by ID, so rows[0] is the line for 41 and rows[1] the one the picker added.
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
    // The opposite of what was stored, so a picker whose settings were not written back would be
    // noticed.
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

// A line shows as enabled only if its Visible says so; the second argument of LineShown is the
// row, counted from 0.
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
    // Clears Visible in both rows, so row 0, shown a moment ago, must now count as switched off.
    p.dm->ConnectData->Execute("UPDATE GrafikonLines SET Visible=NULL");
    l.Requery();
    EXPECT_FALSE(TGrafikonDefs::LineShown(l, 0));   // unreadable: not visible
}

int main(int argc, char **argv)
{
    // Set before QApplication, as the platform plugin is chosen when it is built; the picker's
    // widgets then open without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
