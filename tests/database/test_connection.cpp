/*
 * Checks the way from a stored connection string to a working database connection. Strings are
 * mapped to a Qt driver and an SQL dialect, and the dialect supplies literals and query forms that
 * the SQLite tests then run against files in temporary folders. The last group covers kept
 * statements, which a connection prepares once and hands out again by their SQL text; they must
 * stay correct when the connection is reopened, a table is made again or the same query is nested.
 */
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/SqlDialect.h"
#include "database/dataset/DataSet.h"
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tv;

TEST(ConnectionString, MapsProvidersToDrivers)
{
    struct Case { QString cs; QString driver; QString db; SqlDialect::Kind dialect; };
    // An unquoted password ends at its first semicolon, so the rest of it does not reach PWD. A
    // quoted one keeps the semicolon and is passed on in braces, where a closing brace is doubled.
    // Integrated security becomes Trusted_Connection with no user or password.
    const Case cases[] = {
        {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/p/ADAT/Tarvolin.accdb;Jet OLEDB:Engine Type=6;Jet OLEDB:Database Password=",
         "QSQLITE", "/p/ADAT/Tarvolin.accdb", SqlDialect::Kind::SQLite},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/p/ADAT/TarvolinData.mdb", "QSQLITE",
         "/p/ADAT/TarvolinData.mdb", SqlDialect::Kind::SQLite},
        {"Provider=SQLOLEDB.1;Password=s;e}cret;Persist Security Info=True;User ID=sa;Initial Catalog=ZorvanScadaData_TARVOLIN;Data Source=PC\\SqlExpress",
         "QODBC", "DRIVER={FreeTDS};SERVER=PC\\SqlExpress;TDS_Version=7.3;DATABASE=ZorvanScadaData_TARVOLIN;UID=sa;PWD=s",
         SqlDialect::Kind::SqlServer},
        {"Provider=SQLOLEDB.1;Password=\"a;b}\";User ID=sa;Data Source=srv", "QODBC",
         "DRIVER={FreeTDS};SERVER=srv;TDS_Version=7.3;UID=sa;PWD={a;b}}}", SqlDialect::Kind::SqlServer},
        {"Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Data Source=PC\\SqlExpress", "QODBC",
         "DRIVER={FreeTDS};SERVER=PC\\SqlExpress;TDS_Version=7.3;Trusted_Connection=yes", SqlDialect::Kind::SqlServer},
    };
    for (const Case &c : cases) {
        const ConnectionSpec s = MapConnectionString(c.cs);
        EXPECT_EQ(s.driver, c.driver) << c.cs.toStdString();
        EXPECT_EQ(s.databaseName, c.db) << c.cs.toStdString();
        EXPECT_EQ(s.dialect, c.dialect);
    }
    // An unknown provider is an error; no default driver is chosen.
    EXPECT_THROW(MapConnectionString("Provider=MSDASQL;Data Source=x"), EDatabaseError);
}

