// The information window, the error list and the recipe chooser on a real
// project, driven through their widgets.
#include "app/core/MainForm.h"
#include "app/core/windows/FelbontasForm.h"
#include "app/core/windows/SelReceptForm.h"
#include "app/ui/Application.h"
#include "app/ui/MainFormView.h"
#include "app/ui/windows/RuntimeWindows.h"
#include "common/Clock.h"
#include "common/Log.h"
#include "common/Win1250.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "support/MainWindowProject.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tv;

namespace {

using Row = QList<QPair<QString, Variant>>;

// A whole double click: press and release, then the second press as a double click.
void DoubleClick(QWidget *w, QPoint at)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
}

// Each test gets a fresh fixture, and so its own program folder and project. Tests drive the real
// widgets, then check both what the widget shows and what the database or file holds afterwards.
class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(folder.path("LOG"));
        p.Start();
        // Connected after Start(), so messages raised while the project starts are not collected.
        // Empty texts are dropped, which keeps errors.last() the latest real message.
        QObject::connect(p.mf.get(), &TMainForm::errorInfoChanged, [this](const QString &t, bool) {
            if (!t.isEmpty())
                errors << t;
        });
    }
    void TearDown() override { p.Stop(); }

    // The caption is either the text to show or the path of a file to show; the window takes its
    // title from Fejlec. The ID is read from the dataset's current record, so this relies on
    // AppendRecord leaving the new row current.
    int AddControl(const QString &caption, bool readOnly = false)
    {
        Dm->ControlsT->AppendRecord({{"MapID", 1}, {"ControlType", "5"}, {"Caption", caption},
                                     {"Fejlec", "Tartály"}, {"ReadOnly", readOnly}});
        return int(Dm->ControlsT->FieldByName("ID")->AsInteger());
    }
    // The Caption as the file holds it now.
    QString StoredCaption(int id)
    {
        // Asked by SQL and not through ControlsT, so a value held only in the dataset's record
        // cannot pass for a saved one.
        return Dm->Connection->ScalarValue("SELECT Caption FROM Controls WHERE ID = ?", {id}).toString();
    }
    // Gives nullptr when the row does not exist. The window deletes itself after closing, so
    // callers that wait for its end hold it in a QPointer.
    TInfoFormView *Open(int id)
    {
        TInfoFormView *v = OpenInfoForm(id, Dm->ControlsT);
        if (v) {
            v->activateWindow();
            // The window must really have been active first: closing on a switch to another window
            // can only be tested after that.
            QTest::qWaitForWindowActive(v);
        }
        return v;
    }
    // Works only where EditBtn is shown, since the text is read-only until it is clicked. The
    // cursor goes to the end, so typing " 2" into "Szivattyú" gives "Szivattyú 2".
    void Type(TInfoFormView *v, const QString &text)
    {
        QTest::mouseClick(v->EditBtn, Qt::LeftButton);
        v->Inf->setFocus();
        v->Inf->moveCursor(QTextCursor::End);
        QTest::keyClicks(v->Inf, text);
    }

    tvtest::ProgramFolder folder;
    // Declared after folder and therefore destroyed before it, so the project never outlives the
    // directory it works in.
    tvtest::MainWindowProject p;
    QStringList errors;
};

TEST_F(WindowsTest, InfoWindowSavesOnOkOnlyAndNeverOverwritesWhatItCannotEdit)
{
    // A text in the row: OK after an edit stores it.
    const int id = AddControl("Szivattyú");
    QPointer<TInfoFormView> v = Open(id);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->windowTitle(), "Tartály");
    EXPECT_TRUE(v->Inf->isReadOnly());
    Type(v, " 2");
    EXPECT_FALSE(v->Inf->isReadOnly());
    QTest::mouseClick(v->OkBtn, Qt::LeftButton);
    // Deletion comes through the event loop some time after the click; a null QPointer shows that
    // the window is really gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return v.isNull(); }));
    EXPECT_EQ(StoredCaption(id), "Szivattyú 2");

    // Edited, then left for another window: closes, keeps nothing.
    v = Open(id);
    Type(v, " 3");
    QWidget other;
    other.show();
    other.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return v.isNull(); }));
    EXPECT_EQ(StoredCaption(id), "Szivattyú 2");

    // A stored Windows path of a Windows-1250 file: read and written back as such.
    QDir().mkpath(folder.path("Info"));
    QFile f(folder.path("Info/leírás.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte for each letter, 9 in all, where UTF-8 would need 13. Reading with the wrong
    // encoding would therefore show in the text compared below.
    f.write(ToWin1250("Árvíztűrő"));
    f.close();
    const int fileId = AddControl("Info\\leírás.txt");
    v = Open(fileId);
    EXPECT_EQ(v->Inf->toPlainText(), "Árvíztűrő");
    Type(v, " plusz");
    QTest::mouseClick(v->OkBtn, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return v.isNull(); }));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(FromWin1250(f.readAll()), "Árvíztűrő plusz");
    f.close();
    // The edit went into the file, and the row still holds the path, not the text.
    EXPECT_EQ(StoredCaption(fileId), "Info\\leírás.txt");

    // No "Szerkeszt" for a read-only row, nor for an RTF file (shown as it is).
    v = Open(AddControl("x", true));
    EXPECT_TRUE(v->EditBtn->isHidden());
    v->close();
    const QByteArray rtf = "{\\rtf1\\ansi hello}";
    QFile r(folder.path("Info/a.rtf"));
    ASSERT_TRUE(r.open(QIODevice::WriteOnly));
    r.write(rtf);
    r.close();
    v = Open(AddControl(folder.path("Info/a.rtf")));
    EXPECT_TRUE(v->EditBtn->isHidden());
    // The window shows the RTF source, markup included. Saving it as edited text could damage the
    // document, so OK has to leave the file byte for byte as it was.
    EXPECT_EQ(v->Inf->toPlainText(), QString::fromLatin1(rtf));
    QTest::mouseClick(v->OkBtn, Qt::LeftButton);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.readAll(), rtf);
    r.close();

    // The row deleted while the window was open: nothing written, reported.
    const int gone = AddControl("régi");
    v = Open(gone);
    Type(v, "!");
    // Deleted past the dataset; Requery() then lets ControlsT see that the row is gone before OK
    // tries to save.
    Dm->Connection->Execute("DELETE FROM Controls WHERE ID = ?", {gone});
    Dm->ControlsT->Requery();
    QTest::mouseClick(v->OkBtn, Qt::LeftButton);
    EXPECT_TRUE(errors.last().startsWith("Az információs ablak vezérlője már nem létezik")) << errors.last().toStdString();

    // A row that is not there opens nothing.
    EXPECT_EQ(OpenInfoForm(999999, Dm->ControlsT), nullptr);
}

