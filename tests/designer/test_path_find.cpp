// "Elérési út váltás" through its real dialog on a real project: folders
// listed, files moved safely, rows rewritten in one transaction.
#include "maps/MapFixture.h"
#include "maps/WidgetTestMain.h"
#include "designer/PathFindView.h"
#include "designer/actions/DesignerActions.h"
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace tv;

namespace {

// Drives the folder change from two sides: through the visible dialog, and by filling a TPathFind
// directly and calling Apply. A test writes picture files and control rows first, since the folder
// list is taken from the rows when the dialog opens or FormCreate runs. It then sets new folders
// and compares the stored columns with the files on disk. Both are checked together because a
// refused run has to leave rows and files alike as they were.
class PathFind : public tvtest::MapFixture {
protected:
    void SetUp() override
    {
        MapFixture::SetUp();
        // Without this right Apply refuses and the button opens nothing, as the end of the refusal
        // test shows.
        mf->Admin100 = true;
        actions = std::make_unique<TDesignerActions>(mf.get());
        // The button reaches its dialog only through this hook, so a test can swap it for a
        // counter and see whether anything would open.
        actions->PathFindDialog = [](std::shared_ptr<TPathFind> f) { OpenPathFind(std::move(f), nullptr); };
    }
    void TearDown() override
    {
        // The actions were built on the raw pointer from mf, so they go before the base fixture is
        // torn down.
        actions.reset();
        MapFixture::TearDown();
    }
    void write(const QString &rel, const QByteArray &bytes)
    {
        const QString p = pf.path(rel);
        // QFile does not create folders, so the parent has to exist before the open.
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        // A failed assertion returns only from this helper; the test that called it goes on,
        // already marked as failed.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString &rel)
    {
        QFile f(pf.path(rel));
        // The marker keeps an absent file apart from an empty one, which would read as no bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    int image(const QString &lines) { return addControl({{"ControlType", "6"}, {"Caption", lines}}); }
    int button(const QString &lines) { return addControl({{"ControlType", "3"}, {"Files", lines}}); }
    // The dialog as the pictures page opens it.
    TPathFindView *open()
    {
        // The click has to return with the dialog still open, because the view is looked up only
        // afterwards.
        mf->ChangePathBtnClick();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *v = qobject_cast<TPathFindView *>(w); v && v->isVisible())
                return v;
        return nullptr;
    }
    void setNewPath(TPathFindView *v, const QString &path, const QString &text)
    {
        // The row is matched by its exact text, so the case and the closing backslash must be
        // those shown in the grid.
        for (int r = 0; r < v->Grid->rowCount(); ++r)
            if (v->Grid->item(r, 0)->text() == path) {
                QLineEdit *e = v->Grid->cellWidget(r, 2)->findChild<QLineEdit *>();
                // The old text is selected first so that the typed keys replace it instead of
                // being added to it.
                e->selectAll();
                QTest::keyClicks(e, text);
                return;
            }
        ADD_FAILURE() << "no row " << path.toStdString();
    }
    QStringList listed(TPathFindView *v)
    {
        QStringList l;
        // Each row becomes its folder plus the state of its check box, so an existing kepek folder
        // reads "kepek\+" and a missing regi reads "regi\-".
        for (int r = 0; r < v->Grid->rowCount(); ++r)
            l << v->Grid->item(r, 0)->text() + (v->Grid->item(r, 1)->checkState() == Qt::Checked ? "+" : "-");
        return l;
    }
    std::unique_ptr<TDesignerActions> actions;
};

} // namespace

TEST_F(PathFind, ListsEachFolderOnceWithoutCaseAndShowsMissingOnes)
{
    write("kepek/a.bmp", "A");
    image("kepek\\a.bmp;clRed\r\nKEPEK\\b.bmp\r\n");
    image("regi\\c.bmp");
    // The empty line and the bare file name have no folder, so neither adds a row; the kepek line
    // joins the row the image already gave.
    button("kepek\\gomb.bmp\r\n\r\nnev.bmp");
    TPathFindView *v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->windowTitle(), "Elérési út váltás");
    EXPECT_EQ(listed(v), QStringList({"kepek\\+", "regi\\-"}));
    // Cancel writes nothing.
    setNewPath(v, "kepek\\", "mas\\");
    QTest::mouseClick(v->CancelBtn, Qt::LeftButton);
    EXPECT_EQ(dm->Connection->ScalarValue("select count(*) from controls where caption like 'mas%'").toInt(), 0);
    EXPECT_EQ(read("kepek/a.bmp"), "A");
}

