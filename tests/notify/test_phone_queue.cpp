// The telephone queue over the memory table HivasT, archiving into a real
// SQLite CallDone table, with the python modem as the line.
#include "NotifyTestSupport.h"
#include "app/notify/GsmModem.h"
#include "app/notify/PhoneQueue.h"
#include "app/notify/SmsGateway.h"
#include "common/Clock.h"
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/schema/Sync.h"
#include "database/schema/TableCatalog.h"
#include "database/tables/SavedDataSets.h"

using namespace tv;
using namespace tvtest;

namespace {

// TDateTime counts in days, so a second is this fraction of one.
constexpr double Sec = 1.0 / 86400.0;

class PhoneQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        // The clock stands still unless a test advances it, so the job times in the expected
        // strings are exact. It is shared by the whole program, which is why TearDown puts the
        // system clock back.
        TClock::SetTestTime(QDateTime(QDate(2026, 12, 17), QTime(10, 0, 0)));
        const QString cs = "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + folder.path("data.accdb");
        ASSERT_TRUE(TConnection::CreateDatabaseFile(cs));
        db.SetConnectionString(cs);
        db.Open();
        ASSERT_TRUE(CreateTableFromFields(&db, "CallDone", FindTableDef(TableHome::SavedData, "CallDone")->fields));
        // The fields come from the table catalogue, so the tests run on the same layout as the
        // program. The sort order matters as well: the order of the jobs in the expected lists
        // depends on it.
        hivas.SetFieldDefs(FindTableDef(TableHome::Memory, "HivasT")->fields);
        hivas.SetSort(QString::fromLatin1(HivasIndexSort));
        hivas.Open();
        settings.GsmModem = true;
        settings.SmsLength = 160;
        TNotifyEnv env;
        env.Settings = [this] { return settings; };
        modem = std::make_unique<TGsmModem>(env, &szabad);
        gateway = std::make_unique<TSmsGateway>(modem->GsmMemo);
        queue = std::make_unique<TPhoneQueue>(env, &szabad, modem.get(), gateway.get());
        queue->Table = [this] { return &hivas; };
        queue->Archive = [this] { return &db; };
    }
    void TearDown() override { TClock::UseSystemClock(); }

    void UsePeer()
    {
        peer = std::make_unique<TModemPeer>(folder.path());
        ASSERT_TRUE(peer->Ok());
        IniFile().WriteString("GSM", "Port", peer->Device);
    }
    // One pass of the worker after the rest; waits for the job it started.
    void Pass()
    {
        // Setting 6 skips the five resting passes that would otherwise come before a job is taken.
        szabad = 6;
        queue->HandlePhone();
        WaitFor([&] { return !queue->JobRunning(); }, 8000);
    }
    QStringList Jobs()
    {
        // Lists the jobs in the table's sort order. The walk leaves the table at its end, so a
        // test that reads a field afterwards has to call First again.
        QStringList l;
        for (hivas.First(); !hivas.Eof(); hivas.Next())
            l << QString("%1 %2 %3 %4")
                     .arg(hivas["Szam"]->AsString(), hivas["SMS"]->AsBoolean() ? "sms" : "call",
                          DateTimeToQ(hivas["Idopont"]->AsDateTime()).toString("HH:mm:ss"), hivas["Alarm"]->AsString());
        return l;
    }
    QStringList Archive()
    {
        QStringList l;
        // Reading by ID gives the attempts in the order they were archived.
        QSqlQuery q = db.Prepare("SELECT Szam, SMS, Done, Alarm, TelefonGroupID FROM CallDone ORDER BY ID");
        q.exec();
        while (q.next())
            l << QString("%1 %2 %3 %4 g%5")
                     .arg(q.value(0).toString(), q.value(1).toInt() ? "sms" : "call", q.value(2).toInt() ? "ok" : "fail",
                          q.value(3).toString(), q.value(4).isNull() ? "-" : q.value(4).toString());
        return l;
    }

    ProgramFolder folder;
    TConnection db{"ConnectData"};
    TMemTable hivas{"HivasT"};
    TNotifySettings settings;
    int szabad = 1;
    std::unique_ptr<TModemPeer> peer;
    // Each object uses the ones above it: the gateway writes to the modem's memo, and the queue
    // holds both. Members are destroyed in reverse order, so the queue goes first.
    std::unique_ptr<TGsmModem> modem;
    std::unique_ptr<TSmsGateway> gateway;
    std::unique_ptr<TPhoneQueue> queue;
};