TEST(ConnectionString, PasswordHiddenAndParamReplaced)
{
    // Only the value is removed. The key and the order of the other parts stay, under both names
    // that a password key can have.
    EXPECT_EQ(HidePassword("Provider=SQLOLEDB.1;Password=titok;Persist Security Info=True;User ID=sa;Data Source=s"),
              "Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=sa;Data Source=s");
    EXPECT_EQ(HidePassword("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=a;Jet OLEDB:Database Password=x"),
              "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=a;Jet OLEDB:Database Password=");
    const QString cs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a/b.mdb";
    EXPECT_EQ(ReplaceConnectionParam(cs, "Data Source", "/c/d.mdb"), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/c/d.mdb");
    EXPECT_EQ(ReplaceConnectionParam(cs, "data source", "/x"), cs);   // the key is case-sensitive
    // The parameter is replaced where it stands, and its neighbours are untouched.
    EXPECT_EQ(ReplaceConnectionParam("A=1;Data Source=x;B=2", "Data Source", "y"), "A=1;Data Source=y;B=2");

    TConnection c("C");
    c.SetConnectionString(cs);
    // Changes the string held by the connection object; nothing is opened here.
    SetConnectionParam("Data Source", &c, "/tmp/z.mdb");
    EXPECT_EQ(c.ConnectionString(), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/z.mdb");
}

TEST(SqlDialect, LiteralsAndMinuteArithmeticInBothDialects)
{
    // The 250 ms show which forms keep the fraction: the plain literals cut it off and the Ms
    // literals write .250.
    const TDateTime dt = EncodeDate(2026, 12, 17) + EncodeTime(8, 5, 9, 250);
    // SQL Server reads 'YYYY-MM-DD HH:NN:SS' day-first under DATEFORMAT dmy; the "T" form never.
    EXPECT_EQ(SqlDialect::sqlServer().dateTimeLiteral(dt), "'2026-12-17T08:05:09'");
    EXPECT_EQ(SqlDialect::sqlite().dateTimeLiteral(dt), "'2026-12-17 08:05:09'");
    EXPECT_EQ(SqlDialect::sqlServer().dateTimeMsLiteral(dt), "'2026-12-17T08:05:09.250'");
    EXPECT_EQ(SqlDialect::sqlite().dateTimeMsLiteral(dt), "'2026-12-17 08:05:09.250'");
    // As a bound value SQL Server gets a real QDateTime, while SQLite gets text in the format its
    // rows are stored in.
    EXPECT_EQ(SqlDialect::sqlServer().dateTimeValue(dt), QVariant(QDateTime(QDate(2026, 12, 17), QTime(8, 5, 9, 250))));
    EXPECT_EQ(SqlDialect::sqlite().dateTimeValue(dt), QVariant("2026-12-17 08:05:09.250"));
    EXPECT_EQ(SqlDialect::sqlite().dateTimeValue(dt, false), QVariant("2026-12-17 08:05:09"));
    // Datasets' and stores' values: the same rule.
    EXPECT_EQ(Variant::fromDateTime(dt).toQVariant(SqlDialect::sqlServer()), SqlDialect::sqlServer().dateTimeValue(dt));
    EXPECT_EQ(Variant::fromDateTime(dt).toQVariant(SqlDialect::sqlite()), QVariant("2026-12-17 08:05:09.250"));
    EXPECT_EQ(SqlDialect::sqlServer().addMinutes("Idopont", "-30"), " DateAdd( minute, -30, Idopont) ");
    // The two dialects limit rows at opposite ends of the statement, so selectFirst is given
    // everything that follows SELECT and builds the whole query itself.
    EXPECT_EQ(SqlDialect::sqlServer().selectFirst(1, "* FROM x"), "SELECT TOP 1 * FROM x");
    EXPECT_EQ(SqlDialect::sqlite().selectFirst(1, "* FROM x"), "SELECT * FROM x LIMIT 1");
    EXPECT_EQ(SqlDialect::sqlServer().boolLiteral(true), "1");

    // MsSqlMode is global and selects the dialect of SqlDateTimeLiteral. The test ends with it
    // false, which is what later tests in the same process will find.
    MsSqlMode = true;
    EXPECT_EQ(SqlDateTimeLiteral(dt), "'2026-12-17T08:05:09'");
    MsSqlMode = false;
    EXPECT_EQ(SqlDateTimeLiteral(dt), "'2026-12-17 08:05:09'");

    TDateTime back = 0;
    ASSERT_TRUE(SqlDialect::parseStoredDateTime("2026-12-17 08:05:09.250", back));
    // Date-times count days, so 1e-9 is about 0.09 ms; the milliseconds have to survive the round
    // trip.
    EXPECT_NEAR(back, dt, 1e-9);
}

TEST(SqlDialect, SqliteExecutesItsOwnSql)
{
    QTemporaryDir dir;
    const QString cs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.path() + "/t.mdb";
    ASSERT_TRUE(TConnection::CreateDatabaseFile(cs));
    EXPECT_FALSE(TConnection::CreateDatabaseFile(cs));   // exists already
    TConnection c("T");
    c.SetConnectionString(cs);
    c.Open();
    const SqlDialect &d = c.Dialect();
    c.Execute("CREATE TABLE t (ID INTEGER PRIMARY KEY AUTOINCREMENT, Ido DATETIME, On_ BOOLEAN)");
    // Ten minutes before midnight, so adding 30 minutes gives 00:20 on the next day and the date
    // part has to change too.
    const TDateTime t1 = EncodeDate(2026, 1, 1) + EncodeTime(23, 50, 0, 0);
    c.Execute("INSERT INTO t (Ido, On_) VALUES (?, ?)", {SqlDialect::storedDateTime(t1), 1});
    // One hour later, 00:50, which is after the 00:20 limit of the query below and so must not be
    // counted.
    c.Execute("INSERT INTO t (Ido, On_) VALUES (?, ?)", {SqlDialect::storedDateTime(t1 + 1.0 / 24), 0});
    // Rows older than the literal plus 30 minutes: date-times compare as text.
    const QString sql = "SELECT COUNT(*) FROM t WHERE Ido < " + d.addMinutes(d.dateTimeLiteral(t1), "30") + " AND On_ = "
                        + d.boolLiteral(true);
    EXPECT_EQ(c.ScalarValue(sql).toInt(), 1);
    EXPECT_EQ(c.ScalarValue(d.selectFirst(1, "ID FROM t ORDER BY ID DESC")).toInt(), 2);
    // The table was created as "t": the name is matched without regard to case.
    EXPECT_TRUE(c.TableExists("T"));
    EXPECT_FALSE(c.TableExists("nope"));
    try {
        c.Execute("SELECT * FROM nope");
        FAIL();
    } catch (const EDatabaseError &e) {
        // The missing table is recognised from the driver's message, so the exception has to carry
        // that text.
        EXPECT_TRUE(SqlDialect::isTableMissingText(e.message()));
    }
}

TEST(Connection, MissingOrDamagedFileFailsToOpen)
{
    QTemporaryDir dir;
    TConnection c("T");
    c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.path() + "/none.mdb");
    EXPECT_THROW(c.Open(), EDatabaseError);
    EXPECT_FALSE(QFile::exists(dir.path() + "/none.mdb"));   // opening never creates

    QFile junk(dir.path() + "/junk.mdb");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // SQLite does not look at a file's content until it is first used, so Open has to read from it
    // to notice that this is no database.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.path() + "/junk.mdb");
    EXPECT_THROW(c.Open(), EDatabaseError);
    EXPECT_FALSE(c.Connected());
}

namespace {

QString KeptCs(const QTemporaryDir &dir, const QString &file)
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.path() + '/' + file;
}

// Also used on a connection that is already open, which moves it to the new file. The ASSERT ends
// only this helper, not the test that called it.
void OpenNew(TConnection &c, const QTemporaryDir &dir, const QString &file)
{
    ASSERT_TRUE(TConnection::CreateDatabaseFile(KeptCs(dir, file)));
    c.SetConnectionString(KeptCs(dir, file));
    c.Open();
    c.Execute("CREATE TABLE t (A INTEGER, B TEXT)");
}

// Kept statements are found by their text, so the tests share these constants to be sure of asking
// for the same one.
const QString kInsert = "INSERT INTO t (A, B) VALUES (?, ?)";
const QString kSelect = "SELECT A, B FROM t ORDER BY A";

// Returns an empty text on success and the driver's message on failure, so tests compare with "".
// Both values are bound on every call because the statement is shared between calls.
QString Insert(TConnection &c, int a, const QString &b)
{
    TKeptQuery q = c.Kept(kInsert);
    q->bindValue(0, a);
    q->bindValue(1, b);
    return q->exec() ? QString() : q->lastError().text();
}

// Gives the rows as "A=B" pairs in the order of A, for example "1=x,2=y". A failed query returns
// its error text, which then shows up in the comparison.
QString Rows(TConnection &c)
{
    QStringList out;
    TKeptQuery q = c.Kept(kSelect);
    if (!q->exec())
        return q->lastError().text();
    while (q->next())
        out << q->value(0).toString() + '=' + q->value(1).toString();
    return out.join(',');
}

} // namespace

