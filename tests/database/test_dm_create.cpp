/*
 * Runs the database start-up against a program folder of its own and checks what it leaves behind:
 * the files on disk, the open connections, the ini keys and the global settings. Each start-up
 * case first makes the folder, then resets the globals, prepares the ini file or the disk, and
 * only then calls DataModuleCreate. Messages, questions and errors are collected by the folder
 * object instead of being shown, so the cases can compare them as text. The settings are
 * process-wide, which is why values from one case would otherwise reach the next.
 */
#include "common/IniFile.h"
#include "common/SysUtils.h"
#include "database/Dm.h"
#include "support/TestEnv.h"
#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace tv;

namespace {
// DataModuleCreate keeps the present value of a setting when the ini text is unusable, so the
// cases must start from known values.
void resetState()
{
    MaxDbSize = 536870912;
    MonthsAfterCompact = 3;
    MsSqlMode = false;
}
} // namespace

TEST(DataModuleCreate, MaximumSizeTable)
{
    struct Case { QString text; qint64 bytes; };
    // Digits are joined whatever stands between them: "1,5GB" counts as 15 GB, and "1GB 2MB" as 12
    // with the unit MB. Without a unit the number is bytes.
    const Case cases[] = {{"512MB", 536870912}, {"1GB", 1073741824}, {"2GB", 2147483648LL}, {"500", 500},
                          {"1,5GB", 15LL << 30}, {"64KB", 65536}, {"1GB 2MB", 12LL << 20}};
    for (const Case &c : cases) {
        qint64 b = 0;
        // The parser gets upper-case text, as it does at start-up, where "sok" is reported as
        // "SOK".
        ASSERT_TRUE(ParseMaxDbSize(c.text.toUpper(), b)) << c.text.toStdString();
        EXPECT_EQ(b, c.bytes) << c.text.toStdString();
    }
    qint64 b = 0;
    EXPECT_FALSE(ParseMaxDbSize("GB", b));
}

TEST(DataModuleCreate, EmptyProgramFolderGetsFilesAndIniKeys)
{
    tvtest::ProgramFolder pf;
    resetState();
    TDm dm;
    dm.DataModuleCreate();

    EXPECT_TRUE(QFile::exists(pf.path("ADAT/Tarvolin.accdb")));
    EXPECT_TRUE(QFile::exists(pf.path("ADAT/TarvolinData.mdb")));
    EXPECT_TRUE(QFile::exists(pf.path("ClipBoard.mdb")));
    EXPECT_TRUE(QFile::exists(pf.path("Tarvolin_History.mdb")));
    EXPECT_TRUE(dm.Connection->Connected());
    EXPECT_TRUE(dm.ConnectData->Connected());
    EXPECT_EQ(DbName, "Tarvolin.accdb");
    EXPECT_EQ(DataDbName, "TarvolinData.mdb");
    EXPECT_EQ(HistoryDbName, "Tarvolin_History.mdb");
    EXPECT_EQ(SqlDataDbName, "ZorvanScadaData_TARVOLIN");
    EXPECT_EQ(DbPath, pf.path("ADAT/"));

    TIniFile &ini = IniFile();
    EXPECT_EQ(ini.ReadString("Database", "Maximum size"), "512MB");
    EXPECT_EQ(ini.ReadString("Database", "Months After Compact"), "3");
    EXPECT_EQ(ini.ReadString("Database", "MsSql adat szerver"), "0");
    EXPECT_EQ(ini.ReadString("Version", "Number"), GetVersionString());
    EXPECT_FALSE(ini.ValueExists("Database", "Path"));   // the default is not written back
    // The empty ini file held no version number, which counts as a version change.
    EXPECT_TRUE(dm.VersionChanged);
    ASSERT_EQ(pf.prompt.messages.size(), 1);
    EXPECT_EQ(pf.prompt.messages[0], "A tarvolin.ini fájlban megadott adatbázis nem létezik.\r" + DbPath + DbName
                                         + "\rLétrehozásra kerül.");
    EXPECT_TRUE(pf.errors.isEmpty()) << pf.errors.join('|').toStdString();
}