TEST_F(PhoneQueueTest, SmsIsSplitAndRunsBeforeACallOfTheSameTime)
{
    const TDateTime now = TClock::Now();
    // The jobs are queued in the wrong order on purpose. Time decides first, then SMS before call.
    // The 200-character text exceeds the length of 160 and is cut after its space, which makes
    // four jobs of three requests.
    queue->QueueCall(5, 1, false, true, "3630", "hívás", now);
    queue->QueueCall(5, 1, true, false, "3630", QString(149, 'a') + ' ' + QString(50, 'b'), now);
    queue->QueueCall(6, 1, false, true, "3620", "korábbi", now - 10 * Sec);
    EXPECT_EQ(Jobs(), (QStringList{"3620 call 09:59:50 korábbi", "3630 sms 10:00:00 " + QString(149, 'a') + ' ',
                                   "3630 sms 10:00:00 " + QString(50, 'b'), "3630 call 10:00:00 hívás"}));
    // Every job its own number.
    QSet<qint64> ids;
    for (hivas.First(); !hivas.Eof(); hivas.Next())
        ids << hivas["ID"]->AsInteger();
    EXPECT_EQ(ids.size(), 4);
}

TEST_F(PhoneQueueTest, WorkerRestsFiveNotFreePassesAndLeavesFutureJobs)
{
    queue->QueueCall(1, 1, false, true, "3630", "x", TClock::Now() + 60 * Sec);
    szabad = 1;
    // Each pass adds one to szabad while the line is resting, so five passes lead from 1 to 6. The
    // sixth is the first that may take a job, and the job here is due only in 60 s.
    for (int i = 0; i < 5; ++i)
        queue->HandlePhone();
    EXPECT_EQ(szabad, 6);
    queue->HandlePhone();
    EXPECT_FALSE(queue->JobRunning());   // not due yet
    settings.GsmModem = false;
    szabad = 1;
    queue->HandlePhone();
    EXPECT_EQ(szabad, 1);   // neither route configured: nothing at all
}

TEST_F(PhoneQueueTest, ModemDownKeepsTheJobAndArchivesEveryAttempt)
{
    // No such port exists, so each attempt fails without a peer.
    IniFile().WriteString("GSM", "Port", folder.path("no-such-port"));
    const TDateTime now = TClock::Now();
    queue->QueueCall(1, 7, false, true, "3630", "a", now);
    queue->QueueCall(2, 7, false, true, "3620", "b", now + 20 * Sec);
    queue->QueueCall(3, 8, false, true, "3610", "c", now + 40 * Sec);
    Pass();
    // The failed job moves 30 s behind its group's last job, other groups untouched.
    EXPECT_EQ(Jobs(), (QStringList{"3620 call 10:00:20 b", "3610 call 10:00:40 c", "3630 call 10:00:50 a"}));
    EXPECT_EQ(szabad, 1);
    // The clock now shows 10:01:00, so the jobs of 10:00:20, 10:00:40 and 10:00:50 are all due.
    // The three passes take them in that order, b, c and a, and each failure keeps its job in the
    // table.
    TClock::AdvanceTestTime(60000);
    Pass();
    Pass();
    Pass();
    EXPECT_EQ(hivas.RecordCount(), 3);
    EXPECT_EQ(Archive(), (QStringList{"3630 call fail a g7", "3620 call fail b g7", "3610 call fail c g8",
                                      "3630 call fail a g7"}));
}