TEST_F(PathFind, OkMovesFilesKeepsColoursAndDropsOldFiles)
{
    write("kepek/a.bmp", "AAA");
    write("kepek/b.bmp", "BBB");
    write("uj/b.bmp", "BBB");   // already there with the same bytes
    const int img = image("kepek\\a.bmp;clRed\r\nkepek\\b.bmp");
    const int btn = button("kepek\\a.bmp\r\nmasik\\x.bmp");
    TPathFindView *v = open();
    ASSERT_NE(v, nullptr);
    setNewPath(v, "kepek\\", "uj");   // no trailing separator: one is put in
    setNewPath(v, "masik\\", "   ");   // blank: stays
    // The dialog may delete itself on closing, so the check below accepts either a cleared pointer
    // or a hidden widget.
    QPointer<TPathFindView> guard(v);
    QTest::mouseClick(v->OkBtn, Qt::LeftButton);
    EXPECT_TRUE(guard.isNull() || !guard->isVisible());
    // Only the folder part changes: the colour after the semicolon and the line break between the
    // two names stay.
    EXPECT_EQ(column(img, "Caption").toString(), "uj\\a.bmp;clRed\r\nuj\\b.bmp");
    EXPECT_EQ(column(btn, "Files").toString(), "uj\\a.bmp\r\nmasik\\x.bmp");
    EXPECT_EQ(read("uj/a.bmp"), "AAA");
    EXPECT_EQ(read("uj/b.bmp"), "BBB");
    EXPECT_FALSE(QFile::exists(pf.path("kepek/a.bmp")));
    // The old b.bmp goes too, although its target was already there and had the same bytes.
    EXPECT_FALSE(QFile::exists(pf.path("kepek/b.bmp")));
    // Two files are expected, a.bmp and b.bmp; hidden entries are counted so that a leftover with
    // a dot name would show.
    EXPECT_TRUE(QDir(pf.path("uj")).entryList(QDir::Files | QDir::Hidden).size() == 2) << "no temporary file left";
}

