// The modem dialogue against a python modem on a socat pty pair.
#include "NotifyTestSupport.h"
#include "app/notify/GsmModem.h"
#include "app/notify/Speech.h"
#include "common/Log.h"
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSerialPort>

using namespace tv;
using namespace tvtest;

namespace {

// Speech that lasts until the test ends it (the audio device is outside the test).
struct THeldOutput : ISpeechAudioOutput {
    // Set by Play and emptied by Stop and Finish, so a non-empty value means a reading is in
    // progress; the tests poll it to learn that speech has begun.
    std::function<void()> finished;
    int plays = 0;
    bool Play(const QByteArray &, int, std::function<void()> f) override
    {
        ++plays;
        finished = std::move(f);
        return true;
    }
    // Drops the callback without calling it, so a reading that is cut off is not reported as
    // finished from here.
    void Stop() override { finished = {}; }
    void Finish()
    {
        // The member is emptied before the call because the callback may start the next reading
        // and so set it again; clearing it afterwards would wipe the new callback. With nothing
        // playing, Finish does nothing.
        if (auto f = std::exchange(finished, {}))
            f();
    }
};

class ModemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        QDir().mkpath(folder.path("LOG"));
        peer = std::make_unique<TModemPeer>(folder.path());
        ASSERT_TRUE(peer->Ok());
        IniFile().WriteString("GSM", "Port", peer->Device);
        settings.GsmModem = true;
        TNotifyEnv env;
        // Returns a copy of the fixture's settings at the time of the call, so a test can change a
        // field between two dialogues and the next query sees it.
        env.Settings = [this] { return settings; };
        env.KnownNumbers = [] { return QStringList{"36301234567"}; };
        env.LastAlarm = [](const QString &) { return QStringLiteral("Kazán hiba"); };
        modem = std::make_unique<TGsmModem>(env, &szabad);
        modem->SpVoice = &voice;
        SetSpeechAudioOutput(&output);
    }
    void TearDown() override
    {
        // The registration is global while the output is a member of this fixture, so it has to be
        // taken back before the fixture dies or a dangling pointer would stay behind.
        SetSpeechAudioOutput(nullptr);
        // The modem goes first, while the peer, the voice and szabad that it works with still
        // exist. The peer is kept because its record is read next.
        modem.reset();
        // No command of any test was written before the earlier one had its answer.
        EXPECT_EQ(peer->Overlaps(), QStringList{});
    }
    // Runs a dialogue to its end; the outcome, or -1 when it never ended.
    template <class F>
    int Run(F start, int ms = 8000)
    {
        // The callback writes into this local, so ms has to be longer than the dialogue can take.
        // The confirmation test passes 20000 for an answer that comes after 5000 ms.
        int outcome = -1;
        start([&](bool ok) { outcome = ok ? 1 : 0; });
        WaitFor([&] { return outcome >= 0; }, ms);
        return outcome;
    }
    bool Started()
    {
        // A true result means only that the dialogue ended, not that it succeeded: a start that
        // stops at a refused audio command also returns true.
        modem->StartModem();
        return WaitFor([&] { return !modem->DialogueRunning(); }, 8000);
    }
    // Connects and lets the modem answer OK first (the line is then free).
    void StartFree()
    {
        ASSERT_TRUE(Started());
        szabad = 6;
    }

    ProgramFolder folder;
    std::unique_ptr<TModemPeer> peer;
    TNotifySettings settings;
    // Shared with the modem by address. The tests see 0 while a call holds the line and 1 after a
    // dialogue has ended, and they set 6 themselves for a line that may be used at once.
    int szabad = 6;
    TSpVoice voice;
    THeldOutput output;
    std::unique_ptr<TGsmModem> modem;
};

