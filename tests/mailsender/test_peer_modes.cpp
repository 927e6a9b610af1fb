// One table over the SMTP server's behaviours: what the server received, the
// rows' Processed, whether korvendel is still running, and its log.
#include "MailTestSupport.h"
#include <QCoreApplication>
#include "common/IniFile.h"
#include <QTcpServer>

using namespace mailtest;

namespace {

// Runs the program against a scripted SMTP peer, once per table row, and then once with a peer
// that comes up late. A row sets the peer's behaviour, the [Email] text and the queue, and the
// test compares what arrived, the Processed flags, the process state and the log. Rows that leave
// a mail unsent expect the program to stay running, and rows that close every mail expect it to
// end. Peer, settings and queue must be ready before Korvendel is constructed, because its first
// look comes with the start.
struct Case {
    const char *name;
    PeerOptions peer;
    QString email;                 // [Email] section (CaFile added unless noCa)
    bool noCa = false;
    QString password = QStringLiteral("secret");
    QList<Row> rows;
    // Compared as a whole list, so it needs one entry per queued row: {0, 1} means that the first
    // mail stays unsent and the second is closed.
    QList<int> processed;          // after the first look
    // Also chooses how the test waits: true polls the log for logHas, false waits for the process
    // to end.
    bool running;                  // still running after the first look
    int messages;
    // Counts conversations, not mails delivered. A refused mail still adds one, so
    // DataRefusedMovesOnThenRetried has 2 here against 1 message, while implicit TLS has 0.
    int starttls;
    // For a running row this is also the wait condition. Include a line from the last mail of the
    // look, or the flags may be read too early.
    QStringList logHas;
    QStringList logLacks;
    QList<int> afterSecondStart;   // empty: no second start
    QString from = {};             // the From header expected (empty: not checked)
    int port = 0;                  // the Settings port instead of the peer's
};

// The same text goes into the settings and into logLacks, there both plain and in base64, the form
// in which AUTH LOGIN sends it.
const QString kPw = QStringLiteral("Wr0ng-Pa55");

// The rows are filled by position, so a field added in the middle of Case shifts the values after
// it. Names must be unique and hold only letters, digits or underscores, because they become test
// names.
QList<Case> Cases()
{
    const Row a{"a@example.com", "A", "a", ""};
    const Row b{"b@example.com", "B", "b", ""};
    // In the first row, mail a gets 451 and keeps 0, and the look still goes on to b, which is
    // closed. That gives {0, 1}, one message and two STARTTLS.
    return {
        {"DataRefusedMovesOnThenRetried", {.refuseData = 1}, "SslType=explicit", false, "secret", {a, b}, {0, 1}, true, 1, 2,
         {"RequestDone: Data  Error=451 4.3.0 Try again later", "Error! Exit! ErrorCode: 451",
          "Az email talán nem ment át : update SentEmail set processed=1 where id=1  SendEmailState: 5",
          "Email lezárva : update SentEmail set processed=1 where id=2"},
         {}, {1, 1}},
        {"RefusedRecipientAloneAndAmongOthers", {.refuseRcpt = {"nobody@example.com"}}, "SslType=explicit", false, "secret",
         {{"nobody@example.com", "Egyedül", "x", ""}, {"a@example.com, nobody@example.com", "Többen", "y", ""}},
         {0, 1}, true, 1, 2,
         {"RequestDone: Recipient to  Error=550 5.1.1 No such user here", "Error! Exit! ErrorCode: 550",
          "Email lezárva : update SentEmail set processed=1 where id=2"},
         {}, {}},
        {"WrongPassword", {}, "SslType=explicit", false, kPw, {a}, {0}, true, 0, 1,
         {"RequestDone: Authentication  Error=535 5.7.8 Authentication credentials invalid", "Error! Exit! ErrorCode: 535"},
         {kPw, QString::fromLatin1(kPw.toUtf8().toBase64())}, {}},
        {"UntrustedCertificate", {}, "SslType=explicit", true, "secret", {a}, {0}, true, 0, 1,
         {"Error! Exit! ErrorCode: 20060"}, {}, {}},
        {"WrongHostName", {.certBase = "wrong"}, "SslType=explicit", false, "secret", {a}, {0}, true, 0, 1,
         {"Error! Exit! ErrorCode: 20060"}, {}, {}},
        {"ImplicitTls", {.implicit = true}, "SslType=implicit", false, "secret", {a}, {1}, false, 1, 0,
         {"SslType: implicit", "RequestDone: Data  OK."}, {}, {}},
        {"SslTypeMissing", {}, "", false, "secret", {a}, {1}, false, 1, 1, {"SslType: explicit"}, {}, {}},
        {"SslTypeInvalid", {}, "SslType=tls13", false, "secret", {a}, {1}, false, 1, 1, {"SslType: explicit"}, {}, {}},
        {"SslTypeNoneStillEncrypts", {}, "SslType=none", false, "secret", {a}, {1}, false, 1, 1, {"SslType: none"}, {}, {}},
        {"DefaultFromWhenNoHeaderFrom", {}, "SslType=explicit\nDefaultFrom=Riasztó Központ <alarm@example.com>", false,
         "secret", {a}, {1}, false, 1, 1, {"HdrFrom: Riasztó Központ <alarm@example.com>"}, {}, {},
         "Riasztó Központ <alarm@example.com>"},
        {"RecipientWithoutAddressStaysQueued", {}, "SslType=explicit", false, "secret", {{"nem cím", "X", "x", ""}, b},
         {0, 1}, true, 1, 1,
         {"A címzettek között nincs email cím: nem cím", "Email lezárva : update SentEmail set processed=1 where id=2"},
         {}, {}},
        {"BadPortEndsTheLook", {}, "SslType=explicit", false, "secret", {a, b}, {0, 0}, true, 0, 0,
         {"Hibás SMTP port: 70000"}, {"*** Start Send Email ***\r\n*** Start Send Email ***"}, {}, {}, 70000},
    };
}

// Must stay in the namespace of Case, where GoogleTest finds it by argument lookup. Without it a
// failure would print the struct's raw bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class PeerModes : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(PeerModes, ReceivedProcessedRunningAndLog)
{
    const Case &c = GetParam();
    Home home;
    // Made for every row, but used just by WrongHostName, whose certBase picks it. It has to exist
    // before the peer starts.
    MakeCert(home.path, "DNS:wrong.example", "wrong");
    SmtpPeer peer(home.path, c.peer);
    home.Settings(c.port ? c.port : peer.Port(), c.password);
    // CaFile follows the row's own text, so it lands in [Email] even when that text has several
    // lines or is empty.
    home.WriteIni("[Database]\nPath=" + home.path + "/ADAT/\nName=Tarvolin.accdb\nMsSql adat szerver=0\n[Email]\n" + c.email
                  + "\n" + (c.noCa ? QString() : "CaFile=" + home.path + "/server.pem\n"));
    home.Queue(c.rows);

    Korvendel k(home);
    if (c.running) {
        ASSERT_TRUE(WaitFor([&] {
            for (const QString &s : c.logHas)
                if (!home.MailLog().contains(s))
                    return false;
            return true;
        }, 30000)) << home.MailLog().toStdString();
        // A process about to end could still look alive right after its last log line. The pause
        // lets such an exit show.
        QThread::msleep(300);
        EXPECT_EQ(k.p.state(), QProcess::Running);
    } else {
        ASSERT_TRUE(k.Ended()) << home.MailLog().toStdString();
        EXPECT_EQ(k.p.exitCode(), 0);
    }
    EXPECT_EQ(home.Processed(), c.processed);
    EXPECT_EQ(peer.Messages().size(), c.messages);
    EXPECT_EQ(peer.Count("STARTTLS"), c.starttls);
    const QString log = home.MailLog();
    for (const QString &s : c.logHas)
        EXPECT_TRUE(log.contains(s)) << s.toStdString() << "\n" << log.toStdString();
    for (const QString &s : c.logLacks)
        EXPECT_FALSE(log.contains(s)) << s.toStdString();
    // The refused address must not stop the mail to the other one. value(0) gives an empty object
    // when nothing arrived, so the comparison fails instead of indexing past the end.
    if (QString(c.name) == "RefusedRecipientAloneAndAmongOthers")
        EXPECT_EQ(peer.Messages().value(0)["rcpt_tos"].toArray(), QJsonArray{"a@example.com"});
    if (!c.from.isEmpty())
        EXPECT_EQ(peer.Messages().value(0)["headers"].toObject()["From"].toArray()[0].toString(), c.from);
    // With SslType missing or unknown, the run writes the default back to the ini. Both rows end
    // by themselves, so the file is read after the process is gone.
    if (c.email.isEmpty() || c.email.contains("tls13")) {
        tv::TIniFile ini(home.path + "/tarvolin.ini");
        EXPECT_EQ(ini.ReadString("Email", "SslType"), "explicit");
        EXPECT_EQ(ini.ReadString("Email", "SslTypes"), "explicit, implicit, mone");
    }

    // The peer's single refusal was used up by the first look. The retry of a therefore passes,
    // the flags go from {0, 1} to {1, 1}, and the first process ends with nothing left to send.
    if (!c.afterSecondStart.isEmpty()) {
        // A second start ends at once and makes the running one look again.
        Korvendel second(home);
        ASSERT_TRUE(second.Ended(5000));
        EXPECT_EQ(second.p.exitCode(), 0);
        ASSERT_TRUE(k.Ended()) << home.MailLog().toStdString();
        EXPECT_EQ(home.Processed(), c.afterSecondStart);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PeerModes, ::testing::ValuesIn(Cases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PeerDown, ThenUpTheNextLookComesFromASecondStart)
{
    Home home;
    // Nobody listens on this port yet, so the first connection fails and the mail stays queued.
    const int port = FreePort();
    home.Settings(port);
    home.Queue({{"a@example.com", "A", "a", ""}});

    Korvendel k(home);
    ASSERT_TRUE(WaitFor([&] { return home.MailLog().contains("Az email talán nem ment át"); }, 30000));
    EXPECT_TRUE(home.MailLog().contains("Error! Exit! ErrorCode: 10061"));
    QThread::msleep(200);
    EXPECT_EQ(k.p.state(), QProcess::Running);
    EXPECT_EQ(home.Processed(), QList<int>{0});

    // The peer must take the very port already stored in Settings, since the running program is
    // not configured again.
    PeerOptions o;
    o.port = port;
    SmtpPeer peer(home.path, o);
    Korvendel second(home);
    ASSERT_TRUE(second.Ended(5000));
    ASSERT_TRUE(k.Ended()) << home.MailLog().toStdString();
    EXPECT_EQ(home.Processed(), QList<int>{1});
    EXPECT_EQ(peer.Messages().size(), 1);
}

int main(int argc, char **argv)
{
    // Qt expects an application object before the tests use processes and sockets.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