// A kept statement is prepared once per opening; whatever happens to the
// connection or the table between uses, the next use acts as a fresh one.
TEST(KeptStatements, FollowReopeningAndTablesMadeAgain)
{
    QTemporaryDir dir;
    TConnection c("K");
    OpenNew(c, dir, "a.mdb");
    EXPECT_EQ(Insert(c, 1, "x"), "");
    // The temporary TKeptQuery ends with this line and gives the statement back; the pointer is
    // only compared, never used to run anything.
    const QSqlQuery *prepared = &*c.Kept(kInsert);
    EXPECT_EQ(&*c.Kept(kInsert), prepared);   // the same statement again
    EXPECT_EQ(Rows(c), "1=x");

    // Reopened on another file: the rows go there, the first file keeps its own.
    OpenNew(c, dir, "b.mdb");
    // Reopening must drop the prepared statements, since they belong to the connection that was
    // closed.
    EXPECT_EQ(c.KeptCount(), 0);
    EXPECT_EQ(Insert(c, 2, "y"), "");
    EXPECT_EQ(Rows(c), "2=y");
    TConnection other("O");
    other.SetConnectionString(KeptCs(dir, "a.mdb"));
    other.Open();
    EXPECT_EQ(Rows(other), "1=x");

    // A kept statement never holds the table: it can be dropped mid-way
    // through a reading, and the one made again (columns in another order,
    // one more) is written by name.
    {
        // The block ends `q` after one of its rows was read. A SQLite statement that is still
        // reading would keep the table locked and make the DROP below fail.
        TKeptQuery q = c.Kept(kSelect);
        ASSERT_TRUE(q->exec());
        ASSERT_TRUE(q->next());
    }
    c.Execute("DROP TABLE t");
    c.Execute("CREATE TABLE t (Z INTEGER DEFAULT 7, B TEXT, A INTEGER)");
    // The INSERT names its columns, so A and B land correctly although the new table has them in
    // another order.
    EXPECT_EQ(Insert(c, 3, "z"), "");
    EXPECT_EQ(Rows(c), "3=z");
    // Z was not written and takes its default 7, giving "7z3".
    EXPECT_EQ(c.ScalarValue("SELECT Z || B || A FROM t").toString(), "7z3");

    // A failing run leaves the cache; the statement works again once its
    // table is back.
    c.Execute("DROP TABLE t");
    const int kept = c.KeptCount();
    EXPECT_NE(Insert(c, 4, "w"), "");
    // Just the failing INSERT is removed; other kept statements stay.
    EXPECT_EQ(c.KeptCount(), kept - 1);
    c.Execute("CREATE TABLE t (A INTEGER, B TEXT)");
    EXPECT_EQ(Insert(c, 4, "w"), "");
    EXPECT_EQ(Rows(c), "4=w");
}

