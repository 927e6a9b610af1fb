// Saving the design database under another name and importing tables of
// another project, on real project files.
#include "settings/runtime/ProjectDb.h"
#include "common/IniFile.h"
#include "database/Maintenance.h"
#include "database/dataset/DataSet.h"
#include "support/ProjectFixture.h"
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace tv;

namespace {

// Runs each test on a project of its own in which the save and open choosers are lambdas fed from
// a queue, and a restart is only counted. A test queues the answers, calls a command on `files`,
// and then compares what the program says it did (prompts, errors, ini entries, restarts) with
// what the database files hold. The files are counted through separate read-only connections, so
// the program's own datasets cannot hide a wrong result. SetUp logs in with rights 100; a test
// that needs fewer logs in again.
struct ProjectDb : ::testing::Test {
    tvtest::Project p;
    QStringList answers;   // what the save chooser answers, in turn
    int restarts = 0;
    // Declared last, so it is destroyed first, while the project, the queue and the counter that
    // its callbacks reach through `this` still exist.
    std::unique_ptr<TProjectDbFiles> files;

    void SetUp() override
    {
        TProjectDbHost h;
        h.SaveDb = [this](const QString &, const QString &, QString &chosen) {
            // An empty queue acts as a cancelled chooser: the callback returns false and leaves
            // `chosen` as it was. Otherwise each call uses up one answer, so the answers left over
            // tell how often a chooser was opened.
            if (answers.isEmpty())
                return false;
            chosen = answers.takeFirst();
            return true;
        };
        // Draws on the same queue as the save chooser, so a test that used both would have to list
        // its answers in calling order.
        h.OpenDb = [this](const QString &, const QString &, bool, QString &chosen) {
            if (answers.isEmpty())
                return false;
            chosen = answers.takeFirst();
            return true;
        };
        // Counting instead of restarting keeps the test process alive and lets a test check that a
        // switch of database asked for exactly one restart.
        h.Restart = [this] { ++restarts; };
        files = std::make_unique<TProjectDbFiles>(std::move(h));
        LogIn(100);
    }
    void LogIn(int rights)
    {
        // Rewrites the current row of the logged-in user's table in place. The ID stays 1 for any
        // rights, so a second LogIn changes the rights of the same user. The fields have to be set
        // between Edit and Post.
        TDataSet &u = *p.dm->UserNowT;
        u.Edit();
        u.FieldByName("ID")->SetAsInteger(1);
        u.FieldByName("Rights")->SetAsInteger(rights);
        u.Post();
    }
    QString ini(const char *key) { return IniFile().ReadString("Database", key); }
    QString adat(const QString &name) { return p.pf.path("ADAT/" + name); }
    // Counts the rows of a table over a connection of its own, so it sees committed data and not
    // the pending changes of another connection. It returns -1 when the file cannot be opened or
    // the query fails, which keeps a missing table apart from an empty one, counted as 0.
    static qint64 Count(const QString &file, const QString &table)
    {
        // Qt replaces an existing connection when a name is used twice; the address of the
        // argument keeps this one apart from the program's own connections.
        const QString name = "count_" + QString::number(qintptr(&file));
        qint64 n = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(file);
            // Without the read-only option SQLite would create a missing file on opening it, and a
            // check could produce the very file it looks for.
            db.setConnectOptions("QSQLITE_OPEN_READONLY");
            if (db.open()) {
                QSqlQuery q(db);
                // A table name cannot be a bound parameter, so it is joined into the text; the
                // callers pass fixed names.
                if (q.exec("SELECT count(*) FROM " + table) && q.next())
                    n = q.value(0).toLongLong();
            }
        }
        // The inner block has ended by now, which destroyed the query and the database handle. Qt
        // complains that a connection is still in use if it is removed while either of them lives.
        QSqlDatabase::removeDatabase(name);
        return n;
    }
};

