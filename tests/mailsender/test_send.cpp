// The real korvendel sending its queue to a real SMTP server (aiosmtpd) over
// STARTTLS with AUTH LOGIN.
#include "MailTestSupport.h"
#include <QCoreApplication>

using namespace mailtest;

// Sends queued mails through the real program and compares what the peer received with what was
// queued. The first test follows three mails through headers, encoding, attachment bytes and the
// exact order of the log; the second checks which attachment paths are accepted. Both prepare
// settings, files and queue before starting Korvendel, and wait for its end before reading
// messages, flags and log, so that nothing is still being written.
TEST(Send, ThreeRowsWithUtf8TextAndAttachments)
{
    Home home;
    SmtpPeer peer(home.path);
    home.Settings(peer.Port());
    QDir().mkpath(home.path + "/ScreenShots");
    QByteArray binary;
    // 7 and 256 share no factor, so every 256 steps produce each byte value once. The 3000 bytes
    // thus include NUL, CR and LF, and any text conversion on the way would show.
    for (int i = 0; i < 3000; ++i)
        binary += char(i * 7 % 256);
    {
        // The inner scope closes the file, which flushes it before the program reads it.
        QFile f(home.path + "/ScreenShots/Árvíztűrő.bin");
        f.open(QIODevice::WriteOnly);
        f.write(binary);
    }
    // Never created: the mail must still go out, with a sentence about this file in its body.
    const QString missing = home.path + "/ScreenShots/nincs.csv";
    const QString attach = home.path + "/ScreenShots/Árvíztűrő.bin";
    // Addresses are separated by a semicolon and attachments by a line break. The comma inside the
    // quoted name must not split the first address.
    home.Queue({{"\"Kovács, Ödön\" <odon@example.com>; anna@example.com", "Riasztás: ŐŰ hőfok ✓",
                 "Első sor ő ű\r\nMásodik sor ✓\nHarmadik", attach + "\r\n" + missing},
                {"Béla <bela@example.com>", "Második", "Rövid", ""},
                {"c@example.com", "Harmadik", "x", ""}});

    {
        // A null Processed counts as unsent.
        tv::TConnection c("null");
        c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + home.DataFile());
        c.Open();
        c.Execute("update SentEmail set Processed = NULL where ID = 3");
    }

    Korvendel k(home);
    ASSERT_TRUE(k.Ended(60000)) << home.MailLog().toStdString();
    EXPECT_EQ(k.p.exitCode(), 0);
    EXPECT_EQ(home.Processed(), (QList<int>{1, 1, 1}));
    {
        tv::TConnection c("design");
        c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + home.DesignFile());
        c.Open();
        // The same local port appears in the first mail's log lines below.
        EXPECT_EQ(c.ScalarValue("select SmtpLocalPort from Settings").toString(), "2001");
    }

    const QList<QJsonObject> msgs = peer.Messages();
    // Stops here on a wrong count, because the indexing below would run past the end of the list.
    ASSERT_EQ(msgs.size(), 3);
    const QJsonObject m = msgs[0];
    const QJsonObject h = m["headers"].toObject();
    EXPECT_EQ(h["Subject"].toArray()[0].toString(), "Riasztás: ŐŰ hőfok ✓");
    // The semicolon of the queue becomes a comma in the header, and the quotes keep the comma of
    // the name apart from it.
    EXPECT_EQ(h["To"].toArray()[0].toString(), "\"Kovács, Ödön\" <odon@example.com>, anna@example.com");
    EXPECT_EQ(h["From"].toArray()[0].toString(), "sender@example.com");
    // Splitting at the comma in the name as well would give three recipients.
    EXPECT_EQ(m["rcpt_tos"].toArray().size(), 2);
    EXPECT_EQ(m["mail_from"].toString(), "sender@example.com");
    EXPECT_EQ(m["body_cte"].toString(), "quoted-printable");
    EXPECT_EQ(m["body_charset"].toString(), "utf-8");
    // The bare line feed before "Harmadik" arrives as CRLF. The sentence about the missing file
    // follows after an empty line.
    EXPECT_EQ(m["body"].toString(), "Első sor ő ű\r\nMásodik sor ✓\r\nHarmadik\r\n\r\nA küldésre váró fájl, " + missing
                                        + ", nem talélható.");
    const QJsonArray att = m["attachments"].toArray();
    ASSERT_EQ(att.size(), 1);
    EXPECT_EQ(att[0].toObject()["filename"].toString(), "Árvíztűrő.bin");
    EXPECT_EQ(att[0].toObject()["cte"].toString(), "base64");
    EXPECT_EQ(QByteArray::fromBase64(att[0].toObject()["data"].toString().toLatin1()), binary);
    // No raw 8-bit byte in the head or body: everything is encoded.
    for (char c : peer.Raw(1))
        ASSERT_LT((unsigned char)c, 0x80);
    EXPECT_EQ(msgs[1]["headers"].toObject()["To"].toArray()[0].toString(), "Béla <bela@example.com>");

    EXPECT_EQ(peer.Count("STARTTLS"), 3);   // one per conversation
    const QStringList log = home.MailLogLines();
    // Compared as one consecutive block, so an added, lost or swapped line fails. The port is
    // filled in at run time because the peer chooses it.
    const QStringList first = {
        "*** Start Send Email ***", "Send email id: 1 target: Riasztás: ŐŰ hőfok ?", "Smtp server: 127.0.0.1",
        "Smtp port: " + QString::number(peer.Port()), "Ssl Smtp Client Localport = 2001 not working!", "signon: ",
        "FromName: sender@example.com", "HdrFrom: sender@example.com",
        "HdrTo: \"Kovács, Ödön\" <odon@example.com>; anna@example.com", "HdrCc: ", "HdrSubject: Riasztás: ŐŰ hőfok ?",
        "SslType: explicit", "Message: Első sor ő ű\\r\\nMásodik sor ?\\nHarmadik",   // line breaks escaped
    };
    // Each conversation logs this line. indexOf finds the earliest one, which belongs to mail 1.
    const int start = log.indexOf("*** Start Send Email ***");
    ASSERT_GE(start, 0) << log.join('\n').toStdString();
    // The log file is Windows-1250: "✓" is written as "?".
    EXPECT_EQ(log.mid(start, first.size()), first);
    // Ehlo comes twice because an SMTP session starts afresh after STARTTLS. The row is closed
    // after Data and before Quit, so trouble while quitting comes too late to leave a delivered
    // mail unsent.
    const QStringList steps = {"Connecting to SMTP server...", "RequestDone: Calc size  OK.", "RequestDone: Connect  OK.",
                               "RequestDone: Ehlo  OK.", "RequestDone:  OK.", "RequestDone: Ehlo  OK.",
                               "RequestDone: Authentication  OK.", "RequestDone: Mail from a  OK.",
                               "RequestDone: Recipient to  OK.", "RequestDone: Data  OK.",
                               "Email lezárva : update SentEmail set processed=1 where id=1", "RequestDone: Quit  OK.",
                               "Done!"};
    const int c = log.indexOf(steps[0]);
    ASSERT_GE(c, 0);
    EXPECT_EQ(log.mid(c, steps.size()), steps) << log.join('\n').toStdString();
    // The mail run must not create the general monthly log, which for December 2024 would be
    // LOG2412.TXT.
    EXPECT_FALSE(QFile::exists(home.path + "/LOG/LOG" + QDate::currentDate().toString("yyMM") + ".TXT"));
}

