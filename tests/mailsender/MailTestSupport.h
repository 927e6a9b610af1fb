/*
 * Runs the mail program and an SMTP server as separate processes and lets a test compare what each
 * of them left behind. Home makes the folder, certificate, settings and queued rows; SmtpPeer
 * starts the server and learns its port; Korvendel then starts the program on that folder. The
 * order matters, because the Settings row needs the peer's port and the program reads both
 * databases. Results come back through files: the peer's event list and stored messages, the
 * Processed column and the mail log. Waiting is done by polling these files.
 */
#pragma once
// Real peers for the mail sender's tests: an aiosmtpd server on 127.0.0.1
// with a certificate made by the openssl tool, and a program folder holding
// tarvolin.ini and SQLite databases built from the project's declarations,
// in which the real korvendel runs.

#include "common/Win1250.h"
#include "database/Connection.h"
#include "database/schema/Sync.h"
#include "database/schema/TableCatalog.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

// Readable texts in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace mailtest {

// Polls without running an event loop, so the condition should look at something that changes by
// itself, such as a file, and not wait for a Qt signal in this thread.
inline bool WaitFor(const std::function<bool()> &cond, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (cond())
            return true;
        QThread::msleep(20);
    }
    // One last look after the deadline: a condition that came true during the final sleep still
    // counts, and with ms = 0 it is tested once.
    return cond();
}