// One project goes through all the steps in turn, so the ini entries and the restart count carry
// over from step to step: refused by rights, ended by No, saved, and finally saved onto itself.
TEST_F(ProjectDb, SaveAsCopiesTheOpenDatabaseAndSwitchesToIt)
{
    const QString open = DbPath + DbName;
    const qint64 values = Count(open, "ValuesSets");

    // rights 99: the chooser is not even shown
    LogIn(99);
    answers = {adat("Masik.accdb")};
    files->SaveAsDbClick();
    // The answer is still queued, so the chooser callback did not run.
    EXPECT_EQ(answers.size(), 1);
    LogIn(100);

    // names that look like a data file are asked about; No ends it
    p.pf.prompt.answerYes = false;
    for (const char *name : {"ProjectData.accdb", "Data.accdb"}) {
        // Cleared in each round, so the comparison below demands exactly one question per name,
        // with no overwrite question after the No.
        p.pf.prompt.questions.clear();
        answers = {adat(name)};
        files->SaveAsDbClick();
        EXPECT_EQ(p.pf.prompt.questions,
                  QStringList{"Ez úgy néz ki mintha egy adat fájl volna. Biztos hogy így akarod menteni?"})
            << name;
        EXPECT_FALSE(QFile::exists(adat(name)));
    }

    // a name without extension gets ".accdb"; "Ata" is no data file
    p.pf.prompt.questions.clear();
    answers = {adat("Ata")};
    files->SaveAsDbClick();
    EXPECT_TRUE(p.pf.prompt.questions.isEmpty());
    // The copy is looked for under the completed name and must hold as many rows as the open
    // database did before the save.
    EXPECT_EQ(Count(adat("Ata.accdb"), "ValuesSets"), values);
    EXPECT_EQ(ini("Name"), "Ata.accdb");
    // Switching means that both the folder and the file name go to the ini, followed by one
    // restart.
    EXPECT_EQ(ini("Path"), adat(""));
    EXPECT_EQ(restarts, 1);
    // The event is logged in the saved-data database, not in the design database, and carries the
    // full path with the added extension.
    EXPECT_EQ(p.Saved("SELECT count(*) FROM UserEvent WHERE UserEvent = 'Adatbázis mentés más néven: " +
                       adat("Ata.accdb") + "'")
                  .value(0)
                  .value(0)
                  .toInt(),
              1);

    // the open database itself: asked to overwrite, then nothing happens
    p.pf.prompt.answerYes = true;
    p.pf.prompt.questions.clear();
    // The save above left "Ata.accdb" here, and the restart was only counted, so the program still
    // works on the first database. The entry is put back to match it.
    IniFile().WriteString("Database", "Name", DbName);
    answers = {open};
    files->SaveAsDbClick();
    EXPECT_EQ(p.pf.prompt.questions.size(), 1);
    EXPECT_TRUE(p.pf.prompt.questions.value(0).startsWith("Ilyen nevű fájl már létezik! " + open));
    EXPECT_EQ(ini("Name"), DbName);
    // Still 1 from the save above: answering Yes for the open file itself leads to no second
    // switch.
    EXPECT_EQ(restarts, 1);
}

