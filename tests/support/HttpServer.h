#pragma once
// python3 -m http.server on a free port of 127.0.0.1 serving a folder, with
// the request lines it logged.

#include <QProcess>
#include <QStringList>
#include <QTest>

namespace tvtest {

// The request lines ("GET /feed.xml") an http.server based peer logged on
// its standard error so far; `log` keeps what was read.
inline QStringList LoggedRequests(QProcess &server, QString &log)
{
    log += QString::fromLatin1(server.readAllStandardError());
    QStringList out;
    for (const QString &l : log.split('\n'))
        if (const qsizetype q = l.indexOf('"'); q >= 0)
            out << l.mid(q + 1).section(QStringLiteral(" HTTP/"), 0, 0);
    return out;
}

class HttpServer {
public:
    ~HttpServer()
    {
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(2000);
        }
    }
    // "http://127.0.0.1:<port>" (no trailing "/"); empty when it did not start.
    QString Start(const QString &folder)
    {
        server.setProgram(QStringLiteral("python3"));
        server.setArguments({"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder});
        server.start();
        if (!QTest::qWaitFor([&] { return server.canReadLine(); }, 10000))
            return {};
        // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
        const QString line = QString::fromLatin1(server.readLine());
        return QStringLiteral("http://127.0.0.1:") +
               line.section(QStringLiteral(" port "), 1).section(QLatin1Char(' '), 0, 0);
    }
    // Request lines logged so far ("GET /feed.xml").
    QStringList Requests() { return LoggedRequests(server, log); }
    QProcess server;
    QString log;
};

} // namespace tvtest