TEST_F(ModemTest, StartSendsTheInitialisationWithOrWithoutAudioChannel)
{
    ASSERT_TRUE(Started());
    EXPECT_TRUE(folder.errors.isEmpty()) << folder.errors.join("|").toStdString();
    EXPECT_EQ(peer->Received(), QByteArray("AT\r\nAT+CLIP=1\r\nAT+CMGF=1\r\nAT+CNMI=2,2,0,0,1\r\n"));
    EXPECT_EQ(szabad, 1);

    // The vendor audio command refused: the start ends there, silently.
    settings.GsmModemAudCh = 0;
    // Received keeps what earlier steps sent, so the length is noted first and only the bytes
    // added after it are compared.
    const int before = peer->Received().size();
    ASSERT_TRUE(Started());
    EXPECT_EQ(peer->Received().mid(before), QByteArray("AT\r\nAT+CLIP=1\r\nAT+QAUDCH=0\r\n"));
    EXPECT_EQ(szabad, 1);

    // With the audio command accepted, the same start goes on to CMGF and CNMI, which were missing
    // above.
    peer->Say("allow +QAUDCH");
    const int before2 = peer->Received().size();
    ASSERT_TRUE(Started());
    EXPECT_EQ(peer->Received().mid(before2),
              QByteArray("AT\r\nAT+CLIP=1\r\nAT+QAUDCH=0\r\nAT+CMGF=1\r\nAT+CNMI=2,2,0,0,1\r\n"));
}

TEST_F(ModemTest, SlowModemGetsRepeatsAndEveryAnswerIsConsumedBeforeTheNextCommand)
{
    // Answers come 400 ms late against a repeat every 100 ms, so about four copies of each command
    // are expected. The pattern asks for only two, which keeps the test independent of exact
    // timing.
    peer->Say("slow 400");
    ASSERT_TRUE(Started());
    const QString got = QString::fromLatin1(peer->Received());
    // Each command goes out again every 100 ms until answered; the next one
    // follows only once every copy has its answer, so a late OK never
    // answers the next command (which would then be written only once).
    static const QRegularExpression order(
        R"(^(AT\r\n){2,}(AT\+CLIP=1\r\n){2,}(AT\+CMGF=1\r\n){2,}(AT\+CNMI=2,2,0,0,1\r\n){2,}$)");
    EXPECT_TRUE(order.match(got).hasMatch()) << got.toStdString();
    EXPECT_TRUE(folder.errors.isEmpty());
    EXPECT_EQ(szabad, 1);
}

TEST_F(ModemTest, ConnectedCallReadsTheAlarmThreeTimesThenHangsUp)
{
    StartFree();
    const int before = peer->Received().size();
    int outcome = -1;
    modem->Hivas("Kazán hiba", "36301234567", [&](bool ok) { outcome = ok; });
    ASSERT_TRUE(peer->WaitReceived("ATD36301234567;"));
    EXPECT_EQ(szabad, 0);
    peer->Say("answer");
    // Finish empties the callback, so each wait can pass only when the modem has started another
    // reading. After the third one the modem hangs up by itself, without a word from the peer.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(WaitFor([&] { return bool(output.finished); }, 5000)) << "reading " << i;
        output.Finish();
    }
    ASSERT_TRUE(WaitFor([&] { return outcome >= 0; }, 5000));
    EXPECT_EQ(outcome, 1);
    EXPECT_EQ(output.plays, 3);
    EXPECT_EQ(peer->Received().mid(before), QByteArray("AT\r\nAT+COLP=1\r\nATD36301234567;\r\nATH\r\n"));
    EXPECT_EQ(szabad, 1);
}