TEST_F(ProjectDb, AnExistingFileIsOnlyReplacedAfterYes)
{
    QFile other(adat("Regi.accdb"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // Plain text rather than a database, so the bytes can be compared after the refusal, and Count
    // would give -1 if this content were still there after the Yes.
    other.write("régi tartalom");
    other.close();

    // asked by the name that would be written, also when typed without ".accdb"
    p.pf.prompt.answerYes = false;
    answers = {adat("Regi")};
    files->SaveAsDbClick();
    EXPECT_EQ(p.pf.prompt.questions.size(), 1);
    EXPECT_TRUE(p.pf.prompt.questions.value(0).startsWith("Ilyen nevű fájl már létezik! " + adat("Regi.accdb")));
    QFile kept(adat("Regi.accdb"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("régi tartalom"));
    // Closed before the second save, because on Windows an open handle can keep a file from being
    // replaced.
    kept.close();
    EXPECT_EQ(restarts, 0);

    p.pf.prompt.answerYes = true;
    answers = {adat("Regi.accdb")};
    files->SaveAsDbClick();
    EXPECT_EQ(Count(adat("Regi.accdb"), "ValuesSets"), Count(DbPath + DbName, "ValuesSets"));
    EXPECT_EQ(ini("Name"), "Regi.accdb");
    EXPECT_EQ(restarts, 1);
}

TEST_F(ProjectDb, AFailedCopyChangesNothing)
{
    // Gives the entry a known value, so a switch made in spite of the failed copy would show up as
    // "Masik.accdb".
    IniFile().WriteString("Database", "Name", DbName);
    // a folder that does not exist: the copy cannot be made
    answers = {p.pf.path("nincs/Masik.accdb")};
    files->SaveAsDbClick();
    EXPECT_EQ(ini("Name"), DbName);
    EXPECT_EQ(restarts, 0);
    ASSERT_FALSE(p.pf.errors.isEmpty());
    // The message has to name the target path; the text that follows the space is left open.
    EXPECT_TRUE(p.pf.errors.last().startsWith("A mentés nem sikerült: " + p.pf.path("nincs/Masik.accdb") + " "));
}

TEST_F(ProjectDb, TheCopyIsWholeWhileAnotherConnectionWrites)
{
    // another connection holds an open write transaction with a row in it
    const QString open = DbPath + DbName;
    // Taken before the writer starts. If it is 5, the copy must hold 5 rows as well, not 6.
    const qint64 before = Count(open, "ColorSchema");
    {
        QSqlDatabase w = QSqlDatabase::addDatabase("QSQLITE", "writer");
        w.setDatabaseName(open);
        ASSERT_TRUE(w.open());
        QSqlQuery q(w);
        // IMMEDIATE takes the write lock at once instead of at the first write, so the transaction
        // is surely open while the copy is made.
        ASSERT_TRUE(q.exec("BEGIN IMMEDIATE"));
        ASSERT_TRUE(q.exec("INSERT INTO ColorSchema (SchemaName) VALUES ('félkész')"));
        QString error;
        // The inserted row is not committed at this point, so a correct copy must succeed and
        // leave it out.
        EXPECT_TRUE(CopyDatabaseFile(open, adat("Pillanat.accdb"), &error)) << error.toStdString();
        // Undoes the insert in the open database too, so nothing of the writer remains.
        q.exec("ROLLBACK");
        w.close();
    }
    QSqlDatabase::removeDatabase("writer");
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "check");
        c.setDatabaseName(adat("Pillanat.accdb"));
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        // SQLite answers with the single row "ok" for a sound file and with descriptions of the
        // damage otherwise, so a copy torn between two states would be caught here.
        ASSERT_TRUE(q.exec("PRAGMA integrity_check") && q.next());
        EXPECT_EQ(q.value(0).toString(), "ok");
        c.close();
    }
    QSqlDatabase::removeDatabase("check");
    EXPECT_EQ(Count(adat("Pillanat.accdb"), "ColorSchema"), before);
}

// A second project beside the first: its design and saved-data files.
struct Import : ProjectDb {
    QString src, srcData;
    void SetUp() override
    {
        // The base comes first: the project has to exist before its files can be copied as the
        // source.
        ProjectDb::SetUp();
        src = adat("Forras.accdb");
        // Import is handed only `src` and finds this file by name: Forras.accdb goes with
        // ForrasData.mdb.
        srcData = adat("ForrasData.mdb");
        ASSERT_TRUE(CopyDatabaseFile(DbPath + DbName, src));
        // Cuts the file path out of the connection string: what follows "Data Source=" up to the
        // next semicolon. From "A=1;Data Source=x.mdb;B=2" it takes "x.mdb".
        ASSERT_TRUE(CopyDatabaseFile(p.dm->ConnectData->ConnectionString().section("Data Source=", 1).section(';', 0, 0),
                                     srcData));
        // The tables are emptied first, so the source holds exactly these rows. Caption 'Állapot'
        // points at the schema 70 that comes along, 'Idegen' at 99, which has no schema here.
        // 'Hibas' stands between two good users, so its refusal finds a row already inserted.
        Exec(src, {"DELETE FROM ColorSchema", "DELETE FROM CaptionSchema", "DELETE FROM UrLap",
                   "DELETE FROM UrlapList", "DELETE FROM Users",
                   "INSERT INTO ColorSchema (ID, SchemaName) VALUES (70, 'Kék')",
                   "INSERT INTO CaptionSchema (CaptionName, ColorSchemaID) VALUES ('Állapot', 70)",
                   "INSERT INTO CaptionSchema (CaptionName, ColorSchemaID) VALUES ('Idegen', 99)",
                   "INSERT INTO UrLap (ID, UrlapName) VALUES (5, 'Napló A')",
                   "INSERT INTO UrLap (ID, UrlapName) VALUES (9, 'Napló B')",
                   "INSERT INTO Users (UserNev, Rights) VALUES ('Jo1', 10)",
                   "INSERT INTO Users (UserNev, Rights) VALUES ('Hibas', 10)",
                   "INSERT INTO Users (UserNev, Rights) VALUES ('Jo2', 10)"});
        // Gives both forms three items, K5-1 to K5-3 and K9-1 to K9-3. The form number fills both
        // places marked %1.
        for (int form : {5, 9})
            for (int i = 1; i <= 3; ++i)
                Exec(src, {QString("INSERT INTO UrlapList (UrlapID, Question) VALUES (%1, 'K%1-%2')").arg(form).arg(i)});
        // Chart 3 has one line and chart 8 has two, with different ValueIDs, so a line attached to
        // the wrong chart is noticed.
        Exec(srcData, {"DELETE FROM Grafikon", "DELETE FROM GrafikonLines",
                       "INSERT INTO Grafikon (ID, Grafikon) VALUES (3, 'Kazán')",
                       "INSERT INTO Grafikon (ID, Grafikon) VALUES (8, 'Tartály')",
                       "INSERT INTO GrafikonLines (GrafikonID, ValueID) VALUES (3, 31)",
                       "INSERT INTO GrafikonLines (GrafikonID, ValueID) VALUES (8, 81)",
                       "INSERT INTO GrafikonLines (GrafikonID, ValueID) VALUES (8, 82)"});
    }
    // Runs the statements one by one, each committed on its own, and stops at the first that
    // fails, printing its text and the database's error.
    static void Exec(const QString &file, const QStringList &sql)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "exec");
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const QString &s : sql)
                ASSERT_TRUE(q.exec(s)) << s.toStdString() << " " << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase("exec");
    }
    // First column of the first row as a number. No row gives 0, so a check for an ID above 0 also
    // proves that the row exists.
    int Design(const QString &sql) { return p.Design(sql).value(0).value(0).toInt(); }
    int Saved(const QString &sql) { return p.Saved(sql).value(0).value(0).toInt(); }
};