TEST_F(PhoneQueueTest, SuccessClearsTheGroupOrOnlyItself)
{
    UsePeer();
    const TDateTime now = TClock::Now();
    // An SMS without ClearIfDone removes only itself.
    queue->QueueCall(1, 3, true, false, "36301", "sms", now - 2 * Sec);
    queue->QueueCall(1, 3, false, true, "36301", "hívás", now - Sec);
    // This job and the next are due only in 100 s, so during the test they can leave the table
    // through group clearing alone.
    queue->QueueCall(2, 3, false, true, "36302", "hívás 2", now + 100 * Sec);
    queue->QueueCall(9, 4, false, true, "36309", "más csoport", now + 100 * Sec);
    Pass();
    EXPECT_EQ(Archive(), QStringList{"36301 sms ok sms g3"});
    EXPECT_EQ(hivas.RecordCount(), 3);
    // A call that is answered removes its whole group.
    szabad = 6;
    // The worker is called directly because Pass would wait for the end of the job, while the peer
    // has to be told to answer during it.
    queue->HandlePhone();
    ASSERT_TRUE(peer->WaitReceived("ATD36301;"));
    peer->Say("answer");
    ASSERT_TRUE(WaitFor([&] { return !queue->JobRunning(); }, 8000));
    // The call to 36302 was never made, but it belonged to the answered group and went with it;
    // the job of group 4 stays with its time unchanged.
    EXPECT_EQ(Jobs(), QStringList{"36309 call 10:01:40 más csoport"});
    EXPECT_EQ(Archive().last(), "36301 call ok hívás g3");
}

TEST_F(PhoneQueueTest, UnansweredCallStartedWhileTheProbeIsOwedFailsAndIsRetried)
{
    UsePeer();
    // The modem is started first so that the watchdog has an open line to send its probe on.
    modem->StartModem();
    ASSERT_TRUE(WaitFor([&] { return !modem->DialogueRunning(); }, 8000));
    queue->QueueCall(1, 3, false, true, "36301", "riasztás", TClock::Now());
    // The watchdog's probe and the job in one pass, as the cycle runs them.
    szabad = 6;
    modem->GsmWatchdog();
    queue->HandlePhone();
    ASSERT_TRUE(peer->WaitReceived("ATD36301;"));
    Spin(300);   // the call rings
    EXPECT_TRUE(queue->JobRunning());
    peer->Say("noanswer");
    ASSERT_TRUE(WaitFor([&] { return !queue->JobRunning(); }, 8000));
    EXPECT_EQ(Archive(), QStringList{"36301 call fail riasztás g3"});
    // The job is the last of its group, so its own 10:00:00 plus 30 s gives the new time.
    EXPECT_EQ(Jobs(), QStringList{"36301 call 10:00:30 riasztás"});
    // Retried once due, and answered this time.
    TClock::AdvanceTestTime(31000);
    szabad = 6;
    modem->GsmWatchdog();
    queue->HandlePhone();
    // The first dialling is still among the received bytes, so the second is recognised by the
    // count.
    ASSERT_TRUE(WaitFor([&] { return peer->Received().count("ATD36301;") == 2; }, 8000));
    peer->Say("answer");
    ASSERT_TRUE(WaitFor([&] { return !queue->JobRunning(); }, 8000));
    EXPECT_EQ(Archive().last(), "36301 call ok riasztás g3");
    EXPECT_EQ(Jobs(), QStringList{});
    EXPECT_EQ(peer->Overlaps(), QStringList{});
}

TEST_F(PhoneQueueTest, RebuildDuringAJobArchivesTheAttemptAndTouchesNoNewJob)
{
    UsePeer();
    queue->QueueCall(1, 3, false, true, "36301", "régi", TClock::Now());
    szabad = 6;
    queue->HandlePhone();
    ASSERT_TRUE(peer->WaitReceived("ATD36301;"));
    // Taken while the call is running, because the row itself is about to disappear from the
    // table.
    const qint64 runningId = queue->CurrentJob().ID;
    // The alarm engine empties and refills the queue meanwhile.
    hivas.EmptyTable();
    queue->QueueCall(1, 3, false, true, "36301", "új", TClock::Now());
    hivas.First();
    // The two jobs have the same number and group, so only the ID tells them apart. With a
    // repeated ID, the end of the old call would act on the new job.
    EXPECT_NE(hivas["ID"]->AsInteger(), runningId);
    peer->Say("busy");
    ASSERT_TRUE(WaitFor([&] { return !queue->JobRunning(); }, 8000));
    EXPECT_EQ(Archive(), QStringList{"36301 call fail régi g3"});
    // The new job keeps 10:00:00: the failure of the old one has not moved it by 30 s. The archive
    // still gets the old text, although its row was gone by then.
    EXPECT_EQ(Jobs(), QStringList{"36301 call 10:00:00 új"});
}

} // namespace