// A self-signed certificate for the names given ("DNS:localhost,IP:127.0.0.1").
inline void MakeCert(const QString &dir, const QString &san, const QString &base = QStringLiteral("server"))
{
    QProcess p;
    // "-nodes" leaves the key without a passphrase, so the server can load it unattended.
    p.start(QStringLiteral("openssl"),
            {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", dir + "/" + base + ".key", "-out", dir + "/" + base + ".pem", "-days", "2",
             "-subj", "/CN=" + base, "-addext", "subjectAltName=" + san});
    // A failed ASSERT leaves this function only; the caller goes on without a certificate.
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Each field becomes a command line argument of the peer script. Values of false, 0 or an empty
// list leave the refusal, hold and implicit switches out.
struct PeerOptions {
    bool implicit = false;
    int refuseData = 0;
    QStringList refuseRcpt;
    bool holdData = false;
    // File name without extension, matching the base given to MakeCert.
    QString certBase = QStringLiteral("server");
    QString password = QStringLiteral("secret");
    // Passed on as it is; the port really in use is taken from the peer's PORT event.
    int port = 0;
    int timeLimitSecs = 120;
};

class SmtpPeer {
public:
    // The running number gives each peer its own folder, so two peers sharing one certificate
    // folder do not mix their events and messages.
    SmtpPeer(const QString &certDir, const PeerOptions &o = {}) : dir_(certDir + "/peer" + QString::number(++count()))
    {
        QDir().mkpath(dir_);
        QStringList a{QStringLiteral(SMTP_PEER), "--dir", dir_, "--cert", certDir + "/" + o.certBase + ".pem",
                      "--key", certDir + "/" + o.certBase + ".key", "--password", o.password,
                      "--port", QString::number(o.port), "--time-limit", QString::number(o.timeLimitSecs)};
        if (o.implicit)
            a << "--implicit";
        if (o.refuseData)
            a << "--refuse-data" << QString::number(o.refuseData);
        for (const QString &r : o.refuseRcpt)
            a << "--refuse-rcpt" << r;
        if (o.holdData)
            a << "--hold-data";
        // Files, not pipes: nobody reads a pipe while a test waits for
        // korvendel, and a full one would stall the server.
        p_.setStandardOutputFile(dir_ + "/events.txt");
        p_.setStandardErrorFile(dir_ + "/stderr.txt");
        p_.start(QStringLiteral("/usr/bin/python3"), a);
        // EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(p_.waitForStarted(5000));
        // The server is ready for a client once it has announced its port. An event "PORT 2525"
        // gives 2525 from its sixth character on; without the event port_ stays 0.
        EXPECT_TRUE(WaitForEvent(QStringLiteral("PORT "), 15000));
        for (const QString &e : Events())
            if (e.startsWith(QStringLiteral("PORT ")))
                port_ = e.mid(5).toInt();
    }
    ~SmtpPeer()
    {
        p_.kill();
        p_.waitForFinished(5000);
    }
    int Port() const { return port_; }
    // Reads the whole file again on each call, so the list is as fresh as what the peer has
    // written. A file that cannot be opened gives an empty list.
    QStringList Events() const
    {
        QFile f(dir_ + "/events.txt");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // Counts whole lines equal to the text, whereas WaitForEvent is content with a prefix.
    int Count(const QString &event) { return int(Events().count(event)); }
    bool WaitForEvent(const QString &prefix, int ms)
    {
        return WaitFor([&] {
            for (const QString &e : Events())
                if (e.startsWith(prefix))
                    return true;
            return false;
        }, ms);
    }
    // Answers a held DATA through the peer's standard input; Release("451") writes "release 451".
    // The wait pushes the bytes out, as no event loop runs to do it.
    void Release(const QString &code) { p_.write(("release " + code + "\n").toUtf8()); p_.waitForBytesWritten(1000); }
    // The accepted messages, decoded by Python's email package.
    QList<QJsonObject> Messages() const
    {
        QList<QJsonObject> out;
        for (const QString &f : QDir(dir_).entryList({"*.json"}, QDir::Files, QDir::Name)) {
            QFile file(dir_ + "/" + f);
            if (file.open(QIODevice::ReadOnly))
                out << QJsonDocument::fromJson(file.readAll()).object();
        }
        return out;
    }
    QByteArray Raw(int n) const
    {
        // Numbers are padded to three digits: n = 1 reads 001.eml. A missing file gives an empty
        // array.
        QFile f(dir_ + QString::asprintf("/%03d.eml", n));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    static int &count() { static int c = 0; return c; }
    QProcess p_;
    QString dir_;
    int port_ = 0;
};

struct Row {
    QString toAddr, subject, body, files;
};

// A program folder with tarvolin.ini, the design database (Settings, Monitor)
// and the saved-data database (SentEmail).
class Home {
public:
    Home()
    {
        path = dir.path();
        QDir().mkpath(path + "/ADAT");
        QDir().mkpath(path + "/run");
        // A runtime folder is expected to be open to its owner alone; Korvendel passes this one as
        // XDG_RUNTIME_DIR.
        QFile::setPermissions(path + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Both names are in the certificate, so a host name check passes for either. It is
        // self-signed, therefore CaFile below names the certificate itself.
        MakeCert(path, QStringLiteral("DNS:localhost,IP:127.0.0.1"));
        WriteIni(QStringLiteral("[Database]\nPath=") + path + "/ADAT/\nName=Tarvolin.accdb\nMsSql adat szerver=0\n"
                 "[Email]\nSslType=explicit\nCaFile=" + path + "/server.pem\n");
    }
    // Replaces the whole file, so a test that changes one key must write the other sections again.
    void WriteIni(const QString &text, const QString &file = {})
    {
        QFile f(file.isEmpty() ? path + "/tarvolin.ini" : file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toUtf8());
    }
    QString DesignFile() const { return path + "/ADAT/Tarvolin.accdb"; }
    // Follows from the design file's name: the extension goes and "Data.mdb" is added, as
    // DataDbNames does.
    QString DataFile() const { return path + "/ADAT/TarvolinData.mdb"; }

    static void Create(const QString &file, tv::TableHome home, const QStringList &tables)
    {
        tv::TConnection c(QStringLiteral("setup") + file);
        c.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file);
        // An existing file is kept, so Create may be called again to add tables or bring them up
        // to date.
        if (!QFile::exists(file))
            tv::TConnection::CreateDatabaseFile(c.ConnectionString());
        c.Open();
        // Each name must be in the catalog for the given home, because the definition found is
        // used without a null check.
        for (const QString &t : tables)
            ASSERT_TRUE(tv::SyncTableStructure(&c, t, tv::FindTableDef(home, t)->fields));
    }
    // Settings row pointing at the peer; SmtpLocalPort and SmtpHdrFrom null.
    void Settings(int port, const QString &password = QStringLiteral("secret"),
                  const QString &host = QStringLiteral("127.0.0.1"))
    {
        Create(DesignFile(), tv::TableHome::Design, {"Settings", "Monitor"});
        tv::TConnection c(QStringLiteral("settings"));
        c.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + DesignFile());
        c.Open();
        // Leaves exactly one row however often Settings is called.
        c.Execute("delete from Settings");
        c.Execute("insert into Settings (SmtpServer, SmtpPort, SmtpUser, SmtpPwd) values (?, ?, ?, ?)",
                  {host, QString::number(port), "sender@example.com", password});
    }
    void Queue(const QList<Row> &rows)
    {
        Create(DataFile(), tv::TableHome::SavedData, {"SentEmail"});
        tv::TConnection c(QStringLiteral("queue"));
        c.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + DataFile());
        c.Open();
        // Rows are added to those already queued, with Processed = 0 for "not sent yet".
        for (const Row &r : rows)
            c.Execute("insert into SentEmail (ToAddr, Subject, Uzenet, SentFiles, SendTime, Processed) "
                      "values (?, ?, ?, ?, '2024-12-01 10:00:00', 0)",
                      {r.toAddr, r.subject, r.body, r.files});
    }
    // Processed of every row, by ID order.
    QList<int> Processed() const
    {
        tv::TConnection c(QStringLiteral("check"));
        c.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + DataFile());
        c.Open();
        QSqlQuery q = c.Prepare("select Processed from SentEmail order by ID");
        q.exec();
        QList<int> out;
        // Null becomes -1, to keep it apart from a real 0.
        while (q.next())
            out << (q.value(0).isNull() ? -1 : q.value(0).toInt());
        return out;
    }
    QString MailLog() const
    {
        QString text;
        // Log files are monthly, so a run across the end of a month is still read in full.
        for (const QString &f : QDir(path + "/LOG").entryList({"LOGMAIL*.TXT"})) {
            QFile file(path + "/LOG/" + f);
            if (file.open(QIODevice::ReadOnly))
                text += tv::FromWin1250(file.readAll());
        }
        return text;
    }
    // Log lines without the computer name and time.
    QStringList MailLogLines() const
    {
        QStringList out;
        for (const QString &l : MailLog().split("\r\n", Qt::SkipEmptyParts)) {
            const int i = l.indexOf(QRegularExpression(" \\d{4}\\.\\d\\d\\.\\d\\d\\. \\d\\d:\\d\\d:\\d\\d "));
            // The matched stamp, as in " 2024.12.15. 08:30:05 ", is 1 + 11 + 1 + 8 + 1 = 22
            // characters long, and the text starts right behind it. A line without a stamp is kept
            // whole.
            out << (i >= 0 ? l.mid(i + 22) : l);
        }
        return out;
    }

    QTemporaryDir dir;
    QString path;
};