TEST_F(PathFind, EachLineOnceLongestFolderDecidesWithoutCase)
{
    // The table of one line against the listed rows.
    const QList<TPathRow> rows = {
        {1, "A\\", true, "B\\"},
        {2, "b\\", true, "C\\"},
        {3, "A\\sub\\", true, "A\\sub\\"},   // kept: the longer folder decides
        {4, "D\\", true, "E/x"},
    };
    struct Case {
        const char *line, *expected;
    } cases[] = {
        {"A\\p.bmp", "B\\p.bmp"},             // not on to C: the chain is not followed
        {"a\\p.bmp;clLime", "B\\p.bmp;clLime"},  // listed without case, so replaced without case
        {"B\\q.bmp", "C\\q.bmp"},
        {"A\\sub\\r.bmp", "A\\sub\\r.bmp"},
        {"A\\sub2\\r.bmp", "B\\sub2\\r.bmp"},
        {"AB\\s.bmp", "AB\\s.bmp"},           // a folder ends at its separator
        {"D\\t.bmp", "E/x/t.bmp"},
        {"  ", "  "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RelocatePictureLine(c.line, rows), c.expected) << c.line;

    // The same through the dialog: A→B and B→C move A's file once.
    write("A/p.bmp", "P");
    write("B/q.bmp", "Q");
    const int img = image("A\\p.bmp\r\nB\\q.bmp");
    TPathFind find(mf.get(), dm->Connection);
    ASSERT_TRUE(find.FormCreate());
    // Asserted before indexing, since the two assignments below need both rows.
    ASSERT_EQ(find.PathT.size(), 2);
    find.PathT[0].NewPath = "B\\";
    find.PathT[1].NewPath = "C\\";
    QString error;
    ASSERT_TRUE(find.Apply(&error)) << error.toStdString();
    EXPECT_EQ(column(img, "Caption").toString(), "B\\p.bmp\r\nC\\q.bmp");
    EXPECT_EQ(read("B/p.bmp"), "P");
    EXPECT_EQ(read("C/q.bmp"), "Q");
    // If the second row had been applied to the result of the first, p.bmp would have ended up
    // here.
    EXPECT_FALSE(QFile::exists(pf.path("C/p.bmp")));
}

TEST_F(PathFind, RefusalsLeaveRowsAndFilesAsTheyWere)
{
    write("kepek/a.bmp", "AAA");
    write("kepek/b.bmp", "BBB");
    write("uj/b.bmp", "other bytes");
    const QString lines = "kepek\\a.bmp\r\nkepek\\b.bmp";
    const int img = image(lines);
    TPathFind find(mf.get(), dm->Connection);
    ASSERT_TRUE(find.FormCreate());
    find.PathT[0].NewPath = "uj\\";
    QString error;
    // A target with other bytes stops everything, a.bmp's copy too.
    EXPECT_FALSE(find.Apply(&error));
    EXPECT_EQ(error, "A célmappában már van ilyen nevű, más tartalmú fájl: " + pf.path("uj/b.bmp"));
    EXPECT_EQ(column(img, "Caption").toString(), lines);
    // a.bmp has no conflict of its own, so its absence shows that one bad target holds back the
    // whole run.
    EXPECT_FALSE(QFile::exists(pf.path("uj/a.bmp")));
    EXPECT_EQ(read("uj/b.bmp"), "other bytes");
    EXPECT_EQ(read("kepek/a.bmp"), "AAA");

    // A source that cannot be read (a folder under the file's name).
    QFile::remove(pf.path("uj/b.bmp"));
    // With the conflicting target gone as well, the next run gets past the comparison and fails on
    // reading the source instead.
    QFile::remove(pf.path("kepek/b.bmp"));
    QDir().mkpath(pf.path("kepek/b.bmp"));
    EXPECT_FALSE(find.Apply(&error));
    EXPECT_TRUE(error.startsWith("Hiba a kép áthelyezésekor: ")) << error.toStdString();
    EXPECT_EQ(column(img, "Caption").toString(), lines);
    EXPECT_FALSE(QFile::exists(pf.path("uj/a.bmp"))) << "what this run made is removed";
    // Nothing is left at kepek/b.bmp now, so a.bmp is the only picture the next run still has to
    // move.
    QDir(pf.path("kepek/b.bmp")).removeRecursively();

    // Another process holds the design file's write lock: the commit fails.
    {
        QProcess helper;
        helper.start(QStringLiteral(TV_DB_HELPER), {"txn", dm->Connection->Database().databaseName()});
        ASSERT_TRUE(helper.waitForStarted());
        // The loop ends on a full line or when 10 seconds pass without output; in the second case
        // the assertion below fails on the missing "ready".
        while (!helper.canReadLine() && helper.waitForReadyRead(10000)) {
        }
        ASSERT_EQ(helper.readLine().trimmed(), "ready");
        EXPECT_FALSE(find.Apply(&error));
        helper.closeWriteChannel();
        // The helper gets up to 5 seconds to end, so that its lock is gone before the test goes
        // on.
        helper.waitForFinished(5000);
    }
    EXPECT_EQ(column(img, "Caption").toString(), lines);
    // The files are put back as well when it is the database that fails, not only when a copy
    // does.
    EXPECT_FALSE(QFile::exists(pf.path("uj/a.bmp")));
    EXPECT_EQ(read("kepek/a.bmp"), "AAA");

    // Without the rights nothing opens and nothing applies.
    mf->Admin100 = false;
    // This object was made while the right was still held, so the refusal shows that Apply checks
    // it at the call.
    EXPECT_FALSE(find.Apply(&error));
    EXPECT_EQ(error, "Ehhez nincs jogosultsága.");
    int opened = 0;
    actions->PathFindDialog = [&](std::shared_ptr<TPathFind>) { ++opened; };
    mf->ChangePathBtnClick();
    EXPECT_EQ(opened, 0);
}

TEST_F(PathFind, MissingOldFolderRewritesOnlyTheLines)
{
    const int btn = button("eltunt\\g.bmp;$00FF00");
    TPathFind find(mf.get(), dm->Connection);
    ASSERT_TRUE(find.FormCreate());
    ASSERT_EQ(find.PathT.size(), 1);
    EXPECT_FALSE(find.PathT[0].fExists);
    find.PathT[0].NewPath = "megvan\\";
    QString error;
    ASSERT_TRUE(find.Apply(&error)) << error.toStdString();
    EXPECT_EQ(column(btn, "Files").toString(), "megvan\\g.bmp;$00FF00");
    // Success with nothing moved is the expected result here: there is no file to copy, yet the
    // line gets its new folder and keeps its colour.
    EXPECT_EQ(find.Moved, 0);
}

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
