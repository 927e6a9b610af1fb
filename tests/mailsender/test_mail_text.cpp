// Pure pieces of the mail sender: the recipient splitter, encoded header
// words, the SMTP step tracker, the attachment folder rule and the journal.
#include "common/ProgramDir.h"
#include "database/DataConnectionSetup.h"
#include "mailsender/core/MailJournal.h"
#include "mailsender/core/MailPaths.h"
#include "mailsender/core/MailText.h"
#include "mailsender/core/SmtpTracker.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tv::korvendel;

TEST(MailText, SplitAddresses)
{
    struct C {
        QString text;
        QStringList expected;   // "name|address"
        // The entries as they were typed, for reporting back.
        QStringList rejected;
    };
    const C cases[] = {
        {"a@example.com", {"|a@example.com"}, {}},
        {"\"Kovács, Ödön\" <odon@example.com>; b@example.com", {"Kovács, Ödön|odon@example.com", "|b@example.com"}, {}},
        {"Béla <bela@example.com>,c@example.com", {"Béla|bela@example.com", "|c@example.com"}, {}},
        {"\"semi;colon\" <s@example.com>", {"semi;colon|s@example.com"}, {}},
        {"<x@example.com>", {"|x@example.com"}, {}},
        {" a@example.com ,, ; ", {"|a@example.com"}, {}},
        {"nem cím, d@example.com", {"|d@example.com"}, {"nem cím"}},
        {"x@example.com\r\nBcc: evil@example.com", {}, {"x@example.com\r\nBcc: evil@example.com"}},
        {"Name <broken>", {}, {"Name <broken>"}},
        {"", {}, {}},
    };
    for (const C &c : cases) {
        const TAddressList l = SplitAddresses(c.text);
        QStringList got;
        for (const TMailAddress &a : l.addresses)
            got << a.name + '|' + a.address;
        EXPECT_EQ(got, c.expected) << c.text.toStdString();
        EXPECT_EQ(l.rejected, c.rejected) << c.text.toStdString();
    }
}

namespace {
QString DecodeWord(const QByteArray &w)
{
    EXPECT_TRUE(w.startsWith("=?UTF-8?B?") && w.endsWith("?=")) << w.toStdString();
    // The prefix "=?UTF-8?B?" is 10 characters and the end mark "?=" is 2, hence the 12 taken off
    // the length.
    const QByteArray bytes = QByteArray::fromBase64(w.mid(10, w.size() - 12));
    const QString s = QString::fromUtf8(bytes);
    // A character cut in two decodes to U+FFFD, which encodes to other bytes than the original, so
    // the comparison notices the cut.
    EXPECT_EQ(s.toUtf8(), bytes) << "split inside a character";
    return s;
}
} // namespace