TEST_F(WindowsTest, ErrorListShowsTheErrorsAndTheMonthsLogAtEachOpening)
{
    // Set before the log file's name is asked for, so the removal, the entries and the windows all
    // belong to the same month.
    TClock::SetTestTime(QDateTime(QDate(2026, 3, 10), QTime(8, 0)));
    // A month without a log file: an empty memo, no failure.
    QFile::remove(LogFileName());
    {
        TLogFormView v(p.mf.get());
        v.show();
        QTest::qWaitForWindowActive(&v);
        EXPECT_EQ(v.Memo->toPlainText(), "");
    }
    p.mf->WErrorInfo("Nyomás túl magas");   // also logged
    TLogFormView v(p.mf.get());
    v.show();
    QTest::qWaitForWindowActive(&v);
    EXPECT_EQ(v.ErrorGrid->model()->rowCount(), 1);
    // The text may stand in any column, but a match in a hidden one does not count, because the
    // user would not see it.
    bool shownText = false;
    for (int c = 0; c < v.ErrorGrid->model()->columnCount(); ++c)
        if (!v.ErrorGrid->isColumnHidden(c))
            shownText = shownText || v.ErrorGrid->model()->index(0, c).data().toString() == "Nyomás túl magas";
    EXPECT_TRUE(shownText);
    EXPECT_TRUE(v.Memo->toPlainText().contains("Nyomás túl magas"));
    EXPECT_FALSE(v.Memo->toPlainText().contains('\r'));

    // Opened again in the same month: the file as it is now.
    v.close();
    WriteLog("Második sor");
    TLogFormView again(p.mf.get());
    again.show();
    QTest::qWaitForWindowActive(&again);
    EXPECT_TRUE(again.Memo->toPlainText().contains("Második sor"));
    // The closed window still exists here and keeps the text it read when it opened; only a new
    // window reads the file again.
    EXPECT_FALSE(v.Memo->toPlainText().contains("Második sor"));
    // The test time is set through a static call and outlives the fixture, so later tests in this
    // process would otherwise still run in March 2026.
    TClock::UseSystemClock();
}

TEST_F(WindowsTest, ErrorLineClickOpensTheErrorList)
{
    TMainFormView view(p.mf.get());
    view.show();
    // opens without waiting
    QTest::mouseClick(view.ErrorInfo, Qt::LeftButton);
    // This line is reached only because the click returns with the window open. A window running
    // its own event loop would hold the click, and nothing here could close it.
    QWidget *w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Hiba üzenetek");
    w->close();
}