// A program folder whose settings point at a peer, with one queued row.
struct OneMail {
    explicit OneMail(const PeerOptions &o = {}) : peer(home.path, o)
    {
        home.Settings(peer.Port());
        home.Queue({{"a@example.com", "A", "a", ""}});
    }
    // Must stay before peer: the peer's constructor needs the folder and certificate, and on
    // destruction the server is killed before the folder is removed.
    Home home;
    SmtpPeer peer;
};

inline PeerOptions HoldData()
{
    PeerOptions o;
    o.holdData = true;
    return o;
}

// A loopback port nobody listens on (just released).
inline int FreePort()
{
    QTcpServer probe;
    // With no port given the system picks a free one; it is released when probe goes out of scope,
    // so a later connection finds no listener.
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// The real korvendel in a program folder.
class Korvendel {
public:
    Korvendel(const Home &home, const QStringList &args = {}, const QString &cwd = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The environment has to be complete before start(), since the child gets a copy at that
        // moment.
        env.insert("TARVOLIN_HOME", home.path);
        env.insert("XDG_RUNTIME_DIR", home.path + "/run");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(cwd.isEmpty() ? home.path : cwd);
        p.start(QStringLiteral(KORVENDEL_EXE), args);
        p.waitForStarted(5000);
    }
    // Declare a Korvendel after its Home, so that the process is gone before the temporary folder
    // is deleted.
    ~Korvendel()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    // The state is asked first because waitForFinished returns false for a process that has
    // already ended.
    bool Ended(int ms = 30000) { return p.state() == QProcess::NotRunning || p.waitForFinished(ms); }
    void Kill()
    {
        // The program gets no chance to tidy up, which is what the journal tests rely on. The wait
        // makes sure its file locks are gone before the test goes on.
        p.kill();
        p.waitForFinished(5000);
    }
    QProcess p;
};

} // namespace mailtest