TEST_F(ModemTest, CallOutcomes)
{
    StartFree();
    struct Case {
        const char *reaction;
        int outcome;
        bool hangUpSent;
        const char *memo;
    };
    // A busy line fails and needs no ATH, while an unanswered call fails and is hung up by the
    // modem. A far end that hangs up during the speech counts as success, since the call was
    // answered, and ATH is still sent.
    const Case cases[] = {
        {"busy", 0, false, "A telefon foglalt."},
        {"noanswer", 0, true, "A telefont nem vették fel."},
        {"hangup-during-speech", 1, true, "A telefont letették."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reaction);
        // The previous case left szabad at 1, so the line is made free again before the next call.
        szabad = 6;
        const int before = peer->Received().size();
        int outcome = -1;
        modem->Hivas("Riasztás", "+36301234567", [&](bool ok) { outcome = ok; });
        // Every case dials the same number, so the search starts at the noted length; an earlier
        // ATD would otherwise match at once.
        ASSERT_TRUE(WaitFor([&] { return peer->Received().mid(before).contains("ATD+36301234567;"); }));
        if (QByteArray(c.reaction) == "hangup-during-speech") {
            peer->Say("answer");
            // The peer may hang up only after the reading has begun, or the case would not test an
            // interrupted speech.
            ASSERT_TRUE(WaitFor([&] { return bool(output.finished); }, 5000));
            peer->Say("hangup");
        } else {
            peer->Say(c.reaction);
        }
        ASSERT_TRUE(WaitFor([&] { return outcome >= 0; }, 5000));
        EXPECT_EQ(outcome, c.outcome);
        // An expected ATH is polled for and may come a little after the outcome. Its absence can
        // only be shown by waiting, hence the full 300 ms in the other branch.
        if (c.hangUpSent)
            EXPECT_TRUE(WaitFor([&] { return peer->Received().mid(before).contains("ATH\r\n"); }));
        else
            EXPECT_FALSE(WaitFor([&] { return peer->Received().mid(before).contains("ATH\r\n"); }, 300));
        EXPECT_TRUE(modem->GsmMemo->Lines().contains(c.memo));
        EXPECT_EQ(szabad, 1);
        EXPECT_FALSE(modem->DialogueRunning());
    }
    EXPECT_EQ(output.plays, 1);   // no reading after the hang-up
}

TEST_F(ModemTest, BusyEndsOnlyACallTypeWait)
{
    StartFree();
    // BUSY to a one-second wait for OK does not end it: the wait runs out.
    peer->Say("answer +COLP BUSY");
    const int before = peer->Received().size();
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(Run([&](auto done) { modem->Hivas("x", "36301234567", done); }), 0);
    // The limit is a little under the one-second wait to allow for timer tolerance. If BUSY ended
    // the wait, the elapsed time would be far shorter.
    EXPECT_GE(t.elapsed(), 900);
    EXPECT_TRUE(modem->GsmMemo->Lines().contains("A GSM modem nem beállítható +COLP."));
    EXPECT_FALSE(peer->Received().mid(before).contains("ATD"));
    EXPECT_EQ(szabad, 1);
}

TEST_F(ModemTest, BadNumberIsNeverWritten)
{
    StartFree();
    QStringList errors;
    const int before = peer->Received().size();
    // The semicolon would end the dial command and let ATH follow as a command of its own, and the
    // carriage return in the SMS number would end the command line. Both numbers are refused
    // before even the first AT, so the received size stays the same.
    EXPECT_EQ(Run([&](auto done) { modem->Hivas("x", "123;ATH", done); }), 0);
    EXPECT_EQ(Run([&](auto done) { modem->SendSMS("x", "\"+36\r", done); }), 0);
    EXPECT_TRUE(folder.errors.contains("Hibás telefonszám: 123;ATH"));
    EXPECT_EQ(peer->Received().size(), before);
}

