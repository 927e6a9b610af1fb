// Backups, compaction and repair of SQLite files, against a real second
// process that writes or holds a lock, a damaged file and a full disk.
#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/Log.h"
#include "common/Win1250.h"
#include "database/Maintenance.h"
#include "support/ProjectDb.h"
#include "support/TestEnv.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tv;
using tvtest::RawDb;

namespace {

// The main window as the maintenance sees it: what it was asked to do.
struct RecordingWindow : TDmMainWindow {
    // Restarts and mails are only counted or stored, so a test can tell whether a compaction
    // succeeded or raised the alert.
    int restarts = 0;
    QStringList mails;
    bool GetPlcListBad() const override { return false; }
    void SetPlcListBad(bool) override {}
    void CreatePLCList() override {}
    bool SetVarControlsInfo(int, const QString &) override { return false; }
    void SetControlInfo(int, const QString &) override {}
    void RepaintResizer() override {}
    double GetZoom() const override { return 1; }
    void SetZoom(double) override {}
    void RenameMapTab(const QString &, const QString &, TColor) override {}
    void SetChartTabCaptions(const QStringList &) override {}
    void PostGrafikonRendezes() override {}
    void ChangeCaptionSchema(const QString &) override {}
    void Restart() override { ++restarts; }
    void MakeEmail(const QString &text) override { mails << text; }
};

// The helper process in one of its modes, ready when constructed.
class Helper {
public:
    // The helper prints "ready" once it is writing or holds its lock, so whatever follows the
    // construction really meets the other process.
    Helper(const char *mode, const QString &file) : writer(qstrcmp(mode, "write") == 0)
    {
        p.start(QStringLiteral(TV_DB_HELPER), {QString::fromLatin1(mode), file});
        EXPECT_TRUE(p.waitForStarted());
        // Output may arrive in pieces, so the loop goes on until a whole line is there. It also
        // ends when nothing comes for ten seconds or the process dies, and the check below then
        // fails.
        while (!p.canReadLine() && p.waitForReadyRead(10000)) {
        }
        EXPECT_EQ(p.readLine().trimmed(), "ready");
    }
    ~Helper()
    {
        // The end of its input tells the helper to finish. The writing mode is killed without
        // waiting, and so is any other that has not ended after five seconds, so no lock outlives
        // the block.
        p.closeWriteChannel();
        if (writer || !p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished();
        }
    }
    bool writer;
    QProcess p;
};

// The compaction ends on this thread through its event queue.
bool WaitForCompaction()
{
    QElapsedTimer t;
    t.start();
    // A plain wait would block forever, because the flag is cleared by an event delivered to this
    // very thread. The limit of 60 seconds turns a hang into a failure.
    while (CompactBusy && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !CompactBusy;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each row of these fixtures carries its own marker, so the rows of a page
// can be read off the page's bytes.
QByteArray Marker(int id) { return QStringLiteral("#%1#").arg(id).toLatin1(); }

// Overwrites the middle one of the table-leaf pages holding markers of rows
// 1..total (the file change counter moved, so no cache outlives it); the ids
// that were on it, in order.
QList<int> DamageLeafPage(const QString &file, int total)
{
    QByteArray bytes = ReadAll(file);
    // SQLite keeps the page size in header bytes 16 and 17, high byte first; 1024 is stored as 4
    // and 0. The size 65536 does not fit and is stored as 1.
    const int size = (uchar(bytes[16]) << 8 | uchar(bytes[17])) == 1 ? 65536 : (uchar(bytes[16]) << 8 | uchar(bytes[17]));
    QList<int> leaves;
    for (int at = 0; at + size <= bytes.size(); at += size)
        if (bytes[at] == char(0x0D) && bytes.mid(at, size).contains('#'))
            leaves << at;
    // With fewer than three leaves there is no page that has neighbours on both sides. The empty
    // list returned here and after a failed write makes the callers' checks fail.
    if (leaves.size() < 3)
        return {};
    const int at = leaves[leaves.size() / 2];
    const QByteArray page = bytes.mid(at, size);
    QList<int> ids;
    // The closing # keeps the ids apart: without it the marker of row 1 would also be found in
    // that of row 12.
    for (int i = 1; i <= total; ++i)
        if (page.contains(Marker(i)))
            ids << i;
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char(0xA5);
    // Byte 27 is the lowest byte of the change counter in the header. An open connection compares
    // the counter and would otherwise go on reading the intact page from its cache. A step from
    // 255 to 0 is a change as well.
    bytes[27] = char(bytes[27] + 1);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return ids;
}

// Puts the process-wide flags back before each test, since a failed test may leave a compaction or
// a repair marked. Each test has its own program folder.
class Maintenance : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QProcess and the event queue that ends a compaction both need the application object.
        tvtest::EnsureApp();
        MsSqlMode = false;
        RestartAfterRepair = false;
        CompactBusy = false;
        QDir().mkpath(pf.path("ADAT"));
    }
    // The test clock is global. Resetting it here also works when an assertion has left the test
    // early.
    void TearDown() override { TClock::UseSystemClock(); }
    QString saved() const { return pf.path("ADAT/TarvolinData.mdb"); }
    tvtest::ProgramFolder pf;
};

TEST_F(Maintenance, BackupNamesAndOnlineCopy)
{
    const QString file = pf.path("ADAT/P.mdb");
    {
        RawDb d(file);
        d.exec("CREATE TABLE T (x INTEGER)");
    }
    QDir().mkpath(pf.path("ADAT/BACKUP"));
    // An empty file that occupies the number 2: the first backup takes 1, the next one must skip
    // to 3 instead of overwriting it.
    QFile(pf.path("ADAT/BACKUP/P2.mdb")).open(QIODevice::WriteOnly);
    // The argument goes in as the source and comes back as the name of the copy, so it has to be
    // set again before each call.
    QString path = file;
    ASSERT_TRUE(BackupFile(path));
    EXPECT_EQ(path, pf.path("ADAT/BACKUP/P1.mdb"));
    path = file;
    ASSERT_TRUE(BackupFile(path));
    EXPECT_EQ(path, pf.path("ADAT/BACKUP/P3.mdb"));

    // Taken while another process writes: a whole database.
    Helper writer("write", file);
    path = file;
    QString error;
    ASSERT_TRUE(BackupFile(path, &error)) << error.toStdString();
    QString report;
    EXPECT_FALSE(DatabaseIsDamaged(path, &report)) << report.toStdString();
    EXPECT_EQ(report, "ok");
    // Rows in the copy show that the other process had written before the backup was taken, so the
    // two did overlap.
    EXPECT_GT(RawDb(path).value("SELECT COUNT(*) FROM Written").toInt(), 0);
}

TEST_F(Maintenance, CompactionKeepsRecentRowsAndEveryRowInTheBackup)
{
    // Three months back from 15 May 2026 gives the limit 2026-02-15 00:00:00, and only later rows
    // are kept.
    TClock::SetTestTime(QDateTime(QDate(2026, 5, 15), QTime(10, 0)));
    MonthsAfterCompact = 3;
    tvtest::Start s;
    RecordingWindow w;
    s.dm.MainWindow = &w;
    {
        RawDb d(saved());
        // A row exactly on the limit, one a second later and one without a time: only the middle
        // one survives.
        d.exec("INSERT INTO Events (ATime) VALUES ('2026-02-15 00:00:00'), ('2026-02-15 00:00:01'), (NULL)");
        d.exec("INSERT INTO SentEmail (ToAddr, SendTime) VALUES ('a', '2026-01-01 00:00:00'), ('b', '2026-05-01 00:00:00')");
        d.exec("CREATE TABLE Saved77 (Id INTEGER PRIMARY KEY, Idopont TEXT, AValue REAL)");
        d.exec("INSERT INTO Saved77 (Idopont, AValue) VALUES ('2025-12-01 00:00:00', 1), ('2026-04-01 00:00:00', 2)");
        // An old chart definition. The chart table is not a log, so its rows must stay whatever
        // their date.
        d.exec("INSERT INTO Grafikon (Grafikon, StartTime) VALUES ('old', '2020-01-01 00:00:00')");
    }
    const int charts = RawDb(saved()).value("SELECT COUNT(*) FROM Grafikon").toInt();
    s.dm.CompactDat();
    // CompactDat returns while the work is still going on. During that time the flag is set and
    // the saved-data connection is closed.
    EXPECT_TRUE(CompactBusy);
    EXPECT_FALSE(s.dm.ConnectData->Connected());
    ASSERT_TRUE(WaitForCompaction());
    EXPECT_EQ(w.restarts, 1);
    EXPECT_FALSE(CompactBusy);
    EXPECT_TRUE(s.dm.ConnectData->Connected());
    RawDb d(saved());
    EXPECT_EQ(d.value("SELECT GROUP_CONCAT(ATime) FROM Events").toString(), "2026-02-15 00:00:01");
    EXPECT_EQ(d.value("SELECT COUNT(*) FROM SentEmail").toInt(), 1);
    EXPECT_EQ(d.value("SELECT GROUP_CONCAT(Id) FROM Saved77").toString(), "2");   // keys kept
    EXPECT_EQ(d.value("SELECT COUNT(*) FROM Grafikon").toInt(), charts);
    RawDb backup(pf.path("ADAT/BACKUP/TarvolinData1.mdb"));
    // The backup is taken before rows are removed, so it still has all three events.
    EXPECT_EQ(backup.value("SELECT COUNT(*) FROM Events").toInt(), 3);

    // A second call while one runs returns at once.
    CompactBusy = true;
    s.dm.CompactDat();
    EXPECT_EQ(w.restarts, 1);
    EXPECT_FALSE(QFile::exists(pf.path("ADAT/BACKUP/TarvolinData2.mdb")));
    CompactBusy = false;

    // The daily check: once a day, only above the size limit.
    MaxDbSize = 1;
    // With a limit of one byte the file is always too large, so only the day and the server mode
    // can hold the check back.
    EXPECT_TRUE(s.dm.DailyCompactCheck());
    ASSERT_TRUE(WaitForCompaction());
    // The limit is still exceeded, but the check has already run today.
    EXPECT_FALSE(s.dm.DailyCompactCheck());
    TClock::AdvanceTestTime(24 * 3600 * 1000);
    // 2 to the 40th bytes, far above the file's size: a new day alone does not start a compaction.
    MaxDbSize = qint64(1) << 40;
    EXPECT_FALSE(s.dm.DailyCompactCheck());
    TClock::AdvanceTestTime(24 * 3600 * 1000);
    MaxDbSize = 1;
    MsSqlMode = true;
    EXPECT_FALSE(s.dm.DailyCompactCheck());
    MsSqlMode = false;
    // The clock has not moved since the refusal in SQL Server mode, so that refusal did not use up
    // the day.
    EXPECT_TRUE(s.dm.DailyCompactCheck());
    ASSERT_TRUE(WaitForCompaction());
    // One from the direct call and two from the daily checks that returned true.
    EXPECT_EQ(w.restarts, 3);
    MaxDbSize = 536870912;
}

TEST_F(Maintenance, CompactionAgainstAnotherWriterIsReportedAndLeavesTheFile)
{
    tvtest::Start s;
    RecordingWindow w;
    s.dm.MainWindow = &w;
    // Old enough to be removed by a successful compaction; that it is still there at the end
    // proves the file was left alone.
    RawDb(saved()).exec("INSERT INTO Events (ATime) VALUES ('2000-01-01 00:00:00')");
    {
        // Another process keeps a transaction open on the file for the whole attempt. The block
        // ends it before the row is counted.
        Helper txn("txn", saved());
        pf.errors.clear();
        s.dm.CompactDat();
        ASSERT_TRUE(WaitForCompaction());
    }
    EXPECT_EQ(w.restarts, 0);
    ASSERT_FALSE(pf.errors.isEmpty());
    EXPECT_TRUE(pf.errors.back().startsWith("Hiba compact adatbázis létrehozásakor. ")) << pf.errors.back().toStdString();
    EXPECT_EQ(RawDb(saved()).value("SELECT COUNT(*) FROM Events").toInt(), 1);
    // The connection was closed for the attempt and has to be opened again after a failure too.
    EXPECT_TRUE(s.dm.ConnectData->Connected());
}

TEST_F(Maintenance, FullDiskQueuesTheAlert)
{
    tvtest::Start s;
    RecordingWindow w;
    s.dm.MainWindow = &w;
    // A regular file where the backup folder should be.
    QFile(pf.path("ADAT/BACKUP")).open(QIODevice::WriteOnly);
    QString path = saved();
    // The folder cannot be made where a file of that name exists, so the backup fails much as it
    // would without room on the disk.
    EXPECT_FALSE(BackupFile(path));
    IniFile().WriteString("Database", "Alert e-mail", "gondnok@example.org");
    s.dm.CompactDat();
    ASSERT_TRUE(WaitForCompaction());
    EXPECT_EQ(w.restarts, 0);
    ASSERT_EQ(w.mails.size(), 1);
    EXPECT_TRUE(w.mails[0].startsWith(QString(42, '*') + " \r\nA lemez megtelt."));
    EXPECT_TRUE(w.mails[0].endsWith(QString(58, '*')));
    // The alert takes two ways: the text handed to the window, and this row in the design
    // database, addressed to the receiver set in the ini file.
    RawDb d(pf.path("ADAT/Tarvolin.accdb"));
    EXPECT_EQ(d.value("SELECT Uzenet FROM Email").toString(), "A lemez megtelt ! Tarvolin.accdb");
    EXPECT_EQ(d.value("SELECT ToAddr FROM Email").toString(), "gondnok@example.org");
    EXPECT_TRUE(QFile::exists(saved()));
}

// Backups and repaired files hold what the database holds: owner and group
// only, whatever the umask.
TEST_F(Maintenance, CopiesKeepTheDatabaseMode)
{
    const QString file = pf.path("ADAT/M.mdb");
    {
        RawDb d(file);
        // The page size can only be chosen before the first table is written. Small pages spread
        // the rows over many leaves.
        d.exec("PRAGMA page_size=1024");
        d.exec("CREATE TABLE Big (ID INTEGER PRIMARY KEY, Pad TEXT)");
        for (int i = 1; i <= 200; ++i)
            d.exec("INSERT INTO Big (ID, Pad) VALUES (?, ?)", {i, QString::fromLatin1(Marker(i)) + QString(100, 'x')});
    }
    // Qt also reports the rights of the current user as separate bits; the mask leaves them out of
    // the comparison.
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
                     | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const auto wanted = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    // With this umask a newly created file would normally be readable by others, so the narrower
    // mode must come from the code that copies.
    const mode_t old = ::umask(022);
    QString backup = file;
    const bool saved = BackupFile(backup);
    // A healthy file is not repaired, so there would be no new file whose mode could be checked.
    DamageLeafPage(file, 200);
    const bool repaired = RepairDatabaseFile(file, true);
    ::umask(old);
    // The results are checked only after the old umask is back, because a failing ASSERT leaves
    // the function at once.
    ASSERT_TRUE(saved);
    ASSERT_TRUE(repaired);
    EXPECT_EQ(QFileInfo(backup).permissions() & all, wanted);
    EXPECT_EQ(QFileInfo(file).permissions() & all, wanted);
}

TEST_F(Maintenance, RepairKeepsReadableRowsAndTheOriginal)
{
    const QString file = pf.path("ADAT/D.mdb");
    // Each row takes over 100 bytes, so a page of 1024 holds fewer than ten and the table has
    // dozens of leaves. Losing one costs few rows.
    const int total = 400;
    {
        RawDb d(file);
        d.exec("PRAGMA page_size=1024");
        d.exec("CREATE TABLE Small (x TEXT)");
        d.exec("INSERT INTO Small VALUES ('megmarad')");
        d.exec("CREATE TABLE Big (ID INTEGER PRIMARY KEY, Pad TEXT)");
        for (int i = 1; i <= total; ++i)
            d.exec("INSERT INTO Big (ID, Pad) VALUES (?, ?)", {i, QString::fromLatin1(Marker(i)) + QString(100, QChar('a' + i % 26))});
        d.exec("CREATE INDEX SmallX ON Small (x)");
    }
    // A healthy file is left alone.
    const QByteArray healthy = ReadAll(file);
    // The last argument does not force a repair: false means nothing was done, and the bytes must
    // be unchanged.
    EXPECT_FALSE(RepairDatabaseFile(file, true));
    EXPECT_FALSE(RestartAfterRepair);
    EXPECT_EQ(ReadAll(file), healthy);

    // A locked file is not shown to be damaged either.
    {
        Helper lock("lock", file);
        EXPECT_FALSE(RepairDatabaseFile(file, true));
    }
    EXPECT_FALSE(RestartAfterRepair);

    // One leaf page of Big, in the middle of the table, overwritten.
    const QList<int> onPage = DamageLeafPage(file, total);
    ASSERT_GE(onPage.size(), 3);
    // The lost rows lie well before the end, so rows after the broken page must be recovered too,
    // not just those read before the first error.
    ASSERT_LT(onPage.last(), total - 50);
    QList<int> expected;
    for (int i = 1; i <= total; ++i)
        if (!onPage.contains(i))
            expected << i;
    // Taken after the damage: the file set aside has to match the damaged state byte for byte.
    const QByteArray bytes = ReadAll(file);
    ASSERT_TRUE(DatabaseIsDamaged(file));
    pf.errors.clear();
    EXPECT_TRUE(RepairDatabaseFile(file, true));
    EXPECT_TRUE(RestartAfterRepair);
    EXPECT_EQ(ReadAll(pf.path("ADAT/DAMAGED1D.mdb")), bytes);
    // The rebuilt file is made under a temporary name, which must be gone once it has taken the
    // original's place.
    EXPECT_FALSE(QFile::exists(RepairTempFileName(file)));
    RawDb d(file);
    EXPECT_EQ(d.value("SELECT x FROM Small").toString(), "megmarad");
    QList<int> kept;
    for (const auto &r : d.rows("SELECT ID FROM Big ORDER BY ID"))
        kept << r[0].toInt();
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(d.value("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='SmallX'").toInt(), 1);
    EXPECT_EQ(d.value("PRAGMA integrity_check").toString(), "ok");
    // The lost rows are reported by table and rowid range.
    ASSERT_FALSE(pf.errors.isEmpty());
    // If the page held rows 201 to 208, the line would end with "Big: 201..208 (legfeljebb 8
    // sor)". The count is an upper bound, since the range says only which rowids may be missing.
    EXPECT_TRUE(pf.errors.back().endsWith(QStringLiteral("\rElveszett sorok: Big: %1..%2 (legfeljebb %3 sor)")
                                              .arg(onPage.first()).arg(onPage.last()).arg(onPage.size())))
        << pf.errors.back().toStdString();
}

TEST_F(Maintenance, DamagedSavedDataIsRepairedAtStartAndMarkedAtRunTime)
{
    const int total = 300;
    { tvtest::Start first; }
    // Runs after a first start, so the new table stands in a complete saved-data file among the
    // start's own tables.
    auto fill = [&] {
        RawDb d(saved());
        d.exec("CREATE TABLE Saved77 (Id INTEGER PRIMARY KEY, Idopont TEXT, AValue REAL, Pad TEXT)");
        for (int i = 1; i <= total; ++i)
            d.exec("INSERT INTO Saved77 (Id, AValue, Pad) VALUES (?, ?, ?)",
                   {i, i, QString::fromLatin1(Marker(i)) + QString(200, 'x')});
    };
    auto ids = [&] {
        QList<int> out;
        for (const auto &r : RawDb(saved()).rows("SELECT Id FROM Saved77 ORDER BY Id"))
            out << r[0].toInt();
        return out;
    };
    auto without = [&](const QList<int> &lost) {
        QList<int> out;
        for (int i = 1; i <= total; ++i)
            if (!lost.contains(i))
                out << i;
        return out;
    };
    fill();

    // Damaged inside a table's pages, it still opens; the start's check repairs it.
    const QList<int> lost1 = DamageLeafPage(saved(), total);
    ASSERT_GE(lost1.size(), 3);
    // What the start's workers read of a damaged file is dropped, also when
    // the rows were read beside the check.
    for (const int workers : {0, 2}) {
        // Tried without workers and with two: the rows may be read before the verdict is known,
        // and even then none of them may be passed on.
        const auto read = StartSavedDataRead(saved(), workers);
        EXPECT_TRUE(read->verdict.get().damaged);
        EXPECT_TRUE(read->lastRows.get().tables.isEmpty());
    }
    {
        tvtest::Start s;
        EXPECT_TRUE(s.dm.ConnectData->Connected());
        EXPECT_TRUE(RestartAfterRepair);
    }
    EXPECT_TRUE(QFile::exists(pf.path("ADAT/DAMAGED1TarvolinData.mdb")));
    EXPECT_EQ(ids(), without(lost1));
    EXPECT_EQ(RawDb(saved()).value("PRAGMA integrity_check").toString(), "ok");

    // Damaged while the program runs: reported once, marked, repaired at the next start.
    RestartAfterRepair = false;
    {
        tvtest::Start s;
        // The file was repaired by the start before, so this one must find it healthy and leave
        // the flag alone.
        EXPECT_FALSE(RestartAfterRepair);
        const QList<int> lost2 = DamageLeafPage(saved(), total);
        ASSERT_GE(lost2.size(), 3);
        pf.errors.clear();
        // The sum needs the text of each row and so has to reach the broken page. Two failing
        // queries show that the report is made only once.
        for (int i = 0; i < 2; ++i)
            EXPECT_THROW(s.dm.ConnectData->ScalarValue("SELECT SUM(length(Pad)) FROM Saved77"), EDatabaseError);
        const QString line = "Az adatbázis sérült: " + saved() + ". Javítás a következő indításkor.";
        EXPECT_EQ(pf.errors.count(line), 1) << pf.errors.join('|').toStdString();
        // The log is written in Windows-1250, so it is converted before the accented line can be
        // found.
        EXPECT_EQ(FromWin1250(ReadAll(LogFileName())).count(line), 1);
        EXPECT_TRUE(QFile::exists(RepairMarkFileName(saved())));
    }
    {
        // The mark left at run time leads this start to repair the file and is removed afterwards;
        // otherwise later starts would find it again.
        tvtest::Start s;
        EXPECT_TRUE(RestartAfterRepair);
    }
    // The first damaged copy is still there, so the second gets the next number instead of
    // replacing it.
    EXPECT_TRUE(QFile::exists(pf.path("ADAT/DAMAGED2TarvolinData.mdb")));
    EXPECT_FALSE(QFile::exists(RepairMarkFileName(saved())));
    EXPECT_EQ(RawDb(saved()).value("PRAGMA integrity_check").toString(), "ok");
}

} // namespace