TEST_F(Import, NothingChosenAppendsNothing)
{
    const int forms = Design("SELECT count(*) FROM UrLap");
    EXPECT_TRUE(files->Import(src, {}).isEmpty());
    EXPECT_EQ(Design("SELECT count(*) FROM UrLap"), forms);
    EXPECT_TRUE(p.pf.errors.isEmpty()) << p.pf.errors.join('\n').toStdString();
}

TEST_F(Import, FormsCarryTheirItemsAndChartsTheirLines)
{
    const int forms = Design("SELECT count(*) FROM UrLap");
    TImportChoice c;
    c.Urlap = c.Grafikonok = true;
    files->Import(src, c);
    EXPECT_TRUE(p.pf.errors.isEmpty()) << p.pf.errors.join('\n').toStdString();
    EXPECT_EQ(Design("SELECT count(*) FROM UrLap"), forms + 2);
    for (const char *name : {"Napló A", "Napló B"}) {
        // An imported form may get a new ID, so it is looked up by name, and its items are then
        // counted under that ID rather than under 5 or 9.
        const int id = Design(QString("SELECT ID FROM UrLap WHERE UrlapName = '%1'").arg(name));
        ASSERT_GT(id, 0);
        EXPECT_EQ(Design(QString("SELECT count(*) FROM UrlapList WHERE UrlapID = %1").arg(id)), 3) << name;
    }
    const int kazan = Saved("SELECT ID FROM Grafikon WHERE Grafikon = 'Kazán'");
    const int tartaly = Saved("SELECT ID FROM Grafikon WHERE Grafikon = 'Tartály'");
    // With the one right line the list is "31", which reads as 31. A second line would give
    // something like "31,81", which is no number and reads as 0.
    EXPECT_EQ(Saved(QString("SELECT group_concat(ValueID) FROM GrafikonLines WHERE GrafikonID = %1").arg(kazan)), 31);
    EXPECT_EQ(Saved(QString("SELECT count(*) FROM GrafikonLines WHERE GrafikonID = %1").arg(tartaly)), 2);
}