TEST_F(WindowsTest, ResolutionListDeletesThroughTheRecordEditorAndGivesTheChosenRow)
{
    TDataSet &f = *Dm->FelbontasT;
    if (!f.Active())
        f.Open();
    f.AppendRecord({{"Felbontas", "A"}, {"Width", 1000}, {"Height", 700}});
    f.AppendRecord({{"Felbontas", "B"}, {"Width", 1200}, {"Height", 900}});
    // Counted after both appends, because the project may bring rows of its own; the test compares
    // against this number, not a fixed one.
    const int rows = f.RecordCount();
    TFelbontasForm form(&f);
    TFelbontasFormView view(&form);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QAbstractItemModel *m = view.Grid->model();
    int shown = 0;
    for (int c = 0; c < m->columnCount(); ++c)
        shown += !view.Grid->isColumnHidden(c);
    EXPECT_EQ(shown, 3);   // the ID stays hidden
    // Looks through hidden columns too and gives -1 when no cell holds the name.
    const auto rowOf = [&](const QString &name) {
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->index(r, c).data().toString() == name)
                    return r;
        return -1;
    };
    // Aims at the first visible column, as a hidden one has no area on the viewport to hit.
    const auto click = [&](int r) {
        int c = 0;
        while (view.Grid->isColumnHidden(c))
            ++c;
        QTest::mouseClick(view.Grid->viewport(), Qt::LeftButton, {}, view.Grid->visualRect(m->index(r, c)).center());
    };
    click(rowOf("A"));
    // The answer has to be ready before the click, since the question is asked and answered while
    // the button is handled.
    folder.prompt.answerYes = true;
    QTest::mouseClick(view.DelBtn, Qt::LeftButton);
    EXPECT_EQ(folder.prompt.questions.size(), 1);
    EXPECT_EQ(f.RecordCount(), rows - 1);
    EXPECT_EQ(Dm->Connection->ScalarValue("SELECT COUNT(*) FROM Felbontas WHERE Felbontas = 'A'").toInt(), 0);

    // The row is looked up again because the deletion may have moved it.
    click(rowOf("B"));
    QTest::mouseClick(view.OkBtn, Qt::LeftButton);
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_EQ(form.SelectedID(),
              Dm->Connection->ScalarValue("SELECT ID FROM Felbontas WHERE Felbontas = 'B'").toInt());
}

TEST_F(WindowsTest, RecipeChooserNamesValuesEditsInPlaceAndChoosesByDoubleClick)
{
    Dm->ValuesSetsT->AppendRecord({{"PlcID", 1}, {"Block", "Kazán"}, {"ValueName", "Hőfok"}, {"LongName", "Kazán hőfok"},
                                   {"TypeI", 1}, {"FCode", 3}, {"WordNo", 100}});
    const int varId = int(Dm->ValuesSetsT->FieldByName("ID")->AsInteger());
    Dm->ReceptT->AppendRecord({{"Recept", "Nyári"}});
    Dm->SaveReceptT->AppendRecord({{"Nev", "Első"}, {"Megjegyzes", "próba"}});
    const int saveId = int(Dm->SaveReceptT->FieldByName("ID")->AsInteger());
    // No SaveReceptID is given, yet the query further down finds the value by that column. The
    // link is filled in on appending, so the saved recipe has to be added first.
    Dm->SaveReceptVarT->AppendRecord({{"VarID", varId}, {"AValue", "21"}});

    TSelReceptForm form(Dm->SaveReceptT, Dm->SaveReceptVarT, Dm->ValuesSetsT);
    TSelReceptFormView view(&form);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QAbstractItemModel *values = view.SaveReceptVarView->model();
    ASSERT_EQ(values->rowCount(), 1);
    // Block, name and long name come from the ValuesSets row that VarID points to; the recipe's
    // own row holds just the ID and the value.
    EXPECT_EQ(values->index(0, 0).data().toString(), "Kazán");
    EXPECT_EQ(values->index(0, 1).data().toString(), "Hőfok");
    EXPECT_EQ(values->index(0, 2).data().toString(), "Kazán hőfok");
    EXPECT_FALSE(values->flags(values->index(0, 1)) & Qt::ItemIsEditable);

    // AValue edited in the grid is posted to the file.
    const QRect cell = view.SaveReceptVarView->visualRect(values->index(0, 3));
    DoubleClick(view.SaveReceptVarView->viewport(), cell.center());
    // The line edit exists only while the cell is being edited, so finding none means that the
    // double click did not start editing.
    auto *editor = view.SaveReceptVarView->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // With everything selected, typing replaces the old "21" instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, "23,5");
    QTest::keyClick(editor, Qt::Key_Return);   // the delegate commits on the next turn
    QTest::qWaitFor([&] { return values->index(0, 3).data().toString() == "23,5"; });
    EXPECT_EQ(Dm->Connection->ScalarValue("SELECT AValue FROM SaveReceptVar WHERE SaveReceptID = ?", {saveId}).toString(),
              "23,5");

    // A double click on a saved recipe ends the window with OK.
    QAbstractItemModel *saved = view.SaveReceptView->model();
    // Finds the first visible column; clicking the rectangle of a hidden one would miss the row.
    int nev = 0;
    while (nev < saved->columnCount() && view.SaveReceptView->isColumnHidden(nev))
        ++nev;
    ASSERT_EQ(saved->rowCount(), 1);
    const QRect row = view.SaveReceptView->visualRect(saved->index(0, nev));
    DoubleClick(view.SaveReceptView->viewport(), row.center());
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_FALSE(view.isVisible());
}

} // namespace

int main(int argc, char **argv)
{
    // Widgets need a full GUI application object, which has to exist before the first one is made
    // and until the last is gone.
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