TEST_F(ModemTest, SmsTextModeBytesAndRefusedCharacterSet)
{
    StartFree();
    int before = peer->Received().size();
    EXPECT_EQ(Run([&](auto done) { modem->SendSMS("Árvíztűrő őr {x}", "+36301234567", done); }), 1);
    QByteArray expected("AT\r\nAT+CMGF=1\r\nAT+CSCS=\"GSM\"\r\nAT+CMGS=\"+36301234567\"\r\n");
    // Á and í lose their accents, ű is sent as 0x7E and ő as 0x7C, the GSM codes of ü and ö, and
    // each brace becomes a question mark.
    expected += "Arvizt\x7er\x7c \x7cr ?x?";
    // Ctrl+Z closes the message text; without it the modem would go on waiting for more.
    expected += char(0x1A);
    EXPECT_EQ(peer->Received().mid(before), expected);
    EXPECT_EQ(szabad, 1);

    peer->Say("cmserror");
    szabad = 6;
    EXPECT_EQ(Run([&](auto done) { modem->SendSMS("b", "36301234567", done); }), 0);

    peer->Say("fail +CSCS");
    szabad = 6;
    before = peer->Received().size();
    EXPECT_EQ(Run([&](auto done) { modem->SendSMS("c", "36301234567", done); }), 0);
    // The refused character set is the last command, so neither the recipient nor the text goes
    // out. The memo names the command that failed.
    EXPECT_TRUE(peer->Received().mid(before).endsWith("AT+CSCS=\"GSM\"\r\n"));
    EXPECT_TRUE(modem->GsmMemo->Lines().contains("A GSM modem nem beállítható +CSCS=\"GSM\"."));
    Spin(300);
    EXPECT_TRUE(peer->Received().mid(before).endsWith("AT+CSCS=\"GSM\"\r\n"));   // nothing after it
}

TEST_F(ModemTest, SmsStartedWhileTheProbeIsOwedWritesEachCommandAfterItsAnswer)
{
    StartFree();
    // The delay keeps the probe's answer outstanding when the SMS starts. With an immediate OK the
    // two dialogues could not meet.
    peer->Say("slow 200");
    const int before = peer->Received().size();
    const int said = peer->Transcript().size();
    // The watchdog's probe and the queue's SMS in one pass, as the cycle runs them.
    modem->GsmWatchdog();
    // Confirms the starting condition: the probe is written and its OK has not been read yet.
    EXPECT_TRUE(modem->AnswerOwed());
    EXPECT_EQ(Run([&](auto done) { modem->SendSMS("x", "36301234567", done); }, 15000), 1);
    // The first AT is the probe's and the following ones belong to the SMS dialogue. Only AT may
    // repeat; each later command has to appear exactly once.
    static const QRegularExpression order(
        "^AT\r\n(AT\r\n)+AT\\+CMGF=1\r\nAT\\+CSCS=\"GSM\"\r\nAT\\+CMGS=\"36301234567\"\r\nx\x1a$");
    const QString got = QString::fromLatin1(peer->Received().mid(before));
    EXPECT_TRUE(order.match(got).hasMatch()) << got.toStdString();
    EXPECT_EQ(peer->Overlaps(), QStringList{});
    // The dialogue's first AT waits for the probe's OK.
    EXPECT_EQ(peer->Transcript().mid(said, 3), (QStringList{"> AT", "< OK", "> AT"}));
    EXPECT_EQ(modem->GSMAT, 0);
}

TEST_F(ModemTest, ProbeAnsweredAfterItsSecondIsNotTakenForTheCallsAnswer)
{
    StartFree();
    // The probe's OK comes 1.8 s late, after the call's first AT was written
    // (a modem answers in order: the call's answers follow it).
    peer->Say("slow 1800");
    modem->GsmWatchdog();
    // After 1300 ms the probe's own second is over, but its OK is still 500 ms away, so the call's
    // first AT is written in between.
    Spin(1300);
    peer->Say("slow 0");
    int outcome = -1;
    modem->Hivas("x", "36301234567", [&](bool ok) { outcome = ok; });
    ASSERT_TRUE(peer->WaitReceived("ATD36301234567;"));
    // If the late OK were taken for the answer to the call's AT, the answers would shift by one,
    // and the OK for COLP would pass as the answer to ATD. The call would then seem connected
    // while it still rings, so the pause gives such a mistake time to show.
    Spin(200);
    EXPECT_EQ(outcome, -1);   // still ringing
    peer->Say("noanswer");
    ASSERT_TRUE(WaitFor([&] { return outcome >= 0; }, 5000));
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(output.plays, 0);
    EXPECT_TRUE(modem->GsmMemo->Lines().contains("A telefont nem vették fel."));
}