TEST(MailText, EncodedWordsSplitBetweenCharacters)
{
    // The long texts cannot fit in one word. 75 characters less 12 for the frame leave 63, of
    // which 60 are usable in groups of four, or 45 bytes. Forty "ő" take 80 bytes; "x" with twelve
    // emoji takes 1 + 12 * 4 = 49. An emoji is also two QChars, so a split must not fall between
    // them either.
    const QString cases[] = {
        "Riasztás: ŐŰ hőfok ✓",
        QString(40, QChar(0x0151)),                          // ő: 2 bytes each
        "ab" + QString(20, QChar(0x2713)),                   // ✓: 3 bytes each, odd start
        "x" + QString::fromUcs4(U"\U0001F525\U0001F525\U0001F525\U0001F525\U0001F525\U0001F525\U0001F525\U0001F525\U0001F525\U0001F525\U0001F525\U0001F525"),
    };
    for (const QString &t : cases) {
        QString back;
        for (const QByteArray &w : EncodedWords(t)) {
            // 75 characters is the limit RFC 2047 sets for an encoded word.
            EXPECT_LE(w.size(), 75);
            back += DecodeWord(w);
        }
        EXPECT_EQ(back, t);
    }
    // Plain ASCII passes through unencoded.
    EXPECT_EQ(EncodeHeaderText("Plain subject"), "Plain subject");
    // CR/LF never reaches the header as a line break of its own.
    const QByteArray folded = EncodeHeaderText("A\r\nBcc: x@example.com");
    // Lines after the first must start with a blank, which makes them continuations of the same
    // header and not headers of their own.
    for (const QByteArray &line : folded.split('\n'))
        EXPECT_TRUE(line == folded.split('\n').first() || line.startsWith(' '));
    EXPECT_FALSE(QString::fromLatin1(folded).contains("Bcc:"));
    EXPECT_EQ(FormatAddress({"Ödön", "o@example.com"}), "=?UTF-8?B?w5Zkw7Zu?= <o@example.com>");
    // Checks the last 16 characters only: the address must stay outside the encoded name, even
    // though the name holds a comma.
    EXPECT_EQ(FormatAddress({"Kovács, Ö", "o@example.com"}).right(16), " <o@example.com>");
    EXPECT_EQ(FormatAddress({"Plain \"Q\"", "q@example.com"}), "\"Plain \\\"Q\\\"\" <q@example.com>");
    // A lone CR and a lone LF each become a CR LF pair, and an existing pair is not doubled.
    EXPECT_EQ(NormalizeCrLf("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
}

// Feeds a whole session line by line, as a mail client would log it. ServerLine turns replies into
// events; ClientLine returns the text fit for display, with the answers to AUTH LOGIN shown as
// "***".
TEST(SmtpTracker, StepsOfAConversationWithLoginHidden)
{
    struct L {
        char dir;   // 'S' server, 'C' client
        const char *line;
        const char *shown;   // client lines as displayed
    };
    // "250-peer" is a continued reply and produces no event of its own; the step is reported at
    // the last line of the reply. The two 334 prompts likewise give none, so the login shows up
    // once, at 235.
    const L conv[] = {
        {'S', "220 peer ESMTP", nullptr},
        {'C', "EHLO host", "EHLO host"},
        {'S', "250-peer", nullptr},
        {'S', "250 STARTTLS", nullptr},
        {'C', "STARTTLS", "STARTTLS"},
        {'S', "220 Ready", nullptr},
        {'C', "EHLO host", "EHLO host"},
        {'S', "250 AUTH LOGIN PLAIN", nullptr},
        {'C', "AUTH LOGIN", "AUTH LOGIN"},
        {'S', "334 VXNlcm5hbWU6", nullptr},
        {'C', "c2VuZGVy", "***"},
        {'S', "334 UGFzc3dvcmQ6", nullptr},
        {'C', "c2VjcmV0", "***"},
        {'S', "235 2.7.0 Authentication successful", nullptr},
        {'C', "MAIL FROM:<sender@example.com>", "MAIL FROM:<sender@example.com>"},
        {'S', "250 OK", nullptr},
        {'C', "RCPT TO:<a@example.com>", "RCPT TO:<a@example.com>"},
        {'S', "250 OK", nullptr},
        {'C', "RCPT TO:<nobody@example.com>", "RCPT TO:<nobody@example.com>"},
        {'S', "550 5.1.1 No such user", nullptr},
        {'C', "DATA", "DATA"},
        {'S', "354 End data with <CR><LF>.<CR><LF>", nullptr},
        {'S', "250 2.0.0 accepted", nullptr},
        {'C', "QUIT", "QUIT"},
        {'S', "221 Bye", nullptr},
    };
    TSmtpTracker t;
    QList<TSmtpEvent> ev;
    for (const L &l : conv) {
        if (l.dir == 'S')
            t.ServerLine(QString::fromUtf8(l.line), ev);
        else
            EXPECT_EQ(t.ClientLine(QString::fromUtf8(l.line), ev), QString::fromUtf8(l.shown));
    }
    QStringList got;
    for (const TSmtpEvent &e : ev)
        got << RequestName(e.request) + QString::number(e.code) + (e.recipientRefused ? "r" : "");
    // Success is reported as code 0, not 250, and the lone "0" is STARTTLS, which has no name. The
    // refused recipient comes before the accepted one, although the server answered them the other
    // way round: acceptance is reported once, after the recipients are through.
    EXPECT_EQ(got, (QStringList{"Connect 0", "Ehlo 0", "0", "Ehlo 0", "Authentication 0", "Mail from a 0",
                                "Recipient to 550r", "Recipient to 0", "Data 0", "Quit 0"}));
    EXPECT_EQ(t.SendEmailState(), 6);
    // EHLO is sent again after STARTTLS, as the session starts afresh on the encrypted line.
    EXPECT_EQ(t.EhloCount(), 2);
    // Earned by the 250 after the message text; the 354 before it is merely leave to send.
    EXPECT_TRUE(t.DataAccepted());
    // One refused recipient does not refuse the message while another was accepted.
    EXPECT_FALSE(t.MessageRefused());

    // An initial response after the mechanism is hidden as well.
    TSmtpTracker p;
    EXPECT_EQ(p.ClientLine("AUTH PLAIN AHNlbmRlcgBzZWNyZXQ=", ev), "AUTH PLAIN");
}

TEST(SmtpTracker, RefusalOfTheMessageAgainstAFailingServer)
{
    struct C {
        QStringList lines;   // "C:" client, "S:" server
        bool refused;
        int state;
    };
    // A refusal counts against the message from MAIL FROM on, even with a temporary 451. A failed
    // login or a 421 greeting concerns the server or account, so the message is not marked. The
    // state tells how far things got: 0 without a greeting, 1 connected, 2 sender accepted, 3
    // recipient accepted; a refused DATA leaves it at 3.
    const C cases[] = {
        {{"S:220 x", "C:EHLO h", "S:250 ok", "C:AUTH LOGIN", "S:535 5.7.8 bad"}, false, 1},
        {{"S:220 x", "C:MAIL FROM:<a>", "S:550 no"}, true, 1},
        {{"S:220 x", "C:MAIL FROM:<a>", "S:250 ok", "C:RCPT TO:<b>", "S:550 no", "C:QUIT"}, true, 2},
        {{"S:220 x", "C:MAIL FROM:<a>", "S:250 ok", "C:RCPT TO:<b>", "S:250 ok", "C:DATA", "S:451 later"}, true, 3},
        {{"S:220 x", "C:MAIL FROM:<a>", "S:250 ok", "C:RCPT TO:<b>", "S:250 ok", "C:DATA", "S:354 go", "S:451 later"}, true, 3},
        {{"S:421 busy"}, false, 0},
    };
    for (const C &c : cases) {
        TSmtpTracker t;
        QList<TSmtpEvent> ev;
        // The cast gives both branches of the conditional the type void, as ServerLine returns
        // nothing.
        for (const QString &l : c.lines)
            l.startsWith("S:") ? t.ServerLine(l.mid(2), ev) : (void)t.ClientLine(l.mid(2), ev);
        EXPECT_EQ(t.MessageRefused(), c.refused) << c.lines.join(' ').toStdString();
        EXPECT_EQ(t.SendEmailState(), c.state) << c.lines.join(' ').toStdString();
        EXPECT_FALSE(t.DataAccepted());
        // An error code is kept in each case, including those that do not refuse the message.
        EXPECT_NE(t.LastError().code, 0);
    }
}

TEST(MailPaths, AttachmentsOnlyFromTheProgramAndMonitorFolders)
{
    QTemporaryDir root;
    const QString prog = root.path() + "/prog", mon = root.path() + "/monitor", out = root.path() + "/elsewhere";
    for (const QString &d : {prog, mon, out, prog + "/sub"})
        QDir().mkpath(d);
    for (const QString &f : {prog + "/sub/a.txt", mon + "/m.csv", out + "/secret.txt"}) {
        QFile file(f);
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    // Both links lie inside the program folder but lead out of it, so the check has to judge the
    // target and not the path as written.
    QFile::link(out + "/secret.txt", prog + "/link.txt");
    QFile::link(out, prog + "/dirlink");
    // Relative paths such as "sub\a.txt" are resolved against this global folder; it is reset at
    // the end of the test.
    tv::SetProgramDir(prog);
    struct C {
        QString path;
        // Kept apart so that a missing file can be told from a forbidden one. A missing file is
        // not allowed either.
        bool exists, allowed;
    };
    const C cases[] = {
        {prog + "/sub/a.txt", true, true},
        {"sub\\a.txt", true, true},                               // stored Windows path, relative
        {mon + "/m.csv", true, true},
        {out + "/secret.txt", true, false},
        {prog + "/sub/../../elsewhere/secret.txt", true, false},
        {prog + "/link.txt", true, false},
        {prog + "/dirlink/secret.txt", true, false},
        {prog + "/nincs.txt", false, false},
        {prog + "/sub", false, false},                            // a folder is no attachment
    };
    for (const C &c : cases) {
        // One folder is given with a closing slash and one without; both forms must work.
        const TAttachmentCheck r = CheckAttachment(c.path, {prog + "/", mon});
        EXPECT_EQ(r.exists, c.exists) << c.path.toStdString();
        EXPECT_EQ(r.allowed, c.allowed) << c.path.toStdString();
    }
    // A folder whose name only starts like an allowed one is not inside it.
    QDir().mkpath(prog + "x");
    // The file has to exist, otherwise the refusal could come from its absence and not from the
    // folder rule.
    QFile f(prog + "x/b.txt");
    f.open(QIODevice::WriteOnly);
    f.close();
    EXPECT_FALSE(CheckAttachment(prog + "x/b.txt", {prog}).allowed);
    tv::SetProgramDir(QString());
}

TEST(MailJournal, AppendRemoveAndATornLine)
{
    QTemporaryDir d;
    TMailJournal j(d.path() + "/j");
    // No file exists yet, and that reads as an empty journal, not as an error.
    EXPECT_TRUE(j.Ids().isEmpty());
    ASSERT_TRUE(j.Append(7));
    ASSERT_TRUE(j.Append(9));
    {
        QFile f(j.FileName());
        f.open(QIODevice::Append);
        f.write("1");   // cut short by a crash: no line end, still an ID
    }
    // IDs come back in the order they were appended, not sorted.
    EXPECT_EQ(j.Ids(), (QList<qint64>{7, 9, 1}));
    // Removing an entry from the middle must keep the others in order, including the unfinished
    // last line.
    ASSERT_TRUE(j.Remove(9));
    EXPECT_EQ(j.Ids(), (QList<qint64>{7, 1}));
    ASSERT_TRUE(j.Remove(7));
    ASSERT_TRUE(j.Remove(1));
    // Removing the last ID deletes the file, so its absence means that nothing is pending.
    EXPECT_FALSE(QFile::exists(j.FileName()));
}

TEST(DataConnectionSetup, SqlDatabaseNameOfADesignFile)
{
    // The SQL name is rewritten to capitals and underscores, whereas the file name below keeps its
    // case, hyphen and blank and just swaps ".accdb" for "Data.mdb".
    EXPECT_EQ(tv::DataDbNames("Plant-1 North.accdb").SqlDbName, "ZorvanScadaData_PLANT_1_NORTH");
    EXPECT_EQ(tv::DataDbNames("Plant-1 North.accdb").DataDbName, "Plant-1 NorthData.mdb");
}
