// The mail sender's data module and log writer in this process.
#include "common/Clock.h"
#include "common/Log.h"
#include "common/Win1250.h"
#include "mailsender/core/MailDm.h"
#include "mailsender/core/MailForm.h"
#include "support/TestEnv.h"
#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace tv;
using namespace tv::korvendel;

namespace {
// Log files hold Windows-1250 bytes, so they are converted before comparing accented text. A
// missing file reads as an empty string.
QString ReadLog(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? FromWin1250(f.readAll()) : QString();
}
} // namespace

TEST(MailDm, FileDatabasesWithTheirMessages)
{
    tvtest::ProgramFolder pf;
    // The base name is global to the process, hence the reset at the end of the test.
    SetLogBaseName("LOGMAIL");
    // No folder can be made under /proc, even by root, which forces the fallback to the program's
    // own ADAT folder.
    IniFile().WriteString("Database", "Path", "/proc/nincs/ilyen/");
    TDM dm;
    dm.DataModuleCreate();
    // ASSERT, as the two elements are indexed below.
    ASSERT_EQ(pf.prompt.messages.size(), 2);
    EXPECT_EQ(pf.prompt.messages[0], "A tarvolin.ini fájlban megadott elérési utat nem lehet létrehozni.\r/proc/nincs/ilyen/\r"
                                     "Az elérési út a következ?re lesz átírva.\r" + pf.path("ADAT/"));
    EXPECT_EQ(pf.prompt.messages[1], "A tarvolin.ini fájlban megadott adatbázis nem létezik.\r" + pf.path("ADAT/")
                                         + "Tarvolin.accdb\rLétrehozásra kerül.");
    EXPECT_EQ(DbPath, pf.path("ADAT/"));
    // The key was not in the ini file; the data module has written its default there.
    EXPECT_EQ(IniFile().ReadString("Database", "MsSql adat szerver"), "0");
    EXPECT_FALSE(MsSqlMode);
    EXPECT_TRUE(dm.ConnectData->Connected());
    EXPECT_TRUE(dm.Connection->Connected());
    EXPECT_TRUE(QFile::exists(pf.path("ADAT/TarvolinData.mdb")));
    // The empty design file has no Settings table: logged, not shown.
    EXPECT_TRUE(pf.errors.isEmpty());
    EXPECT_TRUE(ReadLog(LogFileName("LOGMAIL")).contains("A beállításokat tartalmazó táblát nem sikerült megnyitni. "));
    EXPECT_FALSE(QFile::exists(LogFileName("LOG")));
    SetLogBaseName("LOG");
}

TEST(MailDm, SqlServerTextsNeverShowThePassword)
{
    // No SQL Server runs here; FreeTDS on port 1 is refused at once.
    qputenv("TDSPORT", "1");
    // The answer decides the course: "yes" asks the program to end so that the server can be
    // configured, "no" goes on to the connection attempt that fails.
    for (bool yes : {false, true}) {
        // A new folder for each pass, so neither ini values nor recorded messages carry over.
        tvtest::ProgramFolder pf;
        pf.prompt.answerYes = yes;
        IniFile().WriteString("Database", "MsSql adat szerver", "1");
        IniFile().WriteString("Database", "SaPwd", "Titok123");
        IniFile().WriteString("Database", "Name", "Plant-1 North.accdb");
        TDM dm;
        bool ended = false;
        dm.OnEndProgram = [&] { ended = true; };
        dm.DataModuleCreate();
        EXPECT_TRUE(MsSqlMode);
        // "Plant-1 North" is put in capitals, "-" and the blank become "_", and the fixed prefix
        // is added.
        EXPECT_EQ(SqlDbName, "ZorvanScadaData_PLANT_1_NORTH");
        ASSERT_EQ(pf.prompt.questions.size(), 1);
        EXPECT_EQ(pf.prompt.questions[0], "A mentett adatokat tartalmazó adatbázis nincs konfigurálva. Beállítja előbb?");
        EXPECT_EQ(IniFile().ReadString("Database", "SaPwd"), "Titok123");
        // Not set by the test, so a default server name must have been filled in.
        EXPECT_FALSE(IniFile().ReadString("Database", "SqlServerName").isEmpty());
        EXPECT_EQ(ended, yes);
        if (yes)
            continue;
        ASSERT_FALSE(pf.errors.isEmpty());
        EXPECT_TRUE(pf.errors.back().startsWith("A mentett adatokat tartalmazó adatbázis nem nyitható meg!\r\r"));
        for (const QString &e : pf.errors) {
            EXPECT_FALSE(e.contains("Titok123")) << e.toStdString();
            // A text that quotes the SQL Server connection string must show the password field
            // empty.
            EXPECT_TRUE(e.contains("Password=;") || !e.contains("Provider=SQLOLEDB")) << e.toStdString();
        }
    }
    // Global as well; left true, it would send later tests down the SQL Server path.
    MsSqlMode = false;
}

TEST(MailLog, MonthlyFileWithTheClockAndTheMemo)
{
    tvtest::ProgramFolder pf;
    // The fixed clock decides both the stamp in each line and the file name: December 2024 gives
    // LOGMAIL2412.TXT.
    TClock::SetTestTime(QDateTime(QDate(2024, 12, 15), QTime(8, 30, 5)));
    TDM dm;
    TMainForm form(&dm);
    QStringList memo;
    // The lambda runs directly inside the emitting call, so memo is filled without an event loop.
    QObject::connect(&form, &TMainForm::emailStatusAdded, [&](const QString &l) { memo << l; });
    form.WriteMailLog("Első sor ő");
    form.WErrorInfo("Hiba ű");
    TClock::UseSystemClock();
    const QString log = ReadLog(pf.path("LOG/LOGMAIL2412.TXT"));
    EXPECT_TRUE(log.contains(" 2024.12.15. 08:30:05 Első sor ő\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains(" 2024.12.15. 08:30:05 Hiba ű\r\n"));
    EXPECT_EQ(memo, (QStringList{"Első sor ő", "Hiba ű"}));
    EXPECT_TRUE(form.ErrorPanelVisible);
    EXPECT_EQ(form.InfoTimer->interval(), 7000);
    EXPECT_TRUE(form.InfoTimer->isActive());
    // Called by hand: no event loop runs here to fire the timer, and the test need not wait the 7
    // seconds.
    form.InfoTimerTimer();
    EXPECT_FALSE(form.ErrorPanelVisible);
    EXPECT_TRUE(form.ErrorInfo.isEmpty());
}

int main(int argc, char **argv)
{
    // Qt's timers and database drivers need an application object, so it exists before the first
    // test runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