TEST_F(ModemTest, SmsConfirmationIsAwaitedUpToAMinute)
{
    StartFree();
    peer->Say("confirm 5000");
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(Run([&](auto done) { modem->SendSMS("x", "36301234567", done); }, 20000), 1);
    // Success may not be reported when the text is sent, only after the confirmation that the peer
    // holds back for 5000 ms; 100 ms are left for tolerance.
    EXPECT_GE(t.elapsed(), 4900);
    EXPECT_FALSE(modem->GsmMemo->Lines().contains("A telefont nem vették fel."));
}

TEST(GsmMemo, KeepsTheNewestThousandLines)
{
    TGsmMemo memo;
    for (int i = 0; i < 1005; ++i)
        memo.Add(QStringLiteral("sor %1").arg(i));
    memo.Counter(100);
    ASSERT_EQ(memo.Lines().size(), 1000);
    EXPECT_EQ(memo.Lines().first(), "sor 6");
    EXPECT_EQ(memo.Lines().last(), "100");
    memo.Counter(200);   // the counter replaces its own line
    EXPECT_EQ(memo.Lines().size(), 1000);
    EXPECT_EQ(memo.Lines().first(), "sor 6");
    EXPECT_EQ(memo.Lines().last(), "200");
}

TEST_F(ModemTest, FourRingsOfAKnownCallerAreAnsweredAndSpoken)
{
    StartFree();
    // Starting from 2 makes the closing check for 1 meaningful: the answered call has set the
    // value anew.
    szabad = 2;
    const int before = peer->Received().size();
    for (int i = 0; i < 3; ++i)
        peer->Say("ring 36301234567");
    Spin(200);
    EXPECT_FALSE(peer->Received().mid(before).contains("ATA"));
    // The list holds this number without the plus sign, yet the ring counts as the fourth of the
    // same caller.
    peer->Say("ring +36301234567");
    ASSERT_TRUE(peer->WaitReceived("ATA\r\n"));
    EXPECT_EQ(modem->RingCount, 0);
    ASSERT_TRUE(WaitFor([&] { return bool(output.finished); }, 5000));
    // An incoming call gets one reading, not three: ATH follows directly on ATA once this one
    // ends.
    output.Finish();
    ASSERT_TRUE(peer->WaitReceived("ATA\r\nATH\r\n"));
    EXPECT_EQ(szabad, 1);
}

TEST_F(ModemTest, UnknownOrWithheldCallersDoNotCount)
{
    StartFree();
    // The two kinds of caller alternate, eight rings in all, which would be enough for an answer
    // twice over if they counted.
    for (int i = 0; i < 4; ++i) {
        peer->Say("ring 36209999999");
        peer->Say("ring -");
    }
    Spin(300);
    EXPECT_EQ(modem->RingCount, 0);
    EXPECT_FALSE(peer->Received().contains("ATA"));
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Ismeretlen h\xEDv\xF3: 36209999999"));   // Windows-1250
}

TEST_F(ModemTest, SmsCommandFromAKnownNumberQueuesTheLastAlarm)
{
    StartFree();
    QStringList replies;
    modem->QueueSmsReply = [&](const QString &n, const QString &t) { replies << n + "|" + t; };
    peer->Say("sms +36301234567 OK RING BUSY");   // answer words inside a message are text
    peer->Say("sms +36209999999 772");
    peer->Say("sms +36301234567 772");
    ASSERT_TRUE(WaitFor([&] { return !replies.isEmpty(); }, 3000));
    // The first reply ends the wait above, so this pause gives a second, unwanted one time to
    // arrive.
    Spin(100);
    EXPECT_EQ(replies, QStringList{"+36301234567|Kazán hiba"});
    EXPECT_EQ(modem->LastSmsSender, "+36301234567");
    EXPECT_EQ(modem->RingCount, 0);

    // The command and an unknown number's message in one chunk: the reply
    // still goes to the command's sender.
    replies.clear();
    peer->Say("hold");
    peer->Say("sms +36301234567 772");
    peer->Say("sms +36209999999 772");
    peer->Say("release");
    // The field moves on to the sender of the second message, so it cannot be used afterwards to
    // address the first one's reply. Waiting for it also shows that both messages were handled.
    ASSERT_TRUE(WaitFor([&] { return modem->LastSmsSender == "+36209999999"; }, 3000));
    Spin(100);
    EXPECT_EQ(replies, QStringList{"+36301234567|Kazán hiba"});
}