TEST(DataModuleCreate, BadIniValuesAreMendedAndReported)
{
    tvtest::ProgramFolder pf;
    resetState();
    TIniFile &ini = IniFile();
    ini.WriteString("Database", "Maximum size", "sok");
    ini.WriteString("Database", "Months After Compact", "hat");
    ini.WriteString("Database", "Name", "Kazán-1.accdb");
    TDm dm;
    dm.DataModuleCreate();

    // No digit: the default stays, the error line says so, and the databases open.
    EXPECT_EQ(MaxDbSize, 536870912);
    ASSERT_EQ(pf.errors.size(), 1);
    EXPECT_TRUE(pf.errors[0].contains("SOK"));
    EXPECT_TRUE(dm.ConnectData->Connected());
    EXPECT_EQ(MonthsAfterCompact, 3);
    EXPECT_EQ(ini.ReadString("Database", "Months After Compact"), "3");
    // The SQL Server name takes the base name in capitals with other characters replaced: in
    // "Kazán-1" both "á" and "-" become "_". The file name below keeps them.
    EXPECT_EQ(SqlDataDbName, "ZorvanScadaData_KAZ_N_1");
    EXPECT_EQ(DataDbName, "Kazán-1Data.mdb");
}

// A saved-data file whose first page is destroyed is rebuilt at start-up:
// the start-up goes on with an empty file, the original is kept beside it and
// the first activation restarts the program.
TEST(DataModuleCreate, DamagedSavedDataFileIsRebuiltAndKept)
{
    tvtest::ProgramFolder pf;
    resetState();
    QDir().mkpath(pf.path("ADAT"));
    QFile junk(pf.path("ADAT/TarvolinData.mdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 2048 equal bytes carry no SQLite header, so the file cannot be opened as a database at all.
    junk.write(QByteArray(2048, 'j'));
    junk.close();
    // Cleared first so that the check below shows this start set it, and cleared again at the end
    // for the cases that follow.
    RestartAfterRepair = false;
    TDm dm;
    dm.DataModuleCreate();
    EXPECT_TRUE(dm.Connection->Connected());
    EXPECT_TRUE(dm.ConnectData->Connected());
    EXPECT_TRUE(RestartAfterRepair);
    QFile kept(pf.path("ADAT/DAMAGED1TarvolinData.mdb"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(2048, 'j'));
    ASSERT_FALSE(pf.errors.isEmpty());
    EXPECT_TRUE(pf.errors.join('\n').contains("DAMAGED1TarvolinData.mdb"));
    // The log tables of the new file were made by the start-up.
    EXPECT_TRUE(dm.ConnectData->TableExists("Events"));
    RestartAfterRepair = false;
}

TEST(DataModuleCreate, SqlServerModeAsksAndHidesThePassword)
{
    // No SQL Server runs here; FreeTDS on port 1 is refused at once instead
    // of waiting for the instance lookup.
    qputenv("TDSPORT", "1");
    tvtest::ProgramFolder pf;
    resetState();
    TIniFile &ini = IniFile();
    ini.WriteString("Database", "MsSql adat szerver", "1");
    // A distinctive password, so that a leak into any of the error texts is found by a plain
    // search.
    ini.WriteString("Database", "SaPwd", "Titok123");
    TDm dm;
    dm.DataModuleCreate();   // no server here: both SQL Server steps fail and report
    EXPECT_TRUE(MsSqlMode);
    EXPECT_EQ(ini.ReadString("Database", "SqlServerName"), GetComputerNameStr() + "\\SqlExpress");
    EXPECT_TRUE(ini.ReadString("Database", "ConnectionStr").startsWith("Provider=SQLOLEDB.1;Integrated Security=SSPI"));
    ASSERT_EQ(pf.prompt.questions.size(), 1);
    EXPECT_EQ(pf.prompt.questions[0], "A mentett adatokat tartalmazó adatbázis nincs konfigurálva. Beállítja előbb?");
    ASSERT_GE(pf.errors.size(), 1);
    for (const QString &e : pf.errors)
        EXPECT_FALSE(e.contains("Titok123")) << e.toStdString();
    // The saved-data connection is the last step to fail, so its message stands at the end of the
    // list.
    EXPECT_TRUE(pf.errors.back().startsWith("A mentett adatokat tartalmazó adatbázis nem nyitható meg!\r\r"));
    EXPECT_FALSE(dm.ConnectData->Connected());
    MsSqlMode = false;
}

int main(int argc, char **argv)
{
    // Qt's SQL drivers are plugins, and loading them needs the application object before the first
    // test runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