TEST_F(Import, CaptionSchemasFollowTheColourSchemasOfTheSameRun)
{
    TImportChoice c;
    c.ColorSchema = c.TextSchema = true;
    files->Import(src, c);
    const int blue = Design("SELECT ID FROM ColorSchema WHERE SchemaName = 'Kék'");
    ASSERT_GT(blue, 0);
    // The schema did not keep its source ID, so the caption's reference has to be translated from
    // 70 to the new ID, as the next check demands.
    EXPECT_NE(blue, 70);
    EXPECT_EQ(Design("SELECT ColorSchemaID FROM CaptionSchema WHERE CaptionName = 'Állapot'"), blue);
    // No schema 99 came in with this run, so there is nothing to translate it to and the number
    // stays as it was.
    EXPECT_EQ(Design("SELECT ColorSchemaID FROM CaptionSchema WHERE CaptionName = 'Idegen'"), 99);
    EXPECT_NE(p.schemas.FindID(blue), nullptr);   // the list of schemas read again
}

TEST_F(Import, AFailingTableLeavesNoneOfItsRowsAndTheRestComesIn)
{
    // ABORT undoes only the refused INSERT and leaves the transaction open. That 'Jo1' is missing
    // afterwards therefore shows that the import rolled back the whole table.
    p.dm->Connection->Execute("CREATE TRIGGER refuse BEFORE INSERT ON Users WHEN NEW.UserNev = 'Hibas' "
                              "BEGIN SELECT RAISE(ABORT, 'elutasítva'); END");
    // a required column the source lacks fails the forms
    Exec(src, {"ALTER TABLE UrLap DROP COLUMN UrlapName"});
    const int forms = Design("SELECT count(*) FROM UrLap");
    TImportChoice c;
    c.Users = c.Urlap = c.Grafikonok = true;
    const QStringList done = files->Import(src, c);
    EXPECT_EQ(Design("SELECT count(*) FROM Users WHERE UserNev IN ('Jo1', 'Jo2', 'Hibas')"), 0);
    EXPECT_EQ(Design("SELECT count(*) FROM UrLap"), forms);
    EXPECT_EQ(Saved("SELECT count(*) FROM Grafikon WHERE Grafikon IN ('Kazán', 'Tartály')"), 2);
    // The result names the tables that came in, child tables included; the two failed ones are
    // absent.
    EXPECT_EQ(done, QStringList({"Grafikon", "GrafikonLines"}));
    // One message per failed table, in the order the tables are imported: the forms before the
    // users.
    ASSERT_EQ(p.pf.errors.size(), 2) << p.pf.errors.join('\n').toStdString();
    EXPECT_TRUE(p.pf.errors[0].startsWith("UrLap import hiba. UrlapName")) << p.pf.errors[0].toStdString();
    EXPECT_TRUE(p.pf.errors[1].startsWith("Users import hiba. ")) << p.pf.errors[1].toStdString();
    // the dataset shows what the file holds
    EXPECT_FALSE(p.dm->UserT->Locate("UserNev", Variant(QString("Jo1"))));
}

TEST_F(Import, ASourceThatIsNoProjectImportsNothing)
{
    QFile junk(adat("Szemet.accdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The file exists and has a page's worth of bytes but no SQLite header, so it cannot be read
    // as a database.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    TImportChoice c;
    c.ColorSchema = c.Users = true;
    EXPECT_TRUE(files->Import(adat("Szemet.accdb"), c).isEmpty());
    // Two tables were chosen but one message is expected: an unreadable source is reported once,
    // not for each table.
    ASSERT_EQ(p.pf.errors.size(), 1);
    EXPECT_TRUE(p.pf.errors[0].startsWith("Táblázat import hiba. " + adat("Szemet.accdb")));

    // a project without its saved-data file: the design tables come in, the charts are reported
    QFile::remove(srcData);
    p.pf.errors.clear();
    // Clears the earlier choices; otherwise Users would be imported too and appear in the result.
    c = {};
    c.ColorSchema = c.Grafikonok = true;
    EXPECT_EQ(files->Import(src, c), QStringList{"ColorSchema"});
    ASSERT_EQ(p.pf.errors.size(), 1);
    EXPECT_TRUE(p.pf.errors[0].startsWith("Grafikon import hiba. " + srcData));
}

} // namespace