// The column list is read through a kept statement: it follows every change
// of the table, as the driver's own record() does.
TEST(KeptStatements, ColumnNamesFollowTheTable)
{
    QTemporaryDir dir;
    TConnection c("K");
    OpenNew(c, dir, "a.mdb");
    struct Step {
        const char *sql;
        QStringList columns;
    };
    // The steps build on each other. "SELECT 1" changes nothing, so the first pass checks the
    // table as created, and a dropped table gives an empty list instead of an error.
    const Step steps[] = {
        {"SELECT 1", {"A", "B"}},
        {"ALTER TABLE t ADD COLUMN Expression TEXT", {"A", "B", "Expression"}},
        {"DROP TABLE t", {}},
        {"CREATE TABLE t (B TEXT, Z INTEGER)", {"B", "Z"}},
    };
    for (const Step &s : steps) {
        c.Execute(s.sql);
        EXPECT_EQ(c.ColumnNames("t"), s.columns) << s.sql;
        QStringList driver;
        const QSqlRecord rec = c.Database().record("t");
        for (int i = 0; i < rec.count(); ++i)
            driver << rec.fieldName(i);
        // Asked a second time after the driver's answer, so a repeated call is compared as well.
        EXPECT_EQ(c.ColumnNames("t"), driver) << s.sql;
    }
}

// A statement used again while its first use still reads (a rule posting
// inside a loop over the same query) gets a statement of its own.
TEST(KeptStatements, NestedUseReadsItsOwnRows)
{
    QTemporaryDir dir;
    TConnection c("K");
    OpenNew(c, dir, "a.mdb");
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(Insert(c, i, QString::number(i * 10)), "");
    QStringList seen;
    // `outer` holds the statement for the whole loop while Rows asks for the same SQL text.
    TKeptQuery outer = c.Kept(kSelect);
    ASSERT_TRUE(outer->exec());
    while (outer->next()) {
        seen << outer->value(0).toString();
        // Running the outer statement again here would restart it and the loop would lose its
        // place, so the inner use must get another one.
        EXPECT_EQ(Rows(c), "1=10,2=20,3=30");
    }
    EXPECT_EQ(seen, (QStringList{"1", "2", "3"}));
}