TEST_F(ModemTest, WatchdogPowerCyclesASilentModem)
{
    StartFree();
    // The reset switch: a second pty pair read directly.
    TSocat resetPair;
    const QString resetDev = folder.path("reset"), resetPeer = folder.path("reset.peer");
    ASSERT_TRUE(resetPair.Start(PtyPairArgs(resetDev, resetPeer), {resetDev, resetPeer}));
    QSerialPort relay(resetPeer);
    ASSERT_TRUE(relay.open(QIODevice::ReadOnly));
    // The modem was built before this entry existed, so the port settings are loaded again after
    // writing it.
    IniFile().WriteString("GsmReset", "Port", resetDev);
    modem->LoadPortSettings();
    settings.GsmModemReset = true;
    // A hexadecimal tag gives one byte, STX and ETX give 0x02 and 0x03, and the remark after the
    // double slash is not sent. The first two templates together make 51 02 SET1 03.
    settings.GsmResetInit = "<0x51>//ICSE012A";
    settings.GsmOff = "<STX>SET1<ETX>//ArduinoNano+relé";
    settings.GsmOn = "<STX>SET0<ETX>";
    peer->Say("silent");
    QByteArray relayBytes;
    QObject::connect(&relay, &QSerialPort::readyRead, [&] { relayBytes += relay.readAll(); });
    // One call stands for one second. The watchdog goes by the number of calls, so fifteen seconds
    // of silence take about 0.3 s here.
    for (int second = 1; second <= 15; ++second) {
        modem->GsmWatchdog();
        Spin(20);
        // Nine unanswered rounds leave the switch alone, and the tenth sends the initialisation
        // and the off command. At the twelfth the modem is still off; the on command follows
        // between the thirteenth and the fifteenth.
        if (second == 9)
            EXPECT_TRUE(relayBytes.isEmpty());
        if (second == 10)
            EXPECT_EQ(relayBytes, QByteArray("\x51\x02SET1\x03"));
        if (second == 12)
            EXPECT_EQ(relayBytes, QByteArray("\x51\x02SET1\x03"));
    }
    EXPECT_EQ(relayBytes, QByteArray("\x51\x02SET1\x03\x02SET0\x03"));
    EXPECT_TRUE(folder.errors.contains("A GSM modem nem válaszol az AT parancsra."));
    // The peer has to answer again before the next watchdog call, because that call starts the
    // whole initialisation.
    peer->Say("talk");
    const int before = peer->Received().size();
    modem->GsmWatchdog();   // the 16th: the modem is started again
    ASSERT_TRUE(WaitFor([&] { return !modem->DialogueRunning(); }, 8000));
    EXPECT_TRUE(peer->Received().mid(before).contains("AT+CNMI=2,2,0,0,1\r\n"));
    EXPECT_EQ(szabad, 1);
}

TEST_F(ModemTest, ClosedLineFailsTheDialogueAtOnceAndIsReopenedByTheWatchdog)
{
    StartFree();
    int outcome = -1;
    modem->Hivas("x", "36301234567", [&](bool ok) { outcome = ok; });
    ASSERT_TRUE(peer->WaitReceived("ATD36301234567;"));
    peer->Kill();
    ASSERT_TRUE(WaitFor([&] { return outcome >= 0; }, 3000));
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(szabad, 1);
    EXPECT_FALSE(modem->GSM->isOpen());
    // Cleared so that the count below covers only the two attempts to reopen the port; each one
    // fails and reports for itself.
    folder.errors.clear();
    modem->GsmWatchdog();
    modem->GsmWatchdog();
    EXPECT_EQ(folder.errors.count(QStringLiteral("A GSM modem soros portját nem lehet megnyitni. (") + peer->Device +
                                  ")\r" + modem->GSM->errorString()),
              2);
}

} // namespace