// Only the folders the program writes its attachments into (screenshots,
// forms, the data monitors' folders) give files, and never a secret.
TEST(Send, AttachmentsOnlyFromTheExportFolders)
{
    Home home;
    SmtpPeer peer(home.path);
    home.Settings(peer.Port());
    {
        tv::TConnection c("monitor");
        c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + home.DesignFile());
        c.Open();
        // Makes Mon an export folder. Without this row m.csv would be refused like the files in
        // Riport.
        c.Execute("insert into Monitor (MonitorName, Mappa) values (?, ?)", {"Kazán", home.path + "/Mon"});
    }
    QTemporaryDir other;
    // Creates the parent folder first, since opening a QFile for writing does not.
    auto write = [](const QString &file) {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("secret");
    };
    const QStringList sent = {home.path + "/ScreenShots/kep.jpg", home.path + "/Urlapok/u.pdf",
                              home.path + "/Mon/m.csv"};
    for (const QString &f : sent)
        write(f);
    // These files really exist, so they are refused for where or what they are. A missing file
    // would get a different sentence.
    write(other.path() + "/titok.txt");
    write(home.path + "/admin-jelszo.txt");
    write(home.path + "/Riport/napi.csv");
    // Lies in an allowed folder, so the folder check alone would let it through.
    write(home.path + "/ScreenShots/tls.key");
    // The first argument is the target and the second the link. Both links sit in an allowed
    // folder but lead out of it, so the real location has to decide.
    QFile::link(other.path() + "/titok.txt", home.path + "/ScreenShots/link.txt");
    QFile::link(home.path + "/tarvolin.ini", home.path + "/ScreenShots/beallitas.txt");
    // The second path starts inside ScreenShots and climbs out: with both folders in /tmp,
    // /tmp/h/ScreenShots/../../o/titok.txt is /tmp/o/titok.txt.
    const QStringList refused = {other.path() + "/titok.txt",
                                 home.path + "/ScreenShots/../../" + QDir(other.path()).dirName() + "/titok.txt",
                                 home.path + "/ScreenShots/link.txt",
                                 home.path + "/ScreenShots/beallitas.txt",
                                 home.path + "/Riport/napi.csv",
                                 home.path + "/tarvolin.ini",
                                 home.DesignFile(),
                                 home.path + "/admin-jelszo.txt",
                                 home.path + "/server.pem",
                                 home.path + "/ScreenShots/tls.key"};
    home.Queue({{"a@example.com", "Csatolmány", "Törzs", (sent + refused).join("\r\n")}});
    Korvendel k(home);
    ASSERT_TRUE(k.Ended()) << home.MailLog().toStdString();
    const QList<QJsonObject> msgs = peer.Messages();
    ASSERT_EQ(msgs.size(), 1);
    QStringList names;
    for (const QJsonValue &a : msgs[0]["attachments"].toArray())
        names << a.toObject()["filename"].toString();
    // Accepted files keep their queue order and appear without their folder.
    EXPECT_EQ(names, (QStringList{"kep.jpg", "u.pdf", "m.csv"}));
    // Builds the whole expected text, one sentence per refused path in queue order, so a lost,
    // repeated or swapped sentence fails.
    QString body = "Törzs";
    for (const QString &r : refused) {
        const QString line = "A küldésre váró fájl, " + r +
                             ", nem küldhető el: csak a képernyőkép, űrlap és monitor mappákból csatolunk fájlt.";
        body += "\r\n\r\n" + line;
        EXPECT_TRUE(home.MailLog().contains(line)) << r.toStdString();
    }
    EXPECT_EQ(msgs[0]["body"].toString(), body);
    // Refused attachments do not hold the mail back: it is sent and closed.
    EXPECT_EQ(home.Processed(), QList<int>{1});
}

int main(int argc, char **argv)
{
    // Created before GoogleTest runs anything, so it outlives all Qt objects made in the tests.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
