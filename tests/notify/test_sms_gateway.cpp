// The SMS gateway against a python HTTPS server with a certificate the test makes.
#include "NotifyTestSupport.h"
#include "app/notify/GsmMemo.h"
#include "app/notify/SmsGateway.h"
#include "common/Log.h"

using namespace tv;
using namespace tvtest;

namespace {

// Runs the gateway's Send against a child HTTPS server and checks the outcome, the requests the
// server logged and where the key may show up. SetUp makes a certificate, starts the server and
// takes its port from the first line it prints, so base is valid only afterwards. Answer changes
// the server's next reply through its stdin, Send turns the callback into a number, and Requests
// reads the log back from the shared folder.
class GatewayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        QProcess ssl;
        // The URL uses an IP address, so the certificate needs it as a subjectAltName for the host
        // check to pass.
        ssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", folder.path("key.pem"), "-out",
                              folder.path("cert.pem"), "-subj", "/CN=127.0.0.1", "-addext",
                              "subjectAltName=IP:127.0.0.1", "-days", "1"});
        ASSERT_TRUE(ssl.waitForFinished(30000));
        ASSERT_EQ(ssl.exitCode(), 0);
        server.setProgram("python3");
        server.setArguments({NotifyTestDir() + "https_peer.py", folder.path("cert.pem"), folder.path("key.pem"),
                             folder.path("requests.log"), "120"});
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Runs in the child before exec: the kernel ends the server if the test dies without
        // reaching TearDown.
        server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        server.start();
        ASSERT_TRUE(WaitFor([&] { return server.canReadLine(); }, 10000));
        base = "https://127.0.0.1:" + QString::fromLatin1(server.readLine().trimmed()) + "/gateway";
        QDir().mkpath(folder.path("LOG"));
    }
    void TearDown() override
    {
        server.closeWriteChannel();
        server.waitForFinished(2000);
    }
    void Answer(const QString &line)
    {
        server.write((line + "\n").toUtf8());
        // Waits for the server's acknowledging line, which must also be consumed or the next
        // Answer would return early.
        WaitFor([&] { return server.canReadLine(); });
        server.readLine();
    }
    int Send(const QString &message)
    {
        // Stays -1 on a timeout, which keeps a missing callback distinct from a reported failure
        // (0).
        int outcome = -1;
        gateway.Send(base, key, message, "+36301234567", [&](bool ok) { outcome = ok; });
        WaitFor([&] { return outcome >= 0; }, 15000);
        return outcome;
    }
    QStringList Requests()
    {
        QFile f(folder.path("requests.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }

    ProgramFolder folder;
    QProcess server;
    QString base;
    const QString key = "titkos&kulcs";
    TGsmMemo memo;
    // Declared after memo, whose address it takes, so it is destroyed first.
    TSmsGateway gateway{&memo};
};

TEST_F(GatewayTest, EncodedValuesAndTheReplyTextDecide)
{
    IniFile().WriteString("SmsGateway", "CaFile", folder.path("cert.pem"));
    EXPECT_EQ(Send("Tűz & füst = #1"), 1);
    ASSERT_EQ(Requests().size(), 1);
    // An unescaped & in the key would start a new parameter.
    EXPECT_EQ(Requests()[0], "/gateway?key=titkos%26kulcs&message=T%C5%B1z%20%26%20f%C3%BCst%20%3D%20%231"
                             "&number=%2B36301234567|*|Mozilla/4.0");
    Answer("500 result=OK");
    EXPECT_EQ(Send("a"), 1);   // the text decides, whatever the status
    Answer("200 result=FAIL");
    EXPECT_EQ(Send("a"), 0);
    // The part before the & matches both the raw and the percent-encoded key.
    for (const QString &line : memo.Lines())
        EXPECT_FALSE(line.contains("titkos")) << line.toStdString();
}

TEST_F(GatewayTest, UntrustedCertificateFailsWithoutShowingTheKey)
{
    // No CaFile is set here, so the self-made certificate is refused before a request is sent.
    EXPECT_EQ(Send("x"), 0);
    EXPECT_TRUE(Requests().isEmpty());
    bool errorShown = false;
    for (const QString &line : memo.Lines()) {
        EXPECT_FALSE(line.contains("titkos")) << line.toStdString();
        errorShown = errorShown || line.startsWith("Request done, error #");
    }
    EXPECT_TRUE(errorShown);
    for (const QString &e : folder.errors)
        EXPECT_FALSE(e.contains("titkos"));
    QFile log(LogFileName());
    if (log.open(QIODevice::ReadOnly))
        EXPECT_FALSE(log.readAll().contains("titkos"));
}

} // namespace
