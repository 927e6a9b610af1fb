#pragma once
// tests/support/reply_server.py on a free port of 127.0.0.1: files of a
// folder plus garbage, truncated, oversized and slow replies, a 404, a
// redirect and a self-linking hostile listing; HTTPS with a self-signed
// certificate made by openssl in the test's folder.

#include "support/HttpServer.h"
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <signal.h>
#include <sys/prctl.h>

namespace tvtest {

// A self-signed certificate for 127.0.0.1: cert.pem and key.pem in `dir`.
inline bool MakeCertificate(const QString &dir)
{
    QProcess ssl;
    ssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir + "/key.pem", "-out",
                          dir + "/cert.pem", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                          "-days", "1"});
    return ssl.waitForFinished(30000) && ssl.exitCode() == 0;
}

class ReplyServer {
public:
    ~ReplyServer()
    {
        if (server.state() != QProcess::NotRunning) {
            server.closeWriteChannel();
            if (!server.waitForFinished(2000))
                server.kill();
            server.waitForFinished(2000);
        }
    }
    // "http://127.0.0.1:<port>" or https with `certDir`'s certificate; empty
    // when it did not start.
    QString Start(const QString &root, const QString &certDir = {})
    {
        QStringList args{qEnvironmentVariable("TARVOLIN_TEST_SRC") + "/tests/support/reply_server.py", root};
        if (!certDir.isEmpty())
            args << certDir + "/cert.pem" << certDir + "/key.pem";
        server.setProgram("python3");
        server.setArguments(args);
        server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        server.start();
        if (!QTest::qWaitFor([&] { return server.canReadLine(); }, 10000))
            return {};
        return QString(certDir.isEmpty() ? "http" : "https") + "://127.0.0.1:" +
               QString::fromLatin1(server.readLine().trimmed());
    }
    // Request lines logged so far ("GET /loop/").
    QStringList Requests() { return LoggedRequests(server, log); }
    QProcess server;
    QString log;
};

} // namespace tvtest
