// Messages per second: korvendel sending a SQLite queue of 2 KB rows through
// a local aiosmtpd with STARTTLS and AUTH LOGIN, one conversation per row,
// each row journaled, marked and committed; beside it, in the same run, the
// curl command-line tool sending the same messages one conversation each to
// the same server. Rows: BENCH_MAIL_COUNT (default 1000).

#include "MailTestSupport.h"
#include <QCoreApplication>
#include <cstdio>

using namespace mailtest;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = qEnvironmentVariableIntValue("BENCH_MAIL_COUNT") > 0 ? qEnvironmentVariableIntValue("BENCH_MAIL_COUNT") : 1000;
    Home home;
    PeerOptions o;
    o.timeLimitSecs = 3600;
    SmtpPeer peer(home.path, o);
    home.Settings(peer.Port());

    QString body;
    while (body.size() < 2048)
        body += QStringLiteral("Riasztás: hőfok túllépés a 3. kazánnál, érték 87.5 °C.\r\n");
    body.truncate(2048);
    QList<Row> rows;
    for (int i = 0; i < n; ++i)
        rows << Row{"a@example.com", "Mérés " + QString::number(i), body, ""};
    home.Queue(rows);

    QElapsedTimer t;
    t.start();
    Korvendel k(home);
    k.Ended(3600 * 1000);
    const double ours = n / (t.nsecsElapsed() / 1e9);
    const QList<int> processed = home.Processed();
    if (peer.Messages().size() != n || processed.count(1) != n) {
        std::fprintf(stderr, "korvendel sent %lld of %d\n", (long long)peer.Messages().size(), n);
        return 1;
    }

    // The curl tool: the same message text, one process and conversation each.
    const QString msgFile = home.path + "/msg.eml";
    {
        QFile f(msgFile);
        f.open(QIODevice::WriteOnly);
        f.write("From: sender@example.com\r\nTo: a@example.com\r\nSubject: =?UTF-8?B?TcOpcsOpcw==?=\r\n"
                "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                "Content-Transfer-Encoding: 8bit\r\n\r\n" + body.toUtf8() + "\r\n");
    }
    const QStringList args = {"-sS", "--ssl-reqd", "--cacert", home.path + "/server.pem",
                              "smtp://127.0.0.1:" + QString::number(peer.Port()), "--mail-from", "sender@example.com",
                              "--mail-rcpt", "a@example.com", "--user", "sender@example.com:secret",
                              "--login-options", "AUTH=LOGIN", "--upload-file", msgFile};
    t.restart();
    for (int i = 0; i < n; ++i) {
        QProcess c;
        c.start("curl", args);
        c.waitForFinished(30000);
        if (c.exitCode() != 0) {
            std::fprintf(stderr, "curl failed (%d): %s\n", c.exitCode(), c.readAllStandardError().constData());
            return 1;
        }
    }
    const double tool = n / (t.nsecsElapsed() / 1e9);
    std::printf("messages: %d (2 KB, STARTTLS + AUTH LOGIN, one conversation each)\n", n);
    std::printf("korvendel (queue, journal, mark, commit): %8.1f msg/s\n", ours);
    std::printf("curl tool (one process per message):      %8.1f msg/s\n", tool);
    std::printf("ratio korvendel / curl tool:              %8.2f\n", ours / tool);
    return 0;
}
